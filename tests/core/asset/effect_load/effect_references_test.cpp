// What the loader adds to a bundle's effects from its animations and controllers: rings for the
// places where they start particle effects, the moments of an effect bundle, and the keep-all
// checks of every effect reference; and reactions that play the loaded clips.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/asset/asset_test_support.hpp"
#include "core/texture/png_builder.hpp"
#include "effects/engine/effect_guard_place.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::BundleFiles;
using testing::ExpectedIssue;
using testing::kError;

// A particle effect emitted in world space unless `local`, whose particles live `lifetime`
// seconds; `emitter` replaces the instant burst.
std::string particle(
    std::string_view id, double lifetime, bool local = false,
    std::string_view emitter = R"("minecraft:emitter_rate_instant":{"num_particles":4})") {
  // The text stays open inside "components" until the return, so that the local space member can
  // still be added. std::to_string writes six decimals, so 0.5 becomes 0.500000, which is valid
  // JSON. The texture path has to match the textures/spark.png that the bundles below carry.
  std::string text =
      R"({"format_version":"1.10.0","particle_effect":{"description":{"identifier":"fx:)" +
      std::string(id) +
      R"(","basic_render_parameters":{"material":"particles_alpha","texture":"textures/spark"}},)"
      R"("components":{)" +
      std::string(emitter) + R"(,"minecraft:particle_lifetime_expression":{"max_lifetime":)" +
      std::to_string(lifetime) + "}";
  if (local) text += R"(,"minecraft:emitter_local_space":{"position":true})";
  // The three braces close "components", "particle_effect" and the document.
  return text + "}}}";
}

// An oggenc-made sound of tests/data/effects/ogg/ (see make_fixtures.sh there).
std::string ogg_file(const std::string& name) {
  std::ifstream in(std::string(BRISKLUME_TEST_DATA_DIR) + "/effects/ogg/" + name, std::ios::binary);
  // ASSERT macros need a function returning void, so a missing fixture is recorded as a failure
  // here and the test goes on with empty file contents.
  if (!in) ADD_FAILURE() << "no fixture " << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string small_png() {
  // Colour type 6 is RGBA with four bytes a pixel, so 2 * 2 pixels need exactly 16 bytes.
  return testing::build_png(
      {.width = 2, .height = 2, .color_type = 6, .pixels = std::string(16, '\x7f')});
}

// An animation document of the given members of "animations" (a JSON member list).
std::string animations(std::string_view members) {
  return R"({"format_version":"1.8.0","animations":{)" + std::string(members) + "}}";
}

// A controller document of one controller, controller.animation.fx, of the given states.
std::string controller(std::string_view states) {
  // The initial state is always "default", so the given states have to define it.
  return R"({"format_version":"1.10.0","animation_controllers":{"controller.animation.fx":)"
         R"({"initial_state":"default","states":{)" +
         std::string(states) + "}}}}";
}

// Turns a key into words so that a failed comparison shows the kind and index of the place instead
// of a packed number.
std::string anchor_text(AnchorKey key) {
  switch (key.kind()) {
    case AnchorKind::model_locator:
      return "locator " + std::to_string(key.locator_index());
    case AnchorKind::attach_point:
      return "point " + std::to_string(key.attach_index());
    case AnchorKind::none:
      break;
  }
  return "none";
}

// Each anchor slot as "KEY POINTS FLAGS".
std::vector<std::string> anchor_slots(const EffectSet& set) {
  // Keys, points and flags are parallel arrays with one element per slot. A ring of 12 points at
  // model locator 1 with flags 1 reads "locator 1 12 1".
  std::vector<std::string> slots;
  for (std::size_t i = 0; i < set.anchor_keys.size(); ++i) {
    slots.push_back(anchor_text(set.anchor_keys[i]) + " " + std::to_string(set.anchor_points[i]) +
                    " " + std::to_string(set.anchor_flags[i]));
  }
  return slots;
}

using Texts = std::vector<std::string>;

// An item whose model has the locators "tip" and "tail"; its named effects spark (world space,
// 0.5 s particles), long (0.9 s), local (local space) and mixed (a local one, then spark). The
// rings stay short so that the wearer record of the richest case fits its budget.
BundleFiles item_with_effects(std::string_view animation_members, std::string_view states) {
  // The order of the members matters to the tests. Named effects are numbered as written, from
  // spark 0 to chime 4, and the model locators follow the bones, with tip 0 before tail 1. The
  // local entries get no anchor slot, so the three world-space entries of spark, long and mixed
  // take slots 0, 1 and 2.
  const std::string members = R"(
      "requires":["controllers","effects","particles","sounds"],
      "geometry":"cape","animations":["fx"],"animationControllers":["fx"],
      "particles":["spark","long","local"],
      "sounds":{"bell":{"vanilla":"block.note_block.bell"}},
      "effects":{"spark":{"particle":"spark","locator":"tail"},"long":{"particle":"long"},
                 "local":{"particle":"local"},
                 "mixed":[{"particle":"local"},{"particle":"spark","locator":"head"}],
                 "chime":{"sound":"bell"}})";
  return {
      {"manifest.json", testing::manifest("item", members)},
      {"models/cape.geo.json",
       testing::geometry(R"({"name":"body","locators":{"tip":[0,1,0]}},)"
                         R"({"name":"tail","parent":"body","locators":{"tail":[0,0,2]}})")},
      {"particles/spark.json", particle("spark", 0.5)},
      {"particles/long.json", particle("long", 0.9)},
      {"particles/local.json", particle("local", 2.0, /*local=*/true)},
      {"textures/spark.png", small_png()},
      {"animations/fx.animation.json", animations(animation_members)},
      {"animation_controllers/fx.animation_controllers.json", controller(states)},
  };
}

