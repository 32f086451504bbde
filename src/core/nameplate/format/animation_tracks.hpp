#pragma once
// The tracks of one nameplate animation: what it moves (layers, groups, the badge, the plate),
// which palette slots it recolours and the letter program it gives the text. The animations
// reader calls read_tracks once per animation it keeps, with one TrackClaims for the bundle;
// the runtime samples the records every frame.
//
//   TrackClaims claims;
//   NameplateAnimation loop = read_tracks(context, "loop", object, location,
//                                         AnimationKind{}, context.loop_frames, claims);
//   if (animates_palette(loop)) ...;
//
// Every key frame of every track lies below the animation's length. Reading never stops at a
// problem: a bad track, channel or key is left out after one error in the report.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "issues/lazy_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/keyframes.hpp"
#include "nameplate/format/load_context_fwd.hpp"

namespace brisklume {

// What drives an animation; the rules for its tracks depend on it.
enum class AnimationDriver : std::uint8_t {
  loop = 0,      // the animation "loop", always running over the bundle's loop
  reaction = 1,  // runs while an owner signal holds, over the bundle's loop
  one_shot = 2,  // played once from a trigger, over its own "length"
  schedule = 3,  // played by a schedule, over the event's "length"
};

struct AnimationKind {
  AnimationDriver driver = AnimationDriver::loop;
  std::string schedule{};  // the schedule's id; empty for the other drivers
  bool operator==(const AnimationKind&) const = default;
};

enum class TrackTargetKind : std::uint8_t {
  layer = 0,
  group = 1,
  badge = 2,
  plate = 3,
};

// At this frame of the cycle an emitter layer releases `count` particles at once.
struct BurstKey {
  std::uint16_t frame = 0;
  std::uint8_t count = 0;  // 1..64
  bool operator==(const BurstKey&) const = default;
};

using TrackKeys = std::optional<std::vector<TrackKey>>;  // none: not animated; never empty

// One track aimed at a layer, a group, the badge or the plate, its channels in record order.
struct TargetTrack {
  std::vector<BurstKey> burst{};  // accepted keys in order; emitter layers only
  TrackKeys frame{};              // sprite frame index; sprite layers only
  TrackKeys x{};                  // offset in pixels
  TrackKeys y{};
  TrackKeys opacity{};  // 0..255
  TrackKeys visible{};  // 0 or 1
  TrackKeys speed{};    // path speed in 1/256 pixel per step; reactions and one-shots only
  TrackTargetKind target_kind = TrackTargetKind::layer;
  std::uint8_t target_index = 0;  // layer or group position; unused for the badge and plate
  bool operator==(const TargetTrack&) const = default;
};

enum class ToneEntryKind : std::uint32_t {
  literal = 0,    // value: the colour, 0xAARRGGBB
  reference = 1,  // value: a ColorRef
  program = 2,    // value: index of a colour program in the bundle's program list
  base = 3,       // the slot's own tone at this position; value unused
};

struct ToneEntry {
  ToneEntryKind kind = ToneEntryKind::base;
  std::uint32_t value = 0;
  bool operator==(const ToneEntry&) const = default;
};

// Exactly one entry per tone of the slot.
struct PaletteKey {
  std::vector<ToneEntry> tones{};
  std::uint16_t frame = 0;
  KeyEase ease = KeyEase::step;
  bool operator==(const PaletteKey&) const = default;
};

enum class CycleMode : std::uint8_t {
  forward = 0,
  backward = 1,
  ping_pong = 2,
};

// The slot's tones step round one place every `every` frames.
struct PaletteCycle {
  std::uint16_t every = 1;  // 1..600
  CycleMode mode = CycleMode::forward;
  bool operator==(const PaletteCycle&) const = default;
};

struct PaletteTrack {
  std::uint8_t slot = 0;  // position among the palette slots
  std::variant<std::vector<PaletteKey>, PaletteCycle> body{};
  bool operator==(const PaletteTrack&) const = default;
};

// Whether the text is given a letter program, which outranks weaker sources of one: a "none"
// here silences the variant's default, "not set" leaves it alone.
enum class TextMotion : std::uint8_t {
  none = 0,     // a "motion" was read and gave no program
  program = 1,  // text_program holds the program
  not_set = 2,  // no "$text" track, or one without "motion"
};

struct NameplateAnimation {
  std::string name{};
  std::uint16_t length = 1;                    // frames; every key frame lies below it
  std::vector<TargetTrack> tracks{};           // document order
  std::vector<PaletteTrack> palette_tracks{};  // document order
  TextMotion text_motion = TextMotion::not_set;
  std::uint32_t text_program = 0;  // a letter program's index when text_motion is program, else 0
  bool operator==(const NameplateAnimation&) const = default;
};

// Which schedule animates which target, and the layer step each schedule's layers share. One per
// bundle, grown over its animations in reading order: the first schedule keeps a target.
struct TrackClaim {
  TrackTargetKind target_kind = TrackTargetKind::layer;
  std::uint8_t target_index = 0;  // 0 for the plate
  std::string schedule{};
};
struct ScheduleStep {
  std::string schedule{};
  std::uint16_t step = 1;
};
struct TrackClaims {
  std::vector<TrackClaim> claims{};
  std::vector<ScheduleStep> steps{};
};

// The questions the bundle's other readers ask of an animation and its tracks.
inline bool animates_palette(const NameplateAnimation& animation) {
  return !animation.palette_tracks.empty();
}
inline bool targets_letters(const NameplateAnimation& animation) {
  return animation.text_motion == TextMotion::program;
}
// A track that moves the whole plate ("$plate"): the text has to move with it.
inline bool targets_plate(const NameplateAnimation& animation) {
  for (const TargetTrack& track : animation.tracks) {
    if (track.target_kind == TrackTargetKind::plate) return true;
  }
  return false;
}
// A track with keyframes: one that releases particles at given frames.
inline bool has_keyframes(const TargetTrack& track) {
  return !track.burst.empty();
}
// A bound track: one whose speed the path walkers follow.
inline bool has_binding(const TargetTrack& track) {
  return track.speed.has_value();
}

// Reads the "tracks" member of one animation object at `location` (the animation's own), the
// keys checked against `length`. Besides the report it writes into the context: the loop's
// per-layer frame mark, the cycled palette slots, programs, literal colours and the excused
// motion issue; and into `claims`.
NameplateAnimation read_tracks(NameplateLoadContext& context, std::string_view name,
                               JsonValue animation, const LazyLocation& location,
                               const AnimationKind& kind, std::uint16_t length,
                               TrackClaims& claims);

}  // namespace brisklume
