/*
 * Reads the three mirror members of a layer object and folds them into one optional twin. All
 * three are read before "mirror" is tested, so a malformed delay or seed is looked at even when no
 * twin results.
 */
#include "nameplate/format/layer_mirror.hpp"

#include "json/json_members.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/load_context.hpp"

namespace brisklume {

std::optional<LayerMirror> read_mirror(NameplateLoadContext& context, std::uint16_t loop_frames,
                                       JsonValue object, const LazyLocation& location) {
  const bool mirror =
      get_bool_member(context.report(), object, "mirror", location, IssueCode::layer, false);
  // With a loop of 60 the bounds are 0 to 60; the upper one is itself 16-bit, so the cast loses
  // nothing in range.
  const auto delay = static_cast<std::uint16_t>(read_bounded_int(
      context, object, "mirrorDelay", location, IssueCode::animation, 0, loop_frames, 0));
  const bool seed = get_bool_member(context.report(), object, "mirrorSeed", location,
                                    IssueCode::animation, false);
  if (mirror) {
    return LayerMirror{.delay = delay, .mode = seed ? MirrorMode::seeded : MirrorMode::mirrored};
  }
  // Presence counts, not value: "mirrorSeed": false alone is enough.
  if (object.find("mirrorDelay") || object.find("mirrorSeed")) {
    push_issue(context.report(), new_error_issue(location.member("mirror"), IssueCode::animation));
  }
  return std::nullopt;
}

}  // namespace brisklume
