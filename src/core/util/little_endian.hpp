#pragma once
// Little-endian integers inside outside byte buffers. The caller checks the bounds first; a read
// past the end is an internal fault, never an out-of-bounds access.
#include <cstddef>
#include <cstdint>
#include <span>

#include "util/fault.hpp"

namespace brisklume {

inline std::uint16_t load_le16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  check(offset <= bytes.size() && bytes.size() - offset >= 2, "little-endian read out of range");
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t load_le32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  check(offset <= bytes.size() && bytes.size() - offset >= 4, "little-endian read out of range");
  return static_cast<std::uint32_t>(bytes[offset]) |
         (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

}  // namespace brisklume
