/*
 * Draws a particle effect from one fixture and inspects the floats that come out, 27 per quad. A
 * test adjusts the effect or its entry, writes the start and stop times with start(), then calls
 * draw(), which runs the drawing code twice: once to count the quads and once to fill a buffer of
 * that size. The wearer's clock stands at 10 s, so an instance's age is 10 minus its start. The
 * motion test goes around the fixture and compares particle_motion_offset with a numerical
 * integration.
 */
#include "effects/draw/particle_quads.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "effects/read/effect_molang.hpp"
#include "issues/issue_report.hpp"
#include "molang/eval.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr float kBlock = 1.0f / 16.0f;  // a matrix column of scale 1
constexpr float kInf = std::numeric_limits<float>::infinity();

// Compiles an expression for the tests that need one evaluated per particle; fixed numbers use
// constant_program instead. A failed compile is reported together with its text.
MolangProgram molang(std::string_view text) {
  IssueReport report(true);
  EffectReadContext context(report);
  MolangCompileResult result = compile_effect_molang(context, text);
  EXPECT_TRUE(result) << text;
  return result.program();
}

// A local-space particle effect with one entry: a still point particle of a 1 s lifetime
// bound, drawn for a wearer whose anchors all sit at `origin` with scale 1.
struct ParticleFixture {
  ParticleFixture() {
    ParticleEffect effect;
    effect.texture = "textures/spark.png";
    effect.size = {constant_program(0.5f), constant_program(0.25f)};
    effect.lifetime_value = constant_program(1.0f);
    effect.lifetime_bound = 1.0f;
    // With speed, drag and acceleration at 0 a particle stays where it spawned, so the centre of
    // its quad is its spawn place at whatever age it is drawn.
    DynamicMotion still;
    still.speed = constant_program(0.0f);
    still.drag = constant_program(0.0f);
    still.acceleration = {constant_program(0), constant_program(0), constant_program(0)};
    effect.motion = still;
    set.particles.push_back(std::move(effect));
    EffectEntry entry;
    entry.has_particle = 1;
    entry.lifetime = EmitterLifetimeOnce{100.0f};
    set.emitters.push_back(entry);
    // start() fills the first three floats; the others keep their NaN.
    state.assign(6, std::numeric_limits<float>::quiet_NaN());
    // The last number of each row is the translation, which puts the anchor at (2, 3, 4). Tests
    // subtract that point to get positions relative to the emitter.
    wearer.root = {kBlock, 0, 0, 2, 0, kBlock, 0, 3, 0, 0, kBlock, 4};
    wearer.now = 10.0f;
    wearer.origin = 100.0;
    // The seed is fixed, so repeated runs draw the same random values and the exact comparisons
    // hold.
    wearer.seed = 77;
  }
  ParticleEffect& effect() { return set.particles[0]; }
  EffectEntry& entry() { return set.emitters[0]; }
  // Writes three floats and so needs `state` to hold at least that many. An infinite stop means
  // that the instance has no end.
  void start(float start, float stop = kInf) {
    state[0] = start;
    state[1] = stop;
    state[2] = -kInf;
  }
  std::vector<float> draw() {
    // The state is handed over on each draw because a test may have rewritten or resized it since
    // the last one.
    wearer.effect_state = state;
    // This sink has no storage and just counts, which gives the exact size for the buffer of the
    // second pass.
    EffectQuadSink counter({}, true);
    draw_particle_effect({set, 0, 5, wearer, view}, counter, scratch);
    std::vector<float> out(counter.count() * kEffectQuadFloats);
    EffectQuadSink sink(out, false);
    draw_particle_effect({set, 0, 5, wearer, view}, sink, scratch);
    // Both passes must see the same particles; if they differed, `out` would have the wrong size
    // for what was drawn.
    EXPECT_EQ(sink.count(), counter.count());
    return out;
  }
  static std::size_t quads(const std::vector<float>& out) { return out.size() / kEffectQuadFloats; }
  // The centre of quad q (camera-relative, the camera at the origin).
  static Vec3 centre(const std::vector<float>& out, std::size_t q) {
    // A quad is 6 leading floats, four corners of x, y, z, u, v, and one closing float: 6 + 4 * 5
    // + 1 = 27. Ten floats past corner A is corner C, diagonally opposite, so their midpoint is
    // the centre.
    const float* a = out.data() + q * kEffectQuadFloats + 6;
    const float* c = a + 10;
    return {(a[0] + c[0]) / 2, (a[1] + c[1]) / 2, (a[2] + c[2]) / 2};
  }

