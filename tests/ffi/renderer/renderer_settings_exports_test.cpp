// The renderer's settings and per-slot setters as a host calls them: accepted values, the
// refusal texts (a Java int shown with its sign, a Java slot with its unsigned bits), a refused
// call leaving everything as it was, and which stamps each call moves.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ffi/renderer_fixture.hpp"

extern "C" {
// These entry points take signed Java integers where the C functions take unsigned ones, which is
// why a refusal can read differently through each. The tests pass null for the environment and the
// class, so the calls must work from the handle alone.
jint Java_org_corvinel_brisklume_Renderer_nSetMotion(JNIEnv*, jclass, jlong, jint) noexcept;
jint Java_org_corvinel_brisklume_Renderer_nSetPhysics(JNIEnv*, jclass, jlong, jint, jlong) noexcept;
jint Java_org_corvinel_brisklume_Renderer_nSetRig(JNIEnv*, jclass, jlong, jint) noexcept;
jint Java_org_corvinel_brisklume_Renderer_nSetSignalOverride(JNIEnv*, jclass, jlong, jlong, jint,
                                                             jfloat) noexcept;
void Java_org_corvinel_brisklume_Renderer_nStop(JNIEnv*, jclass, jlong, jint) noexcept;
}

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

using RendererSettings = RendererFixture;

// What a refused call must leave as it was.
struct Snapshot {
  MotionLevel motion;
  PhysicsKind physics;
  std::uint64_t physics_wearer;
  RigKind rig;
  std::uint32_t layout_stamp;
  std::uint32_t rig_stamp;
  // Using a slot beyond the end grows the list, as renderer_play does, so the length reveals a
  // refused slot number that was checked too late.
  std::size_t slots;
  // Only the number of override records is kept, enough to show a refused signal that still added
  // one.
  std::size_t overridden;

