// A whole nameplate with every kind of layer, animation and setting, read through the manifest
// reader, and the index walk that checks every index of the bundle against its own lists.
#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "container/bundle_files.hpp"
#include "support/nameplate_index_walk.hpp"
#include "support/nameplate_zip_builder.hpp"
#include "util/owner_query.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::kRealisticNameplate;
using testing::NameplateZipRead;

// Every issue as "code at path", one a line, for the message of a failed expectation.
std::string describe(const std::vector<Issue>& issues) {
  // An empty list gives an empty text, so a message adds nothing when there is nothing to tell.
  std::string text;
  for (const Issue& issue : issues) {
    text += std::string(issue_code_name(issue.code)) + " at " + issue.path + "\n";
  }
  return text;
}

// The same for the faults of the index walk, which are already whole sentences and need only a
// line each.
std::string describe(const std::vector<std::string>& faults) {
  std::string text;
  for (const std::string& fault : faults) text += fault + "\n";
  return text;
}

// Tells layers apart by the type their content variant holds, so Content must be one of its
// alternatives or this does not compile.
template <class Content>
std::size_t count_layers(const NameplateBundle& bundle) {
  return static_cast<std::size_t>(std::count_if(
      bundle.layers.begin(), bundle.layers.end(),
      [](const NameplateLayer& layer) { return std::holds_alternative<Content>(layer.content); }));
}

// Layers refer to each other by position, and looking it up by id keeps the tests independent of
// the order in the manifest. An id that is not found gives the number of layers, one past the
// last, for which at() throws.
std::size_t layer_position(const NameplateBundle& bundle, const std::string& id) {
  const auto found = std::find_if(bundle.layers.begin(), bundle.layers.end(),
                                  [&](const NameplateLayer& layer) { return layer.id == id; });
  return static_cast<std::size_t>(found - bundle.layers.begin());
}

// The reference points into the bundle and is valid only as long as its list of variants is
// unchanged. An unknown key throws, which fails the test with the key in the message.
const NameplateVariant& variant(const NameplateBundle& bundle, const std::string& key) {
  const auto found =
      std::find_if(bundle.variants.begin(), bundle.variants.end(),
                   [&](const NameplateVariant& variant) { return variant.key == key; });
  if (found == bundle.variants.end()) throw std::runtime_error("no variant " + key);
  return *found;
}

// A schedule counts by its events, not as one: two schedules of 3 and 2 events add 5. The 1 stands
// for the loop, which every bundle has as a single member outside the lists.
std::size_t animation_count(const NameplateAnimations& animations) {
  std::size_t events = 0;
  for (const NameplateSchedule& schedule : animations.schedules) events += schedule.events.size();
  return 1 + events + animations.reactions.size() + animations.one_shots.size();
}

