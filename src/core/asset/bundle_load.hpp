#pragma once
// The state the loader's sections share while one bundle loads, and the sections themselves.
// Each section reads the manifest and the files it names, fills its part of the bundle and
// pushes its findings: problems with the container's files (reads, JSON, PNG) go into the
// container's report, everything else into the section report.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "anim/controller_set.hpp"
#include "asset/cosmetic_bundle.hpp"
#include "asset/cosmetic_parse.hpp"
#include "asset/emote_rules.hpp"
#include "asset/instance_estimate.hpp"
#include "container/container_open.hpp"
#include "container/manifest_container.hpp"
#include "issues/issue_report.hpp"
#include "model/geometry_model.hpp"

namespace brisklume {

inline constexpr std::string_view kManifestFile = kManifestFileName;

// textures/<name>.idx.png: the palette index image of a texture.
std::string index_image_path(std::string_view texture_name);

struct BundleLoad {
  ManifestContainer& container;
  const LegacySource* legacy;  // set for a converted legacy bundle only
  IssueReport sections;        // the section report
  CosmeticBundle bundle;
  // The model is kept aside while the sections work on it; the budgets step stores it.
  std::optional<GeometryModel> model;
  std::optional<std::string> model_file{};  // the geometry file the model was read from
  // The selected controllers, kept aside like the model until the budgets step stores them.
  ControllerSet controllers;
  // Beside each animation of the bundle: the file it was read from, or manifest.json for a
  // built-in one. Issues about an animation are located with it. A file may hold a great many
  // clips, so its path is kept once, in animation_file_paths.
  std::vector<std::string_view> animation_files;
  std::deque<std::string> animation_file_paths{};  // a deque, so that no path ever moves
  // The clips the effect-instance estimate must assume can play; set by the emote rules step.
  PlayableClipSet playable_clips{};
  // Per effect entry, how many of its instances can be alive at once; set with the engine tables.
  std::vector<InstanceEstimate> instance_estimates{};

  bool keep_all() const { return sections.keep_all(); }
  JsonValue manifest() const { return container.manifest_object(); }
  // The names of the bundle's animations, in list order; valid while the list is unchanged.
  std::vector<std::string> animation_names() const;
};

void load_pet_settings(BundleLoad& load);
void load_geometry_section(BundleLoad& load);
void load_textures_section(BundleLoad& load);
void load_palettes_section(BundleLoad& load);
void load_animations_and_controllers(BundleLoad& load);
void load_spring_chains(BundleLoad& load);
void load_attach_section(BundleLoad& load);
void load_bundle_effects(BundleLoad& load);
void load_reactions_section(BundleLoad& load);
void load_roles_section(BundleLoad& load);
// The emote's rules, requirement, fallback and main clip, and every bundle's playable clips.
void load_emote_rules(BundleLoad& load);
// The instance estimate of every effect entry and the tables of the effect engine and the
// controller catch-up built from it.
void load_effect_engine_tables(BundleLoad& load);
// Every budget of the bundle; moves the controllers and the model into it and counts its
// wearer record on the way.
void check_bundle_budgets(BundleLoad& load);
// The capability check of the final step: used capabilities that "requires" does not name.
void check_required_capabilities(BundleLoad& load);

}  // namespace brisklume
