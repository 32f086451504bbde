#pragma once
// One element of the manifest's "layers" list as the manifest reader accepts it, before its
// layer is built: the entry's own settings, its layer file and what the file's top level says.
// The position in the load context's entry list is the layer's slot number.
#include <cstdint>
#include <optional>
#include <string>

#include "issues/issue_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/nameplate_layer.hpp"

namespace brisklume {

// The layer file's "kind", compared exactly; none until the file is classified.
enum class LayerKind : std::uint8_t {
  body = 0,
  sprite = 1,
  emitter = 2,
  material = 3,
  none = 255,
};

struct LayerEntry {
  std::string id{};          // 1 to 64 of a-z, 0-9 and "_", unique among the entries
  IssueLocation location{};  // manifest.json, "layers.<id>"
  std::string path{};        // "layers/<id>.json"; empty until the file is looked up
  // The layer file's top-level object; its document is kept by the load context.
  std::optional<JsonValue> object{};
  std::optional<std::uint16_t> sprite{};  // the layer's own sprite sheet, set by its reader
  std::uint16_t step = 1;                 // 1..600
  bool has_path = false;                  // "path" is an object
  bool path_laps = false;                 // ... with a "laps" member
  bool has_repeat = false;                // a "repeat" member
  bool has_timeline = false;              // a "timeline" member
  bool path_frames = false;               // "path" has a "frames" member
  LayerDepth depth = LayerDepth::background;
  LayerKind kind = LayerKind::none;
};

// Layer steps in one loop of the bundle, in unsigned 16-bit arithmetic with a step of 0 counted
// as 1. It is 0 when the step exceeds the loop, which the entry reader reports; every reader
// that divides by it takes max(steps, 1).
constexpr std::uint16_t steps_per_loop(std::uint16_t loop_frames, std::uint16_t step) {
  return static_cast<std::uint16_t>(loop_frames / (step == 0 ? 1 : step));
}

}  // namespace brisklume
