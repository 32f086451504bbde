/*
 * Hands out and takes back strip indices: a released strip is emptied, joins the free list and is
 * reused last in, first out, with layout_counter stepped along the way.
 */
#include "nameplate/live/strip_store.hpp"

#include <utility>

namespace brisklume {

std::uint32_t take_strip_slot(StripStore& store, std::vector<std::uint32_t> texels) {
  ++store.layout_counter;
  if (!store.free.empty()) {
    const std::uint32_t strip = store.free.back();
    store.free.pop_back();
    store.strips[strip] = std::move(texels);
    store.states[strip] = StripState::used;
    return strip;
  }
  store.strips.push_back(std::move(texels));
  store.states.push_back(StripState::used);
  return static_cast<std::uint32_t>(store.strips.size() - 1);
}

void free_released_strips(StripStore& store) {
  if (store.released.empty()) return;
  for (const std::uint32_t strip : store.released) {
    // Swapping with a temporary gives the texel memory back, which clear() would keep allocated.
    std::vector<std::uint32_t>().swap(store.strips[strip]);
    store.states[strip] = StripState::free;
    store.free.push_back(strip);
  }
  store.released.clear();
  ++store.layout_counter;
}

}  // namespace brisklume
