// Any bytes after the first as the manifest's "animations" object, read over a fixed context:
// loop 60 and the layers of every kind, groups and palette slots of the tracks tests. Bit 0 of
// the first byte chooses the report mode, bit 1 whether a text mode lets tracks move the letters.
// Every record stays within its bounds: schedules have valid unique ids, their seed from the id,
// jitter within the window and at least one event; one-shot and event lengths are 1..600 and
// reactions as long as the loop; signals are on/off owner queries; every key frame lies below its
// animation's length; and every issue is a valid UTF-8 error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "../tests/core/nameplate/format/nameplate_context_fixture.hpp"
#include "../tests/core/nameplate/format/track_targets_fixture.hpp"
#include "container/manifest_container.hpp"
#include "json/json_limited.hpp"
#include "nameplate/format/animations_reader.hpp"
#include "util/hash.hpp"
#include "util/owner_query.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

constexpr std::uint16_t kLoopFrames = 60;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_keys(const TrackKeys& keys, std::uint16_t length) {
  if (!keys) return;
  require(!keys->empty());
  for (const TrackKey& key : *keys) require(key.frame < length);
}

void check_animation(const NameplateAnimation& animation, std::uint16_t length) {
  require(animation.length == length);
  require(is_valid_bundle_id(animation.name));
  for (const TargetTrack& track : animation.tracks) {
    for (const BurstKey& burst : track.burst) require(burst.frame < length);
    for (const TrackKeys* keys :
         {&track.frame, &track.x, &track.y, &track.opacity, &track.visible, &track.speed}) {
      check_keys(*keys, length);
    }
  }
  for (const PaletteTrack& track : animation.palette_tracks) {
    if (const auto* keys = std::get_if<std::vector<PaletteKey>>(&track.body)) {
      for (const PaletteKey& key : *keys) require(key.frame < length);
    }
  }
}

void check_signal(std::uint8_t signal) {
  require(signal < kOwnerQueryCount && kOwnerQueries[signal].kind == OwnerQueryKind::flag);
}

void check_record(const NameplateAnimations& record) {
  check_animation(record.loop, kLoopFrames);
  require(record.loop.name == "loop");
  for (std::size_t i = 0; i < record.schedules.size(); ++i) {
    const NameplateSchedule& schedule = record.schedules[i];
    require(is_valid_bundle_id(schedule.id));
    for (std::size_t j = 0; j < i; ++j) require(record.schedules[j].id != schedule.id);
    require(schedule.seed == splitmix64_mix(fnv1a64(schedule.id)));
    require(schedule.window >= 1 && schedule.jitter <= schedule.window);
    require(schedule.chance <= kScheduleChanceOne);
    require(!schedule.events.empty());
    for (const ScheduleEvent& event : schedule.events) {
      require(event.weight >= 1 && event.weight <= kMaxScheduleWeight);
      require(event.animation.length >= 1 && event.animation.length <= kMaxAnimationLength);
      check_animation(event.animation, event.animation.length);
    }
  }
  for (const NameplateReaction& reaction : record.reactions) {
    check_animation(reaction.animation, kLoopFrames);
    check_signal(reaction.signal);
    require(reaction.reduced == ReducedMode::hold || reaction.reduced == ReducedMode::drop);
  }
  for (const NameplateOneShot& one_shot : record.one_shots) {
    require(one_shot.animation.length >= 1 && one_shot.animation.length <= kMaxAnimationLength);
    check_animation(one_shot.animation, one_shot.animation.length);
    switch (one_shot.trigger) {
      case OneShotTrigger::start:
      case OneShotTrigger::stop:
        check_signal(one_shot.signal);
        break;
      case OneShotTrigger::appear:
        require(one_shot.signal >= 1 && one_shot.signal <= kMaxAppearSeconds);
        break;
      case OneShotTrigger::equip:
        require(one_shot.signal == 0);
        break;
      default:
        require(false);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool keep_all = (data[0] & 1) != 0;
  const std::string text =
      R"({"animations":)" + std::string(reinterpret_cast<const char*>(data + 1), size - 1) + "}";
  testing::NameplateContextFixture fixture(keep_all, {"speed"});
  NameplateLoadContext& context = fixture.context;
  const std::optional<JsonDocument> document =
      parse_json_limited(text, "manifest.json", context.report());
  if (!document) return 0;
  context.loop_frames = kLoopFrames;
  context.owned_text = (data[0] & 2) != 0;
  testing::add_track_targets(context);

  const NameplateAnimations record =
      read_animations(context, document->root(), IssueLocation{"manifest.json", ""});
  check_record(record);
  for (const std::uint8_t frames : context.layer_track_frames) require(frames <= 1);
  for (std::size_t i = 0; i < context.cycled_slots.size(); ++i) {
    require(context.cycled_slots[i] < context.reader.palettes.slots.size());
    for (std::size_t j = 0; j < i; ++j) require(context.cycled_slots[j] != context.cycled_slots[i]);
  }
  for (const Issue& issue : context.report().issues()) {
    require(issue.level == Severity::error);
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
  return 0;
}
