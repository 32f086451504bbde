/*
 * Keeps per-wearer animation state in tables whose rows are slices of shared float, word and
 * channel areas. A table is registered from its counts; the clock is advanced, which resets or
 * expires rows; then each wearer's row is refreshed, which finds or makes it and returns a view
 * into the areas. Times in a row are floats relative to the row's own base time, which moves
 * forward as the clock runs. Released rows and table entries are reused, and a generation number
 * tells a reused table entry from its former holder.
 */
#include "wearer/record_store.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/fault.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {

// Stands for a table without live rows. Infinity leaves std::min to the first real time, and t
// minus infinity never reaches the idle limit, so such a table is skipped when rows expire.
constexpr double kNoLastSeen = std::numeric_limits<double>::infinity();

// Headers lie at the front of the effect area, one after another. Each is zeroed first and its
// time elements are then set to minus infinity, so the order of the two steps matters. The smaller
// of both lengths keeps the fill within the area.
void reset_effect_headers(std::span<float> effect_area, std::uint64_t effect_slots) {
  const std::size_t header_floats =
      std::min<std::size_t>(effect_area.size(), kEffectHeaderFloats * effect_slots);
  std::fill_n(effect_area.begin(), header_floats, 0.0f);
  for (std::size_t start = 0; start < header_floats; start += kEffectHeaderFloats) {
    for (std::size_t element : kEffectHeaderTimes) effect_area[start + element] = kMinusInfinity;
  }
}

// Sections at a clock reset; variables, effect timers, value slots, the rest of the effect area,
// controller slots and flags keep their values.
void reset_sections(const WearerRowView& view) {
  std::fill(view.controller_slot_times.begin(), view.controller_slot_times.end(), 0.0f);
  std::fill(view.one_shot_times.begin(), view.one_shot_times.end(), 0.0f);
  if (!view.timer_block.empty()) view.timer_block[kTimerBlockTime] = kMinusInfinity;
  std::fill(view.time_slots.begin(), view.time_slots.end(), kMinusInfinity);
  reset_effect_headers(view.effect_area, view.effect_slot_count);
  std::fill(view.one_shot_ids.begin(), view.one_shot_ids.end(), kNoOneShot);
}

// Fills every float and word section, then lets reset_sections overwrite the ones whose starting
// value differs. It has to come last: the timer block is filled with NaN and the effect area with
// zeros, and only afterwards do their time elements become minus infinity. Channel entries are not
// touched.
void initialise_sections(const WearerRowView& view) {
  std::fill(view.variables.begin(), view.variables.end(), 0.0f);
  std::fill(view.effect_timers.begin(), view.effect_timers.end(), 0.0f);
  std::fill(view.timer_block.begin(), view.timer_block.end(), kNaN);
  std::fill(view.value_slots.begin(), view.value_slots.end(), 0.0f);
  std::fill(view.effect_area.begin(), view.effect_area.end(), 0.0f);
  std::fill(view.controller_slots.begin(), view.controller_slots.end(), 0u);
  std::fill(view.flag_bits.begin(), view.flag_bits.end(), 0u);
  reset_sections(view);
}

void reset_row_header(WearerRow& row, double t) {
  row.base_time = t;
  row.first_seen = t;
  row.last_seen = t;
  row.owner_word = 0;
  row.owner_time = kMinusInfinity;
}

// Minus infinity stays minus infinity under a finite amount, so times that mark "not yet" survive
// a rebase.
void subtract(std::span<float> times, float amount) {
  for (float& time : times) time -= amount;
}

// Takes from every stored relative time what the caller has already added to base_time, so that
// base_time plus the stored time still names the same moment. If the base moves by 100, a stored
// 130 becomes 30. A new time section has to be added here as well, or its times would jump at each
// rebase.
void rebase_row(const WearerRowView& view, float amount) {
  WearerRow& row = *view.row;
  for (std::size_t element = 0; element < kSignalBlockFloats; ++element) {
    if (signal_element_is_time(element)) row.signals[element] -= amount;
  }
  subtract(view.controller_slot_times, amount);
  subtract(view.one_shot_times, amount);
  subtract(view.time_slots, amount);
  if (!view.timer_block.empty()) view.timer_block[kTimerBlockTime] -= amount;
  const std::size_t header_floats =
      std::min<std::size_t>(view.effect_area.size(), kEffectHeaderFloats * view.effect_slot_count);
  for (std::size_t start = 0; start < header_floats; start += kEffectHeaderFloats) {
    for (std::size_t element : kEffectHeaderTimes) view.effect_area[start + element] -= amount;
  }
  row.owner_time -= amount;
}

