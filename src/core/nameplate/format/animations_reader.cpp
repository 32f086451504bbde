/*
 * Reads the "animations" object member by member and sorts each entry into the loop, a schedule's
 * events, the reactions or the one-shots. read_animations filters out bad names and values that
 * are not objects, then read_loop takes "loop" and read_driven passes the others to read_scheduled
 * or read_triggered. These check their driver's settings first and read the tracks last, so an
 * entry dropped for its driver never reaches the track reader. One AnimationsReading travels
 * through the calls and gathers the result and the track claims. Many errors are reported without
 * dropping the animation, so an issue in the report does not mean that an entry is absent from the
 * result.
 */
#include "nameplate/format/animations_reader.hpp"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "container/manifest_container.hpp"
#include "json/json_members.hpp"
#include "nameplate/format/field_readers.hpp"
#include "util/hash.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// The state of one read_animations call. It refers to the caller's context and so must not outlive
// that call; the claims are shared by every track read, which makes the order of reading matter.
struct AnimationsReading {
  NameplateLoadContext& context;
  NameplateAnimations result{};
  TrackClaims claims{};
};

// One member of the "animations" object.
struct AnimationMember {
  std::string_view name;
  JsonValue object;
  LazyLocation location;
};

bool has_member(JsonValue object, std::string_view key) {
  return object.find(key).has_value();
}

// One animation error at each of `keys` that the animation has, in the order given.
void refuse_members(NameplateLoadContext& context, const AnimationMember& animation,
                    std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    if (has_member(animation.object, key)) {
      push_error(context, animation.location.member(key), IssueCode::animation);
    }
  }
}

// The single way into read_tracks for all four drivers, so that none of them can forget to pass
// the shared claims. The length is the frame count the keys are held to: the loop's frames for the
// loop and reactions, the animation's own for events and one-shots.
NameplateAnimation read_animation_tracks(AnimationsReading& reading,
                                         const AnimationMember& animation, AnimationKind kind,
                                         std::uint16_t length) {
  return read_tracks(reading.context, animation.name, animation.object, animation.location, kind,
                     length, reading.claims);
}

// "length" of a scheduled animation or a one-shot, which both require it; none after the issue.
std::optional<std::uint16_t> read_required_length(NameplateLoadContext& context,
                                                  const AnimationMember& animation) {
  if (!has_member(animation.object, "length")) {
    push_error(context, animation.location.member("length"), IssueCode::animation);
    return std::nullopt;
  }
  // Only an absent length gives none. One that is present but refused is reported and becomes 1,
  // so the animation is still kept. The upper bound of 600 fits the 16-bit result.
  return static_cast<std::uint16_t>(read_bounded_int(context, animation.object, "length",
                                                     animation.location, IssueCode::animation, 1,
                                                     kMaxAnimationLength, 1));
}

void read_loop(AnimationsReading& reading, const AnimationMember& animation) {
  // These members are reported, but the loop's tracks are read all the same.
  refuse_members(reading.context, animation,
                 {"trigger", "schedule", "length", "restart", "reduced"});
  reading.result.loop =
      read_animation_tracks(reading, animation, AnimationKind{.driver = AnimationDriver::loop},
                            reading.context.loop_frames);
}

// The settings that every animation of one schedule id must repeat.
struct ScheduleSettings {
  std::uint16_t window = 1;
  std::uint16_t jitter = 0;
  std::uint32_t chance = kScheduleChanceOne;
};

// Rounds to the nearest step by adding a half before the floor, so a chance of 1.0 gives exactly
// kScheduleChanceOne and 0.0 gives 0.
std::uint32_t fixed_point_chance(double chance) {
  return saturate_cast<std::uint32_t>(std::floor(chance * kScheduleChanceOne + 0.5));
}

// The seed depends on the id's text alone, so neither the order of the animations nor the other
// settings change it, while renaming an id does.
std::uint64_t schedule_seed(std::string_view id) {
  return splitmix64_mix(fnv1a64(id));
}

// The schedule of `id`, made with these settings when it is the first; a later animation that
// joins with other settings is reported and joins all the same.
NameplateSchedule& join_schedule(AnimationsReading& reading, std::string_view id,
                                 const ScheduleSettings& settings,
                                 const LazyLocation& schedule_location) {
  // The first animation with an id fixes the schedule's settings. If it has window 100 and a later
  // one says 120, the later one gets an issue at its "window" and its event still runs with 100.
  // Each setting that differs gets its own issue.
  for (NameplateSchedule& schedule : reading.result.schedules) {
    if (schedule.id != id) continue;
    const std::pair<std::string_view, bool> settings_differ[] = {
        {"window", schedule.window != settings.window},
        {"jitter", schedule.jitter != settings.jitter},
        {"chance", schedule.chance != settings.chance},
    };
    for (const auto& [key, differs] : settings_differ) {
      if (!differs) continue;
      push_issue(
          reading.context.report(),
          with_name_detail(new_error_issue(schedule_location.member(key), IssueCode::animation),
                           "schedule", id));
    }
    return schedule;
  }
  // The id is copied into a string of the schedule's own, since the parameter is only a view of
  // text held elsewhere.
  return reading.result.schedules.emplace_back(NameplateSchedule{
      .id = std::string(id),
      .seed = schedule_seed(id),
      .chance = settings.chance,
      .window = settings.window,
      .jitter = settings.jitter,
  });
}

