#pragma once
// The cosmetic bundle loader: one open manifest bundle in, a published bundle and its issues
// out. The kind and the top-level keys are checked first; then every section runs, in a fixed
// order, whatever the sections before it found: a problem becomes an issue and leaves its value
// at the default. The result lists the container's issues, then the files nobody read, then the
// sections' issues.
#include <cstdint>
#include <string_view>
#include <vector>

#include "asset/cosmetic_parse.hpp"
#include "container/manifest_container.hpp"

namespace brisklume {

// Takes the container over and ends it. `legacy` is given for a converted legacy bundle only.
BundleParseResult load_manifest_asset(ManifestContainer container, const LegacySource* legacy,
                                      std::uint64_t identity);

// The top-level manifest keys a kind may use besides "format", "kind", "id" and "requires".
std::vector<std::string_view> known_manifest_keys(BundleKind kind);

}  // namespace brisklume