// Puts the row up for reuse without shrinking or clearing anything, so other row indices stay
// valid and callers may release while looping over the rows. The old contents remain until the row
// is taken again.
void release_row(WearerTable& table, std::uint32_t row_index) {
  WearerRow& row = table.rows[row_index];
  row.live = false;
  table.index.erase(row.wearer_id);
  table.free_rows.push_back(row_index);
}

// A fresh row index: the last released row, or a new one with areas of zeros.
std::uint32_t take_row(WearerTable& table) {
  // A reused row still holds the previous wearer's header and sections; the refresh overwrites the
  // header and initialises the sections.
  if (!table.free_rows.empty()) {
    const std::uint32_t row_index = table.free_rows.back();
    table.free_rows.pop_back();
    return row_index;
  }
  check(table.rows.size() < UINT32_MAX, "too many wearer rows");
  const auto row_index = static_cast<std::uint32_t>(table.rows.size());
  // The rows, their successor links and the three areas must grow together, since a row's slices
  // are found by multiplying its index. Growth can move the storage, so a view cut earlier from
  // this table must not be used afterwards.
  table.rows.emplace_back();
  // UINT32_MAX means no successor is known; guessed_row rejects it because it is never below the
  // number of rows.
  table.next_refreshed.push_back(UINT32_MAX);
  // Free rows never outnumber rows: reserving along with the rows keeps releases from
  // allocating.
  table.free_rows.reserve(table.rows.capacity());
  table.float_area.resize(table.float_area.size() + table.layout.floats_per_row, 0.0f);
  table.word_area.resize(table.word_area.size() + table.layout.words_per_row, 0u);
  table.channel_area.resize(table.channel_area.size() + table.channel_entries_per_row,
                            WearerChannelEntry{});
  return row_index;
}

void expire_idle_rows(WearerRecordStore& store, double t) {
  // Only wearers with a seed alias need remembering, and there are at most kMaxSeedAliases.
  std::array<std::uint64_t, kMaxSeedAliases> aliased{};
  std::size_t aliased_count = 0;
  for (const std::unique_ptr<WearerTable>& table : store.tables) {
    // earliest_last_seen is a lower bound for the live rows, not an exact minimum: a refresh can
    // only lower it. A stale bound costs one needless scan, after which it is exact again, but
    // cannot hide an idle row.
    if (!table || !(t - table->earliest_last_seen >= kWearerRowIdleSeconds)) continue;
    double earliest = kNoLastSeen;
    for (std::uint32_t r = 0; r < table->rows.size(); ++r) {
      WearerRow& row = table->rows[r];
      if (!row.live) continue;
      if (t - row.last_seen >= kWearerRowIdleSeconds) {
        // A wearer can expire from several tables in one pass, so it is noted once; duplicates
        // would use up the room of the array.
        const bool remembered = std::find(aliased.begin(), aliased.begin() + aliased_count,
                                          row.wearer_id) != aliased.begin() + aliased_count;
        if (!remembered && aliased_count < aliased.size() &&
            has_seed_alias(store.seed_aliases, row.wearer_id)) {
          aliased[aliased_count++] = row.wearer_id;
        }
        release_row(*table, r);
      } else {
        earliest = std::min(earliest, row.last_seen);
      }
    }
    table->earliest_last_seen = earliest;
  }
  // Aliases are settled only after all tables have been scanned, because a wearer idle in one
  // table may still have a live row in another, and its aliases must then stay.
  for (std::size_t i = 0; i < aliased_count; ++i) {
    const std::uint64_t wearer = aliased[i];
    const bool still_live =
        std::any_of(store.tables.begin(), store.tables.end(),
                    [wearer](const auto& table) { return table && table->index.find(wearer); });
    if (!still_live) remove_seed_aliases(store.seed_aliases, wearer);
  }
}

// Restarts live rows at the new time after the clock went back, without releasing them. Free rows
// can be passed over because they are initialised when taken again.
void reset_live_rows(WearerRecordStore& store, double t) {
  for (const std::unique_ptr<WearerTable>& table : store.tables) {
    if (!table) continue;
    for (std::uint32_t r = 0; r < table->rows.size(); ++r) {
      WearerRow& row = table->rows[r];
      if (!row.live) continue;
      reset_row_header(row, t);
      // Stays set until the wearer's next refresh, which reports it in the view and clears it.
      row.fresh = true;
      reset_signal_block(row.signals);
      reset_sections(wearer_row_view(*table, r, t));
    }
    table->earliest_last_seen = t;
  }
}

}  // namespace

