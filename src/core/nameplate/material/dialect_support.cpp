/*
 * Finds the node kinds of a graph that a dialect cannot express, as a search that can be resumed.
 * The cursor holds the dialect and the next kind; each step scans the graph's ops for one kind,
 * and unsupported_node_kinds repeats the step until the sentinel comes back. A hashing kind fails
 * by being used at all, a Sprite only by the run count of the sheet it selects.
 */
#include "nameplate/material/dialect_support.hpp"

#include <cmath>
#include <optional>

#include "nameplate/material/cpu/eval_numbers.hpp"

namespace brisklume {

namespace {

bool hashing_kind(NodeKind kind) {
  return kind == NodeKind::Noise || kind == NodeKind::Fbm || kind == NodeKind::Hash;
}

// The sprite a Sprite op selects: its index truncated, NaN, infinities and negatives giving 0.
const SpriteSheet* selected_sprite(const MaterialGraph& graph, const MaterialOp& op) {
  const double value = op.values[0];
  const std::int32_t index = std::isfinite(value) ? eval_int32(value) : 0;
  const auto position = static_cast<std::size_t>(index < 0 ? 0 : index);
  // An index past the last sheet selects nothing, and such an op does not count against the
  // dialect.
  return position < graph.sprites.size() ? &graph.sprites[position] : nullptr;
}

bool sksl_cannot_express(const MaterialGraph& graph, NodeKind kind) {
  bool used = false;
  for (const MaterialOp& op : graph.ops) {
    if (op.kind != kind) continue;
    used = true;
    // One use settles the other kinds, but each Sprite op may select a different sheet, so the
    // scan goes on.
    if (kind != NodeKind::Sprite) break;
    const SpriteSheet* sprite = selected_sprite(graph, op);
    if (sprite != nullptr && sprite_cell_runs(*sprite) > kSkslMaxSpriteRuns) return true;
  }
  return used && hashing_kind(kind);
}

}  // namespace

std::size_t sprite_cell_runs(const SpriteSheet& sprite) {
  const std::size_t w = sprite.frame_width;
  const std::size_t h = sprite.frame_height;
  std::size_t runs = 0;
  // The colour reference of the previous cell; nothing for an empty cell.
  std::optional<std::uint32_t> previous;
  bool first = true;
  for (const std::vector<std::uint8_t>& cells : sprite.frames) {
    for (std::size_t index = 0; index < w * h; ++index) {
      std::optional<std::uint32_t> color;
      // A cell missing from a short frame, a transparent one and one whose index is beyond the
      // colours all count as empty.
      if (index < cells.size() && cells[index] != kSpriteCellTransparent &&
          cells[index] < sprite.colors.size()) {
        color = sprite.colors[cells[index]];
      }
      // Cells A A empty B make 3 runs. `first` is needed because a leading empty cell equals the
      // initial `previous` and would go uncounted; `previous` is kept between frames, so a run may
      // span two of them.
      if (first || color != previous) ++runs;
      previous = color;
      first = false;
    }
  }
  return runs;
}

std::uint8_t next_unsupported_kind(const MaterialGraph& graph, UnsupportedKindCursor& cursor) {
  if (cursor.dialect != ShaderDialect::sksl) {
    // Moves the cursor to the end, so that further calls report nothing too.
    cursor.next = static_cast<std::uint8_t>(kNodeKindCount);
    return kNoUnsupportedKind;
  }
  while (cursor.next < kNodeKindCount) {
    // Advanced before the test, so a kind that is reported is not found again by the next call.
    const auto kind = static_cast<NodeKind>(cursor.next++);
    if (sksl_cannot_express(graph, kind)) return static_cast<std::uint8_t>(kind);
  }
  return kNoUnsupportedKind;
}

std::vector<std::uint8_t> unsupported_node_kinds(const MaterialGraph& graph,
                                                 ShaderDialect dialect) {
  std::vector<std::uint8_t> kinds;
  UnsupportedKindCursor cursor{dialect, 0};
  for (std::uint8_t kind = next_unsupported_kind(graph, cursor); kind != kNoUnsupportedKind;
       kind = next_unsupported_kind(graph, cursor)) {
    kinds.push_back(kind);
  }
  return kinds;
}

}  // namespace brisklume
