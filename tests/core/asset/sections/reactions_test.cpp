/*
 * Checks how a manifest's "reactions" are read against the animations, colorways and effects they
 * may name, and how they end up in a parsed bundle. The first tests call read_reactions through
 * the helper read, with fixed targets, in both reporting modes. Kept reactions are turned into
 * text by describe, so that one string comparison covers all the fields printed there. The last
 * test parses a whole effect bundle with a sound and images, and checks reactions, capabilities,
 * sound bytes and decoded textures together.
 */
#include "asset/sections/reactions.hpp"

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "asset/sections/capabilities.hpp"
#include "core/asset/asset_test_support.hpp"
#include "core/texture/png_builder.hpp"
#include "json/json_reader.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using namespace testing;  // the bundle fixtures and issue expectations

// Two clips end with ".spin", so "spin" names neither; "wave" names animation.bundle.wave.
const std::vector<std::string> kAnimations = {"animation.bundle.wave", "idle", "animation.a.spin",
                                              "animation.b.spin"};

// A reaction stores the position of its colorway, so the order matters: "autumn" reads as 0 and
// "winter" as 1.
PaletteSet palette_with_colorways() {
  PaletteSet palette;
  palette.colorways.push_back({.name = "autumn"});
  palette.colorways.push_back({.name = "winter"});
  return palette;
}

// Stored by position as well: "burst" is 0 and "sparkle" is 1 in the expected texts.
const std::vector<NamedEffect> kNamedEffects = {{.name = "burst"}, {.name = "sparkle"}};

struct ReadRun {
  std::vector<CosmeticReaction> reactions;
  std::vector<Issue> issues;
};

// Reads the "reactions" of a manifest text against the fixed targets above. keep_all decides which
// issues are recorded, and the tests expect the same reactions either way.
ReadRun read(std::string_view manifest_text, bool keep_all) {
  const JsonParseResult parsed = parse_json(manifest_text);
  // Without a document there is no root to read. Throwing ends the test at once, so a typing error
  // in a case cannot pass for a dropped reaction.
  if (!parsed.document) throw std::runtime_error("test manifest is not JSON");
  const PaletteSet palette = palette_with_colorways();
  const ReactionTargets targets{
      .animation_names = kAnimations, .palette = palette, .named_effects = kNamedEffects};
  IssueReport report(keep_all);
  std::vector<CosmeticReaction> reactions =
      read_reactions(report, parsed.document->root(), targets);
  // The reactions were read in a statement of their own, so the report is complete before its
  // issues are taken.
  return {std::move(reactions), report.take_issues().kept};
}

// Every field, so that a wrong value of any of them shows in the failure.
std::string describe(const CosmeticReaction& r) {
  std::ostringstream out;
  // Prints "-" for an unset value, which keeps it apart from 0, a valid position in each of the
  // target lists.
  auto optional = [&](const auto& value) {
    if (value) {
      // The unary plus promotes small integer types to int, so that a byte-sized position prints
      // as a number and not as a character.
      out << +*value;
    } else {
      out << "-";
    }
  };
  // In the expected texts "on" is 0 for start, 1 for stop and 2 for while. "equip" and "appear"
  // name no signal of their own and read as start with signal 254 and 255.
  out << "on " << +r.on << " signal " << +r.signal << " speed ";
  optional(r.speed);
  out << " play ";
  optional(r.play);
  out << " colorway ";
  optional(r.colorway);
  out << " effect ";
  optional(r.effect);
  out << " blend " << r.blend << " restart " << r.restart;
  return out.str();
}

// Describes a whole list in order, so that a missing, extra or misplaced reaction shows as a
// difference between two lists of strings.
std::vector<std::string> describe(const std::vector<CosmeticReaction>& reactions) {
  std::vector<std::string> out;
  for (const CosmeticReaction& r : reactions) out.push_back(describe(r));
  return out;
}

