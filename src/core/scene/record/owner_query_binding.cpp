/*
 * Finds the ids that compiled Molang gave to owner queries, their timers, layout queries and
 * parameter strings. A slot gets a compact list of the names in use, while a nameplate gets arrays
 * indexed by query, empty where a name is not in use, plus packed words for its parameters. Query
 * names go through one helper that rebuilds its text for each probe.
 */
#include "scene/record/owner_query_binding.hpp"

#include <algorithm>
#include <string>

namespace brisklume {
namespace {

constexpr std::array<std::string_view, 2> kSlotQueryPrefixes = {"", kOwnerQueryPrefix};

// Looks names up in the query table through one reused buffer.
struct QueryLookup {
  // Borrowed, so the names must outlive the lookup.
  const MolangNames& names;
  std::string text;

  std::optional<std::uint16_t> find(std::string_view prefix, std::string_view name,
                                    std::string_view suffix = {}) {
    text.assign(prefix);
    text.append(name);
    text.append(suffix);
    return names.find(MolangNameTable::kQueries, text);
  }
};

void bind_query(QueryLookup& lookup, std::uint64_t owner_index, std::string_view name,
                bool has_timer, std::vector<OwnerQueryBinding>& bindings) {
  for (const std::string_view prefix : kSlotQueryPrefixes) {
    if (const auto id = lookup.find(prefix, name)) bindings.push_back({owner_index, *id, false});
    // Skips only the timer probe; the next prefix is still tried.
    if (!has_timer) continue;
    if (const auto id = lookup.find(prefix, name, kOwnerTimerSuffix)) {
      bindings.push_back({owner_index, *id, true});
    }
  }
}

}  // namespace

std::vector<OwnerQueryBinding> bind_slot_owner_queries(const MolangNames& names) {
  std::vector<OwnerQueryBinding> bindings;
  // Without queries no probe can hit, so all of them are skipped.
  if (names.count(MolangNameTable::kQueries) == 0) return bindings;
  QueryLookup lookup{names, {}};
  bind_query(lookup, kJumpingQueryIndex, kJumpingQueryName, true, bindings);
  for (std::size_t j = 0; j < kOwnerQueryCount; ++j) {
    bind_query(lookup, j, kOwnerQueries[j].name, owner_query_has_timer(j), bindings);
  }
  return bindings;
}

QueryBindings bind_owner_queries(const MolangNames& names,
                                 std::span<const std::string> parameter_names) {
  QueryBindings bindings;
  QueryLookup lookup{names, {}};
  for (std::size_t i = 0; i < kNameplateLayoutQueryCount; ++i) {
    bindings.layout[i] = lookup.find({}, kNameplateLayoutQueries[i]);
  }
  for (std::size_t j = 0; j < kOwnerQueryCount; ++j) {
    bindings.owner[j] = lookup.find({}, kOwnerQueries[j].name);
    if (owner_query_has_timer(j)) {
      bindings.timers[j] = lookup.find({}, kOwnerQueries[j].name, kOwnerTimerSuffix);
    }
  }
  if (names.count(MolangNameTable::kStrings) == 0) return bindings;
  const std::size_t bound = std::min(parameter_names.size(), kMostBoundParameters);
  for (std::size_t p = 0; p < bound; ++p) {
    const std::optional<std::uint16_t> id =
        names.find(MolangNameTable::kStrings, parameter_names[p]);
    // Position 2 with string id 5 gives 2 * 65536 + 5 = 131077; the cap on p keeps the largest
    // word, 65535 * 65536 + 65535, within 32 bits.
    if (id) bindings.parameters.push_back(*id + static_cast<std::uint32_t>(p) * 65536u);
  }
  return bindings;
}

}  // namespace brisklume
