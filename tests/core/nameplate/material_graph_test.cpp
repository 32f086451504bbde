/*
 * Tests the checker that finds broken rules in a material graph, and two small value types beside
 * it. sound_graph builds by hand one graph that keeps the rules. The first test wants the checker
 * silent on it; the second takes a fresh copy per case, breaks one thing and looks for that rule
 * among the violations. If the first test fails, sort that out before reading the failures of the
 * second. Texture equality and value type names are tested without a graph.
 */
#include "nameplate/material/material_graph.hpp"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/material_graph_check.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::material_graph_violations;

// Leaves slot at its default, so sound_graph numbers the ops once the list is complete. An input
// of kNoOpSlot is unused.
MaterialOp op(NodeKind kind, ValueType type, std::array<double, 4> values = {},
              std::array<std::uint16_t, 4> inputs = {kNoOpSlot, kNoOpSlot, kNoOpSlot, kNoOpSlot}) {
  MaterialOp made;
  made.kind = kind;
  made.value_type = static_cast<std::uint8_t>(type);
  made.values = values;
  made.inputs = inputs;
  return made;
}

// A sound graph that uses every side table: a tone, a parameter lane, the body-edge lanes, a
// Repeat body sampling a texture twice, a sprite, an outline and a coverage.
MaterialGraph sound_graph() {
  using enum NodeKind;
  constexpr std::uint16_t x = kNoOpSlot;
  MaterialGraph graph;
  // Inputs name earlier ops by index. Op 1 packs a tone as group * 16 + tone, so 2 * 16 + 3 = 35
  // is tone 3 of group 2, and op 2 turns it into a vec4. A Repeat's values begin with the first op
  // of its body, the op after the last, and the count: {5, 8, 2, ..} runs ops 5 to 7 twice, with
  // op 7 as the body's result.
  graph.ops = {
      op(PixelCell, ValueType::vec2),
      op(Slot, ValueType::slot, {2 * 16 + 3, 0, 0, 0}),
      op(Slot, ValueType::vec4, {}, {1, x, x, x}),
      op(Param, ValueType::scalar, {0, 0, 0, 0}),
      op(BodyEdge, ValueType::scalar, {1, 0, 0, 0}, {0, x, x, x}),
      op(RepeatIndex, ValueType::scalar),                              // body of op 8
      op(BundleTexture, ValueType::vec4, {0, 0, 0, 0}, {0, x, x, x}),  // body of op 8
      op(mul, ValueType::vec4, {}, {6, 2, x, x}),                      // body of op 8
      op(Repeat, ValueType::vec4, {5, 8, 2, 2}, {7, x, x, x}),
      op(Sprite, ValueType::vec4, {0, 0, 0, 0}, {0, x, x, x}),
      op(add, ValueType::vec4, {}, {8, 9, x, x}),
  };
  for (std::size_t i = 0; i < graph.ops.size(); ++i) {
    graph.ops[i].slot = static_cast<std::uint16_t>(i);
  }
  // Lane 0 serves the Param op. Lanes 1 to 5 hold edges 0 to 4 in order, the run of five that
  // BodyEdge op 4 names by its first lane, 1.
  graph.lanes = {{0, 0, 0, 0}, {2, 0, 0, 0}, {2, 1, 0, 0},
                 {2, 2, 0, 0}, {2, 3, 0, 0}, {2, 4, 0, 0}};
  graph.textures = {MaterialTexture{BundleTextureIndex{0}}};
  graph.tone_groups = {2};
  SpriteSheet sheet;
  sheet.name = "spark";
  sheet.loaded = true;
  sheet.colors = {2 * 16 + 1, 0x10000000u, 0xFF00FF00u};
  graph.sprites = {sheet};
  graph.outline = 2 * 16;
  graph.coverage = 3;
  graph.output = 10;
  graph.cost = 120;
  graph.margins = {0, 2, 32, 1};
  graph.loop_kind = 1;
  graph.loop_period = 60;
  return graph;
}

TEST(MaterialGraphCheck, SoundGraphPasses) {
  EXPECT_EQ(material_graph_violations(sound_graph()), std::vector<std::string>{});
  // A graph without ops must pass too, so the output rule has to stay quiet for it.
  EXPECT_EQ(material_graph_violations(MaterialGraph{}), std::vector<std::string>{});
}

