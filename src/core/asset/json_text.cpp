/*
 * Reads a bundle file into bytes and parses them under the JSON limits; the text form runs the
 * same path and then writes the root back compactly, so both forms report the same problems.
 */
#include "asset/json_text.hpp"

#include "container/bundle_files.hpp"
#include "json/json_limited.hpp"
#include "json/json_value_text.hpp"

namespace brisklume {

std::optional<JsonDocument> read_json_document(ManifestContainer& container, std::string_view file,
                                               std::string_view location) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      read_bundle_file(container, file, location, true);
  if (!bytes) return std::nullopt;
  // The view borrows the bytes, which stay alive until the parse has returned.
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  return parse_json_limited(text, file, container.report);
}

std::optional<std::string> read_json_text(ManifestContainer& container, std::string_view file,
                                          std::string_view location) {
  const std::optional<JsonDocument> document = read_json_document(container, file, location);
  if (!document) return std::nullopt;
  return compact_json_text(document->root());
}

}  // namespace brisklume
