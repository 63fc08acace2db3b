// Fuzz target: the production Tokenizer against the literal model of the token rules. The input
// is read as a string source (the model gets its text up to the first NUL) and, written once to a
// temporary file, as a file source (the model gets its text-mode delivery), with comments returned
// and dropped (and switched between tokens) and with block sizes that put tokens, CR LF pairs and
// put-backs across block boundaries. Any difference in the tokens or in the end-of-input answers
// aborts.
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

using funcscan::Tokenizer;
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

template <std::size_t count>
void compareAll(const std::string& delivered, const std::string& text, bool isFile,
                const std::size_t (&blockSizes)[count], const std::string& input) {
  const std::size_t bound = input.size() + 2;
  for (bool returnComments : {false, true}) {
    model::LiteralTokenizer literal(delivered);
    literal.setReturnComments(returnComments);
    const Trace expected = funcscan::fuzz::drive(literal, bound);
    for (std::size_t blockSize : blockSizes) {
      Trace got;
      try {
        Tokenizer tokenizer(text, isFile, blockSize);
        tokenizer.setReturnComments(returnComments);
        got = funcscan::fuzz::drive(tokenizer, bound);
      } catch (const std::exception& error) {
        fail(std::string("the tokenizer raised: ") + error.what(), input);
      }
      if (got != expected) {
        fail(std::string(isFile ? "file" : "string") + " source, returnComments=" +
                 (returnComments ? "true" : "false") + ", blockSize=" + std::to_string(blockSize) +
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
  compareAll(model::stringSourceDelivery(input), input, false, stringBlockSizes, input);
  compareSwitching(input);
  writeScratch(input, input);
  compareAll(model::textModeDelivery(input), scratchPath(), true, fileBlockSizes, input);
  // Removed after every input: libFuzzer may end the process without running destructors.
  unlink(scratchPath().c_str());
  return 0;
}
