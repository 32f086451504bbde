#pragma once
// What a layer is bound to, from its "of" member: nothing, the name box ("$name") or a body
// layer, named by its entry position.
#include <cstdint>

namespace brisklume {

enum class LayerTargetKind : std::uint8_t {
  none = 0,
  name = 1,
  body = 2,
};

struct LayerTarget {
  LayerTargetKind kind = LayerTargetKind::none;
  std::uint8_t index = 0;  // the body layer's entry position when the kind is body
  bool operator==(const LayerTarget&) const = default;
};

}  // namespace brisklume
