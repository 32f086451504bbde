#pragma once
// The limits and tuning values of the scene that the library publishes: level of detail and
// reduced motion, the spring simulation, effect events, pets, emotes and shared actions. The
// frame code takes them from here as it is built; the constants report publishes them. Values
// the frame works with in 32-bit floats are floats here, so that the report shows them exactly
// as the frame uses them.
#include <cstdint>

namespace brisklume {

// Level of detail and reduced motion.
inline constexpr std::uint32_t detail_distance_blocks = 24;
inline constexpr std::uint32_t detail_nearest_wearers = 32;
inline constexpr std::uint32_t minimal_detail_blocks = 64;
inline constexpr std::uint32_t minimal_animation_hz = 10;
inline constexpr float reduced_motion_spring_scale = 0.5f;

// The spring simulation.
inline constexpr std::uint32_t spring_step_hz = 60;
inline constexpr std::uint32_t spring_max_steps = 4;
inline constexpr float spring_teleport_blocks = 4.0f;
inline constexpr float spring_water_drag = 3.0f;
inline constexpr float spring_water_gravity = 0.2f;
inline constexpr float spring_limit_degrees = 180.0f;

// Effect events of the wearer's own moments.
inline constexpr float effect_footstep_blocks = 0.6f;
inline constexpr float event_cooldown_seconds = 10.0f;
inline constexpr float event_join_quiet_seconds = 5.0f;
inline constexpr float event_join_window_seconds = 10.0f;
inline constexpr float event_respawn_window_seconds = 60.0f;

// Pets.
inline constexpr std::uint32_t pet_catch_up_leashes = 4;
inline constexpr std::uint32_t pet_snap_leashes = 8;
inline constexpr float pet_follow_ease = 0.15f;
inline constexpr float pet_spawn_behind_blocks = 1.5f;
inline constexpr float pet_flying_height_blocks = 1.4f;
inline constexpr float pet_sit_seconds = 3.0f;
inline constexpr float pet_hurt_closer_seconds = 5.0f;
inline constexpr float pet_pair_start_blocks = 8.0f;
inline constexpr float pet_pair_end_blocks = 8.0f;
inline constexpr float pet_pair_wait_seconds = 3.0f;
inline constexpr float pet_pair_cooldown_seconds = 60.0f;
inline constexpr float pet_pair_nap_seconds = 30.0f;
inline constexpr std::uint32_t pet_pairs = 2;
inline constexpr float pet_moving_speed = 0.25f;
inline constexpr float pet_move_clip_speed = 3.0f;
inline constexpr float pet_run_clip_speed = 5.5f;
inline constexpr float pet_clip_rate_max = 2.5f;

// Emotes and shared actions.
inline constexpr float emote_blend_seconds = 0.14f;
inline constexpr float shared_range_blocks = 8.0f;
inline constexpr float shared_prompt_seconds = 10.0f;
inline constexpr float shared_mark_blocks = 0.75f;
inline constexpr float shared_mark_degrees = 30.0f;
inline constexpr float shared_mark_seconds = 0.5f;
inline constexpr float shared_break_blocks = 1.0f;

}  // namespace brisklume
