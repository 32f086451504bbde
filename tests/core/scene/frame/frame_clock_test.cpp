/*
 * Checks how a new frame time moves the scene's clock and what follows from it: the host wearer's
 * row, the fired effects waiting for their wearer, the lists filled during a frame and the caches.
 * The last test covers how host queries override the default owner queries. The state lives in the
 * scene and each time is judged against the clock left by the call before, so the order of calls
 * within a test matters.
 */
#include "scene/frame/frame_clock.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "core/scene/effect_spring_bundle.hpp"
#include "scene/load/install.hpp"
#include "scene/record/scene_registrations.hpp"
#include "scene/rig/rig_cache.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A scene with the springs-and-effects item in slot 0, so that the host's frame makes a row.
Scene item_scene() {
  Scene scene;
  const SharedCosmeticBundle bundle = testing::effect_spring_bundle();
  // A result that tests true means the install failed, so it throws here along with a missing
  // bundle.
  if (!bundle || install_asset(scene, 0, bundle, false)) throw Fault("the item did not install");
  return scene;
}

// Looks the host up in the wearer table of slot 0, so a frame must have made the row first;
// without one it throws.
double host_first_seen(Scene& scene) {
  const std::optional<WearerRowView> row =
      find_wearer_row(scene.wearers, *wearer_table_id(scene.slots[0].wearer_table), kHostWearerId);
  if (!row) throw Fault("the host wearer has no row");
  return row->first_seen;
}

TEST(AdvanceFrame, FollowsFiniteTimesAndRestartsWhenTheClockGoesBack) {
  struct Case {
    std::vector<double> times;
    double clock;
    double start_time;
    double first_seen;  // of the host wearer's row
  };
  // The times of a case run in order through one scene. In 10, -infinity, 12 the middle time is
  // ignored, so 12 is a plain step forward and the start stays 10. In 10, 9, 9.5 the step back
  // restarts the start time and the row at 9, and 9.5 then moves only the clock.
  const Case cases[] = {
      {{10.0, 11.0}, 11.0, 10.0, 10.0},
      {{10.0, 9.0}, 9.0, 9.0, 9.0},  // went back: the rows start over
      {{10.0, kNaN}, 10.0, 10.0, 10.0},
      {{10.0, kInf}, 10.0, 10.0, 10.0},
      {{10.0, -kInf, 12.0}, 12.0, 10.0, 10.0},
      {{10.0, 9.0, 9.5}, 9.5, 9.0, 9.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "last time " << c.times.back());
    Scene scene = item_scene();
    for (const double t : c.times) advance_frame(scene, t);
    EXPECT_EQ(scene.clock, c.clock);
    ASSERT_TRUE(scene.start_time);
    EXPECT_EQ(*scene.start_time, c.start_time);
    EXPECT_EQ(host_first_seen(scene), c.first_seen);
  }
}

TEST(AdvanceClock, TheFirstFrameStartsTheClockEvenWithoutSlots) {
  Scene scene;
  advance_clock(scene, kNaN);  // nothing to follow yet: the clock stays at its start
  EXPECT_EQ(scene.clock, 0.0);
  EXPECT_EQ(scene.start_time, 0.0);
  advance_frame(scene, 3.5);
  EXPECT_EQ(scene.clock, 3.5);
  // The NaN frame already set the start to 0, so the first finite time moves the clock and leaves
  // the start alone.
  EXPECT_EQ(scene.start_time, 0.0);
}