// The ring sizes fit 20 points per second of particle life plus two: 0.5 s gives 12 and 0.9 s
// gives 20. A reference to a place without a slot appends one, while a reference to a place that
// has one keeps the larger ring, so long at the head lifts slot 2 from 12 to 20. A reference
// without a locator starts at the entry's own place, which already has its ring.
TEST(EffectReferenceAnchors, GiveEachPlaceThatStartsWorldSpaceParticlesARing) {
  // Slots 0..2 come from the entries: spark at the model locator tail (0.5 s: 12 points), long
  // at the feet (0.9 s: 20 points), mixed's spark at the head.
  const Texts entry_slots = {"locator 1 12 1", "point 0 20 1", "point 2 12 1"};
  const struct {
    std::string name;
    std::string events;  // the members of the animation "animation.fx.wave"
    std::string state_effects;
    Texts slots;
  } cases[] = {
      {"no references", "", "", entry_slots},
      {"animation events at a locator and an attach point",
       R"("particle_effects":{"0.5":[{"effect":"spark","locator":"tip"},)"
       R"({"effect":"long","locator":"back"}]})",
       "",
       {"locator 1 12 1", "point 0 20 1", "point 2 12 1", "locator 0 12 1", "point 5 20 1"}},
      {"a longer effect raises a shared slot",
       R"("particle_effects":{"0":{"effect":"long","locator":"head"}})",
       "",
       {"locator 1 12 1", "point 0 20 1", "point 2 20 1"}},
      {"the world-space entry of a mixed effect counts",
       R"("particle_effects":{"0":{"effect":"mixed","locator":"tip"}})",
       "",
       {"locator 1 12 1", "point 0 20 1", "point 2 12 1", "locator 0 12 1"}},
      {"skipped: no locator, local space only, sound only, no such effect or place",
       R"("particle_effects":{"0":[{"effect":"spark"},{"effect":"local","locator":"tip"},)"
       R"({"effect":"chime","locator":"tip"},{"effect":"ghost","locator":"tip"},)"
       R"({"effect":"spark","locator":"nowhere"}]},)"
       R"("sound_effects":{"0":{"effect":"chime"}})",
       "", entry_slots},
      {"controller particle effects, not sound effects",
       "",
       R"("particle_effects":[{"effect":"spark","locator":"right_hand"},{"effect":"long"}],)"
       R"("sound_effects":[{"effect":"chime","locator":"left_hand"}])",
       {"locator 1 12 1", "point 0 20 1", "point 2 12 1", "point 3 12 1"}},
  };
  for (const auto& c : cases) {
    // The fragments follow an existing member, so the comma is added only when there is something
    // after it; a trailing comma would make the JSON invalid.
    const std::string events = c.events.empty() ? "" : "," + c.events;
    const std::string state = c.state_effects.empty() ? "" : "," + c.state_effects;
    const BundleFiles files =
        item_with_effects(R"("animation.fx.wave":{"animation_length":1)" + events + "}",
                          R"("default":{"animations":["wave"])" + state + "}");
    // Keep-all is off because the skipped case refers to an effect and a place that do not exist.
    // Such references must neither add a ring nor raise an issue in this mode.
    const BundleParseResult result = testing::parse_bundle(files, /*keep_all=*/false);
    const CosmeticBundle* bundle = testing::bundle_of(result);
    ASSERT_NE(bundle, nullptr) << c.name;
    testing::expect_issues(testing::issues_of(result), std::vector<ExpectedIssue>{}, c.name);
    EXPECT_EQ(anchor_slots(bundle->effects), c.slots) << c.name;
    // The rings of the entries keep the slot numbers they were given.
    EXPECT_EQ(bundle->effects.emitters[0].anchor, 0u) << c.name;
  }
}