// Plans the layout before touching the store, so a rejected set of counts leaves no trace. An
// emptied entry is preferred to a new one.
WearerTableRegistration register_wearer_table(WearerRecordStore& store,
                                              const WearerRecordCounts& counts) {
  const WearerLayoutResult planned = plan_wearer_record(counts);
  if (const auto* error = std::get_if<WearerLayoutError>(&planned)) return *error;
  auto table = std::make_unique<WearerTable>();
  table->layout = std::get<WearerRecordLayout>(planned);
  table->cuts = WearerRowCuts::of(table->layout);
  table->earliest_last_seen = kNoLastSeen;
  const auto free_entry = std::find(store.tables.begin(), store.tables.end(), nullptr);
  if (free_entry != store.tables.end()) {
    const auto index = static_cast<std::uint32_t>(free_entry - store.tables.begin());
    *free_entry = std::move(table);
    // The generation was already raised when the entry was released, so ids of the former table do
    // not match the new one.
    return WearerTableId{index, store.generations[index]};
  }
  check(store.tables.size() < UINT32_MAX, "too many wearer tables");
  const auto index = static_cast<std::uint32_t>(store.tables.size());
  store.tables.push_back(std::move(table));
  // Generations run parallel to the tables and are never removed, which is what lets a stale id be
  // recognised.
  store.generations.push_back(0);
  return WearerTableId{index, 0};
}

// Gives null for an index out of range, an old generation or an emptied entry. Tables are held by
// pointer, so the result stays valid while others are registered, until this table is released.
WearerTable* find_wearer_table(WearerRecordStore& store, WearerTableId id) {
  if (id.index >= store.generations.size() || store.generations[id.index] != id.generation) {
    return nullptr;
  }
  return store.tables[id.index].get();
}

void release_wearer_table(WearerRecordStore& store, WearerTableId id) {
  if (find_wearer_table(store, id) == nullptr) return;
  store.tables[id.index].reset();
  // Raising the generation outdates every copy of the id, so releasing twice does nothing the
  // second time.
  ++store.generations[id.index];  // wraps at 2^32
}

// Replaces the channel share of the planned record by `count` entries per row, or by none when
// they would not fit. For a planned record of 252 bytes without channels, 2308 bytes remain: 192
// entries take 2304 and fit, if kMaxWearerChannelEntries allows them, while 193 take 2316 and give
// 0.
void set_wearer_channel_count(WearerRecordStore& store, WearerTableId id, std::uint64_t count) {
  WearerTable* table = find_wearer_table(store, id);
  if (table == nullptr) return;
  const WearerRecordLayout& layout = table->layout;
  // The count is at most kMaxWearerChannelEntries here, so only the other terms can be large.
  const std::uint64_t bytes = layout.record_bytes - layout.channel_bytes;
  // This product may wrap for a huge count, but the test of `count` itself then makes `fits` false
  // whatever the product is.
  const std::uint64_t channel_bytes = kWearerChannelEntryBytes * count;
  const bool fits = count <= kMaxWearerChannelEntries && bytes <= kMaxWearerRecordBytes &&
                    channel_bytes <= kMaxWearerRecordBytes - bytes;
  table->channel_entries_per_row = fits ? count : 0;
  // Resizing keeps entries at their old positions, while a changed count makes each row's slice
  // start elsewhere. Old entries may therefore land in another row, and owner_word goes back to
  // its reset value in every row, free ones included.
  table->channel_area.resize(table->rows.size() * table->channel_entries_per_row,
                             WearerChannelEntry{});
  for (WearerRow& row : table->rows) row.owner_word = 0;
}

