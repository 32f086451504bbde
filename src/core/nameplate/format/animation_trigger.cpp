/*
 * Turns the JSON value of a trigger into an AnimationTrigger, or into none once an issue is in the
 * context's report. parse_animation_trigger settles the text forms and the seconds form itself,
 * and hands an object holding "reaction" to parse_signal_trigger, which resolves the signal
 * through read_signal and the "on" word through kOnNames. The functions hold no state of their
 * own, and a caller learns of a failure from the empty result, its cause from the report.
 */
#include "nameplate/format/animation_trigger.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "json/json_members.hpp"
#include "nameplate/format/field_readers.hpp"
#include "util/owner_query.hpp"

namespace brisklume {

namespace {

// parse_signal_trigger relies on this order: index 0 is "while", 1 is "start", and what remains is
// taken as stop.
constexpr std::array<std::string_view, 3> kOnNames = {"while", "start", "stop"};

void push_trigger_issue(NameplateLoadContext& context, const LazyLocation& location) {
  push_issue(context.report(), new_error_issue(location, IssueCode::reaction));
}

// The owner query index of a "reaction" naming an on/off signal; none after its issue. Measures
// such as "ground_speed" have no edge to start or stop on.
std::optional<std::uint8_t> read_signal(NameplateLoadContext& context, JsonValue reaction,
                                        const LazyLocation& location) {
  const std::optional<std::string_view> name = reaction.string_value();
  const std::optional<std::uint8_t> index =
      name ? owner_query_index(*name) : std::optional<std::uint8_t>{};
  // A known name of another kind falls through to the same issue as an unknown one. The name goes
  // into the issue only when the value was text.
  if (index && kOwnerQueries.at(*index).kind == OwnerQueryKind::flag) return index;
  Issue issue = new_error_issue(location, IssueCode::reaction);
  if (name) issue = with_name_detail(std::move(issue), "signal", *name);
  push_issue(context.report(), std::move(issue));
  return std::nullopt;
}

std::optional<AnimationTrigger> parse_signal_trigger(NameplateLoadContext& context,
                                                     JsonValue trigger, JsonValue reaction,
                                                     const LazyLocation& location) {
  // The signal is read before "on" is judged but tested after it, so a trigger wrong in both gets
  // both issues in one load.
  const std::optional<std::uint8_t> signal =
      read_signal(context, reaction, location.member("reaction"));
  const std::optional<JsonValue> on = trigger.find("on");
  const std::optional<std::string_view> on_text =
      on ? on->string_value() : std::optional<std::string_view>{};
  const std::optional<std::uint8_t> on_index =
      on_text ? name_index(kOnNames, *on_text) : std::optional<std::uint8_t>{};
  // A missing "on", a value that is not text and an unknown word all arrive here without an index.
  if (!on_index) {
    push_trigger_issue(context, location.member("on"));
    return std::nullopt;
  }
  if (!signal) return std::nullopt;
  if (*on_index == 0) return AnimationTrigger{.while_on = true, .signal = *signal};
  return AnimationTrigger{
      .one_shot = *on_index == 1 ? OneShotTrigger::start : OneShotTrigger::stop,
      .signal = *signal,
  };
}

}  // namespace

std::optional<AnimationTrigger> parse_animation_trigger(NameplateLoadContext& context,
                                                        JsonValue trigger,
                                                        const LazyLocation& location) {
  if (const std::optional<std::string_view> text = trigger.string_value()) {
    if (*text == "equip") return AnimationTrigger{.one_shot = OneShotTrigger::equip};
    if (*text == "appear") {
      return AnimationTrigger{.one_shot = OneShotTrigger::appear, .signal = kDefaultAppearSeconds};
    }
    push_trigger_issue(context, location);
    return std::nullopt;
  }
  if (!trigger.is_object()) {
    push_trigger_issue(context, location);
    return std::nullopt;
  }
  check_unknown_keys(context.report(), location, trigger, {"reaction", "on", "appear"});
  const std::optional<JsonValue> reaction = trigger.find("reaction");
  const bool appear = trigger.find("appear").has_value();
  // Neither form wins over the other: an object with both is refused before either value is read.
  if (reaction && appear) {
    push_trigger_issue(context, location);
    return std::nullopt;
  }
  if (reaction) return parse_signal_trigger(context, trigger, *reaction, location);
  if (!appear) {
    push_trigger_issue(context, location);
    return std::nullopt;
  }
  // A refused member gives 0, which no valid "appear" has.
  const std::int64_t seconds = read_bounded_int(context, trigger, "appear", location,
                                                IssueCode::reaction, 1, kMaxAppearSeconds, 0);
  if (seconds == 0) return std::nullopt;
  // The seconds lie in 1 to 30 here, so the narrowing loses nothing; 12 is stored as signal 12, in
  // the field that holds an owner query index for the signal triggers.
  return AnimationTrigger{.one_shot = OneShotTrigger::appear,
                          .signal = static_cast<std::uint8_t>(seconds)};
}

}  // namespace brisklume
