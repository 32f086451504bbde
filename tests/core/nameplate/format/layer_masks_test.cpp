/*
 * Checks how the `mask` and `clip` members of manifest layers become a LayerMask, and which
 * combinations are refused. MasksRead builds five layers of different kinds from fixed files and
 * then calls read_layer_masks, which has to come last because whether a mask is allowed depends on
 * the kind and path that the layer files give. Each case supplies extra members for the five
 * entries and compares all five masks and the issues.
 */
#include "nameplate/format/layer_masks.hpp"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "nameplate/format/layer_entries.hpp"
#include "nameplate/format/layer_files.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::NameplateContextFixture;
using testing::parse_document;

// Layer files by kind: a body, a sprite, a sprite walking a path and an emitter.
const std::vector<std::pair<std::string, std::string>> kFiles = {
    {"layers/plate.json", R"({"kind":"body"})"},
    {"layers/star.json", R"({"kind":"sprite","sprite":"one"})"},
    {"layers/walker.json", R"({"kind":"sprite","sprite":"one","path":{"preset":"top"}})"},
    {"layers/fx.json", R"({"kind":"emitter","sprites":["one"]})"},
    {"layers/glow.json", R"({"kind":"body"})"},
    {"sprites/one.json", R"({"colors":{"a":"b"},"rows":["a"]})"},
};

// The layers plate, star, walker, fx and glow built, then their masks read; `settings` are the
// extra members of each layer entry in that order.
struct MasksRead {
  // Takes one string per layer, in the order of `ids`; at() throws if there are fewer than five. A
  // string is empty or starts with a comma, as it follows the id directly: `,"mask":"plate"` for
  // star gives {"id":"star","mask":"plate"}.
  explicit MasksRead(const std::vector<std::string>& settings) : fixture(false, {}, kFiles) {
    testing::add_palette_slot(fixture.context, "b", 3);
    const char* ids[] = {"plate", "star", "walker", "fx", "glow"};
    std::string layers;
    for (std::size_t i = 0; i < 5; ++i) {
      layers += std::string(i ? "," : "") + R"({"id":")" + ids[i] + "\"" + settings.at(i) + "}";
    }
    const JsonDocument manifest = parse_document(R"({"layers":[)" + layers + "]}");
    read_layer_entries(fixture.context, manifest.root());
    load_layer_files(fixture.context);
    read_layer_file(fixture.context);
    // Stops on any issue from building the layers, so that what the cases compare comes from the
    // masks alone.
    if (!fixture.context.report().issues().empty()) throw std::runtime_error("layers failed");
    read_layer_masks(fixture.context, manifest.root());
  }
  // Dereferences the layer without a check, relying on the constructor having thrown if reading
  // the layers reported an issue.
  LayerMask mask(std::size_t i) { return fixture.context.layers.at(i)->mask; }
  NameplateContextFixture fixture;
};

// An expected mask is a mode and a layer position. {0, 1} is an ordinary mask by layer 1, star;
// {1, 0} is plate used with `fill`; {2, 0} is `$name`, which has no layer to point at.
struct MaskCase {
  const char* what;
  std::vector<std::string> settings;  // plate, star, walker, fx, glow
  std::vector<LayerMask> expected;
  std::vector<ExpectedIssue> issues;
};

constexpr LayerMask kNone{};

// A body or a sprite without a path can mask another layer, and `fill` needs a body. An emitter or
// a sprite on a path can neither mask nor be masked, and a layer can't use itself or a layer that
// has a mask of its own.
TEST(ReadLayerMasks, SetsValidMasksAndReportsEachBadOne) {
  // A bad `clip` beside a good mask costs just the clip: `$name` with `fill` still gives {2, 0}.
  // But `fill` with a sprite is reported at `mask`, and the mask is lost. The issue carries the
  // refused layer's id, or an empty text when the member is a number, and no id when the layer
  // itself can't be masked.
  const std::vector<MaskCase> cases = {
      {"a body masks a layer, and clips it with fill",
       {"", R"(,"mask":"plate")", "", "", R"(,"mask":"plate","clip":"fill")"},
       {kNone, {0, 0}, kNone, kNone, {1, 0}},
       {}},
      {"a sprite masks a body",
       {R"(,"mask":"star")", "", "", "", ""},
       {{0, 1}, kNone, kNone, kNone, kNone},
       {}},
      {"$name with fill: one error at clip, the mode is still set",
       {"", R"(,"mask":"$name","clip":"fill")", "", "", R"(,"mask":"$name")"},
       {kNone, {2, 0}, kNone, kNone, {2, 0}},
       {{IssueCode::mask, kError, "manifest.json#layers.star.clip"}}},
      {"fill without mask: one error",
       {R"(,"clip":"fill")", "", "", "", ""},
       {kNone, kNone, kNone, kNone, kNone},
       {{IssueCode::mask, kError, "manifest.json#layers.plate.clip"}}},
      {"another clip without mask: two errors; with a mask: one, and the mask is set",
       {R"(,"clip":"hard")", "", "", "", R"(,"mask":"plate","clip":2)"},
       {kNone, kNone, kNone, kNone, {0, 0}},
       {{IssueCode::mask, kError, "manifest.json#layers.plate.clip"},
        {IssueCode::mask, kError, "manifest.json#layers.plate.clip"},
        {IssueCode::mask, kError, "manifest.json#layers.glow.clip"}}},
      {"a sprite mask with fill, and a sprite on a path",
       {R"(,"mask":"star","clip":"fill")", "", "", "", R"(,"mask":"walker")"},
       {kNone, kNone, kNone, kNone, kNone},
       {{IssueCode::mask, kError, "manifest.json#layers.plate.mask", {{"layer", "star"}}},
        {IssueCode::mask, kError, "manifest.json#layers.glow.mask", {{"layer", "walker"}}}}},
      {"an emitter or a mask that is no layer cannot mask",
       {R"(,"mask":"fx")", R"(,"mask":"ghost")", "", "", R"(,"mask":7)"},
       {kNone, kNone, kNone, kNone, kNone},
       {{IssueCode::mask, kError, "manifest.json#layers.plate.mask", {{"layer", "fx"}}},
        {IssueCode::mask, kError, "manifest.json#layers.star.mask", {{"layer", "ghost"}}},
        {IssueCode::mask, kError, "manifest.json#layers.glow.mask", {{"layer", ""}}}}},
      {"a self-mask",
       {"", "", "", "", R"(,"mask":"glow")"},
       {kNone, kNone, kNone, kNone, kNone},
       {{IssueCode::mask, kError, "manifest.json#layers.glow.mask", {{"layer", "glow"}}}}},
      {"an emitter or a path sprite with a mask",
       {"", "", R"(,"mask":"plate")", R"(,"mask":"$name")", ""},
       {kNone, kNone, kNone, kNone, kNone},
       {{IssueCode::mask, kError, "manifest.json#layers.walker.mask"},
        {IssueCode::mask, kError, "manifest.json#layers.fx.mask"}}},
      {"a masked mask",
       {R"(,"mask":"$name")", "", "", "", R"(,"mask":"plate")"},
       {{2, 0}, kNone, kNone, kNone, kNone},
       {{IssueCode::mask, kError, "manifest.json#layers.glow.mask", {{"layer", "plate"}}}}},
  };
  for (const MaskCase& c : cases) {
    MasksRead read(c.settings);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      // Layers without settings are compared too, so a mask that ends up on the wrong layer is
      // noticed.
      EXPECT_EQ(read.mask(i), c.expected[i]) << c.what << " layer " << i;
    }
    testing::expect_issues(read.fixture.context.report().issues(), c.issues, c.what);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
