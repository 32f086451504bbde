// Painting a 1024 x 1024 palette-indexed texture in a colorway with two custom colours, as a host
// does when a wearer's colours change, beside a plain copy of its stored pixels (the reference:
// the least any painting must do).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "asset/texture_resolution.hpp"
#include "in_turns.hpp"

namespace {

using namespace brisklume;

constexpr std::uint32_t kSide = 1024;

// Four customizable slots of four tones each, and a colorway that gives two of them other
// tones.
PaletteSet palette() {
  PaletteSet set;
  for (std::uint32_t s = 0; s < 4; ++s) {
    PaletteSlot slot;
    slot.id = "slot" + std::to_string(s);
    slot.name = slot.id;
    slot.customizable = true;
    for (std::uint32_t t = 0; t < 4; ++t)
      slot.tones.push_back(0xFF000000u | (s * 0x3F0000u) | (t * 0x3Fu));
    set.slots.push_back(slot);
    set.tone_counts.push_back(4);
  }
  Colorway colorway;
  colorway.name = "night";
  colorway.entries.push_back(
      {.tones = {0xFF101040u, 0xC0202080u, 0xFF3030C0u}, .given = {}, .slot = 1});
  colorway.entries.push_back({.tones = {0x80402010u, 0xFF804020u}, .given = {}, .slot = 3});
  set.colorways.push_back(colorway);
  return set;
}

// Every pixel names a tone of one of the four slots, some index 0; alphas vary.
CosmeticTexture indexed_texture() {
  CosmeticTexture texture{.name = "skin",
                          .pixels = {},
                          .indices = std::vector<std::uint8_t>(),
                          .width = kSide,
                          .height = kSide};
  const std::size_t pixels = std::size_t{kSide} * kSide;
  texture.pixels.resize(4 * pixels);
  texture.indices->resize(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    (*texture.indices)[i] = static_cast<std::uint8_t>((i * 7) % 65);
    texture.pixels[4 * i] = static_cast<std::uint8_t>(i);
    texture.pixels[4 * i + 1] = static_cast<std::uint8_t>(i >> 8);
    texture.pixels[4 * i + 2] = static_cast<std::uint8_t>(i >> 16);
    texture.pixels[4 * i + 3] = static_cast<std::uint8_t>(255 - (i % 64));
  }
  return texture;
}

void BM_ResolveBesideACopy(benchmark::State& state) {
  const PaletteSet set = palette();
  const CosmeticTexture texture = indexed_texture();
  const std::vector<CustomColor> custom = {{.slot = 0, .rgb = 0x33CC66},
                                           {.slot = 2, .rgb = 0xE0A020}};
  std::vector<std::uint8_t> painted(texture.pixels.size());
  std::vector<std::uint8_t> copied(texture.pixels.size());
  const bench::TurnTimes times = bench::time_in_turns(
      state, 1,
      [&] {
        resolve_texture(set, texture, {.colorway = 0, .custom = custom}, painted);
        benchmark::DoNotOptimize(painted.data());
      },
      [&] {
        std::memcpy(copied.data(), texture.pixels.data(), texture.pixels.size());
        benchmark::DoNotOptimize(copied.data());
      });
  bench::set_turn_counters(state, times, "resolve_us", "copy_us");
}
BENCHMARK(BM_ResolveBesideACopy)->Unit(benchmark::kMillisecond);

}  // namespace
