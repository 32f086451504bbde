#pragma once
// Reads one opened nameplate bundle into its NameplateBundle: manifest.json itself (settings,
// params, layer entries) and, in a fixed order, every file and reader it leads to. Every problem
// is an issue in the context's report and reading goes on to the end; only then is the bundle
// built, or refused when the palettes cannot be read, when the report holds errors beyond the
// excused ones, or when a layer, sprite sheet or material failed.
//
//   NameplateLoadContext context = new_nameplate_context(container);
//   std::shared_ptr<const NameplateBundle> bundle = read_nameplate_manifest(context);
//   IssueList issues = close_load_context(std::move(container));
//
// A built bundle takes the context's lists over; the context is left with empty ones, its Molang
// names too. No partly filled bundle is ever seen.
#include <array>
#include <memory>
#include <string_view>

#include "nameplate/format/load_context_fwd.hpp"
#include "nameplate/format/nameplate_bundle.hpp"

namespace brisklume {

// The manifest keys of a nameplate, besides those every bundle has.
inline constexpr std::array<std::string_view, 11> kNameplateManifestKeys = {
    "fps",   "loop",   "phase",  "ownsBackground", "params",  "text",
    "badge", "layers", "groups", "animations",     "variants"};

// The bundle, or null when it is refused.
std::shared_ptr<const NameplateBundle> read_nameplate_manifest(NameplateLoadContext& context);

}  // namespace brisklume
