// The four record formats, one line per definition (per tag name, for etags).
#include "list/Records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "list/SourceLines.h"
#include "list/TextEscape.h"

namespace funcscan {
namespace list {
namespace {

// Each record is measured first and then written in place: the output grows once per record,
// and its short parts are copied with no call.

/// The two digits of each number below 100, "00" to "99".
struct DigitPairs {
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; ++i) {
      text[2 * i] = static_cast<char>('0' + i / 10);
      text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
  }
  char text[200];
};
constexpr DigitPairs digitPairs;

/// The decimal digits of a number, written from the last two at a time: a division per two
/// digits costs less than std::to_chars's measuring of the length first.
class Digits {
 public:
  explicit Digits(std::uint64_t value) {
    while (value >= 100) {
      putPair(value % 100);
      value /= 100;
    }
    if (value >= 10) {
      putPair(value);
    } else {
      *--first = static_cast<char>('0' + value);
    }
  }
  Digits(const Digits&) = delete;
  Digits& operator=(const Digits&) = delete;
  std::size_t size() const { return static_cast<std::size_t>(text + sizeof text - first); }
  std::string_view view() const { return std::string_view(first, size()); }

 private:
  void putPair(std::uint64_t pair) {
    first -= 2;
    first[0] = digitPairs.text[2 * pair];
    first[1] = digitPairs.text[2 * pair + 1];
  }
  char text[20] = {};  // room for the digits of 2^64 - 1
  char* first = text + sizeof text;
};

/// Writes one record of a size known before into the room it made at the end of the output.
class RecordWriter {
 public:
  RecordWriter(std::string& out, std::size_t size) {
    const std::size_t at = out.size();
    out.resize(at + size);
    to = &out[at];
  }
  void put(std::string_view part) {
    const char* const from = part.data();
    const std::size_t n = part.size();
    // Most parts are short: two word copies that may overlap cost less than a call.
    if (n >= 8 && n <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
      std::memcpy(to, from, n);
    }
    to += n;
  }
  void put(char c) { *to++ = c; }

 private:
  char* to;
};

std::string_view scopeKindName(ScopeKind kind) {
  switch (kind) {
    case ScopeKind::namespaceScope:
      return "namespace";
    case ScopeKind::classScope:
      return "class";
    case ScopeKind::structScope:
      return "struct";
    case ScopeKind::unionScope:
      return "union";
    case ScopeKind::none:
      break;
  }
  return "";
}

/// The body of a string of a record for `bytes`, as `Plain` and `append` of a format have it:
/// the bytes themselves, or else their escaped form, made here.
template <bool (*plain)(std::string_view), void (*append)(std::string_view, std::string&)>
class FieldText {
 public:
  /// Where `plainToo`, `bytes` are known to be written as they are.
  explicit FieldText(std::string_view bytes, bool plainToo = false) : text(bytes) {
    if (plainToo || plain(bytes)) return;
    append(bytes, escaped);
    text = escaped;
  }
  FieldText(const FieldText&) = delete;
  FieldText& operator=(const FieldText&) = delete;
  std::string_view text;

