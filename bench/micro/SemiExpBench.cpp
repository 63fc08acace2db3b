// Semi-expression throughput over the benchmark input: collect alone, then collect with the
// newline tally and the function-definition rule, then the whole per-file pipeline with the
// report written to a stream that discards it. Reported as bytes per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>

#include "bench/micro/Input.h"
#include "rules/FunctionDefinition.h"
#include "rules/NewlineTally.h"
#include "rules/PrintFunction.h"
#include "semi/SemiExp.h"
#include "tokenizer/Tokenizer.h"

namespace funcscan {
namespace {

/// Counts the matches instead of printing them.
class CountMatches : public IAction {
 public:
  void perform(const SemiExp& semi) override {
    ++matches;
    benchmark::DoNotOptimize(semi.size());
  }
  std::int64_t matches = 0;
};

/// Swallows everything written to it, counting the bytes.
class Discard : public std::streambuf {
 public:
  std::int64_t bytes = 0;

 protected:
  int_type overflow(int_type c) override {
    ++bytes;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += n;
    return n;
  }
};

/// `matches` below 0: not counted.
void report(benchmark::State& state, std::int64_t semis, std::int64_t matches) {
  const std::string& text = bench::input();
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.counters["semis"] = benchmark::Counter(static_cast<double>(semis));
  if (matches >= 0) state.counters["matches"] = benchmark::Counter(static_cast<double>(matches));
  state.SetLabel(bench::inputLabel());
}

void BM_Collect(benchmark::State& state) {
  const std::string& text = bench::input();
  std::int64_t semis = 0;
  for (auto _ : state) {
    state.PauseTiming();  // the text source copies the text; that is not the scan
    Tokenizer tokenizer(text, false);
    tokenizer.setReturnComments(true);
    SemiExp semi(&tokenizer);
    semi.setCommentsTerminate(true);
    state.ResumeTiming();
    std::int64_t n = 0;
    while (semi.collect()) {
      benchmark::DoNotOptimize(semi.size());
      ++n;
    }
    semis = n;
  }
  report(state, semis, -1);
}
BENCHMARK(BM_Collect)->Unit(benchmark::kMillisecond);

void BM_CollectTallyRule(benchmark::State& state) {
  const std::string& text = bench::input();
  std::int64_t semis = 0;
  std::int64_t matches = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Tokenizer tokenizer(text, false);
    tokenizer.setReturnComments(true);
    SemiExp semi(&tokenizer);
    semi.setCommentsTerminate(true);
    FunctionDefinition rule;
    CountMatches action;
    rule.attachAction(&action);
    resetNewlineTotal();
    state.ResumeTiming();
    std::int64_t n = 0;
    while (semi.collect()) {
      tallyNewlines(semi);
      rule.test(semi);
      ++n;
    }
    semis = n;
    matches = action.matches;
  }
  benchmark::DoNotOptimize(newlineTotal());
  report(state, semis, matches);
}
BENCHMARK(BM_CollectTallyRule)->Unit(benchmark::kMillisecond);

void BM_Pipeline(benchmark::State& state) {
  const std::string& text = bench::input();
  Discard sink;
  std::ostream out(&sink);
  std::int64_t semis = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Tokenizer tokenizer(text, false);
    tokenizer.setReturnComments(true);
    SemiExp semi(&tokenizer);
    semi.setCommentsTerminate(true);
    FunctionDefinition rule;
    PrintFunction action(out);
    rule.attachAction(&action);
    resetNewlineTotal();
    state.ResumeTiming();
    std::int64_t n = 0;
    while (semi.collect()) {
      tallyNewlines(semi);
      rule.test(semi);
      ++n;
    }
    semis = n;
  }
  report(state, semis, -1);  // the reports are text here, counted in bytes
  state.counters["out_bytes/iter"] =
      benchmark::Counter(static_cast<double>(sink.bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_Pipeline)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace funcscan
