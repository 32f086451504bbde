// The constants report: every published row, in order, from the constant the library works with.
#include "reports/cosmetic_constants_json.hpp"

#include <set>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "asset/sections/budgets.hpp"
#include "asset/sections/pet_settings.hpp"
#include "container/manifest_container.hpp"
#include "effects/read/particle_reader.hpp"
#include "issues/issue_list.hpp"
#include "molang/eval_context.hpp"
#include "molang/options.hpp"
#include "nameplate/material/material_graph.hpp"
#include "scene/record/scene_limits.hpp"
#include "wearer/record_layout.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Finds a row by its exact key and returns its value as a double, the type in which the tests
// below compare it.
double row(std::string_view key) {
  for (const PublishedConstant& constant : published_constants()) {
    if (constant.key == key) return constant.value;
  }
  // A missing key fails the test without stopping it, so the remaining rows are still checked. The
  // 0 returned afterwards is a filler and not a published value.
  ADD_FAILURE() << "no row " << key;
  return 0;
}

// The published rows and values, byte for byte.
constexpr std::string_view kPublished =
    R"({"limits":{"cape_download_bytes":16777216,"cape_unpacked_bytes":33554432,)"
    R"("cape_entries":16,"item_download_bytes":8388608,"item_unpacked_bytes":16777216,)"
    R"("item_entries":64,"pet_download_bytes":8388608,"pet_unpacked_bytes":16777216,)"
    R"("pet_entries":64,"emote_download_bytes":8388608,"emote_unpacked_bytes":16777216,)"
    R"("emote_entries":128,"effect_download_bytes":4194304,"effect_unpacked_bytes":8388608,)"
    R"("effect_entries":128,"nameplate_download_bytes":2097152,)"
    R"("nameplate_unpacked_bytes":8388608,"nameplate_entries":128,)"
    R"("nameplate_file_bytes":1048576,"json_max_bytes":262144,"json_max_depth":32,)"
    R"("id_min_len":1,"id_max_len":64,"texture_max_size":1024,)"
    R"("nameplate_texture_max_size":256,"texture_power_of_two":1,"issues_kept":65536,)"
    R"("nameplate_issues_kept":65536,"quads_per_wearer":2000,)"
    R"("quads_per_nameplate":800,"bones_per_item":64,"bones_per_pet":128,)"
    R"("spring_bones_per_item":16,"spring_chain_depth":8,"particles_per_emitter":64,)"
    R"("particles_per_cosmetic":128,"trail_points":64,"molang_ast_nodes":256,)"
    R"("molang_depth":64,"molang_source_chars":4096,"molang_variables":64,)"
    R"("molang_call_arguments":4,"molang_steps_per_evaluation":2000,)"
    R"("cpu_units_per_wearer":4000,"wearer_record_bytes":2560,"flashes_per_second":3,)"
    R"("flash_area_pixels":64,"flash_luminance_change":0.1,"detail_distance_blocks":24,)"
    R"("detail_nearest_wearers":32,"minimal_detail_blocks":64,"minimal_animation_hz":10,)"
    R"("reduced_motion_spring_scale":0.5,"nameplate_fps_min":1,"nameplate_fps_max":24,)"
    R"("nameplate_loop_frames":600,"nameplate_layers":32,"nameplate_slots":32,)"
    R"("nameplate_tones":16,"nameplate_params":64,"nameplate_offset":64,)"
    R"("nameplate_badge_offset":32,"nameplate_padding":32,"nameplate_min_width":256,)"
    R"("nameplate_corner_radius":16,"nameplate_rings":4,"nameplate_sprite_size":64,)"
    R"("nameplate_sprite_frames":120,"nameplate_sprite_colors":32,)"
    R"("nameplate_cached_states":120,"nameplate_path_points_min":2,)"
    R"("nameplate_path_points":32,"nameplate_path_speed":16,"nameplate_walkers":32,)"
    R"("nameplate_laps":64,"nameplate_path_stops":32,"nameplate_pause_frames":600,)"
    R"("nameplate_repeat_copies":64,"nameplate_breakpoints":8,"nameplate_emitter_pool":8,)"
    R"("nameplate_spawn_count":32,"nameplate_burst":64,"nameplate_particle_lifetime":240,)"
    R"("nameplate_particle_speed":16,"nameplate_particle_gravity":4,"nameplate_wobble":8,)"
    R"("nameplate_fade_steps":16,"nameplate_flags":16,"nameplate_flag_bands":12,)"
    R"("nameplate_band_weight":1000,"nameplate_overlay_colors":8,"nameplate_overlay_width":8,)"
    R"("nameplate_image_bytes":262144,"nameplate_image_overhead_bytes":64,)"
    R"("nameplate_rect_bytes":20,"nameplate_strip_bytes":24,"nameplate_cpu_units":4000,)"
    R"("nameplate_cost_walker":20,"nameplate_cost_repeat_copy":5,)"
    R"("nameplate_cost_particle":18,"nameplate_cost_spawn_check":2,)"
    R"("nameplate_cost_palette":10,"nameplate_cost_cycle_track":25,)"
    R"("nameplate_cost_keys_track":3,"nameplate_cost_material_layer":18,)"
    R"("nameplate_cost_mirror_factor":2,"nameplate_cost_letter_factor":24,)"
    R"("nameplate_decoration_margin":32,"nameplate_material_nodes":64,)"
    R"("nameplate_material_samples":4,"nameplate_material_inputs":16,)"
    R"("nameplate_material_octaves":8,"nameplate_material_cost":2000,)"
    R"("nameplate_material_outline_factor":5,"nameplate_material_margin":32,)"
    R"("nameplate_material_repeat":16,"nameplate_fallback_bytes":2097152,)"
    R"("nameplate_owned_glyphs":24,"nameplate_letters":24,"nameplate_letter_offset":32,)"
    R"("nameplate_letter_scale_min_quarters":1,"nameplate_letter_scale_max_quarters":12,)"
    R"("nameplate_one_shots":8,"nameplate_appear_seconds_min":1,)"
    R"("nameplate_appear_seconds":30,"nameplate_blend_rows":1024,"nameplate_interpolate":16,)"
    R"("nameplate_schedule_weight":1000,"nameplate_flash_frames":4800,)"
    R"("nameplate_flash_schedule_repeats":4,"nameplate_flash_work":2500000000,)"
    R"("spring_step_hz":60,"spring_max_steps":4,"spring_teleport_blocks":4,)"
    R"("spring_water_drag":3,"spring_water_gravity":0.20000000298023224,)"
    R"("spring_limit_degrees":180,"effect_ring_points":64,"effect_ring_hz":20,)"
    R"("effect_particle_life_seconds":3.0999999046325684,)"
    R"("effect_footstep_blocks":0.6000000238418579,"event_effect_seconds":3,)"
    R"("sound_seconds":3,"sound_decoded_bytes":8388608,"sound_rate":96000,"sound_channels":2,)"
    R"("effect_clips":32,"effect_emitter_runs":8,"event_cooldown_seconds":10,)"
    R"("event_join_quiet_seconds":5,"event_join_window_seconds":10,)"
    R"("event_respawn_window_seconds":60,"pet_leash_radius":3,"pet_catch_up_leashes":4,)"
    R"("pet_snap_leashes":8,"pet_follow_ease":0.15000000596046448,)"
    R"("pet_spawn_behind_blocks":1.5,"pet_flying_height_blocks":1.399999976158142,)"
    R"("pet_sit_seconds":3,"pet_hurt_closer_seconds":5,"pet_pair_start_blocks":8,)"
    R"("pet_pair_end_blocks":8,"pet_pair_wait_seconds":3,"pet_pair_cooldown_seconds":60,)"
    R"("pet_pair_nap_seconds":30,"pet_pairs":2,"pet_moving_speed":0.25,)"
    R"("pet_move_clip_speed":3,"pet_run_clip_speed":5.5,"pet_clip_rate_max":2.5,)"
    R"("pet_scale_min":0.01,"pet_scale_max":8,"emote_blend_seconds":0.14000000059604645,)"
    R"("roles_per_emote":2,"shared_range_blocks":8,"shared_prompt_seconds":10,)"
    R"("shared_mark_blocks":0.75,"shared_mark_degrees":30,"shared_mark_seconds":0.5,)"
    R"("shared_break_blocks":1}})";

