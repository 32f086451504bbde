/*
 * Checks where an emitter's particles stand on a given frame and how many can be alive at once.
 * The helpers build an emitter with one fixed lifetime and sheets that turn the frame field into
 * the particle's age, then place the particles of a single frame and hand back the packed words.
 * No state passes between calls: a test sees the same particle at another age by repeating the
 * call with the same burst, box and seed and a later frame. Tests that need varied draws ask for
 * many particles or several seeds. The ParticlePeak tests at the end compare computed bounds with
 * counts worked by hand.
 */
#include "nameplate/motion/particles.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "nameplate/motion/particle_peak.hpp"
#include "nameplate/place/corner_radii.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// The frames themselves stay default-constructed: the tests depend only on how many there are and
// on the sheet's size, which shifts a particle by half its width and height.
SpriteSheet particle_sheet(std::size_t frames, std::uint8_t width, std::uint8_t height) {
  SpriteSheet sheet;
  sheet.loaded = true;
  sheet.frames.resize(frames);
  sheet.frame_width = width;
  sheet.frame_height = height;
  return sheet;
}

// Sheet 0 has 128 frames of 0 x 0 pixels, so that in frames mode loop a particle's frame is its
// age and its position is its spawn point.
std::vector<SpriteSheet> age_sheets() {
  // The frame number wraps at 128, so it equals the age only for lifetimes up to 128; the longest
  // one used with this sheet is 100.
  return {particle_sheet(128, 0, 0)};
}

// Equal lifetime ends leave nothing to draw, so a particle is alive at ages 0 to lifetime - 1
// exactly. The rate is not switched on here; a test that wants steady slots sets has_rate itself.
EmitterLayer still_emitter(std::uint16_t lifetime) {
  EmitterLayer emitter;
  emitter.sprites = {0};
  emitter.lifetime_min = lifetime;
  emitter.lifetime_max = lifetime;
  return emitter;
}

// Layer 3 and, unless given, seed 7 are fixed, so two calls with equal arguments must give equal
// words. The list starts empty, so its size is the number of particles placed.
std::vector<ParticleWord> particles_at(const EmitterLayer& emitter,
                                       const std::vector<SpriteSheet>& sheets, std::uint64_t frame,
                                       const std::vector<ParticleBurst>& bursts = {},
                                       const SpawnBox& box = {}, std::uint64_t seed = 7) {
  std::vector<ParticleWord> words;
  spawn_frame_particles(emitter, sheets, 3, box, seed, frame, bursts, words);
  return words;
}

// A multiset drops the order of the words but keeps repeats, so three particles of age 0 compare
// as {0, 0, 0}.
std::multiset<std::uint16_t> frames_of(const std::vector<ParticleWord>& words) {
  std::multiset<std::uint16_t> frames;
  for (const ParticleWord& word : words) frames.insert(word.frame());
  return frames;
}

TEST(Particles, WordsPackSignedPositionsAndTheirFields) {
  const ParticleWord word = ParticleWord::pack(-5, -32768, 65535, 200, 17);
  // From the low end, 16 bits each: x -5 is FFFB, y -32768 is 8000, frame 65535 is FFFF; then 8
  // bits each: layer 200 is C8 and alpha 17 is 11.
  EXPECT_EQ(word.bits, 0x11C8FFFF8000FFFBULL);
  EXPECT_EQ(word.x(), -5);
  EXPECT_EQ(word.y(), -32768);
  EXPECT_EQ(word.frame(), 65535);
  EXPECT_EQ(word.layer(), 200);
  EXPECT_EQ(word.alpha(), 17);
}

