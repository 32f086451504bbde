// The description of a loaded bundle: the whole text of an empty bundle, the written form of the
// values with rules of their own, and the description of a complete item bundle.
#include "reports/bundle_meta_json.hpp"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/asset/asset_test_support.hpp"
#include "molang/compile.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Plain substring search, so a piece must match the written text exactly, including key order and
// the absence of spaces.
bool contains(std::string_view text, std::string_view piece) {
  return text.find(piece) != std::string_view::npos;
}

// The length is a float, so a value such as 0.1f reaches the writer already rounded to single
// precision.
Animation clip(std::string name, float length, MolangProgram start_delay) {
  Animation animation;
  animation.name = std::move(name);
  animation.animation_length = length;
  animation.start_delay = std::move(start_delay);
  return animation;
}

// Compiles with default options and drops the warnings. It yields a program that is not a plain
// constant, which the start delay rule needs as its counter-case.
MolangProgram expression(std::string_view source) {
  MolangNames names;
  std::vector<MolangWarning> warnings;
  return compile_molang(source, names, MolangOptions{}, warnings).take_program();
}

// Compares the whole text, so a new key, a changed default or a different key order fails here.
// Absent lists are written as [] and absent single values as null, which means a reader finds each
// key in any bundle.
TEST(BundleMetaJson, AnEmptyBundleWritesEveryKeyWithItsEmptyValue) {
  EXPECT_EQ(write_bundle_meta_json(CosmeticBundle{}),
            R"({"id":"","identity":"0","kind":"item","requires":[],)"
            R"("attach":{"rig":"player","bone":null,"replaces":null,"anchor":null},)"
            R"("model":null,"textures":[],"palette":{"slots":[],"colorways":[]},)"
            R"("animations":[],"clips":[],"controllers":[],"reactions":[],"spring_bones":0,)"
            R"("effects":{"particles":[],"sounds":[],"emitters":0,"emitter_vanilla":[],)"
            R"("trails":[],"named":[],"moments":[],"locators":[]},)"
            R"("pet":null,"roles":[],"rules":null,"requirement":"floor","fallback":null,)"
            R"("main":null})");
}

// One bundle holding every value whose written form has a rule of its own.
CosmeticBundle edge_bundle() {
  CosmeticBundle bundle;
  // 2^64 - 1 is beyond the integers a double holds exactly, which is why the identity is written
  // as a string.
  bundle.identity = std::numeric_limits<std::uint64_t>::max();
  bundle.kind = BundleKind::emote;
  bundle.attach.anchor = AttachSlot::tail;
  // The order of the clips matters: reactions, roles, fallback and main refer to them by index,
  // here 0 whole, 1 tenth, 2 early and 3 driven.
  bundle.animations.push_back(clip("whole", 1.0f, MolangProgram::constant(0.25)));
  bundle.animations.push_back(clip("tenth", 0.1f, MolangProgram::constant(0.0)));
  bundle.animations.push_back(clip("early", 2.0f, MolangProgram::constant(-1.0)));
  // A random call has no fixed value to report, so this delay is left out of the text, as are the
  // zero and negative ones above.
  bundle.animations.push_back(clip("driven", 2.0f, expression("math.random(1, 2)")));
  bundle.animations[1].loop = LoopMode::kHoldOnLastFrame;
  // Past the named loop modes, so the writer has no name for it and must give null.
  bundle.animations[2].loop = static_cast<LoopMode>(3);
  // play 0 resolves to the clip name "whole". colorway 4 becomes null, since this bundle has no
  // colorways.
  bundle.reactions.push_back({.speed = 0.5f,
                              .play = 0,
                              .colorway = 4,
                              .effect = std::nullopt,
                              .blend = 0.2f,
                              .restart = true,
                              .on = kReactionOnStart,
                              .signal = kReactionSignalEquip});
  CosmeticReaction owner;
  // Index 9 is past the four clips, so play is written as null and does not read outside the list.
  owner.play = 9;
  owner.on = kReactionWhile;
  // An ordinary signal is written with both its name and its index, unlike equip, whose signal is
  // null beside index 254.
  owner.signal = 5;
  bundle.reactions.push_back(owner);
  // Leaves on at its default. The text still says "appear", so that word is derived from the
  // signal.
  CosmeticReaction appear;
  appear.signal = kReactionSignalAppear;
  bundle.reactions.push_back(appear);
  // JSON has no infinity, so the second offset component is written as null while its neighbours
  // keep their numbers. Clip index 4 is one past the end and gives null as well.
  bundle.roles.push_back({.id = "a",
                          .interaction = std::nullopt,
                          .offset = {1.0f, std::numeric_limits<float>::infinity(), -0.5f},
                          .yaw = 90.0f,
                          .animation = 4});
  bundle.roles.push_back({.id = "b", .interaction = "nap", .animation = 1});
  PetSettings pet;
  pet.controllers = {"walk"};
  // The two booleans become a list of flags: nap sets neither and gives [], play sets the second
  // and gives ["b"]. That "b" is unrelated to the role of the same id, whose interaction is nap.
  pet.interactions = {{"nap", false, false}, {"play", false, true}};
  pet.archetype = static_cast<PetArchetype>(3);
  bundle.pet = pet;
  // Default rules, which the text shows as false for every permission except falling.
  bundle.rules = EmoteRules{};
  bundle.requirement = static_cast<EmoteRequirement>(3);
  // fallback 3 is the last valid clip and is written as "driven", while main 40 is out of range
  // and is written as null.
  bundle.fallback = 3;
  bundle.main = 40;
  return bundle;
}