// Any change to a key, a value, the order or the number formatting fails here, so a deliberate
// change to a limit has to be made in this text too. Long decimals such as 0.20000000298023224 are
// single precision constants widened to double; 0.1 and 0.01 are held as doubles and print short.
TEST(CosmeticConstantsJson, WritesThePublishedRowsAndValues) {
  EXPECT_EQ(write_cosmetic_constants_json(), kPublished);
}

// Checks the two ends and a few number forms separately, so a failure points to the broken part
// and not just to one long text that differs.
TEST(CosmeticConstantsJson, StartsAndEndsWithTheFirstAndLastRows) {
  const std::string text = write_cosmetic_constants_json();
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(text.rfind(R"({"limits":{"cape_download_bytes":16777216,)", 0), 0u) << text;
  const std::string_view end = R"("shared_break_blocks":1}})";
  // Guards the subtraction below: for a shorter text the unsigned difference would wrap around,
  // and substr would throw for a start past the end.
  ASSERT_GE(text.size(), end.size());
  EXPECT_EQ(text.substr(text.size() - end.size()), end);
  // The pieces cover widened floats, short decimals and a whole number too large for a signed
  // 32-bit integer. 2500000000 must appear as plain digits, with no exponent or decimal point.
  for (const std::string_view piece :
       {R"("spring_water_gravity":0.20000000298023224,)", R"("flash_luminance_change":0.1,)",
        R"("effect_particle_life_seconds":3.0999999046325684,)", R"("pet_scale_min":0.01,)",
        R"("nameplate_flash_work":2500000000,)", R"("reduced_motion_spring_scale":0.5,)"}) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }
}

