/*
 * Builds one fixed table of key and value pairs on first use and serves it in two ways: as a span
 * over the rows, and as JSON text written row by row under a single "limits" member. Both go
 * through the same table, so keys, values and order agree between them. Integers, floats and
 * doubles are all brought to double while the table is built, since a row has one value type.
 * Nothing here takes input or changes after the first call, so the two public functions can be
 * called in any order.
 */
#include "reports/cosmetic_constants_json.hpp"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "asset/sections/budgets.hpp"
#include "asset/sections/pet_settings.hpp"
#include "asset/sections/roles.hpp"
#include "asset/sections/spring_chains.hpp"
#include "container/manifest_container.hpp"
#include "effects/read/effect_set.hpp"
#include "effects/read/particle_reader.hpp"
#include "effects/sound/sound_file_checks.hpp"
#include "issues/issue_list.hpp"
#include "json/json_limited.hpp"
#include "json/json_writer.hpp"
#include "molang/eval_context.hpp"
#include "molang/options.hpp"
#include "nameplate/material/material_graph.hpp"
#include "nameplate/material/material_lowering.hpp"
#include "nameplate/material/material_reader.hpp"
#include "nameplate/material/node_kinds.hpp"
#include "nameplate/nameplate_limits.hpp"
#include "palette/palette_set.hpp"
#include "scene/record/scene_limits.hpp"
#include "texture/png_texture.hpp"
#include "util/fault.hpp"
#include "util/float_text.hpp"
#include "wearer/record_layout.hpp"

