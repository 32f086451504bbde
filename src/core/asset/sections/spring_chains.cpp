/*
 * Picks the spring bones of a model, links them into chains and stores them in the bundle.
 * build_spring_chains walks the bones once, parents before children, and notes for each its depth
 * in an unbroken run of springs and its place in the output. A bone within the limits is written
 * out with a link to its parent's place and a tip from spring_tip. Bones over a limit are left out
 * but still counted, so the issues pushed after the walk give the model's real numbers.
 */
#include "asset/sections/spring_chains.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "asset/bundle_load.hpp"
#include "util/fault.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {

bool has_spring(const ModelBone& bone) {
  return bone.spring.collide != kSpringNone;
}

float distance(const ModelVec3& a, const ModelVec3& b) {
  const float dx = a[0] - b[0];
  const float dy = a[1] - b[1];
  const float dz = a[2] - b[2];
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::string bones_path(const GeometryModel& model) {
  return model.identifier.empty() ? std::string("bones") : model.identifier + ".bones";
}

// The average pivot of the children of `index` (spring children only when asked) that lie far
// enough from its pivot.
std::optional<ModelVec3> average_child_pivot(const GeometryModel& model, std::size_t index,
                                             bool springs_only) {
  const ModelVec3& pivot = model.bones[index].pivot;
  ModelVec3 sum{};
  std::uint32_t count = 0;
  for (std::size_t child = index + 1; child < model.bones.size(); ++child) {
    const ModelBone& bone = model.bones[child];
    if (bone.parent != index || (springs_only && !has_spring(bone))) continue;
    // The negated comparison also skips a child whose distance is NaN, which would spoil the
    // average.
    if (!(distance(bone.pivot, pivot) > kSpringTipMinDistance)) continue;
    for (std::size_t axis = 0; axis < 3; ++axis) sum[axis] += bone.pivot[axis];
    ++count;
  }
  if (count == 0) return std::nullopt;
  const float divisor = static_cast<float>(count);
  return ModelVec3{sum[0] / divisor, sum[1] / divisor, sum[2] / divisor};
}

// Needs at least one cube, as an empty box would keep its infinite start values; spring_tip checks
// this first. The tip is the centre of the box around the cubes, or a point below the pivot when
// that centre is too close.
ModelVec3 cube_box_tip(const ModelBone& bone) {
  ModelVec3 low{INFINITY, INFINITY, INFINITY};
  ModelVec3 high{-INFINITY, -INFINITY, -INFINITY};
  for (const ModelCube& cube : bone.cubes) {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      float from = cube.origin[axis] - cube.inflate;
      float to = cube.origin[axis] + cube.size[axis] + cube.inflate;
      // A flat cube becomes a thin slab around its z origin and its inflation on z is ignored:
      // origin 2 gives 1.99 to 2.01.
      if (axis == 2 && std::fabs(cube.size[2]) < kSpringFlatCubeSize) {
        from = cube.origin[2] - kSpringFlatCubeHalfThickness;
        to = cube.origin[2] + kSpringFlatCubeHalfThickness;
      }
      // A negative size or inflation can put `to` below `from`, so the two are ordered first.
      low[axis] = nan_min(low[axis], nan_min(from, to));
      high[axis] = nan_max(high[axis], nan_max(from, to));
    }
  }
  const ModelVec3 centre{(low[0] + high[0]) * 0.5f, (low[1] + high[1]) * 0.5f,
                         (low[2] + high[2]) * 0.5f};
  if (distance(centre, bone.pivot) > kSpringTipMinDistance) return centre;
  // Half the box height, but no less than the minimum: a box 6 high gives 3, one 1 high gives 1
  // instead of 0.5.
  const float drop = nan_max((high[1] - low[1]) * 0.5f, kSpringTipMinDrop);
  return ModelVec3{bone.pivot[0], bone.pivot[1] - drop, bone.pivot[2]};
}

