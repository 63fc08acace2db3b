// Fuzz target: the production Tokenizer against the literal model of the token rules. The input
// is read as a string source (the model gets its text up to the first NUL) and, written once to a
// temporary file, as a file source (the model gets its text-mode delivery), with comments returned
// and dropped (and switched between tokens) and with block sizes that put tokens, CR LF pairs and
// put-backs across block boundaries. The last byte of the input chooses the tokenizer's options
// for a second round (bit 0 C++'s literal forms, bit 1 line continuations, bit 2 source
// positions, held to a plain count over the text where the model says each token starts). Any
// difference in the tokens, the positions or the end-of-input answers aborts.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "LiteralTokenizer.h"
#include "fuzz/FuzzSupport.h"
#include "tokenizer/Tokenizer.h"

namespace {

using funcscan::SourcePosition;
using funcscan::Tokenizer;
using funcscan::TokenizerOptions;
using funcscan::fuzz::describe;
using funcscan::fuzz::fail;
using funcscan::fuzz::Trace;
namespace model = funcscan::model;

constexpr std::size_t stringBlockSizes[] = {1,  2,   3,   7,    64,
                                            65, 100, 130, 1000, Tokenizer::defaultBlockSize};
constexpr std::size_t fileBlockSizes[] = {1, 2, 5, 66, 200, Tokenizer::defaultBlockSize};

/// The scratch file of this process: in /dev/shm when there is one, so that no disk is touched.
const std::string& scratchPath() {
  static const std::string path = [] {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/funcscan-fuzz-" + std::to_string(getpid());
  }();
  return path;
}

void writeScratch(const std::string& bytes, const std::string& input) {
  int fd = open(scratchPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fail("cannot create " + scratchPath(), input);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) fail("cannot write " + scratchPath(), input);
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

/// The options of the second round, from the input's last byte.
TokenizerOptions optionsOf(const std::string& input) {
  TokenizerOptions options;
  if (input.empty()) return options;
  const auto last = static_cast<unsigned char>(input.back());
  options.cxxLiterals = (last & 1) != 0;
  options.lineContinuations = (last & 2) != 0;
  options.positions = (last & 4) != 0;
  options.cEscapes = (last & 8) != 0;
  return options;
}

std::string placeText(const SourcePosition& at) {
  return " @" + std::to_string(at.line) + ":" + std::to_string(at.column);
}

/// drive() with each token's position after it, as the tokenizer gives it.
Trace driveWithPositions(Tokenizer& tokenizer, std::size_t bound) {
  Trace trace;
  for (;;) {
    const bool ended = tokenizer.atEnd();
    std::string token = tokenizer.nextToken();
    const bool endedAfter = tokenizer.atEnd();
    trace.push_back({token + placeText(tokenizer.tokenPosition()), endedAfter});
    if (ended || trace.size() > bound) return trace;
  }
}

/// The same for the model, each position counted plainly over `delivered` up to where the model
/// says the token starts; a newline token of CR LF, whole in a string source, is at its CR.
Trace driveWithPositions(model::LiteralTokenizer& tokenizer, const std::string& delivered,
                         bool isFile, std::size_t bound) {
  Trace trace;
  SourcePosition at{1, 1};
  std::size_t counted = 0;
  for (;;) {
    const bool ended = tokenizer.atEnd();
    std::string token = tokenizer.nextToken();
    const bool endedAfter = tokenizer.atEnd();
    const std::size_t start = tokenizer.tokenStart();
    for (; counted < start; ++counted) {
      if (delivered[counted] == '\n') {
        ++at.line;
        at.column = 1;
      } else {
        ++at.column;
      }
    }
    SourcePosition place = at;
    if (!isFile && start > 0 && start < delivered.size() && delivered[start] == '\n' &&
        delivered[start - 1] == '\r') {
      --place.column;
    }
    trace.push_back({token + placeText(place), endedAfter});
    if (ended || trace.size() > bound) return trace;
  }
}

template <std::size_t count>
void compareAll(const std::string& delivered, const std::string& text, bool isFile,
                const std::size_t (&blockSizes)[count], const std::string& input,
                const TokenizerOptions& options = TokenizerOptions{}) {
  const std::size_t bound = input.size() + 2;
  const model::Dialect dialect{options.cxxLiterals, options.lineContinuations, options.cEscapes};
  for (bool returnComments : {false, true}) {
    model::LiteralTokenizer literal(delivered, dialect);
    literal.setReturnComments(returnComments);
    const Trace expected = options.positions ? driveWithPositions(literal, delivered, isFile, bound)
                                             : funcscan::fuzz::drive(literal, bound);
    for (std::size_t blockSize : blockSizes) {
      Trace got;
      try {
        Tokenizer tokenizer(text, isFile, options, blockSize);
        tokenizer.setReturnComments(returnComments);
        got = options.positions ? driveWithPositions(tokenizer, bound)
                                : funcscan::fuzz::drive(tokenizer, bound);
      } catch (const std::exception& error) {
        fail(std::string("the tokenizer raised: ") + error.what(), input);
      }
      if (got != expected) {
        fail(std::string(isFile ? "file" : "string") + " source, returnComments=" +
                 (returnComments ? "true" : "false") + ", blockSize=" + std::to_string(blockSize) +
                 ", cxxLiterals=" + (options.cxxLiterals ? "true" : "false") +
                 ", lineContinuations=" + (options.lineContinuations ? "true" : "false") +
                 ", cEscapes=" + (options.cEscapes ? "true" : "false") +
                 ", positions=" + (options.positions ? "true" : "false") +
                 ": the tokenizer disagrees with the model\n" + "  model:\n" + describe(expected) +
                 "  tokenizer:\n" + describe(got),
             input);
      }
    }
  }
}

/// Like drive(), switching comments on or off before every token, as bit 0 of an input byte
/// chosen by the token's index says: the switch applies to each comment as it is read.
template <typename AnyTokenizer>
Trace driveSwitching(AnyTokenizer& tokenizer, const std::string& input) {
  Trace trace;
  for (std::size_t i = 0; !tokenizer.atEnd(); ++i) {
    tokenizer.setReturnComments((static_cast<unsigned char>(input[(i * 7) % input.size()]) & 1) !=
                                0);
    std::string token = tokenizer.nextToken();
    trace.push_back({token, tokenizer.atEnd()});
    if (trace.size() > input.size() + 2) {
      trace.push_back({"<stuck: too many tokens>", false});
      break;
    }
  }
  return trace;
}

void compareSwitching(const std::string& input) {
  if (input.empty()) return;
  model::LiteralTokenizer literal(model::stringSourceDelivery(input));
  const Trace expected = driveSwitching(literal, input);
  for (std::size_t blockSize : {std::size_t{3}, std::size_t{100}, Tokenizer::defaultBlockSize}) {
    Tokenizer tokenizer(input, false, blockSize);
    const Trace got = driveSwitching(tokenizer, input);
    if (got != expected) {
      fail("string source, comments switched between tokens, blockSize=" +
               std::to_string(blockSize) + ": the tokenizer disagrees with the model\n" +
               "  model:\n" + describe(expected) + "  tokenizer:\n" + describe(got),
           input);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const TokenizerOptions options = optionsOf(input);
  const bool optionsChosen =
      options.cxxLiterals || options.lineContinuations || options.positions || options.cEscapes;
  compareAll(model::stringSourceDelivery(input), input, false, stringBlockSizes, input);
  if (optionsChosen) {
    compareAll(model::stringSourceDelivery(input), input, false, stringBlockSizes, input, options);
  }
  compareSwitching(input);
  writeScratch(input, input);
  compareAll(model::textModeDelivery(input), scratchPath(), true, fileBlockSizes, input);
  if (optionsChosen) {
    compareAll(model::textModeDelivery(input), scratchPath(), true, fileBlockSizes, input, options);
  }
  // Removed after every input: libFuzzer may end the process without running destructors.
  unlink(scratchPath().c_str());
  return 0;
}