TEST(EffectTargets, EveryReferenceKeepsWhatItsNamesStandFor) {
  // Named effects spark 0, long 1, local 2, mixed 3, chime 4; the sound bell 0; the model
  // locators tip 0 and tail 1. Events by time: 0 spark at tip, 0 mixed at head, 0 ghost at
  // nowhere, 0.5 long, 0.5 the sound bell, 0.5 the sound chime, 1 a script.
  const std::string events = R"("animation.fx.wave":{"animation_length":2,
      "particle_effects":{"0":[{"effect":"spark","locator":"tip"},
                               {"effect":"mixed","locator":"head"},
                               {"effect":"ghost","locator":"nowhere"}],
                          "0.5":{"effect":"long"}},
      "sound_effects":{"0.5":[{"effect":"bell"},{"effect":"chime"}]},
      "timeline":{"1":"v.x = 1;"}})";
  const std::string states = R"("default":{"animations":["wave"],
      "particle_effects":[{"effect":"spark","locator":"tail"},{"effect":"nothing"}],
      "sound_effects":[{"effect":"bell","locator":"left_hand"},{"effect":"spark"}]})";
  const BundleParseResult result =
      testing::parse_bundle(item_with_effects(events, states), /*keep_all=*/false);
  const CosmeticBundle* bundle = testing::bundle_of(result);
  ASSERT_NE(bundle, nullptr);

  constexpr std::uint32_t kNone = kNoEffectTarget;
  constexpr std::uint32_t kOwnPlace = kEntryPlace;
  // The expected words are built with AnchorKey itself, so the test checks which place was chosen
  // and does not depend on how a key is packed.
  const std::uint32_t tip = AnchorKey::model_locator(0).word;
  const std::uint32_t tail = AnchorKey::model_locator(1).word;
  const std::uint32_t head = AnchorKey::attach_point(AttachSlot::head).word;
  const std::uint32_t left_hand = AnchorKey::attach_point(AttachSlot::left_hand).word;
  // A target holds a sound, a named effect and a place, in this order. The sound bell gives {0,
  // kNone, kOwnPlace}, while chime, which is no sound but a named effect, gives {kNone, 4,
  // kOwnPlace}. For ghost at nowhere neither name is found, so both indices are empty and the
  // place falls back to the entry's own.
  const std::vector<EffectTarget> event_targets = {
      {kNone, 0, tip},       {kNone, 3, head},      {kNone, kNone, kOwnPlace},
      {kNone, 1, kOwnPlace}, {0, kNone, kOwnPlace}, {kNone, 4, kOwnPlace}};
  const Animation& wave = bundle->animations.front();
  // The one event beyond the targets is the script. It has no target, and at 1 s it sorts after
  // the others, so the loop below can stop before it.
  ASSERT_EQ(wave.events.size(), event_targets.size() + 1);
  for (std::size_t i = 0; i < event_targets.size(); ++i) {
    const AnimationEvent& event = wave.events[i];
    const auto* particle = std::get_if<ParticleEffectEvent>(&event.payload);
    const auto* sound = std::get_if<SoundEffectEvent>(&event.payload);
    // The next check reads the sound payload whenever there is no particle payload, so an event of
    // another kind has to stop the test here.
    ASSERT_TRUE(particle != nullptr || sound != nullptr) << i;
    EXPECT_EQ(particle != nullptr ? particle->target : sound->target, event_targets[i]) << i;
  }

  // Particle effects come before sound effects in the state's list. The last row is a sound effect
  // that names spark, which resolves to the named effect 0 because no sound has that name.
  const std::vector<EffectTarget> state_targets = {
      {kNone, 0, tail}, {kNone, kNone, kOwnPlace}, {0, kNone, left_hand}, {kNone, 0, kOwnPlace}};
  const std::vector<StateEffect>& effects =
      bundle->controllers.controllers.front().states.front().effects;
  ASSERT_EQ(effects.size(), state_targets.size());
  for (std::size_t i = 0; i < state_targets.size(); ++i) {
    EXPECT_EQ(effects[i].target, state_targets[i]) << effects[i].effect;
  }
}

