#include "effects/sound/codeword_lengths.hpp"

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/sound/lsb_bit_reader.hpp"

#include "core/effects/sound/ogg_builder.hpp"
#include "core/effects/sound/ogg_test_files.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::BitWriter;
using testing::Bytes;

// What a reading of codeword lengths tells and where it leaves the reader.
struct Outcome {
  bool complete = false;
  std::uint64_t position = 0;
  bool exhausted = false;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
  return out << (o.complete ? "complete" : "refused") << " at bit " << o.position
             << (o.exhausted ? ", exhausted" : "");
}

Outcome read_lengths(bool windowed, std::span<const std::uint8_t> bytes, std::uint64_t first_bit,
                     std::uint64_t entries) {
  LsbBitReader bits(bytes, 0);
  bits.skip(first_bit);
  const bool complete = windowed ? read_codeword_lengths(bits, entries)
                                 : read_codeword_lengths_checked(bits, entries);
  return {complete, bits.position(), bits.exhausted()};
}

// The windowed reading agrees with the checked one; gives the windowed outcome.
Outcome expect_same_reading(std::span<const std::uint8_t> bytes, std::uint64_t first_bit,
                            std::uint64_t entries, const std::string& what) {
  const Outcome windowed = read_lengths(true, bytes, first_bit, entries);
  EXPECT_EQ(windowed, read_lengths(false, bytes, first_bit, entries))
      << what << ": " << entries << " entries from bit " << first_bit << " of " << bytes.size()
      << " bytes";
  return windowed;
}

// Codeword lengths of a complete prefix code of `used` codewords (none longer than 32): the
// leaves of a binary tree grown by splitting random leaves.
std::vector<std::uint32_t> complete_code(std::size_t used, std::mt19937_64& random) {
  std::vector<std::uint32_t> lengths = {0};
  while (lengths.size() < used) {
    const std::size_t leaf = random() % lengths.size();
    if (lengths[leaf] == 32) continue;
    ++lengths[leaf];
    lengths.push_back(lengths[leaf]);
  }
  if (used == 1) lengths[0] = 1 + random() % 32;  // a single codeword may have any length
  return lengths;
}

struct MadeBook {
  const char* name;
  std::uint64_t entries;
  double used_share;  // of the entries; 1 for a dense book, or a sparse one with all flags set
  bool sparse;
};

// Unordered lengths as a codebook writes them, after `lead` random bits and before a few random
// bytes.
Bytes write_lengths(const std::vector<std::uint32_t>& lengths, bool sparse, std::uint32_t lead,
                    std::mt19937_64& random) {
  BitWriter bits;
  bits.put(random(), lead);
  bits.put(0, 1);  // not ordered
  bits.put(sparse ? 1 : 0, 1);
  for (std::uint32_t length : lengths) {
    if (sparse) bits.put(length != 0 ? 1 : 0, 1);
    if (length != 0) bits.put(length - 1, 5);
  }
  bits.put(random(), 64);
  return bits.take();
}

