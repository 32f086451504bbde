/*
 * Checks how reaction rules turn a wearer's signals into one-shot plays, ramps, palettes and
 * poses. ReactionRig keeps what one row remembers between frames: the signals with the times of
 * their changes, a state for the rules and the table of running plays. A test sets signals and
 * then calls step, which expires old plays, evaluates the rules and returns a ReactionFrame.
 * apply_reactions turns such a frame into palette, poses and event windows; given a null frame, it
 * does the expiring and evaluating itself. The first step of a row takes the signals as they
 * stand, so most tests make one before the first edge.
 */
#include "scene/animate/reactions.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/animation/animation_test_support.hpp"
#include "scene/animate/apply_reactions.hpp"
#include "scene/animate/reaction_plays.hpp"
#include "scene/record/row_areas.hpp"
#include "wearer/record_store.hpp"
#include "wearer/signal_state.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr std::uint8_t kSneaking = 0;

CosmeticReaction rule(std::uint8_t on, std::uint8_t signal = kSneaking) {
  CosmeticReaction r;
  r.on = on;
  r.signal = signal;
  return r;
}

// Takes the rule by value and returns the changed copy, so it can wrap a call to rule directly.
CosmeticReaction playing(CosmeticReaction r, std::uint16_t animation) {
  r.play = animation;
  return r;
}

// One wearer's row for one slot's reactions, stepped frame by frame as the animation step does.
struct ReactionRig {
  std::vector<CosmeticReaction> rules;
  std::vector<Animation> animations;
  SignalBlock signals{};
  std::vector<float> states;
  // Entry i of both arrays describes one running play: the rule that started it and its start
  // time. kNoOneShot in play_rules marks a free entry, whose start time has no meaning.
  std::array<std::uint32_t, kMaxWearerOneShots> play_rules{};
  std::array<float, kMaxWearerOneShots> play_starts{};
  std::vector<float> delay_cache;
  // Has to be declared before eval, which is initialised from it.
  MolangScope scope;
  MolangEvalState eval{.scope = scope};
  bool first = true;   // the next frame is the row's first
  float shift = 0.0f;  // how far the next frame moves the row's base time

  // states and delay_cache take their sizes from the member rules, not from r, which has been
  // moved from by then. That works only while rules is declared before them.
  explicit ReactionRig(std::vector<CosmeticReaction> r, std::vector<Animation> a = {})
      : rules(std::move(r)),
        animations(std::move(a)),
        states(reaction_area_floats(rules)),
        delay_cache(kReactionDelayHeaderFloats + kReactionDelayFloatsPerRule * rules.size()) {
    // The zeros from initialisation would read as plays of rule 0, so each entry is marked free.
    play_rules.fill(kNoOneShot);
    // NaN stands for no jump so far; a zero would be an ordinary time.
    signals[kSignalJumpStart] = kNaN;
  }

  // Switches a signal, stamping the change at `at` as the signal update does.
  void set(std::size_t channel, bool on, float at) {
    float& value = signals[kSignalValuesStart + channel];
    const float next = on ? 1.0f : 0.0f;
    // Only a real change moves the stamp. Setting a signal to the value it already has leaves the
    // old edge in place, so tests can set the signal in every frame without making new edges.
    if (value != next) signals[signal_edge_slot(channel)] = at;
    value = next;
  }

  // The context refers to the rig's own arrays, so what a frame writes through it is there for the
  // next one. The time now, the signal stamps and the play starts all count from the row's base
  // time.
  ReactionContext context(float now, bool equip = false) {
    return ReactionContext{.play_rules = play_rules,
                           .play_starts = play_starts,
                           .states = states,
                           .delay_cache = delay_cache,
                           .time_base = 100.0,
                           .signals = signals,
                           .now = now,
                           .shift = shift,
                           .appear = first,
                           .equip = equip,
                           .fresh = first};
  }

  ReactionFrame step(float now, bool equip = false) {
    ReactionFrame frame;
    const ReactionContext at = context(now, equip);
    // Expiring comes first, so that entries of finished plays are free before the rules start new
    // ones.
    frame.finished_count = expire_reaction_plays(rules, at, animations, eval, frame.finished);
    evaluate_reactions(frame, rules, at);
    // first and shift hold for a single frame. They are reset only after both calls have used the
    // context built from them.
    first = false;
    shift = 0.0f;
    return frame;
  }

