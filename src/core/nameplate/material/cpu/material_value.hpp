#pragma once
// The value of one slot of a material on the CPU, and the pixel one evaluation runs at.
#include <array>

namespace brisklume {

// Four doubles x, y, z, w: a float uses x, a vec2 x and y, a colour red, green, blue, alpha
// (0..1 each), a tone reference x (palette slot * 16 + tone, -1 for no colour).
struct MaterialValue {
  std::array<double, 4> v{};

  double x() const { return v[0]; }
  double y() const { return v[1]; }
  double z() const { return v[2]; }
  double w() const { return v[3]; }
  bool operator==(const MaterialValue&) const = default;
};

// The pixel centre relative to the body origin, the frame rendered and the repeat index.
struct PixelInput {
  double x = 0.0;
  double y = 0.0;
  double frame = 0.0;
  double repeat_index = 0.0;
};

}  // namespace brisklume