namespace brisklume {
namespace {

// Integers and 32-bit floats alike become the double the report prints; a float keeps every
// digit of its widened value (0.2f prints 0.20000000298023224).
template <class Value>
constexpr double widen(Value value) {
  // Exact for any 32-bit float and for integers up to 9007199254740992 (2 to the 53rd). A larger
  // integer limit would be rounded to a nearby double, and the report would then differ from the
  // constant that the library compares with.
  return static_cast<double>(value);
}

// A float limit published with the digits it is written with rather than its widened value.
double float_as_written(float value) {
  // The shortest text that reads back to a given float needs at most nine significant digits, so
  // with a sign, a point and an exponent it stays near half of this buffer: -1.17549435e-38 takes
  // 15 characters.
  std::array<char, 32> digits{};
  // Without a format argument, to_chars picks the shortest text that still identifies the float
  // and ignores the locale. A limit defined as 0.2f comes out as the three characters 0.2. It
  // writes no terminating null, so the length has to be taken from the returned end pointer.
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  // Tested before the text is read, because to_chars leaves the buffer's contents unspecified when
  // it runs out of room.
  check(error == std::errc(), "a float fits 32 characters");
  // Reading the digits as a double, not as a float, is what removes the float's rounding error.
  // The text 0.2 becomes the double nearest to 0.2, which prints as 0.2 again, while widening 0.2f
  // directly would keep the error as visible digits.
  const std::optional<double> parsed =
      parse_decimal(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
  // Has to come before the dereference below, since reading an empty optional is undefined.
  check(parsed.has_value(), "a float's shortest text reads back");
  return *parsed;
}

// Backs both public functions. The row count is fixed by kPublishedConstantCount in the header, so
// adding or removing a row means changing that number too. One row more than the count does not
// compile, but one row fewer does: the last element is then value-initialized and would be
// published with an empty key and the value 0.
const std::array<PublishedConstant, kPublishedConstantCount>& constant_table() {
  // Built on the first call and shared by later ones; the language makes that first construction
  // run once even when threads race for it. Row order is the member order of the report. Keys are
  // string literals, so the views in the rows never dangle. pet_scale_min is the one row that goes
  // through float_as_written, and moving it to widen could change its published digits. Some keys
  // differ from the constant behind them: cpu_units_per_wearer is kMolangStepsPerCall, the number
  // of steps with which the animation step starts each wearer's Molang budget.
  static const std::array<PublishedConstant, kPublishedConstantCount> table = {{
      // Containers.
      {"cape_download_bytes", widen(cape_download_bytes)},
      {"cape_unpacked_bytes", widen(cape_unpacked_bytes)},
      {"cape_entries", widen(cape_entries)},
      {"item_download_bytes", widen(item_download_bytes)},
      {"item_unpacked_bytes", widen(item_unpacked_bytes)},
      {"item_entries", widen(item_entries)},
      {"pet_download_bytes", widen(pet_download_bytes)},
      {"pet_unpacked_bytes", widen(pet_unpacked_bytes)},
      {"pet_entries", widen(pet_entries)},
      {"emote_download_bytes", widen(emote_download_bytes)},
      {"emote_unpacked_bytes", widen(emote_unpacked_bytes)},
      {"emote_entries", widen(emote_entries)},
      {"effect_download_bytes", widen(effect_download_bytes)},
      {"effect_unpacked_bytes", widen(effect_unpacked_bytes)},
      {"effect_entries", widen(effect_entries)},
      {"nameplate_download_bytes", widen(nameplate_download_bytes)},
      {"nameplate_unpacked_bytes", widen(nameplate_unpacked_bytes)},
      {"nameplate_entries", widen(nameplate_entries)},
      {"nameplate_file_bytes", widen(nameplate_file_bytes)},
      // Documents and textures.
      {"json_max_bytes", widen(json_max_bytes)},
      {"json_max_depth", widen(json_max_depth)},
      {"id_min_len", widen(id_min_len)},
      {"id_max_len", widen(id_max_len)},
      {"texture_max_size", widen(texture_max_size)},
      {"nameplate_texture_max_size", widen(nameplate_texture_max_size)},
      {"texture_power_of_two", widen(texture_power_of_two)},
      // One list bounds the issues of a cosmetic and of a nameplate parse alike; the nameplate
      // row is the one the nameplate side reads with its other limits.
      {"issues_kept", widen(kMaxKeptIssues)},
      {"nameplate_issues_kept", widen(kMaxKeptIssues)},
      // Budgets.
      {"quads_per_wearer", widen(quads_per_wearer)},
      {"quads_per_nameplate", widen(quads_per_nameplate)},
      {"bones_per_item", widen(bones_per_item)},
      {"bones_per_pet", widen(bones_per_pet)},
      {"spring_bones_per_item", widen(spring_bones_per_item)},
      {"spring_chain_depth", widen(spring_chain_depth)},
      {"particles_per_emitter", widen(particles_per_emitter)},
      {"particles_per_cosmetic", widen(particles_per_cosmetic)},
      {"trail_points", widen(trail_points)},
      // Molang and work.
      {"molang_ast_nodes", widen(molang_ast_nodes)},
      {"molang_depth", widen(kStrictMolangLimits.depth)},
      {"molang_source_chars", widen(kStrictMolangLimits.source_chars)},
      {"molang_variables", widen(kStrictMolangLimits.variables)},
      {"molang_call_arguments", widen(kStrictMolangLimits.call_arguments)},
      {"molang_steps_per_evaluation", widen(kMolangStepsPerEvaluation)},
      {"cpu_units_per_wearer", widen(kMolangStepsPerCall)},
      {"wearer_record_bytes", widen(kMaxWearerRecordBytes)},
      // Flashing, detail and motion.
      {"flashes_per_second", widen(flashes_per_second)},
      {"flash_area_pixels", widen(flash_area_pixels)},
      {"flash_luminance_change", widen(flash_luminance_change)},
      {"detail_distance_blocks", widen(detail_distance_blocks)},
      {"detail_nearest_wearers", widen(detail_nearest_wearers)},
      {"minimal_detail_blocks", widen(minimal_detail_blocks)},
      {"minimal_animation_hz", widen(minimal_animation_hz)},
      {"reduced_motion_spring_scale", widen(reduced_motion_spring_scale)},
      // Nameplates.
      {"nameplate_fps_min", widen(nameplate_fps_min)},
      {"nameplate_fps_max", widen(nameplate_fps_max)},
      {"nameplate_loop_frames", widen(nameplate_loop_frames)},
      {"nameplate_layers", widen(nameplate_layers)},
      {"nameplate_slots", widen(kPaletteMaxSlots)},
      {"nameplate_tones", widen(kTonesPerSlot)},
      {"nameplate_params", widen(nameplate_params)},
      {"nameplate_offset", widen(nameplate_offset)},
      {"nameplate_badge_offset", widen(nameplate_badge_offset)},
      {"nameplate_padding", widen(nameplate_padding)},
      {"nameplate_min_width", widen(nameplate_min_width)},
      {"nameplate_corner_radius", widen(nameplate_corner_radius)},
      {"nameplate_rings", widen(nameplate_rings)},
      {"nameplate_sprite_size", widen(nameplate_sprite_size)},
      {"nameplate_sprite_frames", widen(nameplate_sprite_frames)},
      {"nameplate_sprite_colors", widen(nameplate_sprite_colors)},
      {"nameplate_cached_states", widen(nameplate_cached_states)},
      {"nameplate_path_points_min", widen(nameplate_path_points_min)},
      {"nameplate_path_points", widen(nameplate_path_points)},
      {"nameplate_path_speed", widen(nameplate_path_speed)},
      {"nameplate_walkers", widen(nameplate_walkers)},
      {"nameplate_laps", widen(nameplate_laps)},
      {"nameplate_path_stops", widen(nameplate_path_stops)},
      {"nameplate_pause_frames", widen(nameplate_pause_frames)},
      {"nameplate_repeat_copies", widen(nameplate_repeat_copies)},
      {"nameplate_breakpoints", widen(nameplate_breakpoints)},
      {"nameplate_emitter_pool", widen(nameplate_emitter_pool)},
      {"nameplate_spawn_count", widen(nameplate_spawn_count)},
      {"nameplate_burst", widen(nameplate_burst)},
      {"nameplate_particle_lifetime", widen(nameplate_particle_lifetime)},
      {"nameplate_particle_speed", widen(nameplate_particle_speed)},
      {"nameplate_particle_gravity", widen(nameplate_particle_gravity)},
      {"nameplate_wobble", widen(nameplate_wobble)},
      {"nameplate_fade_steps", widen(nameplate_fade_steps)},
      {"nameplate_flags", widen(nameplate_flags)},
      {"nameplate_flag_bands", widen(nameplate_flag_bands)},
      {"nameplate_band_weight", widen(nameplate_band_weight)},
      {"nameplate_overlay_colors", widen(nameplate_overlay_colors)},
      {"nameplate_overlay_width", widen(nameplate_overlay_width)},
      {"nameplate_image_bytes", widen(nameplate_image_bytes)},
      {"nameplate_image_overhead_bytes", widen(nameplate_image_overhead_bytes)},
      {"nameplate_rect_bytes", widen(nameplate_rect_bytes)},
      {"nameplate_strip_bytes", widen(nameplate_strip_bytes)},
      {"nameplate_cpu_units", widen(nameplate_cpu_units)},
      {"nameplate_cost_walker", widen(nameplate_cost_walker)},
      {"nameplate_cost_repeat_copy", widen(nameplate_cost_repeat_copy)},
      {"nameplate_cost_particle", widen(nameplate_cost_particle)},
      {"nameplate_cost_spawn_check", widen(nameplate_cost_spawn_check)},
      {"nameplate_cost_palette", widen(nameplate_cost_palette)},
      {"nameplate_cost_cycle_track", widen(nameplate_cost_cycle_track)},
      {"nameplate_cost_keys_track", widen(nameplate_cost_keys_track)},
      {"nameplate_cost_material_layer", widen(nameplate_cost_material_layer)},
      {"nameplate_cost_mirror_factor", widen(nameplate_cost_mirror_factor)},
      {"nameplate_cost_letter_factor", widen(nameplate_cost_letter_factor)},
      {"nameplate_decoration_margin", widen(nameplate_decoration_margin)},
      {"nameplate_material_nodes", widen(kMaterialMaxNodes)},
      {"nameplate_material_samples", widen(kMaterialMaxTextures)},
      {"nameplate_material_inputs", widen(kMaterialMaxLanes)},
      {"nameplate_material_octaves", widen(kMaterialMaxOctaves)},
      {"nameplate_material_cost", widen(kMaterialMaxCost)},
      {"nameplate_material_outline_factor", widen(kOutlineFactor)},
      {"nameplate_material_margin", widen(kMaterialMaxMargin)},
      {"nameplate_material_repeat", widen(kMaterialMaxRepeat)},
      {"nameplate_fallback_bytes", widen(nameplate_fallback_bytes)},
      {"nameplate_owned_glyphs", widen(nameplate_owned_glyphs)},
      {"nameplate_letters", widen(nameplate_letters)},
      {"nameplate_letter_offset", widen(nameplate_letter_offset)},
      {"nameplate_letter_scale_min_quarters", widen(nameplate_letter_scale_min_quarters)},
      {"nameplate_letter_scale_max_quarters", widen(nameplate_letter_scale_max_quarters)},
      {"nameplate_one_shots", widen(nameplate_one_shots)},
      {"nameplate_appear_seconds_min", widen(nameplate_appear_seconds_min)},
      {"nameplate_appear_seconds", widen(nameplate_appear_seconds)},
      {"nameplate_blend_rows", widen(nameplate_blend_rows)},
      {"nameplate_interpolate", widen(nameplate_interpolate)},
      {"nameplate_schedule_weight", widen(nameplate_schedule_weight)},
      {"nameplate_flash_frames", widen(nameplate_flash_frames)},
      {"nameplate_flash_schedule_repeats", widen(nameplate_flash_schedule_repeats)},
      {"nameplate_flash_work", widen(nameplate_flash_work)},
      // Springs.
      {"spring_step_hz", widen(spring_step_hz)},
      {"spring_max_steps", widen(spring_max_steps)},
      {"spring_teleport_blocks", widen(spring_teleport_blocks)},
      {"spring_water_drag", widen(spring_water_drag)},
      {"spring_water_gravity", widen(spring_water_gravity)},
      {"spring_limit_degrees", widen(spring_limit_degrees)},
      // Effects and sounds.
      {"effect_ring_points", widen(effect_ring_points)},
      {"effect_ring_hz", widen(effect_ring_hz)},
      {"effect_particle_life_seconds", widen(effect_particle_life_seconds)},
      {"effect_footstep_blocks", widen(effect_footstep_blocks)},
      {"event_effect_seconds", widen(event_effect_seconds)},
      {"sound_seconds", widen(sound_seconds)},
      {"sound_decoded_bytes", widen(sound_decoded_bytes)},
      {"sound_rate", widen(sound_rate)},
      {"sound_channels", widen(sound_channels)},
      {"effect_clips", widen(effect_clips)},
      {"effect_emitter_runs", widen(effect_emitter_runs)},
      {"event_cooldown_seconds", widen(event_cooldown_seconds)},
      {"event_join_quiet_seconds", widen(event_join_quiet_seconds)},
      {"event_join_window_seconds", widen(event_join_window_seconds)},
      {"event_respawn_window_seconds", widen(event_respawn_window_seconds)},
      // Pets.
      {"pet_leash_radius", widen(pet_leash_radius)},
      {"pet_catch_up_leashes", widen(pet_catch_up_leashes)},
      {"pet_snap_leashes", widen(pet_snap_leashes)},
      {"pet_follow_ease", widen(pet_follow_ease)},
      {"pet_spawn_behind_blocks", widen(pet_spawn_behind_blocks)},
      {"pet_flying_height_blocks", widen(pet_flying_height_blocks)},
      {"pet_sit_seconds", widen(pet_sit_seconds)},
      {"pet_hurt_closer_seconds", widen(pet_hurt_closer_seconds)},
      {"pet_pair_start_blocks", widen(pet_pair_start_blocks)},
      {"pet_pair_end_blocks", widen(pet_pair_end_blocks)},
      {"pet_pair_wait_seconds", widen(pet_pair_wait_seconds)},
      {"pet_pair_cooldown_seconds", widen(pet_pair_cooldown_seconds)},
      {"pet_pair_nap_seconds", widen(pet_pair_nap_seconds)},
      {"pet_pairs", widen(pet_pairs)},
      {"pet_moving_speed", widen(pet_moving_speed)},
      {"pet_move_clip_speed", widen(pet_move_clip_speed)},
      {"pet_run_clip_speed", widen(pet_run_clip_speed)},
      {"pet_clip_rate_max", widen(pet_clip_rate_max)},
      {"pet_scale_min", float_as_written(pet_scale_min)},
      {"pet_scale_max", widen(pet_scale_max)},
      // Emotes and shared actions.
      {"emote_blend_seconds", widen(emote_blend_seconds)},
      {"roles_per_emote", widen(roles_per_emote)},
      {"shared_range_blocks", widen(shared_range_blocks)},
      {"shared_prompt_seconds", widen(shared_prompt_seconds)},
      {"shared_mark_blocks", widen(shared_mark_blocks)},
      {"shared_mark_degrees", widen(shared_mark_degrees)},
      {"shared_mark_seconds", widen(shared_mark_seconds)},
      {"shared_break_blocks", widen(shared_break_blocks)},
  }};
  // Returning a reference is fine because the table is static and outlives the call.
  return table;
}

}  // namespace

// The span views the static table, so callers may keep it, and the keys in its rows, for the rest
// of the program without copying. Its size equals kPublishedConstantCount.
std::span<const PublishedConstant> published_constants() {
  return constant_table();
}

// Integer limits are written through the same floating-point member call as the others. A whole
// number still appears without a fraction: the byte limit held as the double 16777216.0 is written
// as 16777216.
std::string write_cosmetic_constants_json() {
  std::string text;
  write_json_object(text, [](JsonWriter& out) {
    // The rows sit one level down, so a reader takes "limits" first and looks up the key inside
    // it.
    out.write_object_member("limits", [](JsonWriter& limits) {
      // Rows are written as they stand in the table. Nothing here sorts them or compares their
      // keys, so whoever adds a row has to keep its key unique; otherwise the object would be
      // given the same member twice.
      for (const PublishedConstant& row : constant_table())
        limits.write_float_member(row.key, row.value);
    });
  });
  return text;
}

}  // namespace brisklume
