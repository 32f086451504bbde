/*
 * Builds small graphs and sprites by hand and checks which node kinds each shader dialect refuses;
 * the graphs are inspected, not evaluated. The same refusals are read in two ways, as a whole list
 * and one at a time through a cursor that the caller keeps between calls. A Sprite op is judged by
 * its data: the op's index picks a sprite from the graph, and that sprite's count of cell runs
 * decides. The run count is therefore also tested on its own.
 */
#include "nameplate/material/dialect_support.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/op_graph.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::kNoInputs;
using testing::OpGraph;

// The sksl dialect is left out on purpose: these five are expected to refuse nothing, so a graph
// that sksl refuses must give an empty list for each of them.
constexpr ShaderDialect kGlslDialects[] = {ShaderDialect::core_330, ShaderDialect::core_330_ubo,
                                           ShaderDialect::legacy_150, ShaderDialect::compat_130,
                                           ShaderDialect::es_300};

// A one-frame sprite of 255 x 3 cells forming `runs` runs (at most 765): alternating colours,
// then the last colour to the end.
SpriteSheet sprite_of_runs(std::size_t runs) {
  // Width times height must stay equal to the 765 cells allocated below, 255 * 3, or the frame
  // would have missing or surplus cells and the run count would change.
  SpriteSheet sprite;
  sprite.frame_width = 255;
  sprite.frame_height = 3;
  sprite.colors = {0x10, 0x20};
  std::vector<std::uint8_t> cells(765);
  for (std::size_t i = 0; i < cells.size(); ++i) {
    // For runs = 3 the cells are 0, 1, 0, 0, 0 and so on, which is three runs. Passing 0 wraps
    // runs - 1 to the largest size_t, so the cells would alternate to the end and give 765 runs.
    cells[i] = static_cast<std::uint8_t>(std::min(i, runs - 1) % 2);
  }
  sprite.frames = {cells};
  return sprite;
}

TEST(DialectSupport, OnlySkslRefusesKinds) {
  OpGraph g;
  const std::uint16_t p = g.add(NodeKind::PixelPos, ValueType::vec2);
  g.add(NodeKind::Hash, ValueType::scalar, {p, kNoOpSlot, kNoOpSlot, kNoOpSlot});
  g.add(NodeKind::Noise, ValueType::scalar, {p, kNoOpSlot, kNoOpSlot, kNoOpSlot});
  // The second Noise op repeats a kind, and the list expected below still names it once.
  g.add(NodeKind::Noise, ValueType::scalar, {p, kNoOpSlot, kNoOpSlot, kNoOpSlot});
  for (const ShaderDialect dialect : kGlslDialects) {
    EXPECT_TRUE(unsupported_node_kinds(g.graph, dialect).empty());
  }
  EXPECT_EQ(unsupported_node_kinds(g.graph, ShaderDialect::sksl),
            (std::vector<std::uint8_t>{39, 41}));
  g.add(NodeKind::Fbm, ValueType::scalar, {p, kNoOpSlot, kNoOpSlot, kNoOpSlot});
  // Fbm was added last, yet 40 comes out between 39 and 41: the cursor goes by kind number, not by
  // op order. Once exhausted it must keep giving kNoUnsupportedKind, hence the repeated last
  // check.
  UnsupportedKindCursor cursor{ShaderDialect::sksl, 0};
  EXPECT_EQ(next_unsupported_kind(g.graph, cursor), 39);
  EXPECT_EQ(next_unsupported_kind(g.graph, cursor), 40);
  EXPECT_EQ(next_unsupported_kind(g.graph, cursor), 41);
  EXPECT_EQ(next_unsupported_kind(g.graph, cursor), kNoUnsupportedKind);
  EXPECT_EQ(next_unsupported_kind(g.graph, cursor), kNoUnsupportedKind);
  EXPECT_TRUE(unsupported_node_kinds(MaterialGraph{}, ShaderDialect::sksl).empty());
}

// The border lies between 512 runs, which sksl accepts, and 513, which it refuses. Both counts are
// first confirmed on the helper's sprites, so the table below rests on real run counts.
TEST(DialectSupport, SpriteRunsAndSelection) {
  EXPECT_EQ(sprite_cell_runs(sprite_of_runs(512)), 512u);
  EXPECT_EQ(sprite_cell_runs(sprite_of_runs(513)), 513u);
  // The pair at 7.9 differs in sprite_count alone. With 8 sprites the index lands on the big one
  // at 7; with 7 sprites it is past the end, so there is no sprite to refuse.
  const struct {
    std::size_t runs;
    double index;
    std::size_t sprite_count;
    bool refused;
  } cases[] = {
      {512, 0, 1, false},  {513, 0, 1, true},    {513, -3.7, 1, true},
      {513, 7.9, 8, true}, {513, 7.9, 7, false}, {513, std::nan(""), 1, true},
  };
  for (const auto& c : cases) {
    OpGraph g;
    g.graph.sprites.resize(c.sprite_count);
    // The big sprite sits where the op's index lands: 0 for -3.7 and NaN, 7 for 7.9.
    const std::size_t target = c.index > 1 ? 7 : 0;
    // Without this bound the case with 7 sprites would write past the end of the vector.
    if (target < c.sprite_count) g.graph.sprites[target] = sprite_of_runs(c.runs);
    g.add(NodeKind::Sprite, ValueType::slot, kNoInputs, {c.index, 0, 0, 0});
    // The graph holds a single Sprite op, so the list is either that one kind, 56, or empty.
    const std::vector<std::uint8_t> expected =
        c.refused ? std::vector<std::uint8_t>{56} : std::vector<std::uint8_t>{};
    EXPECT_EQ(unsupported_node_kinds(g.graph, ShaderDialect::sksl), expected)
        << c.runs << " runs at " << c.index;
  }
}

// Cells are compared by the colour they show and not by their byte, and a run may go on from one
// frame into the next.
TEST(DialectSupport, RunsOfCells) {
  SpriteSheet sprite;
  sprite.frame_width = 3;
  sprite.frame_height = 2;
  sprite.colors = {0x10, 0x10, 0x20};
  // Colours 0 and 1 are the same reference; 255, a byte past the colours and a missing cell
  // are all empty. Runs: [0,1] [255,9] [2] | [2] [missing x 5] = 4 over the frame border.
  sprite.frames = {{0, 1, 255, 9, 2, 2}, {2}};
  EXPECT_EQ(sprite_cell_runs(sprite), 4u);
  // A frame of zero width has no cells, so the count must be 0 even though the frames still hold
  // bytes.
  sprite.frame_width = 0;
  EXPECT_EQ(sprite_cell_runs(sprite), 0u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
