// The posed and skin builds through their C functions, and the getters that read what every
// build leaves: the pointers are the renderer's own lists, the counts their lengths.
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/scene/mesh_test_support.hpp"
#include "ffi/renderer_fixture.hpp"
#include "scene/frame/frame_clock.hpp"
#include "scene/load/install.hpp"

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

using test::full_cube;
using test::model_with;

// A cube with only its south face, from (-8, 0, -8) to (8, 16, -8), as a part model.
GeometryModel south_face_model() {
  // Every face that full_cube made is switched off before south alone is filled in again, so the
  // model has a single quad. The exact counts below rest on that: 4 vertices and 6 indices in a
  // posed build, 1 quad and 1 bone in a skin build.
  ModelCube cube = full_cube({-8, 0, -8}, {16, 16, 16});
  for (FaceUv& face : cube.faces) face.present = 0;
  cube.faces[static_cast<std::size_t>(CubeFace::south)] = {1, 0, 0, 1, 1};
  return model_with({{cube}});
}

template <class T>
std::vector<T> copy_of(const T* first, std::size_t count) {
  // Reads count elements straight from a getter's pointer with no check of its own, so the caller
  // must first know that the list is that long. The copy lets a raw list be compared element by
  // element, and it stays valid after a later build changes the renderer's list.
  return std::vector<T>(first, first + count);
}

class RendererOutputBuffers : public RendererFixture {
 protected:
  // The worked camera: straight on from 50 pixels into a 200 x 100 viewport.
  std::int32_t build_front(double time) {
    // Shares one camera among the tests, so that time is the one argument that differs between
    // calls. With nothing turned and no height offset, a model point keeps its x and y and moves
    // 50 back in z, which makes the expected pixels easy to work out by hand.
    return renderer_build_f64(renderer(), 0, 0, 50, 0, 200, 100, time);
  }
};

TEST_F(RendererOutputBuffers, PosedBuildOfOneFaceGivesTwoTrianglesReadThroughTheGetters) {
  install_part(scene_, 4, south_face_model(), 0, 1, 0.2f);
  // A text planted beforehand shows both a build that writes a message and one that merely clears
  // the old one.
  scene_.error_text = "earlier";

  // The counts are asserted, not just expected, because the raw reads below take 6 indices, 8 uv
  // values and 4 colors through bare pointers and would run past the lists if the build had left
  // fewer.
  ASSERT_EQ(build_front(2.5), 6);
  EXPECT_EQ(scene_.clock, 2.5);  // the build moves the frame like renderer_pose_f64
  ASSERT_EQ(renderer_vertex_count(renderer()), 4u);
  EXPECT_EQ(copy_of(renderer_indices(renderer()), 6),
            (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3}));
  const float* positions = renderer_positions(renderer());
  EXPECT_EQ(positions, scene_.posed.positions.data());
  // The corner (8, 16, -8) lies at camera (8, 16, -58).
  EXPECT_NEAR(positions[0], 116.65f, 0.01f);
  // Both pixels come from one perspective scale of about 120.71 at a depth of 58, measured from
  // the middle of the viewport: x is 100 + 8 * 120.71 / 58 = 116.65, and y, which grows downwards,
  // is 50 - 16 * 120.71 / 58 = 16.70.
  EXPECT_NEAR(positions[1], 16.70f, 0.01f);
  EXPECT_EQ(copy_of(renderer_uvs(renderer()), 8), scene_.posed.uvs);
  // Light level 15, a face turned away from the light: shade 0.62.
  EXPECT_EQ(copy_of(renderer_colors(renderer()), 4), std::vector<std::uint32_t>(4, 0xFF9E9E9Eu));
  ASSERT_EQ(renderer_run_count(renderer()), 1u);
  // A run is three integers, the slot first and the index count last. The empty slots 0 to 3 add
  // no runs, so the only one belongs to slot 4 and covers all 6 indices.
  EXPECT_EQ(copy_of(renderer_runs(renderer()), 3), (std::vector<std::int32_t>{4, 0, 6}));
  EXPECT_EQ(error(), "earlier");  // the build writes no error text

  // The 32-bit time gives the same picture a frame later.
  ASSERT_EQ(renderer_build(renderer(), 0, 0, 50, 0, 200, 100, 3.0f), 6);
  // 3.0 has an exact 32-bit form, so the widened clock can be compared without a tolerance. The
  // positions are fetched again on the next line because a build may move the list and leave the
  // earlier pointer dangling.
  EXPECT_EQ(scene_.clock, 3.0);
  EXPECT_NEAR(renderer_positions(renderer())[0], 116.65f, 0.01f);
}

