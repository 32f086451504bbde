#pragma once
// The bundle's literal colours ("#rrggbb" and "#aarrggbb" where a reader allows them): distinct
// ARGB words, first use first, which ColorRefs index. Found by a keyed hash of the colour, not a
// scan: a bundle may write tens of thousands of them, each looked up on every use.
//
//   LiteralColorTable table;
//   const std::size_t at = table.position_of(0xFFFF0000u);   // appended when new
//   bundle.colors = table.take();
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "util/keyed_hash.hpp"

namespace brisklume {

class LiteralColorTable {
 public:
  // The colour's position, the next one when it is new.
  std::size_t position_of(std::uint32_t color);

  const std::vector<std::uint32_t>& colors() const { return colors_; }
  bool empty() const { return colors_.empty(); }

  // The colours in their order; the table is left empty.
  std::vector<std::uint32_t> take();

 private:
  // Keyed like every table of outside keys, so that no chosen colours share a bucket.
  class KeyedColorHash {
   public:
    std::size_t operator()(std::uint32_t color) const noexcept;

   private:
    KeyedTextHash text_hash_;
  };

  std::vector<std::uint32_t> colors_;
  std::unordered_map<std::uint32_t, std::size_t, KeyedColorHash> positions_;
};

}  // namespace brisklume
