/*
 * Turns the members of a document's "animations" object into Animation records, one clip at a time
 * and in document order. For each clip the bones are read first, then three timelines are
 * flattened into entries, turned into events and merged into one time-ordered list, and only then
 * is the length settled, because it may be derived from both. The Molang fields and scripts
 * follow. A compile or keyframe error is returned up through every level, and the level that
 * appends to the caller's list also undoes what it added.
 */
#include "animation/animation_reader.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "animation/keyframe_reader.hpp"
#include "animation/molang_value.hpp"
#include "animation/time_key.hpp"
#include "json/json_reader.hpp"
#include "util/float_math.hpp"
#include "util/white_space.hpp"

namespace brisklume {

namespace {

constexpr std::string_view kHoldOnLastFrame = "hold_on_last_frame";

// A boolean decides between looping and playing once. Otherwise only the exact text
// hold_on_last_frame has an effect, and a missing or unrecognised value plays once.
LoopMode loop_mode_of(std::optional<JsonValue> value) {
  if (!value) return LoopMode::kOnce;
  if (std::optional<bool> flag = value->bool_value()) {
    return *flag ? LoopMode::kLoop : LoopMode::kOnce;
  }
  // string_value() gives an optional, and an empty one is unequal to the constant, so a value
  // without text falls through to kOnce.
  if (value->string_value() == kHoldOnLastFrame) return LoopMode::kHoldOnLastFrame;
  return LoopMode::kOnce;
}

// A non-empty text member, or nothing.
std::optional<std::string> effect_text(JsonValue object, std::string_view key) {
  // An absent member, one that is not text and an empty text all give the same answer, so callers
  // need not tell them apart.
  const std::optional<JsonValue> member = object.find(key);
  const std::optional<std::string_view> text = member ? member->string_value() : std::nullopt;
  if (!text || text->empty()) return std::nullopt;
  return std::string(*text);
}

// An entry without a usable "effect" is dropped, while a missing locator or script just becomes an
// empty string. The script is stored as text and not compiled here, so a mistake in it does not
// end the read.
void add_effect_events(std::vector<AnimationEvent>& events, std::vector<TimeMapEntry> entries,
                       bool particles) {
  for (TimeMapEntry& entry : entries) {
    std::optional<std::string> effect = effect_text(entry.value, "effect");
    if (!effect) continue;
    AnimationEvent event;
    if (particles) {
      event.payload = ParticleEffectEvent{
          .effect = std::move(*effect),
          .locator = effect_text(entry.value, "locator").value_or(std::string()),
          .pre_effect_script =
              effect_text(entry.value, "pre_effect_script").value_or(std::string()),
      };
    } else {
      event.payload = SoundEffectEvent{std::move(*effect)};
    }
    event.path = std::move(entry.path);
    event.time = entry.time;
    events.push_back(std::move(event));
  }
}

// The bool carries no information beyond success. On failure the events appended so far stay in
// the list, which does no harm because the caller discards the whole clip.
AnimationReadResult<bool> add_script_events(std::vector<AnimationEvent>& events,
                                            std::vector<TimeMapEntry> entries, MolangNames& names,
                                            bool strict) {
  for (TimeMapEntry& entry : entries) {
    const std::optional<std::string_view> text = entry.value.string_value();
    if (!text) continue;
    // Trimming comes before the first character is tested, so "  /say hi" is still recognised as a
    // command and skipped instead of being compiled.
    const std::string_view source = trim_white_space(*text);
    // Commands and server-side events are for the game's server, not for us.
    if (source.empty() || source.front() == '/' || source.front() == '@') continue;
    AnimationReadResult<MolangProgram> program = compile_molang_string(source, names, strict);
    if (!program) return program.take_error();
    events.push_back(AnimationEvent{TimelineScriptEvent{program.take_value()},
                                    std::move(entry.path), entry.time});
  }
  return true;
}

// The greatest of 0, the last keyframe time of every channel and the last event time; a time
// that is not a number does not count.
float computed_length(const Animation& animation) {
  // Starting from 0 keeps the length from going negative when all times are below zero.
  float length = 0.0f;
  for (const BoneChannels& bone : animation.bones) {
    for (const std::vector<Keyframe>* keyframes : {&bone.rotation, &bone.position, &bone.scale}) {
      if (!keyframes->empty()) length = nan_max(length, keyframes->back().time);
    }
  }
  // The last event is the latest one only because the caller has sorted the list. With a last
  // keyframe at 1.5 and a last event at 2, the length is 2.
  if (!animation.events.empty()) length = nan_max(length, animation.events.back().time);
  return length;
}

// This text becomes the detail of a kJson error, which is shown with no prefix, so it has to say
// by itself that the JSON is invalid.
std::string json_error_message(const JsonErrorPosition& position) {
  return "invalid JSON at line " + std::to_string(position.line) + " column " +
         std::to_string(position.column);
}

}  // namespace

// A key "0.5" holding an array of two gives the paths "0.5.0" and "0.5.1", both at time 0.5. A
// single value keeps the plain path "0.5", and an empty array gives no entry.
std::vector<TimeMapEntry> read_time_map(std::optional<JsonValue> value) {
  std::vector<TimeMapEntry> entries;
  if (!value) return entries;
  for (const JsonMember member : value->members()) {
    const std::optional<float> time = parse_time_key(member.key);
    // An infinite time must not get through: it could become the computed length of the clip.
    if (!time || !std::isfinite(*time)) continue;
    if (!member.value.is_array()) {
      entries.push_back(TimeMapEntry{std::string(member.key), *time, member.value});
      continue;
    }
    std::size_t index = 0;
    for (const JsonValue element : member.value.elements()) {
      std::string path(member.key);
      // An empty key gets no dot, so its elements would be named "0", "1" and so on.
      if (!path.empty()) path += '.';
      path += std::to_string(index++);
      entries.push_back(TimeMapEntry{std::move(path), *time, element});
    }
  }
  return entries;
}

namespace {

// The last text of each clip field that many clips of a document may repeat.
struct RepeatedClipTexts {
  // Each key has a slot of its own. With a shared one, a clip's loop_delay would displace the
  // start_delay that the next clip may repeat.
  RepeatedMolangText start_delay;
  RepeatedMolangText loop_delay;
  RepeatedMolangText blend_weight;
  RepeatedMolangText anim_time_update;
};

// The first step that fails returns its error and the half-built clip is dropped. The slots in
// `repeated` belong to the caller and carry over from one clip to the next.
AnimationReadResult<Animation> read_clip_reusing_texts(std::string_view name, JsonValue value,
                                                       MolangNames& names, bool strict,
                                                       RepeatedClipTexts& repeated) {
  Animation animation;
  // find() answers nothing for a value that is not an object, so every key counts as absent.
  animation.loop = loop_mode_of(value.find("loop"));

  if (const std::optional<JsonValue> bones = value.find("bones")) {
    for (const JsonMember bone : bones->members()) {
      AnimationReadResult<BoneChannels> channels =
          read_bone_channels(bone.key, bone.value, names, strict);
      if (!channels) return channels.take_error();
      animation.bones.push_back(channels.take_value());
    }
  }

  // An animation may hold a great many events: their list is sized once, and sorted only when
  // the timelines are not in time order already, as they mostly are.
  std::vector<TimeMapEntry> particles = read_time_map(value.find("particle_effects"));
  std::vector<TimeMapEntry> sounds = read_time_map(value.find("sound_effects"));
  std::vector<TimeMapEntry> scripts = read_time_map(value.find("timeline"));
  // The sum is an upper bound, since entries without an effect or script to run are skipped later.
  animation.events.reserve(particles.size() + sounds.size() + scripts.size());
  add_effect_events(animation.events, std::move(particles), /*particles=*/true);
  add_effect_events(animation.events, std::move(sounds), /*particles=*/false);
  AnimationReadResult<bool> read_scripts =
      add_script_events(animation.events, std::move(scripts), names, strict);
  if (!read_scripts) return read_scripts.take_error();
  const auto by_time = [](const AnimationEvent& a, const AnimationEvent& b) {
    return total_order_less(a.time, b.time);
  };
  // The sort must be stable: events at equal times keep the order they were appended in, particles
  // before sounds before scripts. Particles at 0 and 1 and a sound at 0.5 arrive as 0, 1, 0.5 and
  // do need sorting.
  if (!std::is_sorted(animation.events.begin(), animation.events.end(), by_time)) {
    std::stable_sort(animation.events.begin(), animation.events.end(), by_time);
  }

  const std::optional<JsonValue> length = value.find("animation_length");
  const std::optional<double> length_number = length ? length->number_value() : std::nullopt;
  // A given number wins even when keyframes or events lie beyond it. The computed length needs the
  // bones filled and the events sorted by now.
  animation.animation_length =
      length_number ? narrow_to_float(*length_number) : computed_length(animation);

  animation.name = std::string(name);

  struct DelayField {
    std::string_view key;
    float default_value;
    MolangProgram* program;
    RepeatedMolangText* last;
  };
  // The pointers lead into the local animation and the caller's slots, which both outlive the
  // loop. A new field of this kind needs a row here and a slot in RepeatedClipTexts.
  const DelayField fields[] = {
      {"start_delay", 0.0f, &animation.start_delay, &repeated.start_delay},
      {"loop_delay", 0.0f, &animation.loop_delay, &repeated.loop_delay},
      {"blend_weight", 1.0f, &animation.blend_weight, &repeated.blend_weight}};
  for (const DelayField& field : fields) {
    AnimationReadResult<MolangProgram> program = compile_repeated_molang_value(
        value.find(field.key), field.default_value, names, strict, *field.last);
    if (!program) return program.take_error();
    *field.program = program.take_value();
  }

  const std::optional<JsonValue> time_update = value.find("anim_time_update");
  // Null counts as absent here, so the member keeps its initial state instead of receiving a
  // program compiled from the 0 default.
  if (time_update && !time_update->is_null()) {
    AnimationReadResult<MolangProgram> program =
        compile_repeated_molang_value(time_update, 0.0f, names, strict, repeated.anim_time_update);
    if (!program) return program.take_error();
    animation.anim_time_update = program.take_value();
  }

  // The two lists are compiled in this order, so when both are broken the error reported is the
  // one from "initialize".
  AnimationReadResult<std::vector<ScriptEntry>> initialize =
      compile_statement_list(value.find("initialize"), names, strict);
  if (!initialize) return initialize.take_error();
  animation.initialize = initialize.take_value();
  AnimationReadResult<std::vector<ScriptEntry>> pre_animation =
      compile_statement_list(value.find("pre_animation"), names, strict);
  if (!pre_animation) return pre_animation.take_error();
  animation.pre_animation = pre_animation.take_value();
  return animation;
}

}  // namespace

// A lone clip has no neighbours to share texts with, so its slots start empty and end with the
// call.
AnimationReadResult<Animation> read_animation(std::string_view name, JsonValue value,
                                              MolangNames& names, bool strict) {
  RepeatedClipTexts repeated;
  return read_clip_reusing_texts(name, value, names, strict, repeated);
}

AnimationReadResult<std::vector<Animation>> read_animations_document(std::string_view text,
                                                                     MolangNames& names,
                                                                     bool strict) {
  const JsonParseResult parsed = parse_json(text);
  if (!parsed.document) {
    return AnimationReadError{AnimationReadErrorKind::kJson, json_error_message(parsed.error)};
  }
  return read_animations_document(parsed.document->root(), names, strict);
}

AnimationReadResult<std::vector<Animation>> read_animations_document(JsonValue document,
                                                                     MolangNames& names,
                                                                     bool strict) {
  std::vector<Animation> result;
  const std::optional<JsonValue> animations = document.find("animations");
  // A missing or mistyped "animations" is not reported here: the append call below makes the same
  // check and returns the error.
  if (animations && animations->is_object()) result.reserve(animations->size());
  AnimationReadResult<bool> read = append_animations_document(document, names, strict, result);
  if (!read) return read.take_error();
  return result;
}

AnimationReadResult<bool> append_animations_document(JsonValue document, MolangNames& names,
                                                     bool strict, std::vector<Animation>& out) {
  const std::optional<JsonValue> animations = document.find("animations");
  if (!animations || !animations->is_object()) {
    return AnimationReadError{AnimationReadErrorKind::kNoAnimations, {}};
  }
  // An index is kept rather than an iterator, because push_back may reallocate the list and
  // invalidate iterators.
  const std::size_t before = out.size();
  RepeatedClipTexts repeated;
  for (const JsonMember member : animations->members()) {
    AnimationReadResult<Animation> animation =
        read_clip_reusing_texts(member.key, member.value, names, strict, repeated);
    if (!animation) {
      // If `out` held 3 clips and the second clip of this document fails, it holds 4 by now, and
      // erasing from index 3 restores the first 3.
      out.erase(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
      return animation.take_error();
    }
    out.push_back(animation.take_value());
  }
  return true;
}

}  // namespace brisklume
