/*
 * Checks the small helpers that work on an EffectSet: comparing anchor keys, sizing the point
 * rings, sharing anchor slots, and finding sounds, locators and named effects by name. Slots are
 * kept in parallel vectors for keys, points and flags, where a slot number is the position in each
 * of them. Interning exists as a linear scan and as a hashed index, and the two must give the same
 * table for the same calls. Lookups return 16-bit numbers, so several tests fill a table just past
 * 65536 entries.
 */
#include "effects/read/effect_set.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/read/anchor_slots.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The low byte of the word holds the kind. An attach point keeps its index in byte 1 and a locator
// keeps its number in bytes 2 and 3, so comparing whole words would tell apart keys that mean the
// same place.
TEST(AnchorKey, ComparesOnlyTheBytesItsKindUses) {
  const AnchorKey head = AnchorKey::attach_point(AttachSlot::head);
  EXPECT_EQ(head.kind(), AnchorKind::attach_point);
  EXPECT_EQ(head.attach_index(), 2);
  EXPECT_EQ(head, AnchorKey{head.word | 0xABCD0000u});  // bytes 2..3 unused for attach points
  EXPECT_NE(head, AnchorKey::attach_point(AttachSlot::tail));

  // 300 doesn't fit in one byte, so both bytes of the locator number take part.
  const AnchorKey locator = AnchorKey::model_locator(300);
  EXPECT_EQ(locator.kind(), AnchorKind::model_locator);
  EXPECT_EQ(locator.locator_index(), 300);
  EXPECT_EQ(locator, AnchorKey{locator.word | 0x0000FF00u});  // byte 1 unused for locators
  EXPECT_NE(locator, AnchorKey::model_locator(301));
  EXPECT_NE(locator, AnchorKey{(300u << 16) | 1u});  // same id bytes, other kind

  EXPECT_EQ(AnchorKey::none(), AnchorKey{0xFFFFFF02u});
  EXPECT_EQ(EffectEntry{}.locator, AnchorKey::attach_point(AttachSlot::feet));
  EXPECT_EQ(EffectTrail{}.locator, AnchorKey::attach_point(AttachSlot::back));
}

// The expected sizes fit 20 points per second rounded up, plus 1 for a trail or 2 for particles,
// with a cap of 64. For 0.01 s that is 1 + 2 = 3 and 1 + 1 = 2; for 3.2 s a trail would need 65
// and gets 64. Negative and NaN times count as 0. Infinity and 1e30 have to be capped before
// conversion, because turning an out-of-range float into an integer is undefined.
TEST(AnchorPoints, SizeRingsForTwentySamplesASecond) {
  struct Case {
    float seconds;
    std::uint16_t particle;
    std::uint16_t trail;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {0.0f, 2, 1},   {-1.0f, 2, 1},  {nan, 2, 1},    {0.01f, 3, 2}, {1.0f, 22, 21},
      {3.0f, 62, 61}, {3.1f, 64, 63}, {3.2f, 64, 64}, {inf, 64, 64}, {1e30f, 64, 64},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(particle_anchor_points(c.seconds), c.particle) << c.seconds;
    EXPECT_EQ(trail_anchor_points(c.seconds), c.trail) << c.seconds;
  }
}

