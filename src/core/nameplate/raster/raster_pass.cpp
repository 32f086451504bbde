/*
 * Walks the bundle's slots in order, asks choose_slot which layer each one shows, and turns that
 * layer into entries of the caller's run list. Bodies, sprites and particles become images
 * obtained through the paint callback, while materials become pixels rendered here from uniforms
 * filled for each pass. The offsets of path walkers, repeat copies and mirrored twins of sprites
 * are computed in 64 bits and saturated when stored. The runs carry slot numbers that the final
 * masking step relies on, so that step has to follow the drawing of every slot.
 */
#include "nameplate/raster/raster_pass.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "nameplate/material/cpu/material_region.hpp"
#include "nameplate/motion/path_motion.hpp"
#include "nameplate/motion/walker.hpp"
#include "nameplate/place/corner_radii.hpp"
#include "nameplate/place/layer_route.hpp"
#include "nameplate/place/sprite_placement.hpp"
#include "nameplate/raster/material_area.hpp"
#include "nameplate/raster/material_clock.hpp"
#include "nameplate/raster/repeat_copies.hpp"
#include "nameplate/raster/run_masks.hpp"
#include "nameplate/raster/slot_choice.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// The sum of the first and last column of a sprite's box, reflected about the sprite itself.
std::int32_t sprite_mirror_axis(SpriteSize size, PlatePoint box) {
  // A sprite 4 wide at box.x 10 covers columns 10 to 13 and gets the axis 23, so column 10 lands
  // on 13 and the flipped sprite stays within its box.
  return saturate_cast<std::int32_t>(std::int64_t{size.w} + 2 * std::int64_t{box.x} - 1);
}

// What every run of one chosen slot shares.
struct PassLayer {
  std::size_t slot = 0;
  // The layer chosen for the slot, which need not equal `slot`. Areas, painting and particles go
  // by this index, while the finished run carries the slot.
  std::size_t index = 0;
  const NameplateLayer& layer;
  LayerChannelState channels{};
};

// Appends the runs of one chosen slot at a time to the caller's list. It holds references to all
// its inputs, so it must not outlive the call that made it.
class RasterPassRun {
 public:
  RasterPassRun(std::vector<DrawRun>& out, const RasterPassContext& context,
                const RasterPaint& paint, const RasterExpression& expression,
                const TextureLookup& textures)
      : out_(out), context_(context), paint_(paint), expression_(expression), textures_(textures) {}

  // Dispatches on the kind of the layer's content; a kind that matches none of the tests adds no
  // run.
  void draw(const PassLayer& layer) {
    const LayerContent& content = layer.layer.content;
    if (std::holds_alternative<BodyLayer>(content)) {
      push_painted(layer, painted(layer, referenced(layer, layer.channels.frame())),
                   layer.channels.dx(), layer.channels.dy());
    } else if (std::holds_alternative<EmitterLayer>(content)) {
      draw_particles(layer);
    } else if (const auto* sprite = std::get_if<SpriteLayer>(&content)) {
      draw_sprite(layer, *sprite);
    } else if (const auto* material = std::get_if<MaterialLayer>(&content)) {
      draw_material(layer, *material);
    }
  }

 private:
  // Painted frames of bodies and sprites pass through here first. Particles bring their own frame
  // and skip it.
  std::uint16_t referenced(const PassLayer& layer, std::uint16_t frame) const {
    return reference_frame(context_.bundle, context_.variant, context_.plate_state.layers,
                           layer.index, frame);
  }

  // Each call paints anew, so a caller whose runs should share an image must call once and keep
  // the pointer. The layer index is capped because the callback takes it in 8 bits.
  std::shared_ptr<const PaintedLayer> painted(const PassLayer& layer, std::uint16_t frame) const {
    const auto index = static_cast<std::uint8_t>(std::min<std::size_t>(layer.index, 255));
    return std::make_shared<const PaintedLayer>(
        paint_(context_.bundle, index, frame, context_.layout, context_.body_rects));
  }

  // The returned reference holds only until the next run is added, since the list may then move
  // its elements. Callers finish setting the mirror or opacity before they push again.
  DrawRun& push_painted(const PassLayer& layer, std::shared_ptr<const PaintedLayer> image,
                        std::int32_t dx, std::int32_t dy) {
    DrawRun& run = out_.emplace_back();
    run.image = std::move(image);
    run.dx = dx;
    run.dy = dy;
    run.depth = static_cast<std::uint8_t>(layer.layer.depth);
    run.slot = static_cast<std::uint8_t>(std::min<std::size_t>(layer.slot, 255));
    run.opacity = layer.channels.opacity();
    return run;
  }

