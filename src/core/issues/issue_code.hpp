/*
 * Holds the problem codes as one macro list that is expanded with a different macro per use: here
 * into the enumerators, in issue_code.cpp into the name table and a count. An entry's position is
 * therefore its number and its spelling is its reported name, so numbers and names cannot drift
 * apart. A code becomes a name by indexing that table, a number becomes a code after a range
 * check, and a name is found by comparing it with the table's entries in turn.
 */
#pragma once
// The closed vocabulary of problems the readers report. Numbers and names are part of the report
// format that callers outside the library match on: never renumber, rename or reuse a code.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace brisklume {

// Every code in number order, from 0. Appending is the only allowed change.
// clang-format off
#define BRISKLUME_ISSUE_CODES(X) \
  X(zip_invalid) X(download_too_large) X(too_many_entries) X(unpacked_too_large) \
  X(file_too_large) X(unsafe_entry_name) X(entry_unreadable) X(json_too_large) X(json_too_deep) \
  X(json_invalid) X(manifest_not_object) X(format_missing) X(format_invalid) \
  X(requires_invalid) X(kind_missing) X(kind_unknown) X(id_missing) X(id_invalid) \
  X(unknown_key) X(bad_path) X(missing_file) X(unreferenced_file) X(png_invalid) \
  X(texture_too_large) X(texture_not_power_of_two) X(quads_over_budget) X(bones_over_budget) \
  X(wearer_record_over_budget) X(wearer_variables_over_budget) X(wearer_one_shots_over_budget) \
  X(molang_nodes_over_budget) X(emitter_particles_over_budget) \
  X(cosmetic_particles_over_budget) X(trail_points_over_budget) X(spring_bones_over_budget) \
  X(spring_chain_too_deep) X(controller_invalid) X(controller_unsupported) \
  X(controller_too_many_states) X(controller_too_many_controllers) X(controller_server_side) \
  X(controller_unknown_state) X(controller_molang_invalid) X(controller_missing) \
  X(controller_unknown_animation) X(manifest) X(layers) X(layer) X(palette) X(colorway) \
  X(colorway_tones) X(variant) X(variant_flag_missing) X(background_without_body) X(text) \
  X(letter_program) X(letter_owned) X(letter_budget) X(letter_readable) X(badge) X(corners) \
  X(corners_both) X(flags) X(flag_unfit) X(sprite) X(sprite_frames) X(path) X(repeat) X(widths) \
  X(emitter) X(animation) X(key_start) X(key_order) X(key_range) X(speed_range) \
  X(speed_trigger) X(speed_path) X(burst_count) X(badge_schedule) X(badge_channel) \
  X(badge_molang) X(group) X(reaction) X(reduced_while) X(reduced_choice) X(palette_animation) \
  X(palette_cycle) X(palette_molang) X(molang) X(molang_empty) X(molang_unexpected) \
  X(molang_too_long) X(molang_too_deep) X(molang_too_big) X(molang_unterminated) \
  X(molang_character) X(molang_string) X(molang_value) X(molang_uncalled) \
  X(molang_unknown_name) X(molang_not_query) X(molang_unknown_query) X(molang_query_place) \
  X(molang_assign) X(molang_variable_name) X(molang_variables) X(molang_unknown_function) \
  X(molang_unknown_math) X(molang_param_call) X(molang_unknown_param) X(molang_arguments) \
  X(molang_cost) X(molang_constant) X(molang_unknown_root) X(molang_unsupported) X(material) \
  X(material_loop) X(material_nodes) X(material_cost) X(material_samples) X(material_inputs) \
  X(material_outputs) X(material_cycle) X(material_margins) X(node_id) X(node_duplicate) \
  X(node_type) X(node_input) X(node_link) X(node_output_link) X(node_literal) X(node_required) \
  X(node_setting) X(node_param) X(node_texture) X(node_sprite) X(node_typing) X(node_repeat) \
  X(texture) X(layout) X(mask) X(body_art) X(art_outside_window) X(anchor) X(follow) \
  X(path_timing) X(name_target) X(plate_channel) X(over_cpu) X(over_cache) X(over_margin) \
  X(over_states) X(over_fallback) X(flash) X(flash_unchecked) X(readability) X(badge_hidden) \
  X(badge_faded) X(badge_covered) X(art_coverage) X(fixed_height) X(translucent_overlap) \
  X(position_clamped) X(plate_background) X(fallback_cache) X(fallback_still) \
  X(fallback_rebuild) X(fallback_shots) X(spring_invalid) X(spring_setting_range) \
  X(spring_chain_broken) X(effect_invalid) X(effect_unsupported) X(effect_missing) \
  X(effect_too_long) X(effect_clips_too_many) X(effect_event_unknown) X(particle_missing) \
  X(particle_texture_missing) X(sound_missing) X(sound_not_allowed) X(sound_unsupported) \
  X(sound_too_long) X(sound_too_big) X(vanilla_particle_not_allowed) X(locator_missing) \
  X(trail_invalid) X(reaction_invalid) X(reaction_signal_unknown) X(reaction_missing) \
  X(attach_invalid) X(rig_unknown) X(attach_bone_unknown) X(replacement_unknown) \
  X(asset_kind_unsupported) X(geometry_missing) X(geometry_invalid) X(animations_invalid) \
  X(pet_invalid) X(pet_archetype_unknown) X(pet_field_range) X(pet_scale_range) \
  X(pet_interaction_unknown) X(pet_legacy_invalid) X(pet_plain_query) X(role_invalid) \
  X(role_unknown) X(role_duplicate) X(roles_too_many) X(role_animation_missing) \
  X(emote_rules_invalid) X(texture_index_size) X(texture_index_invalid) \
  X(texture_index_off_palette) X(dialect_unsupported) X(sound_rate_unsupported) \
  X(sound_channels_unsupported) X(effect_runs_too_many) X(emote_main_unnamed)
// clang-format on

enum class IssueCode : std::uint8_t {
// The enumerators carry no explicit values, so they count up from zip_invalid = 0 and
// download_too_large = 1 to emote_main_unnamed = 218. An entry inserted in the middle would shift
// every later number. The std::uint8_t base ends at 255, which leaves room for 37 more codes.
#define BRISKLUME_ISSUE_CODE_ENUMERATOR(name) name,
  // Each entry expands to its name and a comma; the comma left after the last one is allowed in an
  // enum. The helper macro is undefined afterwards, while the list macro has to stay defined for
  // issue_code.cpp.
  BRISKLUME_ISSUE_CODES(BRISKLUME_ISSUE_CODE_ENUMERATOR)
#undef BRISKLUME_ISSUE_CODE_ENUMERATOR
};

// Written by hand, so appending a code means raising it too and naming the new last code in the
// static_assert of issue_code.cpp. That file's assertions stop the build when list and count
// disagree; without them, a count set too high would silently leave empty names at the end of the
// table.
inline constexpr std::size_t kIssueCodeCount = 219;

// The snake_case name of a code. A number outside 0..218 is a broken invariant (Fault).
std::string_view issue_code_name(IssueCode code);

// The code with this number, or nothing for 219 and above.
std::optional<IssueCode> issue_code_from_number(unsigned number);

// The code with this exact name, or nothing.
std::optional<IssueCode> issue_code_from_name(std::string_view name);

}  // namespace brisklume
