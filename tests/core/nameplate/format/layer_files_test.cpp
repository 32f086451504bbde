/*
 * Runs the reading of layer files from manifest to finished layers and checks what lands in the
 * context and its report. LayerBundle writes a test's files into a fixture, builds a manifest that
 * names the layers in the given order, then calls read_layer_entries, load_layer_files and
 * read_layer_file on one shared context. The tests then look at that context: the optional layer
 * in each slot, the lists of materials, textures and programs that layers share by index, and the
 * issues. A layer that can't be built leaves its slot empty, so a position in the manifest stays
 * the position in the layer list.
 */
#include "nameplate/format/layer_files.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "core/texture/png_builder.hpp"
#include "nameplate/format/layer_entries.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using testing::parse_document;
using Files = std::vector<std::pair<std::string, std::string>>;

// A 2 x 2 RGBA image, and one of 3 x 3 that no material may use.
const std::string kStars =
    testing::build_png({.width = 2, .height = 2, .color_type = 6, .pixels = std::string(16, 'x')});
// Colour type 6 takes four bytes a pixel, so 3 * 3 * 4 = 36 bytes fill the image. Its side of 3 is
// no power of two, and that is the reason it gets refused.
const std::string kOdd =
    testing::build_png({.width = 3, .height = 3, .color_type = 6, .pixels = std::string(36, 'x')});

// A material that computes its coverage with an expression, so that each read of it files one
// program more.
const std::string kExprMaterial = R"({"nodes":[
    {"id":"e","type":"Expr","set":{"expr":"q.width"}},
    {"id":"tone","type":"Slot","set":{"slot":"b"}},
    {"id":"out","type":"Output","in":{"color":"tone","coverage":"e"}}]})";

// A material sampling textures `names` (the first feeds the output).
std::string texture_material(const std::vector<std::string>& names) {
  std::string nodes;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Ids follow the position in `names`, so names[1] becomes node t1, and the expected issue
    // paths rely on that. The comma after each node is valid because the output node comes last.
    nodes += R"({"id":"t)" + std::to_string(i) + R"(","type":"BundleTexture","set":{"texture":")" +
             names[i] + R"("}},)";
  }
  // The output reads t0, so `names` needs at least one entry; with none, the output would point at
  // a node that isn't there.
  return R"({"nodes":[)" + nodes + R"({"id":"out","type":"Output","in":{"color":"t0"}}]})";
}

