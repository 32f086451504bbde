// Names the host registers with a renderer and the ids it keeps for them: host queries, game
// parts, host variables and locators. Registrations are never removed, so an id stays valid for
// the renderer's life. The query and part ids take a null or non-UTF-8 name as the empty name;
// the variable and locator ids refuse it.
#include <jni.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "brisklume/brisklume.h"
#include "error_text.hpp"
#include "guard.hpp"
#include "java_conversions.hpp"
#include "java_handle.hpp"
#include "renderer_handle.hpp"
#include "scene/locator_resolution.hpp"
#include "scene/scene_registrations.hpp"
#include "text_args.hpp"
#include "util/saturate.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

constexpr const char* kFindLocatorFailed = "the core failed finding this locator";

// The index of the entry named `name`: an existing one, or a new one when the name is a locator
// of an installed part model or an attach point. A name that is neither registers nothing.
FfiResult<std::size_t> locator_id(Scene& scene, std::string_view name) {
  for (std::size_t i = 0; i < scene.locators.size(); ++i) {
    if (scene.locators[i].name == name) return i;
  }
  LocatorEntry entry{.name = std::string(name)};
  resolve_locator(scene, entry);
  if (entry.kind == LocatorKind::unresolved) {
    return FfiError::bad_argument("no locator `" + std::string(name) + "`");
  }
  scene.locators.push_back(std::move(entry));
  return scene.locators.size() - 1;
}

std::int32_t index_or_status(Scene& scene, const FfiResult<std::size_t>& result) {
  if (!result.ok()) return store_error_text(scene.error_text, result.error());
  return saturate_cast<std::int32_t>(result.value());
}

// A Java name for a call that refuses a missing one: its UTF-8 bytes, or the message stored and
// nothing.
std::optional<std::string> java_required_name(JNIEnv* env, Scene& scene, jstring name,
                                              std::string_view refusal) {
  std::optional<std::string> text = java_string_to_utf8(env, name);
  if (!text) set_renderer_error(scene, refusal);
  return text;
}

const std::uint8_t* bytes_of(const std::string& text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

std::string java_name(JNIEnv* env, jstring name) {
  return java_string_to_utf8(env, name).value_or(std::string());
}

}  // namespace

extern "C" {

BRISKLUME_API std::int32_t renderer_query_id(BrisklumeRenderer* renderer, const std::uint8_t* name,
                                             std::uint32_t name_len) noexcept {
  return saturate_cast<std::int32_t>(
      host_query_id(*scene_of(renderer), utf8_text(name, name_len).value_or("")));
}

BRISKLUME_API std::int32_t renderer_part_id(BrisklumeRenderer* renderer, const std::uint8_t* name,
                                            std::uint32_t name_len) noexcept {
  return saturate_cast<std::int32_t>(
      game_part_id(*scene_of(renderer), utf8_text(name, name_len).value_or("")));
}

BRISKLUME_API std::int32_t renderer_host_variable_id(BrisklumeRenderer* renderer,
                                                     const std::uint8_t* name,
                                                     std::uint32_t name_len) noexcept {
  Scene& scene = *scene_of(renderer);
  const FfiResult<std::string_view> text =
      check_utf8_arg(name, name_len, "name", "the variable name is");
  if (!text.ok()) return store_error_text(scene.error_text, text.error());
  return saturate_cast<std::int32_t>(host_variable_id(scene, text.value()));
}

BRISKLUME_API std::int32_t renderer_locator_id(BrisklumeRenderer* renderer,
                                               const std::uint8_t* name,
                                               std::uint32_t name_len) noexcept {
  Scene& scene = *scene_of(renderer);
  const FfiResult<std::string_view> text =
      check_utf8_arg(name, name_len, "name", "the locator name is");
  if (!text.ok()) return store_error_text(scene.error_text, text.error());
  return index_or_status(
      scene, guarded(kFindLocatorFailed, [&] { return locator_id(scene, text.value()); }));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nQueryId(JNIEnv* env, jclass,
                                                                     jlong handle,
                                                                     jstring name) noexcept {
  return saturate_cast<jint>(host_query_id(*cell_pointer<Scene>(handle), java_name(env, name)));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nPartId(JNIEnv* env, jclass,
                                                                    jlong handle,
                                                                    jstring name) noexcept {
  return saturate_cast<jint>(game_part_id(*cell_pointer<Scene>(handle), java_name(env, name)));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nHostVariableId(JNIEnv* env, jclass,
                                                                            jlong handle,
                                                                            jstring name) noexcept {
  Scene& scene = *cell_pointer<Scene>(handle);
  const std::optional<std::string> text =
      java_required_name(env, scene, name, "the variable name is not a string");
  if (!text) return BRISKLUME_STATUS_BAD_ARGUMENT;
  return renderer_host_variable_id(renderer_of(&scene), bytes_of(*text),
                                   saturate_cast<std::uint32_t>(text->size()));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nLocatorId(JNIEnv* env, jclass,
                                                                       jlong handle,
                                                                       jstring name) noexcept {
  Scene& scene = *cell_pointer<Scene>(handle);
  const std::optional<std::string> text =
      java_required_name(env, scene, name, "the locator name is not a string");
  if (!text) return BRISKLUME_STATUS_BAD_ARGUMENT;
  return renderer_locator_id(renderer_of(&scene), bytes_of(*text),
                             saturate_cast<std::uint32_t>(text->size()));
}

}  // extern "C"
