// Any bytes as a loose animation load, cut at "\n%%\n" into the animation text, the controller
// file names (one a line), the wanted controller names (one a line) and the controller files, in
// that order. The files and names are split as a host hands them over, then loaded twice into
// the same slot of a scene whose slot holds the player model, and the player model installed
// again over them. No fault; both loads give the same outcome; a failure has a text and leaves
// the stamps and the store's tables as they were; a success moves the rig stamp once and leaves
// the slot at most one table, so the first load's table is released by the second.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "animation/animation_read_error.hpp"
#include "model/builtin_models.hpp"
#include "scene/load/install.hpp"
#include "scene/load/load_animations.hpp"
#include "scene/load/loose_controller_files.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

constexpr std::string_view kPieceMarker = "\n%%\n";
constexpr std::size_t kFuzzSlot = 2;

void require(bool condition) {
  if (!condition) std::abort();
}

std::size_t live_tables(const Scene& scene) {
  std::size_t live = 0;
  for (const auto& table : scene.wearers.tables) live += table != nullptr ? 1 : 0;
  return live;
}

// The error text of one load, or none; checks what the load did to the scene.
std::optional<std::string> load_once(Scene& scene, std::string_view animation,
                                     std::span<const ControllerText> files,
                                     std::span<const std::string> wanted) {
  const std::uint32_t layout = scene.layout_stamp;
  const std::uint32_t rig = scene.rig_stamp;
  const std::size_t tables = live_tables(scene);
  const std::optional<AnimationLoadError> error =
      load_animations(scene, kFuzzSlot, animation, files, wanted);
  require(scene.layout_stamp == layout);
  if (error) {
    const std::string text = animation_read_error_text(*error);
    require(!text.empty());
    require(scene.rig_stamp == rig && live_tables(scene) == tables);
    return text;
  }
  require(scene.rig_stamp == rig + 1);
  require(live_tables(scene) <= 1);
  return std::nullopt;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> pieces;
  for (std::size_t at = rest.find(kPieceMarker); at != std::string_view::npos;
       at = rest.find(kPieceMarker)) {
    pieces.push_back(rest.substr(0, at));
    rest.remove_prefix(at + kPieceMarker.size());
  }
  pieces.push_back(rest);
  pieces.resize(std::max<std::size_t>(pieces.size(), 3));

  // The files lie back to back, as the host passes them.
  std::string joined;
  std::vector<std::uint32_t> sizes;
  for (std::size_t i = 3; i < pieces.size(); ++i) {
    joined += pieces[i];
    sizes.push_back(static_cast<std::uint32_t>(pieces[i].size()));
  }
  const ControllerFilesResult split = split_controller_files(pieces[1], joined, sizes);
  if (const auto* mismatch = std::get_if<std::string>(&split)) {
    require(!mismatch->empty() && is_valid_utf8(*mismatch));
    return 0;
  }
  const std::vector<ControllerText>& files = std::get<std::vector<ControllerText>>(split);
  require(files.size() == sizes.size());
  const std::vector<std::string> wanted = split_wanted_controllers(pieces[2]);
  for (const std::string& name : wanted) require(!name.empty());

  static const GeometryModel player = baked_player_model(false);
  Scene scene;
  install_part(scene, kFuzzSlot, player, 1, kPartSheetFrames, kPartSheetFrameTime);
  const std::optional<std::string> first = load_once(scene, pieces[0], files, wanted);
  const std::optional<std::string> second = load_once(scene, pieces[0], files, wanted);
  require(first == second);
  install_part(scene, kFuzzSlot, player, 1, kPartSheetFrames, kPartSheetFrameTime);
  return 0;
}