  void draw_particles(const PassLayer& layer) {
    for (const ParticleWord& particle : context_.particles) {
      // The particle list covers all emitter layers together, so those of other layers are passed
      // over.
      if (particle.layer() != layer.index) continue;
      DrawRun& run =
          push_painted(layer, painted(layer, particle.frame()), particle.x() + layer.channels.dx(),
                       particle.y() + layer.channels.dy());
      // Replaces the opacity push_painted has set with the product of both values, rounded to the
      // nearest: 128 and 128 give 16384, plus 127, divided by 255, which is 64.
      run.opacity = static_cast<std::uint8_t>(
          (std::uint32_t{particle.alpha()} * layer.channels.opacity() + 127) / 255);
    }
  }

  // Null unless the layer targets a body, the index is within the bundle and the layer found there
  // really is a body layer.
  const BodyLayer* of_body(const NameplateLayer& layer) const {
    if (layer.of.kind != LayerTargetKind::body) return nullptr;
    if (layer.of.index >= context_.bundle.layers.size()) return nullptr;
    return std::get_if<BodyLayer>(&context_.bundle.layers[layer.of.index].content);
  }

  void draw_sprite(const PassLayer& layer, const SpriteLayer& sprite) {
    const SpriteSize size = sprite_frame_size(
        context_.bundle, chosen_layer_sprite(layer.layer, sprite, context_.layout));
    const PlateRect& area = layer_area(context_.body_rects, layer.index);
    // The unmirrored place of the sprite. Run offsets are relative to it: a copy wanted at x 50
    // with the box at 30 needs dx 20, which is why the path and repeat code subtract `box`.
    const PlatePoint box =
        sprite_layer_box(context_.bundle, context_.body_rects, layer.index, layer.layer, false);
    // A path takes precedence, so a sprite with both a path and a repeat edge is drawn by its
    // walkers alone.
    if (sprite.path) {
      draw_path_sprite(layer, sprite, *sprite.path, size, area, box);
    } else if (sprite.repeat_edge != kNoRepeatEdge) {
      draw_repeat_sprite(layer, sprite, size, area, box);
    } else {
      draw_single_sprite(layer, size, box);
    }
  }

  void draw_path_sprite(const PassLayer& layer, const SpriteLayer& sprite, const PathSpec& path,
                        SpriteSize size, const PlateRect& area, PlatePoint box) {
    const Route route =
        layer_route(path, area, context_.layout, of_body(layer.layer),
                    static_cast<std::uint16_t>(size.w), static_cast<std::uint16_t>(size.h));
    // A step of 0 counts as 1, as it divides both the loop length and the clock below.
    const std::int64_t step = std::max<std::uint16_t>(layer.layer.step, 1);
    const PathMotion motion = plan_path_motion(
        path, route, static_cast<std::uint16_t>(context_.bundle.loop_frames / step));
    const bool animate = context_.animate_walkers;
    const std::uint32_t walkers = animate ? std::max<std::uint32_t>(path.walkers.count, 1) : 1;
    // Counted in layer steps from the start of the animation and not wrapped to the loop. Without
    // animation there is a single walker, and its clock stays at 0.
    const std::int64_t clock = animate ? (std::int64_t{context_.frame} + context_.phase) / step : 0;
    // With no following, the sprite's anchor point is put on the walker's position. In the other
    // modes the position is used without an anchor correction.
    const PlatePoint pivot = path.follow == PathFollow::none
                                 ? sprite_anchor_point(size.w, size.h, sprite.anchor)
                                 : PlatePoint{};
    const std::int64_t base_x =
        std::int64_t{sprite.offset.x} + layer.channels.dx() - pivot.x - box.x;
    const std::int64_t base_y =
        std::int64_t{sprite.offset.y} + layer.channels.dy() - pivot.y - box.y;
    const auto gaps = [&](std::int64_t t) {
      return sum_walker_gaps(context_.path_speeds, animate, layer.index, motion, layer.layer.step,
                             t);
    };
    for (std::uint32_t k = 0; k < walkers; ++k) {
      const WalkerFrame at = walker_frame(path, motion, route, k, clock, WalkerGap(gaps));
      // A walker that has a frame of its own overrides the layer's channel. Frames can therefore
      // differ between walkers, and each one paints its own image.
      const std::uint16_t frame = at.has_frame ? at.frame : layer.channels.frame();
      DrawRun& run = push_painted(layer, painted(layer, referenced(layer, frame)),
                                  saturate_cast<std::int32_t>(at.x + base_x),
                                  saturate_cast<std::int32_t>(at.y + base_y));
      run.mirrored = at.mirrored ? 1 : 0;
      // The flip happens about the sprite's own box and before the offset is added, so turning a
      // walker round does not move it.
      run.mirror_axis = sprite_mirror_axis(size, box);
    }
  }

