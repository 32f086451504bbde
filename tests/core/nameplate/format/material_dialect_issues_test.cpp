/*
 * Builds a small bundle in memory and checks which material layers a shader dialect cannot draw. A
 * layer refers to its material by index, so the findings come from walking the layers and looking
 * at the nodes of each one's graph. No file is read and nothing needs to be closed.
 */
#include "nameplate/format/material_dialect_issues.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../material/cpu/op_graph.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::OpGraph;

// The index is stored unchecked, which lets a test make a layer whose material does not exist.
NameplateLayer material_layer(std::string id, std::uint16_t material) {
  NameplateLayer layer;
  layer.id = std::move(id);
  layer.content = MaterialLayer{material, false};
  return layer;
}

struct Expected {
  std::string path;
  std::string dialect;
  std::string node;
};

// Compares position by position, so the order of the issues is part of the contract. The size is
// asserted first to keep the indexing in range.
void expect_issues(const std::vector<Issue>& issues, const std::vector<Expected>& expected) {
  ASSERT_EQ(issues.size(), expected.size());
  for (std::size_t i = 0; i < issues.size(); ++i) {
    EXPECT_EQ(issues[i].code, IssueCode::dialect_unsupported);
    EXPECT_EQ(issues[i].level, Severity::error);
    EXPECT_EQ(issues[i].path, expected[i].path);
    EXPECT_TRUE(issues[i].values.empty());
    EXPECT_EQ(issues[i].names, (std::vector<IssueName>{{"dialect", expected[i].dialect},
                                                       {"node", expected[i].node}}))
        << i;
  }
}

// Issues follow layer order, and a material shared by two layers is reported for both. Noise
// occurs twice in the graph but is named once per layer, and it comes before Hash although Hash
// was added first.
TEST(MaterialDialectIssues, OneIssuePerLayerAndKind) {
  NameplateBundle bundle;
  OpGraph noisy;
  const std::uint16_t p = noisy.add(NodeKind::PixelPos, ValueType::vec2);
  noisy.add(NodeKind::Hash, ValueType::scalar, {p, kNoOpSlot, kNoOpSlot, kNoOpSlot});
  noisy.add(NodeKind::Noise, ValueType::scalar, {p, kNoOpSlot, kNoOpSlot, kNoOpSlot});
  noisy.add(NodeKind::Noise, ValueType::scalar, {p, kNoOpSlot, kNoOpSlot, kNoOpSlot});
  OpGraph plain;
  plain.add(NodeKind::PixelPos, ValueType::vec2);
  // Index 0 is the plain graph and 1 the noisy one, so "stray" with index 2 points past the list
  // and must be passed over without an issue.
  bundle.materials = {plain.graph, noisy.graph};
  NameplateLayer body;
  body.id = "plate";
  bundle.layers = {material_layer("glow", 1), body, material_layer("calm", 0),
                   material_layer("stray", 2), material_layer("echo", 1)};
  expect_issues(material_dialect_issues(bundle, ShaderDialect::sksl),
                {{"layers/glow.json#material", "sksl", "Noise"},
                 {"layers/glow.json#material", "sksl", "Hash"},
                 {"layers/echo.json#material", "sksl", "Noise"},
                 {"layers/echo.json#material", "sksl", "Hash"}});
  // The same bundle gives no issue for the dialect values 0 to 4, so the four findings above
  // belong to sksl alone among those tried.
  for (std::uint8_t d = 0; d < 5; ++d) {
    EXPECT_TRUE(material_dialect_issues(bundle, static_cast<ShaderDialect>(d)).empty());
  }
  EXPECT_EQ(shader_dialect_name(ShaderDialect::compat_130), "compat_130");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
