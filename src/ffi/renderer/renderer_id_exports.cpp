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
#include "common/error_text.hpp"
#include "common/guard.hpp"
#include "common/java_conversions.hpp"
#include "common/java_handle.hpp"
#include "common/text_args.hpp"
#include "renderer_handle.hpp"
#include "scene/record/locator_resolution.hpp"
#include "scene/record/scene_registrations.hpp"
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

// A C id function that refuses a null or non-UTF-8 name with `subject`; `id` registers the name
// and gives its index or the error to store.
template <class Id>
std::int32_t checked_name_id(BrisklumeRenderer* renderer, const std::uint8_t* name,
                             std::uint32_t name_len, const char* subject, Id id) {
  Scene& scene = *scene_of(renderer);
  const FfiResult<std::string_view> text = check_utf8_arg(name, name_len, "name", subject);
  if (!text.ok()) return store_error_text(scene.error_text, text.error());
  const FfiResult<std::size_t> index = id(scene, text.value());
  if (!index.ok()) return store_error_text(scene.error_text, index.error());
  return saturate_cast<std::int32_t>(index.value());
}

using NameIdFunction = std::int32_t (*)(BrisklumeRenderer*, const std::uint8_t*,
                                        std::uint32_t) noexcept;

// The Java twin of a C id function that refuses a missing name: a null or unreadable string
// stores `refusal`, any other goes to the C function as its UTF-8 bytes.
jint java_required_name_id(JNIEnv* env, jlong handle, jstring name, std::string_view refusal,
                           NameIdFunction id) {
  Scene& scene = *cell_pointer<Scene>(handle);
  const std::optional<std::string> text = java_string_to_utf8(env, name);
  if (!text) {
    set_renderer_error(scene, refusal);
    return BRISKLUME_STATUS_BAD_ARGUMENT;
  }
  return id(renderer_of(&scene), reinterpret_cast<const std::uint8_t*>(text->data()),
            saturate_cast<std::uint32_t>(text->size()));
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
  return checked_name_id(renderer, name, name_len, "the variable name is",
                         [](Scene& scene, std::string_view text) -> FfiResult<std::size_t> {
                           return host_variable_id(scene, text);
                         });
}

BRISKLUME_API std::int32_t renderer_locator_id(BrisklumeRenderer* renderer,
                                               const std::uint8_t* name,
                                               std::uint32_t name_len) noexcept {
  return checked_name_id(
      renderer, name, name_len, "the locator name is", [](Scene& scene, std::string_view text) {
        return guarded(kFindLocatorFailed, [&] { return locator_id(scene, text); });
      });
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nQueryId(JNIEnv* env, jclass,
                                                                     jlong handle,
                                                                     jstring name) noexcept {
  return saturate_cast<jint>(
      host_query_id(*cell_pointer<Scene>(handle), java_string_or_empty(env, name)));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nPartId(JNIEnv* env, jclass,
                                                                    jlong handle,
                                                                    jstring name) noexcept {
  return saturate_cast<jint>(
      game_part_id(*cell_pointer<Scene>(handle), java_string_or_empty(env, name)));
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nHostVariableId(JNIEnv* env, jclass,
                                                                            jlong handle,
                                                                            jstring name) noexcept {
  return java_required_name_id(env, handle, name, "the variable name is not a string",
                               renderer_host_variable_id);
}

JNIEXPORT jint JNICALL Java_org_corvinel_brisklume_Renderer_nLocatorId(JNIEnv* env, jclass,
                                                                       jlong handle,
                                                                       jstring name) noexcept {
  return java_required_name_id(env, handle, name, "the locator name is not a string",
                               renderer_locator_id);
}

}  // extern "C"
