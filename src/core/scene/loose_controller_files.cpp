/*
 * Cuts host-supplied text and bytes into controller files and wanted names. Both entry points
 * share one line splitter, but only the wanted names drop empty lines, since file names must match
 * the sizes by position.
 */
#include "scene/loose_controller_files.hpp"

#include <cstddef>

#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Yields one more piece than there are separators: "a\n\nb" gives "a", "" and "b", and an empty
// text gives one empty piece.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t end = text.find('\n'); end != std::string_view::npos;
       end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

ControllerFilesResult split_controller_files(std::string_view names_text, std::string_view data,
                                             std::span<const std::uint32_t> sizes) {
  if (sizes.empty()) return std::vector<ControllerText>{};
  const std::vector<std::string_view> names = lines_of(names_text);
  if (names.size() != sizes.size()) {
    return std::to_string(names.size()) + " controller file names for " +
           std::to_string(sizes.size()) + " files";
  }
  // A saturating 64-bit sum cannot wrap round to a matching length. Equality with the data length
  // keeps every slice below inside the data.
  std::uint64_t total = 0;
  for (const std::uint32_t size : sizes) total = saturating_add<std::uint64_t>(total, size);
  if (total != data.size()) {
    return "controller files hold " + std::to_string(data.size()) +
           " bytes, their sizes add up to " + std::to_string(total);
  }
  std::vector<ControllerText> files;
  files.reserve(names.size());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Sizes 3, 0 and 5 start at offsets 0, 3 and 3, so an empty file is still listed.
    files.push_back({names[i], data.substr(offset, sizes[i])});
    offset += sizes[i];
  }
  return files;
}

std::vector<std::string> split_wanted_controllers(std::string_view wanted_text) {
  std::vector<std::string> wanted;
  for (const std::string_view line : lines_of(wanted_text)) {
    if (!line.empty()) wanted.emplace_back(line);
  }
  return wanted;
}

}  // namespace brisklume
