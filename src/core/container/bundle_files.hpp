#pragma once
// The only way readers get the bytes of a bundle with manifest: files are asked for by the names
// the documents give. Names that could escape the bundle, missing files, the per-file limit, the
// JSON size limit and the unpacked budget of the bundle's kind all become issues; the entries
// read are remembered so that the end of the parse can report every file nobody asked for.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "container/manifest_container.hpp"
#include "issues/issue_list.hpp"

namespace brisklume {

// The bytes of the file, or nothing after at most one issue. `location` is the path text of the
// place that named the file (manifest.json#textures.0); issues about the name itself go there.
// Once a read has overrun the unpacked budget, every later read of a file that exists gives
// nothing without an issue; bad and missing names are still reported, since the name is
// checked first.
std::optional<std::vector<std::uint8_t>> read_bundle_file(ManifestContainer& container,
                                                          std::string_view name,
                                                          std::string_view location, bool is_json);

// In full-report mode: unknown_key for each top-level manifest key other than "format", "kind",
// "id", "requires" and the caller's keys for the bundle's kind.
void check_manifest_keys(ManifestContainer& container,
                         std::span<const std::string_view> extra_keys);
void check_manifest_keys(ManifestContainer& container,
                         std::initializer_list<std::string_view> extra_keys);

// folder/id.extension when the id is valid; otherwise id_invalid at `location` and nothing.
std::optional<std::string> id_file_path(ManifestContainer& container, std::string_view folder,
                                        std::string_view id, std::string_view extension,
                                        std::string_view location);

// Ends the parse: a warning for every safe file that was never asked for, then the report's
// issues.
IssueList close_load_context(ManifestContainer container);

}  // namespace brisklume
