/*
 * Picks the parts of a bundle out of a list of names by suffix, folder and sort order.
 * classify_bundle_entries drops resource forks, sorts the remaining indices by original spelling
 * and runs the name tests over lower-cased copies in that order, so the choice does not depend on
 * listing order unless names repeat. next_animation_file_name applies the same animation test, but
 * in the order given.
 */
#include "container/entry_classification.hpp"

#include <algorithm>
#include <numeric>

#include "container/bundle_names.hpp"
#include "util/ascii.hpp"
#include "util/path_pieces.hpp"

namespace brisklume {
namespace {

constexpr std::string_view kControllerFolder = "animation_controllers";

// The piece between the last two "/", or nothing when the name has no "/".
std::optional<std::string_view> folder_name(std::string_view name) {
  const std::size_t last = name.rfind('/');
  if (last == std::string_view::npos) return std::nullopt;
  // A slash at position 0 is handled apart, since last - 1 would wrap and find the same slash
  // again. "a/b/c.json" gives "b", "b/c.json" gives "b" and "/c.json" gives an empty folder.
  const std::size_t before = last == 0 ? std::string_view::npos : name.rfind('/', last - 1);
  const std::size_t start = before == std::string_view::npos ? 0 : before + 1;
  return name.substr(start, last - start);
}

}  // namespace

bool is_controller_file_name(std::string_view name) {
  if (name.size() < 5) return false;
  if (name.ends_with(kControllerFileSuffix)) return true;
  // Only the direct parent folder counts: "animation_controllers/sub/x.json" does not qualify
  // here.
  return name.ends_with(".json") && folder_name(name) == kControllerFolder;
}

bool is_resource_fork_name(std::string_view name) {
  return path_base_name(name).starts_with(kResourceForkPrefix);
}

bool is_animation_file_name(std::string_view name) {
  // Animations are recognised by exclusion, so a new kind of .json file counts as one until it is
  // excluded here.
  return name.ends_with(".json") && !name.ends_with(kGeometrySuffix) &&
         !name.ends_with(kEmoteSettingsSuffix) && !is_controller_file_name(name) &&
         path_base_name(name) != kPetFileName;
}

BundleParts classify_bundle_entries(std::span<const std::string> names) {
  // Holds positions in `names`, so results still index the caller's list: {"b.png", "A.png"} sorts
  // to {1, 0} and the texture becomes entry 1.
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!is_resource_fork_name(names[i])) order.push_back(i);
  }
  // std::string compares bytes as unsigned char, so upper case sorts before lower case.
  std::stable_sort(order.begin(), order.end(),
                   [&names](std::size_t a, std::size_t b) { return names[a] < names[b]; });
  std::vector<std::string> lowered;
  lowered.reserve(order.size());
  for (const std::size_t i : order) lowered.push_back(ascii_lower(names[i]));

  const auto first_where = [&](auto&& test) -> std::optional<std::size_t> {
    for (std::size_t k = 0; k < order.size(); ++k) {
      if (test(std::string_view(lowered[k]))) return order[k];
    }
    return std::nullopt;
  };

  BundleParts parts;
  parts.geometry_entry = first_where([](std::string_view name) {
    return name.ends_with(kGeometrySuffix) && !name.ends_with(kPlayerGeometrySuffix);
  });
  parts.animation_entry = first_where(is_animation_file_name);
  parts.texture_entry = first_where([](std::string_view name) {
    return name.starts_with("textures/") && name.ends_with(".png");
  });
  // A .png under "textures/" wins even when another sorts earlier; "a.png" is taken only if no
  // such file exists.
  if (!parts.texture_entry) {
    parts.texture_entry = first_where([](std::string_view name) { return name.ends_with(".png"); });
  }
  parts.sheet_entry = first_where([](std::string_view name) { return name.ends_with(".sheet"); });
  for (std::size_t k = 0; k < order.size(); ++k) {
    if (is_controller_file_name(lowered[k])) parts.controller_entries.push_back(order[k]);
  }
  return parts;
}

std::optional<std::string> next_animation_file_name(AnimationFileCursor& cursor) {
  while (cursor.position < cursor.names.size()) {
    // The position advances before the test, so rejected names are not looked at again on the next
    // call.
    const std::string& name = cursor.names[cursor.position++];
    if (!name.empty() && is_animation_file_name(ascii_lower(name))) return name;
  }
  return std::nullopt;
}

}  // namespace brisklume
