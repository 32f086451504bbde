#include "effects/sound/lsb_bit_reader.hpp"

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Bit `position` of the bytes, least significant bit of each byte first.
std::uint32_t bit_at(const std::vector<std::uint8_t>& bytes, std::uint64_t position) {
  return bytes[position / 8] >> (position % 8) & 1u;
}

// Reads far from the end take the 8-byte load and reads near it the checked one: over every
// packet size around the load's width, every start and every width, each read gives the packet's
// bits, and a read past the end gives 0 and leaves the reader at the end, exhausted.
TEST(LsbBitReader, ReadsGiveThePacketsBitsUpToTheEnd) {
  std::mt19937_64 random(9);
  for (std::size_t size = 0; size <= 20; ++size) {
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    const std::uint64_t end = std::uint64_t{size} * 8;
    for (std::uint64_t start = 0; start <= end; ++start) {
      for (std::uint32_t count = 0; count <= 32; ++count) {
        LsbBitReader bits(bytes, 0);
        bits.skip(start);
        const std::uint32_t got = bits.read(count);
        const bool fits = count <= end - start;
        std::uint32_t expected = 0;
        for (std::uint32_t i = 0; fits && i < count; ++i) {
          expected |= bit_at(bytes, start + i) << i;
        }
        ASSERT_EQ(got, expected) << count << " bits from bit " << start << " of " << size
                                 << " bytes";
        ASSERT_EQ(bits.exhausted(), !fits) << count << " bits from bit " << start;
        ASSERT_EQ(bits.position(), fits ? start + count : end);
        // The peek from the same start agrees on the bits the packet holds.
        if (fits && start < end) {
          const std::uint64_t peeked = bits.peek_at(start);
          const std::uint64_t held = std::min<std::uint64_t>(end - start, 57);
          for (std::uint64_t i = 0; i < held; ++i) {
            ASSERT_EQ(peeked >> i & 1, bit_at(bytes, start + i)) << "peek from bit " << start;
          }
          if (end - start < 64) {
            EXPECT_EQ(peeked >> (end - start), 0u) << "peek from bit " << start;
          }
        }
      }
    }
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
