// The constants of the AVX2 window classes.
#include "tokenizer/WindowAvx2.h"

#if FUNCSCAN_HAVE_AVX2
namespace funcscan {
namespace charscan {
namespace avx2 {

namespace {
constexpr SplatTable makeSplats() {
  SplatTable table{};
  for (int c = 0; c < 256; ++c) {
    for (char& b : table.of[c].bytes) b = static_cast<char>(c);
  }
  return table;
}
}  // namespace

const SplatTable splats = makeSplats();

}  // namespace avx2
}  // namespace charscan
}  // namespace funcscan
#endif
