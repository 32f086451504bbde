/*
 * Gathers the colours that can lie behind a plate's text and badge by replaying its animations.
 * plate_backdrop_colors drives the work: for_each_backdrop_sample hands out the instances of each
 * sampled frame, the callback turns them into channel state and a frame palette, and
 * collect_backdrop_sample walks the layer slots with both. Painted layers give the colours of
 * their rectangles and strips, material layers the colours they declare. One BackdropCollector
 * lives through all samples; it holds the colour lists and remembers which pieces of a painted
 * layer overlap the two boxes, so a palette change does not repeat the overlap tests.
 */
#include "nameplate/raster/backdrop.hpp"

#include <algorithm>
#include <array>
#include <compare>
#include <map>
#include <memory>
#include <span>
#include <variant>

#include "nameplate/motion/channels.hpp"
#include "nameplate/motion/frame_palette.hpp"
#include "nameplate/motion/motion_gates.hpp"
#include "nameplate/motion/plate_state.hpp"
#include "nameplate/motion/programs.hpp"
#include "nameplate/place/body_rects.hpp"
#include "nameplate/raster/material_area.hpp"
#include "nameplate/raster/slot_choice.hpp"
#include "palette/tone_table.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Up to two instances: the loop, and the sampled source unless it is the plate itself.
using BackdropInstances = std::array<ActiveInstance, 2>;

// Where a piece lies: bit 0 behind the text, bit 1 behind the badge.
inline constexpr std::uint8_t kBehindText = 1;
// The bits combine: a piece behind both boxes has cover 3, one behind neither has 0.
inline constexpr std::uint8_t kBehindBadge = 2;

// The pieces of one painted layer at one offset that lie behind the text or the badge, each
// colour reference (or strip slot) once with where it lies. Most samples show a painted layer at
// an offset an earlier sample showed it at, and then skip its rectangles.
struct BackdropPiece {
  std::uint32_t source = 0;  // a colour reference, or a strip's tone slot
  bool strip = false;
  std::uint8_t cover = 0;
  // Sorting and removing duplicates rely on this comparing every field: the same colour with
  // another cover stays a separate piece.
  auto operator<=>(const BackdropPiece&) const = default;
};
// The offset belongs to the key because moving a layer changes what it overlaps. Opacity does not,
// as it is applied only when colours are added.
struct BackdropPieceKey {
  const PaintedLayer* painted = nullptr;
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  auto operator<=>(const BackdropPieceKey&) const = default;
};
// Pieces keep references and slots, not resolved colours, because the palette differs from sample
// to sample.
struct BackdropPieces {
  std::shared_ptr<const PaintedLayer> painted{};  // keeps the key's address from being reused
  std::vector<BackdropPiece> pieces{};
};

// What one sample adds colours to.
struct BackdropCollector {
  // A reference to the caller's rectangle, which must outlive the collector.
  const PlateRect& text;
  const PlateRect* badge = nullptr;  // null when the badge is not shown
  BackdropColors colors{};
  // The covers stored here were tested against this collector's own text and badge boxes, so the
  // map cannot be shared with a collector for other boxes.
  std::map<BackdropPieceKey, BackdropPieces> pieces{};
};

// Rectangles are half-open: columns 0 to 10 and 10 to 20 only touch and do not overlap. The
// emptiness tests are needed, since an empty span 5 to 5 inside 0 to 10 would pass the crossing
// tests alone.
bool backdrop_rects_overlap(const PlateRect& a, const PlateRect& b) {
  return a.x0 < a.x1 && a.y0 < a.y1 && b.x0 < b.x1 && b.y0 < b.y1 && a.x0 < b.x1 && b.x0 < a.x1 &&
         a.y0 < b.y1 && b.y0 < a.y1;
}

