/*
 * Derives the capability names a bundle needs from its built layers, animations and variants, and
 * compares them with what the manifest requires. Uses are first gathered as table positions,
 * repeats included, then merged by name into context.reader.capabilities, which may already hold
 * entries. collect_capabilities must run before check_required_capabilities, because the check
 * walks that list.
 */
#include "nameplate/format/bundle_capabilities.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "container/bundle_names.hpp"
#include "nameplate/format/field_readers.hpp"

namespace brisklume {

namespace {

// Capabilities by their position in kNameplateCapabilities.
enum Capability : std::size_t {
  // Each value indexes kNameplateCapabilities, so both must change together: a reordered table
  // would still compile but give wrong names. Position 0 has no enumerator and is not added from
  // here.
  kMaterials = 1,
  kFlags = 2,
  kParticles = 3,
  kPaths = 4,
  kLetters = 5,
  kOwnedText = 6,
  kReactions = 7,
  kOneShots = 8,
  kSchedules = 9,
  kPaletteAnimation = 10,
  kMasks = 11,
  kBodyArt = 12,
};

bool paints_flag(const BodyLayer& body) {
  return body.fill.kind() == FillKind::flag ||
         std::any_of(body.rings.begin(), body.rings.end(),
                     [](FillRef ring) { return ring.kind() == FillKind::flag; });
}

// The capabilities one layer uses, in the order they are collected.
void layer_capabilities(const NameplateLayer& layer, std::vector<Capability>& used) {
  // The mask is tested apart from the content, so one masked body can add masks, body art and
  // flags together.
  if (layer.mask.mode != kNoMask) used.push_back(kMasks);
  if (const auto* body = std::get_if<BodyLayer>(&layer.content)) {
    if (body->art.mode != BodyArtMode::none) used.push_back(kBodyArt);
    if (paints_flag(*body)) used.push_back(kFlags);
  } else if (const auto* sprite = std::get_if<SpriteLayer>(&layer.content)) {
    if (sprite->path) used.push_back(kPaths);
  } else if (std::holds_alternative<EmitterLayer>(layer.content)) {
    used.push_back(kParticles);
  } else {
    // Takes every content type not named above, so a type newly added to the variant counts as
    // materials until it gets its own branch.
    used.push_back(kMaterials);
  }
}

}  // namespace

void collect_capabilities(NameplateLoadContext& context, const NameplateAnimations& animations,
                          std::span<const NameplateVariant> variants) {
  std::vector<Capability> used;
  for (const std::optional<NameplateLayer>& layer : context.layers) {
    if (layer) layer_capabilities(*layer, used);
  }
  if (!animations.reactions.empty()) used.push_back(kReactions);
  if (!animations.one_shots.empty()) used.push_back(kOneShots);
  if (!animations.schedules.empty()) used.push_back(kSchedules);
  const bool palette = any_animation(animations, animates_palette);
  bool letters = any_animation(animations, targets_letters);
  for (const NameplateVariant& variant : variants) {
    // Letters can come from an animation or from a variant's text, so the answer is kept in a bool
    // and pushed once after the loop.
    letters = letters || variant.text.letter_program.has_value();
    if (variant.text.mode == TextMode::owned) used.push_back(kOwnedText);
    if (variant.flag) used.push_back(kFlags);
  }
  if (letters) used.push_back(kLetters);
  if (palette) used.push_back(kPaletteAnimation);

  std::vector<std::string>& list = context.reader.capabilities;
  // Drops repeats, such as flags used by two layers and a variant, and names the list held before.
  for (const Capability capability : used) {
    const std::string_view name = kNameplateCapabilities[capability];
    if (std::find(list.begin(), list.end(), name) == list.end()) list.emplace_back(name);
  }
  // In table order, by one pass over the table: a sort would look each name up in the table at
  // every comparison. A name outside the table, which no reader adds, would go last.
  std::vector<std::string> ordered;
  ordered.reserve(list.size());
  std::vector<bool> placed(list.size(), false);
  for (const std::string_view name : kNameplateCapabilities) {
    for (std::size_t i = 0; i < list.size(); ++i) {
      // placed is tested first because a placed entry has been moved from and its text can no
      // longer be compared. Entries at table positions 7, 2 and 5 come out as 2, 5, 7.
      if (placed[i] || list[i] != name) continue;
      ordered.push_back(std::move(list[i]));
      placed[i] = true;
    }
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!placed[i]) ordered.push_back(std::move(list[i]));
  }
  list = std::move(ordered);
}

void check_required_capabilities(NameplateLoadContext& context) {
  const std::vector<std::string>& required = context.reader.container.required_capabilities;
  const IssueLocation at{std::string(kManifestFileName), "requires"};
  for (const std::string& name : context.reader.capabilities) {
    // The check goes one way: a required capability that the bundle does not use raises nothing
    // here.
    if (std::find(required.begin(), required.end(), name) != required.end()) continue;
    raise_excused(context,
                  with_name_detail(new_error_issue(at, IssueCode::manifest), "capability", name));
  }
}

}  // namespace brisklume
