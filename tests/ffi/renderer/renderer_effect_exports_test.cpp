// The effect exports of a renderer: the event copies, the geometry's count-then-fill protocol,
// ring sampling and breaking, effect textures, firing named effects, effect colours and the
// deterministic ids.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/scene/particle_bundle.hpp"
#include "ffi/renderer_fixture.hpp"
#include "scene/frame/frame_clock.hpp"
#include "wearer/record_store.hpp"

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

using RendererEffects = RendererFixture;

// Marks output words that a call must leave alone. The events put in the scene hold only small
// numbers, so none can be mistaken for it.
constexpr std::uint32_t kSentinel = 0xDEADBEEFu;
// The same for floats. It is negative, so it can't pass for an event float, a texture number or a
// colour channel.
constexpr float kFloatSentinel = -7.5f;

// A camera at the origin looking down -z: right +x, up +y, no origin shift.
constexpr std::array<float, 12> kView{0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0};

// Three events, word w and float f of event i holding 100 i + w and 100 i + f.
void put_three_events(Scene& scene) {
  // Each value tells its event and its place in it: word 3 of event 2 is 203. A copy from the
  // wrong event or offset therefore shows up as a wrong number.
  for (std::uint32_t i = 0; i < 3; ++i) {
    for (std::uint32_t w = 0; w < kEffectEventWords; ++w) {
      scene.effect_event_words.push_back(100 * i + w);
    }
    for (std::uint32_t f = 0; f < kEffectEventFloats; ++f) {
      scene.effect_event_floats.push_back(static_cast<float>(100 * i + f));
    }
  }
}

TEST_F(RendererEffects, EventCopiesTakeWholeEventsAndAlwaysCountAll) {
  EXPECT_EQ(renderer_effect_events(renderer(), nullptr, 0), 0);
  // With no events there is nothing to copy, so even a buffer with room keeps its content.
  std::array<std::uint32_t, 1> untouched{kSentinel};
  EXPECT_EQ(renderer_effect_events(renderer(), untouched.data(), 1), 0);
  EXPECT_EQ(untouched[0], kSentinel);

  put_three_events(scene_);
  // An event is 6 words and only whole events are copied: a capacity of 17 holds 17 / 6 = 2
  // events, so 12 words are written and the last 5 stay as they were. The return value is 3 in
  // every row, which tells the host how much room it needs.
  const struct {
    std::uint32_t capacity;
    std::size_t copied;
  } words[] = {{0, 0}, {5, 0}, {6, 6}, {17, 12}, {18, 18}, {19, 18}, {40, 18}};
  for (const auto& c : words) {
    SCOPED_TRACE(c.capacity);
    std::vector<std::uint32_t> out(c.capacity, kSentinel);
    EXPECT_EQ(renderer_effect_events(renderer(), out.data(), c.capacity), 3);
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i], i < c.copied ? scene_.effect_event_words[i] : kSentinel) << i;
    }
  }
  // A null buffer is no error even with a capacity given; the call then only counts.
  EXPECT_EQ(renderer_effect_events(renderer(), nullptr, 17), 3);

  // An event has 5 floats, so a capacity of 14 takes 2 events, 10 floats, and leaves 4 untouched.
  const struct {
    std::uint32_t capacity;
    std::size_t copied;
  } floats[] = {{4, 0}, {5, 5}, {14, 10}, {15, 15}, {16, 15}};
  for (const auto& c : floats) {
    SCOPED_TRACE(c.capacity);
    std::vector<float> out(c.capacity, kFloatSentinel);
    EXPECT_EQ(renderer_effect_event_floats(renderer(), out.data(), c.capacity), 3);
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i], i < c.copied ? scene_.effect_event_floats[i] : kFloatSentinel) << i;
    }
  }
  EXPECT_EQ(renderer_effect_event_floats(renderer(), nullptr, 15), 3);
  EXPECT_TRUE(error().empty());
}