TEST(ReactionsSection, ReadsOneReaction) {
  struct Case {
    std::string reaction;                    // the one element of "reactions"
    // A reaction is kept as long as something remains for it to do. On "start" a speed is refused:
    // alone it leaves nothing and the reaction is dropped, but next to the effect "burst" the
    // reaction survives without its speed. "restart" alone does not count as something to do.
    std::optional<std::string> read;         // what is kept (the same in both modes), or dropped
    // Refused members can add up here: the unknown palette "spring" and the unknown effect "flash"
    // give one issue each, while "play" still keeps the reaction.
    std::vector<ExpectedIssue> keep_all;     // issues with keep-all
    // Empty for unknown names and members that do not fit the event. Members that are malformed or
    // lacking are recorded in this mode too.
    std::vector<ExpectedIssue> errors_only;  // issues without it
  };
  // Each case is the single element of its list, so its issues begin with index 0.
  const std::string at = "manifest.json#reactions.0";
  // Names must resolve to one target. "wave" finds animation.bundle.wave by its ending and reads
  // as 0, whereas "spin" fits two clips and is reported as missing. A malformed member ends the
  // reading of its reaction, so the case with a bad "play", "palette" and "blend" reports "play"
  // alone.
  const std::vector<Case> cases = {
      // clang-format off
      {R"({"on":"while","signal":"is_sneaking","speed":2})",
       "on 2 signal 0 speed 2 play - colorway - effect - blend 0 restart 0", {}, {}},
      {R"({"on":"stop","signal":"is_moving","play":"idle","restart":true,"blend":0.25})",
       "on 1 signal 16 speed - play 1 colorway - effect - blend 0.25 restart 1", {}, {}},
      {R"({"on":"start","signal":"is_in_ocean","play":"wave"})",
       "on 0 signal 21 speed - play 0 colorway - effect - blend 0 restart 0", {}, {}},
      {R"({"on":"equip","palette":"winter","effect":"sparkle","blend":0})",
       "on 0 signal 254 speed - play - colorway 1 effect 1 blend 0 restart 0", {}, {}},
      {R"({"on":"appear","effect":"burst"})", "on 0 signal 255 speed - play - colorway - effect 0 blend 0 restart 0", {}, {}},
      // Judgement calls: recorded with keep-all only.
      {R"({"on":"start","signal":"is_sneaking","speed":2})", std::nullopt,
       {{IssueCode::reaction_invalid, kError, at + ".speed"}}, {}},
      {R"({"on":"start","signal":"is_sneaking","speed":2,"effect":"burst"})",
       "on 0 signal 0 speed - play - colorway - effect 0 blend 0 restart 0",
       {{IssueCode::reaction_invalid, kError, at + ".speed"}}, {}},
      {R"({"on":"start","signal":"time_of_day","play":"idle"})", std::nullopt,
       {{IssueCode::reaction_invalid, kError, at + ".signal", {{"signal", "time_of_day"}}}}, {}},
      {R"({"on":"while","signal":"owner.is_sneaking","play":"idle"})", std::nullopt,
       {{IssueCode::reaction_signal_unknown, kError, at + ".signal",
         {{"signal", "owner.is_sneaking"}}}}, {}},
      {R"({"on":"flip","signal":"is_sneaking","play":"idle"})", std::nullopt,
       {{IssueCode::reaction_invalid, kError, at + ".on", {{"on", "flip"}}}}, {}},
      {R"({"on":"equip","signal":"is_sneaking","play":"idle"})",
       "on 0 signal 254 speed - play 1 colorway - effect - blend 0 restart 0",
       {{IssueCode::reaction_invalid, kError, at + ".signal"}}, {}},
      {R"({"on":"appear","play":"spin"})", std::nullopt,
       {{IssueCode::reaction_missing, kError, at + ".play", {{"play", "spin"}}}}, {}},
      {R"({"on":"appear","palette":"spring","effect":"flash","play":"idle"})",
       "on 0 signal 255 speed - play 1 colorway - effect - blend 0 restart 0",
       {{IssueCode::reaction_missing, kError, at + ".palette", {{"palette", "spring"}}},
        {IssueCode::reaction_missing, kError, at + ".effect", {{"effect", "flash"}}}}, {}},
      {R"({"on":"appear","restart":true})", std::nullopt, {{IssueCode::reaction_invalid, kError, at}}, {}},
      {R"({"on":"appear","play":"idle","reduced":true})",
       "on 0 signal 255 speed - play 1 colorway - effect - blend 0 restart 0",
       {{IssueCode::unknown_key, kError, at + ".reduced", {{"key", "reduced"}}}}, {}},
      // Malformed members: always recorded; the first one drops the reaction.
      {R"({"signal":"is_sneaking","play":"idle"})", std::nullopt, {{IssueCode::reaction_invalid, kError, at + ".on"}},
       {{IssueCode::reaction_invalid, kError, at + ".on"}}},
      {R"({"on":"start","play":"idle"})", std::nullopt, {{IssueCode::reaction_invalid, kError, at + ".signal"}},
       {{IssueCode::reaction_invalid, kError, at + ".signal"}}},
      {R"({"on":"appear","play":5,"palette":7,"blend":-1})", std::nullopt, {{IssueCode::reaction_invalid, kError, at + ".play"}},
       {{IssueCode::reaction_invalid, kError, at + ".play"}}},
      {R"({"on":"appear","play":"idle","restart":"yes"})", std::nullopt,
       {{IssueCode::reaction_invalid, kError, at + ".restart"}},
       {{IssueCode::reaction_invalid, kError, at + ".restart"}}},
      {R"({"on":"appear","play":"idle","blend":-1})", std::nullopt,
       {{IssueCode::reaction_invalid, kError, at + ".blend", {}, {{"value", -1}}}},
       {{IssueCode::reaction_invalid, kError, at + ".blend", {}, {{"value", -1}}}}},
      {R"({"on":"appear","play":"idle","blend":"soft"})", std::nullopt, {{IssueCode::reaction_invalid, kError, at + ".blend"}},
       {{IssueCode::reaction_invalid, kError, at + ".blend"}}},
      {R"({"on":"while","signal":"is_sneaking","speed":0})", std::nullopt,
       {{IssueCode::reaction_invalid, kError, at + ".speed", {}, {{"value", 0}}}},
       {{IssueCode::reaction_invalid, kError, at + ".speed", {}, {{"value", 0}}}}},
      // Finite as a double, infinite as a float.
      {R"({"on":"while","signal":"is_sneaking","speed":1e39})", std::nullopt,
       {{IssueCode::reaction_invalid, kError, at + ".speed", {}, {{"value", 1e39}}}},
       {{IssueCode::reaction_invalid, kError, at + ".speed", {}, {{"value", 1e39}}}}},
      // clang-format on
  };
  for (const Case& c : cases) {
    // Both modes are checked against the same expected reaction, because the mode may change the
    // issues but must not change what a bundle does.
    for (const bool keep_all : {true, false}) {
      const std::string what = c.reaction + (keep_all ? " keep all" : " errors only");
      const ReadRun run = read(R"({"reactions":[)" + c.reaction + "]}", keep_all);
      // Holds one text or none, so a dropped reaction is compared with an empty list.
      std::vector<std::string> expected;
      if (c.read) expected.push_back(*c.read);
      EXPECT_EQ(describe(run.reactions), expected) << what;
      expect_issues(run.issues, keep_all ? c.keep_all : c.errors_only, what);
    }
  }
}

