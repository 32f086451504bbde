// Text-keyed tables under the keyed hash beside the same tables under the standard library's
// unkeyed hash (the reference): filling a table with the names of the Molang benchmark
// expressions and looking each up, as a compile does, and making an empty table, which draws a
// key.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "molang_expressions.hpp"
#include "util/ascii.hpp"
#include "util/keyed_hash.hpp"

namespace {

using namespace brisklume;

struct UnkeyedHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept {
    return std::hash<std::string_view>{}(text);
  }
};

// The dotted names of the benchmark expressions, in source order with repeats.
const std::vector<std::string>& names() {
  static const std::vector<std::string> list = [] {
    std::vector<std::string> found;
    for (const std::string& line : molang_bench_expressions()) {
      std::size_t i = 0;
      while (i < line.size()) {
        const auto starts = [&](std::size_t at) {
          return ascii_is_letter(line[at]) || line[at] == '_';
        };
        if (!starts(i)) {
          ++i;
          continue;
        }
        std::size_t end = i;
        while (end < line.size() &&
               (starts(end) || line[end] == '.' || (line[end] >= '0' && line[end] <= '9'))) {
          ++end;
        }
        found.emplace_back(line.substr(i, end - i));
        i = end;
      }
    }
    return found;
  }();
  return list;
}

template <class Hash>
void fill_and_find(benchmark::State& state) {
  const std::vector<std::string>& list = names();
  const Hash hash;  // the key is drawn once: the table-making benchmarks below measure that
  for (auto _ : state) {
    std::unordered_map<std::string, std::uint16_t, Hash, std::equal_to<>> ids(0, hash);
    for (const std::string& name : list) {
      const auto found = ids.find(std::string_view(name));
      if (found == ids.end()) ids.emplace(name, static_cast<std::uint16_t>(ids.size()));
    }
    benchmark::DoNotOptimize(ids);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * list.size()));
}

void BM_FillAndFindKeyed(benchmark::State& state) {
  fill_and_find<KeyedTextHash>(state);
}
BENCHMARK(BM_FillAndFindKeyed);

void BM_FillAndFindUnkeyedReference(benchmark::State& state) {
  fill_and_find<UnkeyedHash>(state);
}
BENCHMARK(BM_FillAndFindUnkeyedReference);

void BM_MakeEmptyKeyedTable(benchmark::State& state) {
  for (auto _ : state) {
    KeyedTextMap<int> table;
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_MakeEmptyKeyedTable);

void BM_MakeEmptyUnkeyedTableReference(benchmark::State& state) {
  for (auto _ : state) {
    std::unordered_map<std::string, int, UnkeyedHash, std::equal_to<>> table;
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_MakeEmptyUnkeyedTableReference);

}  // namespace
