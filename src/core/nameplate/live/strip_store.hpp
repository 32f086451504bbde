#pragma once
// The texel strips a nameplate frame points to: the CPU fallback renders and other texels the
// host reads after the frame call. A strip index stays valid until the next frame call starts:
// strips given up during a frame go on the release list and are freed only at the next frame
// start, and freed strips are reused before new ones are made. Strips are never removed, so an
// index once handed out stays below the strip count.
//
//   const std::uint32_t strip = take_strip_slot(store, std::move(texels));
//   release_strip(store, strip);        // the frame no longer needs it
//   free_released_strips(store);        // at the next frame start
#include <cstdint>
#include <map>
#include <vector>

namespace brisklume {

enum class StripState : std::uint8_t { used, released, free };

struct StripStore {
  std::vector<std::vector<std::uint32_t>> strips{};  // 0xAARRGGBB texels each
  std::vector<StripState> states{};                  // one per strip
  std::vector<std::uint32_t> free{};                 // indices to reuse, the last first
  std::vector<std::uint32_t> released{};             // given up in the current frame
  std::map<std::uint64_t, std::uint32_t> by_hash{};  // texel hash to strip, filled by the frame
  // Grows (wrapping) with every stored strip and every frame start that frees strips: the host
  // knows from it when strip contents changed.
  std::uint32_t layout_counter = 0;
};

// Stores the texels in a free strip, else in a new one, and returns its index.
std::uint32_t take_strip_slot(StripStore& store, std::vector<std::uint32_t> texels);

// Puts a strip in use on the release list; an index past the strips, or of a strip released or
// freed already, is ignored, so that no strip is ever handed out twice.
// Inline: a frame gives strips up one by one, hundreds a frame.
inline void release_strip(StripStore& store, std::uint32_t strip) {
  if (strip >= store.states.size() || store.states[strip] != StripState::used) return;
  store.states[strip] = StripState::released;
  store.released.push_back(strip);
}

// The frame-start step: empties every released strip and moves it to the free list.
void free_released_strips(StripStore& store);

}  // namespace brisklume
