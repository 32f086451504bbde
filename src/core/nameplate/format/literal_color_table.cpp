/*
 * Keeps colours in a list for order and in a map for lookup; the two change together.
 */
#include "nameplate/format/literal_color_table.hpp"

#include <string_view>
#include <utility>

namespace brisklume {

std::size_t LiteralColorTable::KeyedColorHash::operator()(std::uint32_t color) const noexcept {
  // Shifts fix the byte order on every platform: 0xFFFF0000 gives 00 00 FF FF.
  const char bytes[4] = {static_cast<char>(color), static_cast<char>(color >> 8),
                         static_cast<char>(color >> 16), static_cast<char>(color >> 24)};
  return text_hash_(std::string_view(bytes, sizeof bytes));
}

std::size_t LiteralColorTable::position_of(std::uint32_t color) {
  const auto [found, added] = positions_.try_emplace(color, colors_.size());
  if (added) colors_.push_back(color);
  return found->second;
}

std::vector<std::uint32_t> LiteralColorTable::take() {
  // Positions left behind would index into the emptied list.
  positions_.clear();
  return std::exchange(colors_, {});
}

}  // namespace brisklume
