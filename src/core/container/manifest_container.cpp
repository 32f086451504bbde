/*
 * Holds the fixed rules of a manifest bundle: the words for its kinds, the limits of each kind and
 * the form of its id. Both word lookups walk one table, so the two directions cannot disagree.
 */
#include "container/manifest_container.hpp"

#include <array>
#include <utility>

#include "util/ascii.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace {

// A new kind needs a row here and a case in container_limits; without the row, its word is not
// recognised.
constexpr std::array<std::pair<std::string_view, BundleKind>, 5> kKindWords = {{
    {"item", BundleKind::item},
    {"pet", BundleKind::pet},
    {"emote", BundleKind::emote},
    {"effect", BundleKind::effect},
    {"nameplate", BundleKind::nameplate},
}};

bool is_id_byte(char c) {
  return ascii_is_lower_letter(c) || ascii_is_digit(c) || c == '_';
}

}  // namespace

std::optional<std::string_view> bundle_kind_word(BundleKind kind) {
  for (const auto& [text, value] : kKindWords) {
    if (value == kind) return text;
  }
  return std::nullopt;
}

std::optional<BundleKind> bundle_kind_from_word(std::string_view word) {
  for (const auto& [text, kind] : kKindWords) {
    if (text == word) return kind;
  }
  return std::nullopt;
}

ContainerLimits container_limits(BundleKind kind) {
  switch (kind) {
    case BundleKind::item:
      return {std::nullopt, item_download_bytes, item_unpacked_bytes, item_entries};
    case BundleKind::pet:
      return {std::nullopt, pet_download_bytes, pet_unpacked_bytes, pet_entries};
    case BundleKind::emote:
      return {std::nullopt, emote_download_bytes, emote_unpacked_bytes, emote_entries};
    case BundleKind::effect:
      return {std::nullopt, effect_download_bytes, effect_unpacked_bytes, effect_entries};
    case BundleKind::nameplate:
      // Nameplates alone have a per-file limit; for the other kinds only the totals apply.
      return {nameplate_file_bytes, nameplate_download_bytes, nameplate_unpacked_bytes,
              nameplate_entries};
  }
  // Reached only by a value outside the enum, such as one cast from an integer.
  raise_fault("unknown bundle kind");
}

// "pet_01" passes, "Pet" fails at its capital, and an empty id fails the length check.
bool is_valid_bundle_id(std::string_view id) {
  if (id.size() < id_min_len || id.size() > id_max_len) return false;
  for (const char c : id) {
    if (!is_id_byte(c)) return false;
  }
  return true;
}

}  // namespace brisklume
