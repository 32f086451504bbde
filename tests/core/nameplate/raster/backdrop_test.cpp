/*
 * Checks which colours a plate's backdrop can put behind its text and behind its badge, given as
 * one list for each. Most tests fill a BackdropFixture with hand-painted layers, let colors() run
 * plate_backdrop_colors on it, and compare both lists exactly. The expected lists are in ascending
 * order of their ARGB value and without repeats, not in layer or time order. The last tests paint
 * nothing and check the sampling on its own: how many frames the animations offer, which stride
 * thins them out, and which instances run together in one sample.
 */
#include "nameplate/raster/backdrop.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "nameplate/motion/plate_state.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr std::uint32_t kRed = 0xFFFF0000u;
constexpr std::uint32_t kGreen = 0xFF00FF00u;
constexpr std::uint32_t kBlue = 0xFF0000FFu;
constexpr std::uint32_t kAsset = 1;

// Static tone i of the fixture's variant.
constexpr std::uint32_t backdrop_static(std::uint32_t index) {
  // The index counts through all slots, 16 tones to a slot: slot 2, tone 3 is 2 x 16 + 3 = 35.
  return 0xFF100000u | index;
}

// Text at x 0..10, the badge box at x 20..30 (both y 0..10), the background between them at
// x 12..18. Painted layers are put in the slot map by hand for frame 0, so nothing is painted:
// a layer the backdrop should skip still has colours there, and shows up if it is not skipped.
struct BackdropFixture {
  NameplateBundle bundle;
  NameplateVariant variant;
  LayoutCacheEntry entry;
  // With a count of 0 a slot still contributes its first tone; tests raise the counts of the slots
  // they need.
  SlotToneCounts tone_counts{};
  PaintSlotMap slot;
  SharedPaintCache shared;

  BackdropFixture() {
    // A single loop frame keeps the loop at frame 0, the only frame the slot map has paintings
    // for.
    bundle.loop_frames = 1;
    std::vector<std::uint32_t> statics(kFramePaletteTones);
    for (std::uint32_t i = 0; i < statics.size(); ++i) statics[i] = backdrop_static(i);
    variant.colors.tones = std::move(statics);
    // custom_color_ref(i) picks from this list: 0 to 2 are opaque, 3 is red at alpha 128 and 4 is
    // red at alpha 0.
    bundle.colors = {kRed, kGreen, kBlue, 0x80FF0000u, 0x00FF0000u};
    entry.rects.text = {0, 0, 10, 10};
    entry.rects.badge = {20, 0, 30, 10};
    entry.rects.badge_shown = true;
    // Two pixels short of the text and of the badge, so a material over it touches neither until
    // its margins widen it.
    entry.rects.layout.background = {12, 0, 18, 10};
  }

  // Adds a layer with `content` that paints `painted` at frame 0.
  void add_layer(LayerContent content, PaintedLayer painted = {}) {
    NameplateLayer layer;
    layer.content = std::move(content);
    bundle.layers.push_back(std::move(layer));
    // Taken after the push, so it names the layer just added. The slot entry has to carry this
    // index, or the layer's painting would not be found.
    const auto index = static_cast<std::uint8_t>(bundle.layers.size() - 1);
    slot.entries.push_back(
        {{kAsset, index, 0, 0}, std::make_shared<const PaintedLayer>(std::move(painted)), 0});
  }

  BackdropColors colors() {
    const BackdropColors colors =
        plate_backdrop_colors({slot, shared, 1, kAsset}, bundle, variant, entry, tone_counts);
    // A layer not found in the slot map would be painted into the shared cache, so an empty cache
    // shows that the entries made by hand were used.
    EXPECT_TRUE(shared.entries.empty()) << "a layer was painted that the fixture did not foresee";
    return colors;
  }
};

PaintedLayer painted_rect(ColorRef color, PlateRect at) {
  PaintedLayer painted;
  // Braces reject implicit narrowing, hence the casts; the rectangles used here lie far inside 16
  // bits.
  painted.rects.push_back({color, static_cast<std::int16_t>(at.x0),
                           static_cast<std::int16_t>(at.y0), static_cast<std::int16_t>(at.x1),
                           static_cast<std::int16_t>(at.y1)});
  return painted;
}

PaintedLayer painted_strip(std::uint8_t slot, PlateRect at) {
  PaintedLayer painted;
  // A strip takes its vertical edges first and then the horizontal ones, unlike a rectangle: y0,
  // y1, x0, x1.
  painted.strips.push_back({static_cast<std::int16_t>(at.y0), static_cast<std::int16_t>(at.y1),
                            static_cast<std::int16_t>(at.x0), static_cast<std::int16_t>(at.x1), 0,
                            slot, 0});
  return painted;
}

