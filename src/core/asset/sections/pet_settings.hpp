#pragma once
// A pet's behaviour settings, read from the top-level members of its manifest: "archetype",
// "leashRadius", "scale", "anchor", "controllers" and "interactions". Every problem becomes an
// issue at manifest.json#<member> and leaves that setting at its default, so a pet always has
// settings, even when every member was refused.
#include <optional>
#include <string_view>

#include "asset/cosmetic_bundle.hpp"
#include "issues/issue_report.hpp"
#include "json/json_value.hpp"

namespace brisklume {

struct BundleLoad;

inline constexpr float pet_scale_min = 0.01f;
inline constexpr float pet_scale_max = 8.0f;

PetSettings read_pet_settings(JsonValue manifest, IssueReport& report);

// "nap", "play", "greet", "chase" or "follow": the pair interactions a pet can take part in.
bool is_pet_interaction_name(std::string_view name);

// The member `key` of the manifest as a positive, finite 32-bit float. Absent: nothing, silently;
// not a number: pet_invalid; zero, negative or beyond the float range: pet_field_range with the
// number as written.
std::optional<float> read_positive_number(JsonValue manifest, std::string_view key,
                                          IssueReport& report);

void load_pet_settings(BundleLoad& load);

}  // namespace brisklume