// Compares the amount of each kind of content with kRealisticNameplate, so adding a part to the
// zip means raising the matching count there.
TEST(RealisticNameplate, ReadsWithoutIssuesInBothReportModesAndHoldsEveryPart) {
  const std::vector<std::uint8_t> zip = testing::realistic_nameplate_zip();
  // A report that keeps all issues and one that does not must agree on a nameplate without any,
  // and both have to give a full bundle.
  for (const bool keep_all : {false, true}) {
    const std::string what = keep_all ? "keep all" : "errors";
    NameplateZipRead read(zip, keep_all);
    // Looked at before the bundle, so that a failed read shows its issues and not just that the
    // bundle is missing.
    EXPECT_TRUE(read.context.report().issues().empty()) << what << "\n"
                                                        << describe(read.context.report().issues());
    // Stops the test when nothing was read, as the next line dereferences the bundle.
    ASSERT_TRUE(read.bundle) << what;
    const NameplateBundle& bundle = *read.bundle;
    EXPECT_EQ(bundle.layers.size(), kRealisticNameplate.layers) << what;
    EXPECT_EQ(count_layers<BodyLayer>(bundle), kRealisticNameplate.body_layers) << what;
    EXPECT_EQ(count_layers<SpriteLayer>(bundle), kRealisticNameplate.sprite_layers) << what;
    EXPECT_EQ(count_layers<EmitterLayer>(bundle), kRealisticNameplate.emitter_layers) << what;
    EXPECT_EQ(count_layers<MaterialLayer>(bundle), kRealisticNameplate.material_layers) << what;
    EXPECT_EQ(bundle.materials.size(), kRealisticNameplate.materials) << what;
    EXPECT_EQ(bundle.textures.size(), kRealisticNameplate.textures) << what;
    EXPECT_EQ(bundle.sprites.size(), kRealisticNameplate.sprites) << what;
    EXPECT_EQ(bundle.flags.size(), kRealisticNameplate.flags) << what;
    EXPECT_EQ(bundle.groups.size(), kRealisticNameplate.groups) << what;
    EXPECT_EQ(bundle.variants.size(), kRealisticNameplate.variants) << what;
    EXPECT_EQ(bundle.params.size(), kRealisticNameplate.params) << what;
    EXPECT_EQ(animation_count(bundle.animations), kRealisticNameplate.animations) << what;
    EXPECT_EQ(bundle.animations.schedules.size(), kRealisticNameplate.schedules) << what;
    EXPECT_EQ(bundle.animations.reactions.size(), kRealisticNameplate.reactions) << what;
    EXPECT_EQ(bundle.animations.one_shots.size(), kRealisticNameplate.one_shots) << what;
    // Matching counts do not show that the parts point at each other correctly. The walk follows
    // each index and returns one text for each that is wrong, so an empty list is the goal.
    EXPECT_EQ(testing::nameplate_index_faults(bundle), std::vector<std::string>{})
        << what << "\n"
        << describe(testing::nameplate_index_faults(bundle));
    // Nothing is left unread either.
    EXPECT_TRUE(close_load_context(std::move(read.container)).empty()) << what;
  }
}