  // The fourth float of a rule's state is the level its ramp had in the last evaluated frame.
  float level(std::size_t rule) const { return states[kReactionStateFloats * rule + 3]; }
  // Gives nothing when the rule has no running play, so it also serves to ask whether one runs.
  std::optional<float> start_of(std::uint32_t rule) const {
    for (std::size_t i = 0; i < play_rules.size(); ++i) {
      if (play_rules[i] == rule) return play_starts[i];
    }
    return std::nullopt;
  }
};

struct SignalFrame {
  float now;
  bool on;
  std::uint32_t fired;
};

TEST(EvaluateReactions, StartFiresOnceOnTheRisingEdgeAndStopOnTheFallingEdge) {
  ReactionRig rig({rule(kReactionOnStart), rule(kReactionOnStop)});
  // The first frame takes the signal as it is, already on, without firing.
  const SignalFrame frames[] = {{0.0f, true, 0},    {0.1f, true, 0},    {0.2f, false, 0b10},
                                {0.3f, false, 0},   {0.4f, true, 0b01}, {0.5f, true, 0},
                                {0.6f, false, 0b10}};
  for (const SignalFrame& frame : frames) {
    rig.set(kSneaking, frame.on, frame.now);
    // Bit r of fired belongs to rule r: 0b01 is the start rule, 0b10 the stop rule. A frame
    // without a change of the signal fires neither.
    EXPECT_EQ(rig.step(frame.now).fired, frame.fired) << "at " << frame.now;
  }
}

TEST(EvaluateReactions, ARunningPlayKeepsItsStartUnlessTheRuleRestarts) {
  Animation long_clip;
  // Long enough that the play begun at 1.0 still runs at 3.0, when the signal rises again.
  // Switching the signal off at 2.0 does not end it.
  long_clip.animation_length = 10.0f;
  for (const bool restart : {false, true}) {
    CosmeticReaction start = playing(rule(kReactionOnStart), 0);
    start.restart = restart;
    ReactionRig rig({start}, {long_clip});
    rig.step(0.0f);
    rig.set(kSneaking, true, 1.0f);
    rig.step(1.0f);
    rig.set(kSneaking, false, 2.0f);
    rig.step(2.0f);
    // The signal came on at 2.5; the frame sees it at 3.0 and starts the play at the edge.
    rig.set(kSneaking, true, 2.5f);
    // The edge counts as fired in both runs; restart decides only whether the running play gets
    // the new start.
    EXPECT_EQ(rig.step(3.0f).fired, 1u);
    EXPECT_EQ(rig.start_of(0), restart ? 2.5f : 1.0f) << restart;
  }
}

// The cases follow the order of choice: an entry that already holds the rule, then the first free
// one, then the earliest start. The new start is 9, so a 9 in expected_starts marks the entry that
// was written. With starts {5, 3, 7, 3} entries 1 and 3 tie, and entry 1 is taken. A plain
// less-than sees 0.0 and -0.0 as equal and would take entry 0 in the last case.
TEST(StartReactionPlay, TakesTheRuleItsFirstFreeEntryOrTheEarliestStart) {
  struct Case {
    std::string name;
    std::array<std::uint32_t, 4> rules;
    std::array<float, 4> starts;
    std::uint32_t rule;
    bool restart;
    std::array<std::uint32_t, 4> expected_rules;
    std::array<float, 4> expected_starts;
  };
  constexpr std::uint32_t kFree = kNoOneShot;
  const Case cases[] = {
      {"same rule, no restart",
       {1, 2, kFree, kFree},
       {1, 2, 0, 0},
       2,
       false,
       {1, 2, kFree, kFree},
       {1, 2, 0, 0}},
      {"same rule, restart",
       {1, 2, kFree, kFree},
       {1, 2, 0, 0},
       2,
       true,
       {1, 2, kFree, kFree},
       {1, 9, 0, 0}},
      {"first free entry",
       {1, kFree, 2, kFree},
       {1, 0, 2, 0},
       5,
       false,
       {1, 5, 2, kFree},
       {1, 9, 2, 0}},
      {"all busy: the first of the earliest",
       {1, 2, 3, 4},
       {5, 3, 7, 3},
       5,
       false,
       {1, 5, 3, 4},
       {5, 9, 7, 3}},
      {"all busy: minus zero is earlier than zero",
       {1, 2, 3, 4},
       {0.0f, -0.0f, 1, 2},
       5,
       false,
       {1, 5, 3, 4},
       {0.0f, 9, 1, 2}},
  };
  for (const Case& c : cases) {
    std::array<std::uint32_t, 4> rules = c.rules;
    std::array<float, 4> starts = c.starts;
    start_reaction_play(rules, starts, c.rule, 9.0f, c.restart);
    EXPECT_EQ(rules, c.expected_rules) << c.name;
    EXPECT_EQ(starts, c.expected_starts) << c.name;
  }
}

