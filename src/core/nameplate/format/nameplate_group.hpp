#pragma once
// A group of layers of the manifest's "groups": layers that tracks and breakpoints may name as
// one, each layer in at most one group, and groups nested under a parent group.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "nameplate/format/width_breakpoints.hpp"

namespace brisklume {

struct NameplateGroup {
  std::string id{};  // 1 to 64 of a-z, 0-9 and "_"; no layer and no earlier group has it
  std::vector<std::uint8_t> layers{};  // member layer slots, in the order listed
  std::vector<WidthBreakpoint> breakpoints{};
  // Position of the group it belongs to; no chain of parents leads back to this group.
  std::optional<std::uint8_t> parent{};
  bool operator==(const NameplateGroup&) const = default;
};

}  // namespace brisklume