  EffectSet set;
  std::vector<float> state;
  EffectWearer wearer;
  EffectView view;
  MolangScope scratch;
};

TEST(ParticleQuads, SteadyRateDrawsTheParticlesOfTheLastLifetime) {
  struct Case {
    const char* name;
    std::uint32_t max_particles;
    std::size_t low, high;
  };
  // Ten a second with a 1 s lifetime leaves about 10 alive. The range allows one either way,
  // because particles at the edge of their lifetime may or may not count. The limit of 5 scales
  // the same range down to 4 to 6.
  for (const Case& c : {Case{"rate 10", 100, 9, 11}, Case{"held to 5 alive", 5, 4, 6}}) {
    ParticleFixture f;
    f.entry().spawn_mode = SpawnMode::steady;
    f.entry().count_or_rate = CountOrRate::of_rate(10.0f);
    f.entry().max_particles = c.max_particles;
    // The instance is 5 s old, five lifetimes, so the number alive has long settled.
    f.start(5.0f);
    const std::size_t drawn = ParticleFixture::quads(f.draw());
    EXPECT_GE(drawn, c.low) << c.name;
    EXPECT_LE(drawn, c.high) << c.name;
  }
}

TEST(ParticleQuads, InstancesOutsideTheirTimeDrawNothing) {
  struct Case {
    const char* name;
    float start, stop;
    std::size_t quads;
  };
  // Those that draw show the whole burst of 3. The last row is 2 s old, past the 1 s lifetime, and
  // a burst does not spawn again.
  const Case cases[] = {{"started now", 10.0f, kInf, 3},
                        {"starts later", 10.5f, kInf, 0},
                        {"start after stop", 9.0f, 8.0f, 0},
                        {"start not finite", -kInf, kInf, 0},
                        {"NaN stop counts as endless", 9.9f, std::nanf(""), 3},
                        {"burst older than its lifetime", 8.0f, kInf, 0}};
  for (const Case& c : cases) {
    ParticleFixture f;
    f.entry().count_or_rate = CountOrRate::of_count(3);
    f.start(c.start, c.stop);
    EXPECT_EQ(ParticleFixture::quads(f.draw()), c.quads) << c.name;
  }
  ParticleFixture f;
  f.entry().count_or_rate = CountOrRate::of_count(3);
  f.state.resize(1);  // the stop float lies outside the area
  // The start is written directly because start() would write past the single float. A start of 10
  // draws 3 quads when the stop is present, so the 0 comes from the missing float.
  f.state[0] = 10.0f;
  EXPECT_EQ(ParticleFixture::quads(f.draw()), 0u);
}

TEST(ParticleQuads, BurstQuadHasTheShapeSizeAndColour) {
  ParticleFixture f;
  f.entry().count_or_rate = CountOrRate::of_count(3);
  // The offset is in blocks: 1 moves the centre from x = 2 to x = 3, although the root's columns
  // are 1/16 long.
  f.entry().shape.offset = {1, 0, 0};
  // The colour has its alpha first: 0x80 becomes 128 / 255, red 0xFF becomes 1, and green and blue
  // are 0. In the quad they appear in the order red, green, blue, alpha.
  f.effect().tint = TintColor{0x80FF0000u};
  f.effect().additive = 1;
  f.start(10.0f);
  const std::vector<float> out = f.draw();
  ASSERT_EQ(ParticleFixture::quads(out), 3u);
  // Anchor at (2, 3, 4) plus the offset; the view's axes: half sizes along x and y.
  const std::vector<float> expected = {5,    1,     1, 0, 0, 128.0f / 255, 2.5f, 2.75f, 4, 0, 1,  //
                                       3.5f, 2.75f, 4, 1, 1,                                      //
                                       3.5f, 3.25f, 4, 1, 0,                                      //
                                       2.5f, 3.25f, 4, 0, 0,                                      //
                                       1};
  // The centre is (3, 3, 4) and the sizes 0.5 and 0.25 reach out from it both ways, giving x from
  // 2.5 to 3.5 and y from 2.75 to 3.25. The three quads are equal because nothing here varies
  // between particles.
  for (std::size_t q = 0; q < 3; ++q) {
    EXPECT_EQ(std::vector<float>(out.begin() + 27 * q, out.begin() + 27 * q + 27), expected) << q;
  }
}

