// One complete bundle of each wearable kind, loaded end to end from the committed files of
// tests/data/asset/full/ (see the README there): model, textures with palette indices, palettes,
// animations, controllers, particles, a custom and a vanilla sound, emitters, named effects,
// trails, reactions, and the kind's own settings. Each loads as an asset without a single issue,
// also when every warning is kept, and every section leaves what it read in the bundle.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "asset/sections/capabilities.hpp"
#include "asset_test_support.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::BundleFiles;
using Names = std::vector<std::string>;

// The bundle of a parse that must give an asset without issues in both modes.
SharedCosmeticBundle load_clean(const std::string& kind) {
  const BundleFiles files = testing::full_bundle_files(kind);
  SharedCosmeticBundle kept;
  for (const bool keep_all : {false, true}) {
    const BundleParseResult result = testing::parse_bundle(files, keep_all);
    testing::expect_issues(testing::issues_of(result), std::vector<testing::ExpectedIssue>{},
                           kind + (keep_all ? " keep-all" : " errors only"));
    const auto* asset = std::get_if<ParsedAsset>(&result);
    if (asset == nullptr) {
      ADD_FAILURE() << kind << ": not an asset, status " << static_cast<int>(asset_status(result));
      continue;
    }
    kept = asset->bundle;
  }
  return kept;
}

Names clip_names(const CosmeticBundle& bundle) {
  Names names;
  for (const Animation& animation : bundle.animations) names.push_back(animation.name);
  return names;
}

Names controller_names(const CosmeticBundle& bundle) {
  Names names;
  for (const ControllerDef& controller : bundle.controllers.controllers) {
    names.push_back(controller.identifier);
  }
  return names;
}

Names texture_names(const CosmeticBundle& bundle) {
  Names names;
  for (const CosmeticTexture& texture : bundle.textures) {
    names.push_back(texture.name + " " + std::to_string(texture.width) + "x" +
                    std::to_string(texture.height) + (texture.indices ? " indexed" : ""));
  }
  return names;
}

Names named_effects(const EffectSet& set) {
  Names names;
  for (const NamedEffect& named : set.named) {
    names.push_back(named.name + " " + std::to_string(named.first) + ".." +
                    std::to_string(named.end));
  }
  return names;
}

Names sound_names(const CosmeticBundle& bundle) {
  Names names;
  for (std::size_t i = 0; i < bundle.effects.sounds.size(); ++i) {
    const SoundEntry& sound = bundle.effects.sounds[i];
    names.push_back(sound.id + " " + sound.file.value_or(sound.vanilla.value_or("?")) + " " +
                    std::to_string(bundle.sound_data[i].size() > 0));
  }
  return names;
}

Names effect_texture_paths(const CosmeticBundle& bundle) {
  Names paths;
  for (const EffectTexture& texture : bundle.effect_textures) {
    paths.push_back(texture.path + " " + std::to_string(texture.width) + "x" +
                    std::to_string(texture.height));
  }
  return paths;
}

// "KIND ID POINTS FLAGS" per anchor slot, KIND "locator" or "point".
Names anchor_slots(const EffectSet& set) {
  Names slots;
  for (std::size_t i = 0; i < set.anchor_keys.size(); ++i) {
    const AnchorKey key = set.anchor_keys[i];
    const bool locator = key.kind() == AnchorKind::model_locator;
    slots.push_back(std::string(locator ? "locator " : "point ") +
                    std::to_string(locator ? key.locator_index() : key.attach_index()) + " " +
                    std::to_string(set.anchor_points[i]) + " " +
                    std::to_string(set.anchor_flags[i]));
  }
  return slots;
}

std::vector<std::optional<std::uint16_t>> reaction_plays(const CosmeticBundle& bundle) {
  std::vector<std::optional<std::uint16_t>> plays;
  for (const CosmeticReaction& reaction : bundle.reactions) plays.push_back(reaction.play);
  return plays;
}

std::vector<std::optional<std::uint16_t>> reaction_effects(const CosmeticBundle& bundle) {
  std::vector<std::optional<std::uint16_t>> effects;
  for (const CosmeticReaction& reaction : bundle.reactions) effects.push_back(reaction.effect);
  return effects;
}

// "FIRST COUNT CAP" per entry: the entry's instance floats, how many instances it keeps and how
// many can be alive at once.
Names instance_tables(const EffectSet& set) {
  Names tables;
  for (std::size_t i = 0; i < set.instance_layout.size(); ++i) {
    tables.push_back(std::to_string(set.instance_layout[i].first_float) + " " +
                     std::to_string(set.instance_layout[i].count) + " " +
                     (i < set.instance_caps.size() ? std::to_string(set.instance_caps[i]) : "-"));
  }
  return tables;
}

