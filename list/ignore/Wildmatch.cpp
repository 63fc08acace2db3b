// Glob matching as git's wildmatch does it. The pattern is walked with the text; a star tries the
// rest of the pattern at each place it could end, and the results tell a caller's star when no
// longer stretch of its own can help (the text ran out, or a star that stays in one folder met a
// '/'), which keeps patterns of many stars from taking exponential time.
#include "list/ignore/Wildmatch.h"

#include <cstring>

namespace funcscan {
namespace list {
namespace {

/// What a walk of the pattern from some place says: a match; no match from here; none for any
/// place a star before could give (abortAll), or for any that a star of one folder could give
/// (abortToStarStar), so that only a "**" further out goes on; or a walk nested too deep, which
/// ends the match at once.
enum class Outcome { match, noMatch, abortAll, abortToStarStar, tooDeep };

using Byte = unsigned char;

bool isGlobSpecial(Byte c) {
  return c == '*' || c == '?' || c == '[' || c == '\\';
}

bool inRange(Byte c, Byte low, Byte high) {
  return c >= low && c <= high;
}

/// Whether `c` is in the POSIX class `name` as git has them (ASCII only; its space class holds
/// no vertical tab or form feed). Returns false through `known` for a name that is no class.
bool inNamedClass(std::string_view name, Byte c, bool& known) {
  const bool upper = inRange(c, 'A', 'Z');
  const bool lower = inRange(c, 'a', 'z');
  const bool digit = inRange(c, '0', '9');
  const bool print = inRange(c, 0x20, 0x7e);
  const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r';
  known = true;
  if (name == "alnum") return upper || lower || digit;
  if (name == "alpha") return upper || lower;
  if (name == "blank") return c == ' ' || c == '\t';
  if (name == "cntrl") return c < 0x20 || c == 0x7f;
  if (name == "digit") return digit;
  if (name == "graph") return print && c != ' ';
  if (name == "lower") return lower;
  if (name == "print") return print;
  if (name == "punct") return print && c != ' ' && !upper && !lower && !digit;
  if (name == "space") return space;
  if (name == "upper") return upper;
  if (name == "xdigit") return digit || inRange(c, 'a', 'f') || inRange(c, 'A', 'F');
  known = false;
  return false;
}

/// How deep the walks of stars may nest. Each level but those of a "**/" that stands for no folder
/// takes a byte of the text, so only a path of thousands of bytes against a pattern of thousands
/// of stars comes near; there the match fails rather than the stack.
constexpr int deepestStar = 10000;

/// The text from `t` to `end` against the pattern from `p` (NUL-ended), `depth` stars deep. Where
/// this walk of the pattern began, a "**" counts as standing at a folder's start.
Outcome matchFrom(const Byte* p, const Byte* t, const Byte* end, bool pathname, int depth) {
  if (depth > deepestStar) return Outcome::tooDeep;
  const Byte* const start = p;
  for (; *p != 0; ++t, ++p) {
    Byte pc = *p;
    if (t == end && pc != '*') return Outcome::abortAll;
    const Byte tc = t == end ? 0 : *t;
    switch (pc) {
      case '\\':
        pc = *++p;
        if (pc == 0 || tc != pc) return Outcome::noMatch;
        continue;
      default:
        if (tc != pc) return Outcome::noMatch;
        continue;
      case '?':
        if (pathname && tc == '/') return Outcome::noMatch;
        continue;
      case '*': {
        bool crossesFolders = !pathname;
        if (*++p == '*') {
          const bool atPartStart = p - 1 == start || p[-2] == '/';
          while (*++p == '*') {
          }
          if (pathname && atPartStart && (*p == 0 || *p == '/' || (p[0] == '\\' && p[1] == '/'))) {
            // "**/" may stand for no folder at all: "a/**/b" matches "a/b".
            if (p[0] == '/') {
              const Outcome none = matchFrom(p + 1, t, end, pathname, depth + 1);
              if (none == Outcome::match || none == Outcome::tooDeep) return none;
            }
            crossesFolders = true;
          }
        }
        if (*p == 0) {
          if (!crossesFolders && std::memchr(t, '/', static_cast<std::size_t>(end - t)))
            return Outcome::noMatch;
          return Outcome::match;
        }
        if (!crossesFolders && *p == '/') {
          const void* slash = std::memchr(t, '/', static_cast<std::size_t>(end - t));
          if (slash == nullptr) return Outcome::noMatch;
          t = static_cast<const Byte*>(slash);  // the loop's step takes the '/' of both
          break;
        }
        for (; t != end; ++t) {
          if (!isGlobSpecial(*p)) {
            // The star ends just before the next byte that the literal after it can match. With
            // none left, no star before this one can do better by ending later either, but for
            // a "**" where this one could not cross a '/'.
            while (t != end && *t != *p && (crossesFolders || *t != '/')) ++t;
            if (t == end || *t != *p)
              return crossesFolders ? Outcome::abortAll : Outcome::abortToStarStar;
          }
          const Outcome rest = matchFrom(p, t, end, pathname, depth + 1);
          if (rest != Outcome::noMatch) {
            if (!crossesFolders || rest != Outcome::abortToStarStar) return rest;
          } else if (!crossesFolders && *t == '/') {
            return Outcome::abortToStarStar;
          }
        }
        return Outcome::abortAll;
      }
      case '[': {
        pc = *++p;
        if (pc == '^') pc = '!';
        const bool negated = pc == '!';
        if (negated) pc = *++p;
        Byte previous = 0;
        bool matched = false;
        do {
          if (pc == 0) return Outcome::abortAll;
          if (pc == '\\') {
            pc = *++p;
            if (pc == 0) return Outcome::abortAll;
            if (tc == pc) matched = true;
          } else if (pc == '-' && previous != 0 && p[1] != 0 && p[1] != ']') {
            pc = *++p;
            if (pc == '\\') {
              pc = *++p;
              if (pc == 0) return Outcome::abortAll;
            }
            if (tc <= pc && tc >= previous) matched = true;
            pc = 0;  // a range's end starts no further range
          } else if (pc == '[' && p[1] == ':') {
            const Byte* const name = p + 2;
            for (p = name; (pc = *p) != 0 && pc != ']'; ++p) {
            }
            if (pc == 0) return Outcome::abortAll;
            if (p - name < 1 || p[-1] != ':') {
              // No ":]": the '[' is a member like any other.
              p = name - 2;
              pc = '[';
              if (tc == pc) matched = true;
              continue;
            }
            bool known = false;
            const std::string_view className(reinterpret_cast<const char*>(name),
                                             static_cast<std::size_t>(p - 1 - name));
            if (inNamedClass(className, tc, known)) matched = true;
            if (!known) return Outcome::abortAll;
            pc = 0;
          } else if (tc == pc) {
            matched = true;
          }
        } while (previous = pc, (pc = *++p) != ']');
        if (matched == negated || (pathname && tc == '/')) return Outcome::noMatch;
        continue;
      }
    }
  }
  return t == end ? Outcome::match : Outcome::noMatch;
}

}  // namespace

bool wildmatch(const char* pattern, std::string_view text, bool pathname) {
  const Byte* p = reinterpret_cast<const Byte*>(pattern);
  const Byte* t = reinterpret_cast<const Byte*>(text.data());
  return matchFrom(p, t, t + text.size(), pathname, 0) == Outcome::match;
}

}  // namespace list
}  // namespace funcscan