TEST(CodewordLengths, MadeCodesAgreeWithTheCheckedReading) {
  // Entry counts around the 10 fields of a dense window, the 9 used and 56 unused entries of a
  // sparse one, and the sizes of real books.
  const std::vector<MadeBook> books = {
      {"dense", 0, 1.0, false},
      {"sparse, all used", 0, 1.0, true},
      {"sparse, most used", 0, 0.9, true},
      {"sparse, half used", 0, 0.5, true},
      {"sparse, few used", 0, 0.02, true},
      {"sparse, none used", 0, 0.0, true},
  };
  const std::uint64_t entry_counts[] = {1,  2,  3,  9,   10,  11,  19,  20,  21,   55,
                                        56, 57, 58, 100, 113, 128, 289, 625, 1000, 6561};
  std::mt19937_64 random(34);
  int complete = 0;
  for (const MadeBook& book : books) {
    for (const std::uint64_t entries : entry_counts) {
      for (std::uint32_t lead = 0; lead < 8; lead += 3) {
        // Which entries are used, then their lengths from a complete code.
        std::vector<std::uint32_t> lengths(entries, 0);
        std::vector<std::size_t> used;
        for (std::size_t e = 0; e < entries; ++e) {
          if (std::uniform_real_distribution<double>(0, 1)(random) < book.used_share) {
            used.push_back(e);
          }
        }
        const std::vector<std::uint32_t> code = complete_code(used.size(), random);
        for (std::size_t i = 0; i < used.size(); ++i) lengths[used[i]] = code[i];
        const Bytes bytes = write_lengths(lengths, book.sparse, lead, random);
        const std::string what = std::string(book.name) + ", lead " + std::to_string(lead);

        // Untouched, the code is complete; one codeword longer and it is not.
        const Outcome whole = expect_same_reading(bytes, lead, entries, what);
        EXPECT_TRUE(whole.complete) << what << ", " << entries << " entries";
        complete += whole.complete ? 1 : 0;
        if (used.size() >= 2 && code[0] < 32) {
          std::vector<std::uint32_t> longer = lengths;
          ++longer[used[0]];
          EXPECT_FALSE(expect_same_reading(write_lengths(longer, book.sparse, lead, random), lead,
                                           entries, what + ", a codeword longer")
                           .complete);
        }
        // Cut anywhere, and with bits flipped.
        for (int cut = 0; cut < 24; ++cut) {
          const std::size_t size = random() % (bytes.size() + 1);
          expect_same_reading(std::span(bytes).first(size), lead, entries, what + ", cut");
        }
        for (int flip = 0; flip < 8; ++flip) {
          Bytes flipped = bytes;
          flipped[random() % flipped.size()] ^= static_cast<std::uint8_t>(1u << random() % 8);
          expect_same_reading(flipped, lead, entries, what + ", a bit flipped");
        }
      }
    }
  }
  EXPECT_GT(complete, 300);
}

// Every codebook of the encoder-made files, found by its sync pattern, read in place, cut short
// and from every bit near it; and the lengths read from every bit of the headers, which are
// mostly not codebooks at all.
TEST(CodewordLengths, EncoderFilesAgreeWithTheCheckedReading) {
  const char* files[] = {
      "mono_22050_qm1.ogg",     "mono_44100_q3.ogg",      "mono_44100_q3_2_9s.ogg",
      "mono_8000_q0_short.ogg", "mono_96000_q4.ogg",      "stereo_32000_q10.ogg",
      "stereo_44100_q5.ogg",    "stereo_48000_2_5s.ogg",  "stereo_48000_3_1s.ogg",
      "stereo_48000_3s.ogg",    "three_channels_8000.ogg"};
  constexpr std::uint32_t kSync = 0x564342;
  constexpr std::size_t kHeaderBytes = 4096;
  std::mt19937_64 random(34);
  int books = 0;
  int complete = 0;
  for (const char* name : files) {
    const Bytes file = testing::ogg_fixture(name);
    const std::size_t headers = std::min(file.size(), kHeaderBytes);
    for (std::uint64_t bit = 0; bit + 64 <= 8 * std::uint64_t{headers}; ++bit) {
      LsbBitReader fields(file, 0);
      fields.skip(bit);
      const std::uint32_t sync = fields.read(24);
      fields.skip(16);  // dimensions
      const std::uint32_t entries = fields.read(24);
      if (sync != kSync) {
        if (bit % 7 == 0) expect_same_reading(file, bit, bit % 700, name);
        continue;
      }
      ++books;
      const Outcome in_place = expect_same_reading(file, bit + 64, entries, name);
      complete += in_place.complete ? 1 : 0;
      for (int cut = 0; cut < 16; ++cut) {
        const std::size_t size = bit / 8 + random() % (entries + 64);
        expect_same_reading(std::span(file).first(std::min(size, file.size())), bit + 64, entries,
                            std::string(name) + ", cut");
      }
      for (std::uint64_t near = bit + 56; near < bit + 72; ++near) {
        expect_same_reading(file, near, entries, std::string(name) + ", near a codebook");
      }
    }
  }
  EXPECT_GT(books, 300);
  EXPECT_EQ(complete, books);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
