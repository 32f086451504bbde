#pragma once
// One JSON document of a bundle: read within the JSON size limit and parsed within the nesting
// limit (a byte-order mark skipped), either as the parsed document, for readers that take one,
// or written back as compact text (no whitespace, members in the order read), for readers that
// take text. Every problem is already an issue in the container's report when nothing comes
// back: a bad or missing file at `location`, a document that is too large, too deep or not JSON
// at the file's own path.
//
//   std::optional<JsonDocument> document = read_json_document(container, path, location);
//   if (document) read_geometry_document(document->root());
//   std::optional<std::string> text = read_json_text(container, path, location);
#include <optional>
#include <string>
#include <string_view>

#include "container/manifest_container.hpp"
#include "json/json_value.hpp"

namespace brisklume {

std::optional<JsonDocument> read_json_document(ManifestContainer& container, std::string_view file,
                                               std::string_view location);

std::optional<std::string> read_json_text(ManifestContainer& container, std::string_view file,
                                          std::string_view location);

}  // namespace brisklume
