#pragma once
// A texture made ready for sampling many texels in a row: its sides as numbers and wrap masks
// worked out once, so that each texel costs a few instructions. A texel coordinate is
// floor(uv * side) wrapped into 0..side-1 (floored, so negative coordinates repeat the texture),
// and a texel beyond the texture's bytes reads as zeros.
#include <cstdint>

#include "nameplate/material/cpu/eval_numbers.hpp"
#include "nameplate/plate_texture.hpp"

namespace brisklume {

class TexelGrid {
 public:
  // A texture with a side of 0 must not come here: the context drops such textures.
  explicit TexelGrid(const PlateTexture& texture)
      : rgba_(texture.rgba.data()),
        texels_(texture.rgba.size() / 4),
        width_(texture.width),
        height_(texture.height),
        width_number_(static_cast<double>(texture.width)),
        height_number_(static_cast<double>(texture.height)),
        width_mask_(wrap_mask(width_)),
        height_mask_(wrap_mask(height_)) {}

  // The four bytes of the texel at uv, or null when it lies beyond the texture's bytes.
  const std::uint8_t* texel(double u, double v) const {
    const std::int64_t tx = wrap(u * width_number_, width_, width_mask_);
    const std::int64_t ty = wrap(v * height_number_, height_, height_mask_);
    // Both below 2^32, so the texel number fits; comparing texels, not bytes, cannot overflow.
    const auto number = static_cast<std::uint64_t>(ty) * static_cast<std::uint64_t>(width_) +
                        static_cast<std::uint64_t>(tx);
    return number < texels_ ? rgba_ + number * 4 : nullptr;
  }

 private:
  // n - 1 for a power of two, whose wrap is a mask of the low bits; -1 otherwise.
  static std::int64_t wrap_mask(std::int64_t n) { return (n & (n - 1)) == 0 ? n - 1 : -1; }

  // eval_wrap(eval_int64(floor(scaled)), n), the mask standing in for the power-of-two test.
  static std::int64_t wrap(double scaled, std::int64_t n, std::int64_t mask) {
    std::int64_t whole = 0;
    if (eval_small_floor(scaled, whole)) [[likely]] {
      if (mask >= 0) return whole & mask;
      const std::int64_t r = whole % n;
      return r < 0 ? r + n : r;
    }
    return eval_wrap(eval_int64(std::floor(scaled)), n);
  }

  const std::uint8_t* rgba_;
  std::uint64_t texels_;
  std::int64_t width_;
  std::int64_t height_;
  double width_number_;
  double height_number_;
  std::int64_t width_mask_;
  std::int64_t height_mask_;
};

}  // namespace brisklume