TEST(EvaluateReactions, NineStartsOfEightEntriesReplaceTheEarliest) {
  std::vector<CosmeticReaction> rules;
  for (std::uint8_t signal = 0; signal < 9; ++signal) {
    CosmeticReaction start = rule(kReactionOnStart, signal);
    // Gives the rule something to play. A palette alone runs for 3 seconds, so all earlier plays
    // are still running when the ninth starts at 0.9.
    start.colorway = signal;
    rules.push_back(start);
  }
  ReactionRig rig(rules);
  rig.step(0.0f);
  for (std::uint8_t signal = 0; signal < 9; ++signal) {
    const float now = 0.1f * static_cast<float>(signal + 1);
    rig.set(signal, true, now);
    rig.step(now);
  }
  // The ninth play finds no free entry and takes that of rule 0, whose start of 0.1 is the
  // earliest.
  EXPECT_FALSE(rig.start_of(0));
  for (std::uint32_t r = 1; r < 9; ++r) EXPECT_TRUE(rig.start_of(r)) << r;
}

TEST(ExpireReactionPlays, APaletteOnlyPlayEndsThreeSecondsAfterItsStart) {
  CosmeticReaction start = rule(kReactionOnStart);
  start.colorway = 4;
  ReactionRig rig({start});
  rig.step(0.0f);
  rig.set(kSneaking, true, 1.0f);
  rig.step(1.0f);
  const struct {
    float now;
    bool running;
  } frames[] = {{2.0f, true}, {4.0f, true}, {4.001f, false}};
  // The play starts at 1.0. At 4.0 it is exactly 3 seconds old and still runs; it has to be older
  // than that to end, as at 4.001.
  for (const auto& frame : frames) {
    const ReactionFrame evaluated = rig.step(frame.now);
    EXPECT_EQ(rig.start_of(0).has_value(), frame.running) << frame.now;
    EXPECT_EQ(evaluated.finished_count, 0u) << "a palette has no animation to report";
    ReactionOutcome outcome;
    std::vector<PlayWindow> windows;
    // There is no animation to blend, so the view and the poses stay empty; only the palette
    // matters here.
    apply_reactions(outcome, rig.rules, rig.context(frame.now), rig.eval, {}, {}, windows,
                    &evaluated);
    EXPECT_EQ(outcome.palette, frame.running ? std::optional<std::uint16_t>(4) : std::nullopt);
  }
}

TEST(ExpireReactionPlays, ReportsAFinishedAnimationOnceAndFreesBadPlays) {
  Animation clip;
  clip.animation_length = 1.0f;
  // Rule 1 names animation 7 while the list holds only one, so its play can never be shown.
  ReactionRig rig({playing(rule(kReactionOnStart), 0), playing(rule(kReactionOnStart, 1), 7)},
                  {clip});
  rig.step(0.0f);
  rig.set(kSneaking, true, 0.5f);
  rig.set(1, true, 0.5f);
  rig.step(0.5f);
  // Evaluation enters the play without looking at the animations; the expiry in the next step is
  // what removes it.
  EXPECT_TRUE(rig.start_of(1));
  // The play past the animations leaves in the next frame, unreported.
  EXPECT_EQ(rig.step(1.5f).finished_count, 0u);
  // At 1.5 the clip is exactly as old as its length of 1 second and still runs. It ends once it is
  // older, which the frame at 1.6 sees.
  EXPECT_TRUE(rig.start_of(0));
  EXPECT_FALSE(rig.start_of(1));
  const ReactionFrame ended = rig.step(1.6f);
  ASSERT_EQ(ended.finished_count, 1u);
  EXPECT_EQ(ended.finished[0].rule, 0u);
  EXPECT_EQ(ended.finished[0].start, 0.5f);
  EXPECT_EQ(rig.step(1.7f).finished_count, 0u);
}

