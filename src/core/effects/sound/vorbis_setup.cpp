/*
 * Walks a Vorbis setup packet section by section through one shared bit reader, so each helper
 * must consume exactly its own fields for the next to start at the right bit. The codebook
 * summaries gathered first are what floors and residues check their book numbers against; the
 * floor and residue counts then bound the mappings, and the mapping count bounds the modes. A
 * helper returns false at the first broken rule, and parse_vorbis_setup turns that into no result.
 */
#include "effects/sound/vorbis_setup.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

#include "effects/sound/codeword_lengths.hpp"
#include "effects/sound/lsb_bit_reader.hpp"

namespace brisklume {
namespace {

constexpr std::uint8_t kSetupPacketType = 5;
constexpr std::uint32_t kCodebookSync = 0x564342;
// A codebook's dimensions and entries together span at most this many significant bits.
constexpr std::uint32_t kCodebookMaxSizeBits = 24;
// Includes the two implied ends, so the partitions may list at most 63 values of their own.
constexpr std::size_t kFloor1MaxXValues = 65;
// Floor 1 X values have at most 15 bits: with the upper end 2^15 they fit in these many words.
constexpr std::size_t kFloor1MaxXWords = (std::size_t{1} << 15) / 64 + 1;

// What later sections need from a codebook; the codeword lengths are checked during reading and
// not kept here.
struct CodebookSummary {
  std::uint32_t dimensions = 0;
  std::uint32_t entries = 0;
  bool has_value_lookup = false;
};

// Whether base to the power exponent is at most limit, without overflow.
bool power_at_most(std::uint64_t base, std::uint64_t exponent, std::uint64_t limit) {
  // From here on the base is at least 2, so even a huge exponent ends within 64 rounds, when the
  // power has passed any 64-bit limit.
  if (exponent == 0) return limit >= 1;
  if (base <= 1) return base <= limit;
  std::uint64_t value = 1;
  if (limit <= UINT32_MAX) {
    // Every factor and every partial product that goes on is at most limit, below 2^32, so no
    // product overflows; this spares a division in the search of lookup1_values.
    if (base > limit) return false;
    for (std::uint64_t i = 0; i < exponent; ++i) {
      value *= base;
      if (value > limit) return false;
    }
    return true;
  }
  // For larger limits the test comes before the product: value <= limit / base means value * base
  // <= limit, so the multiplication cannot wrap.
  for (std::uint64_t i = 0; i < exponent; ++i) {
    if (value > limit / base) return false;
    value *= base;
  }
  return value <= limit;
}

bool read_codebook(LsbBitReader& bits, std::vector<CodebookSummary>& books) {
  if (bits.read(24) != kCodebookSync) return false;
  CodebookSummary book;
  book.dimensions = bits.read(16);
  book.entries = bits.read(24);
  if (bits.exhausted()) return false;
  // 4 dimensions (3 bits) with 2^20 entries (21 bits) just pass; 8 dimensions with as many entries
  // are refused. The bound also keeps entries times dimensions below 2^24.
  if (ilog(book.dimensions) + ilog(book.entries) > kCodebookMaxSizeBits) return false;
  if (!read_codeword_lengths(bits, book.entries)) return false;
  const std::uint32_t lookup_type = bits.read(4);
  if (lookup_type == 1 || lookup_type == 2) {
    bits.skip(32 + 32);  // minimum and delta
    const std::uint64_t width = bits.read(4) + 1;
    bits.skip(1);  // sequence flag
    // Type 1 shares one short value list among all dimensions: 81 entries of 4 dimensions store 3
    // values, since 3^4 = 81. Type 2 stores one per entry and dimension, here 324.
    const std::uint64_t values = lookup_type == 1 ? lookup1_values(book.entries, book.dimensions)
                                                  : std::uint64_t{book.entries} * book.dimensions;
    bits.skip(values * width);  // below 2^45: no overflow
    book.has_value_lookup = true;
  } else if (lookup_type != 0) {
    return false;
  }
  books.push_back(book);
  return !bits.exhausted();
}

// The range test has to come first, because the number is read from the packet and may lie past
// the list.
bool names_value_book(const std::vector<CodebookSummary>& books, std::uint32_t number) {
  return number < books.size() && books[number].has_value_lookup;
}

bool read_floor0(LsbBitReader& bits, const std::vector<CodebookSummary>& books) {
  const std::uint32_t order = bits.read(8);
  const std::uint32_t rate = bits.read(16);
  const std::uint32_t bark_map_size = bits.read(16);
  if (order == 0 || rate == 0 || bark_map_size == 0) return false;
  bits.skip(6 + 8);  // amplitude bits and offset
  const std::uint32_t book_count = bits.read(4) + 1;
  for (std::uint32_t i = 0; i < book_count; ++i) {
    const std::uint32_t book = bits.read(8);
    if (!names_value_book(books, book) || books[book].dimensions == 0) return false;
  }
  return !bits.exhausted();
}

// The number of X values is not stored but is the sum of each partition's class dimensions, so
// classes are read first and the total is checked before the values.
bool read_floor1(LsbBitReader& bits, const std::vector<CodebookSummary>& books) {
  const std::uint32_t partitions = bits.read(5);
  std::array<std::uint8_t, 32> partition_class{};
  std::uint32_t class_count = 0;
  for (std::uint32_t p = 0; p < partitions; ++p) {
    partition_class[p] = static_cast<std::uint8_t>(bits.read(4));
    // Classes are described from 0 up to the highest one used, gaps included: partitions of
    // classes 0 and 3 mean four descriptions follow.
    class_count = std::max<std::uint32_t>(class_count, partition_class[p] + 1u);
  }
  std::array<std::uint32_t, 16> class_dimensions{};
  for (std::uint32_t c = 0; c < class_count; ++c) {
    class_dimensions[c] = bits.read(3) + 1;
    const std::uint32_t subclass_bits = bits.read(2);
    // The master book field is present only when there are subclass bits, and the short circuit
    // reads it only then.
    if (subclass_bits != 0 && bits.read(8) >= books.size()) return false;  // master book
    for (std::uint32_t i = 0; i < (1u << subclass_bits); ++i) {
      // Zero stands for no book, so with 10 books the values 0 to 10 pass and 11 is refused.
      if (bits.read(8) > books.size()) return false;  // the field minus one names a book
    }
  }
  bits.skip(2);  // multiplier
  const std::uint32_t range_bits = bits.read(4);
  std::size_t x_count = 2;
  for (std::uint32_t p = 0; p < partitions; ++p) x_count += class_dimensions[partition_class[p]];
  if (x_count > kFloor1MaxXValues) return false;
  // The X values must differ from each other and from the two ends, 0 and 2^range_bits: a bit
  // per value up to the upper end marks those seen.
  std::array<std::uint64_t, kFloor1MaxXWords> seen;
  const std::uint32_t range_end = 1u << range_bits;
  // The array starts uninitialised and just the words in reach are cleared: 7 range bits give an
  // end of 128 and clear 3 words.
  std::fill_n(seen.begin(), range_end / 64 + 1, 0);
  const auto first_sight = [&seen](std::uint32_t x) {
    const std::uint64_t bit = std::uint64_t{1} << (x % 64);
    const bool first = (seen[x / 64] & bit) == 0;
    seen[x / 64] |= bit;
    return first;
  };
  // Marking both ends beforehand makes a listed value of 0 count as a repeat.
  first_sight(0);
  first_sight(range_end);
  for (std::uint32_t p = 0; p < partitions; ++p) {
    for (std::uint32_t d = 0; d < class_dimensions[partition_class[p]]; ++d) {
      // A value of range_bits bits lies below the upper end.
      if (!first_sight(bits.read(range_bits))) return false;
    }
  }
  return !bits.exhausted();
}

bool read_residue(LsbBitReader& bits, const std::vector<CodebookSummary>& books) {
  if (bits.read(16) > 2) return false;
  bits.skip(24 * 3);  // begin, end, partition size
  const std::uint32_t classifications = bits.read(6) + 1;
  const std::uint32_t classbook = bits.read(8);
  std::array<std::uint32_t, 64> cascades{};
  for (std::uint32_t c = 0; c < classifications; ++c) {
    const std::uint32_t low = bits.read(3);
    // The upper five bits are present only if the flag is set. With low 5 and high 1 the cascade
    // is 13, binary 1101, so three book numbers follow, for bits 0, 2 and 3.
    const std::uint32_t high = bits.read(1) == 1 ? bits.read(5) : 0;
    cascades[c] = high << 3 | low;
  }
  // The book numbers come after all the cascades in the packet, hence a second loop.
  for (std::uint32_t c = 0; c < classifications; ++c) {
    for (std::uint32_t bit = 0; bit < 8; ++bit) {
      if ((cascades[c] >> bit & 1) != 0 && !names_value_book(books, bits.read(8))) return false;
    }
  }
  if (bits.exhausted() || classbook >= books.size()) return false;
  const CodebookSummary& book = books[classbook];
  // One classbook entry covers a classification for each of its dimensions: 3 classifications in 2
  // dimensions need 9 entries, so a book of 8 is refused.
  return book.dimensions != 0 && power_at_most(classifications, book.dimensions, book.entries);
}

bool read_mapping(LsbBitReader& bits, std::uint32_t channels, std::uint32_t floor_count,
                  std::uint32_t residue_count) {
  if (bits.read(16) != 0) return false;
  const std::uint32_t submaps = bits.read(1) == 1 ? bits.read(4) + 1 : 1;
  if (bits.read(1) == 1) {
    const std::uint32_t steps = bits.read(8) + 1;
    // Six channels give ilog(5) = 3 bits, which can also carry 6 and 7, so the range test below is
    // still needed. The zero case keeps the subtraction from wrapping.
    const std::uint32_t channel_bits = ilog(channels == 0 ? 0 : channels - 1);
    for (std::uint32_t s = 0; s < steps; ++s) {
      const std::uint32_t magnitude = bits.read(channel_bits);
      const std::uint32_t angle = bits.read(channel_bits);
      if (magnitude >= channels || angle >= channels || magnitude == angle) return false;
    }
  }
  if (bits.read(2) != 0) return false;  // reserved
  if (submaps > 1) {
    for (std::uint32_t c = 0; c < channels; ++c) {
      // The channel count is the caller's, not the packet's; testing for exhaustion in the loop
      // ends it as soon as a short packet runs out.
      if (bits.read(4) >= submaps || bits.exhausted()) return false;
    }
  }
  for (std::uint32_t s = 0; s < submaps; ++s) {
    bits.skip(8);  // time configuration
    if (bits.read(8) >= floor_count || bits.read(8) >= residue_count) return false;
  }
  return !bits.exhausted();
}

}  // namespace

std::uint32_t ilog(std::uint64_t x) {
  return static_cast<std::uint32_t>(std::bit_width(x));
}

// For 100 entries and 3 dimensions, 7 bits give root_bits 3 and a search from 4 to 8: 6 and 5 fail
// (216, 125), leaving 4, as 64 <= 100.
std::uint64_t lookup1_values(std::uint64_t entries, std::uint64_t dimensions) {
  if (entries == 0 || dimensions == 0) return 0;
  // 2^(b - 1) <= entries < 2^b for b = ilog(entries), so with c = ceil(b / dimensions) the answer
  // is at least 2^(c - 1) (= 2^floor((b - 1) / dimensions)) and below 2^c: a short search. c is
  // counted up rather than divided out, a 64-bit division costing more than the whole search.
  const std::uint64_t bits = ilog(entries);
  std::uint64_t root_bits = 1;
  while (root_bits * dimensions < bits) ++root_bits;  // dimensions < bits <= 64: no overflow
  std::uint64_t low = std::uint64_t{1} << (root_bits - 1);
  // Shifting by 64 would be undefined; that width arises for one dimension and entries of 2^63 or
  // more.
  std::uint64_t high = root_bits >= 64 ? entries : std::min(entries, std::uint64_t{1} << root_bits);
  while (low < high) {
    // Rounds up, so that low = middle makes progress when high is low + 1; rounding down would
    // loop forever.
    const std::uint64_t middle = low + (high - low + 1) / 2;
    if (power_at_most(middle, dimensions, entries)) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

std::optional<std::vector<std::uint8_t>> parse_vorbis_setup(std::span<const std::uint8_t> packet,
                                                            std::uint32_t channels) {
  // The size test comes first so that the type byte and the magic word can be read; eight bytes
  // are those seven plus at least one of fields.
  if (packet.size() < 8 || packet[0] != kSetupPacketType) return std::nullopt;
  if (!std::equal(kVorbisMagic.begin(), kVorbisMagic.end(), packet.begin() + 1)) {
    return std::nullopt;
  }
  LsbBitReader bits(packet, 7);

  const std::uint32_t codebook_count = bits.read(8) + 1;
  std::vector<CodebookSummary> books;
  books.reserve(codebook_count);
  for (std::uint32_t i = 0; i < codebook_count; ++i) {
    if (!read_codebook(bits, books)) return std::nullopt;
  }

  const std::uint32_t time_count = bits.read(6) + 1;
  for (std::uint32_t i = 0; i < time_count; ++i) {
    if (bits.read(16) != 0) return std::nullopt;
  }

  const std::uint32_t floor_count = bits.read(6) + 1;
  for (std::uint32_t i = 0; i < floor_count; ++i) {
    const std::uint32_t type = bits.read(16);
    const bool read = type == 0   ? read_floor0(bits, books)
                      : type == 1 ? read_floor1(bits, books)
                                  : false;
    if (!read) return std::nullopt;
  }

  const std::uint32_t residue_count = bits.read(6) + 1;
  for (std::uint32_t i = 0; i < residue_count; ++i) {
    if (!read_residue(bits, books)) return std::nullopt;
  }

  const std::uint32_t mapping_count = bits.read(6) + 1;
  for (std::uint32_t i = 0; i < mapping_count; ++i) {
    if (!read_mapping(bits, channels, floor_count, residue_count)) return std::nullopt;
  }

  const std::uint32_t mode_count = bits.read(6) + 1;
  std::vector<std::uint8_t> block_flags;
  block_flags.reserve(mode_count);
  for (std::uint32_t i = 0; i < mode_count; ++i) {
    const auto block_flag = static_cast<std::uint8_t>(bits.read(1));
    const std::uint32_t window_type = bits.read(16);
    const std::uint32_t transform_type = bits.read(16);
    // The short circuit may leave the mapping number unread, but then the packet is refused and
    // the bit position no longer matters.
    if (window_type != 0 || transform_type != 0 || bits.read(8) >= mapping_count) {
      return std::nullopt;
    }
    block_flags.push_back(block_flag);
  }
  // The closing bit must be set, and the exhaustion test here covers the mode fields read above.
  if (bits.read(1) != 1 || bits.exhausted()) return std::nullopt;
  return block_flags;
}

}  // namespace brisklume
