// The output formats of funcscan-list: lines of text for grep and editors' error lists, JSON
// Lines for scripts, the lines of a tags file for vim and readtags, and the sections of an Emacs
// TAGS file.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "list/Definition.h"

namespace funcscan {
namespace list {

enum class Format { text, json, ctags, etags };

/// Whether the records of `format` hold the text of the definitions' lines: the tags formats,
/// whose scan keeps the lines (see LineKeeper).
constexpr bool holdsLines(Format format) {
  return format == Format::ctags || format == Format::etags;
}

/// The start of a line whose place in the file is not known (its text was let go of): an Emacs
/// tag then gives its line number alone.
inline constexpr std::uint64_t unknownLineStart = ~std::uint64_t{0};

/// The longest search pattern of a tag, in bytes of its source line, as written before '/' and
/// '\' are escaped: above the longest line that holds a definition in the Linux kernel's
/// sources, /usr/include and Boost (135,005 bytes, Boost's preprocessed Phoenix headers), so
/// that real code keeps whole lines, while a line of megabytes does not make each of its tags
/// that long.
inline constexpr std::size_t patternLimit = 200000;

/// The bytes of a line's start that a keeper of lines needs for its pattern cut at `limit` (0:
/// none, all of it): patternOfLine reads the first limit + 3 (the UTF-8 sequence that the limit
/// may split), and a CR that a line end would drop may stand after them.
constexpr std::size_t patternLineRoom(std::size_t limit) {
  return limit == 0 ? 0 : limit + 4;
}

/// The part of source line `line` that its tag's pattern holds: all of it (`limit` 0: always),
/// or else (`cut` set) its first `limit` bytes, fewer where the limit would split a well-formed
/// UTF-8 sequence.
/// Escaping the cut part never leaves a lone '\' at its end, since every byte is escaped whole.
std::string_view patternOfLine(std::string_view line, std::size_t limit, bool& cut);

/// Where the patterns of the tags of one input are cut, tag after tag: at `length` bytes (0:
/// nowhere), and once the tags of one line hold `sharedByLine` bytes of pattern between them,
/// that line's further tags at `crowdedLength`, as ctags cuts, so that a line of megabytes with
/// thousands of definitions on it gives a tags file in proportion to the definitions, not to them
/// times the line. `sharedByLine` is above the most that one line's tags hold in the kernel,
/// /usr/include and Boost (13.5 MB, a preprocessed header's line with 98 of them).
class PatternCut {
 public:
  explicit PatternCut(std::size_t length = patternLimit) : length(length) {}

  /// The cut of the next tag's pattern, of line `line` (tags come in the order of their lines),
  /// `lineBytes` long as kept.
  std::size_t next(std::uint64_t line, std::size_t lineBytes) {
    if (length == 0) return 0;
    if (line != sharingLine) {
      sharingLine = line;
      sharedSoFar = 0;
    }
    const std::size_t cut = sharedSoFar < sharedByLine ? length : std::min(length, crowdedLength);
    sharedSoFar += std::min(lineBytes, cut);
    return cut;
  }

  std::size_t length;
  std::size_t sharedByLine = 16 << 20;
  std::size_t crowdedLength = 96;