TEST(EvaluateReactions, AWhileRampReachesFullLevelAfterItsBlendAndFallsFromWhereItStood) {
  CosmeticReaction held = rule(kReactionWhile);
  // A blend of 0.5 s moves the level by 2 per second. In the second run, 0.1 s after the edge
  // gives 0.2, and 0.05 s after switching off at 0.4 gives 0.3. At 1.8 the sum 0.2 + 1.0 is capped
  // at 1.
  held.blend = 0.5f;
  struct Frame {
    float now;
    bool on;
    float level;
  };
  // On at 1.0: level 1 half a second later. Off at 1.2 with the level at 0.4: it falls from
  // there, and coming on again at 1.3 climbs from the 0.2 it reached.
  const std::vector<std::vector<Frame>> runs = {
      {{1.0f, true, 0.0f}, {1.25f, true, 0.5f}, {1.5f, true, 1.0f}, {2.0f, true, 1.0f}},
      {{1.0f, true, 0.0f},
       {1.1f, true, 0.2f},
       {1.2f, false, 0.4f},
       {1.25f, false, 0.3f},
       {1.3f, true, 0.2f},
       {1.4f, true, 0.4f},
       {1.8f, true, 1.0f}},
  };
  for (const std::vector<Frame>& run : runs) {
    ReactionRig rig({held});
    rig.step(0.0f);
    for (const Frame& frame : run) {
      rig.set(kSneaking, frame.on, frame.now);
      const ReactionFrame evaluated = rig.step(frame.now);
      EXPECT_NEAR(rig.level(0), frame.level, 1e-5f) << "at " << frame.now;
      // active follows the signal and not the level: at 1.25 in the second run the level is still
      // 0.3, but the rule is no longer active.
      EXPECT_EQ(evaluated.active, frame.on ? 1u : 0u) << "at " << frame.now;
    }
  }
}

TEST(EvaluateReactions, ARebasedRowRampsAsIfItsTimesHadNotMoved) {
  CosmeticReaction held = rule(kReactionWhile);
  held.blend = 1.0f;
  // The same frames twice, the second time with the row's base moved on by 2 s before the edge
  // at 1.5, as the store does it: every stored time, the signal stamps too, is 2 s earlier.
  float levels[2] = {};
  for (const float moved : {0.0f, 2.0f}) {
    ReactionRig rig({held});
    rig.step(0.0f);
    rig.set(kSneaking, true, 1.0f);
    rig.step(1.0f);
    rig.step(1.2f);
    rig.signals[kSneaking] -= moved;
    // Tells the next step to move the times kept in the rule states by the same amount. step sets
    // it back to zero, so the move is applied once.
    rig.shift = moved;
    // In the moved run the edge lies at 1.5 - 2 = -0.5 and the last frame at -0.3. Negative times
    // are ordinary values here; only differences between them count.
    rig.set(kSneaking, false, 1.5f - moved);
    rig.step(1.5f - moved);
    rig.step(1.7f - moved);
    levels[moved == 0.0f ? 0 : 1] = rig.level(0);
  }
  // Turned off at 1.5 with the level at 0.5, 0.2 s later it stands at 0.3.
  EXPECT_NEAR(levels[0], 0.3f, 1e-5f);
  EXPECT_NEAR(levels[1], levels[0], 1e-5f);
}

TEST(EvaluateReactions, AWhileRuleWithASpeedGivesAnEnvelopeOfItsRamp) {
  CosmeticReaction slow = rule(kReactionWhile);
  slow.blend = 0.5f;
  slow.speed = 0.25f;
  ReactionRig rig({slow});
  rig.step(0.0f);
  rig.set(kSneaking, true, 1.0f);
  rig.step(1.0f);
  // The step at 1.0 sees the edge with the level at 0; this one, 0.2 s later, describes the ramp
  // under way.
  const ReactionFrame frame = rig.step(1.2f);
  ASSERT_EQ(frame.envelopes.count, 1u);
  const ReactionEnvelope& envelope = frame.envelopes.envelopes[0];
  // The weight is the speed less 1: 0.25 - 1 = -0.75. It is the full change of speed and does not
  // contain the level of 0.4 that the ramp has reached by now.
  EXPECT_EQ(envelope.weight, -0.75f);
  EXPECT_EQ(envelope.fade_seconds, 0.5f);
  EXPECT_EQ(envelope.switch_level, 0.0f);
  EXPECT_EQ(envelope.start_level, 0.0f);  // the level of the frame before
  EXPECT_NEAR(envelope.seconds_since_switch, 0.2f, 1e-6f);
  EXPECT_EQ(envelope.on, 1);
}

