#pragma once
// A flag laid over a filled rectangle: its length along the flag's axis divided among the bands
// by weight (largest remainders get the spare pixels, and every band at least one), or taken from
// an override the flag gives for exactly that height, and the colour of every pixel with the
// overlay (a triangle or chevron at the hoist, or a circle in the middle) on top.
//
//   const std::optional<FlagLayout> laid = lay_out_flag(flag, length);   // none: bands don't fit
//   const FlagPicture picture(*laid, width, height);
//   const ColorRef color = picture.color(dx, dy);   // or a row of them: picture.row_colors(...)
//
// Band, override and overlay lists are taken as the bundle holds them, longer than their limits
// or empty: every index into them is checked. Work is O(n log n) in the bands.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "nameplate/format/nameplate_flag.hpp"

namespace brisklume {

struct FlagLayout {
  std::vector<std::uint16_t> sizes{};   // pixels per band along the axis
  const NameplateFlag* flag = nullptr;  // what the sizes belong to
};

// `length` pixels shared by `weights`: none when there are no weights, fewer pixels than weights,
// or no weight at all.
std::optional<std::vector<std::uint16_t>> share_by_weight(std::span<const std::uint16_t> weights,
                                                          std::uint16_t length);

// The band sizes of `flag` over `length` pixels: an override for that many rows, the symmetric
// rule, or the weights alone. None when the bands cannot all get a pixel.
std::optional<FlagLayout> lay_out_flag(const NameplateFlag& flag, std::uint16_t length);

// The colour words of a laid-out flag over a width x height rectangle, with its overlay.
class FlagPicture {
 public:
  FlagPicture(const FlagLayout& layout, std::int64_t width, std::int64_t height);

  // The pixel at (dx, dy) from the rectangle's top-left.
  ColorRef color(std::int64_t dx, std::int64_t dy) const;
  // The pixels (dx0, dy), (dx0 + 1, dy), ... as many as `out` holds; dx0 and dy not negative.
  void row_colors(std::int64_t dx0, std::int64_t dy, std::span<ColorRef> out) const;

 private:
  ColorRef band_color(std::int64_t position) const;
  void overlay_row(std::int64_t dx0, std::int64_t dy, std::span<ColorRef> out) const;

  std::vector<ColorRef> band_colors_{};  // per position along the axis, up to the sizes' sum
  ColorRef last_band_color_ = 0;         // past that sum
  const NameplateFlag* flag_ = nullptr;
  std::int64_t width_ = 0;
  std::int64_t height_ = 0;
};

}  // namespace brisklume
