/*
 * Picks a painter by the type of a layer's content and paints into the caller's cells. The cells
 * are emptied first, so a painter can return early and leave a blank result. A body is built by
 * painting over itself, each smaller shape covering the middle of the larger one before it, which
 * makes the order of rings, fill and art part of the result. body_area_cells takes the same route
 * for coverage alone.
 */
#include "nameplate/paint/layer_cells.hpp"

#include <algorithm>
#include <variant>

#include "nameplate/paint/fill.hpp"
#include "nameplate/paint/sprite_paint.hpp"
#include "nameplate/place/body_rects.hpp"
#include "nameplate/place/sprite_placement.hpp"
#include "nameplate/place/variant_layers.hpp"

namespace brisklume {
namespace {

// Widens to 64 bits before growing, so the sums cannot overflow the narrower type; growing by 0
// only converts.
WidePlateRect grown_paint_rect(const PlateRect& rect, std::int64_t by) {
  return {std::int64_t{rect.x0} - by, std::int64_t{rect.y0} - by, std::int64_t{rect.x1} + by,
          std::int64_t{rect.y1} + by};
}

bool paint_rect_empty(const PlateRect& rect) {
  return rect.x1 <= rect.x0 || rect.y1 <= rect.y0;
}

// Each radius grown by `by`, at most 255.
std::uint32_t grown_corner_radii(std::uint32_t corners, std::int64_t by) {
  std::uint32_t grown = 0;
  for (int corner = 0; corner < 4; ++corner) {
    // Each radius has one byte of the packed word, and a value past 255 would spill into the next
    // corner: 250 grown by 10 stays at 255.
    const std::int64_t radius = std::min<std::int64_t>(corner_radius(corners, corner) + by, 255);
    grown |= static_cast<std::uint32_t>(radius) << (8 * corner);
  }
  return grown;
}

const NameplateFlag* flag_of_variant(const NameplateBundle& bundle, std::uint16_t variant) {
  const std::optional<std::size_t> flag = variant_flag_in_effect(bundle, variant);
  return flag ? &bundle.flags[*flag] : nullptr;
}

void paint_body_cells(Cells& cells, const NameplateBundle& bundle, const NameplateLayer& layer,
                      const BodyLayer& body, const PlateLayout& layout, std::uint16_t variant) {
  const PlateRect rect = body_layer_rect(layer, body, layout);
  if (paint_rect_empty(rect)) return;
  const std::size_t rings = std::min(body.rings.size(), kMostPaintedRings);
  reset_cells(cells, grown_paint_rect(rect, static_cast<std::int64_t>(rings)));
  const NameplateFlag* flag = flag_of_variant(bundle, variant);
  // Fitted to the body before growing, so the rings widen the radii the body is drawn with, not
  // larger ones that did not fit.
  const std::uint32_t fitted = fit_corner_radii(body.corners.packed(), grown_paint_rect(rect, 0));
  // Ring 0 lies next to the body and ring i is i + 1 pixels out, so counting down paints the
  // widest first. Each ring resolves its fill against its own rectangle, so tones and bands spread
  // over the ring's full size.
  for (std::size_t i = rings; i-- > 0;) {
    const std::int64_t by = static_cast<std::int64_t>(i) + 1;
    const WidePlateRect ring = grown_paint_rect(rect, by);
    fill_rounded_rect(cells, ring, grown_corner_radii(fitted, by),
                      resolve_fill(bundle, body.rings[i], ring, flag));
  }
  const WidePlateRect inside = grown_paint_rect(rect, 0);
  ResolvedFill fill;
  fill.paint = FillPaint::clear;
  // A kind of none must not reach resolve_fill, which would paint its colour word; the clear set
  // above removes the ring pixels under the body instead.
  if (body.fill.kind() != FillKind::none) fill = resolve_fill(bundle, body.fill, inside, flag);
  fill_rounded_rect(cells, inside, body.corners.packed(), fill);
  paint_art(cells, bundle, body.art, rect);
}

void paint_sprite_layer_cells(Cells& cells, const NameplateBundle& bundle, std::size_t index,
                              const NameplateLayer& layer, const SpriteLayer& sprite,
                              std::uint16_t frame, const PlateLayout& layout) {
  const std::uint16_t chosen = chosen_layer_sprite(layer, sprite, layout);
  if (chosen >= bundle.sprites.size()) return;
  const PlateRect box = sprite_box(bundle, index, layer, layout, 0);
  paint_sprite(cells, bundle.sprites[chosen], frame, box.x0, box.y0);
}

void paint_emitter_cells(Cells& cells, const NameplateBundle& bundle, const EmitterLayer& emitter,
                         std::uint16_t frame) {
  const auto frames_of = [&bundle](std::uint16_t sprite) -> std::uint64_t {
    return sprite < bundle.sprites.size() ? bundle.sprites[sprite].frames.size() : 0;
  };
  std::uint64_t total = 0;
  for (const std::uint16_t sprite : emitter.sprites) total += frames_of(sprite);
  // Also keeps the modulo below from dividing by zero.
  if (total == 0) return;
  // The frames of all listed sprites form one looping sequence. With 3, 0 and 2 frames, frame 9
  // becomes 9 % 5 = 4, passes the first sprite to leave 1, skips the empty one and paints frame 1
  // of the third.
  std::uint64_t f = frame % total;
  for (const std::uint16_t sprite : emitter.sprites) {
    const std::uint64_t count = frames_of(sprite);
    if (count > f) {
      paint_sprite(cells, bundle.sprites[sprite], f, 0, 0);
      return;
    }
    f -= count;
  }
}

}  // namespace

void paint_layer_cells(Cells& cells, const NameplateBundle& bundle, std::size_t layer,
                       std::uint16_t frame, const PlateLayout& layout, std::uint16_t variant) {
  reset_cells(cells, {});
  if (layer >= bundle.layers.size()) return;
  const NameplateLayer& record = bundle.layers[layer];
  if (const auto* body = std::get_if<BodyLayer>(&record.content)) {
    paint_body_cells(cells, bundle, record, *body, layout, variant);
  } else if (const auto* sprite = std::get_if<SpriteLayer>(&record.content)) {
    paint_sprite_layer_cells(cells, bundle, layer, record, *sprite, frame, layout);
  } else if (const auto* emitter = std::get_if<EmitterLayer>(&record.content)) {
    paint_emitter_cells(cells, bundle, *emitter, frame);
  }
}

void body_area_cells(Cells& cells, const NameplateBundle& bundle, std::size_t layer,
                     const PlateLayout& layout) {
  reset_cells(cells, {});
  if (layer >= bundle.layers.size()) return;
  const NameplateLayer& record = bundle.layers[layer];
  const auto* body = std::get_if<BodyLayer>(&record.content);
  if (body == nullptr) return;
  const PlateRect rect = body_layer_rect(record, *body, layout);
  if (paint_rect_empty(rect)) return;
  const WidePlateRect area = grown_paint_rect(rect, 0);
  reset_cells(cells, area);
  if (body->fill.kind() != FillKind::none) {
    // Only coverage matters here, so the fill is not resolved and the colour word stays 0: a
    // gradient, sweep or flag marks the same pixels as a plain colour.
    ResolvedFill marked;
    marked.paint = FillPaint::color;
    fill_rounded_rect(cells, area, body->corners.packed(), marked);
  }
  paint_art(cells, bundle, body->art, rect);
}

}  // namespace brisklume
