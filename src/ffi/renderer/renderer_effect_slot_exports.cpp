// The effects the installed bundles bring: whether there are any, the textures they name, firing
// a named effect on a wearer, and the colours a wearer's effects are drawn with.
//
// Effect textures are numbered as the effect draw numbers them: slot by slot, each installed
// bundle's particle effects and then its trails, every one counted even with an empty name.
#include <jni.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisklume/brisklume.h"
#include "common/error_text.hpp"
#include "common/interned_string_cache.hpp"
#include "common/java_conversions.hpp"
#include "common/java_handle.hpp"
#include "common/text_args.hpp"
#include "renderer_handle.hpp"
#include "scene/record/scene_slots.hpp"
#include "util/saturate.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// Effect indices of a fired effect are 16-bit: a named effect further down its list cannot fire.
constexpr std::size_t kFireableNamedEffects = 65536;
// The one negative colorway set_effect_colors accepts; anything lower is refused.
constexpr std::int32_t kNoColorway = -1;
// The largest slot that fits the 8 bits an entry stores it in, so the later narrowing loses
// nothing.
constexpr std::uint32_t kLastEffectColorSlot = 255;
// Only the low 24 bits of a custom colour are RGB.
constexpr std::uint32_t kRgbBits = 0x00FFFFFFu;

// Sounds, emitters, named effects and moments count too, so a scene can have effects while its
// texture count is 0.
bool has_effect_content(const EffectSet& effects) {
  return !effects.particles.empty() || !effects.sounds.empty() || !effects.emitters.empty() ||
         !effects.trails.empty() || !effects.named.empty() || !effects.moments.empty();
}

std::uint64_t slot_texture_count(const EffectSet& effects) {
  return std::uint64_t{effects.particles.size()} + effects.trails.size();
}

// Counts by the same rule as effect_texture walks, so each index below this total finds a texture.
// Change both together.
std::uint64_t scene_effect_texture_count(const Scene& scene) {
  std::uint64_t count = 0;
  for (const AssetSlot& slot : scene.slots) {
    if (const CosmeticBundle* bundle = installed_bundle(slot)) {
      count += slot_texture_count(bundle->effects);
    }
  }
  return count;
}

// The name is a view of text the installed bundle holds, so it must be used before that slot
// changes.
struct EffectTextureName {
  std::uint32_t slot = 0;
  std::string_view name;
};

// Walks the slots while `first` holds the number of the current bundle's first texture. With 2
// particles and 1 trail in slot 0, and 1 particle and 2 trails in slot 2, index 4 passes slot 0
// (first becomes 3), then gives place 1 in slot 2, which is past its single particle and so is
// trail 0. An index past the last texture gives nothing.
std::optional<EffectTextureName> effect_texture(const Scene& scene, std::uint64_t index) {
  std::uint64_t first = 0;
  for (std::size_t slot = 0; slot < scene.slots.size(); ++slot) {
    const CosmeticBundle* bundle = installed_bundle(scene.slots[slot]);
    if (bundle == nullptr) continue;
    const EffectSet& effects = bundle->effects;
    const std::uint64_t count = slot_texture_count(effects);
    // The unsigned subtraction cannot wrap: `first` moves past a bundle only when the index lies
    // beyond that bundle's textures, so it never exceeds the index.
    if (index - first < count) {
      const std::size_t at = static_cast<std::size_t>(index - first);
      const std::string_view name = at < effects.particles.size()
                                        ? std::string_view(effects.particles[at].texture)
                                        : effects.trails[at - effects.particles.size()].texture;
      return EffectTextureName{static_cast<std::uint32_t>(slot), name};
    }
    first += count;
  }
  return std::nullopt;
}

// Queues one request per slot whose bundle names the effect, while the queue has room; whether
// any slot named it.
bool fire_effect(Scene& scene, std::uint64_t wearer, std::string_view name) {
  bool matched = false;
  for (std::size_t slot = 0; slot < scene.slots.size(); ++slot) {
    const CosmeticBundle* bundle = installed_bundle(scene.slots[slot]);
    if (bundle == nullptr) continue;
    const std::vector<NamedEffect>& named = bundle->effects.named;
    const auto found = std::find_if(named.begin(), named.end(),
                                    [&](const NamedEffect& effect) { return effect.name == name; });
    // The first effect of that name wins within a bundle. The position is stored in 16 bits, so
    // without the limit 65536 would become 0 and fire the bundle's first effect instead.
    const auto position = static_cast<std::size_t>(found - named.begin());
    if (found == named.end() || position >= kFireableNamedEffects) continue;
    // Set before the queue is looked at, so a match still counts as one when the queue is full and
    // the request is dropped.
    matched = true;
    if (scene.fired_effects.size() < kMostFiredEffects) {
      scene.fired_effects.push_back(FiredEffect{
          .wearer_id = wearer, .slot = slot, .effect = static_cast<std::uint16_t>(position)});
    }
  }
  return matched;
}

