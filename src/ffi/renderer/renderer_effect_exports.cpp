// What a frame's effects leave for the host: the event words and floats, the quads of every ring,
// particle and trail for a camera view, and the host's ring sampling and ring breaks. The events
// are copied whole or not at all; the quads are counted first and then written into a buffer the
// host sized for them.
#include <jni.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "brisklume/brisklume.h"
#include "common/error_text.hpp"
#include "common/guard.hpp"
#include "common/java_handle.hpp"
#include "common/text_args.hpp"
#include "renderer_handle.hpp"
#include "scene/effects/scene_effects.hpp"
#include "util/saturate.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

constexpr const char* kDrawFailed = "the core failed drawing effects";
constexpr const char* kSampleFailed = "the core failed sampling effect rings";
constexpr const char* kBreakFailed = "the core failed breaking effect rings";

using ViewFloats = std::array<float, kEffectViewFloats>;

std::size_t event_count(const Scene& scene) {
  return scene.effect_event_words.size() / kEffectEventWords;
}

std::int32_t count_status(std::uint64_t count) {
  return saturate_cast<std::int32_t>(count);
}

// The values of the leading whole events of `values` that fit in `capacity` values.
template <class T>
std::size_t leading_event_values(const std::vector<T>& values, std::size_t per_event,
                                 std::size_t capacity) {
  return std::min(values.size() / per_event, capacity / per_event) * per_event;
}

// Copies the leading whole events that fit into `out` when it is not null; the event count.
template <class T>
std::int32_t copy_events(const Scene& scene, const std::vector<T>& values, std::size_t per_event,
                         T* out, std::size_t capacity) {
  if (out != nullptr) {
    std::copy_n(values.begin(), leading_event_values(values, per_event, capacity), out);
  }
  return count_status(event_count(scene));
}

// "view holds {} floats, not 12" unless the view has its 12 floats.
FfiResult<Unit> check_view_length(std::size_t length) {
  if (length == kEffectViewFloats) return Unit{};
  return FfiError::bad_argument("view holds " + std::to_string(length) + " floats, not " +
                                std::to_string(kEffectViewFloats));
}

FfiResult<ViewFloats> read_view(const float* view, std::uint32_t length) {
  const FfiResult<std::span<const float>> floats = check_array_arg(view, length, "view");
  if (!floats.ok()) return floats.error();
  const FfiResult<Unit> checked = check_view_length(length);
  if (!checked.ok()) return checked.error();
  ViewFloats copy{};
  std::copy(floats.value().begin(), floats.value().end(), copy.begin());
  return copy;
}

// The quads drawn into `out` (nothing written when `count_only`), or the draw's refusal of a
// short buffer, or its core failure.
FfiResult<std::uint64_t> draw_quads(Scene& scene, const ViewFloats& view, std::span<float> out,
                                    bool count_only) {
  FfiResult<EffectDrawResult> drawn = guarded(kDrawFailed, [&] {
    return draw_effect_geometry(scene, EffectView::from_floats(view), out, count_only);
  });
  if (!drawn.ok()) return drawn.error();
  if (drawn.value().error) return FfiError::bad_argument(std::move(*drawn.value().error));
  return drawn.value().quads;
}

std::int32_t quads_status(Scene& scene, const FfiResult<std::uint64_t>& quads) {
  if (!quads.ok()) return store_error_text(scene.error_text, quads.error());
  return count_status(quads.value());
}

}  // namespace