TEST(ReactionsSection, ReadsTheListInOrderAndAtMostThirtyTwo) {
  const std::string valid = R"({"on":"appear","play":"idle"})";
  std::string many = R"({"reactions":[)";
  // The comma goes before each element but the first, which keeps the text valid JSON and lets the
  // eight extra elements follow with a comma of their own.
  for (int i = 0; i < 32; ++i) many += (i == 0 ? "" : ",") + valid;
  many += R"(,5,5,5,5,5,5,5,5]})";  // elements 32 to 39 are never looked at
  for (const bool keep_all : {true, false}) {
    const ReadRun run = read(many, keep_all);
    // The limit cuts the list but does not refuse it: the first 32 reactions are kept in both
    // modes.
    EXPECT_EQ(run.reactions.size(), kMaxReactions);
    std::vector<ExpectedIssue> expected;
    // The overrun gives one issue for the whole list, with 32 + 8 = 40 as its count. The surplus
    // fives would be refused as elements that are not objects, so the lack of further issues shows
    // that reading stopped at the limit.
    if (keep_all) {
      expected.push_back({IssueCode::reaction_invalid,
                          kError,
                          "manifest.json#reactions",
                          {},
                          {{"count", 40}, {"limit", 32}}});
    }
    expect_issues(run.issues, expected, keep_all ? "40, keep all" : "40, errors only");
  }

  // Elements that are not objects are recorded even without keep-all, and they do not stop the
  // ones after them. The issues use the positions 0 and 2 from the manifest, while the two good
  // reactions close up in the result.
  const ReadRun mixed = read(
      R"({"reactions":[5,{"on":"appear","effect":"sparkle"},[],{"on":"equip","effect":"burst"}]})",
      false);
  EXPECT_EQ(describe(mixed.reactions),
            (std::vector<std::string>{
                "on 0 signal 255 speed - play - colorway - effect 1 blend 0 restart 0",
                "on 0 signal 254 speed - play - colorway - effect 0 blend 0 restart 0"}));
  expect_issues(mixed.issues,
                {{IssueCode::reaction_invalid, kError, "manifest.json#reactions.0"},
                 {IssueCode::reaction_invalid, kError, "manifest.json#reactions.2"}},
                "elements that are not objects");

  for (const bool keep_all : {true, false}) {
    // A value that is not an array is an error in both modes, even if it looks like a single
    // reaction.
    const ReadRun object = read(R"({"reactions":{"on":"appear"}})", keep_all);
    EXPECT_TRUE(object.reactions.empty());
    expect_issues(object.issues, {{IssueCode::reaction_invalid, kError, "manifest.json#reactions"}},
                  "not an array");
    // Leaving the member out is valid and gives no issue.
    const ReadRun none = read(R"({"other":[]})", keep_all);
    EXPECT_TRUE(none.reactions.empty());
    EXPECT_TRUE(none.issues.empty());
  }
}

