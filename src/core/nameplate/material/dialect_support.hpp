#pragma once
// Which node kinds of a material a shader dialect cannot express. Only sksl restricts anything:
// it has no integer hashing (Noise, Fbm, Hash) and no constant arrays, so a Sprite whose cells
// form more than kSkslMaxSpriteRuns runs of equal colour is out of its reach.
//
//   for (std::uint8_t kind : unsupported_node_kinds(graph, ShaderDialect::sksl)) { ... }
#include <cstddef>
#include <cstdint>
#include <vector>

#include "nameplate/material/material_graph.hpp"
#include "nameplate/material/shader_dialect.hpp"

namespace brisklume {

inline constexpr std::size_t kSkslMaxSpriteRuns = 512;
inline constexpr std::uint8_t kNoUnsupportedKind = 255;

// The place of a search over the kinds 0..59.
struct UnsupportedKindCursor {
  ShaderDialect dialect = ShaderDialect::core_330;
  std::uint8_t next = 0;  // the next kind to look at
};

// The next kind at or after the cursor that the graph uses and the dialect cannot express, or
// kNoUnsupportedKind; the cursor moves past it.
std::uint8_t next_unsupported_kind(const MaterialGraph& graph, UnsupportedKindCursor& cursor);

// Every such kind, ascending.
std::vector<std::uint8_t> unsupported_node_kinds(const MaterialGraph& graph, ShaderDialect dialect);

// Runs of consecutive cells (frame by frame, row by row) that are all empty or all the same
// colour reference.
std::size_t sprite_cell_runs(const SpriteSheet& sprite);

}  // namespace brisklume