// Checks the colours in the order a caller would fix them and replaces the wearer's entry; a
// refused call changes nothing.
std::int32_t set_effect_colors(Scene& scene, std::uint64_t wearer, std::int32_t colorway,
                               std::span<const std::uint32_t> slots,
                               std::span<const std::uint32_t> rgb) {
  if (colorway < kNoColorway) return refuse_value(scene, "no colorway", colorway);
  // The loop below reads rgb by the index of slots, so unequal lengths must be refused before it.
  if (slots.size() != rgb.size()) {
    set_renderer_error(scene, std::to_string(slots.size()) + " custom slots for " +
                                  std::to_string(rgb.size()) + " colors");
    return BRISKLUME_STATUS_BAD_ARGUMENT;
  }
  for (const std::uint32_t slot : slots) {
    // Shown as the signed int a Java host passes: 4294967295 is -1.
    if (slot > kLastEffectColorSlot) {
      return refuse_value(scene, "no palette slot", static_cast<std::int32_t>(slot));
    }
  }
  // Nothing has changed up to this point; from here on the call can no longer be refused.
  forget_effect_colors(scene, wearer);
  // With no colorway and no custom slots, no entry is added, which leaves the wearer without
  // colours of its own. Colorway 0 is a real choice and does get an entry.
  if (colorway != kNoColorway || !slots.empty()) {
    EffectColors entry;
    // The flag tells "no colorway" apart from colorway 0, since both store 0 in the number.
    entry.has_colorway = colorway != kNoColorway ? 1 : 0;
    entry.colorway = colorway != kNoColorway ? colorway : 0;
    entry.wearer_id = wearer;
    entry.pairs.reserve(slots.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
      // Pairs keep the caller's order, and a slot given twice is stored twice. A colour of
      // 0xFF112233 is kept as 0x112233.
      entry.pairs.push_back({static_cast<std::uint8_t>(slots[i]), rgb[i] & kRgbBits});
    }
    scene.effect_colors.push_back(std::move(entry));
  }
  // Moves on each accepted call, even one that only clears colours or sets the same ones again.
  ++scene.palette_stamp;
  return 0;
}

}  // namespace