TEST_F(RendererEffects, GeometryAndSamplingRefuseABadViewOrOutBeforeTouchingTheRings) {
  // With an item loaded and a frame posed there is something to sample, so the flag staying false
  // below is due to the refusal.
  load_item(2);
  ASSERT_EQ(renderer_pose_f64(renderer(), 1.0), 0);
  // Room for one quad of 27 floats.
  std::array<float, 27> out{};
  const struct {
    const char* label;
    const float* view;
    std::uint32_t view_len;
    float* out;
    std::uint32_t out_len;
    std::string message;
  } cases[] = {
      {"null view", nullptr, 12, out.data(), 27, "view is null with a length of 12"},
      {"empty view", nullptr, 0, out.data(), 27, "view holds 0 floats, not 12"},
      {"short view", kView.data(), 11, out.data(), 27, "view holds 11 floats, not 12"},
      {"long view", kView.data(), 13, out.data(), 27, "view holds 13 floats, not 12"},
      {"null out", kView.data(), 12, nullptr, 5, "out is null with a length of 5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Cleared before each call, so the message compared below can't be left over from the one
    // before.
    scene_.error_text.clear();
    EXPECT_EQ(renderer_effect_geometry(renderer(), c.view, c.view_len, c.out, c.out_len),
              BRISKLUME_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(error(), c.message);
    // The arguments are checked first. Sampling before refusing would use up the frame's one
    // sampling on a view that was turned down.
    EXPECT_FALSE(scene_.rings_sampled);
    if (c.out == nullptr) continue;  // the view alone is the sampling's argument
    scene_.error_text.clear();
    EXPECT_EQ(renderer_sample_effect_rings(renderer(), c.view, c.view_len),
              BRISKLUME_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(error(), c.message);
    EXPECT_FALSE(scene_.rings_sampled);
  }
}

// The item's particles fired on the host's own player, a few frames on. The item's controllers
// keep state for a wearer only while the slot plays.
class RendererEffectFrames : public RendererEffects {
 protected:
  void SetUp() override {
    load_item(2);
    renderer_play(renderer(), 2, 0.0f);
    constexpr std::string_view kFlurry = "flurry";
    // Each frame fires before it poses, so that the pose finds the request waiting. Ten frames run
    // from 1.0 to 1.45 seconds in steps of 0.05. A failed ASSERT in SetUp keeps the test body from
    // running, so the tests may rely on the effects being there.
    for (int frame = 0; frame < 10; ++frame) {
      ASSERT_EQ(renderer_fire_effect(renderer(), kHostWearerId, name_bytes(kFlurry),
                                     name_length(kFlurry)),
                1);
      ASSERT_EQ(renderer_pose_f64(renderer(), 1.0 + 0.05 * frame), 0);
    }
  }
};

TEST_F(RendererEffectFrames, RingsAreSampledOncePerFrame) {
  ASSERT_FALSE(scene_.rings_sampled);
  EXPECT_EQ(renderer_sample_effect_rings(renderer(), kView.data(), 12), 0);
  EXPECT_TRUE(scene_.rings_sampled);
  // A second sampling in the frame, here with a view that would shift every ring, does nothing.
  WearerTable& table = *scene_.wearers.tables.at(scene_.slots[2].wearer_table.index);
  const std::vector<float> rows = table.float_area;
  std::array<float, 12> shifted = kView;
  // The view holds position, right, up and origin shift, three floats each, so index 9 is the x of
  // the shift.
  shifted[9] = 100.0f;
  EXPECT_EQ(renderer_sample_effect_rings(renderer(), shifted.data(), 12), 0);
  // Geometry samples the rings itself when the frame hasn't been sampled yet. Here the flag is set
  // already, so the shifted view must not reach them either. Only success matters, not the count.
  EXPECT_EQ(renderer_effect_geometry(renderer(), shifted.data(), 12, nullptr, 0) >= 0, true);
  EXPECT_EQ(table.float_area, rows);
  EXPECT_TRUE(error().empty());

  ASSERT_EQ(renderer_pose_f64(renderer(), 2.0), 0);
  // Posing starts a new frame and clears the flag.
  EXPECT_FALSE(scene_.rings_sampled);
  // The next frame samples again, and the same shift now moves the rings.
  const std::vector<float> before = table.float_area;
  EXPECT_EQ(renderer_sample_effect_rings(renderer(), shifted.data(), 12), 0);
  EXPECT_NE(table.float_area, before);
}

TEST_F(RendererEffectFrames, CountsFirstThenFillsABufferOfTheRightSize) {
  const std::int32_t quads = renderer_effect_geometry(renderer(), kView.data(), 12, nullptr, 0);
  // This has to stop the test: with 0 quads, needed - 1 below would wrap to the largest size_t.
  ASSERT_GT(quads, 0) << error();

  const std::size_t needed = 27 * static_cast<std::size_t>(quads);
  // One float too few. The call refuses the whole frame rather than filling the quads that fit,
  // and its message gives the size needed.
  std::vector<float> out(needed - 1, kFloatSentinel);
  EXPECT_EQ(renderer_effect_geometry(renderer(), kView.data(), 12, out.data(),
                                     static_cast<std::uint32_t>(out.size())),
            BRISKLUME_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(error(), "out holds " + std::to_string(needed - 1) + " floats, the frame needs " +
                         std::to_string(needed));

  scene_.error_text.clear();
  // Five floats more than needed, to show that a larger buffer is accepted and that writing stops
  // after the last quad.
  out.assign(needed + 5, kFloatSentinel);
  EXPECT_EQ(renderer_effect_geometry(renderer(), kView.data(), 12, out.data(),
                                     static_cast<std::uint32_t>(out.size())),
            quads);
  const std::int32_t textures = renderer_effect_texture_count(renderer());
  for (std::size_t q = 0; q < static_cast<std::size_t>(quads); ++q) {
    SCOPED_TRACE(q);
    // The first of a quad's 27 floats is its texture number, stored as a float. It must be a valid
    // index for renderer_effect_texture, so it lies from 0 to the texture count less one.
    const float texture = out[27 * q];
    EXPECT_GE(texture, 0.0f);
    EXPECT_LT(texture, static_cast<float>(textures));
    EXPECT_TRUE(std::all_of(out.begin() + 27 * q, out.begin() + 27 * (q + 1),
                            [](float v) { return std::isfinite(v); }));
  }
  EXPECT_TRUE(
      std::all_of(out.begin() + needed, out.end(), [](float v) { return v == kFloatSentinel; }));
  EXPECT_TRUE(error().empty());
}

TEST_F(RendererEffects, EffectTexturesAreNumberedBySlotParticlesThenTrails) {
  EXPECT_EQ(renderer_effect_texture_count(renderer()), 0);
  EXPECT_FALSE(renderer_has_effects(renderer()));
  // A player model in slot 0 brings no effects, so loading something is not enough to change the
  // count or the flag.
  renderer_load_player(renderer(), 0, false);
  EXPECT_EQ(renderer_effect_texture_count(renderer()), 0);
  EXPECT_FALSE(renderer_has_effects(renderer()));

  load_item(2);
  load_item(5);
  EXPECT_TRUE(renderer_has_effects(renderer()));
  const EffectSet& effects = scene_.slots[2].asset->shared_bundle->effects;
  // The table below takes entry 0 of both lists and expects two textures a slot, so other counts
  // must end the test here.
  ASSERT_EQ(effects.particles.size(), 1u);
  ASSERT_EQ(effects.trails.size(), 1u);
  // Two slots with one particle and one trail texture each give 4. Slot 2 takes numbers 0 and 1,
  // and slot 5 takes 2 and 3, even though both hold the same item.
  EXPECT_EQ(renderer_effect_texture_count(renderer()), 4);

  const struct {
    std::uint32_t index;
    std::int32_t slot;
    std::string name;
  } textures[] = {{0, 2, effects.particles[0].texture},
                  {1, 2, effects.trails[0].texture},
                  {2, 5, effects.particles[0].texture},
                  {3, 5, effects.trails[0].texture}};
  for (const auto& c : textures) {
    SCOPED_TRACE(c.index);
    std::int32_t slot = -9;
    // The filler shows where writing stops: the character after the name stays a question mark, so
    // no terminating zero is added and the host must use the returned length.
    std::string name(64, '?');
    const std::int32_t length = renderer_effect_texture(
        renderer(), c.index, &slot, reinterpret_cast<std::uint8_t*>(name.data()), 64);
    EXPECT_EQ(length, static_cast<std::int32_t>(c.name.size()));
    EXPECT_EQ(slot, c.slot);
    EXPECT_EQ(name.substr(0, c.name.size()), c.name);
    EXPECT_EQ(name[c.name.size()], '?');
  }

  // A short buffer takes the first bytes; the length stays the whole name's.
  const std::string& trail = effects.trails[0].texture;
  ASSERT_GT(trail.size(), 3u);
  // Two characters longer than the capacity passed, so writing past the 3 allowed would show.
  std::array<char, 5> three{'?', '?', '?', '?', '?'};
  EXPECT_EQ(renderer_effect_texture(renderer(), 1, nullptr,
                                    reinterpret_cast<std::uint8_t*>(three.data()), 3),
            static_cast<std::int32_t>(trail.size()));
  EXPECT_EQ(std::string_view(three.data(), 5), trail.substr(0, 3) + "??");
  // Both outputs may be null, which leaves just the length.
  EXPECT_EQ(renderer_effect_texture(renderer(), 3, nullptr, nullptr, 0),
            static_cast<std::int32_t>(trail.size()));

  std::int32_t slot = -9;
  // Number 4 is the first past the end. The refusal leaves slot at -9 and sets no error text,
  // unlike the geometry call, so a host has only the status to go by.
  EXPECT_EQ(renderer_effect_texture(renderer(), 4, &slot, nullptr, 0),
            BRISKLUME_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(renderer_effect_texture(renderer(), 0xFFFFFFFFu, &slot, nullptr, 0),
            BRISKLUME_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(slot, -9);
  EXPECT_TRUE(error().empty());

  // Each load parsed its own bundle: emptying slot 2 frees the one read above.
  const auto particle_length = static_cast<std::int32_t>(effects.particles[0].texture.size());
  renderer_clear(renderer(), 2);
  EXPECT_EQ(renderer_effect_texture_count(renderer()), 2);
  // The numbers aren't tied to a slot: with slot 2 empty, slot 5 moves down from 2 and 3 to 0 and
  // 1. A host has to read the names again after a change of slots.
  EXPECT_EQ(renderer_effect_texture(renderer(), 0, &slot, nullptr, 0), particle_length);
  EXPECT_EQ(slot, 5);
}

std::size_t named_position(const Scene& scene, std::size_t slot, std::string_view name) {
  // Gives the index in the slot's named list, or the list's size when the name isn't there, which
  // callers must check.
  const std::vector<NamedEffect>& named = scene.slots[slot].asset->shared_bundle->effects.named;
  return static_cast<std::size_t>(
      std::find_if(named.begin(), named.end(),
                   [&](const NamedEffect& effect) { return effect.name == name; }) -
      named.begin());
}

TEST_F(RendererEffects, FiringQueuesOneRequestPerSlotThatNamesTheEffect) {
  load_item(2);
  load_item(5);
  constexpr std::string_view kRing = "ring";
  const std::size_t ring = named_position(scene_, 2, kRing);
  ASSERT_LT(ring, scene_.slots[2].asset->shared_bundle->effects.named.size());

  // The result says whether the name matched, not how many slots did: two requests are queued and
  // it is still 1.
  EXPECT_EQ(renderer_fire_effect(renderer(), 42, name_bytes(kRing), name_length(kRing)), 1);
  ASSERT_EQ(scene_.fired_effects.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const FiredEffect& fired = scene_.fired_effects[i];
    EXPECT_EQ(fired.wearer_id, 42u);
    EXPECT_EQ(fired.slot, i == 0 ? 2u : 5u);
    // The queued time is NaN, which equals nothing, itself included, so it can't be compared with
    // EXPECT_EQ.
    EXPECT_TRUE(std::isnan(fired.time));
    // The request stores an index into the slot's own named list, not the name. Both slots hold
    // the same item here, so the index is the same.
    EXPECT_EQ(fired.effect, ring);
  }

  // The first is the start of ring, so a match must cover the whole name. The empty name is merely
  // unknown and returns 0 like any other, without an error.
  const struct {
    const char* label;
    std::string_view name;
  } unknown[] = {{"no bundle defines it", "rin"}, {"the empty name", ""}};
  for (const auto& c : unknown) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(renderer_fire_effect(renderer(), 42, name_bytes(c.name), name_length(c.name)), 0);
    EXPECT_EQ(scene_.fired_effects.size(), 2u);
  }
  EXPECT_TRUE(error().empty());

  const struct {
    const char* label;
    const std::uint8_t* name;
    std::uint32_t length;
    std::string message;
  } refused[] = {
      {"null", nullptr, 3, "name is null with a length of 3"},
      {"not utf-8", name_bytes(kNotUtf8), name_length(kNotUtf8), "the effect name is not utf-8"}};
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(renderer_fire_effect(renderer(), 42, c.name, c.length),
              BRISKLUME_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(error(), c.message);
    // The queue still holds the two requests from the start, so a refused name adds nothing.
    EXPECT_EQ(scene_.fired_effects.size(), 2u);
  }

  // A full queue drops the request; the name still matched.
  scene_.fired_effects.resize(kMostFiredEffects);
  EXPECT_EQ(renderer_fire_effect(renderer(), 7, name_bytes(kRing), name_length(kRing)), 1);
  EXPECT_EQ(scene_.fired_effects.size(), kMostFiredEffects);
  // With one place left only the first slot's request fits.
  scene_.fired_effects.resize(kMostFiredEffects - 1);
  // Slots are served in order, so the request for slot 2 takes the last place and the one for slot
  // 5 is dropped. The result is 1 all the same and can't tell the host that something was lost.
  EXPECT_EQ(renderer_fire_effect(renderer(), 7, name_bytes(kRing), name_length(kRing)), 1);
  ASSERT_EQ(scene_.fired_effects.size(), kMostFiredEffects);
  EXPECT_EQ(scene_.fired_effects.back().wearer_id, 7u);
  EXPECT_EQ(scene_.fired_effects.back().slot, 2u);
}

// The effect colour entries in the order the table keeps them.
std::vector<EffectColors> entries(const Scene& scene) {
  return {scene.effect_colors.begin(), scene.effect_colors.end()};
}

std::vector<std::uint32_t> colorway_and_pairs(const EffectColors& entry) {
  // Flattened as has_colorway, colorway, then slot and colour for each pair, so one comparison
  // covers the entry and its length. Colorway 2 with pair 3, 0x123456 gives 1, 2, 3, 0x123456.
  std::vector<std::uint32_t> flat{entry.has_colorway, static_cast<std::uint32_t>(entry.colorway)};
  for (const CustomColor& pair : entry.pairs) {
    flat.push_back(pair.slot);
    flat.push_back(pair.rgb);
  }
  return flat;
}

TEST_F(RendererEffects, EffectColoursReplaceTheWearersEntryAndBumpThePaletteStamp) {
  const std::array<std::uint32_t, 2> slots{3, 255};
  const std::array<std::uint32_t, 2> rgb{0xFF123456u, 0x00ABCDEFu};
  ASSERT_EQ(renderer_set_effect_colors(renderer(), 9, 2, slots.data(), rgb.data(), 2), 0);
  // The count is 1, so only slot 3 is taken although the arrays hold two. Colorway -1 means none
  // and is kept as has_colorway 0 with colorway 0.
  ASSERT_EQ(renderer_set_effect_colors(renderer(), 5, -1, slots.data(), rgb.data(), 1), 0);
  ASSERT_EQ(entries(scene_).size(), 2u);
  EXPECT_EQ(entries(scene_)[0].wearer_id, 9u);
  // The top byte of 0xFF123456 is dropped, and 255 is accepted as the highest slot.
  EXPECT_EQ(colorway_and_pairs(entries(scene_)[0]),
            (std::vector<std::uint32_t>{1, 2, 3, 0x123456u, 255, 0xABCDEFu}));
  EXPECT_EQ(colorway_and_pairs(entries(scene_)[1]),
            (std::vector<std::uint32_t>{0, 0, 3, 0x123456u}));

  // Refusals leave the entries and the stamp as they were.
  const std::uint32_t stamp = scene_.palette_stamp;
  // The first slot is valid, so the refusal must come before anything is stored: half a list would
  // show in the pair count checked below.
  const std::array<std::uint32_t, 2> bad_slot{1, 256};
  const std::array<std::uint32_t, 1> minus_one{0xFFFFFFFFu};
  const struct {
    const char* label;
    std::int32_t colorway;
    const std::uint32_t* slots;
    const std::uint32_t* rgb;
    std::uint32_t count;
    std::string message;
  } refused[] = {
      {"null slots", -1, nullptr, rgb.data(), 2, "custom_slots is null with a length of 2"},
      {"null colours", -1, slots.data(), nullptr, 2, "custom_rgb is null with a length of 2"},
      {"colorway -2", -2, slots.data(), rgb.data(), 2, "no colorway -2"},
      {"colorway before slots", -3, bad_slot.data(), rgb.data(), 2, "no colorway -3"},
      {"slot 256", 0, bad_slot.data(), rgb.data(), 2, "no palette slot 256"},
      {"slot with every bit set", 0, minus_one.data(), rgb.data(), 1, "no palette slot -1"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(renderer_set_effect_colors(renderer(), 9, c.colorway, c.slots, c.rgb, c.count),
              BRISKLUME_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(error(), c.message);
    ASSERT_EQ(entries(scene_).size(), 2u);
    EXPECT_EQ(entries(scene_)[0].wearer_id, 9u);
    EXPECT_EQ(entries(scene_)[0].pairs.size(), 2u);
    // A moving stamp would announce a palette change that never happened.
    EXPECT_EQ(scene_.palette_stamp, stamp);
  }

  // With count 0 neither pointer is read; a colorway alone makes an entry at the end.
  scene_.error_text.clear();
  // Setting removes the wearer's old entry and appends the new one, so the order turns from 9, 5
  // into 5, 9. The two old pairs are gone, not merged with the new colorway.
  EXPECT_EQ(renderer_set_effect_colors(renderer(), 9, 0, nullptr, nullptr, 0), 0);
  ASSERT_EQ(entries(scene_).size(), 2u);
  EXPECT_EQ(entries(scene_)[0].wearer_id, 5u);
  EXPECT_EQ(entries(scene_)[1].wearer_id, 9u);
  EXPECT_EQ(colorway_and_pairs(entries(scene_)[1]), (std::vector<std::uint32_t>{1, 0}));
  EXPECT_GT(scene_.palette_stamp, stamp);

  // Colorway -1 without pairs only clears.
  const std::uint32_t before_clear = scene_.palette_stamp;
  EXPECT_EQ(renderer_set_effect_colors(renderer(), 5, -1, nullptr, nullptr, 0), 0);
  ASSERT_EQ(entries(scene_).size(), 1u);
  EXPECT_EQ(entries(scene_)[0].wearer_id, 9u);
  // A removal is a change of colours too, so it must move the stamp just as setting does.
  EXPECT_NE(scene_.palette_stamp, before_clear);
  EXPECT_TRUE(error().empty());
}

// A host may set a wearer's effect colours whenever it likes, after each frame for instance: the
// draw colours the wearer's quads with the colours the wearer has when drawn.
TEST_F(RendererEffects, QuadsTakeTheColoursTheWearerHasWhenDrawn) {
  constexpr std::uint64_t kOther = 7;
  constexpr std::uint32_t kBase = 0x405060u;
  // What the host does after the last frame is posed and before the geometry is read.
  enum class Change { none, set, clear, forget_other };
  struct Colours {
    // The defaults mean no colours at all, so setting a value-initialised Colours clears the
    // wearer's entry.
    std::int32_t colorway = -1;
    std::vector<std::uint32_t> rgb;  // for palette slot 0, whose base colour is kBase
  };
  struct Case {
    const char* name;
    std::optional<Colours> before;  // the frame
    Change change;                  // between the frame and the draw
    Colours after;
    std::uint32_t rgb;  // of every quad
  };
  // Where a row changes something in between, the colour expected is the later one: 0x05 at the
  // frame and 0x09 before the draw gives 0x000009. Forgetting the other wearer must leave 0x05 as
  // it was.
  const Case cases[] = {
      {"none", std::nullopt, Change::none, {}, kBase},
      {"set before the frame", Colours{-1, {0x05}}, Change::none, {}, 0x000005},
      {"set after the frame", std::nullopt, Change::set, {-1, {0x09}}, 0x000009},
      {"set again unchanged after the frame",
       Colours{-1, {0x05}},
       Change::set,
       {-1, {0x05}},
       0x000005},
      {"changed between frame and draw", Colours{-1, {0x05}}, Change::set, {-1, {0x09}}, 0x000009},
      {"removed between frame and draw", Colours{-1, {0x05}}, Change::clear, {}, kBase},
      {"a colorway set after the frame", std::nullopt, Change::set, {0, {}}, 0x000022},
      {"the colorway dropped after the frame", Colours{0, {}}, Change::set, {-1, {0x09}}, 0x000009},
      {"another wearer forgotten between", Colours{-1, {0x05}}, Change::forget_other, {}, 0x000005},
  };
  const SharedCosmeticBundle bundle = testing::tinted_particle_bundle();
  ASSERT_TRUE(bundle);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new scene for each case, so no entry, stamp or particle carries over from the row before.
    Scene scene;
    BrisklumeRenderer* renderer = renderer_of(&scene);
    // The record is filled by hand from the bundle built above instead of being parsed, and the
    // cast below passes it as the opaque handle the export takes. The cases share that one bundle.
    CosmeticAsset record;
    record.bundle = bundle;
    record.status = AssetStatus::asset;
    ASSERT_EQ(
        renderer_load_asset(renderer, 0, reinterpret_cast<const BrisklumeCosmeticAsset*>(&record)),
        0)
        << scene.error_text;
    const auto set = [&](std::uint64_t wearer, const Colours& colours) {
      // Every colour is sent for palette slot 0, the one this test compares. An ASSERT that fails
      // in here leaves only the lambda, not the test.
      const std::vector<std::uint32_t> slots(colours.rgb.size(), 0);
      ASSERT_EQ(
          renderer_set_effect_colors(renderer, wearer, colours.colorway, slots.data(),
                                     colours.rgb.data(), static_cast<std::uint32_t>(slots.size())),
          0);
    };
    // Another wearer's entry comes first, so that the host's own moves when it goes.
    set(kOther, {-1, {0x07}});
    if (c.before) set(kHostWearerId, *c.before);
    // Several frames are posed so that there are quads to draw. Any colours from before are
    // already set by now, and the change that follows comes after the last pose.
    for (int frame = 0; frame < 5; ++frame) {
      ASSERT_EQ(renderer_pose_f64(renderer, 1.0 + 0.05 * frame), 0) << scene.error_text;
    }
    if (c.change == Change::set) set(kHostWearerId, c.after);
    if (c.change == Change::clear) set(kHostWearerId, {});
    if (c.change == Change::forget_other) renderer_forget_wearer(renderer, kOther);

    const std::int32_t quads = renderer_effect_geometry(renderer, kView.data(), 12, nullptr, 0);
    // Without quads the loop over them would check nothing and the case would pass.
    ASSERT_GT(quads, 0) << scene.error_text;
    std::vector<float> out(27 * static_cast<std::size_t>(quads));
    ASSERT_EQ(renderer_effect_geometry(renderer, kView.data(), 12, out.data(),
                                       static_cast<std::uint32_t>(out.size())),
              quads);
    for (std::size_t q = 0; q < static_cast<std::size_t>(quads); ++q) {
      std::uint32_t rgb = 0;
      // Floats 2 to 4 of a quad are red, green and blue from 0 to 1. Each is scaled to 255,
      // rounded and shifted in: 0x40, 0x50 and 0x60 become 0x405060. Rounding matters, as a
      // cut-off 63.999 would give 0x3F.
      for (std::size_t channel = 2; channel < 5; ++channel) {
        rgb = rgb << 8 | static_cast<std::uint32_t>(std::lround(out[27 * q + channel] * 255.0f));
      }
      EXPECT_EQ(rgb, c.rgb) << "quad " << q;
    }
  }
}

TEST(CosmeticIds, MatchTheirPublishedValues) {
  // Fixed numbers rather than a second computation, so any change to how the ids are made fails
  // here. An event key with extra 0 equals the event wearer of the same arguments, and the pair
  // seed is the same with its first two arguments swapped.
  const struct {
    const char* label;
    std::uint64_t got;
    std::uint64_t expected;
  } cases[] = {
      {"event wearer 0,0,0", cosmetic_event_wearer(0, 0, 0), 0x37B49E8E09628F6EULL},
      {"event key without extra", cosmetic_event_key(0, 0, 0, 0), 0x37B49E8E09628F6EULL},
      {"event key extra 1", cosmetic_event_key(0, 0, 0, 1), 0x38E70E6638B4AB9CULL},
      {"actor wearer 0,0", cosmetic_actor_wearer(0, 0), 0x5FC059BFE931D94CULL},
      {"pair seed 1,2,3", cosmetic_pair_seed(1, 2, 3), 0x127669AD5A7D4ED6ULL},
      {"pair seed 2,1,3", cosmetic_pair_seed(2, 1, 3), 0x127669AD5A7D4ED6ULL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.got, c.expected);
  }
  // Every argument counts.
  EXPECT_NE(cosmetic_event_wearer(1, 0, 0), cosmetic_event_wearer(0, 0, 0));
  EXPECT_NE(cosmetic_event_wearer(0, 1, 0), cosmetic_event_wearer(0, 0, 0));
  EXPECT_NE(cosmetic_event_wearer(0, 0, 1), cosmetic_event_wearer(0, 0, 0));
  EXPECT_NE(cosmetic_actor_wearer(0, 1), cosmetic_actor_wearer(0, 0));
  EXPECT_NE(cosmetic_actor_wearer(1, 0), cosmetic_actor_wearer(0, 0));
  // The third argument and one of the pair are changed in turn; the swap above covers the other
  // side of the pair.
  EXPECT_NE(cosmetic_pair_seed(1, 2, 4), cosmetic_pair_seed(1, 2, 3));
  EXPECT_NE(cosmetic_pair_seed(1, 3, 3), cosmetic_pair_seed(1, 2, 3));
}

TEST_F(RendererEffectFrames, BreakingRingsSurvivesAFaultAndBreaksNothing) {
  EXPECT_FALSE(renderer_break_rings(renderer(), 12345));  // no row for this wearer
  // A table whose rows no longer fit its storage makes the row lookup fail its check.
  WearerTable& table = *scene_.wearers.tables.at(scene_.slots[2].wearer_table.index);
  // Only the storage is emptied, so the wearer's row is still listed but points past the end. The
  // export has to turn the failed check into a plain false with no error text, the same answer a
  // wearer without a row gets.
  table.float_area.clear();
  EXPECT_FALSE(renderer_break_rings(renderer(), kHostWearerId));
  EXPECT_TRUE(error().empty());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
