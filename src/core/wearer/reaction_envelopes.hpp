#pragma once
// Reaction envelopes: how a wearer's reactions speed up, slow down or pause its animations.
//
//   ReactionEnvelopes envelopes;                 // kept per wearer by the scene
//   envelopes.envelopes[0] = {.weight = -1.0f, .fade_seconds = 0.25f, .on = 1};
//   envelopes.count = 1;
//   float warped = integrate_reaction_envelopes(envelopes, frame, frame);  // warped frame length
//   float speed = reaction_tick_multiplier(envelopes, frame);             // mean speed over it
//
// Each envelope has a level between 0 and 1 that ramps linearly towards 1 after the reaction
// switched on and towards 0 after it switched off, taking `fade_seconds` for a full ramp. The
// animations run at m = max(0, 1 + sum of weight x level). Levels move within a frame, so time is
// advanced by the integral of m over the frame, which is exact here because the levels are
// piecewise linear. Everything is computed in 32-bit floats and allocates nothing.
#include <array>
#include <cstddef>
#include <cstdint>

namespace brisklume {

inline constexpr std::size_t kMaxReactionEnvelopes = 32;
// The value of the first envelope's on field that marks an absent set of envelopes where an
// optional one is passed.
inline constexpr std::uint8_t kAbsentReactionEnvelopesMark = 2;

struct ReactionEnvelope {
  float weight = 0.0f;  // negative slows down; -1 at full level stops time
  // Time of a full ramp from 0 to 1 or back; not above 0 switches instantly.
  float fade_seconds = 0.0f;
  float switch_level = 0.0f;  // the level at the last switch
  float start_level = 0.0f;   // the level at the start of the window being integrated
  // From the last switch to the end of the window (the reference time); larger than the window
  // when the switch came before the window started.
  float seconds_since_switch = 0.0f;
  std::uint8_t on = 0;  // 1 when the last switch turned the reaction on
  std::array<std::uint8_t, 3> reserved{};
};

struct ReactionEnvelopes {
  std::array<ReactionEnvelope, kMaxReactionEnvelopes> envelopes{};
  std::uint64_t count = 0;  // envelopes in use, from the first; more than 32 is a fault
};

// The integral of m over [0, min(a, max(b, 0))] of a window of length a that ends at the
// reference time. With b = a it is the warped length of the whole window, with b = a x p the
// warped time up to the fraction p of it. 0 when a is not above 0 or infinite, or b is NaN.
float integrate_reaction_envelopes(const ReactionEnvelopes& envelopes, float a, float b);

// m at the reference time, where every envelope is past its switch. A NaN sum gives 0 and an
// infinite result 1.
float current_reaction_multiplier(const ReactionEnvelopes& envelopes);

// The speed of a tick that advanced by `elapsed` seconds: the mean of m over the last `elapsed`
// seconds when it is positive, else the current multiplier, which also replaces a result that is
// not finite.
float reaction_tick_multiplier(const ReactionEnvelopes& envelopes, float elapsed);

}  // namespace brisklume