using Guards = std::vector<TriggerGuard>;
using Indices = std::vector<std::optional<std::uint16_t>>;
constexpr std::nullopt_t kNone = std::nullopt;

TEST(FullBundle, ItemLoadsEverySection) {
  const SharedCosmeticBundle bundle = load_clean("item");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->id, "frost_scarf");
  EXPECT_EQ(bundle->kind, BundleKind::item);
  EXPECT_EQ(bundle->identity, 7u);
  EXPECT_EQ(derive_capabilities(*bundle), bundle->required_capabilities);

  ASSERT_TRUE(bundle->model);
  EXPECT_EQ(bundle->model->identifier, "geometry.frost_scarf");
  EXPECT_EQ(bundle->model->bones.size(), 2u);
  EXPECT_EQ(bundle->attach.rig, kRigPlayer);
  EXPECT_EQ(bundle->attach.bone, "body");
  EXPECT_EQ(texture_names(*bundle), (Names{"frost_scarf 32x16 indexed"}));
  ASSERT_EQ(bundle->palette.slots.size(), 2u);
  ASSERT_EQ(bundle->palette.colorways.size(), 1u);

  EXPECT_EQ(clip_names(*bundle),
            (Names{"animation.frost_scarf.idle", "animation.frost_scarf.flutter"}));
  EXPECT_EQ(controller_names(*bundle), (Names{"controller.animation.frost_scarf"}));
  const ControllerDef& controller = bundle->controllers.controllers[0];
  ASSERT_EQ(controller.states.size(), 2u);
  ASSERT_EQ(controller.states[1].animations.size(), 2u);
  EXPECT_EQ(controller.states[1].animations[0].animation_index, 1u);
  EXPECT_EQ(controller.states[1].animations[1].animation_index, 0u);

  const EffectSet& effects = bundle->effects;
  ASSERT_EQ(effects.particles.size(), 1u);
  EXPECT_EQ(effects.particles[0].texture, "textures/particle/snowflake.png");
  EXPECT_EQ(sound_names(*bundle),
            (Names{"jingle sounds/jingle.ogg 1", "chime minecraft:block.note_block.chime 0"}));
  EXPECT_EQ(effects.emitters.size(), 5u);
  EXPECT_EQ(effects.emitter_first, 0u);
  EXPECT_EQ(effects.emitter_end, 1u);
  EXPECT_EQ(named_effects(effects), (Names{"flurry 1..3", "sparkle 3..4", "ring 4..5"}));
  EXPECT_EQ(effects.locators, (Names{"scarf_end"}));
  ASSERT_EQ(effects.trails.size(), 1u);
  EXPECT_EQ(effects.trails[0].texture, "textures/frost_trail.png");
  EXPECT_EQ(effects.trails[0].while_signals, (std::vector<std::uint8_t>{1}));
  // The particle entries at scarf_end, the flutter clip's event there too, the trail; the
  // controller's sparkle is a vanilla particle and gets no ring.
  EXPECT_EQ(anchor_slots(effects), (Names{"locator 0 22 1"}));
  EXPECT_EQ(effects.anchor_gated, (std::vector<std::uint8_t>{1}));
  EXPECT_TRUE(effects.moments.empty());
  EXPECT_EQ(effect_texture_paths(*bundle),
            (Names{"textures/particle/snowflake.png 16x16", "textures/frost_trail.png 16x4"}));
  // The manifest's emitter runs alone. The flurry clip plays in a state that the controller can
  // enter again and from a reaction on a signal, so its entries keep the most instances; the
  // snowflakes live 1 s: the chain of three sprinting states and four guard windows of the
  // reaction give 7. Sparkle and ring fire from a state and a reaction each.
  EXPECT_EQ(instance_tables(effects), (Names{"0 2 2", "6 8 7", "30 8 4", "54 8 2", "78 8 2"}));
  // Three sprinting states on the heaviest walk, plus two for the reaction that plays flutter.
  EXPECT_EQ(effects.clip_count, 5u);
  EXPECT_EQ(effects.trigger_guards, (Guards{{.key = 33, .entry = 1, .sub = 0}}));
  EXPECT_TRUE(bundle->controllers.own_clocks);  // a reaction changes the speed
  EXPECT_EQ(bundle->wearer_record, (WearerRecordCounts{.variables = 0,
                                                       .controller_slots = 2,
                                                       .one_shots = 1,
                                                       .effect_timers = 0,
                                                       .time_slots = 116,
                                                       .value_slots = 72,
                                                       .flag_bits = 6,
                                                       .effect_slots = 1,
                                                       .ring_points = 22,
                                                       .effect_block_a = 22,
                                                       .effect_block_b = 22,
                                                       .channel_entries = 1}));

  EXPECT_EQ(reaction_plays(*bundle), (Indices{kNone, 1, kNone}));
  EXPECT_EQ(reaction_effects(*bundle), (Indices{2, 1, kNone}));
  ASSERT_EQ(bundle->reactions.size(), 3u);
  EXPECT_EQ(bundle->reactions[2].colorway, 0u);
  EXPECT_EQ(bundle->reactions[2].speed, 0.5f);
  EXPECT_FALSE(bundle->pet);
  EXPECT_TRUE(bundle->roles.empty());
  EXPECT_FALSE(bundle->rules);
  EXPECT_FALSE(bundle->main);
  EXPECT_FALSE(bundle->fallback);
}

