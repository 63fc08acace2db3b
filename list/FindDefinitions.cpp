// The finder's entry points: the machine of list/DefinitionFinder.h on the tokens of a text,
// each token found again in the text for its place (list/TokenLocator.h).
#include <string>
#include <vector>

#include "list/Definition.h"
#include "list/DefinitionFinder.h"
#include "list/TokenLocator.h"
#include "tokenizer/Tokenizer.h"

namespace funcscan {
namespace list {
namespace {

/// The tokens of a text in memory, comments among them (the locator finds every token again in
/// the text, so none may be dropped unseen).
class TextSource {
 public:
  explicit TextSource(const std::string& text) : tokenizer(text, false), locator(text) {
    tokenizer.setReturnComments(true);
  }

  std::string_view next() {
    for (;;) {
      const std::string_view token = tokenizer.nextTokenView();
      if (token.empty()) return token;
      if (locator.locate(token, last)) return token;
    }
  }
  void position(std::uint64_t& line, std::uint64_t& column) const {
    line = last.line;
    column = last.column;
  }
  std::uint64_t lastLine() { return locator.lastLine(); }

 private:
  Tokenizer tokenizer;
  TokenLocator locator;
  LocatedToken last;
};

template <typename Sink>
void findIn(const std::string& text, Sink& sink) {
  TextSource source(text);
  DefinitionFinder<TextSource, Sink> finder(source, sink);
  finder.run();
}

}  // namespace

void findDefinitions(const std::string& source, const FinderOptions&, const DefinitionSink& sink) {
  struct Forward {
    const DefinitionSink& to;
    void operator()(Definition& d) const { to(d); }
  } forward{sink};
  // A text source ends at its first NUL byte; the tokenizer reads 0x01 there instead, which it
  // classes as it classes NUL, so tokens keep their places.
  if (source.find('\0') == std::string::npos) {
    findIn(source, forward);
    return;
  }
  std::string withoutNul = source;
  for (char& c : withoutNul) {
    if (c == '\0') c = '\1';
  }
  findIn(withoutNul, forward);
}

std::vector<Definition> findDefinitions(const std::string& source, const FinderOptions& options) {
  std::vector<Definition> out;
  findDefinitions(source, options, [&out](Definition& d) { out.push_back(std::move(d)); });
  return out;
}

}  // namespace list
}  // namespace funcscan
