// Preparing worn geometry at its worst for the mirror-twin search: one model of as many bones
// as a text of the given size holds, every pivot within a few hundredths of the others and no
// two of them mirroring, timed beside the geometry read of the same text. Cosmetic geometry
// texts come from the host with no size limit of their own; 256 KB is the bundle JSON limit.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <variant>

#include "in_turns.hpp"
#include "model/body_slot_geometry.hpp"
#include "model/builtin_models.hpp"

namespace {

using namespace brisklume;

// Half the bones right of the centre line, half left; the right pivots sit 0.01 above the
// mirrored left ones in z, just outside the tolerance, and all of them spread over 0.02.
std::string near_pivots_text(std::size_t bytes) {
  std::string text = R"({"format_version":"1.12.0","minecraft:geometry":[{"description":)"
                     R"({"identifier":"geometry.near","texture_width":64,"texture_height":64},)"
                     R"("bones":[)";
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    const bool right = i % 2 == 0;
    const double spread = static_cast<double>(i % 97) * 0.0002;
    const std::string x = std::to_string(right ? 1.0 + spread : -(1.0 + spread));
    const std::string z = right ? "0.01" : "0";
    if (i > 0) text += ",";
    text += R"({"name":"b)" + std::to_string(i) + R"(","pivot":[)" + x + "," +
            std::to_string(spread) + "," + z +
            R"(],"cubes":[{"origin":[0,0,0],"size":[1,1,1],"uv":[0,0]}]})";
  }
  return text + "]}]}";
}

void BM_NearPivotsBesideTheRead(benchmark::State& state) {
  const std::string text = near_pivots_text(static_cast<std::size_t>(state.range(0)) * 1024);
  const auto model = std::get<GeometryModel>(parse_baked_geometry(text));
  const bench::TurnTimes times = bench::time_in_turns(
      state, 1,
      [&] {
        BodySlotGeometry worn =
            prepare_body_slot_geometry(model, BodySlot::hat, std::nullopt, false, 0, 0);
        benchmark::DoNotOptimize(worn.model.bones.data());
      },
      [&] {
        auto parsed = parse_baked_geometry(text);
        benchmark::DoNotOptimize(&parsed);
      });
  state.counters["bones"] = static_cast<double>(model.bones.size());
  bench::set_turn_counters(state, times, "prepare_us", "read_us");
}
BENCHMARK(BM_NearPivotsBesideTheRead)
    ->Arg(256)
    ->Arg(1024)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond);

}  // namespace
