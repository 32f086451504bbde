#pragma once
// Reading Bedrock animation documents: {"animations": {"animation.x.y": {...}, ...}} becomes a
// list of Animation records (animation.hpp), every Molang value compiled into one MolangNames so
// that the animations, controllers and effects of one asset share variable and query ids.
//
//   MolangNames names;                                   // the asset's
//   AnimationReadResult<std::vector<Animation>> read =
//       read_animations_document(text, names, /*strict=*/true);
//   if (!read) report(animation_read_error_text(read.error()));   // one issue for the file
//
// The reader raises no issues. Unknown keys are ignored and a value of the wrong type falls back
// to its default or is skipped; only four problems stop it, and then the whole document yields
// one AnimationReadError and no animation (names interned before the failure stay). The
// document's "format_version" is not looked at; size limits are the caller's.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "animation/animation.hpp"
#include "animation/animation_read_error.hpp"
#include "json/json_value.hpp"
#include "molang/names.hpp"

namespace brisklume {

AnimationReadResult<std::vector<Animation>> read_animations_document(std::string_view text,
                                                                     MolangNames& names,
                                                                     bool strict);

// The same over a document already parsed: what the text form gives once its text parses.
AnimationReadResult<std::vector<Animation>> read_animations_document(JsonValue document,
                                                                     MolangNames& names,
                                                                     bool strict);

// The same, appending the animations to `out`, which a caller reading many documents sizes
// once for all of them; after an error `out` holds what it held before.
AnimationReadResult<bool> append_animations_document(JsonValue document, MolangNames& names,
                                                     bool strict, std::vector<Animation>& out);

// One member of "animations". A value that is not an object gives all defaults.
AnimationReadResult<Animation> read_animation(std::string_view name, JsonValue value,
                                              MolangNames& names, bool strict);

// One member of "particle_effects", "sound_effects" or "timeline"; an element of an array value
// is its own entry.
struct TimeMapEntry {
  std::string path;  // the key, or the key, "." and the element index
  float time = 0.0f;
  JsonValue value;
};

// The members whose key is a finite time, in document order; anything but an object gives none.
std::vector<TimeMapEntry> read_time_map(std::optional<JsonValue> value);

}  // namespace brisklume