TEST(AdvanceClock, StampsFiredEffectsAndDropsThemAfterASecondWithoutTheirWearer) {
  Scene scene;
  // Pushed without a time, so the next clock step stamps it with 5.0.
  scene.fired_effects.push_back({.wearer_id = 7, .slot = 0, .effect = 1});
  scene.fired_effects.push_back({.wearer_id = 8, .slot = 0, .time = 4.5, .effect = 2});
  advance_clock(scene, 5.0);
  ASSERT_EQ(scene.fired_effects.size(), 2u);
  EXPECT_EQ(scene.fired_effects[0].time, 5.0);
  EXPECT_EQ(scene.fired_effects[1].time, 4.5);  // an entry keeps its first stamp
  scene.fired_effects.push_back({.wearer_id = 9, .slot = 0, .effect = 3});
  advance_clock(scene, 5.5);  // the one from 4.5 is exactly a second old: kept
  ASSERT_EQ(scene.fired_effects.size(), 3u);
  // The entry from 4.5 is now 1.5 s old and goes, while the one from 5.0 is exactly a second old
  // and stays.
  advance_clock(scene, 6.0);
  ASSERT_EQ(scene.fired_effects.size(), 2u);
  EXPECT_EQ(scene.fired_effects[0].effect, 1);
  EXPECT_EQ(scene.fired_effects[1].effect, 3);
  // Now the entry from 5.0 is just over the second, and the one stamped 5.5 is about half a second
  // old.
  advance_clock(scene, 6.01);
  ASSERT_EQ(scene.fired_effects.size(), 1u);
  EXPECT_EQ(scene.fired_effects[0].effect, 3);
  EXPECT_EQ(scene.fired_effects[0].time, 5.5);
}

TEST(AdvanceClock, EmptiesTheFramesListsAndBringsTheCachesUpToDate) {
  Scene scene = item_scene();
  // Filled by hand so that the empty lists below are the work of advance_clock and not of a fresh
  // scene.
  scene.effect_event_words.assign(kEffectEventWords, 1);
  scene.effect_event_floats.assign(kEffectEventFloats, 1.0f);
  scene.effect_records.emplace_back();
  scene.effect_matrices.emplace_back();
  scene.effect_record_times.push_back(1.0f);
  scene.rings_sampled = true;
  scene.locators.push_back({.name = "tip"});
  advance_clock(scene, 1.0);
  EXPECT_TRUE(scene.effect_event_words.empty());
  EXPECT_TRUE(scene.effect_event_floats.empty());
  EXPECT_TRUE(scene.effect_records.empty());
  EXPECT_TRUE(scene.effect_matrices.empty());
  EXPECT_TRUE(scene.effect_record_times.empty());
  EXPECT_FALSE(scene.rings_sampled);
  EXPECT_TRUE(rig_cache_current(scene));
  EXPECT_EQ(scene.locators[0].kind, LocatorKind::model);
}

TEST(HostOwnerQueries, SetOwnerQueriesOverrideTheDefaultsInRegistrationOrder) {
  // A query holding NaN counts as unset and leaves the value before it in place.
  constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float plain;     // "is_on_ground"
    float prefixed;  // "owner.is_on_ground", registered second
    float on_ground;
  };
  // The later registration wins where it is set: 0.5 then 0 gives 0, but 0.5 then unset keeps 0.5.
  const Case cases[] = {
      {kUnset, kUnset, 1.0f}, {0.0f, kUnset, 0.0f}, {0.5f, kUnset, 0.5f},
      {kUnset, 0.0f, 0.0f},   {0.5f, 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.plain << " then " << c.prefixed);
    Scene scene;
    // The order of these host_query_id calls is the registration order that decides which value
    // wins.
    scene.host_queries[host_query_id(scene, "is_on_ground")].value = c.plain;
    scene.host_queries[host_query_id(scene, "owner.is_on_ground")].value = c.prefixed;
    scene.host_queries[host_query_id(scene, "my_own")].value = 7.0f;  // a plain query: not here
    const OwnerQueryBlock block = host_owner_queries(scene);
    OwnerQueryBlock expected = default_owner_queries();
    // Only this entry may differ from the defaults; comparing whole blocks also catches the 7 of
    // "my_own" landing anywhere.
    expected[11] = c.on_ground;
    EXPECT_EQ(block, expected);
  }
  const OwnerQueryBlock defaults = default_owner_queries();
  // The cases above build their expected blocks from default_owner_queries itself, so a changed
  // default at another index would pass them; this loop pins each value.
  for (std::size_t i = 0; i < defaults.size(); ++i) {
    EXPECT_EQ(defaults[i], i == 11 ? 1.0f : i == 19 ? 0.25f : 0.0f) << i;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