TEST(EffectReferenceChecks, ReportEveryReferenceToNothingInKeepAllModeOnly) {
  // Events by time: 0 spark at head, 0 ghost at nowhere, 0.5 the sound bell, 0.5 the sound
  // chime (a named effect), 0.5 the sound missing, 1 a script, 1.5 spark at nowhere.
  const std::string events = R"("animation.fx.wave":{"animation_length":2,
      "particle_effects":{"0":[{"effect":"spark","locator":"head"},
                               {"effect":"ghost","locator":"nowhere"}],
                          "1.5":{"effect":"spark","locator":"nowhere"}},
      "sound_effects":{"0.5":[{"effect":"bell"},{"effect":"chime"},{"effect":"missing"}]},
      "timeline":{"1":"v.x = 1;"}})";
  const std::string states = R"("default":{"animations":["wave"],
      "particle_effects":[{"effect":"spark","locator":"tip"},{"effect":"ghost"},
                          {"effect":"mixed","locator":"elbow"}],
      "sound_effects":[{"effect":"bell","locator":"nose"},{"effect":"spark"},{"effect":"hum"}]})";
  const BundleFiles files = item_with_effects(events, states);

  // The same files are parsed twice, so the mode alone makes the difference: the broken references
  // are passed over in silence and the bundle is a finished asset, or they are all reported and it
  // becomes a draft.
  const BundleParseResult quiet = testing::parse_bundle(files, /*keep_all=*/false);
  EXPECT_EQ(asset_status(quiet), AssetStatus::asset);
  testing::expect_issues(testing::issues_of(quiet), std::vector<ExpectedIssue>{}, "keep-all off");

  const BundleParseResult all = testing::parse_bundle(files, /*keep_all=*/true);
  EXPECT_EQ(asset_status(all), AssetStatus::draft);
  // The issues of a state carry the path of the state without the index of the effect, so only the
  // code and the parameter tell them apart.
  const std::string state =
      "animation_controllers/fx.animation_controllers.json#animation_controllers."
      "controller.animation.fx.default";
  // One reference can give two issues: ghost at nowhere has an unknown effect and a missing
  // locator, both under event 1. The names chime, in a sound event, and spark, in the state's
  // sound effects, are absent here because a sound effect may also name a named effect.
  testing::expect_issues(
      testing::issues_of(all),
      {
          {IssueCode::effect_event_unknown,
           kError,
           "animations.animation.fx.wave.1",
           {{"effect", "ghost"}}},
          {IssueCode::locator_missing,
           kError,
           "animations.animation.fx.wave.1",
           {{"locator", "nowhere"}}},
          {IssueCode::effect_event_unknown,
           kError,
           "animations.animation.fx.wave.4",
           {{"effect", "missing"}}},
          {IssueCode::locator_missing,
           kError,
           "animations.animation.fx.wave.6",
           {{"locator", "nowhere"}}},
          {IssueCode::effect_event_unknown, kError, state, {{"effect", "ghost"}}},
          {IssueCode::locator_missing, kError, state, {{"locator", "elbow"}}},
          {IssueCode::locator_missing, kError, state, {{"locator", "nose"}}},
          {IssueCode::effect_event_unknown, kError, state, {{"effect", "hum"}}},
      },
      "keep-all on");
}

// An effect bundle with the named effects of `effects` (a JSON member list) and the animation
// members `clips`. The particles live 1 s: "glow" emits steadily for 0.5 s, "burst" once,
// "loop" until told to stop.
testing::BundleFiles effect_bundle(std::string_view effects, std::string_view clips) {
  std::string members = R"("requires":["effects","particles","sounds","events"],
      "particles":["glow","burst","loop"],
      "sounds":{"bell":{"vanilla":"block.note_block.bell","pitch":2},"ding":{}},
      "effects":{)" + std::string(effects) +
                        "}";
  // The manifest lists the animation file only when there are clips, and the same test further
  // down adds the file itself. The two have to agree, or the manifest would name a file that the
  // bundle lacks.
  if (!clips.empty()) members += R"(,"animations":["fx"])";
  // The manifest has to stay the first file, because a test below replaces it through index 0.
  BundleFiles files = {
      {"manifest.json", testing::manifest("effect", members)},
      {"particles/glow.json",
       particle("glow", 1.0, false,
                R"("minecraft:emitter_rate_steady":{"spawn_rate":2,"max_particles":4},)"
                R"("minecraft:emitter_lifetime_once":{"active_time":0.5})")},
      {"particles/burst.json",
       particle("burst", 1.0, false,
                R"("minecraft:emitter_rate_instant":{"num_particles":2},)"
                R"("minecraft:emitter_lifetime_once":{"active_time":0.1})")},
      {"particles/loop.json", particle("loop", 1.0)},
      {"textures/spark.png", small_png()},
      {"sounds/ding.ogg", ogg_file("stereo_48000_2_5s.ogg")},
  };
  if (!clips.empty()) files.push_back({"animations/fx.animation.json", animations(clips)});
  return files;
}