 private:
  std::uint64_t sharingLine = 0;  // the line of the last tag, whose tags share...
  std::size_t sharedSoFar = 0;    // ...this many bytes of patterns so far
};

/// The bytes of line `line` of definition `d` that its record in `format` holds before its cut,
/// as PatternCut::next takes them: the whole line for ctags, up to the name for etags.
std::size_t recordedLineBytes(Format format, const Definition& d, std::string_view line);

/// Hands `take` the names that the tags of definition `d` go by, one tag each: its name, and
/// with `qualified` (--qualified), where it lies in a scope, its name qualified by the scope as
/// the scope field spells it ("geo::Point::norm"; a namespace with no name is no part of it,
/// as the code of its file names it), written in `room`.
template <typename Take>
void forEachTagName(const Definition& d, bool qualified, std::string& room, Take&& take) {
  take(std::string_view{d.name});
  if (!qualified || d.scope.empty()) return;
  room.assign(d.scope).append("::").append(d.name);
  take(std::string_view{room});
}

/// Appends the line of definition `d` of the file named `file` (for the tags formats, the line of
/// each of its tag names, see forEachTagName, `qualified` telling whether the qualified one too);
/// `lineText` is the text of the source line `d.line` (the tags file's search pattern, cut by
/// patternOfLine), needed for the tags formats only, with its pattern cut at `patternLength`
/// bytes (see patternOfLine); its first patternLineRoom(patternLength) bytes are enough.
/// `lineStart`, the byte offset of that line's start in the file, is for etags only. An etags
/// tag line leaves the file name to the section's head (see appendEtagsSectionHead).
void appendRecord(Format format, std::string_view file, const Definition& d,
                  std::string_view lineText, std::string& out,
                  std::size_t patternLength = patternLimit,
                  std::uint64_t lineStart = unknownLineStart, bool qualified = false);

/// Appends the lines of the definitions of the file named `file`, whose bytes are `source`, to
/// `out`, the patterns of a tags file cut by `patterns`. The lines of a tags file come unsorted
/// and without the header; see writeTagsFile. Those of etags come without their section's
/// head.
void appendRecords(Format format, std::string_view file, std::string_view source,
                   const std::vector<Definition>& definitions, std::string& out,
                   PatternCut patterns = PatternCut(), bool qualified = false);

/// The file name `name` as the records of `format` write it, so that no byte of it can be taken
/// for a separator. Text: escaped as every part of a text record is (see appendTextEscaped), and
/// each ':' before a digit as "\x3A" as well, so that the first ":DIGIT" of a record ends the
/// name. Tags: a name that holds a control byte (a tab, a line end) escaped in full as Universal
/// Ctags escapes names in its tags files: '\' as "\\", the control bytes as "\a" "\b" "\t"
/// "\n" "\v" "\f" "\r" or else "\xHH" (two upper-case hex digits, 0x7F included); every other
/// name as it is, a '\' in it too (vim opens such names as written). JSON: `name` as it is (the
/// JSON string escapes it). Etags: as it is, for Emacs reads no escapes (a name that holds a line
/// end cannot be written; see etagsFileNameWritable). Gives `name` itself where it is written as
/// it is, else the escaped name, written in `out`.
std::string_view fileNameInRecords(Format format, std::string_view name, std::string& out);

/// Whether an Emacs TAGS file can name the file `name`: Emacs takes the section head's line up
/// to its last ',' for the name, so any byte but a line end may stand in it.
bool etagsFileNameWritable(std::string_view name);

/// Appends the head of an Emacs TAGS file's section for the file named `file`, whose tag lines
/// that follow are `size` bytes: "\f\nFILE,SIZE\n".
void appendEtagsSectionHead(std::string_view file, std::uint64_t size, std::string& out);

/// The header lines of a tags file, which sort before every tag line.
std::string tagsHeader(std::string_view version);

/// The tag lines held in `chunks` (each a run of whole lines), each with its line end, sorted by
/// their bytes (equal ones in the order they came), so that the file is sorted by tag name as
/// readtags and vim search it. The views are into `chunks`.
std::vector<std::string_view> sortedTagLineViews(const std::vector<std::string>& chunks);
/// The same lines as one text.
std::string sortedTagLines(const std::vector<std::string>& chunks);

/// Appends `bytes` as the body of a JSON string: valid UTF-8 as it is, with '"', '\' and the
/// control characters escaped, and each byte that is no part of valid UTF-8 as the escape of
/// the lone surrogate U+DC00 + byte ("\udcff" for 0xFF), which no valid text yields.
void appendJsonString(std::string_view bytes, std::string& out);

}  // namespace list
}  // namespace funcscan
