#pragma once
// What the C functions and the Java natives that run frames share: the guarded frame calls, the
// skin build that sizes the output records, and the texts of their size refusals. The callers
// check their own arguments first (pointers for C, Java arrays for Java) and then come here, so
// both report alike.
//
//   const FfiResult<OutputRecordSizes> sizes = build_skin_for_layout(scene, layout);
//   // ... the out length against count x wearer_output_stride(sizes.value()) ...
//   const FfiResult<std::int32_t> bones = frame_wearers_shaped(scene, time, layout, buffers,
//   space);
#include <cstdint>
#include <optional>
#include <span>

#include "common/ffi_error.hpp"
#include "scene/frame/wearer_layouts.hpp"
#include "scene/scene.hpp"

namespace brisklume::ffi {

inline constexpr const char* kFrameFailed = "the core failed on this frame";
inline constexpr const char* kSkinFailed = "the core failed building the skin";

// "input holds {held} floats, the wearers need {needed}".
FfiError input_too_short(std::uint64_t held, std::uint64_t needed);

// "out holds {held} floats, the frame needs {needed}".
FfiError output_too_short(std::uint64_t held, std::uint64_t needed);

// The host's own player's frame, guarded; the skin bone count, or nothing when the core failed
// (the fault is on the standard error stream and the error text stays as it was).
std::optional<std::uint32_t> run_single_frame(Scene& scene, double time,
                                              std::span<const float> part_floats,
                                              std::span<const float> query_values,
                                              std::uint32_t space);

// The wearer ids, input floats and output floats of a batched frame, checked by the caller.
struct WearerBuffers {
  std::span<const std::uint64_t> ids;
  std::span<const float> input;
  std::span<float> out;
};

// The plain batched frame, guarded; the skin bone count or the refusal.
FfiResult<std::int32_t> frame_wearers_plain(Scene& scene, double time, const WearerLayout& layout,
                                            const WearerBuffers& buffers, std::uint32_t space);

// The shaped batched frame, guarded. A renderer the host aimed its fault at fails here once as a
// core failure instead of running.
FfiResult<std::int32_t> frame_wearers_shaped(Scene& scene, double time, const WearerLayout& layout,
                                             const WearerBuffers& buffers, std::uint32_t space);

// Brings the skin up to date (guarded) and gives the plain record: 12 floats per skin bone and a
// sheet offset per run, which is also what the host's own frame writes.
FfiResult<OutputRecordSizes> build_plain_skin(Scene& scene);

// The same for the shaped record of `layout`, with the locators resolved.
FfiResult<OutputRecordSizes> build_skin_for_layout(Scene& scene, const WearerLayout& layout);

}  // namespace brisklume::ffi