TEST(EvaluateReactions, TheRowsFirstFrameFiresAppearButNoSignalRule) {
  CosmeticReaction appear_play = playing(rule(kReactionOnStart, kReactionSignalAppear), 0);
  CosmeticReaction appear_effect = rule(kReactionOnStart, kReactionSignalAppear);
  appear_effect.effect = 1;
  CosmeticReaction equip_play = playing(rule(kReactionOnStart, kReactionSignalEquip), 0);
  Animation clip;
  clip.animation_length = 5.0f;
  struct Case {
    std::string name;
    bool first;
    bool equip;
    std::uint32_t fired;
  };
  // Bits: 0 appear with a play, 1 start, 2 stop, 3 appear with an effect alone, 4 equip.
  const Case cases[] = {
      {"first frame", true, false, 0b01001},
      {"first frame, equipped", true, true, 0b11001},
      {"later frame, equipped", false, true, 0b10000},
      {"later frame", false, false, 0},
  };
  for (const Case& c : cases) {
    ReactionRig rig(
        {appear_play, rule(kReactionOnStart), rule(kReactionOnStop), appear_effect, equip_play},
        {clip});
    // The signal is on before the row's first frame, so the plain start rule must stay silent even
    // though its signal has a stamp.
    rig.set(kSneaking, true, 0.0f);
    if (!c.first) {
      // This step uses up the first frame and starts rule 0's play of 5 seconds. The table is then
      // cleared, so that start_of below shows only what the frame at 1.0 starts.
      rig.step(0.5f);
      rig.play_rules.fill(kNoOneShot);
    }
    EXPECT_EQ(rig.step(1.0f, c.equip).fired, c.fired) << c.name;
    EXPECT_EQ(rig.start_of(0).has_value(), c.first) << c.name;
    EXPECT_EQ(rig.start_of(4).has_value(), c.equip) << c.name;
  }
}

TEST(EvaluateReactions, AShortReactionAreaDisablesEveryRule) {
  CosmeticReaction fast = rule(kReactionWhile);
  fast.speed = 2.0f;
  ReactionRig rig({rule(kReactionOnStart, kReactionSignalAppear), fast});
  // Two plain states fit, but the rule with a speed needs more floats than that. The appear rule
  // would have had room by itself, yet it is switched off as well.
  rig.states.resize(2 * kReactionStateFloats);  // no room for the speed-warp floats
  rig.set(kSneaking, true, 0.0f);
  const ReactionFrame frame = rig.step(0.0f);
  EXPECT_EQ(frame.fired, 0u);
  EXPECT_EQ(frame.active, 0u);
  EXPECT_EQ(frame.envelopes.count, 0u);

  // Filled with leftovers, so the checks below show that the outcome is reset and not merely left
  // alone.
  ReactionOutcome outcome{.palette = 3, .active = 1, .fired = 1};
  std::vector<PlayWindow> windows;
  apply_reactions(outcome, rig.rules, rig.context(1.0f), rig.eval, {}, {}, windows, nullptr);
  EXPECT_EQ(outcome.palette, std::nullopt);
  EXPECT_EQ(outcome.active, 0u);
  EXPECT_EQ(outcome.fired, 0u);
}

TEST(EvaluateReactions, JumpingRulesWatchTheJumpChannel) {
  ReactionRig rig({rule(kReactionOnStart, kReactionSignalJumping)});
  rig.step(0.0f);
  // The jump has stamps of its own and is not switched through set. Both are written once at 0.4,
  // so the frame at 0.5 sees a new jump and the one at 0.6 sees nothing new.
  rig.signals[kSignalJumpStart] = 0.4f;
  rig.signals[kSignalJumpChange] = 0.4f;
  EXPECT_EQ(rig.step(0.5f).fired, 1u);
  EXPECT_EQ(rig.step(0.6f).fired, 0u);
}

