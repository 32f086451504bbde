#pragma once
// A flag of the bundle's "flags.json": a striped banner of weighted colour bands, optionally with
// an overlay shape on top, searched by id by the fills and variants that choose it. The flag
// painter divides the flag's height (or width) among the bands by weight, unless an override
// gives the exact rows of each band for the height being painted.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "palette/tone_table.hpp"

namespace brisklume {

struct FlagBand {
  ColorRef color = 0;
  std::uint16_t weight = 1;  // 1..1000
  bool operator==(const FlagBand&) const = default;
};

enum class OverlayKind : std::uint8_t { chevron = 0, triangle = 1, circle = 2 };

struct FlagOverlay {
  std::vector<ColorRef> colors{};  // may hold none, or more than the kind draws
  OverlayKind kind = OverlayKind::chevron;
  std::uint8_t width = 1;  // 1..8
  bool operator==(const FlagOverlay&) const = default;
};

// At a height of exactly `rows`, band i takes band_rows[i] rows.
struct RowsOverride {
  std::vector<std::uint16_t> band_rows{};  // one per band, each 1..65535
  std::uint16_t rows = 0;                  // the sum of band_rows
  bool operator==(const RowsOverride&) const = default;
};

// The direction the bands are stacked in.
enum class FlagAxis : std::uint8_t { columns = 0, rows = 1 };

struct NameplateFlag {
  std::string id{};               // unique within the file
  std::vector<FlagBand> bands{};  // may hold more than the 12 a flag should have
  std::vector<RowsOverride> rows_overrides{};
  std::optional<FlagOverlay> overlay{};
  bool symmetric = false;
  FlagAxis axis = FlagAxis::rows;
  bool operator==(const NameplateFlag&) const = default;
};

}  // namespace brisklume
