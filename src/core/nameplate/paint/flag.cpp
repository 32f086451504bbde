#include "nameplate/paint/flag.hpp"

#include <algorithm>
#include <numeric>
#include <queue>
#include <utility>

#include "util/fault.hpp"

namespace brisklume {
namespace {

// Gives the missing pixels to the bands with the largest remainders, the first of equal ones
// first, one each.
void flag_share_spare_pixels(std::vector<std::uint16_t>& sizes,
                             const std::vector<std::uint64_t>& remainders, std::uint64_t missing) {
  std::vector<std::size_t> order(sizes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&remainders](std::size_t a, std::size_t b) {
    return remainders[a] > remainders[b];
  });
  for (std::size_t k = 0; k < order.size() && missing > 0; ++k, --missing) ++sizes[order[k]];
}

// Every empty band takes one pixel from the largest band (the first of equal ones). While an
// empty band is left the largest holds at least two pixels, as every band could have one, so
// the bands filled here are never the largest.
void flag_fill_empty_bands(std::vector<std::uint16_t>& sizes) {
  const auto smaller = [](const std::pair<std::uint16_t, std::size_t>& a,
                          const std::pair<std::uint16_t, std::size_t>& b) {
    return a.first != b.first ? a.first < b.first : a.second > b.second;
  };
  std::priority_queue<std::pair<std::uint16_t, std::size_t>,
                      std::vector<std::pair<std::uint16_t, std::size_t>>, decltype(smaller)>
      largest(smaller);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] > 0) largest.emplace(sizes[i], i);
  }
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (sizes[i] != 0) continue;
    check(!largest.empty() && largest.top().first >= 2, "a flag band had no pixel to give");
    const std::size_t donor = largest.top().second;
    largest.pop();
    largest.emplace(--sizes[donor], donor);
    sizes[i] = 1;
  }
}

bool flag_override_fits(const RowsOverride& entry, std::size_t bands, std::uint16_t length) {
  if (entry.band_rows.size() != bands) return false;
  std::uint64_t sum = 0;
  for (const std::uint16_t rows : entry.band_rows) {
    if (rows == 0) return false;
    sum += rows;
  }
  return sum == length;
}

// The symmetric sizes: a half shared by weight, the middle band of an odd count, the half again
// mirrored. None hands the flag to the plain rule.
std::optional<std::vector<std::uint16_t>> symmetric_flag_sizes(
    std::span<const std::uint16_t> weights, std::uint16_t length) {
  const std::int64_t n = static_cast<std::int64_t>(weights.size());
  const std::int64_t l = length;
  if (n == 1) return std::vector<std::uint16_t>{length};
  const std::uint64_t sum = std::accumulate(weights.begin(), weights.end(), std::uint64_t{0});
  if (sum == 0) return std::nullopt;  // the plain rule fails as well
  std::int64_t middle = 0;
  if (n % 2 == 1) {
    const std::uint64_t share = std::uint64_t(length) * weights[weights.size() / 2] / sum;
    middle = std::max<std::int64_t>(static_cast<std::int64_t>(share), 1);
    if ((l - middle) % 2 != 0) ++middle;
    while (middle > 2 && l - middle < n - 1) middle -= 2;
    if (middle > l || l - middle < n - 1) return std::nullopt;
  }
  const std::optional<std::vector<std::uint16_t>> half = share_by_weight(
      weights.first(weights.size() / 2), static_cast<std::uint16_t>((l - middle) / 2));
  if (!half) return std::nullopt;
  std::vector<std::uint16_t> sizes = *half;
  if (n % 2 == 1) sizes.push_back(static_cast<std::uint16_t>(middle));
  sizes.insert(sizes.end(), half->rbegin(), half->rend());
  return sizes;
}

}  // namespace

std::optional<std::vector<std::uint16_t>> share_by_weight(std::span<const std::uint16_t> weights,
                                                          std::uint16_t length) {
  const std::size_t n = weights.size();
  const std::uint64_t sum = std::accumulate(weights.begin(), weights.end(), std::uint64_t{0});
  if (n == 0 || length < n || sum == 0) return std::nullopt;
  std::vector<std::uint16_t> sizes(n);
  std::vector<std::uint64_t> remainders(n);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t share = std::uint64_t{length} * weights[i];
    sizes[i] = static_cast<std::uint16_t>(share / sum);
    remainders[i] = share % sum;
    total += sizes[i];
  }
  if (total < length) {
    if (n == 1) {
      sizes[0] = length;
    } else {
      flag_share_spare_pixels(sizes, remainders, length - total);
    }
  }
  flag_fill_empty_bands(sizes);
  return sizes;
}

