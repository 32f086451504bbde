#include "nameplate/format/nameplate_bundle.hpp"

#include <algorithm>
#include <variant>

#include "util/hash.hpp"

namespace brisklume {

namespace {

// Room a tag block always has, whatever its layers: the plate, text, badge and particles.
constexpr std::uint32_t kBaseOutWords = 6408;
// The closing part of a tag block.
constexpr std::uint32_t kTailOutWords = 212;
constexpr std::uint32_t kWordsPerEntry = 2;
// A material layer's own words, and the words of each palette tone group its material samples.
constexpr std::uint32_t kMaterialLayerWords = 69;
constexpr std::uint32_t kToneGroupWords = 64;
// A material layer whose material never lowered still takes its bare command.
constexpr std::uint32_t kFailedMaterialWords = 25;

}  // namespace

std::uint64_t nameplate_identity(std::string_view id) {
  return splitmix64_mix(fnv1a64(id));
}

std::uint32_t material_layer_words(const std::optional<NameplateLayer>& slot,
                                   std::span<const std::optional<MaterialGraph>> materials) {
  if (!slot) return 0;
  const auto* material = std::get_if<MaterialLayer>(&slot->content);
  if (material == nullptr) return 0;
  std::uint32_t words = kFailedMaterialWords;
  if (material->material < materials.size() && materials[material->material]) {
    const auto groups =
        static_cast<std::uint32_t>(materials[material->material]->tone_groups.size());
    words = kMaterialLayerWords + kToneGroupWords * groups;
  }
  return slot->mirror.mode == MirrorMode::none ? words : 2 * words;
}

std::uint32_t nameplate_max_out_words(std::span<const std::optional<NameplateLayer>> slots,
                                      std::span<const std::optional<MaterialGraph>> materials) {
  std::uint32_t words = kBaseOutWords;
  for (const std::optional<NameplateLayer>& slot : slots) {
    words += material_layer_words(slot, materials);
  }
  words += kWordsPerEntry * static_cast<std::uint32_t>(slots.size());
  return words + kTailOutWords;
}

std::vector<std::int32_t> sorted_breakpoints(std::vector<std::int32_t> thresholds) {
  std::sort(thresholds.begin(), thresholds.end());
  thresholds.erase(std::unique(thresholds.begin(), thresholds.end()), thresholds.end());
  return thresholds;
}

}  // namespace brisklume
