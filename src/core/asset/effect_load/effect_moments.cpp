#include "asset/effect_load/effect_moments.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "asset/effect_load/effect_references.hpp"
#include "effects/read/effect_fields.hpp"
#include "effects/read/effect_name_index.hpp"
#include "effects/read/effect_sections.hpp"
#include "effects/sound/sound_length.hpp"
#include "molang/interval.hpp"
#include "util/float_math.hpp"

namespace brisklume {
namespace {

constexpr std::string_view kClipPrefix = "animation.";

// How long one entry shows once fired: the particles' lifetime bound, plus the active time of a
// steady emitter that stops by itself; forever for emitters that only stop when told to.
float entry_seconds(const EffectSet& set, const EffectEntry& entry,
                    std::span<const float> sound_seconds) {
  if ((entry.has_sound & 0xFFu) != 0) {
    return entry.sound < sound_seconds.size() ? sound_seconds[entry.sound] : 0.0f;
  }
  const float bound = entry.has_particle != 0 && entry.particle < set.particles.size()
                          ? set.particles[entry.particle].lifetime_bound
                          : 0.0f;
  const auto* once = std::get_if<EmitterLifetimeOnce>(&entry.lifetime);
  switch (entry.spawn_mode) {
    case SpawnMode::instant:
      return once != nullptr ? bound : kInfinity;
    case SpawnMode::steady:
      return once != nullptr ? bound + once->active_time : kInfinity;
    case SpawnMode::manual:
      return bound;
  }
  return kInfinity;
}

// What the moments measure, worked out once: every sound's length (a custom one walks its whole
// file) and the longest entry of every named effect.
struct EffectLengths {
  const EffectSet& set;
  EffectNameIndex index;
  std::vector<float> sound_seconds;
  std::vector<float> named_seconds;

  EffectLengths(const EffectSet& effects, std::span<const std::vector<std::uint8_t>> sound_data)
      : set(effects), index(effects) {
    sound_seconds.reserve(set.sounds.size());
    for (std::size_t s = 0; s < set.sounds.size(); ++s) {
      sound_seconds.push_back(
          s > std::numeric_limits<std::uint16_t>::max()
              ? 0.0f
              : sound_duration(set.sounds, sound_data, static_cast<std::uint16_t>(s)));
    }
    named_seconds.reserve(set.named.size());
    for (const NamedEffect& named : set.named) {
      float longest = 0.0f;
      const std::size_t end = std::min<std::size_t>(named.end, set.emitters.size());
      for (std::size_t e = named.first; e < end; ++e) {
        longest = nan_max(longest, entry_seconds(set, set.emitters[e], sound_seconds));
      }
      named_seconds.push_back(longest);
    }
  }

  float of_named(std::string_view name) const {
    const NamedEffect* named = index.named(name);
    return named == nullptr ? 0.0f
                            : named_seconds[static_cast<std::size_t>(named - set.named.data())];
  }

  // A sound reference plays the sound of that id, else the named effect of that name.
  float of_sound_reference(std::string_view name) const {
    if (const std::optional<std::uint16_t> sound = index.sound(name)) return sound_seconds[*sound];
    return of_named(name);
  }

  float of_event(const AnimationEvent& event) const {
    if (const auto* particle = std::get_if<ParticleEffectEvent>(&event.payload)) {
      return of_named(particle->effect);
    }
    if (const auto* sound = std::get_if<SoundEffectEvent>(&event.payload)) {
      return of_sound_reference(sound->effect);
    }
    return 0.0f;
  }
};

// `name` itself, or animation.<anything>.<name>.
bool names_clip_of(std::string_view clip, std::string_view effect) {
  if (clip == effect) return true;
  return clip.size() > kClipPrefix.size() + 1 + effect.size() && clip.starts_with(kClipPrefix) &&
         clip.ends_with(effect) && clip[clip.size() - effect.size() - 1] == '.';
}

// The clip that plays with each event effect, in the order of kMomentEffectNames: the first
// named after it; else, when no clip is named after any event effect, the bundle's first clip
// unless it loops.
std::array<std::optional<std::uint16_t>, kMomentEffectNames.size()> moment_clips(
    std::span<const Animation> animations) {
  std::array<std::optional<std::uint16_t>, kMomentEffectNames.size()> clips;
  const std::size_t count = std::min<std::size_t>(
      animations.size(), std::size_t{std::numeric_limits<std::uint16_t>::max()} + 1);
  bool any_named = false;
  for (std::size_t a = 0; a < animations.size(); ++a) {
    for (std::size_t m = 0; m < kMomentEffectNames.size(); ++m) {
      if (!names_clip_of(animations[a].name, kMomentEffectNames[m])) continue;
      any_named = true;
      if (!clips[m] && a < count) clips[m] = static_cast<std::uint16_t>(a);
    }
  }
  if (!any_named && !animations.empty() && animations.front().loop != LoopMode::kLoop) {
    clips.fill(0);
  }
  return clips;
}

// How long the clip and what its events start show, from its start: forever when it loops or
// its start delay has no bound.
float clip_seconds(const Animation& clip, const EffectLengths& lengths) {
  if (clip.loop == LoopMode::kLoop) return kInfinity;
  const NullQueryHost no_queries;
  const std::optional<Interval> delay = plain_expression_interval(no_queries, clip.start_delay);
  if (!delay) return kInfinity;
  float end = nan_max(clip.animation_length, 0.0f);
  for (const AnimationEvent& event : clip.events) {
    end = nan_max(end, nan_max(event.time, 0.0f) + lengths.of_event(event));
  }
  return end + narrow_to_float(nan_max(delay->hi, 0.0));
}

}  // namespace

std::vector<EffectMoment> measure_effect_moments(
    const EffectSet& set, std::span<const Animation> animations,
    std::span<const std::vector<std::uint8_t>> sound_data, IssueReport& report) {
  std::vector<EffectMoment> moments;
  const auto moment_of = [](const NamedEffect& named) -> std::optional<std::size_t> {
    const auto found = std::find(kMomentEffectNames.begin(), kMomentEffectNames.end(), named.name);
    if (found == kMomentEffectNames.end()) return std::nullopt;
    return static_cast<std::size_t>(found - kMomentEffectNames.begin());
  };
  if (std::none_of(set.named.begin(), set.named.end(),
                   [&](const NamedEffect& named) { return moment_of(named).has_value(); })) {
    return moments;
  }
  const EffectLengths lengths(set, sound_data);
  const auto clips = moment_clips(animations);
  for (std::size_t n = 0; n < set.named.size(); ++n) {
    const NamedEffect& named = set.named[n];
    const std::optional<std::size_t> m = moment_of(named);
    if (!m) continue;
    EffectMoment& moment = moments.emplace_back(EffectMoment{.name = named.name});
    float seconds = lengths.named_seconds[n];
    if (const std::optional<std::uint16_t> clip = clips[*m]) {
      moment.has_clip = 1;
      moment.clip = *clip;
      seconds = nan_max(seconds, clip_seconds(animations[*clip], lengths));
    }
    // NaN cannot arise from a read bundle; should it, it counts as too long.
    if (!(seconds <= event_effect_seconds)) {
      const std::string location = manifest_location(child_key_path("effects", named.name));
      push_issue(report,
                 with_value_detail(new_issue(IssueCode::effect_too_long, Severity::error, location),
                                   "limit", event_effect_seconds));
    }
    moment.seconds = nan_min(seconds, event_effect_seconds);
  }
  return moments;
}

}  // namespace brisklume
