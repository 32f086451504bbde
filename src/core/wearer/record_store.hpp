#pragma once
// The wearer record store: the state an asset keeps per wearer while it is drawn for many
// wearers at once. Each asset owns one WearerTable; each wearer it is drawn for owns one row of
// it, a header plus equal slices of the table's flat float, word and channel areas.
//
//   WearerRecordStore store;
//   auto registered = register_wearer_table(store, counts);       // when the asset is installed
//   WearerTableId table = std::get<WearerTableId>(registered);
//   set_wearer_channel_count(store, table, channels);
//   // every frame:
//   advance_wearer_tables(store, frame_time);                     // first, once
//   std::optional<WearerRowView> row =
//       update_wearer_signals(store, table, wearer, signals, events);  // per wearer drawn
//
// Rows look after themselves: a row not updated for kWearerRowIdleSeconds of frame time is
// released, and a clock that goes back resets every live row. Times inside a row are 32-bit
// floats relative to the row's base time, which moves on in steps of kWearerRebaseSeconds so
// that they keep their precision however long the clock runs.
//
// Ids of released tables go stale (generations), released rows and table entries are reused, and
// a row is found by one hash lookup, so a steady population of wearers allocates nothing per
// frame. An update first tries the row that came after the previous update's row last time, so
// that a host walking its wearers in a steady order skips the lookup. Views borrow the table's
// areas: they are valid until the next call that may add a row or a table, or change a channel
// count.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "wearer/record_layout.hpp"
#include "wearer/seed_aliases.hpp"
#include "wearer/signal_state.hpp"
#include "wearer/wearer_index.hpp"

namespace brisklume {

inline constexpr double kWearerRowIdleSeconds = 30.0;
inline constexpr double kWearerRebaseSeconds = 4096.0;
// A row is rebased once its relative time would reach the last float below 4096 (4096 - 2^-13).
inline constexpr double kWearerRebaseThreshold = 4095.9998779296875;
// set_wearer_channel_count keeps a count only up to this many entries per row.
inline constexpr std::uint64_t kMaxWearerChannelEntries = 384;
// The effect area starts with one header of this many floats per effect slot; these elements of
// each header are times.
inline constexpr std::size_t kEffectHeaderFloats = 20;
inline constexpr std::array<std::size_t, 4> kEffectHeaderTimes = {1, 2, 7, 12};
// The element of the timer block that is a time.
inline constexpr std::size_t kTimerBlockTime = 12;
// A one-shot id with all bits set means no one-shot.
inline constexpr std::uint32_t kNoOneShot = UINT32_MAX;

using WearerChannelEntry = std::array<float, 3>;

struct WearerRow {
  std::uint64_t owner_word = 0;  // the owner's; 0 when created, reset or the channels change
  std::uint64_t wearer_id = 0;
  double base_time = 0.0;  // origin of every 32-bit time in the row
  double first_seen = 0.0;
  double last_seen = 0.0;  // drives expiry
  SignalBlock signals{};
  float owner_time = 0.0f;  // the owner's; minus infinity when created or reset
  bool live = false;        // in the table's index
  bool fresh = false;       // reset by the clock and not updated since
  std::uint8_t owner_byte = 0;
};

struct WearerTableId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;

  friend bool operator==(const WearerTableId&, const WearerTableId&) = default;
};

// Where each section of a row starts within the row's slice of the float and word areas, in
// the order of the sections; the last start of each is the slice's length.
struct WearerRowCuts {
  std::array<std::size_t, 9> floats{};  // variables ... effect area, end
  std::array<std::size_t, 4> words{};   // controller slots, one-shot ids, flag bits, end

  static WearerRowCuts of(const WearerRecordLayout& layout);
};

