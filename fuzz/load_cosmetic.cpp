// Any bytes as a worn cosmetic geometry: the first line names the body slot, the second the
// bone to follow (empty for none), the third holds the texture width and height, the rest is
// the geometry text. A slot name the table refuses gives its message; a geometry that does not
// parse gives its error text; anything else is prepared for the slot and installed over a slot
// that already holds a loaded animation, with no fault. The prepared model keeps its parents
// before their bones, splits only boots (into "_r" and "_l" halves), glows within the levels
// and wherever its name asks for it, mirrors only box-UV cubes, and uses its sheet as given;
// installing it moves each stamp once.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "model/body_slot_geometry.hpp"
#include "model/builtin_models.hpp"
#include "scene/load/install.hpp"
#include "scene/load/load_animations.hpp"
#include "util/ascii.hpp"

namespace {

using namespace brisklume;

// Drives bones that body-slot geometry is often built from, so that installing the model binds
// the slot's animation to whichever of them it holds.
constexpr std::string_view kWornAnimation = R"({"format_version":"1.8.0","animations":{
  "animation.worn":{"loop":true,"bones":{
    "boots_r":{"rotation":[0,"q.anim_time * 10",0]},"boots_l":{"rotation":[0,-10,0]},
    "head":{"position":[0,1,0]},"glow":{"scale":1.1},"rightArm":{"rotation":[5,0,0]}}}}})";

// The slot the model goes to: any slot a host may name.
constexpr std::size_t kFuzzSlot = 5;

void require(bool condition) {
  if (!condition) std::abort();
}

// The next line of `rest`, which is left after its '\n'; all of it without one.
std::string_view take_line(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view line = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return line;
}

// A leading unsigned decimal of `text`, which is left after it and one separator; 0 without one.
std::uint32_t take_size(std::string_view& text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{}) value = 0;
  text.remove_prefix(
      std::min<std::size_t>(static_cast<std::size_t>(end - text.data()) + 1, text.size()));
  return value;
}

void check_worn(const GeometryModel& parsed, const BodySlotGeometry& worn, BodySlot slot,
                bool sheet, std::uint32_t width, std::uint32_t height) {
  const GeometryModel& model = worn.model;
  require(worn.sheet_frames >= 1 && worn.sheet_frame_time == kBodySlotFrameTime);
  if (slot == BodySlot::boots) {
    require(model.bones.size() >= parsed.bones.size() &&
            model.bones.size() <= 2 * parsed.bones.size());
  } else {
    require(model.bones.size() == parsed.bones.size());
  }
  for (std::size_t i = 0; i < model.bones.size(); ++i) {
    const ModelBone& bone = model.bones[i];
    if (bone.parent) require(*bone.parent < i && !bone.parent_name);
    require(!bone.glow || *bone.glow <= kMaxGlowLevel);
    if (ascii_lower(bone.name).find("glow") != std::string::npos) require(bone.glow.has_value());
    for (const ModelCube& cube : bone.cubes) require(!cube.mirrored || cube.box_uv);
  }
  if (!sheet) {
    require(worn.sheet_frames == 1);
    require(model.texture_width == parsed.texture_width &&
            model.texture_height == parsed.texture_height);
  } else if (worn.sheet_frames == 1) {
    require(model.texture_width == static_cast<float>(width) &&
            model.texture_height == static_cast<float>(height));
  } else {
    require(worn.sheet_frames >= kMinSheetFrames);
    require(model.texture_width == parsed.texture_width &&
            model.texture_height == parsed.texture_height);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  const std::string_view slot_name = take_line(rest);
  const std::string_view follow_line = take_line(rest);
  std::string_view sizes = take_line(rest);
  const std::uint32_t width = take_size(sizes);
  const std::uint32_t height = take_size(sizes);

  const std::optional<BodySlot> slot = parse_body_slot(slot_name);
  if (!slot) {
    require(unknown_body_slot_message(slot_name).find(slot_name) != std::string::npos);
    return 0;
  }
  std::variant<GeometryModel, GeometryError> parsed = parse_baked_geometry(rest);
  if (const auto* error = std::get_if<GeometryError>(&parsed)) {
    require(!format_geometry_error(*error).empty());
    return 0;
  }
  const GeometryModel& model = std::get<GeometryModel>(parsed);
  const bool sheet = width != 0 && height != 0;
  const std::optional<std::string_view> follow =
      follow_line.empty() ? std::nullopt : std::optional(follow_line);
  BodySlotGeometry worn = prepare_body_slot_geometry(model, *slot, follow, sheet, width, height);
  check_worn(model, worn, *slot, sheet, width, height);

  Scene scene;
  require(!load_animations(scene, kFuzzSlot, kWornAnimation, {}, {}));
  const std::uint32_t layout = scene.layout_stamp;
  const std::uint32_t rig = scene.rig_stamp;
  install_part(scene, kFuzzSlot, std::move(worn.model), 0, worn.sheet_frames,
               worn.sheet_frame_time);
  require(scene.layout_stamp == layout + 1 && scene.rig_stamp == rig + 1);
  return 0;
}