// Builds running offsets, so that section i spans from cut i to cut i + 1. Three variables and one
// one-shot give the float cuts 0, 3, 3, 4, 4, 4, 4, 4, 4 and the word cuts 0, 0, 1, 1. The order
// of the lengths must match the section numbers used in wearer_row_view.
WearerRowCuts WearerRowCuts::of(const WearerRecordLayout& layout) {
  const WearerRecordCounts& counts = layout.counts;
  const std::uint64_t float_lengths[] = {counts.variables,
                                         counts.controller_slots,
                                         counts.one_shots,
                                         kWearerFloatsPerEffectTimer * counts.effect_timers,
                                         counts.effect_timers > 0 ? kWearerTimerBlockFloats : 0,
                                         counts.time_slots,
                                         counts.value_slots};
  const std::uint64_t word_lengths[] = {counts.controller_slots, counts.one_shots};
  // The layout was planned, so these sums are far below the row's size limit.
  WearerRowCuts cuts;
  for (std::size_t i = 0; i < std::size(float_lengths); ++i) {
    cuts.floats[i + 1] = cuts.floats[i] + static_cast<std::size_t>(float_lengths[i]);
  }
  // The last section takes whatever the row has left: here the effect headers, ring points and
  // both effect blocks, and below the flag words.
  cuts.floats[8] = static_cast<std::size_t>(layout.floats_per_row);
  for (std::size_t i = 0; i < std::size(word_lengths); ++i) {
    cuts.words[i + 1] = cuts.words[i] + static_cast<std::size_t>(word_lengths[i]);
  }
  cuts.words[3] = static_cast<std::size_t>(layout.words_per_row);
  check(cuts.floats[7] <= cuts.floats[8] && cuts.words[2] <= cuts.words[3],
        "wearer row cuts beyond the row");
  return cuts;
}

WearerRowView wearer_row_view(WearerTable& table, std::uint32_t row_index, double now) {
  // Every frame cuts rows for every wearer, so the sections are made from raw starts and lengths,
  // after one check that the row lies within each area.
  const WearerRowCuts& cuts = table.cuts;
  const std::uint64_t floats_per_row = cuts.floats[8];
  const std::uint64_t words_per_row = cuts.words[3];
  const std::uint64_t channels_per_row = table.channel_entries_per_row;
  // Widened before adding, so that the largest 32-bit index does not wrap to 0 and pass the range
  // check.
  const std::uint64_t rows_to_end = std::uint64_t{row_index} + 1;
  check(row_index < table.rows.size() && floats_per_row * rows_to_end <= table.float_area.size() &&
            words_per_row * rows_to_end <= table.word_area.size() &&
            channels_per_row * rows_to_end <= table.channel_area.size(),
        "wearer row out of range");
  float* const floats = table.float_area.data() + floats_per_row * row_index;
  std::uint32_t* const words = table.word_area.data() + words_per_row * row_index;
  const auto float_section = [&](std::size_t i) {
    return std::span<float>(floats + cuts.floats[i], cuts.floats[i + 1] - cuts.floats[i]);
  };
  const auto word_section = [&](std::size_t i) {
    return std::span<std::uint32_t>(words + cuts.words[i], cuts.words[i + 1] - cuts.words[i]);
  };
  WearerRow& row = table.rows[row_index];
  WearerRowView view;
  view.variables = float_section(0);
  view.controller_slot_times = float_section(1);
  view.one_shot_times = float_section(2);
  view.effect_timers = float_section(3);
  view.timer_block = float_section(4);
  view.time_slots = float_section(5);
  view.value_slots = float_section(6);
  view.effect_area = float_section(7);
  view.controller_slots = word_section(0);
  view.one_shot_ids = word_section(1);
  view.flag_bits = word_section(2);
  view.channel_entries =
      std::span<WearerChannelEntry>(table.channel_area.data() + channels_per_row * row_index,
                                    static_cast<std::size_t>(channels_per_row));
  // These are copies, so base_time and the other header fields must be up to date before the view
  // is cut; later changes to the row do not show in them.
  view.wearer_id = row.wearer_id;
  view.base_time = row.base_time;
  view.first_seen = row.first_seen;
  view.effect_slot_count = table.layout.counts.effect_slots;
  view.row = &row;
  // Subtracting in double before narrowing keeps short steps exact enough: near 100000 seconds,
  // neighbouring floats are already 1/128 second apart.
  view.relative_time = narrow_to_float(now - row.base_time);
  return view;
}

// Only looks: last_seen, the base time and the fresh mark stay as they are, so finding a row does
// not keep it from expiring.
std::optional<WearerRowView> find_wearer_row(WearerRecordStore& store, WearerTableId id,
                                             std::uint64_t wearer) {
  WearerTable* table = find_wearer_table(store, id);
  if (table == nullptr) return std::nullopt;
  const std::optional<std::uint32_t> row_index = table->index.find(wearer);
  if (!row_index) return std::nullopt;
  return wearer_row_view(*table, *row_index, store.time);
}

namespace {

// Makes a row's view where a WearerRowView is asked for: std::optional then builds the view in
// its own storage instead of copying a finished one, which is large.
struct RowViewMaker {
  WearerTable& table;
  std::uint32_t row_index;
  double now;