struct WearerTable {
  std::vector<WearerRow> rows;  // never removed, only released and reused
  std::vector<float> float_area;
  std::vector<std::uint32_t> word_area;
  std::vector<WearerChannelEntry> channel_area;
  std::vector<std::uint32_t> free_rows;  // the last released is reused first
  WearerIndex index;                     // exactly the live rows
  // Per row, the row refreshed right after it the last time: hosts walk their wearers in much
  // the same order every frame, so this guess is tried before the index. Grows with the rows.
  std::vector<std::uint32_t> next_refreshed;
  std::uint32_t last_refreshed = UINT32_MAX;  // none yet
  WearerRecordLayout layout;
  WearerRowCuts cuts;  // from the layout
  std::uint64_t channel_entries_per_row = 0;
  // No live row was last seen before this, so expiry need not look at the rows before
  // earliest_last_seen + kWearerRowIdleSeconds.
  double earliest_last_seen = 0.0;
};

// Writable views into one row, cut along the table's layout.
struct WearerRowView {
  std::span<float> variables;
  std::span<std::uint32_t> controller_slots;
  std::span<float> controller_slot_times;
  std::span<std::uint32_t> one_shot_ids;
  std::span<float> one_shot_times;
  std::span<float> effect_timers;
  std::span<float> timer_block;  // 13 floats, or none without effect timers
  std::span<float> time_slots;
  std::span<float> value_slots;
  std::span<float> effect_area;
  std::span<std::uint32_t> flag_bits;
  std::span<WearerChannelEntry> channel_entries;
  std::uint64_t wearer_id = 0;
  double base_time = 0.0;
  double first_seen = 0.0;
  std::uint64_t effect_slot_count = 0;
  WearerRow* row = nullptr;    // the header: signal block, owner word, byte and time
  float relative_time = 0.0f;  // the clock minus the base time
  float rebase_amount = 0.0f;  // seconds this call took off the row's times
  bool created = false;        // the row was made by this call
  bool fresh = false;          // a new row, or the first update after the clock went back
};

struct WearerRecordStore {
  std::vector<std::unique_ptr<WearerTable>> tables;  // null where the entry is free
  std::vector<std::uint32_t> generations;
  SignalOverrideList overrides;
  std::vector<SeedAlias> seed_aliases;
  double time = 0.0;  // the last finite clock given to advance_wearer_tables
  bool has_time = false;
};

using WearerTableRegistration = std::variant<WearerTableId, WearerLayoutError>;

// Plans the layout and puts a new empty table into the free entry with the lowest index (keeping
// its generation) or a new entry. A layout error leaves the store unchanged.
WearerTableRegistration register_wearer_table(WearerRecordStore& store,
                                              const WearerRecordCounts& counts);

// Drops the table and makes every id of it stale. A stale id does nothing.
void release_wearer_table(WearerRecordStore& store, WearerTableId id);

// The table of a valid id, else null.
WearerTable* find_wearer_table(WearerRecordStore& store, WearerTableId id);

// Sets the channel entries of every row: `count`, or 0 when that is above
// kMaxWearerChannelEntries or would take the record past kMaxWearerRecordBytes.
void set_wearer_channel_count(WearerRecordStore& store, WearerTableId id, std::uint64_t count);

// Reads a row without creating, refreshing or rebasing it; times relative to the store's clock.
std::optional<WearerRowView> find_wearer_row(WearerRecordStore& store, WearerTableId id,
                                             std::uint64_t wearer);

// The row part of update_wearer_signals: finds or creates the wearer's row, refreshes and
// rebases it. None when the id is stale.
std::optional<WearerRowView> refresh_wearer_row(WearerRecordStore& store, WearerTableId id,
                                                std::uint64_t wearer);

// Releases the wearer's rows in every table and drops its overrides and seed aliases. Whether
// any table had a row for it.
bool forget_wearer_rows(WearerRecordStore& store, std::uint64_t wearer);

// Moves the clock to t, before any row is touched in a frame: resets every live row when the
// clock went back and releases rows idle for kWearerRowIdleSeconds. A clock that is not finite
// changes nothing. Whether the clock went back.
bool advance_wearer_tables(WearerRecordStore& store, double t);

// Cuts row `row_index` of the table into its sections, with times relative to `now`.
WearerRowView wearer_row_view(WearerTable& table, std::uint32_t row_index, double now);

}  // namespace brisklume