// Each change breaks one rule; the checker must name it.
TEST(MaterialGraphCheck, EachBrokenRuleIsNamed) {
  // rule is the checker's full message with its op numbers, so moving an op in sound_graph means
  // editing the cases as well.
  struct Case {
    const char* rule;
    std::function<void(MaterialGraph&)> change;
  };
  // Several values sit just past a limit: output 11 when the last op is 10, a count of 17 against
  // 16, a cost of 2001 against 2000. For op 3, lane 5 exists but belongs to the body edges, while
  // lane 6 is past the end. Starting op 8's body at 6 leaves RepeatIndex op 5 outside it.
  const std::vector<Case> cases = {
      {"op 3: slot 4 is not its position", [](MaterialGraph& g) { g.ops[3].slot = 4; }},
      {"op 2: input 5 is not an earlier op", [](MaterialGraph& g) { g.ops[2].inputs[0] = 5; }},
      {"op 2: input 2 is not an earlier op", [](MaterialGraph& g) { g.ops[2].inputs[3] = 2; }},
      {"output is no op", [](MaterialGraph& g) { g.output = 11; }},
      {"output is not a vec4", [](MaterialGraph& g) { g.output = 3; }},
      {"coverage is no op", [](MaterialGraph& g) { g.coverage = 40; }},
      {"coverage is not a float", [](MaterialGraph& g) { g.coverage = 0; }},
      {"op 8: body is not a run of ops ending at the op",
       [](MaterialGraph& g) { g.ops[8].values[1] = 7; }},
      {"op 8: body is not a run of ops ending at the op",
       [](MaterialGraph& g) { g.ops[8].values[0] = 5.5; }},
      {"op 8: repeat count outside 1..16", [](MaterialGraph& g) { g.ops[8].values[2] = 17; }},
      {"op 10: reads op 7 inside the body of op 8",
       [](MaterialGraph& g) { g.ops[10].inputs[1] = 7; }},
      {"op 8: Repeat body holds the Repeat op 7",
       [](MaterialGraph& g) {
         // Op 7 gets a well-formed body, op 6 run once, so the nesting itself is what breaks the
         // rule.
         g.ops[7].kind = NodeKind::Repeat;
         g.ops[7].values = {6, 7, 1, 0};
       }},
      {"op 5: RepeatIndex outside a Repeat body", [](MaterialGraph& g) { g.ops[8].values[0] = 6; }},
      {"op 8: body overlaps the body of op 7",
       [](MaterialGraph& g) {
         // Op 7's body is now ops 4 to 6 and op 8's is 5 to 7: they share ops 5 and 6, yet neither
         // lies inside the other.
         g.ops[7].kind = NodeKind::SampleAt;
         g.ops[7].values = {4, 7, 0, 0};
       }},
      {"more than 16 lanes", [](MaterialGraph& g) { g.lanes.resize(17); }},
      {"op 3: names no lane of its source", [](MaterialGraph& g) { g.ops[3].values[0] = 5; }},
      {"op 3: names no lane of its source", [](MaterialGraph& g) { g.ops[3].values[0] = 6; }},
      {"lane 3: body-edge lanes are not one run of five",
       [](MaterialGraph& g) { g.lanes[3].edge = 3; }},
      {"op 4: names no run of five body-edge lanes",
       [](MaterialGraph& g) { g.ops[4].values[0] = 2; }},
      {"op 1: its palette slot is no tone group",
       [](MaterialGraph& g) { g.ops[1].values[0] = 3 * 16; }},
      {"op 6: names no texture", [](MaterialGraph& g) { g.ops[6].values[0] = 1; }},
      {"op 9: names no sprite", [](MaterialGraph& g) { g.ops[9].values[0] = 1; }},
      {"tone groups are not ascending and distinct",
       [](MaterialGraph& g) {
         g.tone_groups = {2, 2};
       }},
      {"the outline's palette slot is no tone group", [](MaterialGraph& g) { g.outline = 5 * 16; }},
      {"sprite 0: a palette colour is no tone group",
       [](MaterialGraph& g) { g.sprites[0].colors.push_back(5 * 16 + 1); }},
      {"cost above 2000", [](MaterialGraph& g) { g.cost = 2001; }},
      {"more than 4 textures", [](MaterialGraph& g) { g.textures.resize(5); }},
      {"more than 4 texture samples", [](MaterialGraph& g) { g.ops[8].values[2] = 5; }},
      {"margin above 32", [](MaterialGraph& g) { g.margins[3] = 33; }},
      {"resolution, blend or emissive outside 0..1", [](MaterialGraph& g) { g.blend = 2; }},
      {"loop period outside 1..1048576", [](MaterialGraph& g) { g.loop_period = 0; }},
      {"loop kind outside 0..2", [](MaterialGraph& g) { g.loop_kind = 3; }},
  };
  for (const Case& c : cases) {
    MaterialGraph graph = sound_graph();
    c.change(graph);
    const std::vector<std::string> found = material_graph_violations(graph);
    // Searches the list instead of comparing it whole, since one change may break further rules.
    EXPECT_NE(std::find(found.begin(), found.end(), c.rule), found.end())
        << c.rule << "\nfound: " << ::testing::PrintToString(found);
  }
}

// The bundle and vanilla textures both hold 2, so the kind has to count as well as the number.
// Atlas names differ by case or a trailing space.
TEST(MaterialTexture, EqualOnlyWithTheSameKindAndPayload) {
  const MaterialTexture bundle{BundleTextureIndex{2}};
  const MaterialTexture vanilla{VanillaTextureId{2}};
  const MaterialTexture atlas{AtlasSpriteName{"minecraft:block/stone"}};
  EXPECT_EQ(bundle, MaterialTexture{BundleTextureIndex{2}});
  EXPECT_NE(bundle, MaterialTexture{BundleTextureIndex{3}});
  EXPECT_NE(bundle, vanilla);
  EXPECT_EQ(atlas, MaterialTexture{AtlasSpriteName{"minecraft:block/stone"}});
  EXPECT_NE(atlas, MaterialTexture{AtlasSpriteName{"minecraft:block/Stone"}});
  EXPECT_NE(atlas, MaterialTexture{AtlasSpriteName{"minecraft:block/stone "}});
}

TEST(ValueType, NamesAndComponents) {
  const std::vector<std::pair<std::string_view, std::uint8_t>> expected = {
      {"float", 1}, {"vec2", 2}, {"vec3", 3}, {"vec4", 4}, {"slot", 1}};
  // The position in the list is the type's number, so reordering ValueType fails here.
  for (std::uint8_t type = 0; type < expected.size(); ++type) {
    EXPECT_EQ(value_type_name(type), expected[type].first);
    EXPECT_EQ(value_type_components(type), expected[type].second);
  }
  EXPECT_EQ(value_type_name(kNoValueType), "none");
  EXPECT_EQ(value_type_components(kNoValueType), 0);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
