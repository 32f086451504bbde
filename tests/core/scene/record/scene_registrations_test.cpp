/*
 * Checks how names a host hands over become ids in a scene: variables, queries and game parts.
 * Each function returns the index of a known name or appends a new entry, so ids count up in the
 * order of first use and stay valid as indices. Variables drop one prefix before the lookup, while
 * queries and parts are compared as written. A new query also gets a kind, and a new part moves
 * the rig stamp.
 */
#include "scene/record/scene_registrations.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(HostVariableId, DropsOnePrefixAndFindsEqualNames) {
  struct Case {
    std::string name;
    std::size_t id;
    std::string stored;  // the name under that id
  };
  // The cases run on one scene, so an id depends on the rows above it and a new row in the middle
  // shifts the later ones. The name with a zero byte is built with its length, as it would
  // otherwise end at that byte; the lookup has to keep what follows it.
  const std::vector<Case> cases = {
      {"variable.speed", 0, "speed"},
      {"v.speed", 0, "speed"},
      {"speed", 0, "speed"},
      {"variable.", 1, ""},
      {"v.", 1, ""},
      {"", 1, ""},
      {"v.variable.x", 2, "variable.x"},  // only one prefix is dropped
      {"variable.variable.x", 2, "variable.x"},
      {"variable.x", 3, "x"},
      {"Speed", 4, "Speed"},  // bytes, case included
      {"variable", 5, "variable"},
      {"v", 6, "v"},
      {"V.speed", 7, "V.speed"},
      {std::string("v.a\0b", 5), 8, std::string("a\0b", 3)},
      {"a", 9, "a"},  // a prefix of an earlier name is a name of its own
  };
  Scene scene;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t id = host_variable_id(scene, c.name);
    EXPECT_EQ(id, c.id);
    ASSERT_LT(id, scene.host_variables.size());
    EXPECT_EQ(scene.host_variables[id], c.stored);
  }
  // 15 rows leave 10 names: "speed" and the empty name come three times each and "variable.x"
  // twice.
  EXPECT_EQ(scene.host_variables.size(), 10u);
}

TEST(HostQueryId, ClassifiesNewNamesAndFindsExactOnes) {
  constexpr auto kPlain = HostQueryKind::plain;
  constexpr auto kOwner = HostQueryKind::owner;
  constexpr auto kTimer = HostQueryKind::owner_timer;
  struct Case {
    std::string name;
    std::size_t id;
    HostQueryKind kind;
    std::uint64_t owner_index;  // checked for the owner kind only
  };
  // Registered in this order on one scene.
  const std::vector<Case> cases = {
      {"owner.is_sneaking", 0, kOwner, 0},
      {"is_sneaking", 1, kOwner, 0},  // the same query, another slot: lookup is by exact name
      {"owner.is_sneaking", 0, kOwner, 0},
      {"is_sneaking_time", 2, kTimer, 0},
      {"owner.is_sneaking_time", 3, kTimer, 0},
      {"is_moving_time", 4, kTimer, 0},
      {"is_in_ocean_time", 5, kTimer, 0},
      {"ground_speed_time", 6, kPlain, 0},  // numeric queries have no timer
      {"vertical_speed_time", 7, kPlain, 0},
      {"time_of_day_time", 8, kPlain, 0},
      {"biome_temperature_time", 9, kPlain, 0},
      {"dimension_time", 10, kPlain, 0},
      {"is_jumping", 11, kTimer, 0},
      {"owner.is_jumping", 12, kTimer, 0},
      {"is_jumping_time", 13, kTimer, 0},
      {"is_jumpingx", 14, kPlain, 0},
      {"is_jumping_timex", 15, kPlain, 0},
      {"dimension", 16, kOwner, 22},
      {"owner.ground_speed", 17, kOwner, 17},
      {"is_in_ocean", 18, kOwner, 21},
      {"owner.owner.is_sneaking", 19, kPlain, 0},  // one prefix only
      {"Is_sneaking", 20, kPlain, 0},
      {"_time", 21, kPlain, 0},
      {"owner.", 22, kPlain, 0},
      {"", 23, kPlain, 0},
      {"is_sneaking_time_time", 24, kPlain, 0},
      {"anim_time", 25, kPlain, 0},
  };
  Scene scene;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t id = host_query_id(scene, c.name);
    EXPECT_EQ(id, c.id);
    ASSERT_LT(id, scene.host_queries.size());
    const HostQuerySlot& slot = scene.host_queries[id];
    EXPECT_EQ(slot.name, c.name);
    EXPECT_EQ(slot.kind, c.kind);
    // The index says which owner query to read and is compared for this kind alone.
    if (c.kind == kOwner) {
      EXPECT_EQ(slot.owner_index, c.owner_index);
    }
    // Plain queries start at 0, the other kinds at NaN. NaN is unequal even to itself, so it needs
    // isnan and not EXPECT_EQ.
    if (c.kind == kPlain) {
      EXPECT_EQ(slot.value, 0.0f);
    } else {
      EXPECT_TRUE(std::isnan(slot.value));
    }
  }
  // 27 rows, of which one repeats owner.is_sneaking and reuses its slot.
  EXPECT_EQ(scene.host_queries.size(), 26u);
}

TEST(GamePartId, AddsAPartAtRestOnceAndMovesTheRigStamp) {
  Scene scene;
  // Starts away from 0, so that both a reset and an increase would be noticed below.
  scene.layout_stamp = 4;
  EXPECT_EQ(game_part_id(scene, "rightArm"), 0u);
  EXPECT_EQ(game_part_id(scene, "head"), 1u);
  EXPECT_EQ(game_part_id(scene, "rightArm"), 0u);
  EXPECT_EQ(game_part_id(scene, "rightarm"), 2u);
  EXPECT_EQ(scene.rig_stamp, 3u);  // once per new part
  EXPECT_EQ(scene.layout_stamp, 4u);

  ASSERT_EQ(scene.game_parts.size(), 3u);
  // Parts and their inputs grow together and share the index, so a part's id is valid for both.
  ASSERT_EQ(scene.game_part_inputs.size(), 3u);
  for (std::size_t i = 0; i < scene.game_parts.size(); ++i) {
    SCOPED_TRACE(i);
    const GamePart& part = scene.game_parts[i];
    EXPECT_EQ(part.transform, kIdentityAffine);
    EXPECT_EQ(part.pivot, (ModelVec3{0.0f, 0.0f, 0.0f}));
    // Registering a name does not make the part present, nor does it mark any of its inputs as
    // set.
    EXPECT_EQ(part.present, 0);
    EXPECT_EQ(scene.game_part_inputs[i].set, 0u);
  }
  EXPECT_EQ(scene.game_parts[1].name, "head");
  EXPECT_EQ(scene.game_parts[2].name, "rightarm");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