  void draw_repeat_sprite(const PassLayer& layer, const SpriteLayer& sprite, SpriteSize size,
                          const PlateRect& area, PlatePoint box) {
    std::optional<Route> route;
    // Without a follow mode `route` stays empty, and the copies are spread along the straight edge
    // of the area instead.
    if (sprite.follow != kNoFollow) {
      const BodyLayer* body = of_body(layer.layer);
      RouteKey key{area.x0, area.y0, area.x1, area.y1};
      key.corners = body_route_corners(body);
      key.sprite_w = static_cast<std::uint16_t>(size.w);
      key.sprite_h = static_cast<std::uint16_t>(size.h);
      key.owner = static_cast<std::uint8_t>(std::min<std::size_t>(layer.index, 255));
      key.rings = body_route_rings(body);
      key.follow = sprite.follow;
      // The key tells only bottom (1) from the rest: top, left and right all give 0.
      key.edge = sprite.repeat_edge == 1 ? 1 : 0;
      route = compute_route(key);
    }
    place_repeat_copies(sprite.repeat, sprite.repeat_edge, area, size.w, size.h, sprite.anchor,
                        route ? &*route : nullptr, positions_);
    // Painted once ahead of the loop, so all copies point to the same image and differ only in
    // their offsets.
    const std::shared_ptr<const PaintedLayer> image =
        painted(layer, referenced(layer, layer.channels.frame()));
    const std::int64_t shift_x = std::int64_t{layer.channels.dx()} + sprite.offset.x - box.x;
    const std::int64_t shift_y = std::int64_t{layer.channels.dy()} + sprite.offset.y - box.y;
    for (const PlatePoint& at : positions_) {
      push_painted(layer, image, saturate_cast<std::int32_t>(at.x + shift_x),
                   saturate_cast<std::int32_t>(at.y + shift_y));
    }
  }

  void draw_single_sprite(const PassLayer& layer, SpriteSize size, PlatePoint box) {
    const std::shared_ptr<const PaintedLayer> image =
        painted(layer, referenced(layer, layer.channels.frame()));
    push_painted(layer, image, layer.channels.dx(), layer.channels.dy());
    // The upright run is already in the list at this point, so a mirrored sprite gives two runs,
    // with the twin after it.
    if (layer.layer.mirror.mode == MirrorMode::none) return;
    const PlatePoint twin =
        sprite_layer_box(context_.bundle, context_.body_rects, layer.index, layer.layer, true);
    // The twin moves against the original sideways and with it vertically. With the box at 30, its
    // mirrored place at 70 and a channel dx of 5, the original stands at 35 and the twin gets 70 -
    // 30 - 5 = 35, which puts it at 65.
    DrawRun& run = push_painted(
        layer, image,
        saturate_cast<std::int32_t>(std::int64_t{twin.x} - box.x - layer.channels.dx()),
        saturate_cast<std::int32_t>(std::int64_t{twin.y} - box.y + layer.channels.dy()));
    run.mirrored = 1;
    run.mirror_axis =
        saturate_cast<std::int32_t>(std::int64_t{size.w} + 2 * std::int64_t{box.x} - 1);
  }

  // The five body values a material's body-edge lanes read: the corner radii of the body it is
  // bound to, fitted to the area, and the body's ring count.
  std::array<double, kBodyEdgeLanes> body_values(const NameplateLayer& layer,
                                                 const PlateRect& area) const {
    std::array<double, kBodyEdgeLanes> values{};
    const BodyLayer* body = of_body(layer);
    // A material that is not bound to a body reads zero in all of its body-edge lanes.
    if (body == nullptr) return values;
    const std::uint32_t fitted = fit_corner_radii(
        body_route_corners(body), WidePlateRect{area.x0, area.y0, area.x1, area.y1});
    // The four radii are packed a byte each, lowest first: 0x04030201 unpacks to 1, 2, 3, 4.
    for (std::size_t i = 0; i < 4; ++i) values[i] = (fitted >> (8 * i)) & 0xFF;
    values[4] = body_route_rings(body);
    return values;
  }

