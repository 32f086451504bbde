#include "nameplate/live/strip_store.hpp"

#include <algorithm>
#include <utility>

namespace brisklume {

std::uint32_t take_strip_slot(StripStore& store, std::vector<std::uint32_t> texels) {
  ++store.layout_counter;
  if (!store.free.empty()) {
    const std::uint32_t strip = store.free.back();
    store.free.pop_back();
    store.strips[strip] = std::move(texels);
    return strip;
  }
  store.strips.push_back(std::move(texels));
  return static_cast<std::uint32_t>(store.strips.size() - 1);
}

void release_strip(StripStore& store, std::uint32_t strip) {
  if (strip < store.strips.size()) store.released.push_back(strip);
}

void free_released_strips(StripStore& store) {
  if (store.released.empty()) return;
  // A strip given up twice in one frame must not be handed out twice.
  std::sort(store.released.begin(), store.released.end());
  store.released.erase(std::unique(store.released.begin(), store.released.end()),
                       store.released.end());
  for (const std::uint32_t strip : store.released) {
    std::vector<std::uint32_t>().swap(store.strips[strip]);
    store.free.push_back(strip);
  }
  store.released.clear();
  ++store.layout_counter;
}

}  // namespace brisklume