void read_scheduled(AnimationsReading& reading, const AnimationMember& animation,
                    JsonValue schedule) {
  NameplateLoadContext& context = reading.context;
  const LazyLocation location = animation.location.member("schedule");
  if (!schedule.is_object()) {
    push_error(context, location, IssueCode::animation);
    return;
  }
  check_unknown_keys(context.report(), location, schedule,
                     {"window", "jitter", "chance", "id", "weight"});
  // "length" is not refused here because an event needs one, and "trigger" cannot occur because
  // read_driven has already ruled out having both drivers.
  refuse_members(context, animation, {"restart", "reduced"});
  // The window has no default, so its absence drops the animation, while the other settings fall
  // back to jitter 0, chance 1.0 and weight 1.
  if (!has_member(schedule, "window")) {
    push_error(context, location.member("window"), IssueCode::animation);
    return;
  }
  ScheduleSettings settings;
  settings.window = static_cast<std::uint16_t>(read_bounded_int(
      context, schedule, "window", location, IssueCode::animation, 1, kMaxScheduleWindow, 1));
  // The window must be read first, as it is the upper bound here: with window 40 a jitter of 41 is
  // refused and becomes 0.
  settings.jitter = static_cast<std::uint16_t>(read_bounded_int(
      context, schedule, "jitter", location, IssueCode::animation, 0, settings.window, 0));
  settings.chance = fixed_point_chance(read_bounded_float(context, schedule, "chance", location,
                                                          IssueCode::animation, 0.0, 1.0, 1.0));
  const auto weight = static_cast<std::uint16_t>(read_bounded_int(
      context, schedule, "weight", location, IssueCode::animation, 1, kMaxScheduleWeight, 1));

  // Without an "id" the animation's own name serves, so it has a schedule to itself unless another
  // animation uses that name as its id. Animations that share an id become alternative events of
  // one schedule.
  std::string_view id = animation.name;
  if (const std::optional<JsonValue> id_member = schedule.find("id")) {
    const std::optional<std::string_view> text = id_member->string_value();
    if (!text || !is_valid_bundle_id(*text)) {
      push_error(context, location.member("id"), IssueCode::id_invalid);
      return;
    }
    id = *text;
  }

  // This comes before join_schedule so that an animation without a length does not leave behind a
  // schedule with no events or fix the settings for later ones.
  const std::optional<std::uint16_t> length = read_required_length(context, animation);
  if (!length) return;
  // An event starts up to the jitter into its window, so only a length of at most the window
  // less the jitter is sure to end inside it.
  if (settings.jitter + *length > settings.window) {
    // With window 100 and jitter 20, a length of 80 passes and 81 is reported, since 101 exceeds
    // 100. The sum is computed as int, so it cannot wrap at 16 bits. The event is kept after the
    // issue.
    Issue issue = new_error_issue(animation.location.member("length"), IssueCode::animation);
    issue = with_value_detail(std::move(issue), "length", *length);
    issue = with_value_detail(std::move(issue), "jitter", settings.jitter);
    push_issue(context.report(), with_value_detail(std::move(issue), "window", settings.window));
  }

  // The reference is used again after the tracks are read, so nothing in between may add a
  // schedule, which could move this one. The track reader is given the claims but not the result,
  // which keeps that true.
  NameplateSchedule& joined = join_schedule(reading, id, settings, location);
  // An event plays for its own length only, so its keys are bounded by that, not by the window.
  NameplateAnimation tracks = read_animation_tracks(
      reading, animation, AnimationKind{.driver = AnimationDriver::schedule, .schedule = joined.id},
      *length);
  joined.events.push_back(ScheduleEvent{.animation = std::move(tracks), .weight = weight});
}

