#pragma once
// The bundle images a material document names: the textures of its BundleTexture nodes and the
// sprite sheets of its Sprite nodes, collected before the material is read so that both are
// loaded by the time its nodes look them up.
//
//   FirstSeenNames textures, sprites;
//   read_texture_ref(document.root(), textures, sprites);
//   for (const std::string& name : textures.list()) ...
//
// The walk visits every value of the document in the order a depth-first reading meets it (an
// object's own "type" and "set" before its members), keeps each name once in first-seen order,
// and uses a stack of its own, so a deep document costs memory, not call depth.
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.hpp"
#include "util/keyed_hash.hpp"

namespace brisklume {

// Names, each kept once, in the order they were first added. A document within the size limit
// may name tens of thousands, so a name is looked for by hash, not in the list.
class FirstSeenNames {
 public:
  void add(std::string_view name) {
    if (seen_.emplace(name).second) list_.emplace_back(name);
  }
  const std::vector<std::string>& list() const { return list_; }

 private:
  std::vector<std::string> list_;
  KeyedTextSet seen_;
};

// Adds the text of `object`'s member `key` to `names`; a missing member or one that is no text
// changes nothing.
void collect_name_member(JsonValue object, FirstSeenNames& names, std::string_view key);

void read_texture_ref(JsonValue value, FirstSeenNames& textures, FirstSeenNames& sprites);

}  // namespace brisklume
