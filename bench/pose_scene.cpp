// Posing one wearer: the built-in player model in slot 0 and four cosmetics of 12 bones each in
// slots 1 to 4 (61 bones), on the player rig with its eight game parts present and the rig cache
// warm. Each cosmetic's root hangs from an outside bone (the head, body and right arm parts, and
// the player model's "jacket" in slot 0, which no game part names), the others from a parent in
// their own model; every bone has a pose accumulator, and one rotation moves every frame.
//
// The reference, run in turns in the same run, is the least that posing can cost: for the same
// bones, bone_local_matrix and one compose_affine with the in-model parent or the identity, with
// no rig walk, slot scale or override. "per_bone_ns" and "per_wearer_ns" are ours,
// "reference_per_bone_ns" the reference's, "ratio" ours over the reference, and
// "allocs_per_frame" the allocations of a steady frame, which must be 0.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "allocation_count.hpp"
#include "in_turns.hpp"
#include "model/builtin_models.hpp"
#include "scene/pose/pose_scene.hpp"
#include "scene/record/scene_registrations.hpp"
#include "scene/record/scene_slots.hpp"
#include "scene/rig/pose_math.hpp"

namespace {

using namespace brisklume;

constexpr std::size_t kCosmetics = 4;
constexpr std::size_t kCosmeticBones = 12;
constexpr std::array<const char*, kCosmetics> kAttachedTo = {"head", "body", "rightArm", "jacket"};
constexpr std::array<const char*, 8> kGameParts = {"root",     "body",    "head",     "hat",
                                                   "rightArm", "leftArm", "rightLeg", "leftLeg"};

// A small tree: the root hangs outside, bone i below bone (i - 1) / 2, pivots spread over a few
// pixels and a model rotation on every third bone.
GeometryModel cosmetic_model(std::size_t c) {
  GeometryModel model;
  for (std::size_t i = 0; i < kCosmeticBones; ++i) {
    ModelBone bone;
    bone.name = "c";
    bone.name += std::to_string(c);
    bone.name += '_';
    bone.name += std::to_string(i);
    const float f = static_cast<float>(i);
    bone.pivot = {f * 0.5f - 2.0f, 24.0f + f, -f * 0.25f};
    if (i % 3 == 0) bone.rotation = {5.0f * f, -10.0f, 2.5f};
    if (i == 0) {
      bone.parent_name = kAttachedTo[c];
    } else {
      bone.parent = static_cast<std::uint32_t>((i - 1) / 2);
    }
    model.bones.push_back(std::move(bone));
  }
  return model;
}

std::vector<PoseAccumulator> poses_for(std::size_t bones) {
  std::vector<PoseAccumulator> poses(bones);
  for (std::size_t i = 0; i < bones; ++i) {
    const float f = static_cast<float>(i);
    poses[i].rotation = {f * 3.0f, -f, 0.5f * f};
    poses[i].position = {0.1f * f, 0.0f, -0.2f};
    poses[i].scale = {1.0f, 1.0f + 0.01f * f, 1.0f};
  }
  return poses;
}

Scene wearer_scene() {
  Scene scene;
  for (std::size_t i = 0; i < kGameParts.size(); ++i) {
    GamePart& part = scene.game_parts[game_part_id(scene, kGameParts[i])];
    const float f = static_cast<float>(i);
    const std::array<float, kPartPoseFloats> pose{0.0f,  1.0f, 0.0f, 0.1f * f, 0.0f,
                                                  0.05f, 1.0f, 1.0f, 1.0f};
    const ModelVec3 rest{f - 4.0f, 2.0f, 0.0f};
    part.transform = game_part_transform(rest, pose);
    part.pivot = game_part_pivot(rest);
    part.present = 1;
  }
  AssetSlot& player = slot_at(scene, 0);
  player.part_model = baked_player_model(false);
  player.poses = poses_for(player.part_model->bones.size());
  scene.player_slot = 0;
  for (std::size_t c = 0; c < kCosmetics; ++c) {
    AssetSlot& slot = slot_at(scene, c + 1);
    slot.part_model = cosmetic_model(c);
    slot.poses = poses_for(kCosmeticBones);
    slot.scale = c == 2 ? 1.5f : 1.0f;
  }
  ++scene.rig_stamp;
  return scene;
}

// The bare products: local matrix, then the in-model parent or nothing.
struct BareProducts {
  void run(const Scene& scene) {
    std::size_t out = 0;
    for (const AssetSlot& slot : scene.slots) {
      const std::vector<ModelBone>& bones = slot.part_model->bones;
      const std::size_t first = out;
      for (std::size_t i = 0; i < bones.size(); ++i, ++out) {
        const std::optional<std::uint32_t> parent = bones[i].parent;
        const Affine& p = parent ? matrices[first + *parent] : kIdentityAffine;
        matrices[out] = compose_affine(p, bone_local_matrix(slot.poses, i, bones[i]));
      }
    }
    benchmark::DoNotOptimize(matrices.data());
  }
  std::vector<Affine> matrices;
};

void BM_PoseScene(benchmark::State& state) {
  Scene scene = wearer_scene();
  std::size_t bones = 0;
  for (const AssetSlot& slot : scene.slots) bones += slot.part_model->bones.size();
  BareProducts bare{std::vector<Affine>(bones)};
  float turn = 0.0f;
  const auto frame = [&] {
    turn += 1.0f;
    scene.slots[1].poses[0].rotation[1] = turn;
    pose_scene(scene, 0);
    benchmark::DoNotOptimize(scene.slots[4].bone_matrices.data());
  };
  const std::uint64_t allocations = bench::steady_allocations(frame);
  const bench::TurnTimes times = bench::time_in_turns(state, 8, frame, [&] {
    scene.slots[1].poses[0].rotation[1] = turn;
    bare.run(scene);
  });
  const auto count = static_cast<double>(bones);
  state.counters["bones"] = count;
  state.counters["per_bone_ns"] = times.ours_ns / count;
  state.counters["per_wearer_ns"] = times.ours_ns;
  state.counters["reference_per_bone_ns"] = times.reference_ns / count;
  state.counters["ratio"] = times.ours_ns / times.reference_ns;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations);
}
BENCHMARK(BM_PoseScene);

}  // namespace
