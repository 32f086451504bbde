#include "nameplate/motion/one_shots.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kNoTail = -std::numeric_limits<float>::infinity();
constexpr std::uint8_t kShotFps = 20;  // 50 ms a frame
constexpr double kRowOrigin = 3.0;     // the row's times are 3 s behind the clock

// One-shots 0..11 of length 20, 0 and 1 restartable; one-shots 3 and 5 release particles from an
// emitter living 30 frames, 3 at frames 5 and 4 (its keys step back), 5 at frame 9.
NameplateBundle shot_bundle() {
  NameplateBundle bundle;
  bundle.fps = kShotFps;
  bundle.loop_frames = 60;
  bundle.layers.resize(2);
  EmitterLayer emitter;
  emitter.lifetime_max = 30;
  bundle.layers[1].content = emitter;
  bundle.animations.one_shots.resize(12);
  for (NameplateOneShot& shot : bundle.animations.one_shots) shot.animation.length = 20;
  bundle.animations.one_shots[1].restart = true;
  TargetTrack burst;
  burst.target_index = 1;
  burst.burst = {{5, 1}, {4, 1}};
  bundle.animations.one_shots[3].animation.tracks.push_back(burst);
  burst.burst = {{9, 2}};
  bundle.animations.one_shots[5].animation.tracks.push_back(burst);
  return bundle;
}

// A clock in the middle of `frame`, and the row time that goes with it.
struct ShotMoment {
  TriggerClock clock;
  float row_clock;
};

ShotMoment shot_moment(std::int64_t frame) {
  const double time = (static_cast<double>(frame) * 50.0 + 20.0) / 1000.0;
  return {quantise_trigger_time(time, kClockExact, 10, kShotFps, 60, 0, 0),
          static_cast<float>(time - kRowOrigin)};
}

struct ShotRow {
  std::array<std::uint32_t, 8> ids{};
  std::array<float, 8> times{};
  std::array<float, 4> tails{};  // two pairs

  ShotRow() {
    ids.fill(kNoOneShot);
    tails.fill(kNoTail);
  }

  WearerRowView at(std::int64_t frame, const TriggerClock** clock) {
    moment = shot_moment(frame);
    *clock = &moment.clock;
    WearerRowView view;
    view.one_shot_ids = ids;
    view.one_shot_times = times;
    view.time_slots = tails;
    view.relative_time = moment.row_clock;
    return view;
  }

  std::int64_t start_frame(std::size_t slot) const {
    return trigger_start_frame(moment.clock, moment.row_clock, times[slot]);
  }

  std::int64_t tail_frame(std::size_t index) const {
    return trigger_start_frame(moment.clock, moment.row_clock, tails[index]);
  }

  ShotMoment moment{};
};

// Runs the frame's housekeeping, then starts one-shot n when n is given.
bool shot_frame(const NameplateBundle& bundle, ShotRow& row, std::int64_t frame, int start = -1) {
  const TriggerClock* clock = nullptr;
  WearerRowView view = row.at(frame, &clock);
  expire_one_shots(bundle, one_shot_tails(bundle), view, *clock);
  return start >= 0 && start_one_shot(bundle, one_shot_tails(bundle), view, *clock,
                                      static_cast<std::uint16_t>(start));
}

TEST(OneShots, PlayForTheirLengthThenFreeTheSlot) {
  const NameplateBundle bundle = shot_bundle();
  ShotRow row;
  EXPECT_TRUE(shot_frame(bundle, row, 100, 2));
  EXPECT_EQ(row.ids[0], 2u);
  EXPECT_EQ(row.start_frame(0), 100);
  EXPECT_TRUE(shot_frame(bundle, row, 100, 4));
  EXPECT_EQ(row.ids[1], 4u);
  shot_frame(bundle, row, 119);
  EXPECT_EQ(row.ids[0], 2u);
  shot_frame(bundle, row, 120);
  EXPECT_EQ(row.ids[0], kNoOneShot);
  EXPECT_EQ(row.ids[1], kNoOneShot);

  // A slot naming a one-shot past the list ends; so does a start after now.
  ShotRow odd;
  odd.ids[2] = 12;
  odd.ids[3] = 2;
  odd.times[3] = shot_moment(130).row_clock;
  shot_frame(bundle, odd, 120);
  EXPECT_EQ(odd.ids[2], kNoOneShot);
  EXPECT_EQ(odd.ids[3], kNoOneShot);
  // Unknown one-shots and rows without slots start nothing.
  EXPECT_FALSE(shot_frame(bundle, odd, 120, 12));
  EXPECT_EQ(odd.ids, ShotRow().ids);
  const TriggerClock* clock = nullptr;
  WearerRowView slotless = odd.at(120, &clock);
  slotless.one_shot_ids = {};
  slotless.one_shot_times = {};
  EXPECT_FALSE(start_one_shot(bundle, one_shot_tails(bundle), slotless, *clock, 0));
}