TEST(Particles, SteadySlotsBeforeFrameZeroAreAliveAtOnce) {
  EmitterLayer emitter = still_emitter(10);
  emitter.has_rate = true;
  emitter.every = 3;
  struct SlotCase {
    std::uint64_t frame;
    std::multiset<std::uint16_t> ages;
  };
  // A slot at frame s has age frame - s and shows while that is below 10. At frame 1000 the slots
  // 999, 996 and 993 give ages 1, 4 and 7, while slot 990 has just reached 10 and is gone.
  const SlotCase cases[] = {
      {0, {9, 6, 3, 0}},  // slots -3..0
      {1, {7, 4, 1}},     // slots -2..0
      {2, {8, 5, 2}},    {3, {9, 6, 3, 0}}, {1000, {1, 4, 7}},
  };
  for (const SlotCase& c : cases) {
    SCOPED_TRACE(c.frame);
    const std::vector<ParticleWord> words = particles_at(emitter, age_sheets(), c.frame);
    EXPECT_EQ(frames_of(words), c.ages);
    for (const ParticleWord& word : words) {
      EXPECT_EQ(word.layer(), 3);
      EXPECT_EQ(word.alpha(), 255);
    }
  }
  emitter.every = 0;  // counts as 1
  // With a slot on each frame and a lifetime of 10, the slots 41 to 50 are alive, one particle
  // each.
  EXPECT_EQ(particles_at(emitter, age_sheets(), 50).size(), 10u);
  emitter.count = 0;
  EXPECT_TRUE(particles_at(emitter, age_sheets(), 50).empty());
}

TEST(Particles, JitterOnlyDelaysParticles) {
  // One slot at frame 0 whose 32 particles are delayed by 0..5 frames.
  EmitterLayer emitter = still_emitter(100);
  emitter.has_rate = true;
  // The slot before this one lies 1000 frames back, far beyond the lifetime of 100, so all
  // particles seen below belong to the slot at frame 0.
  emitter.every = 1000;
  emitter.jitter = 5;
  emitter.count = 32;
  std::size_t before = 0;
  for (std::uint64_t frame = 0; frame <= 6; ++frame) {
    SCOPED_TRACE(frame);
    const std::vector<ParticleWord> words = particles_at(emitter, age_sheets(), frame);
    // A delay can only lower the age. An age above the frame number would mean that a particle
    // started before its slot.
    for (const ParticleWord& word : words) EXPECT_LE(word.frame(), frame);
    // None of the particles expires within these 7 frames, so the count may only grow as delayed
    // ones appear.
    EXPECT_GE(words.size(), before);
    before = words.size();
    // At frame 0 only particles that drew a delay of 0 are visible; fewer than 32 shows that the
    // jitter is applied at all.
    if (frame == 0) {
      EXPECT_LT(words.size(), 32u);
    }
    // The largest delay is 5, so from frame 5 on the whole slot has appeared.
    if (frame >= 5) {
      EXPECT_EQ(words.size(), 32u);
    }
  }
}

TEST(Particles, BurstsLiveFromTheirFrameForTheirLifetime) {
  const EmitterLayer emitter = still_emitter(10);  // no rate: bursts only
  const std::vector<ParticleBurst> bursts = {{5, 3}, {8, 0}, {20, 2}};
  struct BurstCase {
    std::uint64_t frame;
    std::multiset<std::uint16_t> ages;
  };
  // The burst at 5 has age 14 - 5 = 9 at frame 14, the last age below the lifetime of 10, and age
  // 10 at frame 15. At frame 22 the burst at 20 has age 2.
  const BurstCase cases[] = {
      {4, {}},          // all in the future
      {5, {0, 0, 0}},   // the count-0 burst at 8 places nothing
      {14, {9, 9, 9}},  // last frame of the first burst
      {15, {}},         // expired; the one at 20 is still to come
      {22, {2, 2}},
  };
  for (const BurstCase& c : cases) {
    SCOPED_TRACE(c.frame);
    EXPECT_EQ(frames_of(particles_at(emitter, age_sheets(), c.frame, bursts)), c.ages);
  }
}

TEST(Particles, EqualBurstsDifferByTheirPlaceAndTheSeed) {
  EmitterLayer emitter = still_emitter(10);
  emitter.shape = SpawnShape::area;
  // The box has millions of positions, so two particles with different keys hardly ever land on
  // the same one, and a difference in the words shows a difference in the keys.
  const SpawnBox box{.x0 = 0, .y0 = 0, .x1 = 4000, .y1 = 4000};
  const std::vector<ParticleBurst> one = {{2, 1}};
  const std::vector<ParticleBurst> two = {{2, 1}, {2, 1}};
  const std::vector<ParticleWord> first = particles_at(emitter, age_sheets(), 3, one, box);
  const std::vector<ParticleWord> pair = particles_at(emitter, age_sheets(), 3, two, box);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(pair.size(), 2u);
  // Adding a second burst must not move the first one's particle: the draws depend on a burst's
  // place in the list, not on the list's length.
  EXPECT_EQ(pair[0], first[0]);
  EXPECT_NE(pair[1], pair[0]);
  EXPECT_EQ(particles_at(emitter, age_sheets(), 3, one, box), first);
  EXPECT_NE(particles_at(emitter, age_sheets(), 3, one, box, 8), first);
  // The layer takes part in the keys as well as in the word.
  std::vector<ParticleWord> other_layer;
  spawn_frame_particles(emitter, age_sheets(), 4, box, 7, 3, one, other_layer);
  ASSERT_EQ(other_layer.size(), 1u);
  // Only the low 32 bits, x and y, are compared. The layer field differs between 3 and 4 anyway
  // and would hide a position that ignores the layer.
  EXPECT_NE(other_layer[0].bits & 0xFFFFFFFF, first[0].bits & 0xFFFFFFFF);
}