extern "C" {

BRISKLUME_API std::int32_t renderer_effect_events(const BrisklumeRenderer* renderer,
                                                  std::uint32_t* out,
                                                  std::uint32_t capacity) noexcept {
  const Scene& scene = *scene_of(renderer);
  return copy_events(scene, scene.effect_event_words, kEffectEventWords, out, capacity);
}

BRISKLUME_API std::int32_t renderer_effect_event_floats(const BrisklumeRenderer* renderer,
                                                        float* out,
                                                        std::uint32_t capacity) noexcept {
  const Scene& scene = *scene_of(renderer);
  return copy_events(scene, scene.effect_event_floats, kEffectEventFloats, out, capacity);
}

BRISKLUME_API std::int32_t renderer_effect_geometry(BrisklumeRenderer* renderer, const float* view,
                                                    std::uint32_t view_len, float* out,
                                                    std::uint32_t out_len) noexcept {
  Scene& scene = *scene_of(renderer);
  const FfiResult<ViewFloats> floats = read_view(view, view_len);
  if (!floats.ok()) return store_error_text(scene.error_text, floats.error());
  if (out == nullptr && out_len > 0) {
    return store_error_text(scene.error_text, null_with_length("out", out_len));
  }
  const bool count_only = out == nullptr;
  const std::span<float> target = count_only ? std::span<float>() : std::span(out, out_len);
  return quads_status(scene, draw_quads(scene, floats.value(), target, count_only));
}

BRISKLUME_API std::int32_t renderer_sample_effect_rings(BrisklumeRenderer* renderer,
                                                        const float* view,
                                                        std::uint32_t view_len) noexcept {
  Scene& scene = *scene_of(renderer);
  const FfiResult<ViewFloats> floats = read_view(view, view_len);
  if (!floats.ok()) return store_error_text(scene.error_text, floats.error());
  const FfiResult<Unit> sampled = guarded(
      kSampleFailed, [&] { sample_effect_rings(scene, EffectView::from_floats(floats.value())); });
  if (!sampled.ok()) return store_error_text(scene.error_text, sampled.error());
  return 0;
}

// A fault here is reported on the standard error stream and breaks nothing: a ring left whole
// costs the host a trail, a fault escaping would end its process.
BRISKLUME_API bool renderer_break_rings(BrisklumeRenderer* renderer,
                                        std::uint64_t wearer) noexcept {
  Scene& scene = *scene_of(renderer);
  const FfiResult<bool> broken = guarded(kBreakFailed, [&] { return break_rings(scene, wearer); });
  return broken.ok() && broken.value();
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nEffectEvents(JNIEnv* env, jclass,
                                                                          jlong handle,
                                                                          jintArray out) noexcept {
  Scene& scene = *cell_pointer<Scene>(handle);
  const std::size_t events = event_count(scene);
  if (out == nullptr) return count_status(events);
  const std::size_t capacity =
      static_cast<std::size_t>(std::max<jsize>(env->GetArrayLength(out), 0));
  const std::size_t words =
      leading_event_values(scene.effect_event_words, kEffectEventWords, capacity);
  if (words == 0) return count_status(events);
  // Each word crosses as the int of the same 32 bits.
  env->SetIntArrayRegion(out, 0, static_cast<jsize>(words),
                         reinterpret_cast<const jint*>(scene.effect_event_words.data()));
  if (env->ExceptionCheck()) {
    set_renderer_error(scene, "could not write the effect events");
    return BRISKLUME_STATUS_BAD_ARGUMENT;
  }
  return count_status(events);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nEffectEventFloats(
    JNIEnv* env, jclass, jlong handle, jfloatArray out) noexcept {
  Scene& scene = *cell_pointer<Scene>(handle);
  const std::size_t events = event_count(scene);
  if (out == nullptr) return count_status(events);
  const std::size_t capacity =
      static_cast<std::size_t>(std::max<jsize>(env->GetArrayLength(out), 0));
  const std::size_t floats =
      leading_event_values(scene.effect_event_floats, kEffectEventFloats, capacity);
  if (floats == 0) return count_status(events);
  env->SetFloatArrayRegion(out, 0, static_cast<jsize>(floats), scene.effect_event_floats.data());
  if (env->ExceptionCheck()) {
    set_renderer_error(scene, "could not write the effect event floats");
    return BRISKLUME_STATUS_BAD_ARGUMENT;
  }
  return count_status(events);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nEffectGeometry(
    JNIEnv* env, jclass, jlong handle, jfloatArray view, jfloatArray out) noexcept {
  Scene& scene = *cell_pointer<Scene>(handle);
  const jsize view_len = view == nullptr ? 0 : env->GetArrayLength(view);
  const FfiResult<Unit> checked =
      check_view_length(static_cast<std::size_t>(std::max<jsize>(view_len, 0)));
  if (!checked.ok()) return store_error_text(scene.error_text, checked.error());
  ViewFloats floats{};
  env->GetFloatArrayRegion(view, 0, view_len, floats.data());
  if (env->ExceptionCheck()) {
    set_renderer_error(scene, "could not read the view");
    return BRISKLUME_STATUS_BAD_ARGUMENT;
  }
  if (out == nullptr) return quads_status(scene, draw_quads(scene, floats, {}, true));

  // The scratch follows the array the host really passed, never a count it claims.
  const jsize out_len = env->GetArrayLength(out);
  scene.jni_output.resize(static_cast<std::size_t>(std::max<jsize>(out_len, 0)));
  const FfiResult<std::uint64_t> quads = draw_quads(scene, floats, scene.jni_output, false);
  if (!quads.ok()) return quads_status(scene, quads);
  // The draw refuses a buffer shorter than the quads, so these floats are within the array.
  const std::uint64_t written = quads.value() * kEffectQuadFloats;
  if (written > 0) {
    env->SetFloatArrayRegion(out, 0, static_cast<jsize>(written), scene.jni_output.data());
    if (env->ExceptionCheck()) {
      set_renderer_error(scene, "could not write the effect geometry");
      return BRISKLUME_STATUS_BAD_ARGUMENT;
    }
  }
  return count_status(quads.value());
}

JNIEXPORT jboolean JNICALL Java_org_corvinel_brisklume_Renderer_nBreakRings(JNIEnv*, jclass,
                                                                            jlong handle,
                                                                            jlong wearer) noexcept {
  return renderer_break_rings(cell_pointer<BrisklumeRenderer>(handle),
                              static_cast<std::uint64_t>(wearer))
             ? JNI_TRUE
             : JNI_FALSE;
}

}  // extern "C"
