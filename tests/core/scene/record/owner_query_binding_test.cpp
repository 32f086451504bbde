/*
 * Checks how the query names a Molang source uses are bound to the owner's values, their timers
 * and the nameplate layout. Names come from a real compile or are interned by hand, and the
 * binders look them up by exact text. The slot binder gives a list in a fixed order, taking plain
 * and "owner." names, while the nameplate binder fills fixed tables from plain names only and
 * packs the used parameters into words.
 */
#include "scene/record/owner_query_binding.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "molang/compile.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Names as a compile of `source` interns them.
MolangNames compiled_names(std::string_view source) {
  MolangNames names;
  std::vector<MolangWarning> warnings;
  MolangOptions options;
  // The sources hold made-up names such as is_jumpingx, and their compile still has to succeed.
  options.strict = false;
  const MolangCompileResult result = compile_molang(source, names, options, warnings);
  EXPECT_TRUE(result.ok()) << source;
  return names;
}

std::uint16_t query_id(const MolangNames& names, std::string_view name) {
  const std::optional<std::uint16_t> id = names.find(MolangNameTable::kQueries, name);
  EXPECT_TRUE(id) << name;
  // The 0 only lets the test run on; a missing name has already been reported as a failure above.
  return id.value_or(0);
}

TEST(BindSlotOwnerQueries, ListsJumpThenOwnerQueriesEachPlainBeforePrefixedAndNameBeforeTimer) {
  // Written out of order on purpose: the binding order does not follow the source.
  const MolangNames names = compiled_names(
      "q.owner.is_sneaking + q.is_sneaking_time + q.owner.is_jumping_time + q.is_jumping"
      " + q.ground_speed_time + q.owner.ground_speed + q.is_hurt + q.owner.is_hurt"
      " + q.owner.is_hurt_time + q.is_hurt_time + q.dimension + q.dimension_time"
      " + q.anim_time + q.owner.is_jumpingx + q.is_in_ocean_time");
  const auto id = [&](std::string_view name) { return query_id(names, name); };
  // Each row is the owner query's index, the interned id and whether it is a timer. Jump comes
  // first although its index 23 is the highest; the others follow by rising index. For index 0 the
  // plain is_sneaking_time stands before owner.is_sneaking, so the prefix weighs more than the
  // timer. Names that match nothing exactly, such as dimension_time or owner.is_jumpingx, add no
  // row.
  const std::vector<OwnerQueryBinding> expected = {
      {23, id("is_jumping"), false},
      {23, id("owner.is_jumping_time"), true},
      {0, id("is_sneaking_time"), true},
      {0, id("owner.is_sneaking"), false},
      {7, id("is_hurt"), false},
      {7, id("is_hurt_time"), true},
      {7, id("owner.is_hurt"), false},
      {7, id("owner.is_hurt_time"), true},
      {17, id("owner.ground_speed"), false},  // numeric: "ground_speed_time" is no timer
      {21, id("is_in_ocean_time"), true},
      {22, id("dimension"), false},
  };
  EXPECT_EQ(bind_slot_owner_queries(names), expected);
}

TEST(BindSlotOwnerQueries, IsEmptyWithoutOwnerQueries) {
  EXPECT_TRUE(bind_slot_owner_queries(MolangNames{}).empty());
  // Near misses: "sneaking" lacks the "is_" and "is_sneaking_timer" runs on past "_time", so
  // neither may match.
  EXPECT_TRUE(
      bind_slot_owner_queries(compiled_names("q.anim_time + q.sneaking + q.is_sneaking_timer"))
          .empty());
}

TEST(BindOwnerQueries, FindsNothingInEmptyTables) {
  const std::vector<std::string> parameters = {"a", "b"};
  const QueryBindings bindings = bind_owner_queries(MolangNames{}, parameters);
  // The sizes are checked first, as the loops below would also pass over tables with no entries.
  ASSERT_EQ(bindings.layout.size() + bindings.owner.size() + bindings.timers.size(), 21u + 46u);
  for (const auto& entry : bindings.layout) EXPECT_FALSE(entry);
  for (const auto& entry : bindings.owner) EXPECT_FALSE(entry);
  for (const auto& entry : bindings.timers) EXPECT_FALSE(entry);
  EXPECT_TRUE(bindings.parameters.empty());
}

