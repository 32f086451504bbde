#pragma once
// The bundle images a material document names: the textures of its BundleTexture nodes and the
// sprite sheets of its Sprite nodes, collected before the material is read so that both are
// loaded by the time its nodes look them up.
//
//   std::vector<std::string> textures, sprites;
//   read_texture_ref(document.root(), textures, sprites);
//
// The walk visits every value of the document in the order a depth-first reading meets it (an
// object's own "type" and "set" before its members), keeps each name once in first-seen order,
// and uses a stack of its own, so a deep document costs memory, not call depth.
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.hpp"

namespace brisklume {

// Appends the text of `object`'s member `key` to `names` unless it is already there; a missing
// member or one that is no text changes nothing.
void collect_name_member(JsonValue object, std::vector<std::string>& names, std::string_view key);

void read_texture_ref(JsonValue value, std::vector<std::string>& textures,
                      std::vector<std::string>& sprites);

}  // namespace brisklume
