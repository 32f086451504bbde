#pragma once
// A Renderer handle is a Scene on the heap, passed to C as an opaque BrisklumeRenderer pointer
// and to Java as a long. Its calls report a failure through the scene's error text, which the
// host reads with renderer_error / nError; slot numbers are checked here before any call uses
// them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "brisklume/brisklume.h"
#include "common/ffi_error.hpp"
#include "scene/scene.hpp"

namespace brisklume::ffi {

inline constexpr std::uint32_t kLastSlot = kMostSceneSlots - 1;

inline Scene* scene_of(BrisklumeRenderer* renderer) {
  return reinterpret_cast<Scene*>(renderer);
}
inline const Scene* scene_of(const BrisklumeRenderer* renderer) {
  return reinterpret_cast<const Scene*>(renderer);
}
inline BrisklumeRenderer* renderer_of(Scene* scene) {
  return reinterpret_cast<BrisklumeRenderer*>(scene);
}

// Replaces the renderer's error text; a successful call never touches it.
void set_renderer_error(Scene& renderer, std::string_view message);

// 0..kLastSlot is the slot's index. A larger number stores "no slot {slot}, the last is 255" in
// the renderer's error text and gives nothing: the caller then does nothing further.
std::optional<std::size_t> slot_index(Scene& renderer, std::uint32_t slot);

// Stores the error's text in the renderer's error text and returns the status of its kind.
std::int32_t refuse_error(Scene& renderer, const FfiError& error);

// Stores `message` in the renderer's error text and returns the bad-argument status.
std::int32_t refuse_argument(Scene& renderer, std::string_view message);

// Stores "{what} {value}" (a setter's refusal, such as "no motion 3") in the renderer's error
// text and returns the bad-argument status. The value is the number as the caller passed it: a
// C caller's unsigned word or a Java int with its sign.
std::int32_t refuse_value(Scene& renderer, std::string_view what, std::int64_t value);

}  // namespace brisklume::ffi
