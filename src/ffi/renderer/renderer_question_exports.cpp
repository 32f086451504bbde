// Per-slot and per-wearer questions the host asks a renderer between frames: how far the
// animation moved a bone, which state a wearer's controller is in, and the hook that makes a
// renderer's next shaped frame fail. A question that finds nothing returns -1 (null, false in
// Java) without a message: the host asks them freely about slots and wearers that may be gone.
#include <jni.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "brisklume/brisklume.h"
#include "common/error_text.hpp"
#include "common/fault_target.hpp"
#include "common/interned_string_cache.hpp"
#include "common/java_conversions.hpp"
#include "common/java_handle.hpp"
#include "common/text_args.hpp"
#include "controller/controller_runtime.hpp"
#include "renderer_handle.hpp"
#include "scene/animate/part_deltas.hpp"
#include "scene/rig/pose_math.hpp"
#include "util/saturate.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

constexpr std::size_t kBoneDeltaFloats = kPartPoseFloats;
using BoneDelta = std::array<float, kBoneDeltaFloats>;

// The current pose of the first bone named `bone` in the slot's part model.
std::optional<BoneDelta> bone_delta(const Scene& scene, std::uint32_t slot_number,
                                    std::string_view bone) {
  if (slot_number >= scene.slots.size()) return std::nullopt;
  const AssetSlot& slot = scene.slots[slot_number];
  if (!slot.part_model) return std::nullopt;
  const std::vector<ModelBone>& bones = slot.part_model->bones;
  const auto named = std::find_if(bones.begin(), bones.end(), [bone](const ModelBone& candidate) {
    return candidate.name == bone;
  });
  if (named == bones.end()) return std::nullopt;
  const std::size_t index = static_cast<std::size_t>(named - bones.begin());
  if (index >= slot.poses.size()) return std::nullopt;
  return host_bone_pose(slot.poses[index]);
}

struct ControllerStateView {
  std::string_view name;
  float elapsed = 0.0f;  // seconds since the wearer entered the state
};

// The state the controller tick last left the wearer in, read from the wearer's row without
// touching it.
std::optional<ControllerStateView> controller_state(Scene& scene, std::uint32_t slot_number,
                                                    std::uint64_t wearer,
                                                    std::uint32_t controller) {
  if (slot_number >= scene.slots.size()) return std::nullopt;
  const AssetSlot& slot = scene.slots[slot_number];
  const std::optional<WearerTableId> table = wearer_table_id(slot.wearer_table);
  if (!table) return std::nullopt;
  const std::optional<WearerRowView> row = find_wearer_row(scene.wearers, *table, wearer);
  if (!row || !slot.asset || !slot.asset->controller_set) return std::nullopt;
  const ControllerSet& set = *slot.asset->controller_set;
  const ControllerRecord record{.controller_words = row->controller_slots,
                                .controller_times = row->controller_slot_times};
  if (controller >= ticked_controller_count(set, record)) return std::nullopt;
  const ControllerProgress progress = unpack_controller(record, controller);
  const std::vector<ControllerState>& states = set.controllers[controller].states;
  if (progress.current >= states.size()) return std::nullopt;
  return ControllerStateView{.name = states[progress.current].name,
                             .elapsed = row->relative_time - progress.entry_time};
}

}  // namespace

extern "C" {

// A null `out` would be a write through null: refused with a message, nothing written.
BRISKLUME_API std::int32_t renderer_part_delta(BrisklumeRenderer* renderer, std::uint32_t slot,
                                               const std::uint8_t* bone, std::uint32_t bone_len,
                                               float* out) noexcept {
  Scene& scene = *scene_of(renderer);
  if (out == nullptr) {
    set_renderer_error(scene, "out is null");
    return BRISKLUME_STATUS_BAD_ARGUMENT;
  }
  const std::optional<BoneDelta> delta =
      bone_delta(scene, slot, utf8_text(bone, bone_len).value_or(""));
  if (!delta) return BRISKLUME_STATUS_BAD_ARGUMENT;
  std::copy(delta->begin(), delta->end(), out);
  return 0;
}

BRISKLUME_API std::int32_t renderer_controller_state(BrisklumeRenderer* renderer,
                                                     std::uint32_t slot, std::uint64_t wearer,
                                                     std::uint32_t controller, std::uint8_t* buffer,
                                                     std::uint32_t capacity,
                                                     float* elapsed_out) noexcept {
  const std::optional<ControllerStateView> state =
      controller_state(*scene_of(renderer), slot, wearer, controller);
  if (!state) return BRISKLUME_STATUS_BAD_ARGUMENT;
  if (buffer != nullptr) {
    const std::size_t copied = std::min<std::size_t>(capacity, state->name.size());
    std::memcpy(buffer, state->name.data(), copied);
  }
  if (elapsed_out != nullptr) *elapsed_out = state->elapsed;
  return saturate_cast<std::int32_t>(state->name.size());
}

// A negative slot is past every slot as its unsigned bits.
JNIEXPORT jfloatArray JNICALL Java_org_corvinel_brisklume_Renderer_nPartDelta(
    JNIEnv* env, jclass, jlong handle, jint slot, jstring bone) noexcept {
  const std::optional<BoneDelta> delta =
      bone_delta(*cell_pointer<Scene>(handle), static_cast<std::uint32_t>(slot),
                 java_string_or_empty(env, bone));
  if (!delta) return nullptr;
  const jfloatArray array = env->NewFloatArray(static_cast<jsize>(kBoneDeltaFloats));
  if (array == nullptr) return nullptr;
  env->SetFloatArrayRegion(array, 0, static_cast<jsize>(kBoneDeltaFloats), delta->data());
  if (env->ExceptionCheck()) return nullptr;
  return array;
}

JNIEXPORT jboolean JNICALL Java_org_corvinel_brisklume_Renderer_nPartDeltaInto(
    JNIEnv* env, jclass, jlong handle, jint slot, jstring bone, jfloatArray out) noexcept {
  const std::optional<BoneDelta> delta =
      bone_delta(*cell_pointer<Scene>(handle), static_cast<std::uint32_t>(slot),
                 java_string_or_empty(env, bone));
  if (!delta || out == nullptr) return JNI_FALSE;
  if (env->GetArrayLength(out) < static_cast<jsize>(kBoneDeltaFloats)) return JNI_FALSE;
  env->SetFloatArrayRegion(out, 0, static_cast<jsize>(kBoneDeltaFloats), delta->data());
  return env->ExceptionCheck() ? JNI_FALSE : JNI_TRUE;
}

// The elapsed array is required; a short one leaves the virtual machine's exception pending.
JNIEXPORT jstring JNICALL Java_org_corvinel_brisklume_Renderer_nControllerState(
    JNIEnv* env, jclass, jlong handle, jint slot, jlong wearer, jint controller,
    jfloatArray elapsed_out) noexcept {
  if (slot < 0 || controller < 0) return nullptr;
  const std::optional<ControllerStateView> state =
      controller_state(*cell_pointer<Scene>(handle), static_cast<std::uint32_t>(slot),
                       static_cast<std::uint64_t>(wearer), static_cast<std::uint32_t>(controller));
  if (!state || elapsed_out == nullptr) return nullptr;
  env->SetFloatArrayRegion(elapsed_out, 0, 1, &state->elapsed);
  if (env->ExceptionCheck()) return nullptr;
  return intern_java_string(env, state->name);
}

JNIEXPORT void JNICALL Java_org_corvinel_brisklume_Renderer_nFault(JNIEnv*, jclass,
                                                                   jlong handle) noexcept {
  aim_fault(cell_pointer<Scene>(handle));
}

}  // extern "C"
