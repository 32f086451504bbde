#pragma once
// The size of one wearer's record: an asset describes its per-wearer state by twelve counts, and
// plan_wearer_record turns them into the floats and words of a row and its cost in bytes, or
// says which per-wearer limit the asset breaks.
//
//   WearerRecordCounts counts{.variables = 3, .one_shots = 1};
//   WearerLayoutResult planned = plan_wearer_record(counts);
//   if (const auto* error = std::get_if<WearerLayoutError>(&planned)) { /* report it */ }
//
// Planning is pure, allocates nothing and never overflows: a total beyond 64 bits is reported as
// a record of kWearerRecordBytesOverflow bytes.
#include <cstdint>
#include <variant>

namespace brisklume {

inline constexpr std::uint64_t kMaxWearerVariables = 64;
inline constexpr std::uint64_t kMaxWearerOneShots = 8;
inline constexpr std::uint64_t kMaxWearerRecordBytes = 2560;
// The fixed header of every row, counted in its bytes.
inline constexpr std::uint64_t kWearerRowHeaderBytes = 232;
// The byte figure of a layout whose sums or products do not fit in 64 bits.
inline constexpr std::uint64_t kWearerRecordBytesOverflow = UINT64_MAX;
// Floats of the timer block that a row holds once it has any effect timer.
inline constexpr std::uint64_t kWearerTimerBlockFloats = 13;
inline constexpr std::uint64_t kWearerFloatsPerEffectTimer = 6;
inline constexpr std::uint64_t kWearerFloatsPerEffectSlot = 20;
inline constexpr std::uint64_t kWearerFloatsPerRingPoint = 3;
// A channel entry is three 32-bit floats.
inline constexpr std::uint64_t kWearerChannelEntryBytes = 12;

// What one wearer's row holds, in this order everywhere the counts are listed.
struct WearerRecordCounts {
  std::uint64_t variables = 0;         // per-wearer Molang variables, one float each
  std::uint64_t controller_slots = 0;  // one word (state) and one float (time) each
  std::uint64_t one_shots = 0;         // one word (id) and one float (start time) each
  std::uint64_t effect_timers = 0;     // six floats each, plus the timer block when not 0
  std::uint64_t time_slots = 0;        // one float each
  std::uint64_t value_slots = 0;       // one float each
  std::uint64_t flag_bits = 0;         // packed 32 to a word
  std::uint64_t effect_slots = 0;      // a 20-float effect header each
  std::uint64_t ring_points = 0;       // three floats each
  std::uint64_t effect_block_a = 0;    // one float each
  std::uint64_t effect_block_b = 0;    // one float each
  std::uint64_t channel_entries = 0;   // one three-float channel entry each

  friend bool operator==(const WearerRecordCounts&, const WearerRecordCounts&) = default;
};

struct WearerRecordLayout {
  WearerRecordCounts counts;
  std::uint64_t floats_per_row = 0;
  std::uint64_t words_per_row = 0;
  std::uint64_t record_bytes = 0;  // header, floats, words and channel entries
  std::uint64_t channel_bytes = 0;

  friend bool operator==(const WearerRecordLayout&, const WearerRecordLayout&) = default;
};

enum class WearerLayoutErrorKind : std::uint8_t {
  too_many_variables = 0,
  too_many_one_shots = 1,
  too_many_bytes = 2,
};

struct WearerLayoutError {
  WearerLayoutErrorKind kind = WearerLayoutErrorKind::too_many_bytes;
  std::uint64_t value = 0;  // the measured count or bytes
  std::uint64_t limit = 0;

  friend bool operator==(const WearerLayoutError&, const WearerLayoutError&) = default;
};

using WearerLayoutResult = std::variant<WearerRecordLayout, WearerLayoutError>;

// Checks the variables, then the one-shots, then the bytes, and reports the first limit broken.
WearerLayoutResult plan_wearer_record(const WearerRecordCounts& counts);

// The words that hold `flag_bits` flags, 32 to a word.
constexpr std::uint64_t wearer_flag_words(std::uint64_t flag_bits) {
  return flag_bits / 32 + (flag_bits % 32 != 0 ? 1 : 0);
}

}  // namespace brisklume
