#pragma once
// The state the loader's steps share while one bundle loads. The steps live in sections/, one
// per file, and run in the order manifest_loader.cpp gives. Each section reads the manifest and the
// files it names, fills its part of the bundle and pushes its findings: problems with the
// container's files (reads, JSON, PNG) go into the container's report, everything else into the
// section report.
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "asset/cosmetic_bundle.hpp"
#include "asset/cosmetic_parse.hpp"
#include "asset/effect_load/instance_estimate.hpp"
#include "asset/sections/emote_rules.hpp"
#include "container/manifest_container.hpp"
#include "controller/controller_set.hpp"
#include "issues/issue_report.hpp"
#include "model/geometry_model.hpp"

namespace brisklume {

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

}  // namespace brisklume