  // Resolves one graph input to a number. A parameter comes from the variant if its list reaches
  // that far, else from the bundle's own value; an index past both, an edge out of range or an
  // unknown source gives 0.
  double lane_value(const MaterialLane& lane, const std::array<double, kBodyEdgeLanes>& body,
                    std::int32_t frame_no) const {
    switch (static_cast<LaneSource>(lane.source)) {
      case LaneSource::param:
        if (lane.param < context_.variant.params.size()) return context_.variant.params[lane.param];
        if (lane.param < context_.bundle.params.size())
          return context_.bundle.params[lane.param].value;
        return 0.0;
      case LaneSource::expression:
        return expression_(lane.expression, frame_no);
      case LaneSource::body_edge:
        return lane.edge < body.size() ? body[lane.edge] : 0.0;
    }
    return 0.0;
  }

  void draw_material(const PassLayer& layer, const MaterialLayer& material) {
    if (material.material >= context_.bundle.materials.size()) return;
    const MaterialGraph& graph = context_.bundle.materials[material.material];
    const PlateRect area =
        material_area(context_.layout.background, context_.body_rects, layer.layer, layer.index);
    const PlateRect region = material_region(area, graph);
    // Fitted to the area before widening, so the margins do not affect the corner radii.
    const std::array<double, kBodyEdgeLanes> body = body_values(layer.layer, area);
    const bool twin = layer.layer.mirror.mode != MirrorMode::none;
    // Pass 1 is the mirrored twin. Its delay can give it other step and lane values, so it is
    // rendered separately instead of sharing the pixels of pass 0.
    for (std::uint32_t pass = 0; pass < (twin ? 2U : 1U); ++pass) {
      const MaterialClock clock =
          material_pass_clock(std::int64_t{context_.frame} + context_.phase, context_.loop_frame,
                              pass == 0 ? 0 : layer.layer.mirror.delay, layer.layer.step,
                              context_.bundle.loop_frames, material.drift);
      MaterialUniformInput uniforms;
      uniforms.tone_colors = context_.plate_state.palette.colors;
      // Here `area` is the widened region that gets rendered, and `body` is the rectangle without
      // margins.
      uniforms.area = region;
      uniforms.body = area;
      uniforms.clock = {clock.step_no, clock.steps_per_loop, context_.bundle.fps, clock.step};
      // Lanes of the graph beyond the fixed count are ignored, which keeps the writes within the
      // uniform array.
      const std::size_t lanes = std::min<std::size_t>(graph.lanes.size(), kMaterialLaneCount);
      for (std::size_t i = 0; i < lanes; ++i) {
        uniforms.lanes[i] = lane_value(graph.lanes[i], body, clock.frame_no);
      }
      DrawRun& run = out_.emplace_back();
      run.image = std::make_shared<const MaterialPixels>(
          render_material_region(graph, uniforms, context_.bundle.textures, textures_));
      run.region = region;
      run.dx = pass == 0 ? layer.channels.dx() : -layer.channels.dx();
      run.dy = layer.channels.dy();
      run.mirrored = pass;
      // The axis comes from the area, not the region, so uneven margins swap sides while the area
      // stays put. For an area from 10 to 20 the axis is 29; with a left margin of 4, columns 6 to
      // 19 land on 23 to 10.
      run.mirror_axis = saturate_cast<std::int32_t>(std::int64_t{area.x0} + area.x1 - 1);
      run.additive = graph.blend == 1 ? 1 : 0;
      run.depth = static_cast<std::uint8_t>(layer.layer.depth);
      run.slot = static_cast<std::uint8_t>(std::min<std::size_t>(layer.slot, 255));
      run.opacity = layer.channels.opacity();
    }
  }

  std::vector<DrawRun>& out_;
  const RasterPassContext& context_;
  const RasterPaint& paint_;
  const RasterExpression& expression_;
  const TextureLookup& textures_;
  // Scratch space that place_repeat_copies clears and refills for each repeated sprite.
  std::vector<PlatePoint> positions_{};
};

}  // namespace

void raster_plate_pass(std::vector<DrawRun>& out, const RasterPassContext& context,
                       const RasterPaint& paint, const RasterExpression& expression,
                       const TextureLookup& textures) {
  out.clear();
  RasterPassRun pass(out, context, paint, expression, textures);
  const NameplateBundle& bundle = context.bundle;
  // Slot order becomes run order, and a slot for which nothing is chosen leaves no run.
  for (std::size_t slot = 0; slot < bundle.layers.size(); ++slot) {
    const std::optional<ChosenSlot> chosen =
        choose_slot(bundle, context.variant, context.layout.name_width, context.plate_state.layers,
                    context.disabled, slot);
    if (!chosen) continue;
    pass.draw(PassLayer{slot, chosen->layer, bundle.layers[chosen->layer], chosen->channels});
  }
  // A mask may be cut from the runs of a later slot, so all runs must exist before the first
  // bitmap is built.
  mask_draw_runs(bundle, context.variant, context.body_rects, out);
}

}  // namespace brisklume