// Looks up one fragment per rule, so a failure names the rule by its label. Fragments that end in
// a closing brace also prove that nothing follows: "loop":"hold"} shows that no start_delay was
// written.
TEST(BundleMetaJson, ValuesWithRulesOfTheirOwn) {
  const std::string text = write_bundle_meta_json(edge_bundle());
  const struct {
    const char* label;
    std::string_view piece;
    // False turns the row into a check that the piece is missing from the text.
    bool present;
  } cases[] = {
      {"identity as a string", R"("identity":"18446744073709551615")", true},
      {"kind", R"("kind":"emote")", true},
      {"tail anchor by its point name", R"("anchor":"tail"})", true},
      {"whole length, constant delay",
       R"({"name":"whole","length":1,"loop":"once","start_delay":0.25})", true},
      {"widened length, zero delay omitted",
       R"({"name":"tenth","length":0.10000000149011612,"loop":"hold"})", true},
      {"loop outside the table, negative delay omitted",
       R"({"name":"early","length":2,"loop":null})", true},
      {"expression delay omitted", R"({"name":"driven","length":2,"loop":"once"})", true},
      {"equip",
       R"({"signal":null,"signal_index":254,"on":"equip","play":"whole","restart":true,)"
       R"("blend":0.20000000298023224,"speed":0.5,"colorway":null,"effect":null})",
       true},
      {"owner signal", R"({"signal":"is_in_snow","signal_index":5,"on":"while","play":null,)",
       true},
      {"appear", R"("signal_index":255,"on":"appear")", true},
      {"role past the clips, no interaction",
       R"({"id":"a","animation":null,"offset":[1,null,-0.5],"yaw":90})", true},
      {"role with interaction", R"({"id":"b","interaction":"nap","animation":"tenth",)", true},
      {"interaction flags", R"("interactions":{"nap":[],"play":["b"]})", true},
      {"archetype outside the table", R"("pet":{"archetype":null,"leash_radius":3,"scale":1,)",
       true},
      {"rules",
       R"("rules":{"allow_walking":false,"allow_sprinting":false,"allow_crouching":false,)"
       R"("allow_falling":true,"allow_elytra_flying":false,"allow_swimming":false,)"
       R"("allow_vanilla_pose":false})",
       true},
      {"requirement outside the table and clip names",
       R"("requirement":null,"fallback":"driven","main":null})", true},
      {"absolute_head is not described", "absolute_head", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(contains(text, c.piece), c.present) << text;
  }
}

// Covers named anchors and the two ways to get null: a value outside the enum's names and no
// anchor at all.
TEST(BundleMetaJson, AnchorsOtherThanFeetUseTheirPointName) {
  const struct {
    std::optional<AttachSlot> anchor;
    std::string_view written;
  } cases[] = {{AttachSlot::feet, R"("anchor":"feet")"},
               {AttachSlot::body, R"("anchor":"body")"},
               {AttachSlot::above_head, R"("anchor":"above_head")"},
               {static_cast<AttachSlot>(10), R"("anchor":null)"},
               {std::nullopt, R"("anchor":null)"}};
  for (const auto& c : cases) {
    CosmeticBundle bundle;
    bundle.attach.anchor = c.anchor;
    // An unknown rig is written as null too. Setting it in each case shows that it does not
    // disturb the anchor beside it.
    bundle.attach.rig = 7;
    const std::string text = write_bundle_meta_json(bundle);
    EXPECT_TRUE(contains(text, c.written)) << text;
    EXPECT_TRUE(contains(text, R"("rig":null)")) << text;
  }
}

TEST(BundleMetaJson, DescribesTheCompleteItemBundle) {
  // The last argument is the identity, which comes back in the text as "12345". parsed stays a
  // named local for as long as the bundle pointer is used.
  const BundleParseResult parsed = testing::parse_bundle(testing::full_bundle_files("item"), true,
                                                         testing::kAllCapabilities, 12345);
  const CosmeticBundle* bundle = testing::bundle_of(parsed);
  // Must be an ASSERT: the pointer is dereferenced next, and EXPECT would carry on with null after
  // a failed parse.
  ASSERT_NE(bundle, nullptr);
  const std::string text = write_bundle_meta_json(*bundle);
  // Several pieces stop at a comma, which leaves the rest of that object or list unchecked. The
  // reaction piece ending in "colorway":"icy" shows a colorway index resolved to its name, the
  // counterpart of the null in the edge bundle.
  for (
      const std::string_view piece : {
          R"({"id":"frost_scarf","identity":"12345","kind":"item","requires":["controllers",)",
          R"("attach":{"rig":"player","bone":"body","replaces":null,"anchor":null})",
          R"("textures":[{"name":"frost_scarf","width":32,"height":16,"indexed":true}])",
          R"("slots":[{"id":"wool","name":"Wool","customizable":true},)"
          R"({"id":"trim","name":"Trim","customizable":false}],"colorways":["icy"]})",
          R"("controllers":["controller.animation.frost_scarf"])",
          R"({"signal":null,"signal_index":254,"on":"equip","play":null,"restart":false,)",
          R"("colorway":"icy","effect":null})",
          R"("effect":"ring"})",
          R"({"id":"chime","file":null,"vanilla":"minecraft:block.note_block.chime","volume":1,"pitch":1.5})",
          R"("trails":[{"texture":"textures/frost_trail.png"}])",
      }) {
    EXPECT_TRUE(contains(text, piece)) << piece << "\n" << text;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
