/*
 * Checks how a frame's palette is built: the variant's static colours are copied first, then
 * running palette tracks overwrite the slots they drive, by cycling the slot's statics or by
 * holding and blending keys. The palette is flat, 16 tones per slot, with a tone count and an
 * animated bit for each slot beside it. PaletteFixture holds the bundle and variant and resolves
 * into a palette filled with junk. The last tests call the tone entry resolver directly, for entry
 * kinds and for the frame at which colour programs are read.
 */
#include "nameplate/motion/frame_palette.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using Kind = AnimationSourceKind;

// Static colour i of the fixtures: distinct, opaque, and easy to read in a failure.
constexpr std::uint32_t static_tone(std::uint32_t index) {
  // The index sits in the low bits, so a failing 0xFF000025 reads as static 37, tone 5 of slot 2.
  return 0xFF000000u | index;
}

std::vector<std::uint32_t> numbered_statics(std::size_t count) {
  std::vector<std::uint32_t> colors(count);
  for (std::size_t i = 0; i < count; ++i) colors[i] = static_tone(static_cast<std::uint32_t>(i));
  return colors;
}

// A bundle whose palette slot `slot` has `tones` tones, and a variant with 512 numbered statics.
struct PaletteFixture {
  NameplateBundle bundle;
  NameplateVariant variant;
  NoProgramValues no_programs;

  explicit PaletteFixture(std::size_t slot = 1, std::size_t tones = 4) {
    bundle.palettes.slots.resize(slot + 1);
    // The slot's own colours are numbered from 0, while the variant's statics for slot 1 start at
    // 16. The two lists thus differ, and a test can tell which was read: the slot supplies the
    // tone count, the variant the colours.
    bundle.palettes.slots[slot].tones = numbered_statics(tones);
    bundle.palettes.slots[slot].ramp = numbered_statics(tones);
    variant.colors.tones = numbered_statics(kFramePaletteTones);
  }

  // Grows the list when needed, so a reference from an earlier call may dangle after a later one.
  // Use the result at once, as the tests do.
  NameplateAnimation& one_shot(std::size_t index) {
    if (bundle.animations.one_shots.size() <= index) bundle.animations.one_shots.resize(index + 1);
    return bundle.animations.one_shots[index].animation;
  }

  FramePalette resolve(std::initializer_list<ActiveInstance> instances, bool gate = true,
                       ProgramValues* programs = nullptr) {
    FramePalette palette;
    // Junk in all three members, so a tone, count or bit that the resolver leaves unwritten cannot
    // pass for a correct 0.
    palette.colors.fill(0xDEADBEEFu);
    palette.tone_counts.fill(99);
    palette.animated_slots = 0xFFFFFFFFu;
    const ColorAdapter colors{programs != nullptr ? *programs : no_programs};
    resolve_frame_palette(bundle, variant, std::vector<ActiveInstance>(instances), colors, gate,
                          palette);
    return palette;
  }
};

ActiveInstance loop_at(std::uint32_t frame) {
  return {0, frame, {Kind::loop, 0, 0}};
}
ActiveInstance one_shot_at(std::uint16_t index, std::int64_t start, std::uint32_t frame) {
  return {start, frame, {Kind::one_shot, index, 0}};
}

PaletteTrack cycle_track(std::uint8_t slot, std::uint16_t every, CycleMode mode) {
  return {slot, PaletteCycle{every, mode}};
}

// The ease governs the way into this key from the one before it, so on a first key it changes
// nothing.
PaletteKey literal_key(std::uint16_t frame, std::initializer_list<std::uint32_t> colors,
                       KeyEase ease = KeyEase::step) {
  PaletteKey key;
  key.frame = frame;
  key.ease = ease;
  for (std::uint32_t color : colors) key.tones.push_back({ToneEntryKind::literal, color});
  return key;
}

PaletteTrack key_track(std::uint8_t slot, std::vector<PaletteKey> keys) {
  return {slot, keys};
}

// The 16 tones of slot `slot`.
std::vector<std::uint32_t> slot_tones(const FramePalette& palette, std::size_t slot) {
  return {palette.colors.begin() + static_cast<std::ptrdiff_t>(slot * 16),
          palette.colors.begin() + static_cast<std::ptrdiff_t>(slot * 16 + 16)};
}