// The first source that yields a tip wins, so a chain points along its spring children even where
// plain bones branch off too.
ModelVec3 spring_tip(const GeometryModel& model, std::size_t index) {
  if (auto tip = average_child_pivot(model, index, true)) return *tip;
  if (auto tip = average_child_pivot(model, index, false)) return *tip;
  const ModelBone& bone = model.bones[index];
  if (!bone.cubes.empty()) return cube_box_tip(bone);
  return ModelVec3{bone.pivot[0], bone.pivot[1] - kSpringTipMinDrop, bone.pivot[2]};
}

}  // namespace

SpringChains build_spring_chains(const GeometryModel& model, IssueReport& report) {
  const std::size_t bone_count = model.bones.size();
  std::vector<std::uint32_t> depth(bone_count, 0);
  std::vector<std::optional<std::uint16_t>> spring_index(bone_count);
  // Whether some ancestor carries a spring; parents precede their children, so one pass fills it.
  std::vector<bool> spring_above(bone_count, false);
  SpringChains chains;
  std::uint64_t spring_count = 0;
  std::uint32_t deepest = 0;

  for (std::size_t index = 0; index < bone_count; ++index) {
    const ModelBone& bone = model.bones[index];
    const std::optional<std::uint32_t> parent = bone.parent;
    if (parent) {
      check(*parent < index, "a bone's parent follows it");
      spring_above[index] = depth[*parent] > 0 || spring_above[*parent];
    }
    if (!has_spring(bone)) continue;

    bool kept = index < kSpringBoneIndexLimit;
    std::optional<std::uint16_t> link;
    // Depth grows even for bones that are left out: in a run of 10 the last two are dropped,
    // `deepest` reaches 10 and the kept depth stays 8. A parent that was left out has no place to
    // link to, so its spring child is dropped with it.
    if (parent && depth[*parent] > 0) {
      depth[index] = depth[*parent] + 1;
      kept = kept && depth[index] <= spring_chain_depth;
      link = spring_index[*parent];
      kept = kept && link.has_value();
    } else {
      // A plain bone between two springs ends the chain: the lower spring starts again at depth 1
      // without a link.
      if (spring_above[index]) {
        push_issue(report, new_issue(IssueCode::spring_chain_broken, Severity::warning,
                                     bones_path(model) + "." + bone.name));
      }
      depth[index] = 1;
    }
    deepest = std::max(deepest, depth[index]);
    ++spring_count;
    if (!kept || chains.bones.size() >= spring_bones_per_item) continue;

    // Read before the push, the size is the new bone's own place, which its spring children take
    // as their link.
    spring_index[index] = static_cast<std::uint16_t>(chains.bones.size());
    chains.depth = std::max(chains.depth, static_cast<std::uint8_t>(depth[index]));
    chains.bones.push_back(SpringBone{
        .parent = link,
        .settings = bone.spring,
        .pivot = bone.pivot,
        .rotation = bone.rotation,
        .tip = spring_tip(model, index),
        .bone = static_cast<std::uint16_t>(index),
    });
  }

  if (spring_count > spring_bones_per_item) {
    push_issue(report,
               with_value_detail(with_value_detail(new_issue(IssueCode::spring_bones_over_budget,
                                                             Severity::error, bones_path(model)),
                                                   "limit", spring_bones_per_item),
                                 "actual", static_cast<double>(spring_count)));
  }
  if (deepest > spring_chain_depth) {
    push_issue(report,
               with_value_detail(with_value_detail(new_issue(IssueCode::spring_chain_too_deep,
                                                             Severity::error, bones_path(model)),
                                                   "limit", spring_chain_depth),
                                 "actual", deepest));
  }
  return chains;
}

void load_spring_chains(BundleLoad& load) {
  if (!load.model) return;
  SpringChains chains = build_spring_chains(*load.model, load.sections);
  load.bundle.spring_bones = std::move(chains.bones);
  load.bundle.spring_depth = chains.depth;
}

}  // namespace brisklume