// An arm turned from 30 to 90 degrees over a second, and a leg moved by 4 over a second.
std::vector<Animation> arm_and_leg_animations(bool with_events = false) {
  MolangNames names;
  // Only the arm animation can carry the timeline event, so tests that need events have to play
  // animation 0.
  const std::string events = with_events ? R"(, "timeline": {"0.5": "v.x = 1;"})" : "";
  return testing::read_ok(R"({"animations": {
      "arm": {"animation_length": 1.0, "bones": {"arm": {"rotation": {"0": [30, 0, 0],
              "1": [90, 0, 0]}}})" +
                              events + R"(},
      "leg": {"animation_length": 1.0, "bones": {"leg": {"position": {"0": [0, 0, 0],
              "1": [0, 4, 0]}}}}}})",
                          names);
}

// Both animations map their one bone channel: the arm to pose 0, the leg to pose 1.
const std::vector<AnimationBoneMapping> kBoneMaps = {{0u}, {1u}};

TEST(ApplyReactions, StillMotionShowsWhileAnimationsAtTheirFirstFrameAndNoOneShots) {
  CosmeticReaction held = playing(rule(kReactionWhile), 0);
  held.blend = 2.0f;
  const CosmeticReaction once = playing(rule(kReactionOnStart, 1), 1);
  struct Case {
    bool still;
    float arm;
    float leg;
  };
  // Half a second after both signals came on the ramp is at 0.25 and the arm's pose at 60; the
  // one-shot has moved the leg half way.
  const Case cases[] = {{true, 30.0f, 0.0f}, {false, 15.0f, 2.0f}};
  for (const Case& c : cases) {
    ReactionRig rig({held, once}, arm_and_leg_animations());
    rig.step(0.0f);
    rig.set(kSneaking, true, 1.0f);
    rig.set(1, true, 1.0f);
    rig.step(1.0f);
    const ReactionFrame frame = rig.step(1.5f);
    std::vector<PoseAccumulator> poses(2);
    std::vector<PlayWindow> windows;
    ReactionOutcome outcome;
    const ReactionAnimationView view{
        .animations = rig.animations, .bone_maps = kBoneMaps, .still = c.still};
    apply_reactions(outcome, rig.rules, rig.context(1.5f), rig.eval, view, poses, windows, &frame);
    // Bit 0 is the held rule. The one-shot does not appear in active although it is playing.
    EXPECT_EQ(outcome.active, 1u);
    EXPECT_NEAR(poses[0].rotation[0], c.arm, 1e-3f) << c.still;
    EXPECT_NEAR(poses[1].position[1], c.leg, 1e-5f) << c.still;
  }
}

TEST(BlendReactionAnimation, MovesOnlyTheChannelsTheAnimationAnimatesByItsWeight) {
  const std::vector<Animation> animations = arm_and_leg_animations();
  MolangScope scope;
  MolangEvalState eval{.scope = scope};
  ReactionPoseScratch scratch{std::vector<PoseAccumulator>(2), std::vector<PoseAccumulator>(2)};
  const ReactionAnimationView view{.animations = animations, .bone_maps = kBoneMaps};
  PoseAccumulator start;
  start.rotation = {10.0f, 0.0f, 0.0f};
  start.position = {1.0f, 2.0f, 3.0f};
  struct Case {
    std::size_t animation;
    float weight;
    float rotation_x;
  };
  // The x rotation goes from 10 towards the animation's 30 by the weight: half of the way is 20. A
  // NaN weight counts as no weight, and animation 2, past the end of the list, changes nothing.
  const Case cases[] = {
      {0, 1.0f, 30.0f}, {0, 0.5f, 20.0f}, {0, 0.0f, 10.0f}, {0, kNaN, 10.0f}, {2, 1.0f, 10.0f}};
  for (const Case& c : cases) {
    std::vector<PoseAccumulator> poses{start, start};
    blend_reaction_animation(c.animation, 0.0f, c.weight, view, eval, scratch, poses);
    EXPECT_NEAR(poses[0].rotation[0], c.rotation_x, 1e-3f) << c.animation << " " << c.weight;
    // The arm animation has only a rotation channel. Blending the whole pose would pull position
    // and scale towards their defaults.
    EXPECT_EQ(poses[0].position, start.position);
    EXPECT_EQ(poses[0].scale, start.scale);
    EXPECT_EQ(poses[1], start) << "the leg animation's bone is not touched";
  }
}