// A 2x2 RGBA image.
std::string small_png() {
  // Color type 6 is RGBA with four bytes per pixel, so 2 x 2 pixels take 16 bytes. All are 0x7f,
  // which makes the decoded result easy to compare.
  return testing::build_png(
      {.width = 2, .height = 2, .color_type = 6, .pixels = std::string(16, '\x7f')});
}

// An oggenc-made sound (tests/data/effects/ogg/make_fixtures.sh).
std::string ogg_file() {
  const std::string path =
      std::string(BRISKLUME_TEST_DATA_DIR) + "/effects/ogg/stereo_48000_2_5s.ogg";
  // Binary mode keeps the bytes as they are on platforms that would otherwise translate line
  // endings.
  std::ifstream in(path, std::ios::binary);
  // Marks the test as failed but goes on. A fatal assertion cannot be used here, since those need
  // a function that returns void.
  if (!in) ADD_FAILURE() << "no fixture " << path;
  // Stream buffer iterators copy raw bytes, whereas formatted input would skip those that look
  // like white space.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(BundleEffects, LoadsEffectsAndReactionsIntoTheBundle) {
  // "join" comes before "burst", and the manifest's order gives the positions, so "burst" is
  // effect 1 here although it is 0 in the fixture list above. Two trails share one image, and the
  // third names a file that is not a PNG.
  const std::string members = R"(
      "requires":["effects","particles","trails","sounds","palettes"],
      "palettes":true,
      "sounds":{"ding":{}},
      "effects":{"join":{"sound":"ding"},"burst":{"vanilla":"flame"}},
      "trails":[{"texture":"trail"},{"texture":"trail","fade":2},{"texture":"broken"}],
      "reactions":[{"on":"equip","effect":"burst"},{"on":"appear","palette":"winter"},
                   {"on":"while","signal":"is_sneaking","speed":0.5}])";
  const std::string sound = ogg_file();
  const BundleParseResult result = parse_bundle(
      {{"manifest.json", manifest("effect", members)},
       {"palettes.json",
        R"({"slots":[{"id":"main","ramp":["#000000"]}],"colorways":{"winter":{"main":["#FFFFFF"]}}})"},
       {"sounds/ding.ogg", sound},
       {"textures/trail.png", small_png()},
       {"textures/broken.png", "not a png"}},
      true);
  const CosmeticBundle* bundle = bundle_of(result);
  // The errors checked below do not prevent a bundle from being returned. The assertion guards the
  // uses of the pointer that follow.
  ASSERT_TRUE(bundle);
  // The bundle uses reactions and the join event without requiring them; the broken trail
  // image is reported where it is decoded.
  const std::vector<Issue>& issues = issues_of(result);
  // Asserted because the next lines index the issues. The image error comes before the capability
  // errors, which are expected last.
  ASSERT_EQ(issues.size(), 3u);
  // Just the path is checked, so the test does not depend on how the decoder words its error.
  EXPECT_EQ(issues[0].path, "textures/broken.png");
  expect_issues(
      {issues[1], issues[2]},
      {{IssueCode::manifest, kError, "manifest.json#requires", {{"capability", "reactions"}}},
       {IssueCode::manifest, kError, "manifest.json#requires", {{"capability", "events"}}}},
      "capabilities");
  // The list is derived from the content of the bundle, not copied from "requires". That is why it
  // holds "reactions" and "events", the two that the manifest left out.
  EXPECT_EQ(derive_capabilities(*bundle),
            (std::vector<std::string>{"effects", "particles", "trails", "sounds", "reactions",
                                      "palettes", "events"}));

  ASSERT_EQ(bundle->effects.named.size(), 2u);
  // "winter" is 0 here because the bundle's own palettes define it as the first colorway, unlike
  // in the fixture palette.
  EXPECT_EQ(describe(bundle->reactions),
            (std::vector<std::string>{
                "on 0 signal 254 speed - play - colorway - effect 1 blend 0 restart 0",
                "on 0 signal 255 speed - play - colorway 0 effect - blend 0 restart 0",
                "on 2 signal 0 speed 0.5 play - colorway - effect - blend 0 restart 0"}));

  // The sound is kept as its original file bytes, so it must equal the fixture byte for byte.
  ASSERT_EQ(bundle->sound_data.size(), 1u);
  EXPECT_EQ(std::string(bundle->sound_data[0].begin(), bundle->sound_data[0].end()), sound);

  // There is one texture for each trail, in manifest order, and neither the shared image nor the
  // broken one changes that count.
  ASSERT_EQ(bundle->effect_textures.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    const EffectTexture& texture = bundle->effect_textures[i];
    EXPECT_EQ(texture.path, "textures/trail.png") << i;
    EXPECT_EQ(texture.width, 2u) << i;
    EXPECT_EQ(texture.height, 2u) << i;
    // Asserted before the pixels are dereferenced on the next line.
    ASSERT_TRUE(texture.pixels) << i;
    EXPECT_EQ(*texture.pixels, std::vector<std::uint8_t>(16, 0x7f)) << i;
    EXPECT_FALSE(texture.indices) << i;
  }
  // Both trails name the same image, so they must end up with equal pixels; "fade" has no bearing
  // on the texture.
  EXPECT_EQ(bundle->effect_textures[0].pixels, bundle->effect_textures[1].pixels);
  const EffectTexture& broken = bundle->effect_textures[2];
  EXPECT_EQ(broken.path, "textures/broken.png");
  // A failed image keeps its place at index 2, with pixels that are present but empty and a size
  // of 0 x 0. Code that walks the textures must therefore expect empty ones.
  ASSERT_TRUE(broken.pixels);
  EXPECT_TRUE(broken.pixels->empty());
  EXPECT_EQ(broken.width, 0u);
  EXPECT_EQ(broken.height, 0u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