// A translucent colour as it shows over mid grey, opaque.
std::uint32_t backdrop_over_grey(std::uint32_t color) {
  const std::uint32_t alpha = color >> 24;
  if (alpha == 255) return color;
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift <= 16; shift += 8) {
    const std::uint32_t channel = (color >> shift) & 0xFFu;
    // A weighted mean with grey 128, where the 127 rounds to nearest: channel 255 at alpha 128
    // gives (32640 + 16256 + 127) / 255 = 192. The mean cannot pass 255, so no channel spills into
    // the next one.
    out |= ((channel * alpha + 128 * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

// Keeps the list ascending and free of duplicates, whatever order the samples bring colours in, so
// equal sets compare equal.
void insert_backdrop_color(std::vector<std::uint32_t>& list, std::uint32_t color) {
  const auto at = std::lower_bound(list.begin(), list.end(), color);
  if (at == list.end() || *at != color) list.insert(at, color);
}

// Without a shown badge its bit is never set, which leaves the badge list empty.
std::uint8_t backdrop_cover(const BackdropCollector& collector, const PlateRect& rect) {
  std::uint8_t cover = 0;
  if (backdrop_rects_overlap(rect, collector.text)) cover |= kBehindText;
  if (collector.badge != nullptr && backdrop_rects_overlap(rect, *collector.badge)) {
    cover |= kBehindBadge;
  }
  return cover;
}

// A colour of a layer of opacity `opacity` lying at `cover`.
void add_backdrop_color(BackdropCollector& collector, std::uint8_t cover, std::uint32_t color,
                        std::uint8_t opacity) {
  // Scales the colour's own alpha, rounded to nearest: alpha 200 at opacity 128 becomes 100.
  if (opacity != 255) {
    const std::uint32_t alpha = ((color >> 24) * opacity + 127) / 255;
    color = (color & 0x00FFFFFFu) | alpha << 24;
  }
  // This must come before the mix with grey: a fully faded colour would otherwise enter the lists
  // as plain grey 0xFF808080 although it shows nothing.
  if ((color >> 24) == 0 || cover == 0) return;
  color = backdrop_over_grey(color);
  if ((cover & kBehindText) != 0) insert_backdrop_color(collector.colors.text, color);
  if ((cover & kBehindBadge) != 0) insert_backdrop_color(collector.colors.badge, color);
}

PlateRect moved_backdrop_rect(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                              LayerChannelState channels) {
  return {x0 + channels.dx(), y0 + channels.dy(), x1 + channels.dx(), y1 + channels.dy()};
}

// What a sample reads colours through: its frame palette, the bundle's literal colours, the
// variant's ramps and tone counts.
struct BackdropPalette {
  // Refers to the palette that is refilled for each sample, so a resolved colour holds for the
  // current sample only.
  const FramePalette& frame;
  const NameplateBundle& bundle;
  const NameplateVariant& variant;
  const SlotToneCounts& tone_counts;

  std::uint32_t resolve(ColorRef ref) const {
    return resolve_color_ref(ref, ToneTableView(frame.colors, frame.tone_counts), bundle.colors,
                             std::span<const std::vector<std::uint32_t>>(
                                 variant.colors.ramps.begin(), variant.colors.ramps.size()));
  }
  // The tones a strip or tone slot of `slot` can show.
  template <class Visit>
  void each_slot_tone(std::size_t slot, Visit visit) const {
    // A slot past the palette shows no tones, which also keeps the index below within the
    // palette's slots.
    if (slot >= kPlatePaletteSlots) return;
    // A count of 0 still visits the slot's first tone. Slot 2 with count 3 visits the three
    // entries from 2 * kTonesPerSlot on.
    const std::size_t tones = std::max<std::size_t>(tone_counts[slot], 1);
    for (std::size_t k = 0; k < tones; ++k) visit(frame.colors[slot * kTonesPerSlot + k]);
  }
};

// Looks the pieces up by painted layer and offset, and tests rectangles and strips only on a miss.
// The returned reference points into the map, whose nodes stay in place when later layers are
// inserted.
const std::vector<BackdropPiece>& painted_backdrop_pieces(
    BackdropCollector& collector, const std::shared_ptr<const PaintedLayer>& painted,
    LayerChannelState channels) {
  const BackdropPieceKey key{painted.get(), channels.dx(), channels.dy()};
  const auto found = collector.pieces.find(key);
  if (found != collector.pieces.end()) return found->second.pieces;
  std::vector<BackdropPiece> pieces;
  for (const PaintedRect& rect : painted->rects) {
    const PlateRect at = moved_backdrop_rect(rect.x0, rect.y0, rect.x1, rect.y1, channels);
    if (const std::uint8_t cover = backdrop_cover(collector, at)) {
      pieces.push_back({rect.color, false, cover});
    }
  }
  for (const PaintedStrip& strip : painted->strips) {
    const PlateRect at = moved_backdrop_rect(strip.x0, strip.y0, strip.x1, strip.y1, channels);
    if (const std::uint8_t cover = backdrop_cover(collector, at)) {
      pieces.push_back({strip.slot, true, cover});
    }
  }
  // std::unique drops only neighbouring duplicates, so the sort has to come first.
  std::sort(pieces.begin(), pieces.end());
  pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
  return collector.pieces.emplace(key, BackdropPieces{painted, std::move(pieces)})
      .first->second.pieces;
}

void collect_painted_layer(BackdropCollector& collector, const BackdropPalette& palette,
                           const std::shared_ptr<const PaintedLayer>& painted,
                           LayerChannelState channels) {
  const std::uint8_t opacity = channels.opacity();
  // Palette and opacity come in here, after the remembered overlap tests, so a layer that only
  // fades or changes tones reuses its pieces.
  for (const BackdropPiece& piece : painted_backdrop_pieces(collector, painted, channels)) {
    if (piece.strip) {
      palette.each_slot_tone(piece.source, [&](std::uint32_t tone) {
        add_backdrop_color(collector, piece.cover, tone, opacity);
      });
    } else {
      add_backdrop_color(collector, piece.cover, palette.resolve(piece.source), opacity);
    }
  }
}

// A material may paint anything inside its region, so every colour it names counts there.
void collect_material_layer(BackdropCollector& collector, const BackdropPalette& palette,
                            const NameplateLayer& layer, const MaterialGraph& material,
                            const BodyRects& rects, std::size_t index, LayerChannelState channels) {
  const PlateRect region =
      material_region(material_area(rects.layout.background, rects, layer, index), material);
  const PlateRect at = moved_backdrop_rect(region.x0, region.y0, region.x1, region.y1, channels);
  // One test of the whole region decides for all the material's colours; a region clear of both
  // boxes adds none.
  const std::uint8_t cover = backdrop_cover(collector, at);
  if (cover == 0) return;
  const auto add = [&](std::uint32_t color) {
    add_backdrop_color(collector, cover, color, channels.opacity());
  };
  for (std::uint32_t color : material.tone_hint_colors) add(color);
  for (std::uint32_t ref : material.tone_hint_slots) add(palette.resolve(ref));
  // The tone groups are a fallback: a single hint, literal or slot, is enough to keep them out.
  if (!material.tone_hint_colors.empty() || !material.tone_hint_slots.empty()) return;
  for (std::uint8_t slot : material.tone_groups) palette.each_slot_tone(slot, add);
}

// Adds what one sampled frame shows. `state` must already hold this sample's channels, and the
// palette behind `palette` its colours.
void collect_backdrop_sample(BackdropCollector& collector, const PaintedLayerCaches& caches,
                             const BackdropPalette& palette, const LayoutCacheEntry& entry,
                             const WearerNameplateState& state) {
  const NameplateBundle& bundle = palette.bundle;
  const BodyRects& rects = entry.rects;
  // Slots from kChannelLayers on are not visited, even when the bundle has more layers.
  const std::size_t slots = std::min(bundle.layers.size(), kChannelLayers);
  for (std::size_t slot = 0; slot < slots; ++slot) {
    // The layer chosen for a slot may have another index than the slot, so everything below goes
    // by `chosen->layer`. A slot with no choice adds nothing.
    const std::optional<ChosenSlot> chosen =
        choose_slot(bundle, palette.variant, rects.layout.name_width, state.layers, 0, slot);
    if (!chosen) continue;
    const NameplateLayer& layer = bundle.layers[chosen->layer];
    if (std::holds_alternative<EmitterLayer>(layer.content)) continue;
    if (const auto* sprite = std::get_if<SpriteLayer>(&layer.content)) {
      // A sprite with neither a path nor a repeat edge passes on and is painted like the other
      // layers.
      if (sprite->path || sprite->repeat_edge != kNoRepeatEdge) continue;
    }
    if (const auto* material = std::get_if<MaterialLayer>(&layer.content)) {
      // A material index past the bundle's materials skips the layer before anything is read
      // through it.
      if (material->material >= bundle.materials.size()) continue;
      collect_material_layer(collector, palette, layer, bundle.materials[material->material], rects,
                             chosen->layer, chosen->channels);
      continue;
    }
    const std::uint16_t frame = reference_frame(bundle, palette.variant, state.layers,
                                                chosen->layer, chosen->channels.frame());
    const PaintRequest request{bundle,
                               entry.key.layout,
                               entry.key.variant,
                               entry.layer_hashes,
                               saturate_cast<std::uint8_t>(chosen->layer),
                               frame};
    // The request carries neither offset nor opacity; collect_painted_layer applies them, so a
    // layer that only slides or fades asks for the same painting again.
    const std::shared_ptr<const PaintedLayer> painted =
        cached_painted_layer(caches.slot, caches.shared, caches.stamp, caches.asset, request);
    collect_painted_layer(collector, palette, painted, chosen->channels);
  }
}

// A clip of length 0 counts as one frame. The total and the sampling loop both go through here, so
// they agree on clip lengths.
std::uint64_t backdrop_clip_length(std::uint16_t length) {
  return std::max<std::uint64_t>(length, 1);
}

}  // namespace

std::uint64_t backdrop_source_frames(const NameplateBundle& bundle) {
  const NameplateAnimations& animations = bundle.animations;
  const std::uint64_t loop = std::max<std::uint64_t>(bundle.loop_frames, 1);
  // The 1 stands for the plate without animation. A loop of 120 with two reactions and a one-shot
  // of 40 gives 120 * 3 + 40 = 400 frames.
  std::uint64_t total = loop * (1 + animations.reactions.size());
  for (const NameplateOneShot& shot : animations.one_shots) {
    total += backdrop_clip_length(shot.animation.length);
  }
  for (const NameplateSchedule& schedule : animations.schedules) {
    for (const ScheduleEvent& event : schedule.events) {
      total += backdrop_clip_length(event.animation.length);
    }
  }
  return total;
}

// 2400 frames give stride 1, 2401 give 2 and 6000 give 3. A total of 0 would divide to 0, and the
// floor of 1 keeps the sampling loop advancing.
std::uint64_t backdrop_sample_stride(std::uint64_t total_frames) {
  return std::max<std::uint64_t>((total_frames + kBackdropSampleFrames - 1) / kBackdropSampleFrames,
                                 1);
}

void for_each_backdrop_sample(const NameplateBundle& bundle, const BackdropSampleVisit& visit) {
  const NameplateAnimations& animations = bundle.animations;
  const std::uint32_t loop_frames = std::max<std::uint32_t>(bundle.loop_frames, 1);
  // One stride serves all sources, so long and short clips are thinned alike.
  const std::uint64_t stride = backdrop_sample_stride(backdrop_source_frames(bundle));
  // `source` null for the plate without animation; `wraps` reads the source at the loop's frame
  // (reactions) instead of its own (one-shots and schedule events).
  const auto sample = [&](const AnimationSource* source, std::uint64_t frames, bool wraps) {
    // Each source starts again at frame 0 and so gives at least one sample however large the
    // stride; that is how the sum can pass kBackdropSampleFrames. A 40 frame clip at stride 3
    // gives 14 samples, 0 to 39.
    for (std::uint64_t f = 0; f < frames; f += stride) {
      // The loop wraps beneath a longer clip: with a loop of 120, frame 130 of a one-shot is shown
      // beside loop frame 10.
      const auto loop_frame = static_cast<std::uint32_t>(f % loop_frames);
      BackdropInstances instances{};
      instances[0] = {0, loop_frame, {AnimationSourceKind::loop, 0, 0}};
      std::size_t count = 1;
      if (source != nullptr) {
        instances[count++] = {0, wraps ? loop_frame : saturate_cast<std::uint32_t>(f), *source};
      }
      // The span covers one or two entries of a local array, so a visitor must use it during the
      // call and not keep it.
      visit(std::span<const ActiveInstance>(instances.data(), count));
    }
  };
  // Sources are named by 16-bit indices: one past them cannot run.
  const auto sources = [](std::size_t count) { return std::min(count, kMostAnimationSources); };

  sample(nullptr, loop_frames, true);
  for (std::size_t i = 0; i < sources(animations.reactions.size()); ++i) {
    const AnimationSource source{AnimationSourceKind::reaction, static_cast<std::uint16_t>(i), 0};
    sample(&source, loop_frames, true);
  }
  for (std::size_t i = 0; i < sources(animations.one_shots.size()); ++i) {
    const AnimationSource source{AnimationSourceKind::one_shot, static_cast<std::uint16_t>(i), 0};
    sample(&source, backdrop_clip_length(animations.one_shots[i].animation.length), false);
  }
  for (std::size_t s = 0; s < sources(animations.schedules.size()); ++s) {
    const std::vector<ScheduleEvent>& events = animations.schedules[s].events;
    // Both schedule and event indices are narrowed to 16 bits below, so both loops take the cap.
    for (std::size_t e = 0; e < sources(events.size()); ++e) {
      const AnimationSource source{AnimationSourceKind::schedule_event,
                                   static_cast<std::uint16_t>(s), static_cast<std::uint16_t>(e)};
      sample(&source, backdrop_clip_length(events[e].animation.length), false);
    }
  }
}

BackdropColors plate_backdrop_colors(const PaintedLayerCaches& caches,
                                     const NameplateBundle& bundle, const NameplateVariant& variant,
                                     const LayoutCacheEntry& entry,
                                     const SlotToneCounts& tone_counts) {
  BackdropCollector collector{entry.rects.text,
                              entry.rects.badge_shown ? &entry.rects.badge : nullptr};
  WearerNameplateState state;
  // Binds to `state.palette` by reference. Each sample assigns to the same `state` object, so this
  // view stays valid and shows the new colours.
  const BackdropPalette palette{state.palette, bundle, variant, tone_counts};
  const MotionGates gates = build_motion_gates(0, 0);
  NoProgramValues programs;
  for_each_backdrop_sample(bundle, [&](std::span<const ActiveInstance> instances) {
    // Starting from a fresh state keeps channels and tones of the previous sample from leaking
    // into this one.
    state = WearerNameplateState{};
    sample_layer_channels(bundle, instances, programs, gates, {}, state);
    resolve_frame_palette(bundle, variant, instances, {programs, constant_black}, true,
                          state.palette);
    // Comes last because it reads both the channels and the palette filled in just above.
    collect_backdrop_sample(collector, caches, palette, entry, state);
  });
  // A member of a local is not moved on return by itself; without the move both lists would be
  // copied.
  return std::move(collector.colors);
}

}  // namespace brisklume
