#include "model/rig_bones.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "util/ascii.hpp"

namespace brisklume {

namespace {

struct RigAlias {
  std::string_view folded;  // underscores dropped, lower case
  std::string_view rig_name;
};

constexpr RigAlias kRigAliases[] = {
    {"root", "root"},         {"head", "head"},         {"body", "body"},
    {"helmet", "hat"},        {"leftarm", "leftArm"},   {"leftleg", "leftLeg"},
    {"rightarm", "rightArm"}, {"rightleg", "rightLeg"},
};

// Longest alias; longer names cannot match and are not copied.
constexpr std::size_t kLongestRigAlias = 8;

// Bones by name, first bone of each name winning.
class FirstBoneByName {
 public:
  explicit FirstBoneByName(std::span<const ModelBone> bones) {
    entries_.reserve(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
      entries_.push_back({bones[i].name, static_cast<std::uint32_t>(i)});
    }
    std::sort(entries_.begin(), entries_.end());
  }

  std::optional<std::uint32_t> find(std::string_view name) const {
    const auto at = std::lower_bound(
        entries_.begin(), entries_.end(), name,
        [](const Entry& entry, std::string_view key) { return entry.first < key; });
    if (at == entries_.end() || at->first != name) return std::nullopt;
    return at->second;
  }

 private:
  using Entry = std::pair<std::string_view, std::uint32_t>;
  std::vector<Entry> entries_;
};

}  // namespace

std::optional<std::string_view> rig_bone_name(std::string_view name) {
  // Full Unicode lower-casing maps no character outside ASCII onto the ASCII letters of the
  // aliases (the Kelvin sign's "k" is in none of them, and the dotted capital I lowers to "i"
  // plus a combining dot), so a name with any non-ASCII byte can never match.
  std::string folded;
  for (const char c : name) {
    if (c == '_') continue;
    if (static_cast<unsigned char>(c) >= 0x80 || folded.size() == kLongestRigAlias) {
      return std::nullopt;
    }
    folded += ascii_lower(c);
  }
  for (const RigAlias& alias : kRigAliases) {
    if (alias.folded == folded) return alias.rig_name;
  }
  return std::nullopt;
}

std::vector<std::optional<std::uint32_t>> map_channel_bones(const BoneChannelNames& channels,
                                                            std::span<const ModelBone> bones) {
  const std::size_t count = channels.bone_channel_count();
  std::vector<std::optional<std::uint32_t>> mapped(count);
  if (bones.empty()) return mapped;
  const FirstBoneByName by_name(bones);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string_view name = channels.bone_channel_name(i);
    mapped[i] = by_name.find(name);
    if (mapped[i]) continue;
    if (const std::optional<std::string_view> rig = rig_bone_name(name)) {
      mapped[i] = by_name.find(*rig);
    }
  }
  return mapped;
}

}  // namespace brisklume
