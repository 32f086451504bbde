#pragma once
// One JSON document of a bundle as compact text, for readers that take text: read within the
// JSON size limit, parsed within the nesting limit, written back without whitespace (members in
// the order read, a byte-order mark gone). Every problem is already an issue in the container's
// report when nothing comes back: a bad or missing file at `location`, a document that is too
// large, too deep or not JSON at the file's own path.
//
//   std::optional<std::string> text = read_json_text(container, path, "manifest.json#geometry");
//   if (text) parse_geometry(*text);
#include <optional>
#include <string>
#include <string_view>

#include "container/manifest_container.hpp"

namespace brisklume {

std::optional<std::string> read_json_text(ManifestContainer& container, std::string_view file,
                                          std::string_view location);

}  // namespace brisklume
