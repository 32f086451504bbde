// Installing the item bundle of the load benchmark (item_bundle.hpp) into a scene slot, once it
// is parsed, beside the parse of the same bundle in the same run: installing plans the wearer
// record, builds the slot's model and binds its animations, and should cost a small fraction of
// the parse.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <span>
#include <variant>

#include "asset/cosmetic_parse.hpp"
#include "in_turns.hpp"
#include "item_bundle.hpp"
#include "scene/load/install.hpp"

namespace {

using namespace brisklume;

BundleParseResult parse_item() {
  const bench::Bundle& bundle = bench::item_bundle();
  return parse_cosmetic_asset(
      std::span<const std::uint8_t>(bundle.archive),
      CosmeticParseOptions{.capabilities = bench::kGranted, .identity = 1, .keep_all = false});
}

void BM_InstallBesideTheParse(benchmark::State& state) {
  const BundleParseResult parsed = parse_item();
  if (asset_status(parsed) != AssetStatus::asset) std::abort();
  const SharedCosmeticBundle bundle = std::get<ParsedAsset>(parsed).bundle;
  const bench::TurnTimes times = bench::time_in_turns(
      state, 4,
      [&] {
        Scene scene;
        if (install_asset(scene, 0, bundle, false)) std::abort();
        benchmark::DoNotOptimize(scene.slots.data());
      },
      [&] {
        const BundleParseResult again = parse_item();
        benchmark::DoNotOptimize(&again);
      });
  bench::set_turn_counters(state, times, "install_us", "parse_us");
}
BENCHMARK(BM_InstallBesideTheParse)->Unit(benchmark::kMicrosecond);

}  // namespace