// Head is asked for three times, with 1, 22 and 11 points. The count rises to 22 and isn't lowered
// by the last call, and the particle flag stays set although that call passes 0.
TEST(AnchorSlots, SharedKeysKeepTheLargestCountAndTheUnionOfFlags) {
  EffectSet set;
  const AnchorKey head = AnchorKey::attach_point(AttachSlot::head);
  const AnchorKey tip = AnchorKey::model_locator(0);

  EXPECT_EQ(intern_anchor_slot(set, head, trail_anchor_points(0.0f), 0), 0);
  EXPECT_EQ(set.anchor_points, std::vector<std::uint16_t>({1}));
  EXPECT_EQ(set.anchor_flags, std::vector<std::uint8_t>({0}));

  EXPECT_EQ(intern_anchor_slot(set, tip, particle_anchor_points(0.0f), kAnchorServesParticles), 1);
  EXPECT_EQ(intern_anchor_slot(set, head, particle_anchor_points(1.0f), kAnchorServesParticles), 0);
  EXPECT_EQ(intern_anchor_slot(set, head, trail_anchor_points(0.5f), 0), 0);

  EXPECT_EQ(set.anchor_keys, std::vector<AnchorKey>({head, tip}));
  EXPECT_EQ(set.anchor_points, std::vector<std::uint16_t>({22, 2}));
  EXPECT_EQ(set.anchor_flags, std::vector<std::uint8_t>({kAnchorServesParticles, 1}));
  // Interning doesn't touch the gated list. The first mark brings it to the size of the table with
  // zeros elsewhere, so a reader must allow for it being empty.
  EXPECT_TRUE(set.anchor_gated.empty());

  mark_anchor_gated(set, 1);
  EXPECT_EQ(set.anchor_gated, std::vector<std::uint8_t>({0, 1}));
  mark_anchor_gated(set, 0);
  EXPECT_EQ(set.anchor_gated, std::vector<std::uint8_t>({1, 1}));
}

TEST(AnchorSlots, SlotNumbersSaturate) {
  EffectSet set;
  // The counter is 32 bits wide because a 16-bit one could never exceed 65535 and the loop
  // wouldn't end.
  for (std::uint32_t i = 0; i <= 65535; ++i) {
    set.anchor_keys.push_back(AnchorKey::model_locator(static_cast<std::uint16_t>(i)));
    set.anchor_points.push_back(1);
    set.anchor_flags.push_back(0);
  }
  // The new row lands at position 65536, which a 16-bit slot number can't express, so 65535 is
  // returned. The row is still appended, which leaves the number and the real position different.
  EXPECT_EQ(intern_anchor_slot(set, AnchorKey::attach_point(AttachSlot::tail), 5, 1), 65535);
  EXPECT_EQ(set.anchor_keys.size(), 65537u);
  EXPECT_EQ(set.anchor_points.back(), 5);
  EXPECT_EQ(set.anchor_flags.back(), 1);
}

// Interning by hash gives the slots and the table the scan gives, on one call sequence: keys
// met again, keys that differ only in bytes their kind does not use, keys of no place, and a
// table that already holds two equal keys (the first one is found).
TEST(AnchorSlots, IndexedInterningAnswersAsTheScan) {
  const AnchorKey head = AnchorKey::attach_point(AttachSlot::head);
  const AnchorKey head_with_junk{head.word | 0xAB0000u};
  const AnchorKey locator = AnchorKey::model_locator(7);
  const AnchorKey locator_with_junk{locator.word | 0x3F00u};
  const AnchorKey none_with_junk{AnchorKey::none().word | 0x12345600u};
  const AnchorKey odd_kind{0x0107u};
  const struct {
    AnchorKey key;
    std::uint16_t points;
    std::uint8_t flags;
  } calls[] = {
      {head, 3, 0},
      {locator, 2, kAnchorServesParticles},
      {head_with_junk, 9, kAnchorServesParticles},
      {AnchorKey::model_locator(8), 1, 0},
      {locator_with_junk, 1, 0},
      {AnchorKey::none(), 4, 0},
      {none_with_junk, 6, kAnchorServesParticles},
      {odd_kind, 2, 0},
      {AnchorKey{0x0307u}, 5, 0},
      {AnchorKey::attach_point(AttachSlot::feet), 64, 0},
      {head, 1, 0},
  };
  EffectSet scanned;
  const AnchorKey tail = AnchorKey::attach_point(AttachSlot::tail);
  for (const AnchorKey key : {tail, AnchorKey{tail.word | 0xFF0000u}}) {
    scanned.anchor_keys.push_back(key);
    scanned.anchor_points.push_back(1);
    scanned.anchor_flags.push_back(0);
  }
  // Copied before the index is built, so both tables start with the same two equal tail keys and
  // the index has to take in rows that were already there.
  EffectSet hashed = scanned;
  AnchorSlots slots(hashed);
  for (const auto& call : calls) {
    EXPECT_EQ(slots.intern(call.key, call.points, call.flags),
              intern_anchor_slot(scanned, call.key, call.points, call.flags))
        << std::hex << call.key.word;
  }
  EXPECT_EQ(slots.intern(tail, 2, 1), intern_anchor_slot(scanned, tail, 2, 1));
  // Raw words are compared because AnchorKey equality ignores unused bytes and would hide a table
  // that stored a different spelling of the same key.
  std::vector<std::uint32_t> scanned_words;
  std::vector<std::uint32_t> hashed_words;
  for (const AnchorKey key : scanned.anchor_keys) scanned_words.push_back(key.word);
  for (const AnchorKey key : hashed.anchor_keys) hashed_words.push_back(key.word);
  EXPECT_EQ(hashed_words, scanned_words);
  EXPECT_EQ(hashed.anchor_points, scanned.anchor_points);
  EXPECT_EQ(hashed.anchor_flags, scanned.anchor_flags);
  // Two tails, head, locators 7 and 8, none, one slot shared by the two keys of kind 7, and feet.
  EXPECT_EQ(hashed.anchor_keys.size(), 8u);
}