TEST(OneShots, RestartOnlyWhenAllowedOrDone) {
  struct RestartCase {
    int one_shot;
    std::int64_t again;  // the frame of the second firing, the first at 100
    bool started;
    std::int64_t start;  // the slot's start frame afterwards
  };
  const RestartCase cases[] = {
      {2, 105, false, 100},  // restart 0 while playing
      {1, 105, true, 105},   // restart 1
      {1, 100, true, 100},
  };
  const NameplateBundle bundle = shot_bundle();
  for (const RestartCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "one-shot " << c.one_shot << " again at " << c.again);
    ShotRow row;
    ASSERT_TRUE(shot_frame(bundle, row, 100, c.one_shot));
    EXPECT_EQ(shot_frame(bundle, row, c.again, c.one_shot), c.started);
    EXPECT_EQ(row.ids[0], static_cast<std::uint32_t>(c.one_shot));
    EXPECT_EQ(row.ids[1], kNoOneShot);
    EXPECT_EQ(row.start_frame(0), c.start);
  }

  // Done but not yet expired (no housekeeping this frame): a restart 0 one-shot starts over.
  ShotRow row;
  ASSERT_TRUE(shot_frame(bundle, row, 100, 2));
  const TriggerClock* clock = nullptr;
  WearerRowView view = row.at(125, &clock);
  EXPECT_TRUE(start_one_shot(bundle, one_shot_tails(bundle), view, *clock, 2));
  EXPECT_EQ(row.start_frame(0), 125);
}

TEST(OneShots, AFullRowEvictsTheOldestRun) {
  struct EvictCase {
    std::array<std::uint32_t, 8> ids;
    std::array<std::int64_t, 8> starts;
    std::size_t victim;
    std::uint8_t not_finite = 0;  // slots whose start is infinite or NaN: they count as now
    // Milliseconds moved within the start's frame (stored starts are 20 ms into it): a later time
    // in the same frame is no newer a run.
    std::array<std::int8_t, 8> shift_ms{};
  };
  const EvictCase cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7}, {110, 111, 112, 108, 113, 109, 114, 115}, 3},
      // Same start frame: the smaller one-shot goes first.
      {{7, 6, 5, 4, 3, 2, 8, 9}, {110, 110, 110, 110, 110, 110, 110, 110}, 5},
      // Same start and one-shot (a row in an odd state): the lower slot.
      {{7, 6, 4, 4, 5, 8, 9, 4}, {111, 110, 110, 110, 110, 110, 110, 110}, 2},
      {{4, 6, 5, 2, 3, 8, 9, 1}, {111, 110, 112, 110, 113, 114, 115, 116}, 3},
      {{4, 6, 5, 0, 3, 8, 9, 1}, {111, 112, 112, 110, 113, 114, 115, 116}, 0, 0x08},
      {{4, 6, 5, 2, 3, 8, 9, 1}, {120, 120, 120, 120, 120, 120, 120, 120}, 7, 0xFF},
      {{4, 6, 5, 2, 3, 8, 9, 1}, {120, 119, 120, 120, 120, 120, 120, 120}, 1, 0xFD},
      // One frame, the times rising as the one-shots fall: the smallest one-shot still goes.
      {{5, 4, 3, 2, 9, 8, 7, 6},
       {110, 110, 110, 110, 110, 110, 110, 110},
       3,
       0,
       {5, 10, 15, 20, -20, -15, -10, -5}},
      // The earliest time loses to a smaller one-shot later in its frame, not to one a frame on.
      {{6, 1, 4, 0, 3, 8, 9, 7},
       {110, 111, 110, 111, 112, 113, 114, 115},
       2,
       0,
       {-20, -20, 29, -20, 0, 0, 0, 0}},
  };
  const NameplateBundle bundle = shot_bundle();
  for (const EvictCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "victim " << c.victim);
    ShotRow row;
    row.ids = c.ids;
    constexpr std::array<float, 3> kNotFinite = {std::numeric_limits<float>::infinity(),
                                                 -std::numeric_limits<float>::infinity(),
                                                 std::numeric_limits<float>::quiet_NaN()};
    for (std::size_t i = 0; i < 8; ++i) {
      row.times[i] = (c.not_finite >> i & 1) != 0 ? kNotFinite[i % 3]
                                                  : shot_moment(c.starts[i]).row_clock +
                                                        static_cast<float>(c.shift_ms[i]) / 1000.0f;
    }
    const TriggerClock* clock = nullptr;
    WearerRowView view = row.at(120, &clock);
    ASSERT_TRUE(start_one_shot(bundle, one_shot_tails(bundle), view, *clock, 11));
    for (std::size_t i = 0; i < 8; ++i) {
      EXPECT_EQ(row.ids[i], i == c.victim ? 11u : c.ids[i]) << i;
      if (i == c.victim || (c.not_finite >> i & 1) == 0) {
        EXPECT_EQ(row.start_frame(i), i == c.victim ? 120 : c.starts[i]) << i;
      }
    }
  }
}