// A duplicate key would still be valid enough text for many JSON readers, which commonly keep just
// one of the values, so uniqueness is tested on the rows themselves.
TEST(CosmeticConstantsJson, HasEachOfTheRowsOnce) {
  // The set holds views and not copies, so the key text has to outlive the loop that fills it.
  std::set<std::string_view> keys;
  for (const PublishedConstant& constant : published_constants()) {
    // insert reports false in second when the key is already there, so the failure names the
    // repeated key.
    EXPECT_TRUE(keys.insert(constant.key).second) << constant.key;
  }
  // Adding or removing a row means updating both of these counts, the colon count below and the
  // full text above.
  EXPECT_EQ(published_constants().size(), 180u);
  // Equal to the row count only if no key repeats. If the size above passes and this fails, a
  // duplicate is the cause.
  EXPECT_EQ(keys.size(), 180u);
  // Each row is one member of the text: its key, a colon and its value.
  const std::string text = write_cosmetic_constants_json();
  // Counting colons works as a cheap member count because neither the keys nor the numeric values
  // contain one.
  std::size_t colons = 0;
  for (const char c : text) colons += c == ':' ? 1 : 0;
  // 180 rows plus one colon for the enclosing "limits" key.
  EXPECT_EQ(colons, 181u);
}

// Ties a sample of the rows to the constants themselves. The full text alone would still match if
// a row held its own copy of a number, and the report would then drift when the library's constant
// changed. Both issue rows are compared with the same kMaxKeptIssues, so they have to move
// together.
TEST(CosmeticConstantsJson, RowsComeFromTheConstantsTheLibraryUses) {
  const struct {
    std::string_view key;
    // Holds the library constant converted to double. Widening a float to double is exact, so
    // float constants can be listed here directly.
    double value;
  } cases[] = {
      {"item_download_bytes", static_cast<double>(item_download_bytes)},
      {"quads_per_wearer", quads_per_wearer},
      {"trail_points", trail_points},
      {"molang_depth", kStrictMolangLimits.depth},
      {"molang_source_chars", kStrictMolangLimits.source_chars},
      {"molang_steps_per_evaluation", kMolangStepsPerEvaluation},
      {"cpu_units_per_wearer", kMolangStepsPerCall},
      {"wearer_record_bytes", static_cast<double>(kMaxWearerRecordBytes)},
      {"nameplate_material_cost", kMaterialMaxCost},
      {"issues_kept", static_cast<double>(kMaxKeptIssues)},
      {"nameplate_issues_kept", static_cast<double>(kMaxKeptIssues)},
      {"spring_water_gravity", spring_water_gravity},
      {"effect_particle_life_seconds", effect_particle_life_seconds},
      {"pet_scale_max", pet_scale_max},
      {"pet_follow_ease", pet_follow_ease},
  };
  for (const auto& c : cases) {
    // Adds the key to the failure message, which would otherwise show two bare numbers.
    SCOPED_TRACE(c.key);
    // Exact comparison is intended: a row built from the same constant has the same double value,
    // with no rounding in between.
    EXPECT_EQ(row(c.key), c.value);
  }
  // Kept out of the table because the row holds 0.01 as a double while pet_scale_min compares as a
  // float. Widened, that float would differ slightly from 0.01, so the row is narrowed to float
  // before the two are compared.
  EXPECT_EQ(static_cast<float>(row("pet_scale_min")), pet_scale_min);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