  operator WearerRowView() const { return wearer_row_view(table, row_index, now); }
};

// The row that followed the last refreshed one before, when it is the wearer's: a live row holds
// the only entry of its wearer in the index, so this is the row the index would give.
std::optional<std::uint32_t> guessed_row(const WearerTable& table, std::uint64_t wearer) {
  // When wearers A, B and C are refreshed in the same order each frame, the links lead from A to
  // B, B to C and C back to A, and the index lookup is skipped. A wrong guess only costs that
  // lookup.
  if (table.last_refreshed >= table.next_refreshed.size()) return std::nullopt;
  const std::uint32_t guess = table.next_refreshed[table.last_refreshed];
  if (guess >= table.rows.size()) return std::nullopt;
  const WearerRow& row = table.rows[guess];
  // The link may be older than the row's present use: the row can have been released, or taken by
  // another wearer, since.
  if (!row.live || row.wearer_id != wearer) return std::nullopt;
  return guess;
}

// The part of refresh_wearer_row after the row is found or made.
std::optional<WearerRowView> refreshed_view(WearerTable& table, std::uint32_t row_index, double now,
                                            bool created) {
  WearerRow& row = table.rows[row_index];
  // Read before the mark is cleared, so each reset is reported by exactly one refresh.
  const bool fresh = created || row.fresh;
  row.fresh = false;
  row.last_seen = now;
  // Before the first advance the clock may still move to any time without a reset, so a row can
  // be seen earlier than before.
  table.earliest_last_seen = std::min(table.earliest_last_seen, now);
  std::uint32_t steps = 0;
  // Moves the base in whole steps until the relative time is below the threshold; a long jump of
  // the clock takes several. This has to happen before the view is cut, which copies base_time and
  // derives relative_time from it.
  while (now - row.base_time >= kWearerRebaseThreshold) {
    row.base_time += kWearerRebaseSeconds;
    ++steps;
  }
  std::optional<WearerRowView> result(std::in_place, RowViewMaker{table, row_index, now});
  WearerRowView& view = *result;
  if (created) initialise_sections(view);
  if (steps > 0) {
    // All steps are taken off in one subtraction, so each stored time is rounded once and not once
    // per step.
    view.rebase_amount = narrow_to_float(kWearerRebaseSeconds * steps);
    rebase_row(view, view.rebase_amount);
  }
  view.created = created;
  view.fresh = fresh;
  return result;
}

}  // namespace

std::optional<WearerRowView> refresh_wearer_row(WearerRecordStore& store, WearerTableId id,
                                                std::uint64_t wearer) {
  WearerTable* table = find_wearer_table(store, id);
  if (table == nullptr) return std::nullopt;
  const double now = store.time;
  std::optional<std::uint32_t> row_index = guessed_row(*table, wearer);
  if (!row_index) row_index = table->index.find(wearer);
  const bool created = !row_index;
  if (created) {
    row_index = take_row(*table);
    // The reference is taken only after take_row, which may move the rows when it adds one.
    WearerRow& row = table->rows[*row_index];
    row = WearerRow{.wearer_id = wearer, .signals = initial_signal_block(), .live = true};
    reset_row_header(row, now);
    table->index.insert(wearer, *row_index);
  }
  // Links the previously refreshed row to this one, and must run before last_refreshed is
  // overwritten.
  if (table->last_refreshed < table->next_refreshed.size()) {
    table->next_refreshed[table->last_refreshed] = *row_index;
  }
  table->last_refreshed = *row_index;
  return refreshed_view(*table, *row_index, now, created);
}

// Overrides and seed aliases are removed even when the wearer has no row; the result speaks only
// of rows.
bool forget_wearer_rows(WearerRecordStore& store, std::uint64_t wearer) {
  bool found = false;
  for (const std::unique_ptr<WearerTable>& table : store.tables) {
    if (!table) continue;
    if (const std::optional<std::uint32_t> row_index = table->index.find(wearer)) {
      release_row(*table, *row_index);
      found = true;
    }
  }
  store.overrides.remove(wearer);
  remove_seed_aliases(store.seed_aliases, wearer);
  return found;
}

// Returns true only when the clock went back and the live rows were reset. A time that is not
// finite changes nothing, an equal time resets nothing, and the first call cannot count as going
// back.
bool advance_wearer_tables(WearerRecordStore& store, double t) {
  if (!std::isfinite(t)) return false;
  const bool went_back = store.has_time && t < store.time;
  if (went_back) reset_live_rows(store, t);
  store.time = t;
  store.has_time = true;
  // Runs after the reset, so that rows are judged by their new last_seen; right after a step back
  // it is t for every live row.
  expire_idle_rows(store, t);
  return went_back;
}

}  // namespace brisklume