 private:
  std::string escaped;
};

void appendTextField(std::string_view bytes, std::string& out) {
  appendTextEscaped(bytes, false, out);
}
using TextField = FieldText<textPlain, appendTextField>;

/// What ends a cut head in a text record: "\x" that no escape writes, for no "\x" stands in a
/// text record but as the start of "\xHH".
constexpr std::string_view textCutMark = "\\x[cut]";
/// What a JSON record of a cut head has after the head.
constexpr std::string_view jsonCutMember = ",\"head_cut\":true";

/// Writes a text record of definition `d` with these texts of its scope, name and head.
__attribute__((always_inline)) inline void writeText(std::string_view file, const Definition& d,
                                                     std::string_view scope, std::string_view name,
                                                     std::string_view head, std::string& out) {
  const Digits line(d.line);
  const Digits column(d.column);
  const bool scoped = !scope.empty();
  constexpr std::size_t separators = 6;  // ':' ':' ": " ' ' '\n'
  RecordWriter w(out, file.size() + line.size() + column.size() + (scoped ? scope.size() + 2 : 0) +
                          name.size() + head.size() + (d.headCut ? textCutMark.size() : 0) +
                          separators);
  w.put(file);
  w.put(':');
  w.put(line.view());
  w.put(':');
  w.put(column.view());
  w.put(": ");
  if (scoped) {
    w.put(scope);
    w.put("::");
  }
  w.put(name);
  w.put(' ');
  w.put(head);
  if (d.headCut) w.put(textCutMark);
  w.put('\n');
}

/// The text record of a definition with a byte to escape, which few have: kept out of line, so
/// that the plain record's path holds none of its strings.
__attribute__((noinline)) void appendEscapedText(std::string_view file, const Definition& d,
                                                 std::string& out) {
  const TextField scope(d.scope);
  const TextField name(d.name);
  const TextField head(d.head);
  writeText(file, d, scope.text, name.text, head.text, out);
}

void appendText(std::string_view file, const Definition& d, std::string& out) {
  // Nearly every head is plain ASCII, written as it is.
  if (textPlain(d.head) && textPlain(d.name) && textPlain(d.scope)) {
    writeText(file, d, d.scope, d.name, d.head, out);
  } else {
    appendEscapedText(file, d, out);
  }
}

/// Whether a JSON string holds `bytes` as they are: no byte of them needs an escape.
bool jsonPlain(std::string_view bytes) {
  for (const char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

using JsonText = FieldText<jsonPlain, appendJsonString>;

void appendJson(std::string_view file, const Definition& d, std::string& out) {
  constexpr std::string_view fileKey = "{\"file\":\"";
  constexpr std::string_view lineKey = "\",\"line\":";
  constexpr std::string_view columnKey = ",\"column\":";
  constexpr std::string_view endLineKey = ",\"end_line\":";
  constexpr std::string_view nameKey = ",\"name\":\"";
  constexpr std::string_view scopeKey = "\",\"scope\":\"";
  constexpr std::string_view kindKey = "\",\"scope_kind\":\"";
  constexpr std::string_view headKey = "\",\"head\":\"";
  constexpr std::string_view startLineKey = ",\"start_line\":";
  constexpr std::string_view startColumnKey = ",\"start_column\":";
  constexpr std::string_view signatureKey = ",\"signature\":\"";
  constexpr std::string_view staticKey = "\",\"static\":";
  constexpr std::string_view yes = "true";
  constexpr std::string_view no = "false";
  const std::string_view internal = d.internal ? yes : no;
  constexpr std::string_view end = "}\n";
  const JsonText fileText(file);
  const Digits line(d.line);
  const Digits column(d.column);
  const Digits endLine(d.endLine);
  const JsonText name(d.name);
  const JsonText scope(d.scope);
  const std::string_view kind = scopeKindName(d.scopeKind);
  const JsonText head(d.head);
  const Digits startLine(d.startLine);
  const Digits startColumn(d.startColumn);
  // An uncut head holds the signature: where it is written as it is, so is the signature.
  const JsonText signature(d.signature, !d.headCut && head.text.data() == d.head.data());
  RecordWriter w(out, fileKey.size() + fileText.text.size() + lineKey.size() + line.size() +
                          columnKey.size() + column.size() + endLineKey.size() + endLine.size() +
                          nameKey.size() + name.text.size() + scopeKey.size() + scope.text.size() +
                          kindKey.size() + kind.size() + headKey.size() + head.text.size() + 1 +
                          (d.headCut ? jsonCutMember.size() : 0) + startLineKey.size() +
                          startLine.size() + startColumnKey.size() + startColumn.size() +
                          signatureKey.size() + signature.text.size() + staticKey.size() +
                          internal.size() + end.size());
  w.put(fileKey);
  w.put(fileText.text);
  w.put(lineKey);
  w.put(line.view());
  w.put(columnKey);
  w.put(column.view());
  w.put(endLineKey);
  w.put(endLine.view());
  w.put(nameKey);
  w.put(name.text);
  w.put(scopeKey);
  w.put(scope.text);
  w.put(kindKey);
  w.put(kind);
  w.put(headKey);
  w.put(head.text);
  w.put('"');
  if (d.headCut) w.put(jsonCutMember);
  w.put(startLineKey);
  w.put(startLine.view());
  w.put(startColumnKey);
  w.put(startColumn.view());
  w.put(signatureKey);
  w.put(signature.text);
  w.put(staticKey);
  w.put(internal);
  w.put(end);
}

/// Whether the search pattern of a tag escapes `c`, which would end it or start an escape.
bool escapedInPattern(char c) {
  return c == '\\' || c == '/';
}

/// The bytes of a file name or a field's value that a tags file escapes, so that no tab or line
/// end splits a line.
bool controlByte(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

/// Appends `bytes` escaped in full as Universal Ctags escapes the file names and the fields' values
/// of its tags files.
void appendTagsEscaped(std::string_view bytes, std::string& out) {
  for (const char b : bytes) {
    const auto c = static_cast<unsigned char>(b);
    if (c != '\\' && !controlByte(c)) {
      out += b;
      continue;
    }
    static constexpr char letters[] = "abtnvfr";
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= '\a' && c <= '\r') {
      out += '\\';
      out += letters[c - '\a'];
    } else {
      appendHexEscape(c, out);
    }
  }
}

/// Whether a field's value holds `bytes` as they are: a reader of tags unescapes each '\\'. Most
/// are plain for a text record too, which is quicker to tell.
bool tagsFieldPlain(std::string_view bytes) {
  return textPlain(bytes) || std::none_of(bytes.begin(), bytes.end(), [](char b) {
           return b == '\\' || controlByte(static_cast<unsigned char>(b));
         });
}

using TagsField = FieldText<tagsFieldPlain, appendTagsEscaped>;

/// Appends the tag of definition `d` named `name`, one of the names that forEachTagName gives.
void appendTag(std::string_view name, std::string_view file, std::string_view lineText,
               std::size_t patternLength, const Definition& d, std::string& out) {
  constexpr std::string_view patternStart = "\t/^";
  constexpr std::string_view wholeLineKey = "$/;\"\tf\tline:";
  bool cut = false;
  const std::string_view lineBytes = patternOfLine(lineText, patternLength, cut);
  // A cut pattern matches the start of its line only: no "$".
  const std::string_view lineKey = cut ? wholeLineKey.substr(1) : wholeLineKey;
  constexpr std::string_view endKey = "\tend:";
  constexpr std::string_view fileField = "\tfile:";  // Universal Ctags' field of no value
  constexpr std::string_view signatureKey = "\tsignature:";
  std::size_t escapes = 0;
  for (const char c : lineBytes) escapes += escapedInPattern(c) ? 1 : 0;
  const Digits line(d.line);
  const Digits endLine(d.endLine);
  const bool scoped = !d.scope.empty();
  const std::string_view kind = scopeKindName(d.scopeKind);
  const TagsField signature(d.signature);
  RecordWriter w(out, name.size() + 1 + file.size() + patternStart.size() + lineBytes.size() +
                          escapes + lineKey.size() + line.size() + endKey.size() + endLine.size() +
                          (scoped ? kind.size() + d.scope.size() + 2 : 0) +
                          (d.internal ? fileField.size() : 0) + signatureKey.size() +
                          signature.text.size() + 1);
  w.put(name);
  w.put('\t');
  w.put(file);
  w.put(patternStart);
  if (escapes == 0) {
    w.put(lineBytes);
  } else {
    for (const char c : lineBytes) {
      if (escapedInPattern(c)) w.put('\\');
      w.put(c);
    }
  }
  w.put(lineKey);
  w.put(line.view());
  w.put(endKey);
  w.put(endLine.view());
  if (scoped) {
    w.put('\t');
    w.put(kind);
    w.put(':');
    w.put(d.scope);
  }
  if (d.internal) w.put(fileField);
  w.put(signatureKey);
  w.put(signature.text);
  w.put('\n');
}

/// Where the name `name`, written from byte `at` of `line`, ends there: white space may stand
/// between its parts as written ("operator ()", "~ Widget"); where the line stops matching the
/// name (a comment inside it, a name continued on the next line), as far as it matched.
std::size_t writtenNameEnd(std::string_view line, std::size_t at, std::string_view name) {
  // The name may start past what is kept of its line (cut at its room), or past the line's end
  // (its column counted through a line continuation).
  std::size_t i = std::min(at, line.size());
  for (const char c : name) {
    while (i < line.size() && line[i] != c && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (c == ' ') continue;
    if (i == line.size() || line[i] != c) break;
    ++i;
  }
  return i;
}

/// The bytes that end the parts of an Emacs tag line, which no escape can stand for.
constexpr char etagsNameEnd = '\x7F';
constexpr char etagsLineStart = '\x01';

/// Appends the Emacs tags of definition `d`, one per tag name, each with the text that Emacs
/// searches for from a line's start: the line up to the end of the name as written, cut at
/// `cutLength` bytes as a pattern is, and before the first DEL that a comment or a literal on
/// the line holds, which would end it too soon. A name that holds a DEL, a SOH or a line end
/// cannot be told apart from the parts around it and gets no tag.
void appendEtags(std::string_view lineText, std::size_t cutLength, std::uint64_t lineStart,
                 const Definition& d, bool qualified, std::string& out) {
  const std::size_t nameAt = d.column > 0 ? static_cast<std::size_t>(d.column - 1) : 0;
  std::string_view text = lineText.substr(0, writtenNameEnd(lineText, nameAt, d.name));
  bool cut = false;
  text = patternOfLine(text, cutLength, cut);
  text = text.substr(0, text.find(etagsNameEnd));
  const Digits line(d.line);
  const bool placed = lineStart != unknownLineStart;
  const Digits start(placed ? lineStart : 0);
  std::string room;
  forEachTagName(d, qualified, room, [&](std::string_view name) {
    if (name.find_first_of("\x7F\x01\n") != std::string_view::npos) return;
    RecordWriter w(
        out, text.size() + 1 + name.size() + 1 + line.size() + 1 + (placed ? start.size() : 0) + 1);
    w.put(text);
    w.put(etagsNameEnd);
    w.put(name);
    w.put(etagsLineStart);
    w.put(line.view());
    w.put(',');
    if (placed) w.put(start.view());
    w.put('\n');
  });
}

/// Whether `name` holds a ':' before a digit, which a text record would take for the end of the
/// name.
bool colonBeforeDigit(std::string_view name) {
  for (std::size_t colon = name.find(':'); colon != std::string_view::npos;
       colon = name.find(':', colon + 1)) {
    if (colon + 1 < name.size() && name[colon + 1] >= '0' && name[colon + 1] <= '9') return true;
  }
  return false;
}

}  // namespace

std::string_view patternOfLine(std::string_view line, std::size_t limit, bool& cut) {
  cut = limit != 0 && line.size() > limit;
  return cut ? line.substr(0, characterCut(line, limit)) : line;
}

std::string_view fileNameInRecords(Format format, std::string_view name, std::string& out) {
  switch (format) {
    case Format::json:
      return name;
    case Format::text:
      if (textPlain(name) && !colonBeforeDigit(name)) return name;
      out.clear();
      appendTextEscaped(name, true, out);
      return out;
    case Format::etags:
      return name;
    case Format::ctags:
      break;
  }
  if (std::none_of(name.begin(), name.end(),
                   [](char c) { return controlByte(static_cast<unsigned char>(c)); }))
    return name;
  out.clear();
  appendTagsEscaped(name, out);
  return out;
}

void appendRecord(Format format, std::string_view file, const Definition& d,
                  std::string_view lineText, std::string& out, std::size_t patternLength,
                  std::uint64_t lineStart, bool qualified) {
  switch (format) {
    case Format::text:
      appendText(file, d, out);
      break;
    case Format::json:
      appendJson(file, d, out);
      break;
    case Format::ctags: {
      std::string room;
      forEachTagName(d, qualified, room, [&](std::string_view name) {
        appendTag(name, file, lineText, patternLength, d, out);
      });
      break;
    }
    case Format::etags:
      appendEtags(lineText, patternLength, lineStart, d, qualified, out);
      break;
  }
}

void appendRecords(Format format, std::string_view file, std::string_view source,
                   const std::vector<Definition>& definitions, std::string& out,
                   PatternCut patterns, bool qualified) {
  // Definitions come in the order of their lines, so the lines for the tags file are found in
  // one pass over the text.
  std::size_t from = 0;
  std::uint64_t fromLine = 1;
  for (const Definition& d : definitions) {
    const std::string_view line =
        holdsLines(format) ? lineOf(source, d.line, from, fromLine) : std::string_view();
    const std::size_t patternLength =
        holdsLines(format) ? patterns.next(d.line, recordedLineBytes(format, d, line)) : 0;
    appendRecord(format, file, d, line, out, patternLength,
                 fromLine == d.line ? from : unknownLineStart, qualified);
  }
}

std::size_t recordedLineBytes(Format format, const Definition& d, std::string_view line) {
  if (format != Format::etags) return line.size();
  return writtenNameEnd(line, d.column > 0 ? static_cast<std::size_t>(d.column - 1) : 0, d.name);
}

bool etagsFileNameWritable(std::string_view name) {
  return name.find('\n') == std::string_view::npos;
}

void appendEtagsSectionHead(std::string_view file, std::uint64_t size, std::string& out) {
  const Digits bytes(size);
  RecordWriter w(out, 2 + file.size() + 1 + bytes.size() + 1);
  w.put("\f\n");
  w.put(file);
  w.put(',');
  w.put(bytes.view());
  w.put('\n');
}

std::string tagsHeader(std::string_view version) {
  std::string header =
      "!_TAG_FILE_FORMAT\t2\t/extended format; --format=1 will not append ;\" to lines/\n"
      "!_TAG_FILE_SORTED\t1\t/0=unsorted, 1=sorted, 2=foldcase/\n"
      "!_TAG_PROGRAM_NAME\tfuncscan-list\t//\n"
      "!_TAG_PROGRAM_VERSION\t";
  header += version;
  header += "\t//\n";
  return header;
}

std::vector<std::string_view> sortedTagLineViews(const std::vector<std::string>& chunks) {
  std::vector<std::string_view> lines;
  for (const std::string& chunk : chunks) {
    std::string_view rest = chunk;
    while (!rest.empty()) {
      const std::size_t lf = rest.find('\n');
      lines.push_back(rest.substr(0, lf + 1));
      rest.remove_prefix(lf + 1);
    }
  }
  std::stable_sort(lines.begin(), lines.end());
  return lines;
}

std::string sortedTagLines(const std::vector<std::string>& chunks) {
  std::size_t bytes = 0;
  for (const std::string& chunk : chunks) bytes += chunk.size();
  std::string out;
  out.reserve(bytes);
  for (std::string_view line : sortedTagLineViews(chunks)) out += line;
  return out;
}

void appendJsonString(std::string_view bytes, std::string& out) {
  static constexpr char hex[] = "0123456789abcdef";
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* const end = p + bytes.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
          } else {
            out += static_cast<char>(c);
          }
      }
      ++p;
      continue;
    }
    const std::size_t length = utf8SequenceLength(p, static_cast<std::size_t>(end - p));
    if (length == 0) {
      out += "\\udc";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++p;
      continue;
    }
    out.append(reinterpret_cast<const char*>(p), length);
    p += length;
  }
}

}  // namespace list
}  // namespace funcscan
