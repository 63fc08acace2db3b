// Ignore patterns matched against a source tree's paths: every file and folder below the tree
// named by FUNCSCAN_BENCH_TREE (the kernel's, say) against the tree's root .gitignore, as the walk
// asks them, through the matcher's shortcuts and through its general matcher alone. Reported in
// time per path.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "list/ignore/IgnorePatterns.h"

namespace funcscan {
namespace {

struct TreePath {
  std::string path;
  bool folder;
};

struct Tree {
  std::string error;  // why there is no tree
  std::string rootIgnore;
  std::vector<TreePath> paths;
};

const Tree& benchTree() {
  static const Tree tree = [] {
    Tree loaded;
    const char* root = std::getenv("FUNCSCAN_BENCH_TREE");
    if (root == nullptr || *root == '\0') {
      loaded.error = "FUNCSCAN_BENCH_TREE names no source tree";
      return loaded;
    }
    std::ifstream ignoreFile(std::string(root) + "/.gitignore", std::ios::binary);
    loaded.rootIgnore.assign(std::istreambuf_iterator<char>(ignoreFile), {});
    std::error_code error;
    namespace fs = std::filesystem;
    for (fs::recursive_directory_iterator entry(root, error), end; !error && entry != end;
         entry.increment(error)) {
      if (entry->path().filename() == ".git") {
        entry.disable_recursion_pending();
        continue;
      }
      loaded.paths.push_back({fs::relative(entry->path(), root).string(), entry->is_directory()});
    }
    if (loaded.paths.empty() || loaded.rootIgnore.empty())
      loaded.error = std::string("no paths or no .gitignore in ") + root;
    return loaded;
  }();
  return tree;
}

template <bool general>
void matchTree(benchmark::State& state) {
  const Tree& tree = benchTree();
  if (!tree.error.empty()) {
    state.SkipWithError(tree.error.c_str());
    return;
  }
  list::IgnorePatterns patterns;
  patterns.addLines(tree.rootIgnore);
  std::int64_t matched = 0;
  for (auto _ : state) {
    matched = 0;
    for (const TreePath& entry : tree.paths) {
      const list::IgnoreVerdict verdict = general
                                              ? patterns.matchGenerally(entry.path, entry.folder)
                                              : patterns.match(entry.path, entry.folder);
      matched += verdict != list::IgnoreVerdict::none;
    }
    benchmark::DoNotOptimize(matched);
  }
  const auto paths = static_cast<double>(tree.paths.size());
  state.counters["paths"] = paths;
  state.counters["matched"] = static_cast<double>(matched);
  state.counters["per_path"] = benchmark::Counter(
      paths, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_IgnoreMatch(benchmark::State& state) {
  matchTree<false>(state);
}
void BM_IgnoreMatchGenerally(benchmark::State& state) {
  matchTree<true>(state);
}

BENCHMARK(BM_IgnoreMatch);
BENCHMARK(BM_IgnoreMatchGenerally);

}  // namespace
}  // namespace funcscan