// Picks values from each part of the bundle and compares them with what the nameplate's files say.
// Positions are looked up by id, and assertions guard each index before it is followed.
TEST(RealisticNameplate, HoldsTheValuesItsFilesWrite) {
  NameplateZipRead read(testing::realistic_nameplate_zip(), false);
  ASSERT_TRUE(read.bundle);
  const NameplateBundle& bundle = *read.bundle;
  EXPECT_EQ(bundle.id, "aurora");
  EXPECT_EQ(bundle.phase, PlatePhase::per_player);
  EXPECT_EQ(bundle.fps, 12);
  EXPECT_EQ(bundle.loop_frames, 60);

  // "night": its colorway, the star drawn where the walker was, the embers hidden, a flag.
  const NameplateVariant& night = variant(bundle, "night");
  // The index on the next line has a meaning only when the colorway is in use.
  ASSERT_TRUE(night.colors.colorway.use);
  EXPECT_EQ(bundle.palettes.colorways.at(night.colors.colorway.index).name, "night");
  const std::size_t star = layer_position(bundle, "star");
  const std::size_t walker = layer_position(bundle, "walker");
  const std::size_t embers = layer_position(bundle, "embers");
  // A variant has one slot for each layer of the bundle, found by that layer's position. The slot
  // says which layer is drawn there, so the star's slot holding the walker's position puts the
  // walker in the star's place in the order.
  EXPECT_EQ(night.layers.at(star).layer, walker);
  EXPECT_EQ(night.layers.at(embers).shown, 0);
  ASSERT_TRUE(night.flag);
  EXPECT_EQ(bundle.flags.at(*night.flag).id, "pride");
  EXPECT_EQ(night.params, (std::vector<double>{2, 0.5}));
  // Its tones are the night colorway's: primary's first tone, then accent's first.
  EXPECT_EQ(night.colors.tones.at(0), 0xFF101820u);
  // The tones of all slots lie in one flat list with kTonesPerSlot places for each. Slot 0 is
  // primary and starts at 0; slot 1 is accent and starts at kTonesPerSlot, even if primary uses
  // fewer tones than that.
  EXPECT_EQ(night.colors.tones.at(kTonesPerSlot), 0xFF401010u);
  EXPECT_FALSE(variant(bundle, "plain").owns_background);
  EXPECT_TRUE(variant(bundle, "mono").owns_background);

  // Groups nest: shine under fx under front.
  ASSERT_EQ(bundle.groups.size(), 3u);
  // A parent is a position in this same list: "front" at 0 has none, the group at 1 names 0 and
  // the one at 2 names 1.
  EXPECT_EQ(bundle.groups[0].id, "front");
  EXPECT_EQ(bundle.groups[0].parent, std::nullopt);
  EXPECT_EQ(bundle.groups[1].parent, std::optional<std::uint8_t>(0));
  EXPECT_EQ(bundle.groups[2].parent, std::optional<std::uint8_t>(1));
  // Members are held as layer positions in one byte each, hence the casts.
  EXPECT_EQ(bundle.groups[1].layers,
            (std::vector<std::uint8_t>{static_cast<std::uint8_t>(layer_position(bundle, "sparks")),
                                       static_cast<std::uint8_t>(embers)}));

  // Masks: the trim clipped to the plate's fill, the glow masked by the plate, the sheen by
  // the name.
  const std::size_t plate = layer_position(bundle, "plate");
  // A mask is a mode and the position of the layer it uses. Mode 1 clips to the plate's fill, and
  // mode 0, used by the glow below, masks by the plate.
  EXPECT_EQ(bundle.layers.at(layer_position(bundle, "trim")).mask,
            (LayerMask{1, static_cast<std::uint8_t>(plate)}));
  EXPECT_EQ(bundle.layers.at(layer_position(bundle, "glow")).mask,
            (LayerMask{0, static_cast<std::uint8_t>(plate)}));
  // Mode 2 masks by the name, which is no layer, so only the mode is compared and the index is
  // left out.
  EXPECT_EQ(bundle.layers.at(layer_position(bundle, "sheen")).mask.mode, 2);

  // The letter program of the bundle's text, and another one for "day".
  ASSERT_TRUE(bundle.text.letter_program);
  EXPECT_EQ(bundle.text.mode, TextMode::motion);
  // The text holds a position in the bundle's list of programs. That list also has programs of
  // other kinds, so a valid position alone would not prove that it is a letter program.
  EXPECT_EQ(bundle.expression_programs.at(*bundle.text.letter_program).kind,
            ProgramKind::letter_expr);
  const NameplateVariant& day = variant(bundle, "day");
  ASSERT_TRUE(day.text.letter_program);
  // The positions differ, so "day" has a program of its own and does not fall back to the
  // bundle's.
  EXPECT_NE(*day.text.letter_program, *bundle.text.letter_program);

  // The bundle's own text and badge colours, which no default variant holds beside "variants".
  const TextColorSettings& text = bundle.text_colors;
  // Both candidates are read by position below, which needs exactly these two.
  ASSERT_EQ(text.candidates.size(), 2u);
  // tone_color_ref takes the slot and then the tone, both counted from 0, so "primary[3]" is slot
  // 0, tone 3.
  EXPECT_EQ(text.candidates[0], tone_color_ref(0, 3));  // "primary[3]"
  ASSERT_EQ(text.candidates[1] >> 28, 1u);              // "#ffffff", a literal colour
  // The top four bits of a reference tell its sort and the lower 28 hold a position. For a literal
  // colour the position is in bundle.colors: 0x10000001 would be sort 1 and entry 1.
  EXPECT_EQ(bundle.colors.at(text.candidates[1] & 0x0FFFFFFFu), 0xFFFFFFFFu);
  EXPECT_EQ(text.color.kind, 1u);  // "auto"
  EXPECT_EQ(text.shadow.kind, 1u);
  EXPECT_EQ(text.outline.kind, 0u);
  EXPECT_TRUE(text.backdrop_hint.empty());
  EXPECT_EQ(bundle.badge_colors.decoration, 3u);  // "outline"
  // Slot 1 is accent, so this is accent's first tone.
  EXPECT_EQ(bundle.badge_colors.decoration_color, std::optional<ColorRef>(tone_color_ref(1, 0)));
  EXPECT_EQ(bundle.badge_colors.tint, std::nullopt);
  EXPECT_TRUE(bundle.badge_colors.candidates.empty());
  // "night" writes only the text colour and "day" only the badge tint: every other colour is the
  // bundle's, its lists the bundle's own.
  const NameplateVariant& night_text = variant(bundle, "night");
  // Kind 2 differs from the bundle's "auto", which is kind 1, so the variant's own colour has
  // replaced it.
  EXPECT_EQ(night_text.colors.text.color.kind, 2u);
  // Asks whether both lists are the same storage, which is stronger than equal elements: a variant
  // that does not write the list must not get a copy of it.
  EXPECT_TRUE(night_text.colors.text.candidates.shares_with(text.candidates));
  EXPECT_EQ(night_text.colors.text.shadow.kind, text.shadow.kind);
  // Slot 2 has two tones, so tone 1 is its last one.
  EXPECT_EQ(day.colors.badge.tint, std::optional<ColorRef>(tone_color_ref(2, 1)));
  EXPECT_EQ(day.colors.badge.decoration_color, bundle.badge_colors.decoration_color);
  EXPECT_TRUE(day.colors.text.candidates.shares_with(text.candidates));

  // The sheen samples the bundle's one texture, a 4 x 4 picture.
  const auto& sheen =
      std::get<MaterialLayer>(bundle.layers.at(layer_position(bundle, "sheen")).content);
  // Guards the position 0 used on the next line, and at() checks the material's own index before
  // it is used unchecked there.
  ASSERT_EQ(bundle.materials.at(sheen.material).textures.size(), 1u);
  EXPECT_EQ(bundle.materials[sheen.material].textures[0].source,
            (MaterialTexture{BundleTextureIndex{0}}.source));
  EXPECT_EQ(bundle.textures.at(0).width, 4u);
  // Four bytes for each pixel: 4 * 4 * 4 is 64.
  EXPECT_EQ(bundle.textures.at(0).rgba.size(), 64u);

  // Animations: the schedules in order of their ids, a reaction's tracks, an equip one-shot.
  ASSERT_EQ(bundle.animations.schedules.size(), 2u);
  // Only the first id is compared here; the event counts, 3 and then 2, tell the two schedules
  // apart.
  EXPECT_EQ(bundle.animations.schedules[0].id, "idle");
  EXPECT_EQ(bundle.animations.schedules[0].events.size(), 3u);
  EXPECT_EQ(bundle.animations.schedules[1].events.size(), 2u);
  const NameplateReaction& burning = bundle.animations.reactions.at(2);
  EXPECT_EQ(burning.animation.name, "burning");
  EXPECT_EQ(burning.animation.tracks.size(), 1u);
  EXPECT_EQ(burning.animation.palette_tracks.size(), 1u);
  EXPECT_EQ(burning.animation.length, 60);
  EXPECT_EQ(bundle.animations.one_shots.at(0).trigger, OneShotTrigger::equip);
  EXPECT_EQ(bundle.animations.one_shots.at(0).animation.length, 40);

  // Nine one-shots are planned as eight; bursts in two one-shots and two reactions; speeds in
  // two reactions and two one-shots, one of them fired by equipping.
  EXPECT_EQ(bundle.record_counts.one_shots, 8u);
  // Two for each of the two reactions and two for each one-shot, 4 + 18 = 22. All nine one-shots
  // count here, not just the eight planned.
  EXPECT_EQ(bundle.record_counts.time_slots, 2u * 2 + 9u * 2);
  EXPECT_EQ(bundle.record_counts.value_slots, 2u * 4 + 1);
  // One bit for each of the eight layers, a rule the index walk checks as well.
  EXPECT_EQ(bundle.record_counts.flag_bits, 8u);
  // The fixed part, the glow (one palette tone group), the sheen twice (mirrored), 2 per layer.
  EXPECT_EQ(bundle.max_out_words, 6408u + (69 + 64) + 2 * 69 + 2 * 8 + 212);
  // The widths of the whole bundle in one list, strictly rising and so without repeats. The index
  // walk refuses any other order.
  EXPECT_EQ(bundle.breakpoints, (std::vector<std::int32_t>{16, 24, 40, 80, 200}));
  // The order matters as much as the names: the walk expects the order of the capability table,
  // and two names swapped would be a fault.
  EXPECT_EQ(bundle.required,
            (std::vector<std::string>{"nameplate", "nameplate_materials", "nameplate_flags",
                                      "nameplate_particles", "nameplate_paths", "nameplate_letters",
                                      "nameplate_reactions", "nameplate_one_shots",
                                      "nameplate_schedules", "nameplate_palette_animation",
                                      "nameplate_masks", "nameplate_body_art"}));
}

