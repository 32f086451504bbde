/*
 * Collects image names by walking a JSON value with an explicit stack. read_texture_ref drives the
 * walk, node_set decides whether an object is a node of the wanted type, and collect_name_member
 * adds the name found in its "set" to a list that drops repeats.
 */
#include "nameplate/format/texture_refs.hpp"

#include <optional>

namespace brisklume {

namespace {

// The object's "set" when its "type" is exactly `type` and the set is an object.
std::optional<JsonValue> node_set(JsonValue object, std::string_view type) {
  const std::optional<JsonValue> kind = object.find("type");
  // The optionals are compared whole, so a "type" that is no text is unequal too and needs no
  // check of its own.
  if (!kind || kind->string_value() != std::optional<std::string_view>(type)) return std::nullopt;
  const std::optional<JsonValue> set = object.find("set");
  if (!set || !set->is_object()) return std::nullopt;
  return set;
}

}  // namespace

void collect_name_member(JsonValue object, FirstSeenNames& names, std::string_view key) {
  const std::optional<JsonValue> member = object.find(key);
  if (!member) return;
  if (const std::optional<std::string_view> text = member->string_value()) names.add(*text);
}

void read_texture_ref(JsonValue value, FirstSeenNames& textures, FirstSeenNames& sprites) {
  std::vector<JsonValue> pending{value};
  while (!pending.empty()) {
    const JsonValue next = pending.back();
    pending.pop_back();
    if (next.is_object()) {
      // A match does not end the visit: the object's members are still pushed below, so nodes
      // nested inside its "set" are found as well.
      if (const std::optional<JsonValue> set = node_set(next, "Sprite")) {
        collect_name_member(*set, sprites, "sprite");
      }
      if (const std::optional<JsonValue> set = node_set(next, "BundleTexture")) {
        collect_name_member(*set, textures, "texture");
      }
      // Pushed last to first, so that the first member is visited next.
      for (std::size_t i = next.size(); i > 0; --i) pending.push_back(next.member_at(i - 1).value);
    } else if (next.is_array()) {
      for (std::size_t i = next.size(); i > 0; --i) pending.push_back(next.at(i - 1));
    }
  }
}

}  // namespace brisklume