void read_triggered(AnimationsReading& reading, const AnimationMember& animation,
                    JsonValue trigger_value) {
  NameplateLoadContext& context = reading.context;
  const std::optional<AnimationTrigger> trigger =
      parse_animation_trigger(context, trigger_value, animation.location.member("trigger"));
  if (!trigger) return;
  const LazyLocation reduced_location = animation.location.member("reduced");
  const std::optional<JsonValue> reduced = animation.object.find("reduced");
  const std::optional<std::string_view> reduced_text =
      reduced ? reduced->string_value() : std::optional<std::string_view>{};
  // A "reduced" that is refused does not drop the animation. A value that is not text has no
  // reduced_text, differs from both words and so gets the choice issue.
  if (reduced && !trigger->while_on) {
    push_error(context, reduced_location, IssueCode::reduced_while);
  } else if (reduced && reduced_text != "hold" && reduced_text != "drop") {
    push_error(context, reduced_location, IssueCode::reduced_choice);
  }

  if (trigger->while_on) {
    // A reaction lasts as long as its signal, so it has no length of its own and its tracks run
    // over the loop's frames. Both refused members are only reported, "restart" under the code
    // that covers triggers.
    refuse_members(context, animation, {"length"});
    if (has_member(animation.object, "restart")) {
      push_error(context, animation.location.member("restart"), IssueCode::reaction);
    }
    NameplateAnimation tracks = read_animation_tracks(
        reading, animation, AnimationKind{.driver = AnimationDriver::reaction},
        context.loop_frames);
    // Only an exact "drop" selects drop; an absent or refused "reduced" gives hold.
    reading.result.reactions.push_back(NameplateReaction{
        .animation = std::move(tracks),
        .reduced = reduced_text == "drop" ? ReducedMode::drop : ReducedMode::hold,
        .signal = trigger->signal,
    });
    return;
  }

  // From here on the trigger is a one-shot, and a missing length drops it before "restart" or the
  // tracks are looked at.
  const std::optional<std::uint16_t> length = read_required_length(context, animation);
  if (!length) return;
  const bool restart = get_bool_member(context.report(), animation.object, "restart",
                                       animation.location, IssueCode::reaction, false);
  NameplateAnimation tracks = read_animation_tracks(
      reading, animation, AnimationKind{.driver = AnimationDriver::one_shot}, *length);
  reading.result.one_shots.push_back(NameplateOneShot{
      .animation = std::move(tracks),
      .trigger = trigger->one_shot,
      .signal = trigger->signal,
      .restart = restart,
  });
}

void read_driven(AnimationsReading& reading, const AnimationMember& animation) {
  const std::optional<JsonValue> schedule = animation.object.find("schedule");
  const std::optional<JsonValue> trigger = animation.object.find("trigger");
  // With two drivers neither is read, and the issue is placed at "schedule". With none there is no
  // member to point at, so the issue names the animation itself.
  if (schedule && trigger) {
    push_error(reading.context, animation.location.member("schedule"), IssueCode::animation);
  } else if (schedule) {
    read_scheduled(reading, animation, *schedule);
  } else if (trigger) {
    read_triggered(reading, animation, *trigger);
  } else {
    push_error(reading.context, animation.location, IssueCode::animation);
  }
}

}  // namespace

NameplateAnimations read_animations(NameplateLoadContext& context, JsonValue manifest,
                                    const LazyLocation& location) {
  AnimationsReading reading{.context = context};
  // The loop is filled in before anything can return, so a manifest without "animations", or with
  // a bad one, still yields a loop named "loop" of the right length and no tracks read for it.
  reading.result.loop = NameplateAnimation{.name = "loop", .length = context.loop_frames};
  const std::optional<JsonValue> animations = manifest.find("animations");
  // The explicit move is needed because a member of a local object is not moved from implicitly on
  // return; without it the whole result would be copied.
  if (!animations) return std::move(reading.result);
  const LazyLocation animations_location = location.member("animations");
  if (!animations->is_object()) {
    push_error(context, animations_location, IssueCode::animation);
    return std::move(reading.result);
  }
  for (const JsonMember member : animations->members()) {
    const AnimationMember animation{
        .name = member.key,
        .object = member.value,
        .location = animations_location.member(member.key),
    };
    // The name is checked first because it becomes the animation's name and, by default, its
    // schedule's id. A refused entry is skipped and the following ones are still read.
    if (!is_valid_bundle_id(member.key)) {
      push_issue(context.report(),
                 with_name_detail(new_error_issue(animation.location, IssueCode::id_invalid), "id",
                                  member.key));
      continue;
    }
    if (!member.value.is_object()) {
      push_error(context, animation.location, IssueCode::animation);
      continue;
    }
    check_unknown_keys(context.report(), animation.location, member.value,
                       {"schedule", "trigger", "length", "tracks", "restart", "reduced"});
    // "loop" is a reserved name: it is played without a driver and never reaches read_driven,
    // which would report the lack of one.
    if (member.key == "loop") {
      read_loop(reading, animation);
    } else {
      read_driven(reading, animation);
    }
  }
  return std::move(reading.result);
}

}  // namespace brisklume