extern "C" {

BRISKLUME_API bool renderer_has_effects(const BrisklumeRenderer* renderer) noexcept {
  const Scene& scene = *scene_of(renderer);
  return std::any_of(scene.slots.begin(), scene.slots.end(), [](const AssetSlot& slot) {
    const CosmeticBundle* bundle = installed_bundle(slot);
    return bundle != nullptr && has_effect_content(bundle->effects);
  });
}

BRISKLUME_API std::int32_t renderer_effect_texture_count(
    const BrisklumeRenderer* renderer) noexcept {
  return saturate_cast<std::int32_t>(scene_effect_texture_count(*scene_of(renderer)));
}

// Gives the name's full length in bytes whatever was copied, so a host can ask with a null buffer
// first and then size one. A 20 byte name with a capacity of 8 copies 8 bytes and returns 20. No
// terminator is written, and a cut can fall inside a UTF-8 character. A bad index leaves both
// outputs untouched and sets no error text.
BRISKLUME_API std::int32_t renderer_effect_texture(const BrisklumeRenderer* renderer,
                                                   std::uint32_t index, std::int32_t* slot_out,
                                                   std::uint8_t* buffer,
                                                   std::uint32_t capacity) noexcept {
  const std::optional<EffectTextureName> texture = effect_texture(*scene_of(renderer), index);
  if (!texture) return BRISKLUME_STATUS_BAD_ARGUMENT;
  if (slot_out != nullptr) *slot_out = static_cast<std::int32_t>(texture->slot);
  if (buffer != nullptr) {
    const std::size_t copied = std::min<std::size_t>(capacity, texture->name.size());
    std::memcpy(buffer, texture->name.data(), copied);
  }
  return saturate_cast<std::int32_t>(texture->name.size());
}

// 1 when a slot names the effect, 0 when none does, or an error status for a bad text. The name is
// only compared during the call; the queue keeps the effect's position, not the host's bytes.
BRISKLUME_API std::int32_t renderer_fire_effect(BrisklumeRenderer* renderer, std::uint64_t wearer,
                                                const std::uint8_t* name,
                                                std::uint32_t name_len) noexcept {
  Scene& scene = *scene_of(renderer);
  const FfiResult<std::string_view> text =
      check_utf8_arg(name, name_len, "name", "the effect name is");
  if (!text.ok()) return store_error_text(scene.error_text, text.error());
  return fire_effect(scene, wearer, text.value()) ? 1 : 0;
}

// One count covers both arrays, so the length comparison in set_effect_colors cannot fail from
// here. The spans view the host's memory, and the values are copied into the entry before the call
// returns.
BRISKLUME_API std::int32_t renderer_set_effect_colors(BrisklumeRenderer* renderer,
                                                      std::uint64_t wearer, std::int32_t colorway,
                                                      const std::uint32_t* custom_slots,
                                                      const std::uint32_t* custom_rgb,
                                                      std::uint32_t count) noexcept {
  Scene& scene = *scene_of(renderer);
  const FfiResult<std::span<const std::uint32_t>> slots =
      check_array_arg(custom_slots, count, "custom_slots");
  if (!slots.ok()) return store_error_text(scene.error_text, slots.error());
  const FfiResult<std::span<const std::uint32_t>> rgb =
      check_array_arg(custom_rgb, count, "custom_rgb");
  if (!rgb.ok()) return store_error_text(scene.error_text, rgb.error());
  return set_effect_colors(scene, wearer, colorway, slots.value(), rgb.value());
}

JNIEXPORT jboolean JNICALL Java_org_corvinel_brisklume_Renderer_nHasEffects(JNIEnv*, jclass,
                                                                            jlong handle) noexcept {
  return renderer_has_effects(cell_pointer<BrisklumeRenderer>(handle)) ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL
Java_org_corvinel_brisklume_Renderer_nEffectTextureCount(JNIEnv*, jclass, jlong handle) noexcept {
  return renderer_effect_texture_count(cell_pointer<BrisklumeRenderer>(handle));
}

// Null stands for a negative index, one past the last texture, or a failed write of the slot.
JNIEXPORT jstring JNICALL Java_org_corvinel_brisklume_Renderer_nEffectTexture(
    JNIEnv* env, jclass, jlong handle, jint index, jintArray slot_out) noexcept {
  if (index < 0) return nullptr;
  const std::optional<EffectTextureName> texture =
      effect_texture(*cell_pointer<Scene>(handle), static_cast<std::uint64_t>(index));
  if (!texture) return nullptr;
  // An empty array is skipped, because writing one element into it would throw a Java exception.
  if (slot_out != nullptr && env->GetArrayLength(slot_out) > 0) {
    const jint slot = static_cast<jint>(texture->slot);
    env->SetIntArrayRegion(slot_out, 0, 1, &slot);
    // The exception stays pending for Java to see, so no string may be made after it.
    if (env->ExceptionCheck()) return nullptr;
  }
  return intern_java_string(env, texture->name);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nFireEffect(JNIEnv* env, jclass,
                                                                        jlong handle, jlong wearer,
                                                                        jstring name) noexcept {
  Scene& scene = *cell_pointer<Scene>(handle);
  const std::optional<std::string> text = java_string_to_utf8(env, name);
  if (!text) {
    set_renderer_error(scene, "the effect name is not a string");
    return BRISKLUME_STATUS_BAD_ARGUMENT;
  }
  // The wearer id keeps its 64 bits: a Java -1 is the wearer 18446744073709551615, the same id the
  // C function takes.
  return fire_effect(scene, static_cast<std::uint64_t>(wearer), *text) ? 1 : 0;
}

// The two Java arrays have lengths of their own, so 3 slots with 2 colours can arrive here and is
// refused by set_effect_colors. Slots are read before colours, so when both arrays are bad the
// slots' error is the one reported.
JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nSetEffectColors(
    JNIEnv* env, jclass, jlong handle, jlong wearer, jint colorway, jintArray slots,
    jintArray rgb) noexcept {
  Scene& scene = *cell_pointer<Scene>(handle);
  const FfiResult<std::vector<std::uint32_t>> slot_words = read_custom_colors(env, slots);
  if (!slot_words.ok()) return store_error_text(scene.error_text, slot_words.error());
  const FfiResult<std::vector<std::uint32_t>> rgb_words = read_custom_colors(env, rgb);
  if (!rgb_words.ok()) return store_error_text(scene.error_text, rgb_words.error());
  return set_effect_colors(scene, static_cast<std::uint64_t>(wearer), colorway, slot_words.value(),
                           rgb_words.value());
}

}  // extern "C"
