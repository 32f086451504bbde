#pragma once
// The manifest's "groups": each accepted group appended to the context's groups, with its id
// beside it in the context's group ids, and its parent resolved once every group is known.
//
//   load_layer_files(context);            // entries classified
//   read_layer_groups(context, manifest);
//   read_layer_file(context);
//
// Every problem is an error issue and reading goes on: a rejected group is left out (later
// groups take lower positions), a rejected member or parent is left out of its group. A parent
// chain that comes back to a group loses that group's parent, so no cycle is kept.
#include <cstddef>

#include "json/json_value.hpp"
#include "nameplate/format/load_context.hpp"

namespace brisklume {

// A parent is stored in a byte: a group past this position cannot be one. Naming one is an error
// at "parent" with the name ("group"), the group's position ("position") and this ("limit").
inline constexpr std::size_t kMaxParentGroup = 255;

void read_layer_groups(NameplateLoadContext& context, JsonValue manifest);

}  // namespace brisklume