TEST(Particles, CapCountsSteadySlotsBeforeBursts) {
  struct CapCase {
    std::uint8_t steady;  // particles per slot, two slots alive
    std::uint8_t burst;
    std::size_t expected;
    std::size_t burst_words;
  };
  // One call places at most 64 particles. With 31 per slot, 2 x 31 = 62 steady ones leave room for
  // 2 of the burst's 5.
  const CapCase cases[] = {
      {32, 10, 64, 0},  // 64 steady particles hide the burst
      {31, 5, 64, 2},   // the 65th particle is dropped
      {20, 5, 45, 5},
      {0, 255, 64, 64},
  };
  const std::vector<SpriteSheet> sheets = age_sheets();
  for (const CapCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.steady} << " + " << int{c.burst});
    EmitterLayer emitter = still_emitter(2);
    emitter.has_rate = true;
    emitter.count = c.steady;
    // Two slots are alive; the burst comes after them.
    std::vector<ParticleWord> words = particles_at(emitter, sheets, 10, {{10, c.burst}});
    EXPECT_EQ(words.size(), c.expected);
    // The same burst without the steady slots serves as the reference: its first burst_words words
    // must reappear unchanged at the end of the mixed list, so the cap drops particles from the
    // burst's end.
    EmitterLayer bursts_only = emitter;
    bursts_only.has_rate = false;
    const std::vector<ParticleWord> burst = particles_at(bursts_only, sheets, 10, {{10, c.burst}});
    // A fatal check, because the iterator arithmetic below would run past the end of a shorter
    // reference list.
    ASSERT_GE(burst.size(), c.burst_words);
    const std::vector<ParticleWord> tail(words.end() - static_cast<std::ptrdiff_t>(c.burst_words),
                                         words.end());
    EXPECT_EQ(tail, std::vector<ParticleWord>(
                        burst.begin(), burst.begin() + static_cast<std::ptrdiff_t>(c.burst_words)));
  }
}

TEST(Particles, WordsAppendToTheCallersList) {
  // The word already in the list must survive as the first entry; the two particles of the burst
  // follow it.
  std::vector<ParticleWord> words = {ParticleWord{42}};
  spawn_frame_particles(still_emitter(5), age_sheets(), 3, {}, 7, 1,
                        std::vector<ParticleBurst>{{0, 2}}, words);
  ASSERT_EQ(words.size(), 3u);
  EXPECT_EQ(words[0].bits, 42u);
}

// One particle of a burst at frame 0, seen at `age`.
ParticleWord lone_particle(const EmitterLayer& emitter, const std::vector<SpriteSheet>& sheets,
                           std::uint64_t age, const SpawnBox& box = {}) {
  const std::vector<ParticleWord> words = particles_at(emitter, sheets, age, {{0, 1}}, box);
  // A fatal assertion cannot be used in a function that returns a value, so a wrong count is only
  // recorded and the return below falls back to an empty word when there is none.
  EXPECT_EQ(words.size(), 1u);
  return words.empty() ? ParticleWord{} : words[0];
}