TEST(FullBundle, PetLoadsEverySection) {
  const SharedCosmeticBundle bundle = load_clean("pet");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->id, "frost_fox");
  EXPECT_EQ(bundle->kind, BundleKind::pet);
  EXPECT_EQ(derive_capabilities(*bundle), bundle->required_capabilities);

  ASSERT_TRUE(bundle->pet);
  const PetSettings& pet = *bundle->pet;
  EXPECT_EQ(pet.archetype, PetArchetype::walking);
  EXPECT_EQ(pet.leash_radius, 4.0f);
  EXPECT_EQ(pet.scale, 0.6f);
  EXPECT_EQ(pet.controllers, (Names{"controller.animation.frost_fox"}));
  ASSERT_EQ(pet.interactions.size(), 2u);
  EXPECT_EQ(pet.interactions[1].name, "greet");
  EXPECT_TRUE(pet.interactions[1].a);
  EXPECT_FALSE(pet.interactions[1].b);

  ASSERT_TRUE(bundle->model);
  EXPECT_EQ(bundle->model->bones.size(), 7u);
  EXPECT_EQ(texture_names(*bundle), (Names{"frost_fox 32x32 indexed"}));
  EXPECT_EQ(bundle->palette.slots.size(), 1u);
  // The pet runs its own controller, so it gets no head-look clip.
  EXPECT_EQ(clip_names(*bundle), (Names{"animation.frost_fox.idle", "animation.frost_fox.walk",
                                        "animation.frost_fox.sit", "animation.frost_fox.sleep"}));
  EXPECT_EQ(controller_names(*bundle), (Names{"controller.animation.frost_fox"}));

  const EffectSet& effects = bundle->effects;
  EXPECT_EQ(named_effects(effects), (Names{"happy 0..2", "frost 2..3"}));
  EXPECT_EQ(sound_names(*bundle), (Names{"yip sounds/yip.ogg 1"}));
  EXPECT_EQ(effects.locators, (Names{"tail_tip"}));
  // frost's world-space snowflakes at tail_tip, the trail at the feet.
  EXPECT_EQ(anchor_slots(effects), (Names{"locator 0 22 1", "point 0 31 0"}));
  EXPECT_TRUE(effects.anchor_gated.empty());
  // happy fires on appearing and from the sitting state; frost from the walking state, whose
  // clip runs on its own clock: four guard windows a visit, three visits on the heaviest walk and
  // four for the state's reference make 16 live, more than the 8 an entry keeps.
  EXPECT_EQ(instance_tables(effects), (Names{"0 8 2", "24 8 2", "48 8 8"}));
  EXPECT_EQ(effects.clip_count, 3u);
  EXPECT_EQ(effects.trigger_guards, (Guards{{.key = 64, .entry = 2, .sub = 1}}));
  EXPECT_FALSE(bundle->controllers.own_clocks);
  EXPECT_EQ(bundle->wearer_record, (WearerRecordCounts{.variables = 1,
                                                       .controller_slots = 2,
                                                       .one_shots = 1,
                                                       .effect_timers = 0,
                                                       .time_slots = 83,
                                                       .value_slots = 64,
                                                       .flag_bits = 27,
                                                       .effect_slots = 2,
                                                       .ring_points = 53,
                                                       .effect_block_a = 22,
                                                       .effect_block_b = 0,
                                                       .channel_entries = 8}));

  EXPECT_EQ(reaction_plays(*bundle), (Indices{kNone, 2}));
  EXPECT_EQ(reaction_effects(*bundle), (Indices{0, kNone}));
  ASSERT_EQ(bundle->roles.size(), 3u);
  EXPECT_EQ(bundle->roles[0].id, "a");
  EXPECT_EQ(bundle->roles[0].interaction, "nap");
  EXPECT_EQ(bundle->roles[0].animation, 3u);
  EXPECT_EQ(bundle->roles[1].offset, (std::array<float, 3>{0.4f, 0.0f, 0.0f}));
  EXPECT_EQ(bundle->roles[1].yaw, -90.0f);
  EXPECT_EQ(bundle->roles[2].animation, 2u);
  EXPECT_FALSE(bundle->rules);
  EXPECT_FALSE(bundle->main);
}