TEST(ResolveFramePalette, StartsFromTheVariantsStaticColours) {
  const struct {
    const char* what;
    std::size_t statics;
    bool gate;
  } cases[] = {{"600 statics keep 512", 600, true},
               {"20 statics leave the rest 0", 20, true},
               {"the gate closed keeps the statics under a track", 512, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PaletteFixture fixture;
    fixture.variant.colors.tones = numbered_statics(c.statics);
    // Slot 1 covers tones 16 to 31. One colour in the key fills all 16, since tones past the last
    // one repeat it.
    fixture.bundle.animations.loop.palette_tracks = {key_track(1, {literal_key(0, {0xFF112233u})})};
    const FramePalette palette = fixture.resolve({loop_at(0)}, c.gate);
    for (std::size_t i = 0; i < kFramePaletteTones; ++i) {
      // The track wins over the static wherever it applies, so with 20 statics the tones 16 to 19
      // are replaced too, and 20 to 31 are filled rather than left at 0.
      const bool animated = c.gate && i >= 16 && i < 32;
      const std::uint32_t expected =
          animated ? 0xFF112233u : (i < c.statics ? static_tone(static_cast<std::uint32_t>(i)) : 0);
      ASSERT_EQ(palette.colors[i], expected) << i;
    }
    SlotToneCounts counts{};
    // The count is 4, the slot's tones, although the key has a single colour. With the gate closed
    // both the counts and the animated bits must be cleared, not left at the junk values.
    if (c.gate) counts[1] = 4;
    EXPECT_EQ(palette.tone_counts, counts);
    EXPECT_EQ(palette.animated_slots, c.gate ? 0b10u : 0u);
  }
}

TEST(ResolveFramePalette, CyclesTheStaticTonesOfTheSlot) {
  // The shift is frame / every. Forward at 12 / 5 = 2, tone j reads static (j + 2) mod 4: 2, 3, 0,
  // 1, and tones past the fourth repeat the last. Backward by 2 looks the same with four tones, so
  // frame 15, a shift of 3, tells the directions apart: 1, 2, 3, 0 instead of 3, 0, 1, 2.
  // Ping-pong has a period of 2 * (4 - 1) = 6, so step 4 reads tone 2 and step 6 is back at 0.
  const struct {
    const char* what;
    std::size_t slot_tones;
    std::uint16_t every;
    CycleMode mode;
    std::uint32_t frame;
    std::vector<std::uint32_t> first_tones;  // static tone of slot 1 behind tones 0, 1, 2, ...
  } cases[] = {
      {"forward at frame 12", 4, 5, CycleMode::forward, 12, {2, 3, 0, 1, 1, 1}},
      {"backward at frame 12", 4, 5, CycleMode::backward, 12, {2, 3, 0, 1}},
      {"backward at frame 15", 4, 5, CycleMode::backward, 15, {1, 2, 3, 0}},
      {"ping-pong step 0", 4, 1, CycleMode::ping_pong, 0, {0}},
      {"ping-pong step 1", 4, 1, CycleMode::ping_pong, 1, {1}},
      {"ping-pong step 3", 4, 1, CycleMode::ping_pong, 3, {3}},
      {"ping-pong step 4 turns back", 4, 1, CycleMode::ping_pong, 4, {2}},
      {"ping-pong step 5", 4, 1, CycleMode::ping_pong, 5, {1}},
      {"ping-pong step 6 starts over", 4, 1, CycleMode::ping_pong, 6, {0}},
      {"every 0 stands still", 4, 0, CycleMode::forward, 12, {0, 1, 2, 3, 3}},
      {"one tone stands still", 1, 5, CycleMode::forward, 12, {0, 0}},
      {"no tones: the slot's first static everywhere", 0, 5, CycleMode::forward, 12, {0, 0, 0}},
      {"16 tones wrap within the slot", 16, 1, CycleMode::forward, 15, {15, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PaletteFixture fixture(1, c.slot_tones);
    fixture.bundle.animations.loop.palette_tracks = {cycle_track(1, c.every, c.mode)};
    const FramePalette palette = fixture.resolve({loop_at(c.frame)});
    const std::vector<std::uint32_t> tones = slot_tones(palette, 1);
    // Just the tones listed in the row are compared, so rows may stop once their point is made.
    for (std::size_t j = 0; j < c.first_tones.size(); ++j) {
      // 16 is the first static of slot 1. A cycle that ran past its slot would read 32 or above,
      // which the 16-tone row would catch.
      EXPECT_EQ(tones[j], static_tone(16 + c.first_tones[j])) << "tone " << j;
    }
    EXPECT_EQ(palette.tone_counts[1], 0) << "a cycle leaves the count at 0";
    EXPECT_EQ(palette.animated_slots, 0b10u);
  }
}

TEST(ResolveFramePalette, HoldsOrBlendsKeys) {
  constexpr std::uint32_t kRed = 0xFFFF0000u;
  constexpr std::uint32_t kBlue = 0xFF0000FFu;
  // Blends truncate: halfway from red to blue, 127.5 becomes 0x7F in both channels. The eased row
  // is at t = 2 / 8, where 3t² - 2t³ is 0.15625, or 160/1024; 255 times that is 39.8, kept as
  // 0x27. When two keys differ in length, the shorter repeats its last colour, so tone 1 still
  // blends red with blue. The count is the slot's own where it has tones, otherwise the longer
  // key's, and at least 1.
  const struct {
    const char* what;
    std::size_t slot_tones;
    std::vector<PaletteKey> keys;
    std::uint32_t frame;
    std::vector<std::uint32_t> tones;  // tones 0.. of the slot; the rest repeat the last
    std::uint8_t count;
  } cases[] = {
      {"linear midpoint",
       4,
       {literal_key(0, {kRed}), literal_key(10, {kBlue}, KeyEase::linear)},
       5,
       {0xFF7F007Fu},
       4},
      {"step holds the first key",
       4,
       {literal_key(0, {kRed}), literal_key(10, {kBlue})},
       9,
       {kRed},
       4},
      {"step reaches the second key at its frame",
       4,
       {literal_key(0, {kRed}), literal_key(10, {kBlue})},
       10,
       {kBlue},
       4},
      {"ease a quarter in: weight 160/1024",
       4,
       {literal_key(0, {0xFF000000u}), literal_key(8, {0xFF0000FFu}, KeyEase::ease)},
       2,
       {0xFF000027u},
       4},
      {"before the first key's frame: its tones, unblended",
       4,
       {literal_key(4, {kRed}), literal_key(10, {kBlue}, KeyEase::linear)},
       1,
       {kRed},
       4},
      {"past the last key: the last key",
       4,
       {literal_key(0, {kRed}), literal_key(10, {kBlue}, KeyEase::linear)},
       50,
       {kBlue},
       4},
      {"a frame past 2^31 reads as negative: the first key",
       4,
       {literal_key(0, {kRed}), literal_key(10, {kBlue}, KeyEase::step)},
       0x80000000u,
       {kRed},
       4},
      {"keys of equal frames blend to the second",
       4,
       {literal_key(3, {kRed}), literal_key(3, {kBlue}, KeyEase::linear), literal_key(9, {kRed})},
       2,
       {kBlue},
       4},
      {"a slot without tones counts the key's tones",
       0,
       {literal_key(0, {kRed, kBlue, kRed})},
       0,
       {kRed, kBlue, kRed},
       3},
      {"blending counts the longer key",
       0,
       {literal_key(0, {kRed}), literal_key(10, {kRed, kBlue}, KeyEase::linear)},
       5,
       {kRed, 0xFF7F007Fu},
       2},
      {"a key without tones gives one tone 0", 0, {literal_key(0, {})}, 0, {0}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PaletteFixture fixture(1, c.slot_tones);
    fixture.bundle.animations.loop.palette_tracks = {key_track(1, c.keys)};
    const FramePalette palette = fixture.resolve({loop_at(c.frame)});
    const std::vector<std::uint32_t> tones = slot_tones(palette, 1);
    for (std::size_t j = 0; j < 16; ++j) {
      // The min repeats the last listed colour, so the check also covers the filler up to tone 15.
      EXPECT_EQ(tones[j], c.tones[std::min(j, c.tones.size() - 1)]) << "tone " << j;
    }
    EXPECT_EQ(palette.tone_counts[1], c.count);
  }
}

TEST(ResolveFramePalette, AKeyTrackWithoutKeysKeepsTheStaticsButMarksTheSlot) {
  PaletteFixture fixture;
  fixture.bundle.animations.loop.palette_tracks = {key_track(1, {})};
  const FramePalette palette = fixture.resolve({loop_at(3)});
  // Static 16 + 5, untouched: a track without keys has no colours to give, yet its slot still
  // counts as animated.
  EXPECT_EQ(slot_tones(palette, 1)[5], static_tone(21));
  EXPECT_EQ(palette.tone_counts[1], 0);
  EXPECT_EQ(palette.animated_slots, 0b10u);
}

TEST(ResolveFramePalette, OneInstanceDrivesEachSlot) {
  constexpr std::uint32_t kLoopColor = 0xFF000001u;
  PaletteFixture fixture;
  fixture.bundle.animations.loop.palette_tracks = {key_track(1, {literal_key(0, {kLoopColor})})};
  for (std::uint32_t shot = 0; shot < 2; ++shot) {
    // Slot 40 is past the 32 slots. Besides being ignored, it must not set a wrapped bit: 40 mod
    // 32 would mark slot 8, and the check below expects bit 1 alone.
    fixture.one_shot(shot).palette_tracks = {
        key_track(40, {literal_key(0, {0xFF0000AAu})}),  // past the slots: ignored
        key_track(1, {literal_key(0, {0xFF000010u + shot})}),
        key_track(1, {literal_key(0, {0xFF0000EEu})})};  // only the first track of a slot
  }
  // Adding the shot number to 0x10 makes the colour name the winning one-shot, and 0xEE would
  // betray a slot's second track. One-shot 7 starts last of all but is past the list of two, so
  // the loop keeps the slot.
  const struct {
    const char* what;
    std::vector<ActiveInstance> instances;
    std::uint32_t color;
  } cases[] = {
      {"the loop alone", {loop_at(0)}, kLoopColor},
      {"a one-shot over the loop", {loop_at(0), one_shot_at(0, 5, 0)}, 0xFF000010u},
      {"the later started one-shot", {one_shot_at(1, 9, 0), one_shot_at(0, 5, 0)}, 0xFF000011u},
      {"the later started one-shot, listed last",
       {one_shot_at(0, 5, 0), one_shot_at(1, 9, 0)},
       0xFF000011u},
      {"a source past its list drives nothing", {loop_at(0), one_shot_at(7, 99, 0)}, kLoopColor},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FramePalette palette;
    const ColorAdapter colors{fixture.no_programs};
    resolve_frame_palette(fixture.bundle, fixture.variant, c.instances, colors, true, palette);
    EXPECT_EQ(palette.colors[16], c.color);
    EXPECT_EQ(palette.animated_slots, 0b10u);
  }
}

// Answers the program number plus the frame, and counts what it was asked.
class CountingColorPrograms final : public ProgramValues {
 public:
  // The result encodes both inputs: program 3 at frame 20 gives 3020. A wrong program or a wrong
  // frame is then visible in the colour itself.
  double program_value(std::uint32_t program, std::int32_t frame) override {
    ++calls;
    last_frame = frame;
    return program * 1000.0 + frame;
  }
  int calls = 0;
  // Starts at -1 because 0 is a real answer below, when no instance holds the program.
  std::int32_t last_frame = -1;
};

// A program entry carries no frame of its own, so the resolver searches the instances in list
// order for one whose tracks contain it, whichever slot they drive. Ranking by start time plays no
// part in that search.
TEST(ResolveToneEntries, ReadsAColourProgramAtTheFrameOfTheFirstInstanceHoldingIt) {
  PaletteFixture fixture;
  PaletteKey key;
  key.tones = {{ToneEntryKind::program, 3}};
  PaletteKey other;
  other.tones = {{ToneEntryKind::program, 4}};
  fixture.bundle.animations.loop.palette_tracks = {key_track(9, {other})};
  // The same entry sits in two one-shots on different slots, which separates the instance that
  // drives slot 1, at frame 40, from the first one listed that holds the entry, at frame 20. The
  // loop holds program 4 and must not match.
  fixture.one_shot(0).palette_tracks = {key_track(2, {key})};
  fixture.one_shot(1).palette_tracks = {key_track(1, {key})};
  const struct {
    const char* what;
    std::vector<ActiveInstance> instances;
    std::int32_t frame;
  } cases[] = {
      // One-shot 1 drives slot 1 (started later), but one-shot 0 is listed first and holds it.
      {"the first holder, not the driver",
       {loop_at(7), one_shot_at(0, 1, 20), one_shot_at(1, 5, 40)},
       20},
      {"no instance holds it", {loop_at(7)}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CountingColorPrograms programs;
    const ResolvedTones tones = resolve_tone_entries(fixture.bundle, fixture.variant, 1, key.tones,
                                                     c.instances, ColorAdapter{programs});
    ASSERT_EQ(tones.count, 1u);
    EXPECT_EQ(programs.calls, 1);
    EXPECT_EQ(programs.last_frame, c.frame);
    // The number becomes the low colour bits and the alpha is set to opaque.
    EXPECT_EQ(tones.colors[0], 0xFF000000u | static_cast<std::uint32_t>(3000 + c.frame));
  }
  CountingColorPrograms programs;
  // The same rule through the whole palette: slot 1 is driven by one-shot 1, yet its program is
  // read at frame 20.
  const FramePalette palette =
      fixture.resolve({loop_at(7), one_shot_at(0, 1, 20), one_shot_at(1, 5, 40)}, true, &programs);
  EXPECT_EQ(palette.colors[16], 0xFF000000u | 3020u);
}

TEST(ResolveToneEntries, ResolvesEachKindOfEntry) {
  PaletteFixture fixture;
  // More statics than the 512 a palette keeps: entries refer to the variant's full list, so 520
  // resolves, while 600, one past the end, gives 0.
  fixture.variant.colors.tones = numbered_statics(600);
  fixture.bundle.colors = {0xFF0A0B0Cu, 0xFF0D0E0Fu};
  // Ramps of 1, 2 and 3 colours on slots 0, 1 and 2; slot 3 has none.
  fixture.variant.colors.ramps = std::vector<std::vector<std::uint32_t>>{
      {0xFF102030u}, {0xFF000000u, 0xFF0000FFu}, {0xFF000000u, 0xFF0000FFu, 0xFFFF00FFu}};
  // The references come from the ref builders or are bare static indices; a static is slot * 16 +
  // tone, so slot 2, tone 5 is 37.
  const auto ref = [](std::uint32_t value) { return ToneEntry{ToneEntryKind::reference, value}; };
  // A ramp reference names a slot, a step and the number of steps; the position is step / (steps -
  // 1) along the ramp. Step 1 of 3 is halfway between two colours. On three colours, step 3 of 5
  // is 0.75 of the way, halfway through the second half: 0xFF7F00FF. Step 9 of 3 stops at the end,
  // and a single step gives the first colour without dividing by zero. A base entry ignores its
  // value, 77, and goes by its position in the list.
  const struct {
    const char* what;
    ToneEntry entry;
    std::uint32_t color;
  } cases[] = {
      {"a literal", {ToneEntryKind::literal, 0x80123456u}, 0x80123456u},
      {"a static tone", ref(tone_color_ref(2, 5)), static_tone(37)},
      {"a static past 512 within the list", ref(520), static_tone(520)},
      {"a static past the list", ref(600), 0},
      {"a literal colour", ref(custom_color_ref(1)), 0xFF0D0E0Fu},
      {"a literal past the table", ref(custom_color_ref(2)), 0},
      {"one-colour ramp", ref(ramp_sample_ref(0, 3, 5)), 0xFF102030u},
      {"two-colour ramp, middle", ref(ramp_sample_ref(1, 1, 3)), 0xFF00007Fu},
      {"two-colour ramp, end", ref(ramp_sample_ref(1, 9, 3)), 0xFF0000FFu},
      {"three-colour ramp, first half", ref(ramp_sample_ref(2, 1, 5)), 0xFF00007Fu},
      {"three-colour ramp, second half", ref(ramp_sample_ref(2, 3, 5)), 0xFF7F00FFu},
      {"a ramp of one step", ref(ramp_sample_ref(2, 3, 1)), 0xFF000000u},
      {"no ramp: the slot's first static", ref(ramp_sample_ref(3, 1, 3)), static_tone(48)},
      {"the slot's own tone", {ToneEntryKind::base, 77}, static_tone(16 + 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Entry 1 of slot 1: a base entry reads static 16 + 1.
    const std::vector<ToneEntry> entries = {{ToneEntryKind::literal, 0}, c.entry};
    const ResolvedTones tones = resolve_tone_entries(fixture.bundle, fixture.variant, 1, entries,
                                                     {}, ColorAdapter{fixture.no_programs});
    ASSERT_EQ(tones.count, 2u);
    EXPECT_EQ(tones.colors[1], c.color);
  }
}

TEST(ResolveToneEntries, KeepsTheFirstSixteenEntries) {
  PaletteFixture fixture;
  std::vector<ToneEntry> entries(20, {ToneEntryKind::base, 0});
  // In slot 31 the sixteenth entry reads static 31 * 16 + 15 = 511, the last one. A seventeenth
  // would already lie past the statics and past the 16 tones a slot has room for.
  const ResolvedTones tones = resolve_tone_entries(fixture.bundle, fixture.variant, 31, entries, {},
                                                   ColorAdapter{fixture.no_programs});
  EXPECT_EQ(tones.count, 16u);
  EXPECT_EQ(tones.colors[15], static_tone(511));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