TEST(ParticleQuads, LifetimeIsHeldToItsBound) {
  ParticleFixture f;
  f.effect().lifetime_value = constant_program(2.0f);
  f.entry().count_or_rate = CountOrRate::of_count(1);
  f.start(9.1f);  // 0.9 s old: alive
  EXPECT_EQ(ParticleFixture::quads(f.draw()), 1u);
  f.start(8.8f);  // 1.2 s old: past the 1 s bound though its own lifetime is 2 s
  EXPECT_EQ(ParticleFixture::quads(f.draw()), 0u);
}

TEST(ParticleQuads, SurfaceSphereAndBoxPlaceParticlesOnTheSurface) {
  ParticleFixture f;
  f.entry().count_or_rate = CountOrRate::of_count(40);
  // The sphere has radius 0.5 and the instance has age 0, so the distance from the anchor to each
  // quad's centre must be 0.5.
  f.entry().shape = {EmitterShapeKind::sphere, 1, 0.5f, 0, 0, 0, {0, 0, 0}};
  f.start(10.0f);
  std::vector<float> out = f.draw();
  ASSERT_EQ(ParticleFixture::quads(out), 40u);
  for (std::size_t q = 0; q < 40; ++q) {
    EXPECT_NEAR(length(ParticleFixture::centre(out, q) - Vec3{2, 3, 4}), 0.5f, 1e-5f) << q;
  }
  // The numbers 1, 2 and 3 are half extents. The instance started above is still current, so no
  // new start() is needed.
  f.entry().shape = {EmitterShapeKind::box, 1, 1.0f, 2.0f, 3.0f, 0, {0, 0, 0}};
  out = f.draw();
  for (std::size_t q = 0; q < 40; ++q) {
    const Vec3 p = ParticleFixture::centre(out, q) - Vec3{2, 3, 4};
    // A point on the surface has at least one coordinate at its half extent; the test does not
    // check that the other two stay within theirs.
    const bool on_face = std::fabs(std::fabs(p[0]) - 1) < 1e-5f ||
                         std::fabs(std::fabs(p[1]) - 2) < 1e-5f ||
                         std::fabs(std::fabs(p[2]) - 3) < 1e-5f;
    EXPECT_TRUE(on_face) << q;
  }
}

TEST(ParticleQuads, FlipbookFrames) {
  struct Case {
    const char* name;
    std::uint8_t loop;
    float age;
    float frame;
  };
  // 10 frames a second, max_frame 4, frames 0.25 apart along u.
  const Case cases[] = {{"first frame", 0, 0.05f, 0},
                        {"third frame", 0, 0.25f, 2},
                        {"held on the last", 0, 0.75f, 3},
                        {"looping wraps", 1, 0.55f, 1}};
  for (const Case& c : cases) {
    ParticleFixture f;
    f.entry().count_or_rate = CountOrRate::of_count(1);
    f.effect().uv = {ParticleUvMode::flipbook, 0, c.loop, {0, 0}, {0.25f, 1}, {0.25f, 0}, 4, 10};
    // The ages fall in the middle of a frame, so rounding in 10 - age can't push a case into the
    // next one.
    f.start(10.0f - c.age);
    const std::vector<float> out = f.draw();
    ASSERT_EQ(ParticleFixture::quads(out), 1u) << c.name;
    EXPECT_FLOAT_EQ(out[6 + 3], 0.25f * c.frame) << c.name;           // A's u
    EXPECT_FLOAT_EQ(out[11 + 3], 0.25f * c.frame + 0.25f) << c.name;  // B's u
  }
}

