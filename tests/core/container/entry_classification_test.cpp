/*
 * Checks how a list of entry names is sorted into the roles of a bundle: geometry, animation,
 * texture, sheet and controllers. classify_bundle_entries returns positions in the list it was
 * given, while the two name predicates judge a single name and AnimationFileCursor steps through
 * animation names one call at a time.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "container/entry_classification.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using Names = std::vector<std::string>;

TEST(EntryClassification, PicksEachRoleFromTheSortedLowerCasedNames) {
  struct Case {
    const char* what;
    Names names;
    // Positions refer to the unsorted input; an empty optional means that no name took the role.
    std::optional<std::size_t> geometry, animation, texture, sheet;
    std::vector<std::size_t> controllers;
  };
  // Names are ordered by their original bytes but matched in lower case: "Model.GEO.JSON" beats
  // "a.geo.json" because M (0x4D) sorts before a (0x61). A texture under textures/ wins even when
  // another png sorts earlier. The controllers come out as 2, 0, 1, since "animation_controllers/"
  // sorts before "foo/" and "x."; the bare "animation_controllers.json" at 3 is an animation.
  const std::vector<Case> cases = {
      // clang-format off
      {"empty", {}, {}, {}, {}, {}, {}},
      {"upper case sorts first", {"a.geo.json", "Model.GEO.JSON"}, 1, {}, {}, {}, {}},
      {"player geometry passed over", {"player.geo.json", "models/player.geo.json", "myplayer.geo.json"}, {}, {}, {}, {}, {}},
      {"pet.json is not an animation", {"pet.json", "anim.json"}, {}, 1, {}, {}, {}},
      {"pets/pet.json alone", {"pets/pet.json"}, {}, {}, {}, {}, {}},
      {"emote and controller are not animations", {"a.emote.json", "animation_controllers/walk.json"}, {}, {}, {}, {}, {1}},
      {"textures folder wins", {"textures/cape.png", "cape.png"}, {}, {}, 0, {}, {}},
      {"textures folder compared lower-cased", {"cape.png", "Textures/cape.png"}, {}, {}, 1, {}, {}},
      {"any png otherwise", {"b.png", "a.png"}, {}, {}, 1, {}, {}},
      {"resource fork ignored", {"__MACOSX/._cape.png", "._x/cape.png"}, {}, {}, 1, {}, {}},
      {"sheet", {"cape.SHEET", "cape.png"}, {}, {}, 1, 0, {}},
      {"controllers in sorted order",
       {"foo/animation_controllers/z.json", "x.animation_controllers.json",
        "animation_controllers/y.json", "animation_controllers.json"}, {}, 3, {}, {}, {2, 0, 1}},
      {"a whole bundle",
       {"manifest.json", "models/wing.geo.json", "animations/wing.animation.json",
        "textures/wing.png", "wing.sheet"}, 1, 2, 3, 4, {}},
      // clang-format on
  };
  for (const auto& c : cases) {
    const BundleParts parts = classify_bundle_entries(c.names);
    EXPECT_EQ(parts.geometry_entry, c.geometry) << c.what;
    EXPECT_EQ(parts.animation_entry, c.animation) << c.what;
    EXPECT_EQ(parts.texture_entry, c.texture) << c.what;
    EXPECT_EQ(parts.sheet_entry, c.sheet) << c.what;
    EXPECT_EQ(parts.controller_entries, c.controllers) << c.what;
  }
}

TEST(EntryClassification, EqualNamesKeepTheirListOrder) {
  // Enough names that an unstable sort would move equal ones.
  Names names;
  std::vector<std::size_t> first_name, second_name;
  // Each round adds a controller at 2i and an image at 2i + 1, so equal names lie scattered
  // through the list.
  for (std::size_t i = 0; i < 48; ++i) {
    const bool second = i % 3 == 0;
    names.push_back(second ? "b.animation_controllers.json" : "a.animation_controllers.json");
    (second ? second_name : first_name).push_back(i);
    names.push_back(i % 2 == 0 ? "t.png" : "s.png");
  }
  const BundleParts parts = classify_bundle_entries(names);
  std::vector<std::size_t> expected = first_name;
  expected.insert(expected.end(), second_name.begin(), second_name.end());
  // Turns round numbers into list positions: rounds 1, 2, 4 become 2, 4, 8, and the b names 0, 3,
  // 6 follow as 0, 6, 12.
  for (std::size_t& i : expected) i *= 2;
  EXPECT_EQ(parts.controller_entries, expected);
  // The first "s.png" comes from round 1, at 2 * 1 + 1.
  EXPECT_EQ(parts.texture_entry, 3u);
}

// These predicates are case-sensitive, so callers must pass lower-cased names.
TEST(EntryClassification, NameTests) {
  EXPECT_TRUE(is_controller_file_name("x.animation_controllers.json"));
  EXPECT_TRUE(is_controller_file_name("animation_controllers/y.json"));
  EXPECT_TRUE(is_controller_file_name("foo/animation_controllers/z.json"));
  EXPECT_FALSE(is_controller_file_name("animation_controllers.json"));
  EXPECT_FALSE(is_controller_file_name("Animation_Controllers/y.json"));
  EXPECT_FALSE(is_controller_file_name(".json"));
  EXPECT_TRUE(is_animation_file_name("anim.json"));
  EXPECT_FALSE(is_animation_file_name("anim.JSON"));
  EXPECT_FALSE(is_animation_file_name("a.geo.json"));
  EXPECT_FALSE(is_animation_file_name("emotes/wave.emote.json"));
  EXPECT_FALSE(is_animation_file_name("pets/pet.json"));
  EXPECT_TRUE(is_animation_file_name("pets/mypet.json"));
}

TEST(EntryClassification, AnimationCursorHandsOutNamesAsSpelt) {
  // Results follow list order: sorting would put "._idle.json" before "Walk.JSON". The empty name
  // must be skipped without ending the walk.
  const Names names = {"", "Walk.JSON", "model.geo.json", "._idle.json", "pet.json", "run.json"};
  AnimationFileCursor cursor{names};
  EXPECT_EQ(next_animation_file_name(cursor), "Walk.JSON");
  EXPECT_EQ(next_animation_file_name(cursor), "._idle.json");
  EXPECT_EQ(next_animation_file_name(cursor), "run.json");
  EXPECT_EQ(next_animation_file_name(cursor), std::nullopt);
  // An exhausted cursor stays exhausted.
  EXPECT_EQ(next_animation_file_name(cursor), std::nullopt);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
