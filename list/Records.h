// The output formats of funcscan-list: lines of text for grep and editors' error lists, JSON
// Lines for scripts, and the lines of a tags file for vim and readtags.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "list/Definition.h"

namespace funcscan {
namespace list {

enum class Format { text, json, ctags };

/// Appends the line of definition `d` of the file named `file`; `lineText` is the text of the
/// source line `d.line` (the tags file's search pattern), needed for ctags only.
void appendRecord(Format format, std::string_view file, const Definition& d,
                  std::string_view lineText, std::string& out);

/// Appends one line per definition of the file named `file`, whose bytes are `source`, to
/// `out`. The lines of a tags file come unsorted and without the header; see writeTagsFile.
void appendRecords(Format format, std::string_view file, std::string_view source,
                   const std::vector<Definition>& definitions, std::string& out);

/// The file name `name` as the records of `format` write it, so that no byte of it can be taken
/// for a separator. Text: escaped as every part of a text record is (see appendTextEscaped), and
/// each ':' before a digit as "\x3A" as well, so that the first ":DIGIT" of a record ends the
/// name. Tags: a name that holds a control byte (a tab, a line end) escaped in full as Universal
/// Ctags escapes names in its tags files: '\' as "\\", the control bytes as "\a" "\b" "\t"
/// "\n" "\v" "\f" "\r" or else "\xHH" (two upper-case hex digits, 0x7F included); every other
/// name as it is, a '\' in it too (vim opens such names as written). JSON: `name` as it is (the
/// JSON string escapes it). Gives `name` itself where it is written as it is, else the escaped
/// name, written in `out`.
std::string_view fileNameInRecords(Format format, std::string_view name, std::string& out);

/// The header lines of a tags file, which sort before every tag line.
std::string tagsHeader(std::string_view version);

/// Sorts the tag lines held in `chunks` (each a run of whole lines) by their bytes, so that the
/// file is sorted by tag name as readtags and vim search it, and gives them as one text.
std::string sortedTagLines(const std::vector<std::string>& chunks);

/// Appends `bytes` as the body of a JSON string: valid UTF-8 as it is, with '"', '\' and the
/// control characters escaped, and each byte that is no part of valid UTF-8 as the escape of
/// the lone surrogate U+DC00 + byte ("\udcff" for 0xFF), which no valid text yields.
void appendJsonString(std::string_view bytes, std::string& out);

}  // namespace list
}  // namespace funcscan
