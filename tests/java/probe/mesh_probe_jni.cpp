// A test-only native of org.corvinel.brisklume.FrameProbe that puts a hand-made part model into a
// renderer, so that the Java tests can check the mesh natives against values worked out by hand.
// The probe's core is built from the same sources as the library's, so both agree on the scene
// behind the handle.
#include <jni.h>

#include <utility>

#include "common/java_handle.hpp"
#include "model/geometry_model.hpp"
#include "scene/load/install.hpp"
#include "scene/scene.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

extern "C" {

// Slot 5 of the renderer becomes a built-in model on a 64 x 32 texture sheet of 2 frames, and
// the clock moves to where the sheet shows frame 1: one bone posed to move by (10, 20, 30),
// glowing at level 200, with a cube of size (4, 5, 6) at (1, 2, 3) whose faces all take the
// texels (0, 0) to (4, 4).
JNIEXPORT void JNICALL
Java_org_corvinel_brisklume_FrameProbe_nInstallPosedCube(JNIEnv*, jclass, jlong renderer) noexcept {
  Scene& scene = *cell_pointer<Scene>(renderer);
  ModelCube cube;
  cube.origin = {1, 2, 3};
  cube.size = {4, 5, 6};
  for (FaceUv& face : cube.faces) face = {1, 0, 0, 4, 4};
  ModelBone bone;
  bone.name = "cube";
  bone.glow = 200;  // above any level a loader gives, to see the byte cross with its sign
  bone.cubes.push_back(cube);
  GeometryModel model;
  model.bones.push_back(std::move(bone));
  model.texture_width = 64;
  model.texture_height = 32;
  install_part(scene, 5, std::move(model), 1, 2, 0.2f);
  scene.slots[5].poses.at(0).position = {10, 20, -30};  // a pose's z is negated
  scene.clock = 0.3;  // 1.5 sheet frames of 0.2 seconds since the start
}

}  // extern "C"