TEST(OneShots, BurstTailFramesTakeTheLatestReleaseOnEmitters) {
  const NameplateBundle bundle = shot_bundle();
  TargetTrack at_emitter;
  at_emitter.target_index = 1;
  at_emitter.burst = {{5, 1}, {3, 1}, {4, 1}};
  TargetTrack at_sprite = at_emitter;
  at_sprite.target_index = 0;
  TargetTrack past_layers = at_emitter;
  past_layers.target_index = 2;
  TargetTrack at_group = at_emitter;
  at_group.target_kind = TrackTargetKind::group;
  TargetTrack later = at_emitter;
  later.burst = {{12, 1}};
  TargetTrack silent = at_emitter;
  silent.burst.clear();

  struct TailCase {
    std::vector<TargetTrack> tracks;
    std::uint32_t frames;
  };
  const TailCase cases[] = {
      {{at_emitter}, 36}, {{at_sprite}, 0},          {{past_layers}, 0},        {{at_group}, 0},
      {{silent}, 0},      {{at_emitter, later}, 43}, {{later, at_emitter}, 43}, {{}, 0},
  };
  for (const TailCase& c : cases) {
    EXPECT_EQ(burst_tail_frames(bundle.layers, c.tracks), c.frames) << c.tracks.size();
  }
}

TEST(OneShots, EndedRunsWithParticlesKeepATail) {
  struct TailCase {
    int one_shot;
    std::int64_t end_at;  // end_one_shot at this frame, the run started at 100
    std::size_t pair;     // the tail pair it owns
    bool recorded;
    std::int64_t end_frame;
  };
  const TailCase cases[] = {
      {3, 110, 0, true, 110},  // elapsed 10 of a 36-frame tail
      {3, 140, 0, false, 0},   // elapsed 40
      {3, 99, 0, false, 0},    // before the start
      {5, 130, 2, true, 120},  // stops at its length; the second burst one-shot's pair
      {2, 110, 0, false, 0},   // no particles
  };
  const NameplateBundle bundle = shot_bundle();
  for (const TailCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "one-shot " << c.one_shot << " ended at " << c.end_at);
    ShotRow row;
    ASSERT_TRUE(shot_frame(bundle, row, 100, c.one_shot));
    const float start = row.times[0];
    const TriggerClock* clock = nullptr;
    WearerRowView view = row.at(c.end_at, &clock);
    end_one_shot(bundle, one_shot_tails(bundle), view, *clock, 0);
    EXPECT_EQ(row.ids[0], static_cast<std::uint32_t>(c.one_shot));  // not freed
    for (std::size_t i = 0; i < 4; ++i) {
      if (c.recorded && i == c.pair) {
        EXPECT_EQ(row.tails[i], start);
        EXPECT_EQ(row.tail_frame(i + 1), c.end_frame);
        ++i;
      } else {
        EXPECT_EQ(row.tails[i], kNoTail) << i;
      }
    }
  }
}

