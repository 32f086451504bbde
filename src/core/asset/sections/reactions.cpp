/*
 * Turns the manifest's list of reactions into compact records that refer to signals, animations,
 * colorways and effects by index. load_reactions_section gathers the names that responses may
 * refer to, and read_reactions walks the list and passes each object to read_reaction. That
 * function first checks the members' types, then settles the trigger, then resolves the responses,
 * and it gives up as soon as the reaction cannot be used. A dropped reaction does not stop those
 * after it.
 */
#include "asset/sections/reactions.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "asset/bundle_load.hpp"
#include "asset/clip_lookup.hpp"
#include "container/bundle_names.hpp"
#include "issues/issue_location.hpp"
#include "json/json_members.hpp"
#include "util/float_math.hpp"
#include "util/owner_query.hpp"

namespace brisklume {
namespace {

// Used both to find the member and to build issue locations, so the two cannot drift apart.
constexpr std::string_view kReactionsKey = "reactions";
// The keys handed to check_unknown_keys for each reaction. A member that read_reaction starts to
// read has to be added here as well, and to kResponseKeys below if it is a response.
constexpr std::array<std::string_view, 8> kReactionKeys = {"signal", "on",    "play",    "restart",
                                                           "blend",  "speed", "palette", "effect"};
// Keys of which a reaction needs at least one: its responses.
constexpr std::array<std::string_view, 4> kResponseKeys = {"play", "speed", "palette", "effect"};
// Indices, like every reference in a bundle, are 16 bits wide.
constexpr std::size_t kIndexLimit = 65536;

// reactions.INDEX
std::string reaction_pointer(std::size_t index) {
  return std::string(kReactionsKey) + "." + std::to_string(index);
}

// An empty key places the issue on the reaction as a whole instead of on one of its members.
Issue reaction_issue(IssueCode code, std::size_t index, std::string_view key) {
  return new_issue(code, Severity::error, reaction_location(index, key));
}

Issue invalid(std::size_t index, std::string_view key) {
  return reaction_issue(IssueCode::reaction_invalid, index, key);
}

// Records the issue only when the report keeps all issues: the judgement calls of this section
// must not make an otherwise usable bundle invalid.
void push_issue_if_kept(IssueReport& report, bool keep, Issue issue) {
  // The argument is built before this call whether or not it is kept, so the flag decides only
  // what gets recorded and not the work done to describe it.
  if (keep) push_issue(report, std::move(issue));
}

// A member as read: absent (no value), present, or refused, which drops the reaction.
template <class T>
struct MemberRead {
  std::optional<T> value;
  bool refused = false;
};

// Absent and refused both come back without a value, so callers must look at refused to tell them
// apart. The error for a non-string is recorded here, and the caller only has to stop.
MemberRead<std::string> reaction_text_field(IssueReport& report, JsonValue object,
                                            std::size_t index, std::string_view key) {
  const std::optional<JsonValue> member = object.find(key);
  if (!member) return {};
  if (const std::optional<std::string_view> text = member->string_value()) {
    return {.value = std::string(*text)};
  }
  push_issue(report, invalid(index, key));
  return {.value = std::nullopt, .refused = true};
}

// With positive set, zero is refused; without it, zero passes. Speed uses the strict form and
// blend the other, so a blend of 0 is accepted while a speed of 0 drops the reaction.
MemberRead<float> reaction_number_field(IssueReport& report, JsonValue object, std::size_t index,
                                        std::string_view key, bool positive) {
  const std::optional<JsonValue> member = object.find(key);
  if (!member) return {};
  const std::optional<double> number = member->number_value();
  if (number) {
    const float value = narrow_to_float(*number);
    // Checked after narrowing, so a double that no longer fits a finite float is refused, as is a
    // speed so small that it narrows to zero.
    if (std::isfinite(value) && (positive ? value > 0.0f : value >= 0.0f)) return {.value = value};
  }
  Issue issue = invalid(index, key);
  // The number is attached only if there was one; a member of another type is reported without a
  // value.
  if (number) issue = with_value_detail(std::move(issue), "value", *number);
  push_issue(report, std::move(issue));
  return {.value = std::nullopt, .refused = true};
}

// The two halves of a trigger as CosmeticReaction stores them: which moment of the signal counts,
// and which signal is meant.
struct Trigger {
  std::uint8_t on = kReactionOnStart;
  std::uint8_t signal = 0;
};

// Only the words that need a signal of their own are listed. "equip" and "appear" are handled
// before this is called, and any other word gives nothing.
std::optional<std::uint8_t> signal_edge(std::string_view on) {
  if (on == "start") return kReactionOnStart;
  if (on == "stop") return kReactionOnStop;
  if (on == "while") return kReactionWhile;
  return std::nullopt;
}

// Only switch signals can start, stop or hold; a measured one (ground_speed and the like) is
// refused like a name that is no owner query at all.
std::optional<Trigger> read_reaction_trigger(IssueReport& report, bool keep, std::size_t index,
                                             const std::optional<std::string>& on,
                                             const std::optional<std::string>& signal) {
  if (!on) {
    push_issue(report, invalid(index, "on"));
    return std::nullopt;
  }
  // These two name their own signal and are stored as its start, so "equip" becomes
  // kReactionOnStart with kReactionSignalEquip. A "signal" written beside them is ignored, and the
  // reaction survives.
  if (*on == "equip" || *on == "appear") {
    if (signal) push_issue_if_kept(report, keep, invalid(index, "signal"));
    return Trigger{.on = kReactionOnStart,
                   .signal = *on == "equip" ? kReactionSignalEquip : kReactionSignalAppear};
  }
  const std::optional<std::uint8_t> edge = signal_edge(*on);
  if (!edge) {
    push_issue_if_kept(report, keep, with_name_detail(invalid(index, "on"), "on", *on));
    return std::nullopt;
  }
  // Start, stop and while say nothing without a signal. Its absence is a malformed reaction,
  // recorded even when the report does not keep all issues.
  if (!signal) {
    push_issue(report, invalid(index, "signal"));
    return std::nullopt;
  }
  const std::optional<std::uint8_t> query = owner_query_index(*signal);
  if (!query || kOwnerQueries[*query].kind != OwnerQueryKind::flag) {
    // The code tells the two refusals apart: a query that exists but is not a flag gives
    // reaction_invalid, and a name that is no query gives reaction_signal_unknown.
    const IssueCode code = query ? IssueCode::reaction_invalid : IssueCode::reaction_signal_unknown;
    push_issue_if_kept(report, keep,
                       with_name_detail(reaction_issue(code, index, "signal"), "signal", *signal));
    return std::nullopt;
  }
  // Here the signal byte is a position in kOwnerQueries, while equip and appear put their own
  // constants in the same field. Those constants must not coincide with the position of a flag
  // query, or the two triggers could not be told apart.
  return Trigger{.on = *edge, .signal = *query};
}

// A response naming nothing is left out, with reaction_missing and the name when kept.
std::optional<std::uint16_t> resolve_or_report(IssueReport& report, bool keep, std::size_t index,
                                               std::string_view key, const std::string& name,
                                               std::optional<std::uint16_t> found) {
  // The lookup has already been done by the caller. This only reports a miss and passes the result
  // on, so an unresolved response stays empty and the rest of the reaction is still read.
  if (!found) {
    push_issue_if_kept(
        report, keep,
        with_name_detail(reaction_issue(IssueCode::reaction_missing, index, key), key, name));
  }
  return found;
}

std::optional<std::uint16_t> find_colorway_index(const PaletteSet& palette, std::string_view name) {
  // The first colorway with the name wins when names repeat. The second bound keeps the cast
  // lossless: 65535 is the last index that can be returned, and anything after it counts as not
  // found.
  for (std::size_t i = 0; i < palette.colorways.size() && i < kIndexLimit; ++i) {
    if (palette.colorways[i].name == name) return static_cast<std::uint16_t>(i);
  }
  return std::nullopt;
}

// Returns nothing when the reaction must be dropped. The element has to be an object already, and
// index is its position in the manifest, used only for issue locations.
std::optional<CosmeticReaction> read_reaction(IssueReport& report, JsonValue object,
                                              std::size_t index, const ReactionTargets& targets) {
  const bool keep = report.keep_all();
  check_unknown_keys(report, kManifestFileName, reaction_pointer(index), object, kReactionKeys);
  std::array<MemberRead<std::string>, 5> texts;
  // The order here must match the names in the structured binding below, since texts is filled by
  // position. Swapping two keys in only one of the places would, for instance, treat a palette
  // name as an animation.
  constexpr std::array<std::string_view, 5> kTextKeys = {"on", "signal", "play", "palette",
                                                         "effect"};
  for (std::size_t k = 0; k < kTextKeys.size(); ++k) {
    texts[k] = reaction_text_field(report, object, index, kTextKeys[k]);
    // The first malformed member ends the read, so problems in later members of the same reaction
    // are not reported.
    if (texts[k].refused) return std::nullopt;
  }
  const auto& [on, signal, play, palette, effect] = texts;

  CosmeticReaction reaction;
  if (const std::optional<JsonValue> restart = object.find("restart")) {
    const std::optional<bool> value = restart->bool_value();
    if (!value) {
      push_issue(report, invalid(index, "restart"));
      return std::nullopt;
    }
    // Overwritten only when the member is present; otherwise the initial value in CosmeticReaction
    // applies.
    reaction.restart = *value;
  }
  const MemberRead<float> blend = reaction_number_field(report, object, index, "blend", false);
  if (blend.refused) return std::nullopt;
  reaction.blend = blend.value.value_or(0.0f);
  const MemberRead<float> speed = reaction_number_field(report, object, index, "speed", true);
  if (speed.refused) return std::nullopt;

  // Judged only after the members have passed their type checks. A malformed member is thus
  // recorded even in a reaction whose trigger would have been refused silently.
  const std::optional<Trigger> trigger =
      read_reaction_trigger(report, keep, index, on.value, signal.value);
  if (!trigger) return std::nullopt;
  reaction.on = trigger->on;
  reaction.signal = trigger->signal;

  // A speed applies only while a signal holds, so with any other trigger it is discarded without
  // dropping the reaction. With "on" as "start", speed 2 and a known animation, the result plays
  // the animation and has no speed; with speed 2 alone nothing remains, and the last check drops
  // it.
  if (speed.value && reaction.on != kReactionWhile) {
    push_issue_if_kept(report, keep, invalid(index, "speed"));
  } else {
    reaction.speed = speed.value;
  }
  if (play.value) {
    const ClipMatch clip = find_animation_by_name(targets.animation_names, *play.value);
    reaction.play = resolve_or_report(
        report, keep, index, "play", *play.value,
        clip.storable() ? std::optional<std::uint16_t>(static_cast<std::uint16_t>(clip.index))
                        : std::nullopt);
  }
  if (palette.value) {
    reaction.colorway = resolve_or_report(report, keep, index, "palette", *palette.value,
                                          find_colorway_index(targets.palette, *palette.value));
  }
  if (effect.value) {
    reaction.effect =
        resolve_or_report(report, keep, index, "effect", *effect.value,
                          find_named_effect_index(targets.named_effects, *effect.value));
  }

  // Looks at the keys as written, not at what they resolved to. This separates a reaction that
  // names no response, which gets an issue of its own, from one whose responses were discarded
  // above.
  bool has_response_key = false;
  for (const std::string_view key : kResponseKeys) has_response_key |= object.find(key).has_value();
  if (!has_response_key) {
    push_issue_if_kept(report, keep, invalid(index, ""));
    return std::nullopt;
  }
  // Every response refused or naming nothing: nothing left to do, and its issues say why.
  if (!reaction.speed && !reaction.play && !reaction.colorway && !reaction.effect) {
    return std::nullopt;
  }
  return reaction;
}

}  // namespace

std::string reaction_location(std::size_t index, std::string_view key) {
  IssueLocation location{std::string(kManifestFileName), reaction_pointer(index)};
  if (!key.empty()) location = child_location(location, key);
  return path_text(location);
}

std::optional<std::uint16_t> find_named_effect_index(std::span<const NamedEffect> named,
                                                     std::string_view name) {
  // Same rule as for colorways: the first match wins, and the search stops before an index would
  // outgrow 16 bits.
  for (std::size_t i = 0; i < named.size() && i < kIndexLimit; ++i) {
    if (named[i].name == name) return static_cast<std::uint16_t>(i);
  }
  return std::nullopt;
}

// Refused elements leave no gap, so a position in the result can be lower than the index in the
// manifest that issues refer to.
std::vector<CosmeticReaction> read_reactions(IssueReport& report, JsonValue manifest,
                                             const ReactionTargets& targets) {
  std::vector<CosmeticReaction> reactions;
  const std::optional<JsonValue> list = manifest.find(kReactionsKey);
  if (!list) return reactions;
  const IssueLocation location{std::string(kManifestFileName), std::string(kReactionsKey)};
  if (!list->is_array()) {
    push_issue(report,
               new_issue(IssueCode::reaction_invalid, Severity::error, path_text(location)));
    return reactions;
  }
  // A list that is too long is cut, not refused. With 40 elements the first 32 are read and the
  // last 8 are ignored; the issue, when kept, carries count 40 and limit 32.
  if (list->size() > kMaxReactions) {
    push_issue_if_kept(
        report, report.keep_all(),
        with_value_detail(with_value_detail(new_issue(IssueCode::reaction_invalid, Severity::error,
                                                      path_text(location)),
                                            "count", static_cast<double>(list->size())),
                          "limit", static_cast<double>(kMaxReactions)));
  }
  const std::size_t count = std::min(list->size(), kMaxReactions);
  for (std::size_t i = 0; i < count; ++i) {
    const JsonValue element = list->at(i);
    if (!element.is_object()) {
      // Recorded even when the report does not keep all issues, and the loop goes on with the next
      // element.
      push_issue(report, invalid(i, ""));
      continue;
    }
    if (std::optional<CosmeticReaction> reaction = read_reaction(report, element, i, targets)) {
      reactions.push_back(*reaction);
    }
  }
  return reactions;
}

void load_reactions_section(BundleLoad& load) {
  // The targets only view this vector and the bundle's palette and effects, so it must stay alive
  // until read_reactions returns. The results hold indices, not names, and need none of it
  // afterwards.
  const std::vector<std::string> names = load.animation_names();
  // Palette and effects are taken from the bundle as they are now. If this ran before they were
  // loaded, valid names would fail to resolve and those responses would be lost.
  const ReactionTargets targets{.animation_names = names,
                                .palette = load.bundle.palette,
                                .named_effects = load.bundle.effects.named};
  load.bundle.reactions = read_reactions(load.sections, load.manifest(), targets);
}

}  // namespace brisklume