TEST_F(RendererOutputBuffers, PosedBuildFollowsTheLightLevel) {
  struct Case {
    float light_level;
    std::uint32_t color;
  };
  // At full light the shade gives 0.62 * 255 = 158, which is 0x9E. Half the level gives 0x20 = 32,
  // about a fifth of that and not a half, so brightness does not follow the level in a straight
  // line. Alpha stays 0xFF even when the color is black.
  const Case cases[] = {{15.0f, 0xFF9E9E9Eu}, {7.5f, 0xFF202020u}, {0.0f, 0xFF000000u}};
  install_part(scene_, 4, south_face_model(), 0, 1, 0.2f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.light_level);
    renderer_set_light_level(renderer(), c.light_level);
    // Each case builds at the same time, so the color has to follow the new light level even
    // though the clock has not moved since the last build.
    ASSERT_EQ(build_front(1.0), 6);
    EXPECT_EQ(renderer_colors(renderer())[0], c.color);
  }
}

// No argument is refused: an odd camera or time still gives a count, never a failure, and
// leaves the error text alone.
TEST_F(RendererOutputBuffers, PosedBuildTakesAnyCameraAndTime) {
  struct Case {
    const char* what;
    float distance, width, height;
    double time;
  };
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"zero viewport", 50, 0, 0, 1.0},
      {"negative viewport", 50, -200, -100, 1.0},
      {"camera inside the model", 0, 200, 100, 1.0},
      {"camera distance not a number", kNaN, 200, 100, 1.0},
      {"time not a number", 50, 200, 100, std::numeric_limits<double>::quiet_NaN()},
      {"infinite time", 50, 200, 100, std::numeric_limits<double>::infinity()},
  };
  install_part(scene_, 4, south_face_model(), 0, 1, 0.2f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases fix no particular index count, since an odd viewport or distance may drop the
    // face. What must hold is that the result is not negative and agrees with the list really left
    // behind.
    const std::int32_t indices =
        renderer_build_f64(renderer(), 0, 0, c.distance, 0, c.width, c.height, c.time);
    EXPECT_GE(indices, 0);
    EXPECT_EQ(static_cast<std::size_t>(indices), scene_.posed.indices.size());
    EXPECT_EQ(renderer_run_count(renderer()), scene_.posed.runs.size());
    // A time that is not finite must not reach the stored clock, because the cases share one scene
    // and later frames start from that clock.
    EXPECT_TRUE(std::isfinite(scene_.clock));
  }
  EXPECT_EQ(error(), "");
}

// The build runs the frame of the host's own player: the effects fired for it are taken and
// their events replace the last frame's.
TEST_F(RendererOutputBuffers, PosedBuildConsumesTheEffectsFiredForItsFrame) {
  load_item(2);
  renderer_play(renderer(), 2, 0.0f);
  constexpr std::string_view kFlurry = "flurry";
  std::int32_t events = 0;
  for (int frame = 0; frame < 10; ++frame) {
    // The effect is fired anew for each frame and addressed to the host's own wearer, the one
    // whose frame a posed build runs.
    ASSERT_EQ(
        renderer_fire_effect(renderer(), kHostWearerId, name_bytes(kFlurry), name_length(kFlurry)),
        1);
    // Checked before the build, since finding the queue empty afterwards shows nothing unless
    // something was waiting in it.
    ASSERT_FALSE(scene_.fired_effects.empty());
    ASSERT_GE(build_front(1.0 + 0.05 * frame), 0);
    EXPECT_TRUE(scene_.fired_effects.empty()) << frame;
    // A null buffer of length 0 asks only for the number of events. The counts are added up frame
    // by frame because the next build replaces them, and the test asks just that some event turns
    // up within the ten frames.
    events += renderer_effect_events(renderer(), nullptr, 0);
  }
  EXPECT_GT(events, 0);
}

TEST_F(RendererOutputBuffers, PosedBuildOfNothingVisibleEmptiesTheBuffers) {
  install_part(scene_, 4, south_face_model(), 0, 1, 0.2f);
  // The buffers are filled first, so the zeros below show that a build drops the old picture
  // instead of leaving it to be drawn again.
  ASSERT_EQ(build_front(1.0), 6);
  renderer_set_visible(renderer(), 4, false);
  EXPECT_EQ(build_front(1.5), 0);
  EXPECT_EQ(renderer_vertex_count(renderer()), 0u);
  EXPECT_EQ(renderer_run_count(renderer()), 0u);
  EXPECT_NE(renderer_positions(renderer()), nullptr);
  EXPECT_NE(renderer_indices(renderer()), nullptr);
}

