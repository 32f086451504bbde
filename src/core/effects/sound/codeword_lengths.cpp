#include "effects/sound/codeword_lengths.hpp"

#include <algorithm>
#include <array>
#include <bit>

#include "effects/sound/vorbis_setup.hpp"

namespace brisklume {
namespace {

constexpr std::uint64_t kLongestCodeword = 32;
constexpr std::uint64_t kFullCode = std::uint64_t{1} << kLongestCodeword;
constexpr std::uint32_t kLengthBits = 5;
constexpr std::uint64_t kLengthMask = (std::uint64_t{1} << kLengthBits) - 1;
// The bits taken from the packet at a time: LsbBitReader::peek_whole_at gives at least 57.
constexpr std::uint64_t kWindowBits = 56;
constexpr std::uint64_t kWindowMask = (std::uint64_t{1} << kWindowBits) - 1;
constexpr std::uint64_t kUsedSparseEntryBits = 1 + kLengthBits;

struct CodeSpace {
  std::uint64_t used = 0;
  std::uint64_t space = 0;  // sum of 2^(32 - length) over used entries
};

constexpr bool complete(CodeSpace code) {
  return code.used <= 1 || code.space == kFullCode;
}

// The code space of the codeword whose length field (the length minus one) is `field`.
constexpr std::uint64_t space_of(std::uint64_t field) {
  return std::uint64_t{1} << (kLongestCodeword - 1 - field);
}

// One flag (in sparse books) and one field per entry, each read checked; false when a read runs
// past the end.
bool unordered_lengths_checked(LsbBitReader& bits, std::uint64_t entries, bool sparse,
                               CodeSpace& code) {
  for (std::uint64_t entry = 0; entry < entries; ++entry) {
    if (sparse && bits.read(1) == 0) {
      if (bits.exhausted()) return false;
      continue;
    }
    const std::uint64_t field = bits.read(kLengthBits);
    if (bits.exhausted()) return false;
    ++code.used;
    code.space += space_of(field);
  }
  return true;
}

// The code space of two entries of a dense book, from their two length fields side by side.
constexpr std::array<std::uint64_t, 1u << (2 * kLengthBits)> kPairSpace = [] {
  std::array<std::uint64_t, 1u << (2 * kLengthBits)> table{};
  for (std::uint64_t i = 0; i < table.size(); ++i) {
    table[i] = space_of(i & kLengthMask) + space_of(i >> kLengthBits);
  }
  return table;
}();

// The code space of two entries of a sparse book, from their flags and fields side by side: none
// for an entry whose flag is clear.
constexpr std::array<std::uint64_t, 1u << (2 * kUsedSparseEntryBits)> kSparsePairSpace = [] {
  constexpr std::uint64_t kEntryMask = (std::uint64_t{1} << kUsedSparseEntryBits) - 1;
  const auto entry_space = [](std::uint64_t entry) {
    return (entry & 1) != 0 ? space_of(entry >> 1) : 0;
  };
  std::array<std::uint64_t, 1u << (2 * kUsedSparseEntryBits)> table{};
  for (std::uint64_t i = 0; i < table.size(); ++i) {
    table[i] = entry_space(i & kEntryMask) + entry_space(i >> kUsedSparseEntryBits);
  }
  return table;
}();

// Every entry used, one length field each: whole windows while the packet holds them, then
// checked reads.
bool dense_lengths(LsbBitReader& bits, std::uint64_t entries, CodeSpace& code) {
  constexpr std::uint64_t kPairBits = 2 * kLengthBits;
  constexpr std::uint64_t kPairsPerWindow = kWindowBits / kPairBits;
  constexpr std::uint64_t kEntriesPerWindow = 2 * kPairsPerWindow;
  constexpr std::uint64_t kPairMask = (std::uint64_t{1} << kPairBits) - 1;
  const std::uint64_t start = bits.position();
  const std::uint64_t window_end = bits.whole_load_end();  // whole windows start below it
  std::uint64_t at = start;
  std::uint64_t left = entries;
  std::array<std::uint64_t, kPairsPerWindow> spaces{};  // apart, so that no sum waits on another
  const auto add_pairs = [&spaces](std::uint64_t window) {
    for (std::uint64_t i = 0; i < kPairsPerWindow; ++i) {
      spaces[i] += kPairSpace[window >> (kPairBits * i) & kPairMask];
    }
  };
  for (; left >= kEntriesPerWindow && at < window_end; left -= kEntriesPerWindow) {
    add_pairs(bits.peek_whole_at(at));
    at += kEntriesPerWindow * kLengthBits;
  }
  std::uint64_t padding = 0;
  if (left != 0 && at < window_end) {
    // The fields past the book's last entry are taken as zero, the field of the largest code
    // space, and what they add is taken off again.
    add_pairs(bits.peek_whole_at(at) & ((std::uint64_t{1} << (left * kLengthBits)) - 1));
    padding = (kEntriesPerWindow - left) * space_of(0);
    at += left * kLengthBits;
    left = 0;
  }
  bits.skip(at - start);
  for (const std::uint64_t space : spaces) code.space += space;
  code.space -= padding;
  code.used += entries - left;
  if (left == 0) return true;
  return unordered_lengths_checked(bits, left, false, code);
}

// Sparse books: a used flag per entry, then a length field where it is set. Their entries come
// in runs: long runs of unused entries in large books, runs of used ones elsewhere. A step takes
// the run of unused entries at some bit of a window, a run of zero bits, and the run of used ones
// after it as far as the window holds them whole: in a run of used entries every sixth bit is a
// set flag, so the first clear one among them ends it. A step does not branch on the bits, so
// that no mispredicted branch slows the walk, and sums the code space of a window's worth of
// entries whether or not the run is that long (the entries past it count for nothing).
constexpr std::uint64_t kEntryBits = kUsedSparseEntryBits;
constexpr std::uint64_t kUsedEntriesPerWindow = kWindowBits / kEntryBits;
// Where the flags of a run of used entries lie, one past the most a window holds.
constexpr std::uint64_t kFlagsOfUsedRun = [] {
  std::uint64_t flags = 0;
  for (std::uint64_t i = 0; i <= kUsedEntriesPerWindow; ++i) {
    flags |= std::uint64_t{1} << (kEntryBits * i);
  }
  return flags;
}();
// A used entry lies wholly in the window when its flag is below this bit.
constexpr std::uint64_t kWholeEntryFlags = (std::uint64_t{1} << (kWindowBits - kLengthBits)) - 1;

struct SparseStep {
  std::uint64_t unused = 0;    // unused entries, a bit each
  std::uint64_t run_bits = 0;  // the used entries after them, six bits each
  std::uint64_t run = 0;       // their flags and fields, from bit 0; 0 above
};

// The step at the start of `window`.
SparseStep sparse_step(std::uint64_t window) {
  // A 1 just above the window's bits ends a run of zero flags there; the bits above it are
  // never looked at.
  const auto unused =
      static_cast<std::uint64_t>(std::countr_zero(window | std::uint64_t{1} << kWindowBits));
  // The run of used entries ends at the first clear flag or at the first flag of an entry that
  // does not lie wholly in the window, whichever comes first.
  const std::uint64_t ends = kFlagsOfUsedRun & (~window >> unused | ~(kWholeEntryFlags >> unused));
  const auto run_bits = static_cast<std::uint64_t>(std::countr_zero(ends));
  return {unused, run_bits, window >> unused & ((std::uint64_t{1} << run_bits) - 1)};
}

// The code space of the used entries of a run as sparse_step gives it, two entries at a time.
std::uint64_t run_space(std::uint64_t run) {
  constexpr std::uint64_t kPairBits = 2 * kEntryBits;
  constexpr std::uint64_t kPairMask = (std::uint64_t{1} << kPairBits) - 1;
  constexpr std::uint64_t kPairs = (kUsedEntriesPerWindow + 1) / 2;
  std::array<std::uint64_t, 2> spaces{};  // apart, so that no sum waits on another
  for (std::uint64_t i = 0; i < kPairs; ++i) {
    spaces[i % 2] += kSparsePairSpace[run >> (kPairBits * i) & kPairMask];
  }
  return spaces[0] + spaces[1];
}

// Whole windows while the packet holds them, then checked reads; one step a window.
bool sparse_lengths(LsbBitReader& bits, std::uint64_t entries, CodeSpace& code) {
  const std::uint64_t start = bits.position();
  const std::uint64_t window_end = bits.whole_load_end();  // whole windows start below it
  std::uint64_t at = start;
  std::uint64_t left = entries;
  std::uint64_t used = 0;
  std::uint64_t space = 0;
  while (left != 0 && at < window_end) {
    const std::uint64_t window = bits.peek_whole_at(at);
    if ((window & kWindowMask) == 0 && left > kWindowBits) {  // in a long run of unused entries
      at += kWindowBits;
      left -= kWindowBits;
      continue;
    }
    SparseStep step = sparse_step(window);
    std::uint64_t run = step.run_bits / kEntryBits;
    if (step.unused + run >= left) {  // the book ends in this window
      if (step.unused >= left) {
        at += left;
        left = 0;
        break;
      }
      run = left - step.unused;
      step.run_bits = run * kEntryBits;
      step.run &= (std::uint64_t{1} << step.run_bits) - 1;
    }
    space += run_space(step.run);
    used += run;
    left -= step.unused + run;
    at += step.unused + step.run_bits;
  }
  bits.skip(at - start);
  code.used += used;
  code.space += space;
  return left == 0 || unordered_lengths_checked(bits, left, true, code);
}

}  // namespace

bool read_codeword_lengths(LsbBitReader& bits, std::uint64_t entries) {
  // Within 56 bits of the end, or for lengths given as runs, the checked reading alone.
  const std::uint64_t flags = bits.peek();
  if (bits.remaining() < kWindowBits || (flags & 1) != 0) {
    return read_codeword_lengths_checked(bits, entries);
  }
  const bool sparse = (flags >> 1 & 1) != 0;
  bits.skip(2);
  CodeSpace code;
  const bool read =
      sparse ? sparse_lengths(bits, entries, code) : dense_lengths(bits, entries, code);
  return read && complete(code);
}

bool read_codeword_lengths_checked(LsbBitReader& bits, std::uint64_t entries) {
  CodeSpace code;
  const bool ordered = bits.read(1) == 1;
  if (!ordered) {
    const bool sparse = bits.read(1) == 1;
    if (!unordered_lengths_checked(bits, entries, sparse, code)) return false;
  } else {
    std::uint64_t length = bits.read(kLengthBits) + 1;
    std::uint64_t entry = 0;
    while (entry < entries) {
      const std::uint64_t count = bits.read(ilog(entries - entry));
      if (bits.exhausted() || length > kLongestCodeword) return false;
      if (count != 0 && (count > entries - entry || count > (std::uint64_t{1} << length))) {
        return false;
      }
      entry += count;
      code.used += count;
      code.space += count << (kLongestCodeword - length);
      ++length;
    }
  }
  return complete(code);
}

}  // namespace brisklume