TEST(Particles, MotionIsClosedFormFromTheSpawnPoint) {
  struct MotionCase {
    const char* name;
    std::int32_t speed;  // x and y alike, low and high equal
    // The two members are x and y here and for the drift, whereas in velocity_x and velocity_y
    // they are the low and high end of a range. Values are in 1/256 pixel.
    FixedPair gravity;
    FixedPair drift;
    std::int32_t anchor_x;
    std::uint64_t age;
    std::int16_t x;
    std::int16_t y;
  };
  // The corner is the anchor less the 4 x 2 sprite's half sizes (2, 1), plus the offset (1, -1).
  const MotionCase cases[] = {
      {"at rest", 0, {0, 0}, {0, 0}, 100, 5, 99, 48},
      {"one pixel a frame", 256, {0, 0}, {0, 0}, 100, 5, 104, 53},
      {"drift adds to the speed, shifts round down", 256, {0, 0}, {-512, 0}, 100, 5, 94, 53},
      {"gravity", 0, {0, 256}, {0, 0}, 100, 4, 99, 56},
      {"past the 16-bit range", 0, {0, 0}, {0, 0}, 40000, 1, 32767, 48},
      {"a 32-bit sum wraps",
       256,
       {0, 0},
       {0, 0},
       std::numeric_limits<std::int32_t>::max(),
       4,
       -32768,
       52},
  };
  const std::vector<SpriteSheet> sheets = {particle_sheet(1, 4, 2)};
  for (const MotionCase& c : cases) {
    SCOPED_TRACE(c.name);
    EmitterLayer emitter = still_emitter(100);
    // Equal ends fix the drawn speed, which keeps the expected positions independent of the seed.
    emitter.velocity_x = {c.speed, c.speed};
    emitter.velocity_y = {c.speed, c.speed};
    emitter.gravity = c.gravity;
    emitter.drift = c.drift;
    emitter.offset = {1, -1};
    const ParticleWord word =
        lone_particle(emitter, sheets, c.age, SpawnBox{.anchor_x = c.anchor_x, .anchor_y = 50});
    EXPECT_EQ(word.x(), c.x);
    EXPECT_EQ(word.y(), c.y);
  }
}

TEST(Particles, RangesDrawWithinTheirBoundsOrTakeTheLowEnd) {
  struct RangeCase {
    const char* name;
    std::uint16_t lifetime_min;
    std::uint16_t lifetime_max;
    FixedPair speed;
    std::set<std::int16_t> xs;  // at age 1 from x 0, lifetime allowing
    std::size_t alive_at_4;     // of 32 particles
  };
  // The reversed lifetimes 9 and 2 leave nothing alive at age 4: the span taken from the maximum,
  // 2 frames, ends before the minimum of 9 does.
  const RangeCase cases[] = {
      {"fixed", 5, 5, {512, 512}, {2}, 32},
      {"range of speeds", 5, 5, {0, 512}, {0, 1, 2}, 32},
      {"reversed speeds give the low end", 5, 5, {512, 0}, {2}, 32},
      {"minimum above maximum gives the minimum", 9, 2, {0, 0}, {0}, 0},  // longest is max(2, 1)
      {"lifetimes 3..6", 3, 6, {0, 0}, {0}, 0},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EmitterLayer emitter = still_emitter(0);
    emitter.lifetime_min = c.lifetime_min;
    emitter.lifetime_max = c.lifetime_max;
    emitter.velocity_x = c.speed;
    std::set<std::int16_t> xs;
    // Age 1 is below each lifetime in the table, so the positions come from all 32 particles.
    for (const ParticleWord& word : particles_at(emitter, age_sheets(), 1, {{0, 32}})) {
      xs.insert(word.x());
    }
    EXPECT_EQ(xs, c.xs);
    const std::size_t alive = particles_at(emitter, age_sheets(), 4, {{0, 32}}).size();
    // How many survive here depends on the draws, so the table's alive_at_4 is not read for this
    // case and only a mixture is required.
    if (c.lifetime_min == 3) {
      EXPECT_GT(alive, 0u);   // lifetimes 5 and 6
      EXPECT_LT(alive, 32u);  // lifetimes 3 and 4
    } else {
      EXPECT_EQ(alive, c.alive_at_4);
    }
  }
}

