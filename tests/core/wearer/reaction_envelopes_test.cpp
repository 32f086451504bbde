/*
 * Tests the integral of a playback speed over part of a time window. The speed is 1 plus the sum
 * of weight times level over the envelopes, clipped at 0, and each level ramps or jumps between 0
 * and 1 around its switch. Some expected integrals are worked out by hand; the others come from a
 * slow numeric sum over reference_speed, which states the same model point by point. The remaining
 * tests cover the multiplier at the window's end, its mean over a frame, non-finite weights and
 * the limit on the number of envelopes.
 */
#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <limits>

#include <gtest/gtest.h>

#include "util/fault.hpp"
#include "wearer/reaction_envelopes.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Entries go in from the front, so count ends as the length of the list, which must not exceed the
// fixed number of envelopes.
ReactionEnvelopes make_envelopes(std::initializer_list<ReactionEnvelope> list) {
  ReactionEnvelopes envelopes;
  for (const ReactionEnvelope& envelope : list) envelopes.envelopes[envelopes.count++] = envelope;
  return envelopes;
}

ReactionEnvelope envelope(float weight, float fade, bool on, float switch_level, float start_level,
                          float since_switch) {
  return ReactionEnvelope{.weight = weight,
                          .fade_seconds = fade,
                          .switch_level = switch_level,
                          .start_level = start_level,
                          .seconds_since_switch = since_switch,
                          .on = static_cast<std::uint8_t>(on ? 1 : 0)};
}

// The speed at window time t, written out from the meaning of the fields: before the switch the
// level moved away from its final value, after it towards it.
double reference_speed(const ReactionEnvelopes& envelopes, double a, double t) {
  double sum = 0.0;
  for (std::size_t k = 0; k < envelopes.count; ++k) {
    const ReactionEnvelope& e = envelopes.envelopes[k];
    // The time since the switch is measured at the window's end a: with a = 2 and 0.5 s since the
    // switch, it happened at 1.5. A negative value puts the switch after the end, so the whole
    // window lies before it.
    const double switch_time = a - e.seconds_since_switch;
    const double target = e.on != 0 ? 1.0 : 0.0;
    double level;
    if (t >= switch_time) {
      if (e.fade_seconds <= 0) {
        level = target;
      } else {
        const double step = (t - switch_time) / e.fade_seconds;
        // The ramp leaves from the level reached at the switch, not from 0 or 1, so it can arrive
        // before a full fade has passed.
        level = e.on != 0 ? e.switch_level + step : e.switch_level - step;
      }
    } else {
      if (e.fade_seconds <= 0) {
        // Without a fade the level can only be 0 or 1, so before the switch it was the opposite of
        // the target.
        level = 1.0 - target;
      } else {
        // start_level belongs to the window's start, so this ramp is measured from t = 0 and not
        // from the switch.
        const double step = t / e.fade_seconds;
        level = e.on != 0 ? e.start_level - step : e.start_level + step;
      }
    }
    // Each level is limited before it is weighted, so a ramp that has arrived stays at 0 or 1.
    level = std::fmin(1.0, std::fmax(0.0, level));
    sum += e.weight * level;
  }
  // The speed is clipped only after all envelopes are added; a boost can therefore make up for
  // part of a slowdown that would be below zero on its own.
  return std::fmax(0.0, 1.0 + sum);
}

// Adds up the speed at the centre of each of 200000 equal steps. A jump inside a step costs at
// most half a step times its height, which is 2.5e-6 for a window of 1 s and a jump of 1, well
// within the tolerances used below.
double reference_integral(const ReactionEnvelopes& envelopes, double a, double w) {
  constexpr int kSteps = 200000;
  double total = 0.0;
  for (int i = 0; i < kSteps; ++i) {
    const double t = (i + 0.5) * w / kSteps;
    total += reference_speed(envelopes, a, t);
  }
  return total * w / kSteps;
}