TEST(OneShots, TailsLastTheirFramesThenClear) {
  const NameplateBundle bundle = shot_bundle();
  ShotRow row;
  ASSERT_TRUE(shot_frame(bundle, row, 100, 3));
  shot_frame(bundle, row, 120);  // expires, with 16 frames of tail left
  EXPECT_EQ(row.ids[0], kNoOneShot);
  EXPECT_EQ(row.tail_frame(0), 100);
  EXPECT_EQ(row.tail_frame(1), 120);
  shot_frame(bundle, row, 135);
  EXPECT_EQ(row.tail_frame(0), 100);
  shot_frame(bundle, row, 136);
  EXPECT_EQ(row.tails[0], kNoTail);
  EXPECT_EQ(row.tails[1], kNoTail);

  // A tail that starts after now clears as well; a cleared pair stays so.
  row.tails[2] = shot_moment(140).row_clock;
  row.tails[3] = shot_moment(150).row_clock;
  shot_frame(bundle, row, 136);
  EXPECT_EQ(row.tails[2], kNoTail);
  EXPECT_EQ(row.tails[3], kNoTail);
}

TEST(OneShots, TailPairsPastTheTimeSlotsAreLeftAlone) {
  const NameplateBundle bundle = shot_bundle();
  for (const std::size_t slots : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
    SCOPED_TRACE(slots);
    ShotRow row;
    ASSERT_TRUE(shot_frame(bundle, row, 100, 3));
    ASSERT_TRUE(shot_frame(bundle, row, 100, 5));
    const TriggerClock* clock = nullptr;
    WearerRowView view = row.at(110, &clock);
    view.time_slots = view.time_slots.first(slots);
    row.tails.fill(7.0f);
    end_one_shot(bundle, one_shot_tails(bundle), view, *clock, 0);
    end_one_shot(bundle, one_shot_tails(bundle), view, *clock, 1);
    expire_one_shots(bundle, one_shot_tails(bundle), view, *clock);
    // Only one-shot 3's pair fits, and only in 3 slots; nothing past the view is touched.
    for (std::size_t i = 0; i < 4; ++i) {
      if (slots == 3 && i < 2) {
        EXPECT_NE(row.tails[i], 7.0f) << i;
      } else {
        EXPECT_EQ(row.tails[i], 7.0f) << i;
      }
    }
  }
}

TEST(OneShots, SlotAndStartListsOfDifferentLengthsAreAFault) {
  const NameplateBundle bundle = shot_bundle();
  ShotRow row;
  const TriggerClock* clock = nullptr;
  WearerRowView view = row.at(100, &clock);
  view.one_shot_times = view.one_shot_times.first(7);
  EXPECT_THROW(expire_one_shots(bundle, one_shot_tails(bundle), view, *clock), Fault);
  EXPECT_THROW(start_one_shot(bundle, one_shot_tails(bundle), view, *clock, 0), Fault);
  EXPECT_THROW(end_one_shot(bundle, one_shot_tails(bundle), view, *clock, 0), Fault);
  view = row.at(100, &clock);
  EXPECT_THROW(end_one_shot(bundle, one_shot_tails(bundle), view, *clock, 8), Fault);
  // So is a tails table made for another bundle.
  const OneShotTails other = one_shot_tails(NameplateBundle{});
  EXPECT_THROW(expire_one_shots(bundle, other, view, *clock), Fault);
  EXPECT_THROW(start_one_shot(bundle, other, view, *clock, 0), Fault);
  EXPECT_THROW(end_one_shot(bundle, other, view, *clock, 0), Fault);
}

TEST(OneShots, TailsNumberTheOneShotsWithBurstsInOrder) {
  const OneShotTails tails = one_shot_tails(shot_bundle());
  std::vector<std::uint32_t> pairs(12, kNoOneShotTail);
  pairs[3] = 0;
  pairs[5] = 2;
  EXPECT_EQ(tails.pairs, pairs);
  EXPECT_EQ(tails.frames, (std::vector<std::uint32_t>{36, 40}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