SoundEntry sound(std::string id) {
  SoundEntry entry;
  entry.id = std::move(id);
  return entry;
}

// "burst" is the name of a sound and of two named effects, which lets the tests see who wins.
EffectSet set_with_names() {
  EffectSet set;
  set.sounds = {sound("ding"), sound("burst")};
  set.named = {NamedEffect{"burst", 2, 5}, NamedEffect{"spark", 5, 6}, NamedEffect{"burst", 6, 7}};
  return set;
}

// A range is packed with its first entry in the low 16 bits and its end in the high 16. "burst"
// asked for as an effect gives 2 to 5, the first of the two. "spark" asked for as a sound has no
// sound of that name and falls back to the effect. Names are matched with case.
TEST(EffectAlias, PrefersASoundAndOtherwiseTheFirstNamedEffect) {
  const EffectSet set = set_with_names();
  struct Case {
    std::string name;
    EffectReferenceKind kind;
    std::optional<std::uint32_t> range;
  };
  const Case cases[] = {
      {"burst", EffectReferenceKind::effect, pack_entry_range(2, 5)},
      {"burst", EffectReferenceKind::sound, std::nullopt},  // the sound plays directly
      {"spark", EffectReferenceKind::sound, 5u | 6u << 16},
      {"ding", EffectReferenceKind::effect, std::nullopt},
      {"ding", EffectReferenceKind::sound, std::nullopt},
      {"Burst", EffectReferenceKind::effect, std::nullopt},
      {"", EffectReferenceKind::effect, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_effect_alias(set, c.name, c.kind), c.range)
        << c.name << " " << static_cast<int>(c.kind);
  }
}

TEST(EffectAlias, ASoundBeyondSixteenBitsDoesNotCount) {
  EffectSet set = set_with_names();
  // The pads fill positions 0 to 65535, so the sound "burst" sits at 65536, out of reach of a
  // 16-bit index. It counts as absent, and the alias falls back to the named effect.
  set.sounds.assign(65536, sound("pad"));
  set.sounds.push_back(sound("burst"));
  EXPECT_EQ(find_sound(set, "burst"), std::nullopt);
  EXPECT_EQ(find_sound(set, "pad"), 0);
  EXPECT_EQ(resolve_effect_alias(set, "burst", EffectReferenceKind::sound), pack_entry_range(2, 5));

  set.locators.assign(65536, "pad");
  set.locators.push_back("tip");
  // Shows that a locator within reach is still found in the same oversized list.
  set.locators[7] = "wing";
  EXPECT_EQ(find_locator(set, "tip"), std::nullopt);
  EXPECT_EQ(find_locator(set, "wing"), 7);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