  static Snapshot of(const Scene& scene) {
    // The values fill the fields by position, so a new field has to go in the same place in both
    // lists.
    return {scene.motion,
            scene.physics.kind,
            scene.physics.wearer_id,
            scene.rig,
            scene.layout_stamp,
            scene.rig_stamp,
            scene.slots.size(),
            scene.wearers.overrides.records().size()};
  }
  // The defaulted comparison covers each field, including ones added later.
  friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

TEST_F(RendererSettings, RefusalsStoreTheirTextAndChangeNothing) {
  // These accepted values differ from the ones refused below, so a call that stored its argument
  // before checking it would show in the snapshot; wearer 42, for example, would turn into 7.
  ASSERT_EQ(renderer_set_motion(renderer(), 1), 0);
  ASSERT_EQ(renderer_set_physics(renderer(), 1, 42), 0);
  ASSERT_EQ(renderer_set_rig(renderer(), 3), 0);
  const jlong handle = java_handle();
  const struct {
    const char* message;
    std::function<std::int32_t()> call;  // the status, or 0 for a call without one
  } cases[] = {
      {"no motion 3", [&] { return renderer_set_motion(renderer(), 3); }},
      {"no motion 4294967295", [&] { return renderer_set_motion(renderer(), UINT32_MAX); }},
      {"no motion -1",
       [&] {
         return Java_org_corvinel_brisklume_Renderer_nSetMotion(nullptr, nullptr, handle, -1);
       }},
      {"no physics mode 3", [&] { return renderer_set_physics(renderer(), 3, 7); }},
      {"no physics mode -2",
       [&] {
         return Java_org_corvinel_brisklume_Renderer_nSetPhysics(nullptr, nullptr, handle, -2, 7);
       }},
      {"no rig 1", [&] { return renderer_set_rig(renderer(), 1); }},
      {"no rig 6", [&] { return renderer_set_rig(renderer(), 6); }},
      {"no rig -3",
       [&] { return Java_org_corvinel_brisklume_Renderer_nSetRig(nullptr, nullptr, handle, -3); }},
      {"no signal 23", [&] { return renderer_set_signal_override(renderer(), 9, 23, 1.0f); }},
      {"no signal -1",
       [&] {
         return Java_org_corvinel_brisklume_Renderer_nSetSignalOverride(nullptr, nullptr, handle, 9,
                                                                        -1, 1.0f);
       }},
      {"no slot 256, the last is 255",
       [&] {
         // renderer_play gives no status, so the error text is its only sign of refusal and the
         // wrapper returns a plain 0. Slot 256 is the first one past the range 0 to 255.
         renderer_play(renderer(), 256, 1.0f);
         return 0;
       }},
      {"no slot 4294967295, the last is 255",
       [&] {
         // As unsigned bits, -1 becomes 4294967295, so the one upper limit refuses negative Java
         // slots too.
         Java_org_corvinel_brisklume_Renderer_nStop(nullptr, nullptr, handle, -1);
         return 0;
       }},
      {"no slot 300, the last is 255",
       [&] {
         renderer_set_elytra_pose(renderer(), 300, 1, 0.0f);
         return 0;
       }},
      {"no slot 256, the last is 255",
       [&] {
         renderer_clear(renderer(), 256);
         return 0;
       }},
  };
  const Snapshot before = Snapshot::of(scene_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    // Several cases share a message, so the text is cleared each time; otherwise one left by the
    // case before could pass for this one's.
    scene_.error_text.clear();
    const std::int32_t status = c.call();
    // The loop has to allow 0 because of the calls without a status. That makes it too weak to
    // prove that the others return -1, which the checks after the loop do for one C function and
    // one Java entry point.
    EXPECT_TRUE(status == 0 || status == BRISKLUME_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(error(), c.message);
    EXPECT_TRUE(Snapshot::of(scene_) == before);
  }
  // The status-returning refusals all gave -1.
  EXPECT_EQ(renderer_set_motion(renderer(), 3), BRISKLUME_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(Java_org_corvinel_brisklume_Renderer_nSetRig(nullptr, nullptr, handle, -3),
            BRISKLUME_STATUS_BAD_ARGUMENT);
}

TEST_F(RendererSettings, AcceptedSettingsAndTheStampsTheyMove) {
  for (const std::uint32_t level : {2u, 0u, 1u}) {
    EXPECT_EQ(renderer_set_motion(renderer(), level), 0);
    EXPECT_EQ(scene_.motion, static_cast<MotionLevel>(level));
  }
  EXPECT_EQ(Java_org_corvinel_brisklume_Renderer_nSetMotion(nullptr, nullptr, java_handle(), 2), 0);
  EXPECT_EQ(scene_.motion, MotionLevel::still);

  // The wearer id needs 40 bits, so cutting it to 32 anywhere on the way would show.
  EXPECT_EQ(renderer_set_physics(renderer(), 1, 0xABCDEF0123ull), 0);
  EXPECT_EQ(scene_.physics.kind, PhysicsKind::one_wearer);
  EXPECT_EQ(scene_.physics.wearer_id, 0xABCDEF0123ull);
  EXPECT_EQ(renderer_set_physics(renderer(), 2, 5), 0);  // the wearer is kept whatever the mode
  EXPECT_EQ(scene_.physics.kind, PhysicsKind::none);
  EXPECT_EQ(scene_.physics.wearer_id, 5u);

  // The accepted rig numbers have a gap: 1 is refused in the test above, so a simple upper limit
  // is not enough to check them.
  for (const std::uint32_t rig : {0u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(rig);
    const std::uint32_t rig_stamp = scene_.rig_stamp;
    EXPECT_EQ(renderer_set_rig(renderer(), rig), 0);
    EXPECT_EQ(scene_.rig, static_cast<RigKind>(rig));
    EXPECT_EQ(scene_.rig_stamp, rig_stamp + 1);
  }
  // Changing the rig moves only the rig stamp, so data that depends on the layout alone need not
  // be rebuilt.
  EXPECT_EQ(scene_.layout_stamp, 0u);

  // The light level is stored as given, even below zero; the setter neither limits nor refuses it.
  renderer_set_light_level(renderer(), -3.5f);
  EXPECT_EQ(scene_.light_level, -3.5f);
  EXPECT_EQ(renderer_layout(renderer()), 0u);
  EXPECT_TRUE(error().empty());
}

TEST_F(RendererSettings, SlotSetters) {
  renderer_play(renderer(), 4, 1.1f);
  // Playing slot 4 on an empty list makes slots 0 to 4, hence five entries.
  ASSERT_EQ(scene_.slots.size(), 5u);
  // The 32-bit time is widened, not rounded to a double near 1.1.
  EXPECT_EQ(scene_.slots[4].play_start, static_cast<double>(1.1f));
  renderer_play_f64(renderer(), 4, 1.1);
  EXPECT_EQ(scene_.slots[4].play_start, 1.1);
  renderer_stop(renderer(), 4);
  EXPECT_FALSE(scene_.slots[4].play_start.has_value());

  renderer_set_scale(renderer(), 2, -0.5f);
  EXPECT_EQ(scene_.slots[2].scale, -0.5f);
  EXPECT_EQ(scene_.layout_stamp, 0u);

  // Only a change of the flag moves the layout.
  renderer_set_visible(renderer(), 2, 7);
  // Any value other than zero means visible, and a new slot is visible already, so 7 changes
  // nothing and the stamp stays at 0.
  EXPECT_EQ(renderer_layout(renderer()), 0u);
  renderer_set_visible(renderer(), 2, 0);
  EXPECT_EQ(scene_.slots[2].visible, 0);
  EXPECT_EQ(renderer_layout(renderer()), 1u);
  renderer_set_visible(renderer(), 2, 0);
  EXPECT_EQ(renderer_layout(renderer()), 1u);
  renderer_set_visible(renderer(), 2, -1);
  // The flag is stored as 0 or 1 whatever was passed. Keeping -1 itself would make a later call
  // with 1 look like a change and move the layout for nothing.
  EXPECT_EQ(scene_.slots[2].visible, 1);
  EXPECT_EQ(renderer_layout(renderer()), 2u);

  const std::uint32_t rig_stamp = scene_.rig_stamp;
  renderer_clear(renderer(), 4);
  // Clearing moves the layout stamp from 2 to 3 and the rig stamp by one. The slot itself stays in
  // the list, whose length is still 5 below.
  EXPECT_EQ(renderer_layout(renderer()), 3u);
  EXPECT_EQ(scene_.rig_stamp, rig_stamp + 1);
  renderer_clear(renderer(), 200);  // beyond the list: only the stamps move
  EXPECT_EQ(scene_.slots.size(), 5u);
  EXPECT_EQ(renderer_layout(renderer()), 4u);
  EXPECT_TRUE(error().empty());
}

TEST_F(RendererSettings, ElytraPoseMovesBothStampsAndPosesOnlyAnInstalledModel) {
  renderer_set_elytra_pose(renderer(), 6, 1, 0.0f);
  // Posing a slot beyond the end creates it, 6 + 1 = 7 entries, and moves both stamps although
  // there is no model to pose.
  EXPECT_EQ(scene_.slots.size(), 7u);
  EXPECT_EQ(scene_.layout_stamp, 1u);
  EXPECT_EQ(scene_.rig_stamp, 1u);
  EXPECT_FALSE(scene_.slots[6].part_model.has_value());

  ASSERT_EQ(renderer_load_elytra(renderer(), 3, 64, 32, 0, 0, nullptr, 0), 1);
  // Returns the bone by value, so rest keeps its pivot and rotation while later calls change the
  // installed model.
  const auto wing = [&] {
    for (const ModelBone& bone : scene_.slots[3].part_model->bones) {
      if (bone.name == "leftWing") return bone;
    }
    // ADD_FAILURE records the failure but does not stop the test, so a default bone is returned to
    // give the lambda a value on this path.
    ADD_FAILURE() << "no left wing";
    return ModelBone{};
  };
  const ModelBone rest = wing();
  const std::uint32_t layout = scene_.layout_stamp;
  renderer_set_elytra_pose(renderer(), 3, 1, 0.0f);  // lowered: 3 pixels down
  EXPECT_EQ(scene_.layout_stamp, layout + 1);
  EXPECT_NE(wing().pivot, rest.pivot);
  renderer_set_elytra_pose(renderer(), 3, 77, 0.5f);  // every other kind rests
  // The pivot returns exactly to its first value, so a pose is set from the rest position and does
  // not add to the pose before it.
  EXPECT_EQ(wing().pivot, rest.pivot);
  EXPECT_EQ(wing().rotation, rest.rotation);
}

TEST_F(RendererSettings, AnimatingCountsSheetsOnlyBelowMotionLevelTwo) {
  EXPECT_FALSE(renderer_is_animating(renderer()));
  // The sheet is 128 high and a frame 32, so the cape has 128 / 32 = 4 frames. More than one frame
  // is what makes the slot count as animating here.
  ASSERT_EQ(renderer_load_cape(renderer(), 1, 64, 32, 64, 128, nullptr, 0), 4);
  EXPECT_TRUE(renderer_is_animating(renderer()));
  ASSERT_EQ(renderer_set_motion(renderer(), 2), 0);
  EXPECT_FALSE(renderer_is_animating(renderer()));

  // The animation step's flag counts at every level, but only on an installed slot.
  scene_.slots[1].animating = 1;
  // The motion level is still 2, so the sheet frames no longer count and the slot's own flag alone
  // gives this answer.
  EXPECT_TRUE(renderer_is_animating(renderer()));
  renderer_clear(renderer(), 1);
  renderer_play(renderer(), 1, 0.0f);
  // Both reasons to animate are set by hand on a slot whose model was cleared, and the motion
  // level then goes back to 0. The missing model is the only thing left that can make the answer
  // false.
  scene_.slots[1].animating = 1;
  scene_.slots[1].sheet_frames = 4;
  ASSERT_EQ(renderer_set_motion(renderer(), 0), 0);
  EXPECT_FALSE(renderer_is_animating(renderer()));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