TEST_F(RendererOutputBuffers, SkinBuildIsSkippedUntilTheLayoutMoves) {
  renderer_load_player(renderer(), 0, false);
  const std::int32_t quads = renderer_build_skin(renderer());
  ASSERT_GT(quads, 0);
  const float* positions = renderer_skin_positions(renderer());
  const std::uint32_t bones = renderer_skin_bone_count(renderer());
  EXPECT_GT(bones, 0u);

  EXPECT_EQ(renderer_build_skin(renderer()), quads);
  EXPECT_EQ(renderer_skin_positions(renderer()), positions);  // not rebuilt

  // A second model moves the layout: its quads and bones follow the player's.
  install_part(scene_, 4, south_face_model(), 0, 1, 0.2f);
  EXPECT_EQ(renderer_skin_bone_count(renderer()), bones);  // read without building
  // The one-face model adds exactly one quad and one bone. The old bone count read just before
  // shows that installing a model marks the layout as moved but leaves the skin lists to the next
  // build.
  EXPECT_EQ(renderer_build_skin(renderer()), quads + 1);
  EXPECT_EQ(renderer_skin_bone_count(renderer()), bones + 1);
  ASSERT_EQ(renderer_skin_run_count(renderer()), 2u);
  // A skin run is four integers, so adding 4 skips the player's run. The second run reads as slot
  // 4, starting after the player's quads, 1 quad long, not built in.
  EXPECT_EQ(copy_of(renderer_skin_runs(renderer()) + 4, 4),
            (std::vector<std::uint32_t>{4, static_cast<std::uint32_t>(quads), 1, 0}));
  // Bones are stored per vertex, so entry 4 * quads is the first vertex of the new quad. The
  // player's bones are numbered from 0 to bones - 1, which makes the added one number bones.
  EXPECT_EQ(renderer_skin_bones(renderer())[4 * quads], bones);
}