std::optional<FlagLayout> lay_out_flag(const NameplateFlag& flag, std::uint16_t length) {
  const std::size_t n = flag.bands.size();
  if (flag.axis == FlagAxis::rows) {
    const auto entry = std::find_if(flag.rows_overrides.begin(), flag.rows_overrides.end(),
                                    [length](const RowsOverride& o) { return o.rows == length; });
    // Only the first entry for the length counts, even when it does not fit.
    if (entry != flag.rows_overrides.end() && flag_override_fits(*entry, n, length)) {
      return FlagLayout{entry->band_rows, &flag};
    }
  }
  std::vector<std::uint16_t> weights;
  weights.reserve(n);
  for (const FlagBand& band : flag.bands) weights.push_back(band.weight);
  if (flag.symmetric && n <= length && !(n % 2 == 0 && length % 2 == 1)) {
    if (auto sizes = symmetric_flag_sizes(weights, length)) {
      return FlagLayout{std::move(*sizes), &flag};
    }
  }
  if (auto sizes = share_by_weight(weights, length)) return FlagLayout{std::move(*sizes), &flag};
  return std::nullopt;
}

FlagPicture::FlagPicture(const FlagLayout& layout, std::int64_t width, std::int64_t height)
    : flag_(layout.flag), width_(width), height_(height) {
  if (flag_ == nullptr) return;
  const auto band_word = [this](std::size_t band) {
    return band < flag_->bands.size() ? flag_->bands[band].color : ColorRef{0};
  };
  if (!layout.sizes.empty()) last_band_color_ = band_word(layout.sizes.size() - 1);
  const std::int64_t along = flag_->axis == FlagAxis::rows ? height : width;
  for (std::size_t band = 0; band < layout.sizes.size(); ++band) {
    const std::size_t room =
        static_cast<std::size_t>(std::max<std::int64_t>(along, 0)) - band_colors_.size();
    if (room == 0) break;
    band_colors_.insert(band_colors_.end(), std::min<std::size_t>(layout.sizes[band], room),
                        band_word(band));
  }
}

ColorRef FlagPicture::band_color(std::int64_t position) const {
  if (position >= 0 && static_cast<std::uint64_t>(position) < band_colors_.size()) {
    return band_colors_[static_cast<std::size_t>(position)];
  }
  return last_band_color_;
}

void FlagPicture::overlay_row(std::int64_t dx0, std::int64_t dy, std::span<ColorRef> out) const {
  const FlagOverlay& overlay = *flag_->overlay;
  const std::size_t n = overlay.colors.size();
  const std::int64_t w = std::max<std::int64_t>(overlay.width, 1);
  const std::int64_t h = height_;
  const std::int64_t count = static_cast<std::int64_t>(out.size());
  if (overlay.kind != OverlayKind::circle) {
    // Triangle and chevron alike: stripes of w pixels along the diagonals from the hoist. A
    // stripe past the overlay's colours keeps the band, as do all without colours.
    const std::int64_t m = std::min(dy, h - 1 - dy);
    const std::int64_t end = std::min(m + w * static_cast<std::int64_t>(n) - dx0, count);
    for (std::int64_t i = 0; i < end; ++i) {
      const std::int64_t dx = dx0 + i;
      const std::uint64_t stripe = dx < m ? 0 : static_cast<std::uint64_t>((dx - m) / w);
      if (stripe < n) out[static_cast<std::size_t>(i)] = overlay.colors[stripe];
    }
    return;
  }
  if (h < 4) return;
  // Twice the distances from the centre, squared, against the disc of diameter h - 2 and the
  // inner disc inside a ring of width w.
  const std::int64_t cy = 2 * dy + 1 - h;
  const std::int64_t disc = (h - 2) * (h - 2);
  if (cy * cy > disc) return;
  const std::int64_t inner_diameter = std::max<std::int64_t>(h - 2 - 2 * w, 0);
  const std::int64_t inner = inner_diameter * inner_diameter;
  // Only the columns within h - 2 of the centre can be on the disc; a pixel wider on each side
  // is looked at for the rounding of the halves.
  const std::int64_t first = std::max<std::int64_t>((width_ - h + 1) / 2 - 1 - dx0, 0);
  const std::int64_t end = std::min<std::int64_t>((width_ + h - 3) / 2 + 2 - dx0, count);
  for (std::int64_t i = first; i < end; ++i) {
    const std::int64_t cx = 2 * (dx0 + i) + 1 - width_;
    const std::int64_t d = cx * cx + cy * cy;
    if (d > disc) continue;
    if (d <= inner) {
      if (n >= 2) out[static_cast<std::size_t>(i)] = overlay.colors[1];
    } else if (n >= 1) {
      out[static_cast<std::size_t>(i)] = overlay.colors[0];
    }
  }
}

void FlagPicture::row_colors(std::int64_t dx0, std::int64_t dy, std::span<ColorRef> out) const {
  if (flag_ == nullptr) {
    std::fill(out.begin(), out.end(), ColorRef{0});
    return;
  }
  if (flag_->axis == FlagAxis::rows) {
    std::fill(out.begin(), out.end(), band_color(dy));
  } else {
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = band_color(dx0 + static_cast<std::int64_t>(i));
    }
  }
  if (flag_->overlay) overlay_row(dx0, dy, out);
}

ColorRef FlagPicture::color(std::int64_t dx, std::int64_t dy) const {
  ColorRef color = 0;
  row_colors(dx, dy, std::span(&color, 1));
  return color;
}

}  // namespace brisklume
