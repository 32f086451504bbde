#pragma once
// What loading one cosmetic bundle produces: who the bundle is, how it attaches, its model,
// textures, palettes, spring bones and the Molang names its expressions are compiled against.
// The loader (manifest_loader.hpp) fills a bundle section by section and then publishes it as a
// shared, immutable object; scenes and reports read it from any thread and only the reference
// count changes. Nothing here points back into the container, its bytes or the manifest JSON.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation.hpp"
#include "asset/cosmetic_reaction.hpp"
#include "container/manifest_container.hpp"
#include "controller/controller_set.hpp"
#include "effects/read/effect_set.hpp"
#include "model/attach_points.hpp"
#include "model/geometry_model.hpp"
#include "molang/names.hpp"
#include "palette/palette_set.hpp"
#include "wearer/record_layout.hpp"

namespace brisklume {

// Rigs a cosmetic can hang on, by their index in the attach settings.
inline constexpr std::uint8_t kRigPlayer = 0;

struct AttachSettings {
  std::uint8_t rig = kRigPlayer;
  std::optional<std::string> bone;      // rig bone the cosmetic follows
  std::optional<std::string> replaces;  // rig part the cosmetic replaces
  std::optional<AttachSlot> anchor;
};

struct CosmeticTexture {
  std::string name{};                                  // the manifest's texture id
  std::vector<std::uint8_t> pixels{};                  // RGBA, rows top to bottom
  std::optional<std::vector<std::uint8_t>> indices{};  // one palette index byte per pixel
  std::uint32_t width = 0;                             // a power of two, at most texture_max_size
  std::uint32_t height = 0;
};

// A model bone with spring settings, linked to the spring bone above it in its chain.
struct SpringBone {
  std::optional<std::uint16_t> parent;  // index into spring_bones; none for a chain's first bone
  SpringSettings settings;
  ModelVec3 pivot{};       // as the model holds it
  ModelVec3 rotation{};    // as the model holds it
  ModelVec3 tip{};         // the point that hangs from the pivot
  std::uint16_t bone = 0;  // index into the model's bones
};

// The image of a particle effect or trail, by its bundle path; empty pixels and zero sides when
// the file is missing or cannot be decoded. Records of one path share their pixels: many trails
// may name one image, and a copy each would let a small manifest fill gigabytes.
struct EffectTexture {
  std::string path{};
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;  // RGBA, rows top to bottom; never null
  std::optional<std::vector<std::uint8_t>> indices{};       // never set for effect images
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

enum class PetArchetype : std::uint8_t { walking = 0, flying = 1, shoulder = 2 };

// The manifest's word for each archetype, in enum order.
inline constexpr std::array<std::string_view, 3> kPetArchetypeWords = {"walking", "flying",
                                                                       "shoulder"};

struct PetInteraction {
  std::string name;  // "nap", "play", "greet", "chase" or "follow"
  bool a = false;    // the roles the interaction allows
  bool b = false;
};

inline constexpr float pet_leash_radius = 3.0f;

struct PetSettings {
  std::vector<std::string> controllers;  // identifiers the pet asks for, in manifest order
  std::vector<PetInteraction> interactions;
  std::optional<std::string> anchor;  // a player rig bone name; kept for shoulder pets only
  float leash_radius = pet_leash_radius;
  float scale = 1.0f;
  PetArchetype archetype = PetArchetype::walking;
};

// The part one party takes in a pet pair interaction or a shared emote.
struct RoleEntry {
  std::string id;  // "a" or "b" for a pet; a bundle-id-like name for an emote
  std::optional<std::string> interaction;  // pets only
  std::array<float, 3> offset{};           // as written
  float yaw = 0.0f;                        // as written
  std::uint16_t animation = 0;             // the clip the party plays
};

enum class EmoteRequirement : std::uint8_t { floor = 0, ledge = 1, wall = 2 };

// The manifest's word for each requirement, in enum order.
inline constexpr std::array<std::string_view, 3> kEmoteRequirementWords = {"floor", "ledge",
                                                                           "wall"};

// The movements an emote allows its performer, and whether the head keeps its own direction.
struct EmoteRules {
  bool allow_walking = false;
  bool allow_sprinting = false;
  bool allow_crouching = false;
  bool allow_falling = true;
  bool allow_elytra_flying = false;
  bool allow_swimming = false;
  bool allow_vanilla_pose = false;
  bool absolute_head = true;

  friend bool operator==(const EmoteRules&, const EmoteRules&) = default;
};

struct CosmeticBundle {
  std::string id;
  std::uint64_t identity = 0;  // the host's value, stored unchanged
  BundleKind kind = BundleKind::item;
  // The manifest's "requires", in manifest order ("requires" is a C++ keyword).
  std::vector<std::string> required_capabilities;
  AttachSettings attach;
  std::optional<GeometryModel> model;
  std::vector<CosmeticTexture> textures;  // in manifest order
  PaletteSet palette;
  std::vector<Animation> animations;     // every clip index of the bundle points into this list
  MolangNames molang;                    // every expression of the bundle is compiled against these
  std::vector<SpringBone> spring_bones;  // in bone order, at most spring_bones_per_item
  std::uint8_t spring_depth = 0;         // longest kept chain, at most spring_chain_depth
  ControllerSet controllers;             // the selected controllers, at most kMaxControllers
  std::vector<CosmeticReaction> reactions;  // in manifest order, at most kMaxReactions
  EffectSet effects;
  // One per particle effect, then one per trail, in the order of the effect set.
  std::vector<EffectTexture> effect_textures;
  std::vector<std::vector<std::uint8_t>> sound_data;  // one per sound entry, empty when none
  std::optional<PetSettings> pet;                     // present for pets only
  std::vector<RoleEntry> roles;                       // pets and emotes only
  std::optional<EmoteRules> rules;                    // emotes only
  EmoteRequirement requirement = EmoteRequirement::floor;
  std::optional<std::uint16_t> fallback;  // index into the animations
  std::optional<std::uint16_t> main;      // index into the animations
  WearerRecordCounts wearer_record;
};

using SharedCosmeticBundle = std::shared_ptr<const CosmeticBundle>;

}  // namespace brisklume