// Every getter reads the renderer's own list, and every count is that list's length.
TEST_F(RendererOutputBuffers, GettersReadTheListsEachBuildLeft) {
  renderer_load_player(renderer(), 0, false);
  load_item(2);
  const std::int32_t skin_quads = renderer_build_skin(renderer());
  ASSERT_GT(skin_quads, 0);
  ASSERT_GE(renderer_frame_f64(renderer(), 1.0, nullptr, 0, nullptr, 0, 0), 0) << error();
  const std::int32_t mesh_quads = renderer_build_mesh(renderer(), 0);
  ASSERT_GT(mesh_quads, 0);
  const std::int32_t indices = renderer_build_f64(renderer(), 30, 10, 80, 16, 320, 240, 1.5);
  // The positive counts also guard the calls to back() below, which are undefined on an empty
  // list. The skin lists were built first and are checked last, so the frame, mesh and posed
  // builds in between must leave them whole.
  ASSERT_GT(indices, 0);

  const Scene& s = scene_;
  EXPECT_EQ(renderer_positions(renderer()), s.posed.positions.data());
  EXPECT_EQ(renderer_vertex_count(renderer()), s.posed.positions.size() / 2);
  EXPECT_EQ(s.posed.uvs.size(), 2 * renderer_vertex_count(renderer()));
  EXPECT_EQ(s.posed.colors.size(), renderer_vertex_count(renderer()));
  EXPECT_EQ(renderer_uvs(renderer()), s.posed.uvs.data());
  EXPECT_EQ(renderer_colors(renderer()), s.posed.colors.data());
  EXPECT_EQ(renderer_indices(renderer()), s.posed.indices.data());
  EXPECT_EQ(s.posed.indices.size(), static_cast<std::size_t>(indices));
  EXPECT_EQ(renderer_run_count(renderer()), s.posed.runs.size());
  // Runs are structs read by the host as flat integers. Taking the last of 3 * size values and
  // finding index_count there confirms both the stride and the field order; an extra field in the
  // struct would break this.
  EXPECT_EQ(copy_of(renderer_runs(renderer()), 3 * s.posed.runs.size()).back(),
            s.posed.runs.back().index_count);

  const auto quads = static_cast<std::size_t>(mesh_quads);
  EXPECT_EQ(renderer_mesh_positions(renderer()), s.mesh.positions.data());
  // A quad has 4 vertices, so 3 floats each for positions and normals give 12, 2 for uvs give 8,
  // and glow has one value per vertex, 4.
  EXPECT_EQ(s.mesh.positions.size(), 12 * quads);
  EXPECT_EQ(renderer_mesh_normals(renderer()), s.mesh.normals.data());
  EXPECT_EQ(s.mesh.normals.size(), 12 * quads);
  EXPECT_EQ(renderer_mesh_uvs(renderer()), s.mesh.uvs.data());
  EXPECT_EQ(s.mesh.uvs.size(), 8 * quads);
  EXPECT_EQ(renderer_mesh_glow(renderer()), s.mesh.glow.data());
  EXPECT_EQ(s.mesh.glow.size(), 4 * quads);
  EXPECT_EQ(renderer_mesh_run_count(renderer()), s.mesh.runs.size());
  EXPECT_EQ(copy_of(renderer_mesh_runs(renderer()), 4 * s.mesh.runs.size()).back(),
            s.mesh.runs.back().built_in);

  const auto skin = static_cast<std::size_t>(skin_quads);
  EXPECT_EQ(renderer_skin_positions(renderer()), s.skin.positions.data());
  EXPECT_EQ(s.skin.positions.size(), 12 * skin);
  EXPECT_EQ(renderer_skin_normals(renderer()), s.skin.normals.data());
  EXPECT_EQ(s.skin.normals.size(), 12 * skin);
  EXPECT_EQ(renderer_skin_uvs(renderer()), s.skin.uvs.data());
  EXPECT_EQ(s.skin.uvs.size(), 8 * skin);
  EXPECT_EQ(renderer_skin_glow(renderer()), s.skin.glow.data());
  EXPECT_EQ(renderer_skin_bones(renderer()), s.skin.bones.data());
  EXPECT_EQ(s.skin.bones.size(), 4 * skin);
  EXPECT_EQ(renderer_skin_run_count(renderer()), s.skin.runs.size());
  EXPECT_EQ(copy_of(renderer_skin_runs(renderer()), 4 * s.skin.runs.size()).back(),
            s.skin.runs.back().built_in);
  EXPECT_EQ(renderer_skin_bone_count(renderer()), s.skin.bone_count);
  EXPECT_EQ(renderer_skin_transforms(renderer()), s.skin.transforms.data());
  // Transforms go by bone, 12 values each, while the offsets below go by run, one each, so the two
  // lists differ in length as soon as a model has several bones.
  EXPECT_EQ(s.skin.transforms.size(), 12 * static_cast<std::size_t>(s.skin.bone_count));
  EXPECT_EQ(renderer_skin_offsets(renderer()), s.skin.offsets.data());
  EXPECT_EQ(s.skin.offsets.size(), s.skin.runs.size());
}

TEST_F(RendererOutputBuffers, EmptyBuffersGiveZeroCountsAndPointersThatAreNotNull) {
  EXPECT_EQ(renderer_vertex_count(renderer()), 0u);
  EXPECT_EQ(renderer_run_count(renderer()), 0u);
  EXPECT_EQ(renderer_mesh_run_count(renderer()), 0u);
  EXPECT_EQ(renderer_skin_run_count(renderer()), 0u);
  EXPECT_EQ(renderer_skin_bone_count(renderer()), 0u);
  // An empty std::vector may return null from data(), so a pointer that is not null is a promise
  // beyond the equality with data() checked on filled lists.
  const std::vector<const void*> pointers = {renderer_positions(renderer()),
                                             renderer_uvs(renderer()),
                                             renderer_colors(renderer()),
                                             renderer_indices(renderer()),
                                             renderer_runs(renderer()),
                                             renderer_mesh_positions(renderer()),
                                             renderer_mesh_normals(renderer()),
                                             renderer_mesh_uvs(renderer()),
                                             renderer_mesh_glow(renderer()),
                                             renderer_mesh_runs(renderer()),
                                             renderer_skin_positions(renderer()),
                                             renderer_skin_normals(renderer()),
                                             renderer_skin_uvs(renderer()),
                                             renderer_skin_glow(renderer()),
                                             renderer_skin_bones(renderer()),
                                             renderer_skin_runs(renderer()),
                                             renderer_skin_transforms(renderer()),
                                             renderer_skin_offsets(renderer())};
  for (std::size_t i = 0; i < pointers.size(); ++i) EXPECT_NE(pointers[i], nullptr) << i;

  // The builds of an empty renderer leave them so.
  EXPECT_EQ(renderer_build_skin(renderer()), 0);
  EXPECT_EQ(build_front(1.0), 0);
  EXPECT_NE(renderer_skin_positions(renderer()), nullptr);
  EXPECT_NE(renderer_positions(renderer()), nullptr);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