constexpr PlateRect kOverText{2, 2, 4, 4};
constexpr PlateRect kOverBadge{22, 2, 24, 4};
// Reaches 2 pixels into the text, which ends at x 10, and 2 into the badge, which starts at x 20.
constexpr PlateRect kOverBoth{8, 2, 22, 4};

// Right and bottom edges are exclusive: a rectangle from x 10 to 20 meets the text's right edge
// and the badge's left edge and counts for neither. A translucent colour is blended to an opaque
// one before it is listed. The expected 0xFFC04040 fits a mid grey of 128: red gives 128 + 128 x
// 127 / 255, about 192 or 0xC0, and the other channels keep about 64 or 0x40.
TEST(PlateBackdropColors, SortsEachColourUnderWhatItCovers) {
  const struct {
    const char* what;
    ColorRef color;
    PlateRect at;
    bool badge_shown;
    std::vector<std::uint32_t> text;
    std::vector<std::uint32_t> badge;
  } cases[] = {
      {"behind the text", custom_color_ref(0), kOverText, true, {kRed}, {}},
      {"behind the badge", custom_color_ref(0), kOverBadge, true, {}, {kRed}},
      {"behind both", custom_color_ref(0), kOverBoth, true, {kRed}, {kRed}},
      {"a hidden badge has no list", custom_color_ref(0), kOverBoth, false, {kRed}, {}},
      {"touching edges do not overlap", custom_color_ref(0), {10, 0, 20, 10}, true, {}, {}},
      {"an empty rectangle covers nothing", custom_color_ref(0), {2, 2, 2, 4}, true, {}, {}},
      {"alpha 0 never enters", custom_color_ref(4), kOverBoth, true, {}, {}},
      {"alpha 128 over grey", custom_color_ref(3), kOverText, true, {0xFFC04040u}, {}},
      {"a palette tone", tone_color_ref(2, 3), kOverText, true, {backdrop_static(35)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a fresh fixture, since add_layer only appends and an earlier case's colour
    // would stay in the lists.
    BackdropFixture fixture;
    fixture.entry.rects.badge_shown = c.badge_shown;
    fixture.add_layer(BodyLayer{}, painted_rect(c.color, c.at));
    const BackdropColors colors = fixture.colors();
    EXPECT_EQ(colors.text, c.text);
    EXPECT_EQ(colors.badge, c.badge);
  }
}

// A strip names a palette slot and not a single tone, so the tones that slot has in use all count:
// slot 2 with 3 tones gives 32, 33 and 34.
TEST(PlateBackdropColors, AStripAddsTheTonesOfItsSlot) {
  const struct {
    const char* what;
    std::uint8_t slot;
    std::uint8_t tone_count;
    std::vector<std::uint32_t> text;
  } cases[] = {
      {"three tones", 2, 3, {backdrop_static(32), backdrop_static(33), backdrop_static(34)}},
      {"no tones: the first", 2, 0, {backdrop_static(32)}},
      {"a slot past the palette", 40, 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BackdropFixture fixture;
    // Slot 40 has no count to set, and the check keeps the test itself from writing outside the
    // palette's slots.
    if (c.slot < kPlatePaletteSlots) fixture.tone_counts[c.slot] = c.tone_count;
    fixture.add_layer(BodyLayer{}, painted_strip(c.slot, kOverText));
    EXPECT_EQ(fixture.colors().text, c.text);
  }
}

TEST(PlateBackdropColors, SkipsLayersWhosePlacementASampleCannotStandFor) {
  SpriteLayer on_path;
  on_path.path = PathSpec{};
  SpriteLayer repeated;
  repeated.repeat_edge = 0;
  SpriteLayer single;
  BackdropFixture fixture;
  // The three layers to be skipped are red and the plain sprite is green, so a red in the result
  // means that one of them was sampled.
  fixture.add_layer(EmitterLayer{}, painted_rect(custom_color_ref(0), kOverText));
  fixture.add_layer(on_path, painted_rect(custom_color_ref(0), kOverText));
  fixture.add_layer(repeated, painted_rect(custom_color_ref(0), kOverText));
  fixture.add_layer(single, painted_rect(custom_color_ref(1), kOverText));
  EXPECT_EQ(fixture.colors().text, std::vector<std::uint32_t>{kGreen});
}

// The same red rectangle at x 2..4 is seen through one constant channel per case. Opacity 128
// gives the same blend as a colour with alpha 128, x 20 moves the rectangle to 22..24 and so from
// the text to the badge, and a 0 on the visible channel removes it.
TEST(PlateBackdropColors, TakesTheLayersChannels) {
  TrackKeys opacity = std::vector<TrackKey>{{TrackKeyValue::constant, 128, 0, KeyEase::step}};
  TrackKeys moved = std::vector<TrackKey>{{TrackKeyValue::constant, 20, 0, KeyEase::step}};
  TrackKeys shown = std::vector<TrackKey>{{TrackKeyValue::constant, 0, 0, KeyEase::step}};
  const struct {
    const char* what;
    // A pointer to member lets one loop set a different channel in each case while the others keep
    // their defaults.
    TrackKeys TargetTrack::*channel;
    TrackKeys keys;
    std::vector<std::uint32_t> text;
    std::vector<std::uint32_t> badge;
  } cases[] = {
      {"half opacity", &TargetTrack::opacity, opacity, {0xFFC04040u}, {}},
      {"moved onto the badge", &TargetTrack::x, moved, {}, {kRed}},
      {"hidden", &TargetTrack::visible, shown, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BackdropFixture fixture;
    fixture.add_layer(BodyLayer{}, painted_rect(custom_color_ref(0), kOverText));
    TargetTrack track;
    track.*c.channel = c.keys;
    fixture.bundle.animations.loop.tracks = {track};
    const BackdropColors colors = fixture.colors();
    EXPECT_EQ(colors.text, c.text);
    EXPECT_EQ(colors.badge, c.badge);
  }
}

// A material counts over the background widened by its margins. The background's x 12..18 reaches
// neither box; 3 pixels more on the left and right make it 9..21, one pixel into each. Named
// colours take the place of the tone slots: the first two cases also list slot 3, yet its tones
// are not expected.
TEST(PlateBackdropColors, AMaterialAddsTheColoursItNamesOverItsRegion) {
  MaterialGraph literal;
  literal.tone_hint_colors = {kBlue, 0x80FF0000u};
  literal.tone_groups = {3};
  MaterialGraph referenced;
  referenced.tone_hint_slots = {tone_color_ref(1, 2)};
  referenced.tone_groups = {3};
  MaterialGraph slots_only;
  // Slot 3 gets two tones in use below and gives 48 and 49; slot 5 keeps a count of 0 and gives
  // just its first tone, 80.
  slots_only.tone_groups = {3, 5};
  const struct {
    const char* what;
    MaterialGraph material;
    std::vector<std::uint32_t> colors;
  } cases[] = {
      {"literal colours", literal, {0xFF0000FFu, 0xFFC04040u}},
      {"references", referenced, {backdrop_static(18)}},
      {"neither: its tone slots",
       slots_only,
       {backdrop_static(48), backdrop_static(49), backdrop_static(80)}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool with_margins : {false, true}) {
      SCOPED_TRACE(with_margins ? "margins reach both" : "no margins: between them");
      BackdropFixture fixture;
      fixture.tone_counts[3] = 2;
      MaterialGraph material = c.material;
      if (with_margins) material.margins = {3, 0, 3, 0};
      fixture.bundle.materials = {material};
      fixture.add_layer(MaterialLayer{0, false});
      fixture.add_layer(MaterialLayer{1, false});  // past the materials: skipped
      const BackdropColors colors = fixture.colors();
      const std::vector<std::uint32_t> expected =
          with_margins ? c.colors : std::vector<std::uint32_t>{};
      EXPECT_EQ(colors.text, expected);
      EXPECT_EQ(colors.badge, expected);
    }
  }
}

// The strip shows tone 0 of slot 0, which the palette tracks replace while their animation runs.
// backdrop_static(0) is still expected in both cases, because the loop is also sampled alone.
TEST(PlateBackdropColors, SamplesEveryAnimationsPalette) {
  PaletteKey first;
  first.tones = {{ToneEntryKind::literal, kRed}};
  PaletteKey second = first;
  second.tones[0].value = kGreen;
  second.frame = 1;
  PaletteKey reacting = first;
  reacting.tones[0].value = kBlue;
  const PaletteTrack keyed{0, std::vector<PaletteKey>{first, second}};
  const PaletteTrack blue{0, std::vector<PaletteKey>{reacting}};
  const struct {
    const char* what;
    void (*animate)(NameplateAnimations&, const PaletteTrack&, const PaletteTrack&);
    std::vector<std::uint32_t> text;
  } cases[] = {
      {"a one-shot over both its frames",
       [](NameplateAnimations& a, const PaletteTrack& k, const PaletteTrack&) {
         a.one_shots.resize(1);
         // Two frames reach both keys: red at frame 0 and green at frame 1.
         a.one_shots[0].animation.length = 2;
         a.one_shots[0].animation.palette_tracks = {k};
       },
       {kGreen, backdrop_static(0), kRed}},
      {"a schedule event and a reaction",
       [](NameplateAnimations& a, const PaletteTrack& k, const PaletteTrack& b) {
         a.schedules.resize(1);
         a.schedules[0].events.resize(2);
         // An event is sampled at its frame 0 only, so the red key counts and the green one at
         // frame 1 does not appear.
         a.schedules[0].events[1].animation.palette_tracks = {k};
         a.reactions.resize(1);
         a.reactions[0].animation.palette_tracks = {b};
       },
       {kBlue, backdrop_static(0), kRed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BackdropFixture fixture;
    c.animate(fixture.bundle.animations, keyed, blue);
    fixture.add_layer(BodyLayer{}, painted_strip(0, kOverText));
    EXPECT_EQ(fixture.colors().text, c.text);
  }
}

// The total is the loop's frames plus those of each source, here 1 + 8 x 600 = 4801. A reaction
// adds as many frames as the loop has, so 1 each, and an event adds 1 even when its length is 0.
TEST(PlateBackdropColors, SpreadsItsSamplesOverAllSources) {
  NameplateBundle bundle;
  bundle.loop_frames = 1;
  bundle.animations.one_shots.resize(8);
  for (NameplateOneShot& shot : bundle.animations.one_shots) shot.animation.length = 600;
  EXPECT_EQ(backdrop_source_frames(bundle), 4801u);
  bundle.animations.reactions.resize(2);
  bundle.animations.schedules.resize(1);
  bundle.animations.schedules[0].events.resize(3);
  bundle.animations.schedules[0].events[2].animation.length = 0;
  EXPECT_EQ(backdrop_source_frames(bundle), 4801u + 2 + 3);

  // The stride is the total divided by 2400, rounded up and at least 1: 2400 frames still give 1,
  // 2401 give 2 and 4801 give 3.
  const struct {
    std::uint64_t total;
    std::uint64_t stride;
  } cases[] = {{0, 1}, {1, 1}, {2400, 1}, {2401, 2}, {4800, 2}, {4801, 3}};
  for (const auto& c : cases) {
    EXPECT_EQ(backdrop_sample_stride(c.total), c.stride) << c.total;
  }
}

// Each sample as "kind:frame" per instance, the loop first.
std::vector<std::string> backdrop_samples_of(const NameplateBundle& bundle) {
  std::vector<std::string> samples;
  for_each_backdrop_sample(bundle, [&](std::span<const ActiveInstance> instances) {
    std::string sample;
    for (const ActiveInstance& instance : instances) {
      EXPECT_EQ(instance.start, 0);
      // Written as kind.index.sub_index@frame with a space after it, so "0.0.0@1 3.0.0@1 " is the
      // loop and the first one-shot, both at frame 1.
      sample += std::to_string(static_cast<int>(instance.source.kind)) + "." +
                std::to_string(instance.source.index) + "." +
                std::to_string(instance.source.sub_index) + "@" + std::to_string(instance.frame) +
                " ";
    }
    samples.push_back(sample);
  });
  return samples;
}

// The loop wraps beneath a longer source: frame 2 of the one-shot is paired with loop frame 2 mod
// 2 = 0. The comparison also fixes the order of the sources: loop, reactions, one-shots, events.
TEST(ForEachBackdropSample, PairsEachSourceWithTheLoop) {
  NameplateBundle bundle;
  bundle.loop_frames = 2;
  bundle.animations.reactions.resize(1);
  bundle.animations.one_shots.resize(1);
  bundle.animations.one_shots[0].animation.length = 3;
  bundle.animations.schedules.resize(1);
  bundle.animations.schedules[0].events.resize(2);
  bundle.animations.schedules[0].events[1].animation.length = 0;
  const std::vector<std::string> expected = {
      "0.0.0@0 ",         "0.0.0@1 ",                              // the plate
      "0.0.0@0 2.0.0@0 ", "0.0.0@1 2.0.0@1 ",                      // the reaction
      "0.0.0@0 3.0.0@0 ", "0.0.0@1 3.0.0@1 ", "0.0.0@0 3.0.0@2 ",  // the one-shot
      "0.0.0@0 1.0.0@0 ", "0.0.0@0 1.0.1@0 ",                      // the events
  };
  EXPECT_EQ(backdrop_samples_of(bundle), expected);

  bundle.loop_frames = 600;
  bundle.animations.reactions.resize(4);  // 3000 frames with the rest: every second one
  const std::vector<std::string> strided = backdrop_samples_of(bundle);
  // 600 + 4 x 600 + 3 + 2 = 3005 frames give a stride of 2. The loop and the four reactions yield
  // 300 samples each, the one-shot its frames 0 and 2, and each of the two events its single
  // frame.
  EXPECT_EQ(strided.size(), 300u * 5 + 2 + 1 + 1);
  EXPECT_EQ(strided[1], "0.0.0@2 ");
  // Index 300 is the first reaction's frame 0, so 301 is its frame 2: the stride starts over with
  // each source.
  EXPECT_EQ(strided[301], "0.0.0@2 2.0.0@2 ");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
