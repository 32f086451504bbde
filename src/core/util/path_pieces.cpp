/*
 * Splits names into views without copying any text, so the caller must keep the characters alive
 * while the pieces are used.
 */
#include "util/path_pieces.hpp"

namespace brisklume {

std::vector<std::string_view> split_path_pieces(std::string_view name,
                                                std::string_view separators) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = name.find_first_of(separators, start);
    if (end == std::string_view::npos) {
      pieces.push_back(name.substr(start));
      return pieces;
    }
    pieces.push_back(name.substr(start, end - start));
    // After a trailing separator start equals the size, where substr still gives an empty view,
    // the last piece.
    start = end + 1;
  }
}

std::string_view path_base_name(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

}  // namespace brisklume
