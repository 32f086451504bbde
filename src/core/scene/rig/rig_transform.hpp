#pragma once
// Where a bone of the host's rig sits this frame: the game parts the host moved, chained up the
// rig table from the bone to the root (model/rig_tables.hpp). A cosmetic that hangs from a rig
// bone follows every present part on the way, even when the bone itself was not sent.
//
//   ResolvedBone parent = rig_bone_transform(rig, game_parts, rig_to_part, part, row);
//   if (parent.found) p = scaled_attachment(parent.matrix, parent.pivot, slot_scale);
//
// The game parts may be any random-access list of records with `transform` (Affine), `pivot`
// (ModelVec3) and `present` (nonzero when this frame's input carried the part). The walk is at
// most the rig's depth; nothing allocates.
#include <concepts>
#include <cstddef>
#include <optional>
#include <ranges>
#include <span>

#include "model/rig_tables.hpp"
#include "scene/rig/affine.hpp"

namespace brisklume {

// The outcome of every bone lookup: when found, the bone's world matrix and its pivot in model
// pixels; otherwise the identity and a zero pivot.
struct ResolvedBone {
  bool found = false;
  Affine matrix = kIdentityAffine;
  ModelVec3 pivot{};
};

template <class Part>
concept RigGamePart = requires(const Part& part) {
  { part.transform } -> std::convertible_to<const Affine&>;
  { part.pivot } -> std::convertible_to<const ModelVec3&>;
  { part.present } -> std::convertible_to<bool>;
};

template <class Parts>
concept RigGamePartList = std::ranges::random_access_range<const Parts> &&
    std::ranges::sized_range<const Parts> && RigGamePart<std::ranges::range_value_t<const Parts>>;

// The world matrix of a rig bone. `part` is the game part named like the bone and `rig_row` its
// row in rig_bones(rig); `rig_to_part` gives, per row of that table, the game part named like the
// row. A part index outside `parts`, a part that is not present and a row outside the table or
// the map count as none.
//
// Found when the bone's own part or any part on its way to the root is present. The matrix is
// the present ancestors' transforms in front of the bone's own (the nearest ancestor multiplied
// first, the root last). The pivot is the own part's, else the rig row's. The player rig needs
// the bone's own part; the other rigs place a bone without one at its row's rest pivot. With no
// rig row only the root's part applies.
template <RigGamePartList Parts>
ResolvedBone rig_bone_transform(RigKind rig, const Parts& parts,
                                std::span<const std::optional<std::size_t>> rig_to_part,
                                std::optional<std::size_t> part,
                                std::optional<std::size_t> rig_row) {
  const std::span<const RigBone> table = rig_bones(rig);
  const auto usable = [&](std::optional<std::size_t> index) {
    return index && *index < std::ranges::size(parts) &&
           static_cast<bool>(std::ranges::begin(parts)[*index].present);
  };
  const auto part_at = [&](std::size_t index) -> decltype(auto) {
    return std::ranges::begin(parts)[index];
  };
  // A row past the table counts as none. Plain values rather than the optional keep GCC's
  // maybe-uninitialized analysis quiet once this is inlined.
  const bool has_row = rig_row.has_value() && *rig_row < table.size();
  const std::size_t row_index = has_row ? *rig_row : 0;

  ResolvedBone out;
  if (usable(part)) {
    out.found = true;
    out.matrix = part_at(*part).transform;
    out.pivot = part_at(*part).pivot;
  } else if (rig == RigKind::player || !has_row) {
    return {};
  } else {
    out.pivot = table[row_index].pivot;
  }

  std::optional<std::size_t> row;
  if (has_row) {
    row = table[row_index].parent;
  } else if (!table.empty()) {
    row = 0;
  }
  // Rig tables list parents before children; the bound only guards against a table that did not.
  for (std::size_t steps = 0; row && steps < table.size(); ++steps) {
    if (*row < rig_to_part.size() && usable(rig_to_part[*row])) {
      out.matrix = compose_affine(part_at(*rig_to_part[*row]).transform, out.matrix);
      out.found = true;
    }
    row = table[*row].parent;
  }
  if (!out.found) return {};
  return out;
}

}  // namespace brisklume
