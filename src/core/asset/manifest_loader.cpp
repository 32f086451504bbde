/*
 * Carries one manifest container through a fixed run of section loaders to one of three results.
 * Nameplates are refused at once. For other kinds a single BundleLoad is handed from section to
 * section; it holds the container, the bundle being filled and a separate report for the sections.
 * Publishing ends the container, joins the two sets of issues and picks the result by whether
 * there are errors.
 */
#include "asset/manifest_loader.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "asset/bundle_load.hpp"
#include "asset/effect_load/effect_engine_tables.hpp"
#include "asset/sections/animations_and_controllers.hpp"
#include "asset/sections/attach.hpp"
#include "asset/sections/budgets.hpp"
#include "asset/sections/capabilities.hpp"
#include "asset/sections/effects.hpp"
#include "asset/sections/emote_rules.hpp"
#include "asset/sections/geometry.hpp"
#include "asset/sections/palettes.hpp"
#include "asset/sections/pet_settings.hpp"
#include "asset/sections/reactions.hpp"
#include "asset/sections/roles.hpp"
#include "asset/sections/spring_chains.hpp"
#include "asset/sections/textures.hpp"
#include "container/bundle_files.hpp"
#include "container/bundle_names.hpp"
#include "issues/issue_location.hpp"
#include "molang/block_arena.hpp"

namespace brisklume {
namespace {

constexpr std::array<std::string_view, 13> kBaseKeys = {
    "geometry",    "textures",  "palettes", "animations", "animationControllers",
    "controllers", "reactions", "attach",   "particles",  "sounds",
    "emitters",    "effects",   "trails"};
constexpr std::array<std::string_view, 7> kPetKeys = {
    "archetype", "leashRadius", "scale", "anchor", "controllers", "interactions", "roles"};
constexpr std::array<std::string_view, 5> kEmoteKeys = {"roles", "rules", "requirement", "fallback",
                                                        "main"};

// The container is closed here too, so the issues it gathered before the refusal are returned with
// it.
BundleParseResult refuse_nameplate(ManifestContainer container) {
  push_issue(container.report,
             with_name_detail(new_issue(IssueCode::asset_kind_unsupported, Severity::error,
                                        path_text({std::string(kManifestFileName), "kind"})),
                              "kind", "nameplate"));
  return ParseInvalid{close_load_context(std::move(container))};
}

CosmeticBundle new_bundle(const ManifestContainer& container, std::uint64_t identity) {
  CosmeticBundle bundle;
  bundle.id = container.id;
  bundle.identity = identity;
  bundle.kind = container.kind;
  bundle.required_capabilities = container.required_capabilities;
  return bundle;
}

// load_pet_settings is the one step tied to a kind here; the others, load_emote_rules included,
// are called for each kind that gets this far. The budget check stands last, after every section
// has had its turn to add to the bundle.
void run_sections(BundleLoad& load) {
  if (load.bundle.kind == BundleKind::pet) load_pet_settings(load);
  load_geometry_section(load);
  load_textures_section(load);
  load_palettes_section(load);
  load_animations_and_controllers(load);
  load_spring_chains(load);
  load_bundle_effects(load);
  load_reactions_section(load);
  load_attach_section(load);
  load_roles_section(load);
  load_emote_rules(load);
  load_effect_engine_tables(load);
  check_bundle_budgets(load);
}

// The capability check has to come first, while the container and the section report are still
// whole; both are emptied below. Without errors the bundle is published, even if lesser issues
// remain. With errors it survives only as a draft, when the load keeps all; otherwise the caller
// gets the issues alone.
BundleParseResult publish(BundleLoad& load) {
  check_required_capabilities(load);
  IssueList issues = close_load_context(std::move(load.container));
  issues.append(load.sections.take_issues());
  auto bundle = std::make_shared<const CosmeticBundle>(std::move(load.bundle));
  if (!issues.has_errors()) return ParsedAsset{std::move(bundle), std::move(issues)};
  if (load.keep_all()) return ParsedDraft{std::move(bundle), std::move(issues)};
  return ParseInvalid{std::move(issues)};
}

}  // namespace

std::vector<std::string_view> known_manifest_keys(BundleKind kind) {
  std::vector<std::string_view> keys(kBaseKeys.begin(), kBaseKeys.end());
  if (kind == BundleKind::pet) keys.insert(keys.end(), kPetKeys.begin(), kPetKeys.end());
  if (kind == BundleKind::emote) keys.insert(keys.end(), kEmoteKeys.begin(), kEmoteKeys.end());
  return keys;
}

BundleParseResult load_manifest_asset(ManifestContainer container, const LegacySource* legacy,
                                      std::uint64_t identity) {
  if (container.kind == BundleKind::nameplate) return refuse_nameplate(std::move(container));
  check_manifest_keys(container, known_manifest_keys(container.kind));
  // A bundle may compile close to a million small programs, which live and die with it.
  const MolangBlockArena programs;
  // Declared after programs, so C++ destroys it first. The section report takes over the keep_all
  // setting of the container's report, so both start under the same rule.
  BundleLoad load{
      .container = container,
      .legacy = legacy,
      .sections = IssueReport(container.report.keep_all()),
      .bundle = new_bundle(container, identity),
      .model = std::nullopt,
      .controllers = {},
      .animation_files = {},
  };
  run_sections(load);
  return publish(load);
}

}  // namespace brisklume