TEST(FullBundle, EmoteLoadsEverySection) {
  const SharedCosmeticBundle bundle = load_clean("emote");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->id, "snow_angel");
  EXPECT_EQ(bundle->kind, BundleKind::emote);
  EXPECT_EQ(derive_capabilities(*bundle), bundle->required_capabilities);

  ASSERT_TRUE(bundle->model);
  EXPECT_EQ(texture_names(*bundle), (Names{"snow_angel 16x16"}));
  EXPECT_EQ(clip_names(*bundle),
            (Names{"animation.snow_angel.main", "animation.snow_angel.fallback"}));
  EXPECT_EQ(controller_names(*bundle), (Names{"controller.animation.snow_angel"}));
  // The snake-case key of a flag and its camel-case twin read alike.
  EmoteRules rules;
  rules.allow_crouching = true;
  rules.allow_falling = false;
  EXPECT_EQ(bundle->rules, rules);
  EXPECT_EQ(bundle->requirement, EmoteRequirement::ledge);
  EXPECT_EQ(bundle->main, 0u);
  EXPECT_EQ(bundle->fallback, 1u);

  const EffectSet& effects = bundle->effects;
  EXPECT_EQ(named_effects(effects), (Names{"burst 1..3"}));
  EXPECT_EQ(effects.emitter_end, 1u);
  ASSERT_TRUE(effects.emitters[0].vanilla);
  EXPECT_EQ(*effects.emitters[0].vanilla, "minecraft:snowflake");
  EXPECT_EQ(sound_names(*bundle), (Names{"whoosh sounds/whoosh.ogg 1"}));
  ASSERT_EQ(effects.trails.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<TintGradient>(effects.trails[0].tint));
  EXPECT_TRUE(std::holds_alternative<TintPalette>(effects.trails[1].tint));
  // burst's snowflakes at halo_center (entry, clip event and state), the clip's second event at
  // the head, the two trails at the hands.
  EXPECT_EQ(anchor_slots(effects),
            (Names{"locator 0 22 1", "point 3 17 0", "point 4 17 0", "point 2 22 1"}));
  EXPECT_EQ(effect_texture_paths(*bundle),
            (Names{"textures/particle/snowflake.png 16x16", "textures/angel_trail.png 16x4",
                   "textures/angel_trail.png 16x4"}));
  // burst fires from the main clip, the equip reaction and the fallback state.
  EXPECT_EQ(instance_tables(effects), (Names{"0 2 2", "6 8 6", "30 8 3"}));
  EXPECT_EQ(effects.clip_count, 1u);
  EXPECT_EQ(effects.trigger_guards,
            (Guards{{.key = 0, .entry = 1, .sub = 0}, {.key = 64, .entry = 1, .sub = 1}}));
  EXPECT_EQ(bundle->wearer_record, (WearerRecordCounts{.variables = 0,
                                                       .controller_slots = 2,
                                                       .one_shots = 1,
                                                       .effect_timers = 0,
                                                       .time_slots = 61,
                                                       .value_slots = 57,
                                                       .flag_bits = 12,
                                                       .effect_slots = 4,
                                                       .ring_points = 78,
                                                       .effect_block_a = 44,
                                                       .effect_block_b = 0,
                                                       .channel_entries = 3}));

  ASSERT_EQ(bundle->roles.size(), 2u);
  EXPECT_EQ(bundle->roles[1].id, "helper");
  EXPECT_EQ(bundle->roles[1].animation, 1u);
  EXPECT_EQ(reaction_effects(*bundle), (Indices{0, kNone}));
  ASSERT_EQ(bundle->reactions.size(), 2u);
  EXPECT_EQ(bundle->reactions[1].colorway, 0u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
