/*
 * Cuts one block of controller data into named files, using a newline-separated name list and a
 * list of byte sizes. split_controller_files runs both mismatch checks before it cuts, so each
 * name has a size and the sizes cover the data exactly. A failed check comes back as message text
 * in place of the files.
 */
#include "scene/load/loose_controller_files.hpp"

#include <cstddef>
#include <utility>

#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Text after the last newline is always a line, even when empty: "a\nb\n" gives "a", "b" and "",
// and empty text gives one empty line.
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

std::optional<std::string> controller_names_mismatch(std::string_view names_text,
                                                     std::size_t count) {
  const std::vector<std::string_view> names = lines_of(names_text);
  if (names.size() == count) return std::nullopt;
  return std::to_string(names.size()) + " controller file names for " + std::to_string(count) +
         " files";
}

std::optional<std::string> controller_sizes_mismatch(std::uint64_t data_length,
                                                     std::span<const std::uint32_t> sizes) {
  std::uint64_t total = 0;
  // Saturating, so a huge sum cannot wrap round to a small number that happens to equal the data
  // length.
  for (const std::uint32_t size : sizes) total = saturating_add<std::uint64_t>(total, size);
  if (total == data_length) return std::nullopt;
  return "controller files hold " + std::to_string(data_length) + " bytes, their sizes add up to " +
         std::to_string(total);
}

ControllerFilesResult split_controller_files(std::string_view names_text, std::string_view data,
                                             std::span<const std::uint32_t> sizes) {
  // Must come before the name check, which would count empty names text as one name for 0 files.
  if (sizes.empty()) return std::vector<ControllerText>{};
  if (std::optional<std::string> mismatch = controller_names_mismatch(names_text, sizes.size())) {
    return std::move(*mismatch);
  }
  if (std::optional<std::string> mismatch = controller_sizes_mismatch(data.size(), sizes)) {
    return std::move(*mismatch);
  }
  const std::vector<std::string_view> names = lines_of(names_text);
  std::vector<ControllerText> files;
  files.reserve(names.size());
  std::size_t offset = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // Sizes 3 and 5 over 8 bytes give the ranges 0 to 2 and 3 to 7.
    files.push_back({names[i], data.substr(offset, sizes[i])});
    offset += sizes[i];
  }
  return files;
}

std::vector<std::string> split_wanted_controllers(std::string_view wanted_text) {
  std::vector<std::string> wanted;
  for (const std::string_view line : lines_of(wanted_text)) {
    // Blank lines are skipped, so empty text gives an empty list, which plan_loose_animations
    // takes as every controller.
    if (!line.empty()) wanted.emplace_back(line);
  }
  return wanted;
}

}  // namespace brisklume
