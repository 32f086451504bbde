#pragma once
// One element of the "flags" array of "flags.json" read into a NameplateFlag. The caller walks the
// array and appends each flag given here to the context's flags, so that later elements see the
// earlier ids.
//
//   const IssueLocation flags_at{"flags.json", "flags"};
//   for (std::size_t i = 0; i < elements.size(); ++i)
//     if (auto flag = read_flag(context, elements[i], flags_at, i)) context.flags.push_back(*flag);
//
// Issues of a flag with a valid id sit below "flags.<id>", else below "flags[<i>]". Counts past
// the limits (bands, overlay colours) are reported and kept.
#include <cstddef>
#include <optional>

#include "issues/issue_location.hpp"
#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context_fwd.hpp"
#include "nameplate/format/nameplate_flag.hpp"

namespace brisklume {

// None, after its issue, for an element that is not an object, an invalid id or an id that an
// earlier flag of the context has.
std::optional<NameplateFlag> read_flag(NameplateLoadContext& context, JsonValue element,
                                       const LazyLocation& flags_location, std::size_t index);

// The elements of the "flags" array at `flags_location`, each read with read_flag and appended to
// the context's flags; a count of 0 or past the limit is an error, and every element is still
// read.
void read_flag_list(NameplateLoadContext& context, JsonValue flags,
                    const LazyLocation& flags_location);

}  // namespace brisklume
