/*
 * Runs frames and skin builds of a scene inside guarded, so that a fault in the core comes back as
 * an error value with a fixed message. The batched frames can fail in two ways: the guard's own
 * error is passed on first, and only a result that came through is turned by frame_status into a
 * bone count or a size refusal. The skin builds update the scene before they measure its records,
 * so the sizes match what the scene then holds.
 */
#include "frame_calls.hpp"

#include <string>

#include "common/fault_target.hpp"
#include "common/guard.hpp"
#include "scene/frame/frame_wearers.hpp"
#include "scene/frame/single_frame.hpp"
#include "scene/record/locator_resolution.hpp"
#include "scene/skin/skin_mesh.hpp"
#include "util/fault.hpp"
#include "util/saturate.hpp"

namespace brisklume::ffi {
namespace {

// A refused frame still counts as a completed guarded call, so its outcome has to be read here.
// The bone count saturates instead of wrapping into a negative number.
FfiResult<std::int32_t> frame_status(const FrameWearersResult& result) {
  switch (result.outcome) {
    case FrameWearersOutcome::ok:
      return saturate_cast<std::int32_t>(result.bones);
    case FrameWearersOutcome::input_too_short:
      return input_too_short(result.held, result.needed);
    case FrameWearersOutcome::output_too_short:
      return output_too_short(result.held, result.needed);
  }
  // An outcome that none of the cases names is reported as a core failure.
  return FfiError::core_failure(kFrameFailed);
}

}  // namespace

FfiError input_too_short(std::uint64_t held, std::uint64_t needed) {
  return FfiError::bad_argument("input holds " + std::to_string(held) +
                                " floats, the wearers need " + std::to_string(needed));
}

FfiError output_too_short(std::uint64_t held, std::uint64_t needed) {
  return FfiError::bad_argument("out holds " + std::to_string(held) + " floats, the frame needs " +
                                std::to_string(needed));
}

std::optional<std::uint32_t> run_single_frame(Scene& scene, double time,
                                              std::span<const float> part_floats,
                                              std::span<const float> query_values,
                                              std::uint32_t space) {
  const FfiResult<std::uint32_t> bones = guarded(
      kFrameFailed, [&] { return single_frame(scene, time, part_floats, query_values, space); });
  // The guard's error is dropped and nothing is written to the scene's error text here.
  if (!bones) return std::nullopt;
  return bones.value();
}

FfiResult<std::int32_t> frame_wearers_plain(Scene& scene, double time, const WearerLayout& layout,
                                            const WearerBuffers& buffers, std::uint32_t space) {
  const FfiResult<FrameWearersResult> result = guarded(kFrameFailed, [&] {
    return frame_wearers(scene, time, buffers.ids, layout, buffers.input, output_transform(space),
                         buffers.out, false);
  });
  if (!result) return result.error();
  return frame_status(result.value());
}

FfiResult<std::int32_t> frame_wearers_shaped(Scene& scene, double time, const WearerLayout& layout,
                                             const WearerBuffers& buffers, std::uint32_t space) {
  const FfiResult<FrameWearersResult> result = guarded(kFrameFailed, [&] {
    // The fault is taken and raised inside the guarded call, so it is caught like a real one, and
    // before frame_wearers, so no frame runs.
    if (take_fault(&scene)) raise_fault("cosmetic fault");
    return frame_wearers(scene, time, buffers.ids, layout, buffers.input, output_transform(space),
                         buffers.out, true);
  });
  if (!result) return result.error();
  return frame_status(result.value());
}

FfiResult<OutputRecordSizes> build_plain_skin(Scene& scene) {
  return guarded(kSkinFailed, [&] {
    build_skin_mesh(scene);
    return plain_record_sizes(scene);
  });
}

FfiResult<OutputRecordSizes> build_skin_for_layout(Scene& scene, const WearerLayout& layout) {
  return guarded(kSkinFailed, [&] {
    build_skin_mesh(scene);
    resolve_locators(scene);
    // Measured last, once the mesh and the locators are both up to date.
    return shaped_record_sizes(scene, layout);
  });
}

}  // namespace brisklume::ffi
