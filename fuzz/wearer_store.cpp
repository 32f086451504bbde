// Host calls on a wearer record store in any order and with any values: table registration and
// release, channel counts, clocks (going back, jumping, not finite), signal updates with any
// floats and event bits, overrides, seed aliases and forgetting. After every call the store must
// keep its bookkeeping: each table's index holds exactly its live rows, every row is either live
// or on the free list, the areas match the rows, the seed aliases stay within their limit and
// one per wearer, and a live row's relative time stays below the rebase step.
//
// Input: a sequence of operations, each an operation byte followed by its parameter bytes;
// missing bytes read as 0.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "fuzz_bytes.hpp"
#include "wearer/reaction_envelopes.hpp"
#include "wearer/record_store.hpp"
#include "wearer/signals.hpp"

namespace {

using namespace brisklume;

// Wearer ids from a small set, so that operations meet the same wearers again.
std::uint64_t next_wearer(fuzzing::FuzzBytes& in) {
  return static_cast<std::uint64_t>(in.byte() % 16) << 40;
}

void require_at(bool condition, int line) {
  if (condition) return;
  std::fprintf(stderr, "wearer store check failed at line %d\n", line);
  std::abort();
}
#define require(condition) require_at((condition), __LINE__)

void check_store(WearerRecordStore& store) {
  require(store.tables.size() == store.generations.size());
  require(store.seed_aliases.size() <= kMaxSeedAliases);
  for (std::size_t i = 0; i < store.seed_aliases.size(); ++i) {
    for (std::size_t j = i + 1; j < store.seed_aliases.size(); ++j) {
      require(store.seed_aliases[i].wearer != store.seed_aliases[j].wearer);
    }
  }
  for (const auto& table : store.tables) {
    if (!table) continue;
    const std::size_t rows = table->rows.size();
    require(table->float_area.size() == rows * table->layout.floats_per_row);
    require(table->word_area.size() == rows * table->layout.words_per_row);
    require(table->channel_area.size() == rows * table->channel_entries_per_row);
    std::size_t live = 0;
    for (std::uint32_t r = 0; r < rows; ++r) {
      const WearerRow& row = table->rows[r];
      const bool free =
          std::find(table->free_rows.begin(), table->free_rows.end(), r) != table->free_rows.end();
      require(row.live != free);
      if (!row.live) continue;
      ++live;
      const std::optional<std::uint32_t> found = table->index.find(row.wearer_id);
      require(found && *found == r);
      require(store.time - row.last_seen < kWearerRowIdleSeconds);
      require(row.last_seen - row.base_time < kWearerRebaseSeconds);
      const WearerRowView view = wearer_row_view(*table, r, store.time);
      require(view.variables.size() == table->layout.counts.variables);
    }
    require(live == table->index.size());
    require(live + table->free_rows.size() == rows);
  }
}

void run(fuzzing::FuzzBytes& in) {
  WearerRecordStore store;
  std::vector<WearerTableId> ids;
  const auto pick_table = [&]() -> WearerTableId {
    const std::uint8_t choice = in.byte();
    if (ids.empty() || choice == 255) return WearerTableId{choice % 4u, 0};
    return ids[choice % ids.size()];
  };
  for (int op = 0; op < 512 && !in.empty(); ++op) {
    switch (in.byte() % 10) {
      case 0: {
        WearerRecordCounts counts{};
        counts.variables = in.byte() % 70;
        counts.controller_slots = in.byte() % 8;
        counts.one_shots = in.byte() % 10;
        counts.effect_timers = in.byte() % 4;
        counts.time_slots = in.byte() % 8;
        counts.effect_slots = in.byte() % 4;
        counts.flag_bits = in.byte();
        const WearerTableRegistration result = register_wearer_table(store, counts);
        if (const auto* id = std::get_if<WearerTableId>(&result)) ids.push_back(*id);
        break;
      }
      case 1:
        release_wearer_table(store, pick_table());
        break;
      case 2:
        set_wearer_channel_count(store, pick_table(), in.word() % 512);
        break;
      case 3:
      case 4: {
        // Clocks mostly move forward a little, sometimes jump, go back or are not finite.
        const std::uint8_t kind = in.byte();
        double t = store.time + static_cast<double>(in.byte()) * 0.25;
        if (kind % 8 == 0) t = static_cast<double>(in.any_float());
        if (kind % 8 == 1) t = store.time + static_cast<double>(in.word());
        advance_wearer_tables(store, t);
        break;
      }
      case 5:
      case 6: {
        const WearerTableId table = pick_table();
        const std::uint64_t wearer = next_wearer(in);
        std::array<float, kOwnerQueryCount> signals{};
        const std::uint8_t given = in.byte() % 4;
        for (std::uint8_t i = 0; i < given; ++i) {
          signals[in.byte() % kOwnerQueryCount] = in.any_float();
        }
        const std::optional<WearerRowView> row =
            update_wearer_signals(store, table, wearer, signals, in.byte());
        if (row) require(row->relative_time < 4096.0f && row->wearer_id == wearer);
        break;
      }
      case 7: {
        const std::uint64_t target = next_wearer(in);
        set_signal_override(store, target, in.byte() % 25, in.any_float());
        break;
      }
      case 8:
        set_seed_alias(store.seed_aliases, next_wearer(in), next_wearer(in));
        break;
      case 9:
        forget_wearer_rows(store, next_wearer(in));
        break;
    }
    check_store(store);
  }
}

// Envelopes of any values: the integral must not fault and stays within [0, w] when every
// weight is between -1 and 0 (time can only slow down then).
void run_envelopes(fuzzing::FuzzBytes& in) {
  ReactionEnvelopes envelopes;
  envelopes.count = in.byte() % (kMaxReactionEnvelopes + 1);
  bool slowing_only = true;
  for (std::size_t k = 0; k < envelopes.count; ++k) {
    ReactionEnvelope& e = envelopes.envelopes[k];
    e.weight = in.any_float();
    e.fade_seconds = in.any_float();
    e.switch_level = in.any_float();
    e.start_level = in.any_float();
    e.seconds_since_switch = in.any_float();
    e.on = in.byte() % 2;
    slowing_only = slowing_only && e.weight >= -1.0f && e.weight <= 0.0f &&
                   std::isfinite(e.fade_seconds) && std::isfinite(e.seconds_since_switch) &&
                   e.switch_level >= 0.0f && e.switch_level <= 1.0f && e.start_level >= 0.0f &&
                   e.start_level <= 1.0f;
  }
  const float a = in.any_float();
  const float b = in.any_float();
  const float integral = integrate_reaction_envelopes(envelopes, a, b);
  (void)reaction_tick_multiplier(envelopes, a);
  if (slowing_only && a > 0.0f && a < 1e6f && envelopes.count <= 4 && std::isfinite(b)) {
    const float w = std::fmin(a, std::fmax(b, 0.0f));
    require(integral >= 0.0f && integral <= w * 1.001f + 1e-6f);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzzing::FuzzBytes in(std::span<const std::uint8_t>(data, size));
  if (in.byte() % 2 == 0) {
    run(in);
  } else {
    run_envelopes(in);
  }
  return 0;
}
