/*
 * Loads the effects of a bundle in steps that build on each other: first the effect sections, then
 * the targets and anchors that animations and controllers refer to, then the image and sound
 * bytes. Effect bundles also get their moments measured, and keep-all mode ends with a check of
 * the references. Each step works on the effect set stored in the bundle, so the model, animations
 * and controllers must be loaded beforehand.
 */
#include "asset/sections/effects.hpp"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "asset/bundle_load.hpp"
#include "asset/effect_load/effect_moments.hpp"
#include "asset/effect_load/effect_references.hpp"
#include "container/bundle_files.hpp"
#include "effects/read/effect_sections.hpp"
#include "effects/read/name_positions.hpp"
#include "texture/png_texture.hpp"

namespace brisklume {
namespace {

// A file of exactly that name, not a directory.
bool holds_file(const ManifestContainer& container, std::string_view path) {
  const auto entries = container.read_state.entries();
  return std::any_of(entries.begin(), entries.end(), [&](const ContainerEntry& entry) {
    return !entry.is_dir && entry.name == path;
  });
}

// Missing, unreadable and undecodable images stay empty: the effect that uses one was already
// accepted, and the decoder's issue (if any) says what is wrong.
EffectTexture read_effect_texture(ManifestContainer& container, const std::string& path) {
  // One empty buffer shared by the textures that have no image, so `pixels` points at a vector
  // even when the file is absent or fails to decode.
  static const auto kNoPixels = std::make_shared<const std::vector<std::uint8_t>>();
  EffectTexture texture{.path = path, .pixels = kNoPixels};
  if (!holds_file(container, path)) return texture;
  const std::optional<std::vector<std::uint8_t>> bytes =
      read_bundle_file(container, path, path, false);
  if (!bytes) return texture;
  std::optional<DecodedTexture> image =
      decode_png_texture(*bytes, path, texture_max_size, container.report);
  if (!image) return texture;
  // Only the pixel vector is moved out; the width and height of the image stay readable below.
  texture.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(image->rgba));
  texture.width = image->width;
  texture.height = image->height;
  return texture;
}

// Particle effect images, then trail images; a path met before shares the earlier image.
std::vector<EffectTexture> read_effect_textures(ManifestContainer& container,
                                                const EffectSet& effects) {
  std::vector<std::string> paths;
  for (const ParticleEffect& particle : effects.particles) paths.push_back(particle.texture);
  for (const EffectTrail& trail : effects.trails) paths.push_back(trail.texture);
  // Thousands of trails may name a few images: the first record of each path is found by hash.
  const NamePositions first_of(paths,
                               [](const std::string& path) -> std::string_view { return path; });
  std::vector<EffectTexture> textures;
  textures.reserve(paths.size());
  // The result keeps one entry per path, repeats included, so trail t sits at particles.size() +
  // t. For the paths a, b, a the third lookup gives first = 0, which is below 2, so textures[0] is
  // copied instead of reading and decoding the file again.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::size_t first = first_of.first(paths[i]).value_or(i);
    EffectTexture texture = first < i ? textures[first] : read_effect_texture(container, paths[i]);
    textures.push_back(std::move(texture));
  }
  return textures;
}

// Returns one byte vector per sound in the order of effects.sounds, so a sound's position also
// finds its bytes. The vector is added before anything is read: a sound without a file, with a
// path the container lacks or with a failed read keeps an empty one, and later sounds do not
// shift.
std::vector<std::vector<std::uint8_t>> read_sound_data(ManifestContainer& container,
                                                       const EffectSet& effects) {
  std::vector<std::vector<std::uint8_t>> data;
  data.reserve(effects.sounds.size());
  for (const SoundEntry& sound : effects.sounds) {
    std::vector<std::uint8_t>& bytes = data.emplace_back();
    if (!sound.file || !holds_file(container, *sound.file)) continue;
    if (auto read = read_bundle_file(container, *sound.file, *sound.file, false)) {
      bytes = std::move(*read);
    }
  }
  return data;
}

}  // namespace

void load_bundle_effects(BundleLoad& load) {
  // A bundle may have no model; the effect sections then get a null pointer.
  const GeometryModel* model = load.model ? &*load.model : nullptr;
  EffectSet& effects = load.bundle.effects;
  effects = load_effect_sections(load.container, model, load.sections);
  resolve_effect_targets(effects, load.bundle.animations, load.controllers);
  add_effect_reference_anchors(effects, load.bundle.animations, load.controllers);
  load.bundle.effect_textures = read_effect_textures(load.container, effects);
  load.bundle.sound_data = read_sound_data(load.container, effects);
  // The measurement takes the sound bytes, so it has to follow read_sound_data. load_emote_rules
  // later builds an effect bundle's playable clips from these moments and therefore has to run
  // after this function.
  if (load.bundle.kind == BundleKind::effect) {
    effects.moments = measure_effect_moments(effects, load.bundle.animations,
                                             load.bundle.sound_data, load.sections);
  }
  if (load.keep_all()) {
    check_effect_references(effects, load.bundle.animations, load.controllers, load.sections);
  }
}

}  // namespace brisklume
