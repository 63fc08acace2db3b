// Tokenizer throughput: every token of the input, from a text source and from a file source (which
// adds the reads and the text-mode translation). Reported as bytes and tokens per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "bench/micro/Input.h"
#include "tokenizer/Tokenizer.h"

namespace funcscan {
namespace {

/// Takes every token; gives how many there were.
std::int64_t drain(Tokenizer& tokenizer) {
  std::int64_t tokens = 0;
  std::size_t bytes = 0;
  while (!tokenizer.atEnd()) {
    std::string_view token = tokenizer.nextTokenView();
    bytes += token.size();
    ++tokens;
  }
  benchmark::DoNotOptimize(bytes);
  return tokens;
}

void report(benchmark::State& state, std::int64_t tokens) {
  const std::string& text = bench::input();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens));
  state.counters["tokens/s"] =
      benchmark::Counter(static_cast<double>(tokens) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate);
  state.SetLabel(bench::inputLabel());
}

/// Argument: 1 to return comments as tokens (as the program does), 0 to drop them.
void BM_TokenizeString(benchmark::State& state) {
  const std::string& text = bench::input();
  std::int64_t tokens = 0;
  for (auto _ : state) {
    state.PauseTiming();  // the text source copies the text; that is not the scan
    Tokenizer tokenizer(text, false);
    tokenizer.setReturnComments(state.range(0) != 0);
    state.ResumeTiming();
    tokens = drain(tokenizer);
  }
  report(state, tokens);
}
BENCHMARK(BM_TokenizeString)->ArgName("comments")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

/// The same text from a file, as the program reads it (page cache warm after the first pass).
void BM_TokenizeFile(benchmark::State& state) {
  const std::string& path = bench::inputFile();
  if (path.empty()) {
    state.SkipWithError("could not write the input file");
    return;
  }
  std::int64_t tokens = 0;
  for (auto _ : state) {
    Tokenizer tokenizer(path, true);
    tokenizer.setReturnComments(true);
    tokens = drain(tokenizer);
  }
  report(state, tokens);
}
BENCHMARK(BM_TokenizeFile)->Unit(benchmark::kMillisecond);

/// nextToken(), which hands out each token as its own std::string.
void BM_TokenizeStringCopies(benchmark::State& state) {
  const std::string& text = bench::input();
  std::int64_t tokens = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Tokenizer tokenizer(text, false);
    tokenizer.setReturnComments(true);
    state.ResumeTiming();
    std::int64_t n = 0;
    std::size_t bytes = 0;
    while (!tokenizer.atEnd()) {
      std::string token = tokenizer.nextToken();
      bytes += token.size();
      ++n;
    }
    benchmark::DoNotOptimize(bytes);
    tokens = n;
  }
  report(state, tokens);
}
BENCHMARK(BM_TokenizeStringCopies)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace funcscan