TEST(BindOwnerQueries, BindsLayoutOwnerAndTimerQueriesByPlainName) {
  const MolangNames names = compiled_names(
      "q.width + q.variant_param + q.glyph_x + q.is_sneaking + q.owner.is_sprinting"
      " + q.is_hurt_time + q.ground_speed_time + q.dimension + q.is_in_ocean_time");
  const auto id = [&](std::string_view name) { return query_id(names, name); };
  const QueryBindings bindings = bind_owner_queries(names, {});

  for (std::size_t i = 0; i < kNameplateLayoutQueryCount; ++i) {
    SCOPED_TRACE(kNameplateLayoutQueries[i]);
    const std::string_view name = kNameplateLayoutQueries[i];
    const bool used = name == "width" || name == "variant_param" || name == "glyph_x";
    // An assertion, so that the test stops before an empty entry is dereferenced.
    ASSERT_EQ(bindings.layout[i].has_value(), used);
    if (used) {
      EXPECT_EQ(*bindings.layout[i], id(name));
    }
  }
  // The loop above takes its names from this same array and would not notice a new order, so three
  // positions are pinned here.
  EXPECT_EQ(kNameplateLayoutQueries[0], "width");
  EXPECT_EQ(kNameplateLayoutQueries[18], "glyph_x");
  EXPECT_EQ(kNameplateLayoutQueries[20], "variant_param");

  for (std::size_t j = 0; j < kOwnerQueryCount; ++j) {
    SCOPED_TRACE(kOwnerQueries[j].name);
    const bool owner_used = j == 0 || j == 22;  // the prefixed is_sprinting does not count
    ASSERT_EQ(bindings.owner[j].has_value(), owner_used);
    if (owner_used) {
      EXPECT_EQ(*bindings.owner[j], id(kOwnerQueries[j].name));
    }
    // Index 7 is is_hurt and 21 is is_in_ocean. Only their timers are used, so a timer must bind
    // while the owner entry of the same index stays empty.
    const bool timer_used = j == 7 || j == 21;  // ground_speed has no timer
    ASSERT_EQ(bindings.timers[j].has_value(), timer_used);
    if (timer_used) {
      EXPECT_EQ(*bindings.timers[j], id(std::string(kOwnerQueries[j].name) + "_time"));
    }
  }
}

TEST(BindOwnerQueries, PacksUsedParametersWithTheirPositions) {
  MolangNames names;
  const auto string_id = [&](std::string_view text) {
    return *names.intern(MolangNameTable::kStrings, text);
  };
  // Interned although no parameter has this name, so it must not turn up in the result. "b" gets
  // its id before "a", which shows that the result follows the parameters and not the ids.
  string_id("unused");
  const std::uint32_t b = string_id("b");
  const std::uint32_t a = string_id("a");
  EXPECT_EQ(string_id("a"), a);  // a literal written twice is one string

  const std::vector<std::string> parameters = {"a", "missing", "b", "a", "A"};
  const QueryBindings bindings = bind_owner_queries(names, parameters);
  // Each word holds the string id in its low 16 bits and the parameter's position above them: "b"
  // at position 2 gives b + 2 * 65536. "missing" and "A" are not interned and are left out, yet
  // they still count as positions. "a" is listed twice and gets a word for each place.
  EXPECT_EQ(bindings.parameters, (std::vector<std::uint32_t>{a, b + 2 * 65536, a + 3 * 65536}));
  for (const auto& entry : bindings.layout) EXPECT_FALSE(entry);  // no queries at all
}

TEST(BindOwnerQueries, SkipsParametersPastTheLastPositionAWordHolds) {
  MolangNames names;
  const std::uint32_t id = *names.intern(MolangNameTable::kStrings, "late");
  // One more than can be bound, with "late" at the last position that fits and at the first that
  // does not. Only the former gives a word: position 65535 in the high half is 0xFFFF0000.
  std::vector<std::string> parameters(kMostBoundParameters + 1);
  parameters[kMostBoundParameters - 1] = "late";
  parameters[kMostBoundParameters] = "late";
  const QueryBindings bindings = bind_owner_queries(names, parameters);
  EXPECT_EQ(bindings.parameters, (std::vector<std::uint32_t>{id + 0xFFFF0000u}));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
