#pragma once
// Reading a keyframe list at a frame, the one rule every channel of every track follows: before
// the first key its value; from a key on its value, moving towards the next key's value when the
// next key's ease is linear or ease (the ease stored on a key governs the stretch that ends at
// it). The exact value is rounded to the nearest integer, halves upwards, and saturated to 32
// bits.
//
//   std::int32_t opacity = key_value_at(*track.opacity, frame, programs, ChannelType::alpha);
//
// The ease curve is computed exactly in 128-bit integers (__int128: the project builds only with
// GCC and Clang, which have it).
#include <cstdint>
#include <span>

#include "nameplate/format/keyframes.hpp"
#include "nameplate/motion/programs.hpp"

namespace brisklume {

// A program key's value is program_int of its program at `frame` with `type`; both keys of a
// stretch are read at `frame`. No keys give 0.
std::int32_t key_value_at(std::span<const TrackKey> keys, std::int32_t frame,
                          ProgramValues& programs, ChannelType type);

// The value between v0 and v1 at t of s frames (t taken into 0..s; s of 0 or less gives v1).
std::int32_t eased_key_value(std::int32_t v0, std::int32_t v1, std::int32_t s, std::int64_t t,
                             KeyEase ease);

}  // namespace brisklume