// The list with element `index` replaced: the lists of a bundle are shared and never change, so a
// test breaks one by putting another in its place.
SharedList<ColorRef> changed_at(const SharedList<ColorRef>& list, std::size_t index,
                                ColorRef value) {
  // Works on a copy, so whoever else holds the old list keeps it unchanged. at() throws for an
  // index past the end, so a test cannot silently change nothing.
  std::vector<ColorRef> changed(list.begin(), list.end());
  changed.at(index) = value;
  return changed;
}

// A copy of the realistic bundle that a test may break.
NameplateBundle realistic_copy() {
  // The read lives only inside this function, so the bundle is returned by value.
  NameplateZipRead read(testing::realistic_nameplate_zip(), false);
  // Throws because the fatal assertions of GoogleTest can only be used in functions that return
  // void.
  if (!read.bundle) throw std::runtime_error("the realistic nameplate did not read");
  return *read.bundle;
}

// One way to break a bundle and the fault the walk has to answer with.
struct Corruption {
  const char* what;
  // Changes the bundle it is given in place. The test hands each one its own copy.
  std::function<void(NameplateBundle&)> corrupt;
  // The full text, path and numbers included, so rewording a message in the walk means changing it
  // here too.
  std::string fault;
};

// Breaks one thing at a time in a bundle that is otherwise correct and expects the walk to name
// exactly that place.
TEST(NameplateIndexWalk, FindsEveryIndexThatLeavesTheBundle) {
  const NameplateBundle pristine = realistic_copy();
  // If the untouched bundle had faults of its own, a fault found later might not come from the
  // change, so the test ends here.
  ASSERT_EQ(testing::nameplate_index_faults(pristine), std::vector<std::string>{});
  const std::size_t star = layer_position(pristine, "star");
  const std::size_t sparks = layer_position(pristine, "sparks");
  const std::size_t glow = layer_position(pristine, "glow");
  // Paths in the faults contain the layer's position, so they are built from the positions looked
  // up above and not written out.
  const std::string star_at = "layers[" + std::to_string(star) + "]";
  const std::string glow_at = "layers[" + std::to_string(glow) + "]";
  // Indexes count from 0, so the count itself is the first one that is wrong: 8 with 8 layers, 3
  // with 3 groups. Many rows use exactly that number to catch a check that is off by one. The
  // cycle is made by giving group 0 the parent 2, whose parent is 1, whose parent is 0 again.
  const std::vector<Corruption> corruptions = {
      {"a group member past the layers", [](NameplateBundle& b) { b.groups[0].layers[0] = 8; },
       "groups[0].layers[0]: 8, past the 8 layers"},
      {"a layer in two groups",
       [](NameplateBundle& b) { b.groups[2].layers.push_back(b.groups[0].layers[0]); },
       "groups[2].layers[2]: the layer is in another group already"},
      {"a cycle of parents", [](NameplateBundle& b) { b.groups[0].parent = 2; },
       "groups[0].parent: its chain of parents comes back to it"},
      {"a parent past the groups", [](NameplateBundle& b) { b.groups[1].parent = 3; },
       "groups[1].parent: 3, past the 3 groups"},
      {"a mask past the layers", [glow](NameplateBundle& b) { b.layers[glow].mask.index = 9; },
       glow_at + ".mask.index: 9, past the 8 layers"},
      {"a layer masking itself",
       [glow](NameplateBundle& b) { b.layers[glow].mask.index = static_cast<std::uint8_t>(glow); },
       glow_at + ".mask.index: the layer masks itself"},
      {"a material past the materials",
       [glow](NameplateBundle& b) { std::get<MaterialLayer>(b.layers[glow].content).material = 2; },
       glow_at + ".content.material: 2, past the 2 materials"},
      {"a breakpoint sprite past the sheets",
       [star](NameplateBundle& b) { b.layers[star].breakpoints[1].sprite = 5; },
       star_at + ".breakpoints[1].sprite: 5, past the 5 sprite sheets"},
      {"a timeline frame past the sheet",
       [star](NameplateBundle& b) {
         // The limit is the layer's own sheet, which has the frames 0 to 2, not the largest sheet
         // of the bundle.
         std::get<SpriteLayer>(b.layers[star].content).timeline[2].frame = 3;
       },
       star_at + ".content.timeline[2].frame: 3, past the 3 frames of the layer's sheet"},
      {"an emitter sprite past the sheets",
       [sparks](NameplateBundle& b) {
         std::get<EmitterLayer>(b.layers[sparks].content).sprites[0] = 7;
       },
       "layers[" + std::to_string(sparks) + "].content.sprites[0]: 7, past the 5 sprite sheets"},
      {"a variant slot past the layers",
       [](NameplateBundle& b) { b.variants[1].layers[0].layer = 8; },
       "variants[1].layers[0].layer: 8, past the 8 layers"},
      {"a variant without a slot for each layer",
       [](NameplateBundle& b) { b.variants[2].layers.pop_back(); },
       "variants[2].layers: not one slot per layer"},
      {"a variant flag past the flags", [](NameplateBundle& b) { b.variants[1].flag = 2; },
       "variants[1].flag: 2, past the 2 flags"},
      {"a colorway past the colorways",
       [](NameplateBundle& b) { b.variants[1].colors.colorway.index = 2; },
       "variants[1].colors.colorway: 2, past the 2 colorways"},
      {"a tone past its slot's tones",
       [](NameplateBundle& b) {
         // The lists may be shared with other holders, so a changed one is put in its place for
         // this variant alone. Slot 1 has the tones 0 to 2, which makes 3 the first one missing.
         b.variants[0].colors.text.candidates =
             changed_at(b.variants[0].colors.text.candidates, 0, tone_color_ref(1, 3));
       },
       "variants[0].colors.text.candidates[0] (tone): 3, past the 3 tones of its slot"},
      {"a literal colour past the table",
       [](NameplateBundle& b) {
         b.variants[0].colors.text.candidates =
             changed_at(b.variants[0].colors.text.candidates, 1, custom_color_ref(40));
       },
       "variants[0].colors.text.candidates[1]: 40, past the 2 literal colours"},
      {"a tone of the bundle's own text past its slot's tones",
       [](NameplateBundle& b) {
         // The same check on the bundle's own text colours, which are walked apart from those of
         // the variants. The limit depends on the slot: slot 2 has two tones, so 2 is already too
         // many.
         b.text_colors.candidates = changed_at(b.text_colors.candidates, 0, tone_color_ref(2, 2));
       },
       "text_colors.candidates[0] (tone): 2, past the 2 tones of its slot"},
      {"a decoration colour of the bundle's own badge past the slots",
       [](NameplateBundle& b) { b.badge_colors.decoration_color = tone_color_ref(3, 0); },
       "badge_colors.decoration_color: 3, past the 3 palette slots"},
      {"a letter program past the programs",
       [](NameplateBundle& b) { b.text.letter_program = 500; },
       "text.letter_program: 500, past the " + std::to_string(pristine.expression_programs.size()) +
           " programs"},
      {"a letter program of another kind",
       [](NameplateBundle& b) {
         // Any number program will do. Its position is within the list, so the walk can only find
         // the fault by comparing kinds.
         const auto number = std::find_if(
             b.expression_programs.begin(), b.expression_programs.end(),
             [](const NameplateProgram& p) { return p.kind == ProgramKind::number_expr; });
         b.text.letter_program = static_cast<std::uint32_t>(number - b.expression_programs.begin());
       },
       "text.letter_program: a program of kind 0 where kind 3 belongs"},
      {"a track aimed past the layers",
       [](NameplateBundle& b) { b.animations.loop.tracks[0].target_index = 8; },
       "animations.loop.tracks[0].target: 8, past the 8 layers"},
      {"bursts of a sprite layer",
       [star](NameplateBundle& b) {
         // The star is a real layer, so the target is in range. The fault is that a track of
         // bursts needs an emitter and the star is a sprite.
         b.animations.reactions[2].animation.tracks[0].target_index =
             static_cast<std::uint8_t>(star);
       },
       "animations.reactions[2].tracks[0].burst: bursts of a target that is no emitter"},
      {"a palette track past the slots",
       [](NameplateBundle& b) { b.animations.loop.palette_tracks[0].slot = 3; },
       "animations.loop.palette_tracks[0].slot: 3, past the 3 palette slots"},
      {"a material texture past the textures",
       [glow](NameplateBundle& b) {
         // Relies on the sheen lying directly after the glow. If a layer is put between them that
         // is no material, std::get throws here.
         const auto& sheen = std::get<MaterialLayer>(b.layers[glow + 1].content);
         b.materials[sheen.material].textures[0].source = BundleTextureIndex{1};
       },
       "materials[1].textures[0]: 1, past the 1 textures"},
      {"a literal colour listed twice", [](NameplateBundle& b) { b.colors.push_back(b.colors[0]); },
       "colors: a colour is listed twice"},
      {"a reaction following a measure",
       [](NameplateBundle& b) {
         // The query exists, so its number is valid, but it gives a measure and a reaction needs
         // one that is on or off. The dereference counts on the name being known.
         b.animations.reactions[1].signal = *owner_query_index("ground_speed");
       },
       "animations.reactions[1].signal: no on/off owner query"},
      {"breakpoints out of order",
       [](NameplateBundle& b) { std::swap(b.breakpoints[0], b.breakpoints[1]); },
       "breakpoints[1]: not above the one before"},
      {"capabilities out of the table's order",
       [](NameplateBundle& b) { std::swap(b.required[1], b.required[2]); },
       "required[2]: unknown, repeated or out of the table's order"},
      {"a record without a flag bit per layer",
       [](NameplateBundle& b) { b.record_counts.flag_bits = 7; },
       "record_counts.flag_bits: not one per layer"},
  };
  for (const Corruption& c : corruptions) {
    // Each change starts from the untouched bundle, so faults do not add up from row to row.
    NameplateBundle bundle = pristine;
    c.corrupt(bundle);
    const std::vector<std::string> faults = testing::nameplate_index_faults(bundle);
    // Looks for the expected fault among all that are found, because one change can break more
    // than one rule. On a failure the whole list is printed.
    EXPECT_TRUE(std::find(faults.begin(), faults.end(), c.fault) != faults.end())
        << c.what << "\n"
        << describe(faults);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