TEST(ApplyReactions, ListsAWindowForEveryReactionAnimationWithEventsThatRan) {
  std::vector<Animation> animations = arm_and_leg_animations(true);
  const CosmeticReaction held = playing(rule(kReactionWhile), 0);
  CosmeticReaction once = playing(rule(kReactionOnStart, 1), 0);
  // The palette is a second sign of the one-shot, checked below: it goes when the play ends, while
  // the window is still listed in that frame.
  once.colorway = 2;
  ReactionRig rig({held, once}, animations);
  rig.step(0.0f);
  rig.set(kSneaking, true, 1.0f);
  rig.set(1, true, 1.0f);
  rig.step(1.0f);
  // At 1.2 the ramp runs and the one-shot plays; at 2.1 the one-shot has finished.
  for (const float now : {1.2f, 2.1f}) {
    std::vector<PoseAccumulator> poses(2);
    std::vector<PlayWindow> windows;
    ReactionOutcome outcome;
    const ReactionAnimationView view{.animations = rig.animations, .bone_maps = kBoneMaps};
    // The null frame makes this call expire and evaluate on the rig itself, so the second pass of
    // the loop carries on from the state the first one left.
    apply_reactions(outcome, rig.rules, rig.context(now), rig.eval, view, poses, windows, nullptr);
    ASSERT_EQ(windows.size(), 2u) << now;
    EXPECT_EQ(windows[0].rule, 0u);
    EXPECT_EQ(windows[0].stamp_valid, 1u);
    EXPECT_EQ(windows[0].stamp, 1.0f);
    EXPECT_NEAR(windows[0].play_time, now - 1.0f, 1e-5f);
    EXPECT_EQ(windows[1].rule, 1u);
    EXPECT_EQ(windows[1].stamp, 1.0f);
    // At 2.1 this is 1.1 seconds, more than the clip's length of 1: the elapsed time is not cut at
    // the end of a finished play.
    EXPECT_NEAR(windows[1].elapsed, now - 1.0f, 1e-5f);
    // At 1.2 the play still counts as just started, although the step at 1.0 already entered it;
    // at 2.1 it does not.
    EXPECT_EQ(windows[1].just_started, now < 1.25f ? 1 : 0);
    EXPECT_EQ(outcome.palette, now < 2.0f ? std::optional<std::uint16_t>(2) : std::nullopt);
  }
}

TEST(ApplyReactions, ThePaletteComesFromTheLatestPlayElseTheFirstHeldRule) {
  auto with_palette = [](CosmeticReaction r, std::uint16_t palette) {
    r.colorway = palette;
    return r;
  };
  ReactionRig rig({with_palette(rule(kReactionWhile, 2), 5), with_palette(rule(kReactionWhile), 6),
                   with_palette(rule(kReactionOnStart, 1), 7),
                   with_palette(rule(kReactionOnStart, 3), 8)});
  rig.step(0.0f);
  // Each call is a full frame on the same rig, so plays started by one call are still in the table
  // for the next.
  const auto palette_at = [&](float now) {
    ReactionOutcome outcome;
    std::vector<PlayWindow> windows;
    apply_reactions(outcome, rig.rules, rig.context(now), rig.eval, {}, {}, windows, nullptr);
    return outcome.palette;
  };
  rig.set(kSneaking, true, 0.5f);
  EXPECT_EQ(palette_at(0.5f), 6);
  // Rule 0 comes on later than rule 1 but wins because it stands first in the list; for held rules
  // the time does not matter.
  rig.set(2, true, 0.6f);
  EXPECT_EQ(palette_at(0.6f), 5);
  // A running play goes before any held rule, so palette 8 replaces 5 although both held rules are
  // still on.
  rig.set(3, true, 0.7f);
  EXPECT_EQ(palette_at(0.7f), 8);
  // Now two plays run, with starts 0.7 and 0.8, and the later one decides.
  rig.set(1, true, 0.8f);
  EXPECT_EQ(palette_at(0.8f), 7);

  // Of two plays started together the lower rule counts as the later.
  ReactionRig together(
      {with_palette(rule(kReactionOnStart, 1), 7), with_palette(rule(kReactionOnStart, 3), 8)});
  together.step(0.0f);
  together.set(1, true, 0.5f);
  together.set(3, true, 0.5f);
  ReactionOutcome outcome;
  std::vector<PlayWindow> windows;
  apply_reactions(outcome, together.rules, together.context(0.5f), together.eval, {}, {}, windows,
                  nullptr);
  EXPECT_EQ(outcome.palette, 7);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
