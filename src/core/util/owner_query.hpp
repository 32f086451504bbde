#pragma once
// The 23 owner queries: facts about the player who wears a cosmetic or carries a nameplate. The
// same names in the same order serve frame inputs, Molang queries, signal channels and reports.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brisklume {

enum class OwnerQueryKind : std::uint8_t { flag = 0, measure = 1 };

struct OwnerQueryInfo {
  std::string_view name;
  OwnerQueryKind kind;
};

constexpr std::size_t kOwnerQueryCount = 23;

constexpr std::array<OwnerQueryInfo, kOwnerQueryCount> kOwnerQueries = {{
    {"is_sneaking", OwnerQueryKind::flag},
    {"is_sprinting", OwnerQueryKind::flag},
    {"is_swimming", OwnerQueryKind::flag},
    {"is_in_water", OwnerQueryKind::flag},
    {"is_in_rain", OwnerQueryKind::flag},
    {"is_in_snow", OwnerQueryKind::flag},
    {"is_on_fire", OwnerQueryKind::flag},
    {"is_hurt", OwnerQueryKind::flag},
    {"is_gliding", OwnerQueryKind::flag},
    {"is_flying", OwnerQueryKind::flag},
    {"is_falling", OwnerQueryKind::flag},
    {"is_on_ground", OwnerQueryKind::flag},
    {"is_riding", OwnerQueryKind::flag},
    {"is_sleeping", OwnerQueryKind::flag},
    {"is_emoting", OwnerQueryKind::flag},
    {"is_in_combat", OwnerQueryKind::flag},
    {"is_moving", OwnerQueryKind::flag},
    {"ground_speed", OwnerQueryKind::measure},
    {"vertical_speed", OwnerQueryKind::measure},
    {"time_of_day", OwnerQueryKind::measure},
    {"biome_temperature", OwnerQueryKind::measure},
    {"is_in_ocean", OwnerQueryKind::flag},
    {"dimension", OwnerQueryKind::measure},
}};

// Molang may name an owner query with this prefix or without it.
inline constexpr std::string_view kOwnerQueryPrefix = "owner.";
// An on/off owner query followed by this names its timer: the time since it last changed.
inline constexpr std::string_view kOwnerTimerSuffix = "_time";
// The wearer's jump is queried like an owner query, and numbered after the 23 of them.
inline constexpr std::string_view kJumpingQueryName = "is_jumping";
inline constexpr std::size_t kJumpingQueryIndex = kOwnerQueryCount;

// Exact, case-sensitive match of the whole name; no prefix or suffix handling.
std::optional<std::uint8_t> owner_query_index(std::string_view name);

// Only on/off queries have a timer.
constexpr bool owner_query_has_timer(std::size_t index) {
  return index < kOwnerQueryCount && kOwnerQueries[index].kind == OwnerQueryKind::flag;
}

}  // namespace brisklume
