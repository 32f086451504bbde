// Any bytes as a cosmetic bundle, loaded in both parse modes: no crash, and the outcome is
// whole. An asset holds no error and a draft at least one; without keep-all only errors are
// kept; spring bones keep their limits and links; textures hold their pixels; effect rings,
// moments and reactions point into their lists; the effect engine tables fit the entries and
// controllers; every issue text is valid UTF-8.
//
// Inputs that hold the marker "\n%%\n" are split at it into files handed over by name (the
// name up to the first newline, the rest the contents), so that mutations reach the manifest
// and the files behind it without a zip checksum in the way; anything else is one byte buffer,
// normally a zip archive. fuzz/make_bundle_load_seeds.py writes the seeds in both forms; those
// near the container limits go to corpus/bundle_load_large, which CI runs once, not fuzzes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "asset/cosmetic_parse.hpp"
#include "asset/effect_load/effect_engine_tables.hpp"
#include "asset/sections/spring_chains.hpp"
#include "issues/issue_list.hpp"
#include "marked_files.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

const std::vector<std::string> kGranted = {
    "controllers", "springs",       "effects", "particles", "trails", "sounds", "reactions",
    "palettes",    "custom_colors", "rigs",    "pets",      "roles",  "events"};

void require(bool condition) {
  if (!condition) std::abort();
}

void check_issues(const IssueList& issues, bool keep_all) {
  require(issues.kept.size() <= kMaxKeptIssues);
  require(issues.left_out.total() == 0 || issues.kept.size() == kMaxKeptIssues);
  require(keep_all || issues.left_out.errors == issues.left_out.total());
  for (const Issue& issue : issues.kept) {
    require(keep_all || issue.level == Severity::error);
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
}

// The engine tables fit the effect set and the controllers they were built for.
void check_engine_tables(const CosmeticBundle& bundle) {
  const EffectSet& effects = bundle.effects;
  require(effects.instance_layout.size() == effects.emitters.size());
  require(effects.instance_caps.size() == effects.emitters.size());
  std::uint64_t first = 0;
  for (std::size_t i = 0; i < effects.instance_layout.size(); ++i) {
    require(effects.instance_layout[i].first_float == first);
    require(effects.instance_layout[i].count <= kMaxEntryInstances);
    require(effects.instance_caps[i] <= effects.instance_layout[i].count);
    first += 3 * effects.instance_layout[i].count;
  }
  for (std::size_t i = 0; i < effects.trigger_guards.size(); ++i) {
    const TriggerGuard& guard = effects.trigger_guards[i];
    require(guard.entry < effects.emitters.size());
    if (i > 0) {
      const TriggerGuard& last = effects.trigger_guards[i - 1];
      require(std::tie(last.entry, last.key, last.sub) <
              std::tie(guard.entry, guard.key, guard.sub));
    }
  }
  require(effects.clip_count <= effect_clips);
  const ControllerSet& controllers = bundle.controllers;
  require(controllers.animation_effect_reach.size() == bundle.animations.size());
  require(controllers.state_effect_measures.size() == controllers.controllers.size());
  require(controllers.state_guard_steps.size() == controllers.state_guards.size());
  for (const auto& states : controllers.state_effect_measures) {
    for (const auto& measures : states) {
      for (const StateEffectMeasure& measure : measures) {
        require(measure.first <= measure.end);
        require(measure.end <= controllers.state_guard_entries.size());
      }
    }
  }
  for (const StateGuardEntry& entry : controllers.state_guard_entries) {
    require(entry.guard < controllers.state_guards.size());
    require(entry.entry < effects.emitters.size());
  }
}

void check_bundle(const CosmeticBundle& bundle) {
  check_engine_tables(bundle);
  require(bundle.spring_bones.size() <= spring_bones_per_item);
  require(bundle.spring_depth <= spring_chain_depth);
  for (std::size_t i = 0; i < bundle.spring_bones.size(); ++i) {
    const SpringBone& bone = bundle.spring_bones[i];
    if (bone.parent) require(*bone.parent < i);
    require(bundle.model && bone.bone < bundle.model->bones.size());
  }
  // Every clip the bundle stores points into its animations; only emotes have rules.
  const std::size_t clips = bundle.animations.size();
  require(bundle.rules.has_value() == (bundle.kind == BundleKind::emote));
  require(!bundle.main || *bundle.main < clips);
  require(!bundle.fallback || *bundle.fallback < clips);
  for (const RoleEntry& role : bundle.roles) require(role.animation < clips);
  for (const CosmeticTexture& texture : bundle.textures) {
    const std::uint64_t pixels = std::uint64_t{texture.width} * texture.height;
    require(texture.pixels.size() == pixels * 4);
    if (texture.indices) require(texture.indices->size() == pixels);
  }
}

// Every index the effects hold points into its list; rings and moments keep their limits.
void check_effects(const CosmeticBundle& bundle) {
  const EffectSet& effects = bundle.effects;
  const std::size_t slots = effects.anchor_keys.size();
  require(effects.anchor_points.size() == slots && effects.anchor_flags.size() == slots);
  require(effects.anchor_gated.size() <= slots);
  for (const std::uint16_t points : effects.anchor_points) {
    require(points >= 1 && points <= effect_ring_points);
  }
  for (const EffectEntry& entry : effects.emitters) {
    if (entry.has_anchor != 0) require(entry.anchor < slots);
  }
  for (const EffectTrail& trail : effects.trails) require(trail.anchor < slots);
  for (const EffectMoment& moment : effects.moments) {
    require(moment.seconds >= 0.0f && moment.seconds <= event_effect_seconds);
    if (moment.has_clip != 0) require(moment.clip < bundle.animations.size());
  }
  for (const CosmeticReaction& reaction : bundle.reactions) {
    if (reaction.play) require(*reaction.play < bundle.animations.size());
  }
}

void check_result(const BundleParseResult& result, bool keep_all) {
  if (const auto* asset = std::get_if<ParsedAsset>(&result)) {
    require(asset->bundle && !asset->issues.has_errors());
    check_issues(asset->issues, keep_all);
    check_bundle(*asset->bundle);
    check_effects(*asset->bundle);
  } else if (const auto* draft = std::get_if<ParsedDraft>(&result)) {
    require(keep_all && draft->bundle && draft->issues.has_errors());
    check_issues(draft->issues, keep_all);
    check_bundle(*draft->bundle);
    check_effects(*draft->bundle);
  } else if (const auto* invalid = std::get_if<ParseInvalid>(&result)) {
    require(invalid->issues.has_errors());
    check_issues(invalid->issues, keep_all);
  }
}

std::vector<NamedFile> split_files(std::string_view text) {
  std::vector<NamedFile> files;
  for (const fuzzing::MarkedFile& file : fuzzing::split_marked_files(text)) {
    files.push_back({std::string(file.name), {file.contents.begin(), file.contents.end()}});
  }
  return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool named = fuzzing::holds_marked_files(text);
  const std::vector<NamedFile> files = named ? split_files(text) : std::vector<NamedFile>{};
  for (const bool keep_all : {false, true}) {
    const CosmeticParseOptions options{
        .capabilities = kGranted, .identity = size, .keep_all = keep_all};
    const BundleInput input =
        named ? BundleInput(std::span<const NamedFile>(files)) : BundleInput(bytes);
    check_result(parse_cosmetic_asset(input, options), keep_all);
  }
  return 0;
}
