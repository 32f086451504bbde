// Any bytes as the "tracks" object of an animation over a fixed context of seven layers of every
// kind, two groups and three palette slots. The first byte chooses the report mode, whether a
// text mode lets letters move, the driver and the length; the same object is then read again as
// a second schedule's over the same claims. Every record stays within what the runtime may
// assume: key frames below the length, indices into the context's lists, programs of the right
// kind, one tone entry per tone, bursts of 1..64, nothing a driver may not hold; the context's
// marks stay in shape and every issue is a valid UTF-8 error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "../tests/core/nameplate/format/nameplate_context_fixture.hpp"
#include "../tests/core/nameplate/format/track_targets_fixture.hpp"
#include "json/json_limited.hpp"
#include "nameplate/format/animation_tracks.hpp"
#include "nameplate/nameplate_limits.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

constexpr std::uint16_t kLoopFrames = 600;
constexpr std::uint16_t kLengthStep = 37;  // one-shot and schedule lengths 1..556

void require(bool condition) {
  if (!condition) std::abort();
}

// The bound is tested first, so the kind is looked up only for an index that exists. The kind
// matters because number, colour and letter programs share one list.
void check_program(const NameplateLoadContext& context, std::uint32_t index, ProgramKind kind) {
  require(index < context.programs.size() && context.programs[index].kind == kind);
}

// Absent keys mean the track does not touch that value and pass at once; keys that are present
// must hold at least one entry. Frames count from 0, so a length of 38 allows 0 to 37.
void check_keys(const NameplateLoadContext& context, const TrackKeys& keys, std::uint16_t length) {
  if (!keys) return;
  require(!keys->empty());
  for (const TrackKey& key : *keys) {
    require(key.frame < length);
    // For this kind the value is an index into the programs, not a number to show. A negative one
    // turns into a huge index in the cast and fails the bound.
    if (key.kind == TrackKeyValue::program) {
      check_program(context, static_cast<std::uint32_t>(key.value), ProgramKind::number_expr);
    }
  }
}

void check_track(const NameplateLoadContext& context, const TargetTrack& track,
                 const AnimationKind& kind, std::uint16_t length) {
  const bool layer = track.target_kind == TrackTargetKind::layer;
  // Stays null for a group, badge or plate target, which is why the layer-only checks below test
  // entry before they use it. An index past the list makes at() throw, which ends the run as well.
  const LayerEntry* entry = layer ? &context.layer_entries.at(track.target_index) : nullptr;
  if (track.target_kind == TrackTargetKind::group) {
    require(track.target_index < context.group_ids.size());
  }
  require(track.target_kind != TrackTargetKind::badge || kind.driver != AnimationDriver::schedule);
  for (const TrackKeys* keys :
       {&track.frame, &track.x, &track.y, &track.opacity, &track.visible, &track.speed}) {
    check_keys(context, *keys, length);
  }
  // A position is held as two key lists side by side, so x and y come together and with equally
  // many keys.
  require(track.x.has_value() == track.y.has_value());
  if (track.x) require(track.x->size() == track.y->size());
  if (track.frame) {
    require(entry != nullptr && entry->kind == LayerKind::sprite && entry->sprite);
    const std::size_t frames = context.sprites.at(*entry->sprite).frames.size();
    for (const TrackKey& key : *track.frame) {
      // Program keys are let through here because their value is no frame number; check_keys has
      // already checked them.
      require(key.kind == TrackKeyValue::program || std::cmp_less(key.value, frames));
    }
  }
  // Speed acts on a layer's movement along its path, so it needs a layer with a path that does not
  // run in laps, under one of these two drivers.
  if (track.speed) {
    require(kind.driver == AnimationDriver::reaction || kind.driver == AnimationDriver::one_shot);
    require(entry != nullptr && entry->has_path && !entry->path_laps);
  }
  if (!track.burst.empty()) require(entry != nullptr && entry->kind == LayerKind::emitter);
  // Bursts need not rise: a refused key may move the previous frame back, and the runtime sorts.
  for (const BurstKey& burst : track.burst) {
    require(burst.frame < length && burst.count >= 1 && burst.count <= nameplate_burst);
  }
  // This leaves a plate x and y only, since a burst has already failed above for want of a layer
  // entry.
  if (track.target_kind == TrackTargetKind::plate) {
    require(!track.opacity && !track.visible && !track.frame && !track.speed);
  }
}

void check_palette_track(const NameplateLoadContext& context, const PaletteTrack& track,
                         std::uint16_t length) {
  const PaletteSet& palettes = context.reader.palettes;
  require(track.slot < palettes.slots.size());
  if (const auto* cycle = std::get_if<PaletteCycle>(&track.body)) {
    require(cycle->every >= 1 && cycle->every <= nameplate_loop_frames);
    // A cycling slot must also be marked in the context, so that code looking only at cycled_slots
    // learns of it.
    require(std::find(context.cycled_slots.begin(), context.cycled_slots.end(), track.slot) !=
            context.cycled_slots.end());
    // A cycle has no keys, and the std::get below would throw on it.
    return;
  }
  const auto& keys = std::get<std::vector<PaletteKey>>(track.body);
  require(!keys.empty());
  for (const PaletteKey& key : keys) {
    // A key gives the whole slot at once: a slot of four tones needs four entries in each key.
    require(key.frame < length && key.tones.size() == palettes.tone_counts[track.slot]);
    for (const ToneEntry& entry : key.tones) {
      if (entry.kind == ToneEntryKind::program) {
        check_program(context, entry.value, ProgramKind::color_expr);
      }
      // Each slot spans 16 reference numbers, so the three slots of this context allow 0 to 47.
      if (entry.kind == ToneEntryKind::reference) require(entry.value < 16 * palettes.slots.size());
    }
  }
}