TEST(ReactionEnvelopes, WithoutEnvelopesTimeRunsPlainWithinTheWindow) {
  const ReactionEnvelopes none;
  struct Case {
    float a, b, expected;
  };
  // The result is b limited to the range from 0 to a. A window length that is zero, negative,
  // infinite or NaN gives 0, and so does a NaN b, but an infinite b simply means the whole window.
  const Case cases[] = {
      {2.0f, 2.0f, 2.0f}, {2.0f, 1.0f, 1.0f},  {2.0f, 5.0f, 2.0f},  {2.0f, -1.0f, 0.0f},
      {0.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}, {kInf, 1.0f, 0.0f},  {kNaN, 1.0f, 0.0f},
      {2.0f, kNaN, 0.0f}, {2.0f, kInf, 2.0f},  {2.0f, -kInf, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(integrate_reaction_envelopes(none, c.a, c.b), c.expected)
        << "a " << c.a << " b " << c.b;
  }
}

TEST(ReactionEnvelopes, IntegratesExactlyAcrossSwitchesAndClippedRamps) {
  struct Case {
    const char* name;
    ReactionEnvelopes envelopes;
    float a, b, expected;
  };
  // In the release case the speed is 0 until the switch at 1.5 s and 1 for the last 0.5 s. In the
  // boost case the level has long reached 1, so 0.5 s at speed 2 gives 1. The clipped ramp has
  // speed 1 - 2t until t = 0.5, an area of 0.25; its first quarter gives 0.25 - 0.0625 = 0.1875.
  const Case cases[] = {
      // Time stops at the switch 0.5 s before the end; before it the level is 0.
      {"instant stop", make_envelopes({envelope(-1.0f, 0.0f, true, 0.0f, 0.0f, 0.5f)}), 2.0f, 2.0f,
       1.5f},
      {"instant stop, part of the window",
       make_envelopes({envelope(-1.0f, 0.0f, true, 0, 0, 0.5f)}), 2.0f, 1.75f, 1.5f},
      {"instant release", make_envelopes({envelope(-1.0f, 0.0f, false, 0, 0, 0.5f)}), 2.0f, 2.0f,
       0.5f},
      {"long saturated boost", make_envelopes({envelope(1.0f, 1.0f, true, 0.0f, 1.0f, 10.0f)}),
       0.5f, 0.5f, 1.0f},
      // m falls from 1 to -1 over the window and is clipped at 0.
      {"clipped ramp", make_envelopes({envelope(-2.0f, 1.0f, true, 0.0f, 0.0f, 1.0f)}), 1.0f, 1.0f,
       0.25f},
      {"clipped ramp, first quarter", make_envelopes({envelope(-2.0f, 1.0f, true, 0, 0, 1.0f)}),
       1.0f, 0.25f, 0.1875f},
      // Ramping down from half a boost of 1 reaches level 0 after half a second: 0.625 + 0.5.
      {"ramp down then plain", make_envelopes({envelope(1.0f, 1.0f, false, 0.5f, 0.5f, 1.0f)}),
       1.0f, 1.0f, 1.125f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(integrate_reaction_envelopes(c.envelopes, c.a, c.b), c.expected) << c.name;
  }
}

TEST(ReactionEnvelopes, AgreesWithANumericIntegralOfTheSpeed) {
  struct Case {
    const char* name;
    ReactionEnvelopes envelopes;
    float a, b;
  };
  // In the first row the level falls from 0.6 to 0 at 0.24 s, restarts at 0.2 with the switch at
  // 0.3 s and reaches 1 at 0.62 s. The integral thus has to be split at the switch and also at
  // each point where a level arrives.
  const Case cases[] = {
      {"switch inside the window, ramp saturates after it",
       make_envelopes({envelope(0.5f, 0.4f, true, 0.2f, 0.6f, 0.7f)}), 1.0f, 1.0f},
      {"ramp before the switch saturates first",
       make_envelopes({envelope(-0.8f, 0.3f, false, 0.9f, 0.1f, 0.5f)}), 1.0f, 1.0f},
      {"switch after the window end (negative time since switch)",
       make_envelopes({envelope(-0.7f, 2.0f, true, 0.3f, 0.4f, -0.5f)}), 1.5f, 1.5f},
      {"three overlapping envelopes, partly clipped",
       make_envelopes({envelope(-1.5f, 0.5f, true, 0.0f, 0.2f, 0.6f),
                       envelope(0.75f, 0.25f, false, 1.0f, 0.0f, 0.9f),
                       envelope(-0.5f, 0.0f, true, 0.0f, 0.0f, 0.3f)}),
       1.0f, 1.0f},
      {"same envelopes, part of the window",
       make_envelopes({envelope(-1.5f, 0.5f, true, 0.0f, 0.2f, 0.6f),
                       envelope(0.75f, 0.25f, false, 1.0f, 0.0f, 0.9f),
                       envelope(-0.5f, 0.0f, true, 0.0f, 0.0f, 0.3f)}),
       1.0f, 0.55f},
  };
  for (const Case& c : cases) {
    // The reference takes its end as given, so b is limited to the window here, as the function
    // under test does by itself.
    const double w = std::fmin(c.a, std::fmax(c.b, 0.0f));
    EXPECT_NEAR(integrate_reaction_envelopes(c.envelopes, c.a, c.b),
                reference_integral(c.envelopes, c.a, w), 2e-5)
        << c.name;
  }
}

TEST(ReactionEnvelopes, TickMultiplierIsTheMeanOverTheFrame) {
  // The clipped ramp, 0.525 s after the switch: m crosses 0 in the middle of a 0.05 s frame, so
  // the frame's mean speed is positive although the speed at its end is 0.
  const ReactionEnvelopes ramp = make_envelopes({envelope(-2.0f, 1.0f, true, 0.0f, 0.0f, 0.525f)});
  // The level at the end is 0.525, so the speed would be 1 - 1.05 = -0.05 and is clipped to 0.
  EXPECT_EQ(current_reaction_multiplier(ramp), 0.0f);
  // The frame starts at speed 0.05 and reaches 0 after 0.025 s. That triangle has an area of
  // 0.000625, and divided by the frame's 0.05 s it gives 0.0125.
  EXPECT_NEAR(reaction_tick_multiplier(ramp, 0.05f), 0.0125f, 1e-6f);
  EXPECT_EQ(reaction_tick_multiplier(ramp, 0.0f), 0.0f);

  const ReactionEnvelopes boost = make_envelopes({envelope(0.5f, 1.0f, true, 0.0f, 0.0f, 0.5f)});
  EXPECT_EQ(current_reaction_multiplier(boost), 1.25f);
  // The switch falls on the start of this frame, so the speed climbs evenly from 1 to 1.25 and the
  // mean is 1.125.
  EXPECT_FLOAT_EQ(reaction_tick_multiplier(boost, 0.5f), 1.125f);
  // A frame of length zero has no mean, so the multiplier at its end is returned.
  EXPECT_EQ(reaction_tick_multiplier(boost, 0.0f), 1.25f);

  // A NaN weight yields 0 and an infinite one yields the plain speed 1, so neither a NaN nor an
  // infinity comes out as a multiplier.
  EXPECT_EQ(current_reaction_multiplier(make_envelopes({envelope(kNaN, 0, true, 0, 0, 1)})), 0.0f);
  EXPECT_EQ(current_reaction_multiplier(make_envelopes({envelope(kInf, 0, true, 0, 0, 1)})), 1.0f);
  // A NaN weight poisons the integral; the tick falls back on the current multiplier.
  EXPECT_EQ(reaction_tick_multiplier(make_envelopes({envelope(kNaN, 0, true, 0, 0, 1)}), 0.1f),
            0.0f);
}

TEST(ReactionEnvelopes, MoreThanTheFixedNumberOfEnvelopesIsAFault) {
  ReactionEnvelopes envelopes;
  // Only the count is out of range, and it has to be refused before it is used to index the fixed
  // array.
  envelopes.count = kMaxReactionEnvelopes + 1;
  EXPECT_THROW(integrate_reaction_envelopes(envelopes, 1.0f, 1.0f), Fault);
  EXPECT_THROW(current_reaction_multiplier(envelopes), Fault);
  // Outside the domain nothing is read at all.
  EXPECT_EQ(integrate_reaction_envelopes(envelopes, 0.0f, 1.0f), 0.0f);
}

TEST(ReactionEnvelopes, AFullSetOfEnvelopesIntegrates) {
  ReactionEnvelopes envelopes;
  for (std::size_t k = 0; k < kMaxReactionEnvelopes; ++k) {
    // The different periods mix signs, directions and levels, and the 0.03 s spacing spreads the
    // switches backwards from the window's end. Every fade is at least 0.1 s long, so all the
    // envelopes ramp and none jumps.
    envelopes.envelopes[k] = envelope(k % 2 == 0 ? 0.05f : -0.04f, 0.1f + 0.02f * k, k % 3 != 0,
                                      0.1f * (k % 10), 0.05f * (k % 20), 0.03f * k);
  }
  envelopes.count = kMaxReactionEnvelopes;
  EXPECT_NEAR(integrate_reaction_envelopes(envelopes, 1.0f, 1.0f),
              reference_integral(envelopes, 1.0, 1.0), 1e-4);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
