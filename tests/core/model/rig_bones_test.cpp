/*
 * Checks the lookups that turn names into rig data: attach slot names into slots and table rows,
 * loosely spelled bone names into rig names, and animation channel names into bone indices of a
 * model. The first lookups are run over tables of input and expected result, with std::nullopt for
 * a name that must not match. The mapping tests parse a small model from JSON and pass the channel
 * names through a stub of the BoneChannelNames interface.
 */
#include "model/rig_bones.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/attach_points.hpp"
#include "model_test_support.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(AttachPoints, ParsesExactNamesOnly) {
  const struct {
    // A std::string with an explicit length, so that the row with a zero byte inside is compared
    // with all five characters.
    std::string name;
    std::optional<AttachSlot> slot;
  } cases[] = {
      {"feet", AttachSlot::feet},   {"right_hand", AttachSlot::right_hand},
      {"tail", AttachSlot::tail},   {"left_wing_tip", AttachSlot::left_wing_tip},
      {"Right_hand", std::nullopt}, {"right_handX", std::nullopt},
      {"right hand", std::nullopt}, {"righthand", std::nullopt},
      {"", std::nullopt},           {std::string("feet\0", 5), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_attach_slot(c.name), c.slot) << c.name;
  // Pins the number behind the enumerator, so inserting a slot before right_hand fails here.
  EXPECT_EQ(static_cast<int>(*parse_attach_slot("right_hand")), 3);
  // Every row's name parses back to its own slot.
  for (std::size_t i = 0; i < kAttachSlotCount; ++i) {
    // Row i has to describe the slot whose value is i, so the table and the enum can only be
    // reordered together.
    EXPECT_EQ(parse_attach_slot(kAttachPoints[i].name), static_cast<AttachSlot>(i));
  }
}

TEST(AttachPoints, TableHoldsTheBonesAndOffsets) {
  const AttachPoint& hand = attach_point(AttachSlot::right_hand);
  EXPECT_EQ(hand.bone_name, "rightArm");
  EXPECT_EQ(hand.offset, (ModelVec3{-6, 12, 0}));
  EXPECT_EQ(attach_point(AttachSlot::back).offset, (ModelVec3{0, 18, -2}));
  EXPECT_EQ(attach_point(AttachSlot::tail).offset, (ModelVec3{0, 13, -2}));
  EXPECT_EQ(attach_point(AttachSlot::above_head).bone_name, "head");
  const AttachPoint& wing = attach_point(AttachSlot::right_wing_tip);
  EXPECT_EQ(wing.bone_name, "root");
  EXPECT_EQ(wing.wing_bone_name, "rightWing");
  EXPECT_EQ(wing.offset, (ModelVec3{-5, 4, 4}));
  EXPECT_EQ(attach_point(AttachSlot::left_wing_tip).wing_bone_name, "leftWing");
  std::size_t wing_rows = 0;
  // Adds one for each row that names a wing bone. With both wing tips checked above, a sum of 2
  // means that no other slot has one.
  for (const AttachPoint& point : kAttachPoints) wing_rows += point.wing_bone_name.has_value();
  EXPECT_EQ(wing_rows, 2u);
}

// Spaces, hyphens and extra letters are not ignored. "helmet" gives "hat", while "hat" itself
// gives nothing.
TEST(RigBoneName, IgnoresCaseAndUnderscores) {
  const struct {
    std::string name;
    std::optional<std::string_view> rig;
  } cases[] = {
      {"Right_ARM", "rightArm"},
      {"rightarm", "rightArm"},
      {"_r_i_g_h_t_a_r_m_", "rightArm"},
      {"RIGHTARM", "rightArm"},
      {"LEFT_ARM", "leftArm"},
      {"left_leg", "leftLeg"},
      {"RightLeg", "rightLeg"},
      {"root", "root"},
      {"HEAD", "head"},
      {"Body", "body"},
      {"helmet", "hat"},
      {"HeLmEt", "hat"},
      {"hat", std::nullopt},
      {"jacket", std::nullopt},
      {"leftSleeve", std::nullopt},
      {"rightPants", std::nullopt},
      {"right arm", std::nullopt},
      {"right-arm", std::nullopt},
      {"rightarms", std::nullopt},
      {"", std::nullopt},
      {"____", std::nullopt},
      {"rightar\xE2\x84\xAA", std::nullopt},  // ends in the Kelvin sign, which lowers to "k"
      {"\xC4\xB0", std::nullopt},             // capital I with dot above
  };
  for (const auto& c : cases) EXPECT_EQ(rig_bone_name(c.name), c.rig) << c.name;
}

// Owns its strings, so the views it returns stay valid while the list lives.
class NameList : public BoneChannelNames {
 public:
  explicit NameList(std::vector<std::string> names) : names_(std::move(names)) {}
  std::size_t bone_channel_count() const override { return names_.size(); }
  std::string_view bone_channel_name(std::size_t index) const override { return names_.at(index); }

 private:
  std::vector<std::string> names_;
};

TEST(MapChannelBones, PrefersExactNamesThenRigNames) {
  const GeometryModel model = model_of_bones(R"([
    {"name": "root"}, {"name": "rightArm", "parent": "root"}, {"name": "rightarm"},
    {"name": "hat"}, {"name": "tail"}, {"name": "tail"}, {"name": "Body"}])");
  const NameList channels({"rightArm", "rightarm", "RIGHT_ARM", "helmet", "hat", "tail", "body",
                           "Body", "wing", "leftArm"});
  // Indices count the bones above from 0. "RIGHT_ARM" has no exact match and falls back to
  // "rightArm" at 1, while "rightarm" finds its own bone at 2. Of two "tail" bones the first wins.
  // "body" stays unbound because its rig name does not equal "Body".
  const std::vector<std::optional<std::uint32_t>> expected = {
      1u, 2u, 1u, 3u, 3u, 4u, std::nullopt, 6u, std::nullopt, std::nullopt};
  EXPECT_EQ(map_channel_bones(channels, model.bones), expected);
}

TEST(MapChannelBones, ModelWithoutBonesBindsNothing) {
  const NameList channels({"root", "head"});
  // Two empty optionals: the result keeps one entry per channel even when nothing binds.
  const std::vector<std::optional<std::uint32_t>> expected(2);
  EXPECT_EQ(map_channel_bones(channels, {}), expected);
  const GeometryModel model = model_of_bones(R"([{"name": "root"}])");
  EXPECT_TRUE(map_channel_bones(NameList({}), model.bones).empty());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