TEST(Particles, WobbleFollowsATriangleWave) {
  struct WobbleCase {
    std::uint16_t period;
    std::vector<std::int16_t> xs;  // ages 0.. from x 0
  };
  // Period 1 (and 0, which counts 1) holds minus the amplitude.
  const WobbleCase cases[] = {
      {1, {-4, -4, -4, -4}},
      {0, {-4, -4, -4}},
  };
  for (const WobbleCase& c : cases) {
    SCOPED_TRACE(c.period);
    EmitterLayer emitter = still_emitter(50);
    emitter.has_wobble = true;
    emitter.wobble_period = c.period;
    emitter.wobble_x = 4;
    emitter.wobble_y = 2;
    for (std::size_t age = 0; age < c.xs.size(); ++age) {
      const ParticleWord word = lone_particle(emitter, age_sheets(), age);
      EXPECT_EQ(word.x(), c.xs[age]);
      // The y amplitude is 2 in both cases, so the held value is -2.
      EXPECT_EQ(word.y(), -2);
    }
  }
  // Period 4: the offsets over a period are a rotation of -4, 0, 4, 0 (tri -4, 0, 4, 0).
  EmitterLayer emitter = still_emitter(50);
  emitter.has_wobble = true;
  emitter.wobble_period = 4;
  emitter.wobble_x = 4;
  // Where in the wave a particle starts is not fixed by the test, so the four offsets are compared
  // without their order.
  std::multiset<std::int16_t> period_xs;
  for (std::uint64_t age = 0; age < 4; ++age) {
    period_xs.insert(lone_particle(emitter, age_sheets(), age).x());
    // One full period later the same particle must stand at the same offset, which the unordered
    // comparison alone would not show.
    EXPECT_EQ(lone_particle(emitter, age_sheets(), age + 4).x(),
              lone_particle(emitter, age_sheets(), age).x());
  }
  EXPECT_EQ(period_xs, (std::multiset<std::int16_t>{-4, 0, 0, 4}));
}

TEST(Particles, FadeStepsDownToItsOpacity) {
  struct FadeCase {
    const char* name;
    double after;
    std::uint8_t to;
    std::uint8_t steps;
    std::vector<std::uint8_t> alphas;  // ages 0..7 of a lifetime of 8
  };
  // The values follow step = max(1, floor(steps x (age + 1 - start) / (8 - start))) with start =
  // after x 8, from age start on. In the first case age 4 gives floor(4 x 5 / 8) = 2 and 255 -
  // floor(255 x 2 / 4) = 128. The last age reaches the final opacity in full. A start of -8 is
  // kept as it is, so the last case is already at step 2 at age 0.
  const FadeCase cases[] = {
      {"from the start to 0 in 4 steps", 0.0, 0, 4, {192, 192, 192, 128, 128, 64, 64, 0}},
      {"after half, to 100 in 2", 0.5, 100, 2, {255, 255, 255, 255, 178, 178, 178, 100}},
      {"steps 0 count 1", 0.5, 55, 0, {255, 255, 255, 255, 55, 55, 55, 55}},
      {"a start past the lifetime", 2.0, 0, 4, {255, 255, 255, 255, 255, 255, 255, 255}},
      {"a start before it", -1.0, 0, 4, {128, 128, 128, 64, 64, 64, 64, 0}},
  };
  for (const FadeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EmitterLayer emitter = still_emitter(8);
    emitter.has_fade = true;
    emitter.fade_after = c.after;
    emitter.fade_to = c.to;
    emitter.fade_steps = c.steps;
    for (std::uint64_t age = 0; age < 8; ++age) {
      EXPECT_EQ(lone_particle(emitter, age_sheets(), age).alpha(), c.alphas[age]) << age;
    }
  }
}

