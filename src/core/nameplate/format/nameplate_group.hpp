#pragma once
// A group of layers of the manifest's "groups", which tracks, masks and breakpoints may name
// as one. The groups reader gives it the rest of its settings.
#include <cstdint>
#include <optional>
#include <vector>

namespace brisklume {

struct NameplateGroup {
  std::vector<std::uint8_t> layers{};    // member layer slots
  std::optional<std::uint8_t> parent{};  // index of the group it belongs to
};

}  // namespace brisklume