std::string describe(const EffectMoment& moment) {
  std::string text = moment.name + " ";
  text += moment.has_clip != 0 ? "clip " + std::to_string(moment.clip) : "no clip";
  char seconds[32];
  // Four significant digits hide float rounding, so 1.22 prints as 1.22, and whole seconds print
  // without decimals.
  std::snprintf(seconds, sizeof seconds, " %.4g", moment.seconds);
  return text + seconds;
}

// A moment lasts as long as the longest of its entries, its clip and what the clip's events start,
// with the start delay added, and is cut to 3 s. A sound of 2.5 s started at 0.5 s after a delay
// of 0.25 s makes 3.25 s, so the moment says 3 and the effect is reported. A chime of 0.22 s
// started at 1 s gives 1.22 s, although its clip is only 0.5 s long.
TEST(EffectMoments, MeasureEachEventEffectWithItsClip) {
  // The last cases deal with the choice of the clip. The first clip stands in for a missing one
  // only if it does not loop and no clip is named after an event effect: with "join" beside it,
  // "fall" no longer serves "death". Anything without a known end counts as too long, and an
  // effect such as "burst", whose name is no event, gets no moment.
  const struct {
    std::string name;
    std::string effects;
    std::string clips;
    Texts moments;
    Texts too_long;  // the named effects reported as longer than 3 s
  } cases[] = {
      {"the clip named after the effect",
       R"("join":{"particle":"burst"})",
       R"("animation.fx.join":{"animation_length":1.5,"start_delay":0})",
       {"join clip 0 1.5"},
       {}},
      {"entries outlast the clip: a steady emitter lives its particles and its active time",
       R"("join":[{"particle":"burst"},{"particle":"glow"}])",
       R"("animation.fx.join":{"animation_length":1})",
       {"join clip 0 1.5"},
       {}},
      {"the start delay and what the events start",
       R"("respawn":{"vanilla":"flame"},"chime":{"sound":"bell"})",
       R"("animation.fx.respawn":{"animation_length":1,"start_delay":"0.25",)"
       R"("sound_effects":{"1":{"effect":"bell"},"0.5":{"effect":"ding"}}})",
       // bell at pitch 2 lasts 0.22 s; ding (2.5 s) from 0.5 s, plus the delay: 3.25 s.
       {"respawn clip 0 3"},
       {"respawn"}},
      {"the named effect a sound event names",
       R"("kill":{"vanilla":"flame"},"chime":{"sound":"bell"})",
       R"("animation.fx.kill":{"animation_length":0.5,"sound_effects":{"1":{"effect":"chime"}}})",
       {"kill clip 0 1.22"},
       {}},
      {"no clip named after an event effect: the first clip unless it loops",
       R"("death":{"vanilla":"flame"},"kill":{"particle":"burst"})",
       R"("animation.fx.fall":{"animation_length":2})",
       {"death clip 0 2", "kill clip 0 2"},
       {}},
      {"a looping first clip gives no clip",
       R"("death":{"particle":"burst"})",
       R"("animation.fx.fall":{"animation_length":2,"loop":true})",
       {"death no clip 1"},
       {}},
      {"a clip named after another event effect is no fallback",
       R"("death":{"particle":"burst"})",
       R"("animation.fx.fall":{"animation_length":2},"animation.fx.join":{"animation_length":2})",
       {"death no clip 1"},
       {}},
      {"a looping clip, a start delay without bound, an endless emitter",
       R"("join":{"vanilla":"flame"},"kill":{"vanilla":"flame"},"death":{"particle":"loop"})",
       R"("animation.fx.join":{"loop":true},)"
       R"("animation.fx.kill":{"start_delay":"variable.delay"})",
       {"join clip 0 3", "kill clip 1 3", "death no clip 3"},
       {"join", "kill", "death"}},
      {"no animations and other names",
       R"("join":{"sound":"ding"},"burst":{"sound":"ding"})",
       "",
       {"join no clip 2.5"},
       {}},
  };
  for (const auto& c : cases) {
    // Keep-all mode returns the bundle along with its issues, so the shortened moment and the
    // report about it can be checked from one parse.
    const BundleParseResult result =
        testing::parse_bundle(effect_bundle(c.effects, c.clips), /*keep_all=*/true);
    const CosmeticBundle* bundle = testing::bundle_of(result);
    ASSERT_NE(bundle, nullptr) << c.name;
    Texts moments;
    for (const EffectMoment& moment : bundle->effects.moments) moments.push_back(describe(moment));
    EXPECT_EQ(moments, c.moments) << c.name;
    std::vector<ExpectedIssue> expected;
    for (const std::string& effect : c.too_long) {
      // The path names the effect in the manifest and not the clip, even where the clip is what
      // makes it too long.
      expected.push_back({IssueCode::effect_too_long,
                          kError,
                          "manifest.json#effects." + effect,
                          {},
                          {{"limit", 3.0}}});
    }
    std::vector<Issue> issues = testing::issues_of(result);
    // Only the length check matters here, so a case may raise issues of other kinds without
    // failing.
    std::erase_if(issues,
                  [](const Issue& issue) { return issue.code != IssueCode::effect_too_long; });
    testing::expect_issues(issues, expected, c.name);
  }
}

