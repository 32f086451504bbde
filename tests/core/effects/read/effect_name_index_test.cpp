/*
 * Tests that looking up effects, sounds and locators through an index gives the same answers as
 * searching the lists of an EffectSet from the front. A large set with repeated and late names is
 * built once per test, and the find functions serve as the reference for both EffectNameIndex and
 * the single-list NamePositions. Further tests pin exact positions and check targets that point
 * past the lists. The recurring rule is that the first of equal names wins, and that sounds and
 * locators count only up to position 65535 while named effects have no such limit.
 */
#include "effects/read/effect_name_index.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "effects/read/effect_place.hpp"
#include "model/attach_points.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Lists longer than a 16-bit position reaches, with repeated names, empty names and names that
// only appear past position 65535.
EffectSet crowded_set() {
  constexpr std::size_t kLength = 70000;
  EffectSet set;
  set.named.resize(kLength);
  set.sounds.resize(kLength);
  set.locators.resize(kLength);
  // Every position first gets a name of its own; the changes below then overwrite some of them, so
  // "n3", for example, is in no list afterwards.
  for (std::size_t i = 0; i < kLength; ++i) {
    const std::string filler = "n" + std::to_string(i);
    // The pair of numbers repeats only every 63 positions, so an alias taken from a neighbouring
    // entry differs from the expected one.
    set.named[i] = {filler, static_cast<std::uint16_t>(i % 7), static_cast<std::uint16_t>(i % 9)};
    set.sounds[i].id = filler;
    set.locators[i] = filler;
  }
  // Puts one name at the same position in all three lists, so a single lookup name can be checked
  // against each of them.
  const auto name = [&](std::size_t position, std::string text) {
    set.named[position].name = text;
    set.sounds[position].id = text;
    set.locators[position] = text;
  };
  name(3, "twice");
  name(40, "twice");
  name(5, "");
  // The explicit length keeps the zero byte and what follows it. A lookup that stopped at the zero
  // would wrongly match the plain "nul" that the tests also ask for.
  name(6, std::string("nul\0byte", 8));
  // The last position that fits 16 bits and the first that does not, side by side, to catch a
  // limit that is off by one.
  name(65535, "last_short");
  name(65536, "late");
  name(65537, "twice_late");
  name(69000, "twice_late");
  name(100, "early_late");
  name(66000, "early_late");
  // A locator named like an attach point: early it is the model locator, late the attach point.
  set.locators[7] = "tail";
  set.locators[65540] = "head";
  // Changes one list only: position 8 is still "n8" among the named effects and locators, so this
  // name must be found as a sound and as nothing else.
  set.sounds[8].id = "only_sound";
  set.named[9].name = "only_named";
  return set;
}

// The list-order answer of a place code: the first locator of that name below 65536, else the
// attach point of that name, else the entry's own place.
std::uint32_t listed_place_code(const EffectSet& set, std::optional<std::string_view> locator) {
  if (!locator) return kEntryPlace;
  // Model locators come before attach points, so a model can take over the name of an attach
  // point.
  if (const std::optional<std::uint16_t> position = find_locator(set, *locator)) {
    return AnchorKey::model_locator(*position).word;
  }
  if (const std::optional<AttachSlot> slot = parse_attach_slot(*locator)) {
    return AnchorKey::attach_point(*slot).word;
  }
  return kEntryPlace;
}

// Besides the planted names, the list asks for near misses ("twic", "twice " with a space), the
// two ends of the lists, and "feet", which no list holds and which can only be an attach point.
TEST(EffectNameIndex, AnswersAsTheListsInOrderDo) {
  const EffectSet set = crowded_set();
  const EffectNameIndex index(set);
  const std::vector<std::string> names = {"twice",
                                          "",
                                          std::string("nul\0byte", 8),
                                          std::string("nul", 3),
                                          "last_short",
                                          "late",
                                          "twice_late",
                                          "early_late",
                                          "tail",
                                          "head",
                                          "feet",
                                          "only_sound",
                                          "only_named",
                                          "n0",
                                          "n69999",
                                          "twic",
                                          "twice ",
                                          "missing"};
  for (const std::string& name : names) {
    SCOPED_TRACE("name \"" + name + "\"");
    // Compares pointers: the index must return the entry inside the set itself, not an equal copy.
    EXPECT_EQ(index.named(name), find_named_effect(set, name));
    EXPECT_EQ(index.sound(name), find_sound(set, name));
    EXPECT_EQ(index.place_code(name), listed_place_code(set, name));
    for (const EffectReferenceKind kind :
         {EffectReferenceKind::effect, EffectReferenceKind::sound}) {
      EXPECT_EQ(index.alias(name, kind), resolve_effect_alias(set, name, kind));
      // A resolved target answers the same, without the text.
      EXPECT_EQ(resolve_effect_alias(set, index.target(name, std::nullopt), kind),
                resolve_effect_alias(set, name, kind));
    }
    const EffectTarget target = index.target(name, name);
    EXPECT_EQ(target_named(set, target), find_named_effect(set, name));
    EXPECT_EQ(target_sound(set, target), find_sound(set, name));
    EXPECT_EQ(target.place, listed_place_code(set, name));
  }
  // No locator differs from an empty one: nullopt gives the entry's own place, while "" is a real
  // locator name here, at position 5.
  EXPECT_EQ(index.place_code(std::nullopt), kEntryPlace);
  EXPECT_EQ(index.target("twice", std::nullopt).place, kEntryPlace);
}

