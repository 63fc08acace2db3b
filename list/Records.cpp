// The three record formats, one line per definition.
#include "list/Records.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace funcscan {
namespace list {
namespace {

void appendNumber(std::uint64_t value, std::string& out) {
  char digits[24];
  const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, static_cast<std::size_t>(end - digits));
}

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

void appendText(std::string_view file, const Definition& d, std::string& out) {
  out += file;
  out += ':';
  appendNumber(d.line, out);
  out += ':';
  appendNumber(d.column, out);
  out += ": ";
  if (!d.scope.empty()) {
    out += d.scope;
    out += "::";
  }
  out += d.name;
  out += ' ';
  out += d.head;
  out += '\n';
}

void appendJsonField(std::string_view key, std::string_view value, std::string& out) {
  out += ",\"";
  out += key;
  out += "\":\"";
  appendJsonString(value, out);
  out += '"';
}

void appendJsonNumber(std::string_view key, std::uint64_t value, std::string& out) {
  out += ",\"";
  out += key;
  out += "\":";
  appendNumber(value, out);
}

void appendJson(std::string_view file, const Definition& d, std::string& out) {
  out += "{\"file\":\"";
  appendJsonString(file, out);
  out += '"';
  appendJsonNumber("line", d.line, out);
  appendJsonNumber("column", d.column, out);
  appendJsonNumber("end_line", d.endLine, out);
  appendJsonField("name", d.name, out);
  appendJsonField("scope", d.scope, out);
  appendJsonField("scope_kind", scopeKindName(d.scopeKind), out);
  appendJsonField("head", d.head, out);
  out += "}\n";
}

/// The text of line `line` (1-based) of `source`, without its line end; the search for it goes
/// on from `from`, the start of line `fromLine`, which is at or before it.
std::string_view lineText(std::string_view source, std::uint64_t line, std::size_t& from,
                          std::uint64_t& fromLine) {
  while (fromLine < line) {
    const std::size_t lf = source.find('\n', from);
    if (lf == std::string_view::npos) break;
    from = lf + 1;
    ++fromLine;
  }
  std::size_t end = source.find('\n', from);
  if (end == std::string_view::npos) end = source.size();
  if (end > from && source[end - 1] == '\r') --end;
  return source.substr(from, end - from);
}

void appendTag(std::string_view file, std::string_view lineBytes, const Definition& d,
               std::string& out) {
  out += d.name;
  out += '\t';
  out += file;
  out += "\t/^";
  for (char c : lineBytes) {
    if (c == '\\' || c == '/') out += '\\';
    out += c;
  }
  out += "$/;\"\tf\tline:";
  appendNumber(d.line, out);
  out += "\tend:";
  appendNumber(d.endLine, out);
  if (!d.scope.empty()) {
    out += '\t';
    out += scopeKindName(d.scopeKind);
    out += ':';
    out += d.scope;
  }
  out += '\n';
}

/// Whether byte `i` of `name` could be taken for a separator of the records of `format`: a
/// control byte (a tab, a line end), or in text a ':' before a digit.
bool separatorLike(Format format, std::string_view name, std::size_t i) {
  const auto c = static_cast<unsigned char>(name[i]);
  if (c < 0x20 || c == 0x7F) return true;
  return format == Format::text && c == ':' && i + 1 < name.size() && name[i + 1] >= '0' &&
         name[i + 1] <= '9';
}

struct ByteTable {
  bool marked[256];
  bool operator[](unsigned char c) const { return marked[c]; }
};

/// The bytes that separatorLike may take for a separator: the control bytes, DEL and ':'.
constexpr ByteTable mayBeSeparator = [] {
  ByteTable table{};
  for (int c = 0; c < 256; ++c) table.marked[c] = c < 0x20 || c == 0x7F || c == ':';
  return table;
}();

}  // namespace

std::string_view fileNameInRecords(Format format, std::string_view name, std::string& out) {
  if (format == Format::json) return name;
  // Most names hold none of the bytes that separatorLike may find, which a table picks out.
  std::size_t first = 0;
  while (first < name.size() && !(mayBeSeparator[static_cast<unsigned char>(name[first])] &&
                                  separatorLike(format, name, first)))
    ++first;
  if (first == name.size()) return name;
  // Escaped in full, the backslashes too, so that the escapes read back.
  static constexpr char hex[] = "0123456789ABCDEF";
  out.clear();
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c != '\\' && !separatorLike(format, name, i)) {
      out += static_cast<char>(c);
      continue;
    }
    out += '\\';
    switch (c) {
      case '\\':
        out += '\\';
        break;
      case '\a':
        out += 'a';
        break;
      case '\b':
        out += 'b';
        break;
      case '\t':
        out += 't';
        break;
      case '\n':
        out += 'n';
        break;
      case '\v':
        out += 'v';
        break;
      case '\f':
        out += 'f';
        break;
      case '\r':
        out += 'r';
        break;
      default:
        out += 'x';
        out += hex[c >> 4];
        out += hex[c & 15];
    }
  }
  return out;
}

void appendRecord(Format format, std::string_view file, const Definition& d,
                  std::string_view lineText, std::string& out) {
  switch (format) {
    case Format::text:
      appendText(file, d, out);
      break;
    case Format::json:
      appendJson(file, d, out);
      break;
    case Format::ctags:
      appendTag(file, lineText, d, out);
      break;
  }
}

void appendRecords(Format format, std::string_view file, std::string_view source,
                   const std::vector<Definition>& definitions, std::string& out) {
  // Definitions come in the order of their lines, so the lines for the tags file are found in
  // one pass over the text.
  std::size_t from = 0;
  std::uint64_t fromLine = 1;
  for (const Definition& d : definitions) {
    const std::string_view line =
        format == Format::ctags ? lineText(source, d.line, from, fromLine) : std::string_view();
    appendRecord(format, file, d, line, out);
  }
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

std::string sortedTagLines(const std::vector<std::string>& chunks) {
  std::vector<std::string_view> lines;
  std::size_t bytes = 0;
  for (const std::string& chunk : chunks) {
    bytes += chunk.size();
    std::string_view rest = chunk;
    while (!rest.empty()) {
      const std::size_t lf = rest.find('\n');
      lines.push_back(rest.substr(0, lf + 1));
      rest.remove_prefix(lf + 1);
    }
  }
  std::stable_sort(lines.begin(), lines.end());
  std::string out;
  out.reserve(bytes);
  for (std::string_view line : lines) out += line;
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
    // The length of a valid sequence that starts here (Unicode's table of well-formed UTF-8),
    // or 0.
    std::size_t length = 0;
    const std::size_t left = static_cast<std::size_t>(end - p);
    auto continues = [&](std::size_t i, unsigned char low, unsigned char high) {
      return i < left && p[i] >= low && p[i] <= high;
    };
    if (c >= 0xC2 && c <= 0xDF) {
      length = continues(1, 0x80, 0xBF) ? 2 : 0;
    } else if (c >= 0xE0 && c <= 0xEF) {
      const unsigned char low = c == 0xE0 ? 0xA0 : 0x80;
      const unsigned char high = c == 0xED ? 0x9F : 0xBF;
      length = continues(1, low, high) && continues(2, 0x80, 0xBF) ? 3 : 0;
    } else if (c >= 0xF0 && c <= 0xF4) {
      const unsigned char low = c == 0xF0 ? 0x90 : 0x80;
      const unsigned char high = c == 0xF4 ? 0x8F : 0xBF;
      length =
          continues(1, low, high) && continues(2, 0x80, 0xBF) && continues(3, 0x80, 0xBF) ? 4 : 0;
    }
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
