// Compiling realistic Molang expressions (animation channels, controller conditions, variable
// updates, string comparisons, blocks), strict and lenient, and copying compiled programs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "molang/compile.hpp"
#include "molang_expressions.hpp"

namespace {

using namespace brisklume;

const std::vector<std::string>& expressions() {
  return molang_bench_expressions();
}

void compile_all(benchmark::State& state, bool strict) {
  const std::vector<std::string>& lines = expressions();
  const MolangOptions options{.query_filter = QueryFilter::all(), .strict = strict};
  std::size_t bytes = 0;
  for (const std::string& line : lines) bytes += line.size();
  for (auto _ : state) {
    // Fresh names per round, as one asset load would have.
    MolangNames names;
    std::vector<MolangWarning> warnings;
    for (const std::string& line : lines) {
      MolangCompileResult result = compile_molang(line, names, options, warnings);
      if (!result) {
        std::fprintf(stderr, "%s: %s\n", line.c_str(), result.error().message.c_str());
        std::abort();
      }
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * lines.size()));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_CompileStrict(benchmark::State& state) {
  compile_all(state, true);
}
BENCHMARK(BM_CompileStrict);

void BM_CompileLenient(benchmark::State& state) {
  compile_all(state, false);
}
BENCHMARK(BM_CompileLenient);

// Programs are stored by value in many records; a copy must stay cheap.
void BM_CopyPrograms(benchmark::State& state) {
  MolangNames names;
  std::vector<MolangWarning> warnings;
  std::vector<MolangProgram> programs;
  for (const std::string& line : expressions()) {
    programs.push_back(compile_molang(line, names, MolangOptions{}, warnings).take_program());
  }
  std::vector<MolangProgram> copies(programs.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < programs.size(); ++i) copies[i] = programs[i];
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * programs.size()));
}
BENCHMARK(BM_CopyPrograms);

}  // namespace