// The lists indexed alone, as the section reader asks them for every entry and trail.
TEST(EffectNameIndex, NamePositionsAnswerAsTheListsInOrderDo) {
  const EffectSet set = crowded_set();
  const NamePositions named = named_effect_positions(set);
  const NamePositions sounds = sound_positions(set);
  const NamePositions locators = locator_positions(set);
  const struct {
    std::string name;
    std::optional<std::size_t> named;
  } cases[] = {
      {"twice", 3},
      {"", 5},
      {std::string("nul\0byte", 8), 6},
      {std::string("nul", 3), std::nullopt},
      {"last_short", 65535},
      {"late", 65536},
      {"twice_late", 65537},
      {"early_late", 100},
      {"tail", std::nullopt},
      {"only_sound", std::nullopt},
      {"only_named", 9},
      {"n69999", 69999},
      {"twice ", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    EXPECT_EQ(named.first(c.name), c.named);
    const NamedEffect* listed = find_named_effect(set, c.name);
    // Turns the pointer found by the list search into a position, since NamePositions answers with
    // positions.
    EXPECT_EQ(named.first(c.name),
              listed ? std::optional<std::size_t>(listed - set.named.data()) : std::nullopt);
    // first_short answers only for positions up to 65535. "late" at 65536 is thus found by first
    // among the named effects but not here among the sounds.
    EXPECT_EQ(sounds.first_short(c.name), find_sound(set, c.name));
    EXPECT_EQ(locators.first_short(c.name), find_locator(set, c.name));
  }
  EXPECT_EQ(NamePositions().first("twice"), std::nullopt);
}

// Written out as numbers, so an error shared by the index and the list searches would still show.
// Each target lists the sound, the named effect and the place, in that order.
TEST(EffectNameIndex, KeepsTheFirstPositionOfEachName) {
  const EffectSet set = crowded_set();
  const EffectNameIndex index(set);
  const struct {
    const char* name;
    EffectTarget target;
  } cases[] = {
      {"twice", {3, 3, AnchorKey::model_locator(3).word}},
      {"", {5, 5, AnchorKey::model_locator(5).word}},
      {"last_short", {65535, 65535, AnchorKey::model_locator(65535).word}},
      // Sounds and locators first met past 65535 count as none; named effects do not.
      {"late", {kNoEffectTarget, 65536, kEntryPlace}},
      {"twice_late", {kNoEffectTarget, 65537, kEntryPlace}},
      {"early_late", {100, 100, AnchorKey::model_locator(100).word}},
      {"tail", {kNoEffectTarget, kNoEffectTarget, AnchorKey::model_locator(7).word}},
      {"head", {kNoEffectTarget, kNoEffectTarget, AnchorKey::attach_point(AttachSlot::head).word}},
      {"missing", {kNoEffectTarget, kNoEffectTarget, kEntryPlace}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(index.target(c.name, c.name), c.target) << '"' << c.name << '"';
  }
}

// A target may be used with lists shorter than its positions: a position equal to the list's
// length already names nothing.
TEST(EffectNameIndex, TargetsPastTheListsNameNothing) {
  EffectSet set;
  set.sounds.resize(2);
  set.named = {{"a", 0, 0}};
  EXPECT_EQ(target_sound(set, {1, 0, kEntryPlace}), std::optional<std::uint16_t>(1));
  EXPECT_EQ(target_sound(set, {2, 0, kEntryPlace}), std::nullopt);
  EXPECT_EQ(target_named(set, {kNoEffectTarget, 0, kEntryPlace}), &set.named[0]);
  EXPECT_EQ(target_named(set, {kNoEffectTarget, 1, kEntryPlace}), nullptr);
  EXPECT_EQ(resolve_effect_alias(set, EffectTarget{}, EffectReferenceKind::effect), std::nullopt);

  // A sound past 65535 is none even where the list is that long.
  set.sounds.resize(65537);
  // The list now has an element 65536, so a check against its length alone would accept it, and
  // cutting the position to 16 bits would turn it into sound 0.
  EXPECT_EQ(target_sound(set, {65536, 0, kEntryPlace}), std::nullopt);
  // Without a usable sound, the alias falls back to the named effect at position 0, whose two
  // numbers are both 0.
  EXPECT_EQ(resolve_effect_alias(set, {65536, 0, kEntryPlace}, EffectReferenceKind::sound),
            std::optional<std::uint32_t>(pack_entry_range(0, 0)));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