TEST(EffectMoments, OnlyEffectBundlesHaveThem) {
  // The clip lasts 9 s, three times the limit, so an effect bundle with these files would be
  // reported. Any moment or issue found below would mean that the bundle type was ignored.
  BundleFiles files = effect_bundle(R"("join":{"particle":"burst"})",
                                    R"("animation.fx.join":{"animation_length":9})");
  // Only the manifest changes, from an effect to an item; the clip and the particle files stay as
  // they were.
  files[0].second = testing::manifest(
      "item", R"("requires":["effects","particles","sounds","events"],"particles":["burst"],)"
              R"("effects":{"join":{"particle":"burst"}},"animations":["fx"])");
  const BundleParseResult result = testing::parse_bundle(files, /*keep_all=*/true);
  const CosmeticBundle* bundle = testing::bundle_of(result);
  ASSERT_NE(bundle, nullptr);
  EXPECT_TRUE(bundle->effects.moments.empty());
  for (const Issue& issue : testing::issues_of(result)) {
    EXPECT_NE(issue.code, IssueCode::effect_too_long);
  }
}

TEST(BundleReactions, PlayTheLoadedClipsOfTheBundle) {
  // The clips load in file order as idle 0, flap 1 and wave 2. One reaction gives the full clip
  // name, one the short name "wave", and the third a clip that does not exist.
  const std::string members = R"("requires":["reactions"],"geometry":"cape",
      "animations":["moves"],
      "reactions":[{"on":"equip","play":"animation.cape.flap"},{"on":"appear","play":"wave"},
                   {"signal":"is_sneaking","on":"start","play":"animation.cape.nothing"}])";
  const BundleFiles files = {
      {"manifest.json", testing::manifest("item", members)},
      {"models/cape.geo.json", testing::geometry(R"({"name":"body"})")},
      {"animations/moves.animation.json",
       animations(R"("animation.cape.idle":{"loop":true},"animation.cape.flap":{},)"
                  R"("animation.cape.wave":{})")},
  };
  const BundleParseResult result = testing::parse_bundle(files, /*keep_all=*/true);
  const CosmeticBundle* bundle = testing::bundle_of(result);
  ASSERT_NE(bundle, nullptr);
  ASSERT_EQ(bundle->animations.size(), 3u);
  // The reaction with the missing clip is dropped, so two of three remain. Its issue still uses
  // the position in the manifest, reactions.2, and not an index into the shortened list.
  ASSERT_EQ(bundle->reactions.size(), 2u);
  // Index 0 would be the idle clip, so a play index that was never resolved and stayed at zero
  // would fail here.
  EXPECT_EQ(bundle->reactions[0].play, 1u);
  EXPECT_EQ(bundle->reactions[1].play, 2u);
  testing::expect_issues(testing::issues_of(result),
                         {{IssueCode::reaction_missing,
                           kError,
                           "manifest.json#reactions.2.play",
                           {{"play", "animation.cape.nothing"}}}},
                         "reactions");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