TEST(Particles, FramesRunOverTheChosenSheet) {
  struct FramesCase {
    const char* name;
    ParticleFrames mode;
    std::vector<std::uint16_t> sprites;
    std::vector<std::uint16_t> frames;  // ages 0..9 of a lifetime of 10
  };
  // Sheet 0: 4 frames; sheet 1: 3 frames; sheet 2: none (counts 1).
  const FramesCase cases[] = {
      {"life", ParticleFrames::life, {0}, {0, 0, 0, 1, 1, 2, 2, 2, 3, 3}},
      {"loop", ParticleFrames::loop, {0}, {0, 1, 2, 3, 0, 1, 2, 3, 0, 1}},
      {"a sheet without frames", ParticleFrames::loop, {2}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"an index past the sheets", ParticleFrames::loop, {9}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"an empty pool", ParticleFrames::life, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  const std::vector<SpriteSheet> sheets = {particle_sheet(4, 2, 2), particle_sheet(3, 2, 2),
                                           particle_sheet(0, 2, 2)};
  for (const FramesCase& c : cases) {
    SCOPED_TRACE(c.name);
    EmitterLayer emitter = still_emitter(10);
    emitter.frames = c.mode;
    emitter.sprites = c.sprites;
    for (std::uint64_t age = 0; age < 10; ++age) {
      EXPECT_EQ(lone_particle(emitter, sheets, age).frame(), c.frames[age]) << age;
    }
  }
}

TEST(Particles, APoolCountsTheFramesOfTheSheetsBeforeTheChosenOne) {
  // Pool: sheet 1 (3 frames, 6 x 2), an index past the sheets (1 frame, half sizes 0), sheet 0
  // (4 frames, 2 x 8). Each entry's frames follow the frames of the entries before it.
  const std::vector<SpriteSheet> sheets = {particle_sheet(4, 2, 8), particle_sheet(3, 6, 2)};
  EmitterLayer emitter = still_emitter(10);
  emitter.sprites = {1, 40, 0};
  // Frame and position are kept together, so a frame number from one sheet with the half sizes of
  // another is caught.
  std::set<std::pair<std::uint16_t, std::pair<int, int>>> seen;
  for (const ParticleWord& word :
       particles_at(emitter, sheets, 2, {{0, 64}}, SpawnBox{.anchor_x = 10, .anchor_y = 10})) {
    seen.insert({word.frame(), {word.x(), word.y()}});
  }
  // Age 2: frame 2 of 3, frame 0 of 1, frame 2 of 4.
  const std::set<std::pair<std::uint16_t, std::pair<int, int>>> expected = {
      {2, {7, 9}}, {3, {10, 10}}, {6, {9, 6}}};
  EXPECT_EQ(seen, expected);
}

// Collects the distinct positions at age 0, before any motion. One call places no more than 64
// particles, so wider coverage comes from further seeds, 0 to calls - 1; being fixed, they give
// the same set on each run.
std::set<std::pair<int, int>> spawn_points(const EmitterLayer& emitter, const SpawnBox& box,
                                           int calls) {
  std::set<std::pair<int, int>> points;
  for (int seed = 0; seed < calls; ++seed) {
    for (const ParticleWord& word :
         particles_at(emitter, {}, 0, {{0, 64}}, box, static_cast<std::uint64_t>(seed))) {
      points.insert({word.x(), word.y()});
    }
  }
  return points;
}

TEST(Particles, LinesAndBordersWithoutOutlineCoverTheirPositions) {
  EmitterLayer emitter = still_emitter(5);
  emitter.sprites = {};  // size 0: the word is the spawn point
  const SpawnBox box{.x0 = 2, .y0 = 3, .x1 = 12, .y1 = 7};
  struct ShapeCase {
    const char* name;
    SpawnShape shape;
    PlateEdge edge;
    std::set<std::pair<int, int>> expected;
  };
  std::set<std::pair<int, int>> top, bottom, left, right, border;
  // A line leaves out its far end: x runs from 2 to 11, not to 12. The bottom line lies on y1 = 7
  // itself, and the right one below on x1 = 12.
  for (int t = 0; t < 10; ++t) {
    top.insert({2 + t, 3});
    bottom.insert({2 + t, 7});
  }
  for (int t = 0; t < 4; ++t) {
    left.insert({2, 3 + t});
    right.insert({12, 3 + t});
  }
  // The walk: top from (x0, y0), right side from (x1, y0), bottom from (x1, y1), left side from
  // (x0, y1): 28 positions, the four far corners included.
  for (int t = 0; t < 10; ++t) border.insert({{2 + t, 3}, {12 - t, 7}});
  for (int t = 0; t < 4; ++t) border.insert({{12, 3 + t}, {2, 7 - t}});
  // 10 + 10 + 4 + 4 = 28 shows that the four walks share no position, since a set would swallow a
  // repeat.
  ASSERT_EQ(border.size(), 28u);
  const ShapeCase cases[] = {
      {"line top", SpawnShape::line, PlateEdge::top, top},
      {"line bottom", SpawnShape::line, PlateEdge::bottom, bottom},
      {"line left", SpawnShape::line, PlateEdge::left, left},
      {"line right", SpawnShape::line, PlateEdge::right, right},
      {"border", SpawnShape::border, PlateEdge::top, border},
  };
  for (const ShapeCase& c : cases) {
    SCOPED_TRACE(c.name);
    emitter.shape = c.shape;
    emitter.edge = c.edge;
    EXPECT_EQ(spawn_points(emitter, box, 8), c.expected);
  }
  // Degenerate boxes: a line of length 1 and a border of no size stay at the corner.
  emitter.shape = SpawnShape::line;
  // The edge is still top from the last case, so the line spans x1 - x0 = 0 and yet has to give
  // its corner.
  EXPECT_EQ(spawn_points(emitter, SpawnBox{.x0 = 5, .y0 = 6, .x1 = 5, .y1 = 7}, 2),
            (std::set<std::pair<int, int>>{{5, 6}}));
  emitter.shape = SpawnShape::border;
  EXPECT_EQ(spawn_points(emitter, SpawnBox{.x0 = 5, .y0 = 6, .x1 = 5, .y1 = 6}, 2),
            (std::set<std::pair<int, int>>{{5, 6}}));
}

TEST(Particles, AreaRowsKeepOutOfTheRoundedCorners) {
  EmitterLayer emitter = still_emitter(5);
  emitter.sprites = {};
  emitter.shape = SpawnShape::area;
  const std::uint32_t corners = 0x08080808;
  const SpawnBox square{.x0 = 0, .y0 = 0, .x1 = 20, .y1 = 20};
  SpawnBox rounded = square;
  rounded.corners = corners;
  const std::set<std::pair<int, int>> plain = spawn_points(emitter, square, 40);
  const std::set<std::pair<int, int>> cut = spawn_points(emitter, rounded, 40);
  // The square must produce the very corner; otherwise too few positions were drawn for the
  // rounded box to be tested there.
  EXPECT_TRUE(plain.count({0, 0}));
  bool inset_row = false;
  for (const auto& [x, y] : cut) {
    // The insets depend on the row, so each position is held against the free span of its own y:
    // from insets.left up to, but not including, 20 - insets.right.
    const CornerInsets insets = corner_insets(corners, WidePlateRect{0, 0, 20, 20}, y);
    EXPECT_GE(x, insets.left) << y;
    EXPECT_LT(x, 20 - insets.right) << y;
    inset_row = inset_row || insets.left > 0;
  }
  // Without at least one drawn row that has an inset, the bounds above would hold for a plain
  // square too.
  EXPECT_TRUE(inset_row);
  for (const auto& [x, y] : plain) {
    EXPECT_TRUE(x >= 0 && x < 20 && y >= 0 && y < 20) << x << "," << y;
  }
}

TEST(Particles, BordersWithAnOutlineUseItsPointsCentredForTheLargestFrame) {
  // Largest frame of the pool: 6 x 8 (sheets 6 x 2 and 2 x 8), so points move by (3, 4) and
  // each particle then by its own sheet's half sizes: (3, 1) for sheet 0, (1, 4) for sheet 1.
  const std::vector<SpriteSheet> sheets = {particle_sheet(1, 6, 2), particle_sheet(1, 2, 8)};
  EmitterLayer emitter = still_emitter(5);
  emitter.sprites = {0, 1};
  emitter.shape = SpawnShape::border;
  struct OutlineCase {
    const char* name;
    std::vector<RoutePoint> points;
  };
  const OutlineCase cases[] = {
      {"no points", {}},
      {"one point", {{10, 20}}},
      {"three points", {{10, 20}, {-5, 7}, {30, 0}}},
  };
  for (const OutlineCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto route = std::make_shared<Route>();
    route->points = c.points;
    // The box lies far from the outline's points, so a particle placed along the box instead would
    // show up in the set.
    const SpawnBox box{.x0 = 100, .y0 = 100, .x1 = 200, .y1 = 200, .outline = route};
    std::set<std::pair<int, int>> expected;
    // An outline without points counts as the single point (0, 0) and does not fall back to the
    // box.
    for (const RoutePoint p : c.points.empty() ? std::vector<RoutePoint>{{0, 0}} : c.points) {
      // For the point (10, 20) this gives (10, 23) with sheet 0 and (12, 20) with sheet 1: both
      // frames are centred on the same spot, (13, 24).
      expected.insert({p.x + 3 - 3, p.y + 4 - 1});
      expected.insert({p.x + 3 - 1, p.y + 4 - 4});
    }
    std::set<std::pair<int, int>> seen;
    for (const ParticleWord& word : particles_at(emitter, sheets, 1, {{0, 64}}, box)) {
      seen.insert({word.x(), word.y()});
    }
    EXPECT_EQ(seen, expected);
  }
}

TEST(ParticlePeak, BoundsSteadyLoopScheduleAndOneShotParticles) {
  EmitterLayer steady;
  steady.has_rate = true;
  steady.every = 4;
  steady.count = 2;
  steady.jitter = 3;
  steady.lifetime_max = 10;
  EmitterLayer bursts_only;
  bursts_only.lifetime_max = 400;
  EmitterLayer short_lived;
  short_lived.lifetime_max = 10;
  EmitterLayer every_zero = steady;
  every_zero.every = 0;
  struct PeakCase {
    const char* name;
    const EmitterLayer* emitter;
    std::uint16_t loop;
    BurstPlan plan;
    std::uint32_t expected;
  };
  // Schedules count their largest alternative: 9 beats even the first one's 3 + 4. With window 0,
  // items 2 frames apart living 10 frames cover 12 firings of 7 each. In the one-shot group the
  // bursts at 0 and 5 overlap, 5 + 3 = 8, while the one at 20 comes too late; two groups make 16.
  // Jitter lengthens only the steady part: in the sum, the schedule counts ceil(10 / 5) = 2
  // firings, not ceil(13 / 5) = 3.
  const PeakCase cases[] = {
      {"steady: 2 x ceil(13 / 4)", &steady, 600, {}, 8},
      {"steady every 0 counts 1", &every_zero, 600, {}, 26},
      {"loop bursts at 0 and 300 living 400 overlap", &bursts_only, 600,
       BurstPlan{.loop = {{0, 5}, {300, 7}}}, 12},
      {"loop bursts living 10 do not", &short_lived, 600, BurstPlan{.loop = {{0, 5}, {300, 7}}}, 7},
      {"loop bursts on a loop shorter than the lifetime", &short_lived, 4,
       BurstPlan{.loop = {{0, 1}}}, 3},
      {"a schedule of two alternatives", &short_lived, 600,
       BurstPlan{.schedules = {{{{{10, 3}, {50, 4}}, {{20, 9}}, {}}, 100, 20}}}, 9},
      {"a schedule's window 0 counts 1", &short_lived, 600,
       BurstPlan{.schedules = {{{{{10, 3}, {12, 4}}}, 0, 0}}}, 12 * 7},
      {"a schedule without items adds nothing", &short_lived, 600,
       BurstPlan{.schedules = {{{{}, {}}, 1, 0}}}, 0},
      {"a one-shot group twice", &short_lived, 600,
       BurstPlan{.one_shots = {{{{20, 4}, {0, 5}, {5, 3}}, 2}}}, 16},
      {"the sum of all", &steady, 600,
       BurstPlan{.loop = {{0, 1}}, .schedules = {{{{{0, 2}}}, 5, 0}}, .one_shots = {{{{0, 1}}, 3}}},
       8 + 1 + 2 * 2 + 3},
      {"capped", &short_lived, 600, BurstPlan{.one_shots = {{{{0, 255}}, 0xFFFFFFFF}}}, 0xFFFFFFFF},
  };
  for (const PeakCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(emitter_peak_particles(*c.emitter, c.loop, c.plan), c.expected);
  }
}

TEST(ParticlePeak, PeriodicLoadCountsTheRepetitionsWithinTheLifetime) {
  const std::vector<BurstItem> loop = {{0, 5}, {300, 7}};
  struct LoadCase {
    std::int64_t longest;
    std::int64_t offset;
    std::uint64_t expected;
  };
  // A burst counts once for each age below longest that it has at the offset. At 350 the ages are
  // 350 and 50, so 5 + 7 = 12; at 599 they are 599 and 299, so only the 7 remains. With longest
  // 1200 the ages 0 and 600, and 300 and 900, count both bursts twice.
  const LoadCase cases[] = {
      {400, 0, 12},   // the one at 300 fired 300 frames ago, in the loop before
      {400, 150, 5},  // only the one at 0
      {400, 350, 12}, {400, 599, 7}, {1200, 0, 24},  // two repetitions of each
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.longest << " at " << c.offset);
    EXPECT_EQ(periodic_burst_load(loop, 600, c.longest, c.offset), c.expected);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
