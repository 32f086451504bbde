// The layers of the index walk: each layer's content by kind, its target, mask, mirror, step and
// breakpoints.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/nameplate_index_walk_state.hpp"

namespace brisklume::testing {

namespace {

bool is_body(const NameplateLayer& layer) {
  return std::holds_alternative<BodyLayer>(layer.content);
}

// Null for the other kinds, so callers use it both to test the kind and to reach the content.
const SpriteLayer* sprite_of(const NameplateLayer& layer) {
  return std::get_if<SpriteLayer>(&layer.content);
}

// The kind must be read before the payload, since it decides whether the reference carries a
// colour or a palette slot. An empty fill passes here; callers that need a fill check that
// themselves.
void walk_fill(IndexWalk& walk, const std::string& where, FillRef fill) {
  switch (fill.kind()) {
    case FillKind::color:
      walk.color(where + ".color", fill.color());
      break;
    case FillKind::gradient:
    case FillKind::blend:
    case FillKind::sweep:
      walk.slot(where + ".slot", fill.slot());
      break;
    case FillKind::flag:
      // No flag index is taken from the fill, so the check is only that the bundle has at least
      // one flag.
      walk.expect(!walk.bundle().flags.empty(), where, "a flag fill in a bundle without flags");
      break;
    case FillKind::none:
      break;
    default:
      walk.expect(false, where, "no fill kind");
  }
}

void walk_span(IndexWalk& walk, const std::string& where, const std::optional<ArtSpan>& span,
               std::size_t width) {
  if (!span) return;
  // The end may equal the width, and an empty span is allowed. With art 9 columns wide, 3 to 6 and
  // 3 to 9 hold, while 3 to 10 faults.
  walk.expect(span->start <= span->end && span->end <= width, where,
              "not a column span within the art's width");
}

void walk_body(IndexWalk& walk, const std::string& where, const BodyLayer& body) {
  for (std::size_t i = 0; i < body.rings.size(); ++i) {
    // walk_fill accepts an empty fill, which is right for the body's own fill below but not for a
    // ring, so rings are tested for it separately.
    walk.expect(body.rings[i].kind() != FillKind::none, at_index(where + ".rings", i),
                "a ring without fill");
    walk_fill(walk, at_index(where + ".rings", i), body.rings[i]);
  }
  walk_fill(walk, where + ".fill", body.fill);
  const BodyArt& art = body.art;
  // The mode is tested first, so the sprite index of a body without art is not judged. Everything
  // after this line relies on the index being inside the sheet list.
  if (art.mode == BodyArtMode::none || !walk.sprite(where + ".art.sprite", art.sprite)) return;
  const SpriteSheet& sheet = walk.bundle().sprites[art.sprite];
  walk.expect(sheet.frames.size() == 1, where + ".art.sprite", "a sheet of more than one frame");
  // Each cap is compared on its own with the frame's size; a cap as large as the frame still
  // holds.
  walk.expect(art.left <= sheet.frame_width && art.right <= sheet.frame_width &&
                  art.top <= sheet.frame_height && art.bottom <= sheet.frame_height,
              where + ".art", "caps or rows past the sprite");
  walk_span(walk, where + ".art.segment", art.segment, sheet.frame_width);
  walk_span(walk, where + ".art.center", art.center, sheet.frame_width);
}

// `frames` is the frame count of the sheet the layer draws, found by the caller. Only a route made
// of points has anchors to check; other routes go straight to the heading lists, where an empty
// list passes.
void walk_path(IndexWalk& walk, const std::string& where, const PathSpec& path,
               std::size_t frames) {
  if (const auto* points = std::get_if<std::vector<PathPoint>>(&path.route)) {
    for (std::size_t i = 0; i < points->size(); ++i) {
      walk.expect((*points)[i].anchor < kAnchorCount, at_index(where + ".points", i), "no anchor");
    }
  }
  for (std::size_t heading = 0; heading < path.frames.lists.size(); ++heading) {
    const std::vector<std::uint16_t>& list = path.frames.lists[heading];
    for (std::size_t i = 0; i < list.size(); ++i) {
      walk.index(at_index(at_index(where + ".frames", heading), i), list[i], frames,
                 "frames of the layer's sheet");
    }
  }
}

void walk_sprite(IndexWalk& walk, const std::string& where, const SpriteLayer& sprite) {
  // Without a valid sheet there is no frame count to hold the timeline and path against, so the
  // walk of this layer's content stops at that one fault.
  if (!walk.sprite(where + ".sprite", sprite.sprite)) return;
  const std::size_t frames = walk.sheet_frames(sprite.sprite);
  for (std::size_t i = 0; i < sprite.timeline.size(); ++i) {
    walk.index(at_index(where + ".timeline", i) + ".frame", sprite.timeline[i].frame, frames,
               "frames of the layer's sheet");
  }
  if (sprite.path) walk_path(walk, where + ".path", *sprite.path, frames);
  walk.expect(sprite.anchor < kAnchorCount, where + ".anchor", "no anchor");
  // Pivots run from 0 to 7, a bound of their own next to kAnchorCount for the anchor above.
  // Emitter anchors below use the same 0 to 7.
  walk.expect(sprite.pivot < 8, where + ".pivot", "no pivot");
}

void walk_emitter(IndexWalk& walk, const std::string& where, const EmitterLayer& emitter) {
  for (std::size_t i = 0; i < emitter.sprites.size(); ++i) {
    walk.sprite(at_index(where + ".sprites", i), emitter.sprites[i]);
  }
  walk.expect(emitter.anchor < 8, where + ".anchor", "no anchor");
  // Equal ends are allowed and give a fixed lifetime.
  walk.expect(emitter.lifetime_min <= emitter.lifetime_max, where + ".lifetime",
              "its lowest above its highest");
}

void walk_target(IndexWalk& walk, const std::string& where, std::size_t self,
                 const NameplateLayer& layer) {
  // Only a binding to another layer holds an index; the other target kinds have nothing to look
  // up.
  if (layer.of.kind != LayerTargetKind::body) return;
  if (!walk.layer(where, layer.of.index)) return;
  // The result is not used to stop: a self-binding still refers to a real layer, so the check of
  // what may carry it can go on.
  walk.expect(layer.of.index != self, where, "the layer is bound to itself");
  const NameplateLayer& target = walk.bundle().layers[layer.of.index];
  const bool emitter = std::holds_alternative<EmitterLayer>(layer.content);
  const SpriteLayer* sprite = sprite_of(target);
  // A body can carry a layer of any kind. A sprite can carry only an emitter, and only when the
  // sprite has no path: sparks bound to a standing star hold, but bound to a walker they fault.
  walk.expect(is_body(target) || (emitter && sprite != nullptr && !sprite->path), where,
              "bound to a layer that cannot carry it");
}

void walk_mask(IndexWalk& walk, const std::string& where, std::size_t self,
               const NameplateLayer& layer) {
  const LayerMask& mask = layer.mask;
  if (mask.mode == kNoMask) return;
  const SpriteLayer* masked_sprite = sprite_of(layer);
  // Tested before the modes are told apart, so it also applies to mode 2, which returns just
  // below.
  walk.expect(!std::holds_alternative<EmitterLayer>(layer.content) &&
                  !(masked_sprite != nullptr && masked_sprite->path),
              where, "an emitter or a layer on a path is masked");
  // Mode 2 names no layer, so its index is left unread.
  if (mask.mode == 2) return;
  if (!walk.expect(mask.mode <= 1, where + ".mode", "no mask mode")) return;
  if (!walk.layer(where + ".index", mask.index)) return;
  walk.expect(mask.index != self, where + ".index", "the layer masks itself");
  const NameplateLayer& by = walk.bundle().layers[mask.index];
  const SpriteLayer* sprite = sprite_of(by);
  // Mode 1 accepts only a body as the mask. Mode 0 also accepts a sprite, provided it follows no
  // path.
  walk.expect(is_body(by) || (mask.mode == 0 && sprite != nullptr && !sprite->path),
              where + ".index", "masked by a layer that cannot mask it");
  // Masks go one level deep. This also excludes loops: if two layers mask each other, both are
  // reported.
  walk.expect(by.mask.mode == kNoMask, where + ".index", "masked by a masked layer");
}

}  // namespace

void walk_breakpoints(IndexWalk& walk, const std::string& where,
                      const std::vector<WidthBreakpoint>& breakpoints) {
  for (std::size_t i = 0; i < breakpoints.size(); ++i) {
    const WidthBreakpoint& breakpoint = breakpoints[i];
    const std::string at = at_index(where, i);
    // A missing max passes. The comparison is strict, so 0 to 80 holds and 80 to 80 faults.
    walk.expect(!breakpoint.max || *breakpoint.max > breakpoint.min, at, "max not above min");
    if (breakpoint.sprite) walk.sprite(at + ".sprite", *breakpoint.sprite);
  }
}

void walk_layers(IndexWalk& walk) {
  const NameplateBundle& bundle = walk.bundle();
  for (std::size_t i = 0; i < bundle.layers.size(); ++i) {
    const NameplateLayer& layer = bundle.layers[i];
    const std::string where = at_index("layers", i);
    // Each layer is compared with all those before it, so repeats add up: three layers sharing an
    // id give one fault at the second and two at the third.
    for (std::size_t k = 0; k < i; ++k) {
      walk.expect(bundle.layers[k].id != layer.id, where + ".id", "an earlier layer has it");
    }
    if (const auto* body = std::get_if<BodyLayer>(&layer.content)) {
      walk_body(walk, where + ".content", *body);
    } else if (const SpriteLayer* sprite = sprite_of(layer)) {
      walk_sprite(walk, where + ".content", *sprite);
    } else if (const auto* emitter = std::get_if<EmitterLayer>(&layer.content)) {
      walk_emitter(walk, where + ".content", *emitter);
    } else if (const auto* material = std::get_if<MaterialLayer>(&layer.content)) {
      walk.index(where + ".content.material", material->material, bundle.materials.size(),
                 "materials");
    }
    walk_target(walk, where + ".of", i, layer);
    walk_mask(walk, where + ".mask", i, layer);
    // The comparison relies on `none` being the highest mode, so a mode added after it would be
    // reported as a fault. The delay may equal the loop.
    walk.expect(layer.mirror.mode <= MirrorMode::none && layer.mirror.delay <= bundle.loop_frames,
                where + ".mirror", "no mirror mode, or a delay past the loop");
    // A step of 0 faults, and a step as long as the loop still holds.
    walk.expect(layer.step >= 1 && layer.step <= bundle.loop_frames, where + ".step",
                "outside 1..loop");
    walk_breakpoints(walk, where + ".breakpoints", layer.breakpoints);
  }
}

}  // namespace brisklume::testing
