// The body and preprocessor line walks (list/BodySkipper.h, list/DirectiveSkipper.h) under every
// choice of the tokenizer's dialect options, held to the tokens read one by one: the finder reads
// with all of them on, but the walks are sinks of the window rules, which read by whichever are
// chosen. A small machine of braces, line starts and preprocessor lines reads a source twice, once
// letting the walks pass over what they can and once token by token; the braces it is handed, the
// lines its preprocessor lines start and end at and where bodies end must be the same.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "list/BodySkipper.h"
#include "list/DirectiveSkipper.h"
#include "tests/support/ScratchFile.h"
#include "tokenizer/TokenRules.h"
#include "tokenizer/Tokenizer.h"

namespace funcscan {
namespace list {
namespace {

/// The body as the walk hands it its braces; the token path hands it the same.
struct Braces {
  std::string* trace;
  int depth = 0;
  void openBlock() {
    ++depth;
    *trace += '{';
  }
  bool closeBlock() {
    if (depth == 0) return false;
    --depth;
    *trace += '}';
    return true;
  }
  bool inBody() const { return true; }
  void endRecording() {}
};

std::string at(Tokenizer& tokenizer) {
  const SourcePosition p = tokenizer.tokenPosition();
  return "@" + std::to_string(p.line) + ":" + std::to_string(p.column) + " ";
}

/// The machine's trace of `source` read as a text (or, with `file`, from that file), with the
/// walks where `walk`.
std::string trace(const std::string& source, const std::string* file, TokenizerOptions options,
                  std::size_t blockSize, bool walk) {
  options.positions = true;
  Tokenizer tokenizer(file ? *file : source, file != nullptr, options, blockSize);
  tokenizer.setReturnComments(true);
  std::string out;
  Braces body{&out};
  bool atLineStart = true;
  bool inDirective = false;
  bool continued = false;
  for (;;) {
    if (walk && inDirective) skipDirective(tokenizer, continued, false);
    if (walk && !inDirective) skipBody(tokenizer, body, atLineStart);
    const std::string_view token = tokenizer.nextTokenView();
    if (token.empty()) break;
    if (token[0] == '\n') {
      if (inDirective && !continued) {
        inDirective = false;
        out += "#end" + at(tokenizer);
      }
      continued = false;
      atLineStart = true;
      continue;
    }
    if (tokenrules::isComment(token)) continue;
    if (inDirective) {
      continued = token.back() == '\\';
      continue;
    }
    if (token[0] == '#' && atLineStart) {
      inDirective = true;
      continued = token.back() == '\\';
      out += "#" + at(tokenizer);
      continue;
    }
    atLineStart = false;
    if (token == "{") body.openBlock();
    if (token == "}" && !body.closeBlock()) out += "end" + at(tokenizer);
  }
  return out;
}

// What bodies and preprocessor lines are made of, the forms of each option among them.
const std::vector<std::string> pieces = {
    "{",
    "}",
    ";",
    "\n",
    "\r\n",
    " ",
    "x = f(a, b);",
    "struct S { int a; };",
    "class C",
    "#define M(a) a \\\n  + 1\n",
    "#if X\n",
    "#define D ",
    "\n# x ",
    "  # endif\n",
    "x # y",
    "a \\\n b",
    "a \\\r\n b",
    "a \\ \n b",
    "+\\\r=",
    "+\\\r\n# y\n",
    "x\\\n# z\n",
    "\\\\\n",
    "/* { */",
    "// } \\\n }\n",
    "// x\n",
    "\"}\\\"\"",
    "\"a\\\\\n",
    "'\\\\'",
    "'}'",
    "u8\"{\"",
    "L'}'",
    "R\"(})\")\"",
    "R\"d(\n}\n)d\"",
    "1'000'000",
    "0x7f'ff",
    "/*\\*/ }",
    std::string(70, 'w'),
    std::string(70, '-'),
};

std::string randomSource(std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> count(20, 300);
  std::string source = "int f(void) {\n";
  for (int i = count(random); i > 0; --i) {
    source += pieces[pick(random)];
    if (random() % 3 == 0) source += "  a = b + c;\n";
  }
  return source + "\n}\n";
}

TEST(WalkOptions, WalksAsTokensUnderEveryChoiceOfOptions) {
  std::mt19937 random(41);
  for (int round = 0; round < 150; ++round) {
    const std::string source = randomSource(random);
    const test::ScratchFile file(source);
    const std::string& path = file.path();
    for (int choice = 0; choice < 8; ++choice) {
      TokenizerOptions options;
      options.cxxLiterals = (choice & 1) != 0;
      options.lineContinuations = (choice & 2) != 0;
      options.cEscapes = (choice & 4) != 0;
      for (std::size_t blockSize : {std::size_t{150}, std::size_t{333}, std::size_t{65536}}) {
        for (const std::string* from : {static_cast<const std::string*>(nullptr), &path}) {
          const std::string plain = trace(source, from, options, blockSize, false);
          ASSERT_EQ(trace(source, from, options, blockSize, true), plain)
              << "round " << round << ", options " << choice << ", blocks of " << blockSize
              << (from ? ", from a file" : ", from a text") << "\n--- source:\n"
              << source;
        }
      }
    }
  }
}

}  // namespace
}  // namespace list
}  // namespace funcscan
