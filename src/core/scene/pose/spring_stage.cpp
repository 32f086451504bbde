/*
 * Moves the spring tips of one wearer forward in time and turns them into bone rotations.
 * run_spring_stage collects the capsule bones once, then simulate_slot reads each slot's posed
 * bones, steps the tips kept in the wearer's row and hands them to solve_springs; a single
 * pose_scene call at the end carries the new rotations into the bone matrices. The bones must
 * already be posed for this frame, because the targets come from their matrices. Stored tips are
 * relative to the root's position at the header's time, so tips, header root and header time have
 * to change together.
 */
#include "scene/pose/spring_stage.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "effects/draw/effect_vectors.hpp"
#include "scene/pose/attach_transforms.hpp"
#include "scene/pose/pose_scene.hpp"
#include "scene/pose/spring_chains.hpp"
#include "scene/record/row_areas.hpp"
#include "scene/rig/bone_refs.hpp"
#include "scene/rig/rig_cache.hpp"
#include "util/float_math.hpp"
#include "wearer/record_store.hpp"
#include "wearer/signal_state.hpp"

namespace brisklume {
namespace {

constexpr float kStepSeconds = 1.0f / kSpringStepsPerSecond;
// floor(dt * 60 + kStepSlack): a frame a hair short of a whole step still takes it.
constexpr float kStepSlack = 0.001f;
// 12 pi: six swings a second at stiffness 1.
constexpr float kMostAngularSpeed = 37.699112f;
constexpr float kDampingPerSecond = 30.0f;
// Applies even at damping 0: a tip then still loses 1 - exp(-2 / 60), about 3 percent, of its
// speed relative to the root per step.
constexpr float kBaseDampingPerSecond = 2.0f;
constexpr float kDragPerSecond = 40.0f;
// Pixels per second squared per unit of gravity: a block, with the root in model pixels.
constexpr float kGravityPixels = 16.0f;
// In water the drag triples and gravity drops to a fifth.
constexpr float kWaterDrag = 3.0f;
constexpr float kWaterGravity = 0.2f;
constexpr float kSignalOn = 0.5f;
// In pixels. A vector no longer than this is not normalized into a push direction.
constexpr float kSmallestPush = 1e-6f;
constexpr ModelVec3 kUp{0.0f, 1.0f, 0.0f};

// A matrix is three rows of four floats, so the translation sits at the end of each row.
ModelVec3 translation_of(const Affine& m) {
  return {m[3], m[7], m[11]};
}

bool all_finite(std::span<const float> values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

ModelVec3 vec_at(std::span<const float> floats, std::size_t at) {
  return {floats[at], floats[at + 1], floats[at + 2]};
}

void put(std::span<float> floats, std::size_t at, const ModelVec3& v) {
  floats[at] = v[0];
  floats[at + 1] = v[1];
  floats[at + 2] = v[2];
}

// Zeroes the count first, so a rig other than the player's collides with nothing instead of with
// capsules of an earlier call. The matrices are taken as posed before any spring has swung.
void refresh_capsules(Scene& scene) {
  scene.capsule_count = 0;
  if (scene.rig != RigKind::player) return;
  // The cached references serve only while the cache matches the scene; otherwise each bone is
  // looked up by name.
  const bool cached = rig_cache_current(scene) && scene.rig_cache.capsules.has_value();
  for (std::size_t i = 0; i < kCapsuleBoneCount; ++i) {
    const std::string_view name = kCapsuleBoneNames[i];
    scene.capsule_matrices[i] =
        cached ? bone_ref_transform(scene.rig, scene.game_parts, scene.rig_cache.rig_to_part,
                                    scene.slots, scene.slots.size(), (*scene.rig_cache.capsules)[i],
                                    name)
                     .matrix
               : bone_transform_by_name(scene, name);
  }
  scene.capsule_count = kCapsuleBoneCount;
}

// The link frames of a slot in the spring world frame (the root turns it, its translation does
// not move it); false when a link's bone has not been posed.
bool link_frames(const AssetSlot& slot, std::span<const SpringBone> links, const Affine& root,
                 std::span<LinkFrame> frames) {
  const Affine turn = rotation_part(root);
  for (std::size_t i = 0; i < links.size(); ++i) {
    const SpringBone& link = links[i];
    // Frames before this link are already filled by now, so the caller must drop them all on
    // false.
    if (link.bone >= slot.bone_matrices.size()) return false;
    const Affine world = compose_affine(turn, slot.bone_matrices[link.bone]);
    LinkFrame& frame = frames[i];
    frame.anchor = transform_point(world, link.pivot);
    frame.tip = transform_point(world, link.tip);
    // Measured anew each frame, so a link that the pose stretches holds its tip at the stretched
    // distance.
    frame.rest = length(frame.tip - frame.anchor);
    frame.rotation = {world[0], world[1], world[2], world[4], world[5],
                      world[6], world[8], world[9], world[10]};
  }
  return true;
}

// Tells whether the stored tips cannot be continued. The minus infinity written for a frame
// without physics fails the first finite test, which is how such a frame forces a reset. Passing
// also guarantees that now - last is not negative.
bool needs_reset(const SpringArea& area, const Affine& root, float now) {
  const float last = area.header[kSpringHeaderTime];
  if (!std::isfinite(last) || !std::isfinite(now) || last > now) return true;
  const std::span<const float> header_root = area.header.first(12);
  if (!all_finite(header_root) || !all_finite(root) || !all_finite(area.links)) return true;
  // A row starts with zeros in its value slots: a header whose root was never written.
  if (std::all_of(header_root.begin(), header_root.end(), [](float v) { return v == 0.0f; })) {
    return true;
  }
  // A jump of exactly the limit still continues; only a longer one resets.
  return length(translation_of(root) - ModelVec3{area.header[3], area.header[7], area.header[11]}) >
         kSpringTeleportDistance;
}

// Puts the tips on their animated places with no velocity, and makes this root and time the start
// of the next step. A time that is not finite is stored as minus infinity, so the next frame
// resets again.
void reset_springs(const SpringArea& area, std::span<const LinkFrame> frames, const Affine& root,
                   float now) {
  for (std::size_t i = 0; i < frames.size(); ++i) {
    put(area.links, i * kSpringLinkFloats, frames[i].tip);
    put(area.links, i * kSpringLinkFloats + 3, {0.0f, 0.0f, 0.0f});
  }
  std::copy(root.begin(), root.end(), area.header.begin());
  area.header[kSpringHeaderTime] = std::isfinite(now) ? now : kMinusInfinity;
}

// The motion constants of a link for one frame.
struct LinkMotion {
  float omega_squared = 0.0f;
  float decay = 0.0f;
  float drag = 0.0f;
  float gravity = 0.0f;
};

// Turns settings into factors for one fixed step. Stiffness 1 gives (37.7 / 60)^2, so a step's
// pull covers about 0.39 of the gap to the target, before decay and drag. Damping 1 gives a decay
// of exp(-32 / 60), about 0.59. Drag 1 gives exp(-40 / 60), about 0.51, and in water exp(-2),
// about 0.14.
LinkMotion link_motion(const SpringSettings& settings, bool in_water) {
  float gravity = settings.gravity;
  float drag = settings.drag;
  if (in_water) {
    drag = kWaterDrag * drag;
    gravity = kWaterGravity * gravity;
  }
  const float omega = kMostAngularSpeed * clamp_nan(settings.stiffness, 0.0f, 1.0f);
  const float damping = clamp_nan(settings.damping, 0.0f, 1.0f);
  LinkMotion motion;
  motion.omega_squared = omega * omega;
  motion.decay =
      std::exp(-(kDampingPerSecond * damping + kBaseDampingPerSecond) / kSpringStepsPerSecond);
  motion.drag = std::exp(-kDragPerSecond * nan_max(drag, 0.0f) / kSpringStepsPerSecond);
  motion.gravity = gravity;
  return motion;
}

// The point of the segment nearest to p.
ModelVec3 nearest_on_segment(const WorldCapsule& capsule, const ModelVec3& p) {
  // A capsule whose ends coincide has no direction to divide by; t = 0 then treats it as a sphere.
  const ModelVec3 along = capsule.end - capsule.start;
  const float squared = dot(along, along);
  const float t =
      squared == 0.0f ? 0.0f : clamp_nan(dot(p - capsule.start, along) / squared, 0.0f, 1.0f);
  return capsule.start + along * t;
}

// Pushes p out of every capsule the target itself is outside of.
ModelVec3 collide(ModelVec3 p, const ModelVec3& target, std::span<const WorldCapsule> capsules,
                  const ModelVec3& offset) {
  // The capsules are placed for the frame's time, so the offset takes them back to where the root
  // was at this step. Each capsule works on the point the earlier ones left.
  for (WorldCapsule capsule : capsules) {
    capsule.start = capsule.start - offset;
    capsule.end = capsule.end - offset;
    // When the animation itself holds the tip inside a capsule, pushing it out would fight the
    // spring's pull on every step.
    if (length(target - nearest_on_segment(capsule, target)) < capsule.radius) continue;
    const ModelVec3 q = nearest_on_segment(capsule, p);
    const float distance = length(p - q);
    // Written as a negation so that a NaN distance also skips the push.
    if (!(distance < capsule.radius)) continue;
    ModelVec3 out = kUp;
    if (distance > kSmallestPush) {
      out = (p - q) * (1.0f / distance);
    } else {
      // The tip lies on the capsule's axis, so p - q gives no direction. The push goes toward the
      // target's side, or up if that is no direction either.
      const float to_target = length(target - q);
      if (to_target > kSmallestPush) out = (target - q) * (1.0f / to_target);
    }
    p = q + out * capsule.radius;
  }
  return p;
}

// What all steps of one slot in one frame share; the root is taken to move at constant velocity
// between them.
struct StepFrame {
  std::span<const SpringBone> links;
  std::span<const LinkFrame> frames;
  std::span<const WorldCapsule> capsules;
  ModelVec3 root_velocity;
  bool in_water = false;
};

// One 60 Hz step of every link, `ahead` seconds before the frame's time.
void step_links(const StepFrame& step, std::span<float> state, float ahead) {
  // The frames describe the bones at the frame's time. Subtracting the way the root still has to
  // go puts them where they were at this step.
  const ModelVec3 offset = step.root_velocity * ahead;
  // The swing each link has made in this step, parents included; a child's anchor and target ride
  // on it.
  std::array<Affine, kMostSpringLinks> moved;
  for (std::size_t i = 0; i < step.links.size(); ++i) {
    const SpringBone& link = step.links[i];
    const LinkFrame& frame = step.frames[i];
    // A parent that does not come earlier has no entry in `moved` yet, so the link counts as a
    // chain start.
    const Affine& parent = link.parent && *link.parent < i ? moved[*link.parent] : kIdentityAffine;
    const ModelVec3 anchor = transform_point(parent, frame.anchor - offset);
    const ModelVec3 target = transform_point(parent, frame.tip - offset);
    const LinkMotion motion = link_motion(link.settings, step.in_water);

    const std::size_t at = i * kSpringLinkFloats;
    const ModelVec3 p = vec_at(state, at);
    const ModelVec3 v = vec_at(state, at + 3);
    const ModelVec3 a = (target - p) * motion.omega_squared +
                        ModelVec3{0.0f, -kGravityPixels * motion.gravity, 0.0f};
    // Decay acts on the velocity relative to the root, so damping makes a tip follow the body
    // rather than stop in the world. With the root at 60 pixels a second, a tip at rest, damping 0
    // and no pull, one step gives -60 * 0.967 + 60, about 2. Drag below scales the whole velocity
    // and so makes the tip trail.
    const ModelVec3 velocity =
        (v + a * kStepSeconds - step.root_velocity) * motion.decay + step.root_velocity;
    ModelVec3 next = p + velocity * motion.drag * kStepSeconds;
    next = limit_link(next, anchor, target, frame.rest, link.settings.limit);
    if (link.settings.collide == kSpringCollideTrue && !step.capsules.empty()) {
      next = collide(next, target, step.capsules, offset);
      // A push changes the distance to the anchor and perhaps the angle. Limiting again keeps the
      // link's length, even if that takes the tip back into a capsule.
      next = limit_link(next, anchor, target, frame.rest, link.settings.limit);
    }
    put(state, at, next);
    // Taken from the distance really moved, so speed that the limit or a capsule stopped does not
    // build up.
    put(state, at + 3, (next - p) * kSpringStepsPerSecond);
    moved[i] = compose_affine(
        about_pivot(anchor, axis_rotation(rotation_between(target - anchor, next - anchor))),
        parent);
  }
}

// Moves the tips into another root position's frame; velocities do not depend on that position and
// stay.
void move_links(std::span<float> state, std::size_t links, const ModelVec3& by) {
  for (std::size_t i = 0; i < links; ++i) {
    put(state, i * kSpringLinkFloats, vec_at(state, i * kSpringLinkFloats) + by);
  }
}

// Steps and solves one slot's springs for the wearer's row.
void simulate_slot(const Scene& scene, AssetSlot& slot, std::span<const SpringBone> links,
                   const WearerRowView& row, const Affine& root, float factor) {
  std::array<LinkFrame, kMostSpringLinks> frame_store;
  const std::span<LinkFrame> frames = std::span(frame_store).first(links.size());
  if (!link_frames(slot, links, root, frames)) return;
  const std::optional<SpringArea> found =
      spring_area(row_areas(row, slot.asset->record_sections).springs, links.size());
  if (!found) return;
  const SpringArea& area = *found;
  const std::span<float> state = area.links.first(links.size() * kSpringLinkFloats);
  const float now = row.relative_time;
  // After a reset the tips equal the animated ones, so there is nothing to solve and the bones
  // keep their pose.
  if (needs_reset(area, root, now)) {
    reset_springs(area, frames, root, now);
    return;
  }

  const float dt = now - area.header[kSpringHeaderTime];
  const float whole_steps = std::floor(dt * kSpringStepsPerSecond + kStepSlack);
  // With less than a step elapsed the header stays, so time adds up: at 120 frames a second every
  // second frame steps. The solve below still runs, since the pose needs its swing each frame.
  if (whole_steps >= 1.0f) {
    // Compared as floats first, because converting a float too large for the integer type is
    // undefined.
    const std::uint32_t steps = whole_steps > static_cast<float>(kMostSpringSteps)
                                    ? kMostSpringSteps
                                    : static_cast<std::uint32_t>(whole_steps);
    const float stepped = static_cast<float>(steps) / kSpringStepsPerSecond;
    // A dt of 0.04 s gives 2 steps and 0.0067 s left for the next frame. A dt of 0.1 s asks for 6,
    // takes 4 and drops the rest, leaving 0.
    const float leftover =
        whole_steps > static_cast<float>(kMostSpringSteps) ? 0.0f : nan_max(dt - stepped, 0.0f);
    const ModelVec3 header_at{area.header[3], area.header[7], area.header[11]};
    // At least one whole step has passed here, so dt is above 0.
    const ModelVec3 velocity = (translation_of(root) - header_at) * (1.0f / dt);
    const float shift = leftover + stepped;

    std::array<WorldCapsule, kMostWorldCapsules> capsule_store;
    const std::size_t capsule_count = world_capsules(
        root, std::span(kBodyCapsules).first(std::min(scene.capsule_count, kBodyCapsules.size())),
        std::span(scene.capsule_matrices).first(scene.capsule_count), capsule_store);
    const bool in_water =
        row.row != nullptr && row.row->signals[kSignalValuesStart + kChannelIsInWater] >= kSignalOn;
    const StepFrame step{links, frames, std::span(capsule_store).first(capsule_count), velocity,
                         in_water};

    // Brings the tips from the old root position into the frame of the current one. The steps then
    // run from shift - 1 / 60 seconds ahead down to the leftover.
    move_links(state, links.size(), velocity * -shift);
    for (std::uint32_t s = 1; s <= steps; ++s) {
      step_links(step, state, shift - static_cast<float>(s) / kSpringStepsPerSecond);
    }
    // The last step ended `leftover` before the frame. Tips and header root both go back to that
    // moment, so the next frame continues from it, and the tips fit the root-relative link frames
    // in solve_springs.
    move_links(state, links.size(), velocity * leftover);
    Affine header = root;
    for (std::size_t axis = 0; axis < 3; ++axis) header[4 * axis + 3] -= velocity[axis] * leftover;
    std::copy(header.begin(), header.end(), area.header.begin());
    area.header[kSpringHeaderTime] = now - leftover;
  }
  solve_springs(links, frames, state, factor, slot.poses);
}

}  // namespace

// The lower factor wins: a reduced scene gives 0.5 to a wearer at full motion and 0 to any other.
float spring_physics_factor(MotionLevel scene, MotionLevel wearer) {
  constexpr std::array<float, 3> kSceneFactor = {1.0f, 0.5f, 0.0f};
  const float scene_factor = kSceneFactor.at(static_cast<std::size_t>(scene));
  const float wearer_factor = wearer == MotionLevel::full ? 1.0f : 0.0f;
  return nan_min(scene_factor, wearer_factor);
}

bool spring_physics_on(const Scene& scene, std::uint64_t wearer, MotionLevel wearer_motion,
                       float factor) {
  // The negated test also turns physics off for a NaN factor.
  if (wearer_motion != MotionLevel::full || !(factor > 0.0f)) return false;
  switch (scene.physics.kind) {
    case PhysicsKind::none:
      return false;
    case PhysicsKind::one_wearer:
      return scene.physics.wearer_id == wearer;
    case PhysicsKind::all_wearers:
      break;
  }
  return true;
}

std::optional<std::size_t> run_spring_stage(Scene& scene, std::uint64_t wearer, const Affine& root,
                                            float factor, bool physics_on) {
  if (!physics_on) {
    for (AssetSlot& slot : scene.slots) {
      const std::span<const SpringBone> links = slot_spring_links(slot);
      const std::optional<WearerTableId> table = wearer_table_id(slot.wearer_table);
      if (links.empty() || !table) continue;
      const std::optional<WearerRowView> row = find_wearer_row(scene.wearers, *table, wearer);
      if (!row) continue;
      if (const std::optional<SpringArea> area =
              spring_area(row_areas(*row, slot.asset->record_sections).springs, links.size())) {
        // Fails the finite test in needs_reset, so the springs start from rest when physics
        // returns.
        area->header[kSpringHeaderTime] = kMinusInfinity;
      }
    }
    return std::nullopt;
  }

  const bool any_springs =
      std::any_of(scene.slots.begin(), scene.slots.end(),
                  [](const AssetSlot& slot) { return !slot_spring_links(slot).empty(); });
  if (any_springs) refresh_capsules(scene);
  std::optional<std::size_t> first;
  for (std::size_t s = 0; s < scene.slots.size(); ++s) {
    AssetSlot& slot = scene.slots[s];
    const std::span<const SpringBone> links = slot_spring_links(slot);
    const std::optional<WearerTableId> table = wearer_table_id(slot.wearer_table);
    if (links.empty() || !table) continue;
    const std::optional<WearerRowView> row = find_wearer_row(scene.wearers, *table, wearer);
    if (!row) continue;
    // Set before simulating, so a slot that only resets is also posed again and returned.
    if (!first) first = s;
    simulate_slot(scene, slot, links, *row, root, factor);
  }
  // Posed once after the loop, so every slot was simulated against matrices without this frame's
  // swings. Later slots are included because their bones may hang on bones that have just turned.
  if (first) pose_scene(scene, *first);
  return first;
}

}  // namespace brisklume
