#pragma once
// A fuzz input that stands for several named files: the files are separated by the marker
// "\n%%\n", each one's name runs up to its first newline and the rest is its contents. Targets
// whose real input sits behind a zip checksum take their files in this form, so that mutations
// reach the contents.
#include <cstddef>
#include <string_view>
#include <vector>

namespace brisklume::fuzzing {

inline constexpr std::string_view kFileMarker = "\n%%\n";

struct MarkedFile {
  std::string_view name;
  std::string_view contents;  // empty for a file without a newline
};

inline bool holds_marked_files(std::string_view text) {
  return text.find(kFileMarker) != std::string_view::npos;
}

// The files in input order; both views point into `text`.
inline std::vector<MarkedFile> split_marked_files(std::string_view text) {
  std::vector<MarkedFile> files;
  while (!text.empty()) {
    const std::size_t end = text.find(kFileMarker);
    const std::string_view file = text.substr(0, end);
    const std::size_t newline = file.find('\n');
    files.push_back({file.substr(0, newline), newline == std::string_view::npos
                                                  ? std::string_view()
                                                  : file.substr(newline + 1)});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + kFileMarker.size());
  }
  return files;
}

}  // namespace brisklume::fuzzing
