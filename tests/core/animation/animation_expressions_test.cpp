// The listing of an animation's Molang texts: order, paths and the constants it leaves out.
#include "animation/animation_expressions.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::read_one;

// Lists the Molang programs of a parsed animation, each with a path telling where its text stood,
// and compares paths, order and program addresses. This helper strips the entries down to their
// paths so that a whole listing can be compared at once. Entries point into the animation, which
// therefore has to outlive them.
std::vector<std::string> paths_of(const std::vector<ExpressionEntry>& entries) {
  std::vector<std::string> paths;
  for (const ExpressionEntry& entry : entries) paths.push_back(entry.path);
  return paths;
}

// Fields written as numbers, booleans or null leave nothing to list, and this holds inside
// keyframes and pre/post pairs as well.
TEST(AnimationExpressions, ConstantsAreNotListed) {
  MolangNames names;
  const Animation animation = read_one(R"({
      "start_delay": 0.5, "loop_delay": true, "blend_weight": null, "anim_time_update": 1,
      "bones": {"b": {"rotation": [0, 1, null], "position": {"0": {"pre": 1, "post": [2, 3, 4]}},
                      "scale": 2}}})",
                                       names);
  EXPECT_TRUE(list_animation_expressions(animation).empty());
}

TEST(AnimationExpressions, PathsNameWhereEachTextWasWritten) {
  MolangNames names;
  const Animation animation = read_one(R"({
      "blend_weight": "q.w",
      "start_delay": "q.d",
      "anim_time_update": "q.anim_time",
      "pre_animation": "v.p = 1;",
      "initialize": [4, "v.i = 1;"],
      "timeline": {"0.5": ["v.t0 = 1;", 7, "v.t2 = 1;"], "0.25": "v.early = 1;"},
      "bones": {
        "head": {
          "scale": "q.s",
          "rotation": {"0.0": ["q.a", 0, "q.b"],
                       "0.5": {"pre": ["q.x", "q.y", "q.z"], "post": "q.post"},
                       "1.0": {"post": "q.only_post"}},
          "position": {"0": {"pre": "q.only_pre", "lerp_mode": "step"}}
        },
        "": {"rotation": "q.unnamed"}
      }})",
                                       names);
  const std::vector<ExpressionEntry> entries = list_animation_expressions(animation);
  // The order is fixed by the lister, not by the document: start_delay comes before blend_weight,
  // and rotation, position and scale follow in that order although scale is written first. Numbers
  // in lists are left out but still count in the index, so the texts around 7 are timeline.0.5.0
  // and timeline.0.5.2. A single text for all axes gets no component index, and an empty bone name
  // leaves two dots in a row.
  EXPECT_EQ(paths_of(entries), (std::vector<std::string>{
                                   "start_delay",
                                   "blend_weight",
                                   "anim_time_update",
                                   "initialize.1",
                                   "pre_animation",
                                   "timeline.0.25",
                                   "timeline.0.5.0",
                                   "timeline.0.5.2",
                                   "bones.head.rotation.0.0.0",
                                   "bones.head.rotation.0.0.2",
                                   "bones.head.rotation.0.5.pre.0",
                                   "bones.head.rotation.0.5.pre.1",
                                   "bones.head.rotation.0.5.pre.2",
                                   "bones.head.rotation.0.5.post",
                                   "bones.head.rotation.1.0.post",
                                   "bones.head.position.0.pre",
                                   "bones.head.scale",
                                   "bones..rotation",
                               }));
  // The checks below index up to 17 entries deep, so a short list has to stop the test here.
  ASSERT_EQ(entries.size(), 18u);
  // Addresses are compared, not values, so a listing that copied the programs would fail.
  EXPECT_EQ(entries[0].program, &animation.start_delay);
  EXPECT_EQ(entries[1].program, &animation.blend_weight);
  EXPECT_EQ(entries[2].program, &*animation.anim_time_update);
  // The path says initialize.1 but the program is element 0, because the number 4 before it was
  // not stored as a script.
  EXPECT_EQ(entries[3].program, &animation.initialize[0].program);
  // Keys are in time order, so index 1 is the one at 0.5, which has three texts before the key and
  // one after it.
  const Keyframe& key_half = animation.bones[0].rotation[1];
  EXPECT_EQ(entries[11].program, &key_half.pre.components[1]);
  // A value written once for all axes keeps its program in component 0.
  EXPECT_EQ(entries[13].program, &key_half.post.components[0]);
  EXPECT_EQ(entries[16].program, &animation.bones[0].scale[0].post.components[0]);
  // The script events in event order, whatever their document order.
  EXPECT_EQ(entries[5].program, &animation.events[0].script()->program);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