// The manifest layers `ids`, their files and `more` files, read through to read_layer_file.
struct LayerBundle {
  LayerBundle(const std::vector<std::pair<std::string, std::string>>& layers, Files more)
      : fixture(true, {}, files(layers, std::move(more))) {
    // The materials and sprites used here name the palette slot `b`, so it is added before any
    // file is read.
    testing::add_palette_slot(fixture.context, "b", 3);
    std::string manifest = R"({"layers":[)";
    for (std::size_t i = 0; i < layers.size(); ++i) {
      // The comma goes before each entry but the first. Ids are pasted in unescaped, so they must
      // not hold quotes or backslashes.
      manifest += (i ? "," : "") + std::string(R"({"id":")") + layers[i].first + R"("})";
    }
    const JsonDocument document = parse_document(manifest + "]}");
    // The entries come first because the two calls after it take no manifest: they work from what
    // this one leaves in the context.
    read_layer_entries(fixture.context, document.root());
    load_layer_files(fixture.context);
    read_layer_file(fixture.context);
  }
  // Takes `more` by value, so the layer files are appended to the caller's list without touching
  // the original; layer `a` becomes layers/a.json.
  static Files files(const std::vector<std::pair<std::string, std::string>>& layers, Files more) {
    for (const auto& [id, text] : layers) more.push_back({"layers/" + id + ".json", text});
    return more;
  }
  NameplateLoadContext& context() { return fixture.context; }
  // An empty optional means the layer failed. A position past the manifest throws from at()
  // instead, so the two cases can't be confused.
  const std::optional<NameplateLayer>& layer(std::size_t i) { return context().layers.at(i); }
  NameplateContextFixture fixture;
};

// `members` is pasted straight after the kind and so must start with a comma or be empty:
// `,"material":"m"` gives {"kind":"material","material":"m"}.
std::string material_layer(const std::string& members) {
  return R"({"kind":"material")" + members + "}";
}

TEST(ReadLayerFile, TwoLayersOfOneMaterialShareOneReadAndOneIndex) {
  LayerBundle bundle({{"a", material_layer(R"(,"material":"m")")},
                      {"b", material_layer(R"(,"material":"m","drift":true)")}},
                     {{"materials/m.json", kExprMaterial}});
  testing::expect_issues(bundle.context().report().issues(), {}, "");
  ASSERT_TRUE(bundle.layer(0) && bundle.layer(1));
  // The first value is the position in the context's materials, the second is the layer's own
  // `drift`. Both layers get position 0 while `drift` differs, so the setting stays with the layer
  // and not with the shared material.
  EXPECT_EQ(std::get<MaterialLayer>(bundle.layer(0)->content), (MaterialLayer{0, false}));
  EXPECT_EQ(std::get<MaterialLayer>(bundle.layer(1)->content), (MaterialLayer{0, true}));
  EXPECT_EQ(bundle.context().material_names, std::vector<std::string>{"m"});
  ASSERT_EQ(bundle.context().materials.size(), 1u);
  EXPECT_TRUE(bundle.context().materials[0]);
  EXPECT_EQ(bundle.context().programs.size(), 1u);  // the expression was compiled once
}

// Each failing material is named by two layers in a row. For `gone` and `bad` the second layer
// stays empty without a new issue, because the failure is remembered under the name; that makes
// four issues for six layers.
TEST(ReadLayerFile, AFailedMaterialGivesNoLayerAndIsReportedOnce) {
  LayerBundle bundle({{"a", material_layer(R"(,"material":"gone")")},
                      {"b", material_layer(R"(,"material":"gone")")},
                      {"c", material_layer(R"(,"material":"bad")")},
                      {"d", material_layer(R"(,"material":"bad")")},
                      {"e", material_layer(R"(,"material":"Bad")")},
                      {"f", material_layer(R"(,"material":"Bad")")}},
                     {{"materials/bad.json", R"({"nodes":[{"id":"x","type":"Mystery"}]})"}});
  for (std::size_t i = 0; i < 6; ++i) EXPECT_FALSE(bundle.layer(i)) << i;
  testing::expect_issues(
      bundle.context().report().issues(),
      {{IssueCode::missing_file,
        kError,
        "layers/a.json#material",
        {{"file", "materials/gone.json"}}},
       {IssueCode::node_type, kError, "materials/bad.json#nodes.x.type", {{"type", "Mystery"}}},
       // A name that is no id is not remembered: each layer reports it.
       {IssueCode::id_invalid, kError, "layers/e.json#material", {{"id", "Bad"}}},
       {IssueCode::id_invalid, kError, "layers/f.json#material", {{"id", "Bad"}}}},
      "");
  // Failed names keep their place in the list, even though no layer uses them. `Bad` is absent,
  // which goes with its being reported at both layers.
  EXPECT_EQ(bundle.context().material_names, (std::vector<std::string>{"gone", "bad"}));
}

// A material layer accepts `$name` or a body as its target. A sprite (`star`) and an unknown id
// (`nobody`) are reported at `of`, but the layer is still built with the default target, unlike a
// layer whose material fails.
TEST(ReadLayerFile, BindsAMaterialLayerToTheNameOrABody) {
  LayerBundle bundle({{"a", material_layer(R"(,"material":"m","of":"$name")")},
                      {"b", material_layer(R"(,"material":"m","of":"star")")},
                      {"star", R"({"kind":"sprite","sprite":"one"})"},
                      {"plate", R"({"kind":"body"})"},
                      {"c", material_layer(R"(,"material":"m","of":"plate")")},
                      {"d", material_layer(R"(,"material":"m","of":"nobody")")}},
                     {{"materials/m.json", kExprMaterial},
                      {"sprites/one.json", R"({"colors":{"a":"b"},"rows":["a"]})"}});
  testing::expect_issues(bundle.context().report().issues(),
                         {{IssueCode::material, kError, "layers/b.json#of"},
                          {IssueCode::material, kError, "layers/d.json#of"}},
                         "");
  // The number in a body target is the position of that layer in the manifest: `plate` is the
  // fourth entry, hence 3.
  const LayerTarget expected[] = {{LayerTargetKind::name, 0}, {}, {}, {},
                                  {LayerTargetKind::body, 3}, {}};
  for (std::size_t i = 0; i < 6; ++i) {
    ASSERT_TRUE(bundle.layer(i)) << i;
    EXPECT_EQ(bundle.layer(i)->of, expected[i]) << i;
  }
}

// The number 3 gives two equal issues at the same place and the absent member gives one, so three
// are expected for two layers. Neither layer is built.
TEST(ReadLayerFile, ReportsAMaterialMemberThatIsNoTextTwice) {
  LayerBundle bundle({{"a", material_layer(R"(,"material":3)")}, {"b", material_layer("")}}, {});
  EXPECT_FALSE(bundle.layer(0));
  EXPECT_FALSE(bundle.layer(1));
  testing::expect_issues(bundle.context().report().issues(),
                         {{IssueCode::material, kError, "layers/a.json#material"},
                          {IssueCode::material, kError, "layers/a.json#material"},
                          {IssueCode::material, kError, "layers/b.json#material"}},
                         "");
}

// A texture is read at most once; one that failed gives each later material that names it the
// same issues, those about its name at that material's file.
TEST(ReadLayerFile, DecodesATextureOnceAndReportsOneThatFailsForEachMaterial) {
  LayerBundle bundle(
      {{"a", material_layer(R"(,"material":"m1")")}, {"b", material_layer(R"(,"material":"m2")")}},
      {{"materials/m1.json", texture_material({"stars", "odd", "gone"})},
       {"materials/m2.json", texture_material({"odd", "stars", "gone"})},
       {"textures/stars.png", kStars},
       {"textures/odd.png", kOdd}});
  // Unlike material_names, this list leaves out names that failed, so texture positions count
  // loaded images and `odd` and `gone` take up none.
  EXPECT_EQ(bundle.context().texture_names, std::vector<std::string>{"stars"});
  ASSERT_EQ(bundle.context().textures.size(), 1u);
  EXPECT_EQ(bundle.context().textures[0].width, 2u);
  // Each material reports the textures it could not load, then its nodes that name them.
  const ExpectedIssue odd{IssueCode::texture_not_power_of_two,
                          kError,
                          "textures/odd.png",
                          {},
                          {{"width", 3}, {"height", 3}}};
  const auto gone = [](const std::string& material) {
    return ExpectedIssue{
        IssueCode::missing_file, kError, material, {{"file", "textures/gone.png"}}};
  };
  // The node id depends on the order of names in the material: `odd` comes second in m1 and first
  // in m2, so the same failure is found at t1 and then at t0.
  const auto node = [](const std::string& material, const std::string& id,
                       const std::string& texture) {
    return ExpectedIssue{IssueCode::node_texture,
                         kError,
                         material + "#nodes." + id + ".set.texture",
                         {{"texture", texture}}};
  };
  // `stars` adds no issue, and the two other textures give two each per material: 2 * 2 * 2 = 8 in
  // all.
  testing::expect_issues(
      bundle.context().report().issues(),
      {odd, gone("materials/m1.json"), node("materials/m1.json", "t1", "odd"),
       node("materials/m1.json", "t2", "gone"), odd, gone("materials/m2.json"),
       node("materials/m2.json", "t0", "odd"), node("materials/m2.json", "t2", "gone")},
      "");
  // One texture that fails is enough to lose the material and its layer, although `stars` was
  // loaded for both.
  EXPECT_FALSE(bundle.layer(0));
  EXPECT_FALSE(bundle.layer(1));
}

TEST(ReadLayerFile, LoadsTheTexturesOfAMaterialThatLowers) {
  LayerBundle bundle(
      {{"a", material_layer(R"(,"material":"m1")")}, {"b", material_layer(R"(,"material":"m2")")}},
      {{"materials/m1.json", texture_material({"stars"})},
       {"materials/m2.json", texture_material({"stars"})},
       {"textures/stars.png", kStars}});
  testing::expect_issues(bundle.context().report().issues(), {}, "");
  ASSERT_TRUE(bundle.layer(0) && bundle.layer(1));
  // The two files are separate materials, so the second gets position 1, while the texture they
  // have in common is stored once.
  EXPECT_EQ(std::get<MaterialLayer>(bundle.layer(1)->content).material, 1);
  EXPECT_EQ(bundle.context().texture_names, std::vector<std::string>{"stars"});
  EXPECT_EQ(bundle.context().textures.size(), 1u);
}

TEST(ReadLayerFile, FillsEachSlotWithItsEntrysSettings) {
  LayerBundle bundle(
      {{"plate", R"({"kind":"body","padding":[1,2,3,4]})"},
       {"star", R"({"kind":"sprite","sprite":"one","mirror":true,"mirrorSeed":true,
                    "breakpoints":[{"min":5}]})"},
       {"fx", R"({"kind":"emitter","sprites":["one"],"of":"star","breakpoints":[{"min":7}]})"},
       {"lost", R"({"kind":"sprite","sprite":"ghost"})"},
       {"broken", R"({"kind":"nothing"})"}},
      {{"sprites/one.json", R"({"colors":{"a":"b"},"rows":["a"]})"}});
  ASSERT_TRUE(bundle.layer(0) && bundle.layer(1) && bundle.layer(2));
  // A sprite whose file is missing and an unknown kind both leave an empty slot. The slots
  // themselves exist, or at() would throw here.
  EXPECT_FALSE(bundle.layer(3));
  EXPECT_FALSE(bundle.layer(4));
  const NameplateLayer& body = *bundle.layer(0);
  EXPECT_EQ(body.id, "plate");
  EXPECT_EQ(std::get<BodyLayer>(body.content).padding, (BodyPadding{1, 2, 3, 4}));
  EXPECT_EQ(body.mirror, LayerMirror{});
  // Masks are read by read_layer_masks, which LayerBundle does not call, so a layer still has its
  // default mask at this stage.
  EXPECT_EQ(body.mask, LayerMask{});
  EXPECT_TRUE(body.breakpoints.empty());
  const NameplateLayer& sprite = *bundle.layer(1);
  EXPECT_EQ(sprite.id, "star");
  EXPECT_TRUE(std::holds_alternative<SpriteLayer>(sprite.content));
  // With `mirror` true, `mirrorSeed` selects the seeded mode.
  EXPECT_EQ(sprite.mirror, (LayerMirror{0, MirrorMode::seeded}));
  EXPECT_EQ(sprite.breakpoints, (std::vector<WidthBreakpoint>{{5}}));
  const NameplateLayer& emitter = *bundle.layer(2);
  EXPECT_EQ(std::get<EmitterLayer>(emitter.content).sprites, std::vector<std::uint16_t>{0});
  // An emitter may follow a sprite, which a material layer may not. The target kind is still
  // `body`, and 1 is the position of `star`, so the kind alone doesn't tell that the target is a
  // body layer.
  EXPECT_EQ(emitter.of, (LayerTarget{LayerTargetKind::body, 1}));
  EXPECT_EQ(emitter.breakpoints, (std::vector<WidthBreakpoint>{{7}}));
  EXPECT_EQ(emitter.mirror, LayerMirror{});
  // The sprite layer's entry and the emitter both refer to `one` by the same position, 0.
  EXPECT_EQ(bundle.context().layer_entries[1].sprite, std::optional<std::uint16_t>(0));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