void check_animation(const NameplateLoadContext& context, const NameplateAnimation& animation,
                     const AnimationKind& kind, std::uint16_t length) {
  require(animation.length == length);
  for (const TargetTrack& track : animation.tracks) check_track(context, track, kind, length);
  for (const PaletteTrack& track : animation.palette_tracks) {
    check_palette_track(context, track, length);
  }
  if (kind.driver == AnimationDriver::schedule) require(animation.palette_tracks.empty());
  // Letters may be moved only by a reaction or a one-shot, and only where the context owns the
  // text. Otherwise the program index must stay 0, so that no stale index is left behind.
  if (animation.text_motion == TextMotion::program) {
    require(kind.driver == AnimationDriver::reaction || kind.driver == AnimationDriver::one_shot);
    require(context.owned_text);
    check_program(context, animation.text_program, ProgramKind::letter_expr);
  } else {
    require(animation.text_program == 0);
  }
}

void check_context(NameplateLoadContext& context, std::size_t layers) {
  require(context.layer_track_frames.size() == layers);
  for (const std::uint8_t mark : context.layer_track_frames) require(mark <= 1);
  // Sorted in a copy so that equal slots end up side by side for the duplicate test, while the
  // context keeps its own order.
  std::vector<std::uint8_t> slots = context.cycled_slots;
  std::sort(slots.begin(), slots.end());
  require(std::adjacent_find(slots.begin(), slots.end()) == slots.end());
  for (const std::uint8_t slot : slots) require(slot < context.reader.palettes.slots.size());
  // The name table counts programs separately from the list; if the two drift apart, indices
  // handed out later point at the wrong program.
  require(context.names().program_count() == context.programs.size());
  for (const Issue& issue : context.report().issues()) {
    require(issue.level == Severity::error);
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
}

}  // namespace

// Bit 0 is the report mode, bit 1 owned text, bits 2 and 3 the driver and bits 4 to 7 the length.
// The "tracks" text follows from the second byte on.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t mode = data[0];
  const bool keep_all = (mode & 1) != 0;
  const AnimationKind kind{
      .driver = static_cast<AnimationDriver>((mode >> 2) & 3),
      .schedule = ((mode >> 2) & 3) == 3 ? "a" : "",
  };
  const bool own_length =
      kind.driver == AnimationDriver::one_shot || kind.driver == AnimationDriver::schedule;
  // Upper bits of 2 give 1 + 2 * 37 = 75 frames and 15 gives 556; the added 1 keeps the length
  // above zero. Drivers without a length of their own use the loop's, and the upper bits are then
  // ignored.
  const std::uint16_t length =
      own_length ? static_cast<std::uint16_t>(1 + (mode >> 4) * kLengthStep) : kLoopFrames;
  const std::string text =
      "{\"tracks\":" + std::string(reinterpret_cast<const char*>(data + 1), size - 1) + "}";

  testing::NameplateContextFixture fixture(keep_all, {"speed"});
  NameplateLoadContext& context = fixture.context;
  testing::add_track_targets(context);
  context.owned_text = (mode & 2) != 0;
  // Counted after the targets are added and before any track is read, so check_context can tell
  // whether reading changed the number of marks.
  const std::size_t layers = context.layer_entries.size();
  const std::optional<JsonDocument> document =
      parse_json_limited(text, "manifest.json", context.report());
  if (!document) return 0;
  const IssueLocation location{"manifest.json", "animations.fuzz"};
  // Shared by both reads on purpose: the second schedule then meets whatever the first read
  // claimed for the same targets.
  TrackClaims claims;
  const NameplateAnimation first =
      read_tracks(context, "fuzz", document->root(), location, kind, length, claims);
  check_animation(context, first, kind, length);
  const AnimationKind second_kind{.driver = AnimationDriver::schedule, .schedule = "b"};
  const NameplateAnimation second =
      read_tracks(context, "fuzz", document->root(), location, second_kind, length, claims);
  check_animation(context, second, second_kind, length);
  // Only named schedules may leave claims. A first read by another driver has an empty schedule
  // name, which would fail here.
  for (const TrackClaim& claim : claims.claims) {
    require(claim.schedule == "a" || claim.schedule == "b");
  }
  // The frame marks belong to loop animations. The second read is a schedule in each run, so
  // without a loop in the first read no mark may be set.
  if (kind.driver != AnimationDriver::loop) {
    require(std::all_of(context.layer_track_frames.begin(), context.layer_track_frames.end(),
                        [](std::uint8_t mark) { return mark == 0; }));
  }
  check_context(context, layers);
  return 0;
}
