// What the tokenizer hands the library's own readers, as plain data: the tokens cut ahead and
// waiting, with the marks that a reader chose for them; how far past a token its text may be
// read; and a stretch of text to read ahead with the window rules, with the token rules' options
// they read by. Below both the tokenizer and the window rules, which share them; the members that
// hand them out are in tokenizer/TokenizerAccess.h. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace funcscan {
namespace detail {

/// Marks that the tokenizer stores with each token it cuts ahead, chosen by the reader of the
/// waiting tokens: `oneByte[c]` for a token of the one byte c, `comment` for a comment token, 0
/// for every other token.
struct TokenMarks {
  std::uint8_t oneByte[256];
  std::uint8_t comment;
};

/// Tokens already cut and waiting, in order, in one stretch of memory that stays put until the
/// next call of a member other than waiting and takeWaiting. Token i starts at base + offset[i]
/// and has the mark mark[i]; mark may be read up to 16 entries past count.
struct Waiting {
  const char* base;
  const std::uint32_t* offset;
  const std::uint32_t* length;
  const std::uint8_t* mark;
  std::size_t count;
};

/// Bytes that may be read past the start of any waiting token, or of any token of a stretch read
/// ahead.
constexpr std::size_t readableAfterWaiting = 64;

/// Bytes that may be read from the start of any token handed out (but the empty one at the end):
/// those of the buffer's padding, or of the room after a token that a refill split.
constexpr std::size_t readableAfterToken = 16;
static_assert(readableAfterToken <= readableAfterWaiting, "a token in the buffer has them");

/// Reading ahead with the window rules: they run from `from` while they find whole windows before
/// `limit`, dropping comments unless `returnComments`, by the token rules of the options.
struct Ahead {
  const char* from;
  const char* limit;
  bool returnComments;
  bool cxxLiterals = false;
  bool lineContinuations = false;
  bool cEscapes = false;
};

}  // namespace detail
}  // namespace funcscan
