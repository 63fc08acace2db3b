// A small reproduction of the fault that tokenizer/WindowAvx2.h works around with opaqueNibbles():
// GCC 12 (12.2.0, Debian 12) with link-time optimization, where it sees the values of the nibble
// tables defined in tokenizer/WindowAvx2.cpp, classifies wrong once the classifier is built into a
// loop over windows: the lookups of the second pair (words, '/', '*', '\\', '#') give 0 from the
// third window on. The same code without -flto, or with the tables read through opaqueNibbles(),
// is right. Not part of the build. From the top of the tree:
//
//   g++ -std=c++17 -O2 -flto -I. tests/repro/Gcc12LtoNibbles.cpp tokenizer/WindowAvx2.cpp \
//       -o /tmp/nibbles && /tmp/nibbles
//
// prints the wrong masks and "116 masks wrong", exit status 1, with GCC 12.2; "0 masks wrong" and
// status 0 where the compiler is right. Once it is right with every GCC the project supports, the
// workaround may go. -DOPAQUE reads the tables as the library does, and must print 0 everywhere.
#include <cstdint>
#include <cstdio>
#include <random>

#include "tokenizer/CharScan.h"
#include "tokenizer/WindowAvx2.h"

using funcscan::charscan::WindowMasks;
namespace avx2 = funcscan::charscan::avx2;

namespace {

// The AVX2 classifier with the tables read straight from where they are defined.
struct Direct {
  FUNCSCAN_AVX2 WindowMasks operator()(const char* p) const {
#ifdef OPAQUE
    const avx2::NibbleTables& tables = avx2::opaqueNibbles();
#else
    const avx2::NibbleTables& tables = avx2::nibbles;
#endif
    WindowMasks m{};
    avx2::classifyHalf(p, 0, tables, m);
    avx2::classifyHalf(p + 32, 32, tables, m);
    return m;
  }
};

// Window after window with the classifier built in, as the window rules run it.
template <typename Classify>
FUNCSCAN_AVX2 __attribute__((flatten, noinline)) void classifyAll(Classify classify,
                                                                  const char* text, int windows,
                                                                  WindowMasks* out) {
  for (int i = 0; i < windows; ++i) out[i] = classify(text + 64 * i);
}

}  // namespace

int main() {
  if (!__builtin_cpu_supports("avx2")) {
    std::puts("this processor has no AVX2: nothing to show");
    return 0;
  }
  constexpr int windows = 64;
  static char text[64 * windows + 16];
  std::mt19937 rng(1);
  for (char& c : text) c = static_cast<char>(rng());
  static WindowMasks got[windows];
  classifyAll(Direct{}, text, windows, got);
  int wrong = 0;
  for (int i = 0; i < windows; ++i) {
    const WindowMasks want = funcscan::charscan::classifyWindowPlain(text + 64 * i);
    const std::uint64_t a[] = {got[i].word, got[i].white,     got[i].oneChar, got[i].slash,
                               got[i].star, got[i].backslash, got[i].quote,   got[i].doubleQuote,
                               got[i].hash, got[i].term};
    const std::uint64_t b[] = {want.word,      want.white, want.oneChar,     want.slash, want.star,
                               want.backslash, want.quote, want.doubleQuote, want.hash,  want.term};
    for (int k = 0; k < 10; ++k) {
      if (a[k] == b[k]) continue;
      if (wrong < 5) {
        std::printf("window %d, mask %d: %016llx where the class table gives %016llx\n", i, k,
                    static_cast<unsigned long long>(a[k]), static_cast<unsigned long long>(b[k]));
      }
      ++wrong;
    }
  }
  std::printf("%d masks wrong\n", wrong);
  return wrong != 0;
}
