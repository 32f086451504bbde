#pragma once
// The nameplate limits the library publishes: how large, how fast, how costly a nameplate may
// be, and the flash rules a nameplate must keep. The readers and the review enforce them as they
// are built; until then this is their one home, and the constants report publishes them from
// here. Limits that an existing module enforces (material budgets, palette rows, texture sides,
// download sizes) stay in that module.
#include <cstdint>

namespace brisklume {

inline constexpr std::uint32_t quads_per_nameplate = 800;

// Flashing: more than this many flashes a second over at least this area, each a change of
// relative luminance of at least this much, is refused.
inline constexpr std::uint32_t flashes_per_second = 3;
inline constexpr std::uint32_t flash_area_pixels = 64;
inline constexpr double flash_luminance_change = 0.1;

inline constexpr std::uint32_t nameplate_fps_min = 1;
inline constexpr std::uint32_t nameplate_fps_max = 24;
inline constexpr std::uint32_t nameplate_loop_frames = 600;
inline constexpr std::uint32_t nameplate_layers = 32;
inline constexpr std::uint32_t nameplate_params = 64;
inline constexpr std::uint32_t nameplate_offset = 64;
inline constexpr std::uint32_t nameplate_badge_offset = 32;
inline constexpr std::uint32_t nameplate_padding = 32;
inline constexpr std::uint32_t nameplate_min_width = 256;
inline constexpr std::uint32_t nameplate_corner_radius = 16;
inline constexpr std::uint32_t nameplate_rings = 4;
inline constexpr std::uint32_t nameplate_sprite_size = 64;
inline constexpr std::uint32_t nameplate_sprite_frames = 120;
inline constexpr std::uint32_t nameplate_sprite_colors = 32;
inline constexpr std::uint32_t nameplate_cached_states = 120;
inline constexpr std::uint32_t nameplate_path_points_min = 2;
inline constexpr std::uint32_t nameplate_path_points = 32;
inline constexpr std::uint32_t nameplate_path_speed = 16;
inline constexpr std::uint32_t nameplate_walkers = 32;
inline constexpr std::uint32_t nameplate_laps = 64;
inline constexpr std::uint32_t nameplate_path_stops = 32;
inline constexpr std::uint32_t nameplate_pause_frames = 600;
inline constexpr std::uint32_t nameplate_repeat_copies = 64;
inline constexpr std::uint32_t nameplate_breakpoints = 8;
inline constexpr std::uint32_t nameplate_emitter_pool = 8;
inline constexpr std::uint32_t nameplate_spawn_count = 32;
inline constexpr std::uint32_t nameplate_burst = 64;
inline constexpr std::uint32_t nameplate_particle_lifetime = 240;
inline constexpr std::uint32_t nameplate_particle_speed = 16;
inline constexpr std::uint32_t nameplate_particle_gravity = 4;
inline constexpr std::uint32_t nameplate_wobble = 8;
inline constexpr std::uint32_t nameplate_fade_steps = 16;
inline constexpr std::uint32_t nameplate_flags = 16;
inline constexpr std::uint32_t nameplate_flag_bands = 12;
inline constexpr std::uint32_t nameplate_band_weight = 1000;
inline constexpr std::uint32_t nameplate_overlay_colors = 8;
inline constexpr std::uint32_t nameplate_overlay_width = 8;
inline constexpr std::uint64_t nameplate_image_bytes = 262144;
inline constexpr std::uint64_t nameplate_image_overhead_bytes = 64;
inline constexpr std::uint64_t nameplate_rect_bytes = 20;
inline constexpr std::uint64_t nameplate_strip_bytes = 24;

// Frame cost: the units one nameplate may spend a frame, and what each piece of work costs.
inline constexpr std::uint32_t nameplate_cpu_units = 4000;
inline constexpr std::uint32_t nameplate_cost_walker = 20;
inline constexpr std::uint32_t nameplate_cost_repeat_copy = 5;
inline constexpr std::uint32_t nameplate_cost_particle = 18;
inline constexpr std::uint32_t nameplate_cost_spawn_check = 2;
inline constexpr std::uint32_t nameplate_cost_palette = 10;
inline constexpr std::uint32_t nameplate_cost_cycle_track = 25;
inline constexpr std::uint32_t nameplate_cost_keys_track = 3;
inline constexpr std::uint32_t nameplate_cost_material_layer = 18;
inline constexpr std::uint32_t nameplate_cost_mirror_factor = 2;
inline constexpr std::uint32_t nameplate_cost_letter_factor = 24;

inline constexpr std::uint32_t nameplate_decoration_margin = 32;
inline constexpr std::uint64_t nameplate_fallback_bytes = 2097152;
inline constexpr std::uint32_t nameplate_owned_glyphs = 24;
inline constexpr std::uint32_t nameplate_letters = 24;
inline constexpr std::uint32_t nameplate_letter_offset = 32;
inline constexpr std::uint32_t nameplate_letter_scale_min_quarters = 1;
inline constexpr std::uint32_t nameplate_letter_scale_max_quarters = 12;
inline constexpr std::uint32_t nameplate_one_shots = 8;
inline constexpr std::uint32_t nameplate_appear_seconds_min = 1;
inline constexpr std::uint32_t nameplate_appear_seconds = 30;
inline constexpr std::uint32_t nameplate_blend_rows = 1024;
inline constexpr std::uint32_t nameplate_interpolate = 16;
inline constexpr std::uint32_t nameplate_schedule_weight = 1000;

// The flash review simulates at most this many frames, repeats a schedule at most this often
// and stops after this much work.
inline constexpr std::uint32_t nameplate_flash_frames = 4800;
inline constexpr std::uint32_t nameplate_flash_schedule_repeats = 4;
inline constexpr std::uint64_t nameplate_flash_work = 2500000000;

}  // namespace brisklume