TEST(ParticleQuads, DragMotionMatchesTheDifferentialEquation) {
  // dv/dt = a - k v from v0, integrated with small Runge-Kutta steps.
  const Vec3 v0 = {3, 1, -2};
  const Vec3 a = {0, -9.8f, 1};
  // The drags include 0 and a value close to it, where a formula that divides by k would fail or
  // lose its precision.
  for (float k : {0.0f, 0.0004f, 0.5f, 4.0f}) {
    const ParticleMotionValues motion{{}, v0, a, k};
    double x[3] = {0, 0, 0};
    double v[3] = {v0[0], v0[1], v0[2]};
    const double dt = 1e-4;
    // 15000 steps of 0.0001 s cover 1.5 s, and the comparison below runs every 2500 steps, which
    // is every 0.25 s.
    for (int step = 1; step <= 15000; ++step) {
      for (int i = 0; i < 3; ++i) {
        const auto f = [&](double vel) { return a[i] - k * vel; };
        const double k1 = f(v[i]), k2 = f(v[i] + dt / 2 * k1), k3 = f(v[i] + dt / 2 * k2),
                     k4 = f(v[i] + dt * k3);
        // These are the velocities at the four points where k1 to k4 were taken, so the position
        // gets the same weights as the velocity. Both sets come from the old v, before either sum
        // is advanced.
        const double l1 = v[i], l2 = v[i] + dt / 2 * k1, l3 = v[i] + dt / 2 * k2,
                     l4 = v[i] + dt * k3;
        x[i] += dt / 6 * (l1 + 2 * l2 + 2 * l3 + l4);
        v[i] += dt / 6 * (k1 + 2 * k2 + 2 * k3 + k4);
      }
      if (step % 2500 == 0) {
        const Vec3 offset = particle_motion_offset(motion, static_cast<float>(step * dt));
        for (int i = 0; i < 3; ++i) {
          // The tolerance is 0.001 near zero and grows with the distance, so large offsets are
          // judged by relative error.
          EXPECT_NEAR(offset[i], x[i], 1e-3 * (1 + std::fabs(x[i]))) << k << " " << step;
        }
      }
    }
  }
}

TEST(ParticleQuads, ParticlesKeepTheirRandomsFromFrameToFrame) {
  ParticleFixture f;
  f.entry().spawn_mode = SpawnMode::steady;
  f.entry().count_or_rate = CountOrRate::of_rate(20.0f);
  f.entry().max_particles = 100;
  // Spawn places spread through the sphere, and the random sizes and speeds below give each
  // particle values by which it can be found again in a later frame.
  f.entry().shape = {EmitterShapeKind::sphere, 0, 1.0f, 0, 0, 0, {0, 0, 0}};
  f.effect().size = {molang("variable.particle_random_1"), constant_program(0.1f)};
  // Taken by reference, so the new speed goes into the effect itself; a copy would leave the
  // particles still.
  DynamicMotion& motion = std::get<DynamicMotion>(f.effect().motion);
  motion.speed = molang("1 + math.random(0, 1)");
  f.start(2.0f);
  const std::vector<float> first = f.draw();
  EXPECT_EQ(f.draw(), first);  // bit for bit
  // 20 a second with a 1 s lifetime gives about 20 particles. The bound keeps the matching below
  // from passing on a nearly empty frame.
  ASSERT_GT(ParticleFixture::quads(first), 15u);

  // A frame later every particle still alive keeps its size and moves outwards.
  f.wearer.now += 0.05f;
  const std::vector<float> later = f.draw();
  std::size_t matched = 0;
  for (std::size_t q = 0; q < ParticleFixture::quads(first); ++q) {
    for (std::size_t p = 0; p < ParticleFixture::quads(later); ++p) {
      // Widths come from corner positions, so they agree to rounding.
      const float width_then = first[q * 27 + 11] - first[q * 27 + 6];
      const float width_now = later[p * 27 + 11] - later[p * 27 + 6];
      const Vec3 then = ParticleFixture::centre(first, q) - Vec3{2, 3, 4};
      const Vec3 now = ParticleFixture::centre(later, p) - Vec3{2, 3, 4};
      // Particles move straight away from the anchor, as there is no drag or acceleration to bend
      // the path. A cosine above 0.999 therefore means the same line outwards.
      const bool same_way = dot(then, now) > 0.999f * length(then) * length(now);
      if (std::fabs(width_then - width_now) < 1e-5f && same_way && length(now) > length(then))
        ++matched;
    }
  }
  // 0.05 s is one spawn interval at 20 a second, so about one particle reaches the end of its
  // lifetime between the two frames and has no match.
  EXPECT_GE(matched, ParticleFixture::quads(first) - 1);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
