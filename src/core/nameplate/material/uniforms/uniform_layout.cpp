#include "nameplate/material/uniforms/uniform_layout.hpp"

#include <algorithm>
#include <string_view>

#include "palette/palette_set.hpp"

namespace brisklume {

namespace {

constexpr std::uint32_t kLaneVectors = 4;
constexpr std::uint32_t kAtlasVectors = 4;
// Tone groups are distinct palette slots, which are bytes.
constexpr std::uint32_t kMaxToneGroups = 256;

// Area, body and clock: the same three entries in both loose dialects.
void add_head(std::vector<UniformEntry>& entries) {
  entries.push_back({"NameplateArea", 0, 1, false});
  entries.push_back({"NameplateBody", 4, 1, false});
  entries.push_back({"NameplateClock", 8, 1, true});
}

void add_numbered(std::vector<UniformEntry>& entries, std::string_view name, std::uint32_t first,
                  std::uint32_t count) {
  for (std::uint32_t j = 0; j < count; ++j) {
    entries.push_back({std::string(name) + std::to_string(j), first + 4 * j, 1, false});
  }
}

}  // namespace

std::vector<UniformEntry> write_uniform_layout(std::uint32_t tone_groups, ShaderDialect dialect) {
  std::vector<UniformEntry> entries;
  // A count no graph can have is cut, so that the product neither wraps nor sizes a huge list.
  const std::uint32_t tones =
      static_cast<std::uint32_t>(kTonesPerSlot) * std::min(tone_groups, kMaxToneGroups);
  switch (dialect) {
    case ShaderDialect::legacy_150:
      add_head(entries);
      add_numbered(entries, "NameplateLanes", 12, kLaneVectors);
      add_numbered(entries, "NameplateAtlas", 28, kAtlasVectors);
      add_numbered(entries, "NameplateTone", 44, tones);
      break;
    case ShaderDialect::compat_130:
      add_head(entries);
      entries.push_back({"NameplateLanes", 12, kLaneVectors, false});
      entries.push_back({"NameplateAtlas", 28, kAtlasVectors, false});
      if (tones > 0) entries.push_back({"NameplateTones", 44, tones, false});
      break;
    default:
      break;
  }
  return entries;
}

}  // namespace brisklume
