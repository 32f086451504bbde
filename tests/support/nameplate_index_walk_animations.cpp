// The animations and materials of the index walk: every track's target, keys and programs, every
// palette track's slot and tones, and every lowered material's ops, lanes, textures and slots.
#include <string>
#include <variant>
#include <vector>

#include "support/nameplate_index_walk_state.hpp"
#include "util/owner_query.hpp"

namespace brisklume::testing {

namespace {

// An absent channel passes, but a present one must hold keys whose frames start at 0, rise
// strictly and stay below `length`. With a length of 20, frames 0 and 10 hold, while 0, 10, 10
// records a fault at the third key. A fault doesn't stop the loop, so later keys are still
// checked.
void walk_keys(IndexWalk& walk, const std::string& where, const TrackKeys& keys,
               std::uint16_t length, ProgramKind kind) {
  if (!keys) return;
  walk.expect(!keys->empty(), where, "an animated channel without keys");
  for (std::size_t i = 0; i < keys->size(); ++i) {
    const TrackKey& key = (*keys)[i];
    const std::string at = at_index(where, i);
    // The i == 0 branch must be tested first, since the other branch reads the key before this
    // one. A length of 0 makes even a first key at frame 0 a fault.
    walk.expect(key.frame < length && (i == 0 ? key.frame == 0 : key.frame > (*keys)[i - 1].frame),
                at, "frames do not rise from 0 below the length");
    // Under this kind the value is an index into the program list, not a number to show, so it is
    // checked as an index. Keys of other kinds get only the frame check here.
    if (key.kind == TrackKeyValue::program) {
      walk.program(at + ".value", static_cast<std::uint32_t>(key.value), kind);
    }
  }
}

// The layer a track aims at, when it aims at a layer inside the list.
const NameplateLayer* target_layer(IndexWalk& walk, const std::string& where,
                                   const TargetTrack& track) {
  const NameplateBundle& bundle = walk.bundle();
  // Null covers a layer index past the list as well as groups, the badge and the plate. Callers
  // read it as "no layer to ask about", not as proof of a fault.
  switch (track.target_kind) {
    case TrackTargetKind::layer:
      // The address is taken only once the index check has passed. The pointer leads into the
      // bundle's own list, so it lasts as long as the bundle does.
      return walk.layer(where, track.target_index) ? &bundle.layers[track.target_index] : nullptr;
    case TrackTargetKind::group:
      walk.index(where, track.target_index, bundle.groups.size(), "groups");
      return nullptr;
    case TrackTargetKind::badge:
    case TrackTargetKind::plate:
      return nullptr;
  }
  // Reached only by a value that none of the cases names, so a bad kind gives a fault instead of
  // passing as a target without a layer.
  walk.expect(false, where, "no target kind");
  return nullptr;
}

// The target is resolved first because bursts, sprite frames and speed are legal only for certain
// layer kinds. If the target is a group or a bad index, both `layer` and `sprite` are null, and
// such channels then record their own fault beside the one for the target.
void walk_track(IndexWalk& walk, const std::string& where, const TargetTrack& track,
                std::uint16_t length) {
  const NameplateLayer* layer = target_layer(walk, where + ".target", track);
  const auto* sprite = layer != nullptr ? std::get_if<SpriteLayer>(&layer->content) : nullptr;
  if (!track.burst.empty()) {
    walk.expect(layer != nullptr && std::holds_alternative<EmitterLayer>(layer->content),
                where + ".burst", "bursts of a target that is no emitter");
  }
  // Burst frames are held only to the upper bound. Unlike the keyed channels below, they need
  // neither begin at 0 nor rise.
  for (std::size_t i = 0; i < track.burst.size(); ++i) {
    walk.expect(track.burst[i].frame < length, at_index(where + ".burst", i),
                "a frame past the length");
  }
  if (track.frame) {
    const bool on_sprite = walk.expect(sprite != nullptr, where + ".frame",
                                       "sprite frames of a target that is no sprite layer");
    // `on_sprite` stands in the loop condition because the body dereferences `sprite`, which is
    // null for other targets.
    for (std::size_t i = 0; on_sprite && i < track.frame->size(); ++i) {
      const TrackKey& key = (*track.frame)[i];
      // A constant key names a sheet frame that can be checked now: with a sheet of 3 frames, 0 to
      // 2 hold. A program's result isn't known until it runs, so only its index is checked, by
      // walk_keys below.
      if (key.kind != TrackKeyValue::constant) continue;
      walk.index(at_index(where + ".frame", i) + ".value", static_cast<std::size_t>(key.value),
                 walk.sheet_frames(sprite->sprite), "frames of the layer's sheet");
    }
  }
  // Speed needs a sprite layer that also has a path, so a plain sprite faults here too.
  if (track.speed) {
    walk.expect(sprite != nullptr && sprite->path, where + ".speed",
                "a speed for a target that walks no path");
  }
  // The frame channel comes through here a second time: above, its constants were held against the
  // sheet, and here its key order and programs are checked. These calls run even when the target
  // was at fault, so one walk reports as much as it can.
  walk_keys(walk, where + ".frame", track.frame, length, ProgramKind::number_expr);
  walk_keys(walk, where + ".x", track.x, length, ProgramKind::number_expr);
  walk_keys(walk, where + ".y", track.y, length, ProgramKind::number_expr);
  walk_keys(walk, where + ".opacity", track.opacity, length, ProgramKind::number_expr);
  walk_keys(walk, where + ".visible", track.visible, length, ProgramKind::number_expr);
  walk_keys(walk, where + ".speed", track.speed, length, ProgramKind::number_expr);
}

// A bad slot ends the check, since the tone count to compare with comes from that slot. A body
// that holds no key list has nothing further to index and passes.
void walk_palette_track(IndexWalk& walk, const std::string& where, const PaletteTrack& track,
                        std::uint16_t length) {
  if (!walk.slot(where + ".slot", track.slot)) return;
  const auto* keys = std::get_if<std::vector<PaletteKey>>(&track.body);
  if (keys == nullptr) return;
  // The lookup has a bound of its own, so a count list shorter than the slot number gives 0
  // instead of a read past its end. A key with tones then faults on its count.
  const std::size_t tones = track.slot < walk.bundle().palettes.tone_counts.size()
                                ? walk.bundle().palettes.tone_counts[track.slot]
                                : 0;
  for (std::size_t i = 0; i < keys->size(); ++i) {
    const PaletteKey& key = (*keys)[i];
    const std::string at = at_index(where + ".keys", i);
    walk.expect(key.frame < length, at, "a frame past the length");
    // A slot of 3 tones needs exactly 3 entries in each key. The loop below runs over the entries
    // the key really has, so a wrong count is reported without reading outside the key.
    walk.expect(key.tones.size() == tones, at, "not one entry per tone of the slot");
    for (std::size_t t = 0; t < key.tones.size(); ++t) {
      const ToneEntry& entry = key.tones[t];
      const std::string tone_at = at_index(at + ".tones", t);
      // The entry's kind decides what its value means: a colour reference, or an index into the
      // programs. For other kinds the value is not read.
      if (entry.kind == ToneEntryKind::reference) walk.color(tone_at, entry.value);
      if (entry.kind == ToneEntryKind::program) {
        walk.program(tone_at, entry.value, ProgramKind::color_expr);
      }
    }
  }
}

// Shared by the loop, schedule events, reactions and one-shots, which differ only in the `where`
// prefix. A length of 0 is reported once here and again by each key, since no frame lies below 0.
void walk_animation(IndexWalk& walk, const std::string& where,
                    const NameplateAnimation& animation) {
  walk.expect(animation.length >= 1, where + ".length", "an animation without frames");
  for (std::size_t i = 0; i < animation.tracks.size(); ++i) {
    walk_track(walk, at_index(where + ".tracks", i), animation.tracks[i], animation.length);
  }
  for (std::size_t i = 0; i < animation.palette_tracks.size(); ++i) {
    walk_palette_track(walk, at_index(where + ".palette_tracks", i), animation.palette_tracks[i],
                       animation.length);
  }
  // The program index is read only in this mode, so a leftover value under another mode is no
  // fault.
  if (animation.text_motion == TextMotion::program) {
    walk.program(where + ".text_program", animation.text_program, ProgramKind::letter_expr);
  }
}

// An on/off owner query, which reactions and the one-shots fired by its edges follow.
void walk_signal(IndexWalk& walk, const std::string& where, std::uint8_t signal) {
  walk.expect(owner_query_has_timer(signal), where, "no on/off owner query");
}

}  // namespace

void walk_animations(IndexWalk& walk) {
  const NameplateAnimations& animations = walk.bundle().animations;
  walk_animation(walk, "animations.loop", animations.loop);
  for (std::size_t s = 0; s < animations.schedules.size(); ++s) {
    const NameplateSchedule& schedule = animations.schedules[s];
    const std::string where = at_index("animations.schedules", s);
    walk.expect(!schedule.events.empty(), where, "a schedule without events");
    // Jitter may equal the window: with a window of 120, 20 and 120 hold and 121 faults.
    walk.expect(schedule.jitter <= schedule.window, where + ".jitter", "above the window");
    for (std::size_t e = 0; e < schedule.events.size(); ++e) {
      walk_animation(walk, at_index(where + ".events", e), schedule.events[e].animation);
    }
  }
  for (std::size_t i = 0; i < animations.reactions.size(); ++i) {
    const std::string where = at_index("animations.reactions", i);
    walk_signal(walk, where + ".signal", animations.reactions[i].signal);
    walk_animation(walk, where, animations.reactions[i].animation);
  }
  for (std::size_t i = 0; i < animations.one_shots.size(); ++i) {
    const NameplateOneShot& one_shot = animations.one_shots[i];
    const std::string where = at_index("animations.one_shots", i);
    // The same `signal` field is read in two ways: as an owner query for start and stop, and as a
    // number of seconds for appear. Other triggers leave it unchecked.
    if (one_shot.trigger == OneShotTrigger::start || one_shot.trigger == OneShotTrigger::stop) {
      walk_signal(walk, where + ".signal", one_shot.signal);
    } else if (one_shot.trigger == OneShotTrigger::appear) {
      walk.expect(one_shot.signal <= kMaxAppearSeconds, where + ".signal",
                  "more seconds than an appear may wait");
    }
    walk_animation(walk, where, one_shot.animation);
  }
}

void walk_materials(IndexWalk& walk) {
  const NameplateBundle& bundle = walk.bundle();
  for (std::size_t m = 0; m < bundle.materials.size(); ++m) {
    const MaterialGraph& graph = bundle.materials[m];
    const std::string where = at_index("materials", m);
    for (std::size_t i = 0; i < graph.ops.size(); ++i) {
      const MaterialOp& op = graph.ops[i];
      const std::string at = at_index(where + ".ops", i);
      // Inputs name ops by slot number. Keeping slot and position equal lets the same number serve
      // as an index into `ops`.
      walk.expect(op.slot == i, at + ".slot", "not the op's own position");
      for (const std::uint16_t input : op.inputs) {
        // Inputs may point only backwards, which rules out cycles and lets one forward pass
        // compute the graph. Op 3 may read 0, 1 or 2; op 0 can have only kNoOpSlot.
        walk.expect(input == kNoOpSlot || input < i, at + ".inputs", "an input not before it");
      }
    }
    if (graph.output != kNoOpSlot) {
      walk.index(where + ".output", graph.output, graph.ops.size(), "ops");
    }
    if (graph.coverage) walk.index(where + ".coverage", *graph.coverage, graph.ops.size(), "ops");
    for (std::size_t i = 0; i < graph.lanes.size(); ++i) {
      const MaterialLane& lane = graph.lanes[i];
      const std::string at = at_index(where + ".lanes", i);
      // The source is stored as a raw byte, hence the casts. It selects which lane field holds an
      // index, and the field that doesn't apply is not read.
      if (lane.source == static_cast<std::uint8_t>(LaneSource::param)) {
        walk.index(at + ".param", lane.param, bundle.params.size(), "params");
      } else if (lane.source == static_cast<std::uint8_t>(LaneSource::expression)) {
        walk.program(at + ".expression", lane.expression, ProgramKind::material_expr);
      }
    }
    for (std::size_t i = 0; i < graph.textures.size(); ++i) {
      if (const auto* texture = std::get_if<BundleTextureIndex>(&graph.textures[i].source)) {
        walk.index(at_index(where + ".textures", i), texture->index, bundle.textures.size(),
                   "textures");
      }
    }
    for (std::size_t i = 0; i < graph.tone_groups.size(); ++i) {
      walk.slot(at_index(where + ".tone_groups", i), graph.tone_groups[i]);
    }
    for (std::size_t i = 0; i < graph.tone_hint_slots.size(); ++i) {
      // These entries number tones across all slots, so dividing by kTonesPerSlot gives the
      // palette slot: kTonesPerSlot + 1 falls in slot 1. The tone groups above hold slot numbers
      // already and are not divided. The outline below is stored like the hints.
      walk.slot(at_index(where + ".tone_hint_slots", i), graph.tone_hint_slots[i] / kTonesPerSlot);
    }
    if (graph.outline) walk.slot(where + ".outline", *graph.outline / kTonesPerSlot);
    for (std::size_t i = 0; i < graph.sprites.size(); ++i) {
      walk.colors(at_index(where + ".sprites", i) + ".colors", graph.sprites[i].colors);
    }
  }
}

}  // namespace brisklume::testing
