// Any bytes as a layer file, in both report modes over a fixed context (two palette slots, a
// 9 x 5 single-frame sprite "wide", a three-frame sprite "three", a material "glow" sampling
// the texture "stars", loop 600): read as the "path" member of a sprite layer through
// read_path_layer, and through read_layer_file as the file of a layer of each kind in turn,
// beside a body "plate" and a sprite "star". Every field read stays within its bounds, every
// index a layer stores points into the context's lists (an art block at a loaded single-frame
// sheet that it fits), and every issue is a valid UTF-8 error.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "../tests/core/nameplate/format/nameplate_context_fixture.hpp"
#include "../tests/core/texture/png_builder.hpp"
#include "json/json_limited.hpp"
#include "nameplate/format/body_layer.hpp"
#include "nameplate/format/layer_files.hpp"
#include "nameplate/format/path_layer.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

// A 2 x 2 RGBA image.
const std::string kStarsPng =
    testing::build_png({.width = 2, .height = 2, .color_type = 6, .pixels = std::string(16, 'x')});

// Frame count given to the path read on its own, where no sprite sheet supplies one; facing frames
// must then lie in 0..4.
constexpr std::size_t kFacingFrameCount = 5;

void require(bool condition) {
  if (!condition) std::abort();
}

// An absent span passes. The end may equal the width, so a span ending at 9 still fits a sheet 9
// pixels wide.
void check_span(const std::optional<ArtSpan>& span, std::uint8_t width) {
  if (span) require(span->end <= width);
}

// Checks a body together with the target it was read with, which may be nothing or the name but
// not another layer. The art fields are examined only when an art mode is set, because only then
// must the sprite index point at a sheet.
void check_body(const NameplateLoadContext& context, const BodyLayerRead& read) {
  const BodyLayer& body = read.body;
  require(read.target.kind == LayerTargetKind::none || read.target.kind == LayerTargetKind::name);
  for (const std::uint8_t side :
       {body.padding.left, body.padding.top, body.padding.right, body.padding.bottom}) {
    require(side <= kMaxBodyPadding);
  }
  const CornerRadii& c = body.corners;
  for (const std::uint8_t r : {c.top_left, c.top_right, c.bottom_right, c.bottom_left}) {
    require(r <= kMaxCornerRadius);
  }
  require(body.min_width <= kMaxBodyMinWidth);
  for (const FillRef ring : body.rings) require(ring.kind() != FillKind::none);
  const BodyArt& art = body.art;
  require(static_cast<std::uint8_t>(art.mode) <= 2);
  if (art.mode == BodyArtMode::none) return;
  require(art.sprite < context.sprites.size());
  const SpriteSheet& sheet = context.sprites[art.sprite];
  // Art needs a sheet with exactly one frame, so "wide" can serve as art while "three" cannot.
  require(sheet.loaded && sheet.frames.size() == 1);
  // Each edge is compared with the frame by itself: on the 9 x 5 sheet, left and right may each
  // reach 9, top and bottom 5.
  require(art.left <= sheet.frame_width && art.right <= sheet.frame_width);
  require(art.top <= sheet.frame_height && art.bottom <= sheet.frame_height);
  // Mirrored art must leave the right edge at 0.
  if (art.mode == BodyArtMode::mirrored) require(art.right == 0);
  check_span(art.segment, sheet.frame_width);
  check_span(art.center, sheet.frame_width);
}

// Checks a path against the sprite it moves: `frame_count` is the number of frames in that
// sprite's sheet, and each frame in the facing lists must lie below it.
void check_path(const PathSpec& spec, std::size_t frame_count) {
  // The route is either a list of points or one of three presets; the cast to an integer catches a
  // preset value outside 0..2.
  if (const auto* points = std::get_if<std::vector<PathPoint>>(&spec.route)) {
    require(points->size() <= kMaxPathPoints);
    for (const PathPoint& point : *points) {
      require(point.anchor < 8 && point.pause <= kMaxPauseSteps);
      require(point.offset_x >= -64 && point.offset_x <= 64);
      require(point.offset_y >= -64 && point.offset_y <= 64);
    }
  } else {
    require(static_cast<std::uint8_t>(std::get<PathPreset>(spec.route)) <= 2);
  }
  const auto follow = static_cast<std::uint8_t>(spec.follow);
  // The value 255 is accepted beside 0..2; everything between them fails.
  require(follow <= 2 || follow == 255);
  require(static_cast<std::uint8_t>(spec.end) <= 2);
  if (const auto* laps = std::get_if<PathLaps>(&spec.timing)) {
    require(laps->laps >= 1 && laps->laps <= kMaxLaps);
  }
  for (const PathStop& stop : spec.stops) {
    // Both comparisons are false for NaN, so a stop without a real position fails too. A stop must
    // pause for at least one step, unlike a route point, whose pause may be 0.
    require(stop.at >= 0.0 && stop.at <= 1.0);
    require(stop.pause >= 1 && stop.pause <= kMaxPauseSteps);
  }
  for (const std::vector<std::uint16_t>& list : spec.frames.lists) {
    require(list.size() <= kMaxFacingFrames);
    for (const std::uint16_t frame : list) require(frame < frame_count);
  }
  require(spec.walkers.count >= 1 && spec.walkers.count <= kMaxWalkers);
  require(spec.walkers.spacing <= kMaxWalkerSpacing);
}

void check_sprite_index(const NameplateLoadContext& context, std::uint16_t sprite) {
  require(sprite < context.sprites.size() && context.sprites[sprite].loaded);
}

// The upper width is optional, but when present it must be strictly above the lower one: min 10
// with max 10 is rejected. A replacement sprite must be loaded like the layer's own.
void check_breakpoints(const NameplateLoadContext& context,
                       const std::vector<WidthBreakpoint>& breakpoints) {
  for (const WidthBreakpoint& breakpoint : breakpoints) {
    require(breakpoint.min <= kMaxBreakpointWidth);
    if (breakpoint.max) require(*breakpoint.max > breakpoint.min && *breakpoint.max <= 4096);
    if (breakpoint.sprite) check_sprite_index(context, *breakpoint.sprite);
  }
}

// Only a body-kind target uses its index; the others must leave it at 0. The index may lead to a
// body or to a layer of kind `other`. Sprites and materials pass `body`, which allows bodies
// alone, while emitters pass `sprite` and so may also sit on a sprite layer.
void check_target(const NameplateLoadContext& context, LayerTarget target, LayerKind other) {
  if (target.kind != LayerTargetKind::body) {
    require(target.index == 0 && static_cast<std::uint8_t>(target.kind) <= 1);
    return;
  }
  require(target.index < context.layer_entries.size());
  const LayerKind kind = context.layer_entries[target.index].kind;
  require(kind == LayerKind::body || kind == other);
}

// The delay may be as long as the loop itself, 600 frames in this context, but has to be 0 when
// there is no mirroring.
void check_mirror(const LayerMirror& mirror, std::uint16_t loop) {
  require(static_cast<std::uint8_t>(mirror.mode) <= 2 && mirror.delay <= loop);
  if (mirror.mode == MirrorMode::none) require(mirror.delay == 0);
}

// The sheet index is checked first, because the frame count that bounds the timeline and the path
// is read through it.
void check_sprite(const NameplateLoadContext& context, const SpriteLayer& sprite) {
  check_sprite_index(context, sprite.sprite);
  const std::size_t frames = context.sprites[sprite.sprite].frames.size();
  if (sprite.at) require(*sprite.at >= 0.0 && *sprite.at <= 1.0 && sprite.anchor < 4);
  for (const TimelineStep& step : sprite.timeline) {
    // The bound is at least 1, so frame 0 stays acceptable even for a sheet that lists no frames;
    // with three frames, steps may name 0..2.
    require(step.frame < std::max<std::size_t>(frames, 1) && step.hold >= 1);
  }
  if (sprite.path) check_path(*sprite.path, frames);
  // Without a repeat edge the spec must equal its default, so no leftover spacing or count can
  // remain. With an edge, the minimum and maximum copies must be ordered and at least 1.
  if (sprite.repeat_edge == kNoRepeatEdge) {
    require(sprite.repeat == RepeatSpec{});
  } else {
    require(sprite.repeat_edge < 4);
    require(sprite.repeat.spacing >= 1 && sprite.repeat.spacing <= kMaxRepeatSpacing);
    require(sprite.repeat.min >= 1 && sprite.repeat.min <= sprite.repeat.max &&
            sprite.repeat.max <= kMaxRepeatCopies);
  }
  require(sprite.follow <= 1 || sprite.follow == kNoFollow);
  require(sprite.anchor < 10 && sprite.pivot < 8);
  require(sprite.offset.x >= -64 && sprite.offset.x <= 64);
  require(sprite.offset.y >= -64 && sprite.offset.y <= 64);
}

// The numbers are stored in 1/256 units, so a limit of 2 allows raw values from -512 to 512.
// Converting to double before taking the absolute value avoids overflow at the lowest integer.
// `ordered` is for pairs that form a range, first to second; gravity and drift are not ranges, so
// their two parts may come in either order.
void check_pair(FixedPair pair, double limit, bool ordered) {
  const double bound = limit * 256.0;
  require(std::abs(static_cast<double>(pair.first)) <= bound);
  require(std::abs(static_cast<double>(pair.second)) <= bound);
  if (ordered) require(pair.first <= pair.second);
}

void check_emitter(const NameplateLoadContext& context, const EmitterLayer& emitter) {
  for (const std::uint16_t sprite : emitter.sprites) check_sprite_index(context, sprite);
  // Jitter stays strictly below the spawn interval, so an interval of 1 leaves room for no jitter
  // at all.
  require(emitter.every >= 1 && emitter.every <= kMaxSpawnEvery && emitter.jitter < emitter.every);
  require(emitter.count >= 1 && emitter.count <= kMaxSpawnCount);
  check_pair(emitter.velocity_x, kMaxParticleSpeed, true);
  check_pair(emitter.velocity_y, kMaxParticleSpeed, true);
  check_pair(emitter.gravity, kMaxParticleGravity, false);
  check_pair(emitter.drift, kMaxParticleSpeed, false);
  require(emitter.lifetime_min >= 1 && emitter.lifetime_min <= emitter.lifetime_max &&
          emitter.lifetime_max <= kMaxParticleLifetime);
  require(emitter.wobble_period >= 1 && emitter.wobble_period <= kMaxWobblePeriod);
  require(emitter.wobble_x <= kMaxWobble && emitter.wobble_y <= kMaxWobble);
  require(static_cast<std::uint8_t>(emitter.shape) <= 3);
  require(static_cast<std::uint8_t>(emitter.edge) <= 3);
  const auto follow = static_cast<std::uint8_t>(emitter.follow);
  require(follow <= 2 || follow == 255);
  require(emitter.anchor < 8);
  require(static_cast<std::uint8_t>(emitter.frames) <= 1);
  // Written as two comparisons that must hold, so NaN is rejected along with values outside 0..1.
  require(emitter.fade_after >= 0.0 && emitter.fade_after <= 1.0);
  require(emitter.fade_steps >= 1 && emitter.fade_steps <= kMaxFadeSteps);
}

// Checks one slot of the layer list against the entry at the same index, then hands its content to
// the check for its kind. An empty slot means no layer was stored, which is a valid outcome for a
// rejected file.
void check_layer(const NameplateLoadContext& context, std::size_t index) {
  require(context.layers.size() == context.layer_entries.size());
  const std::optional<NameplateLayer>& slot = context.layers[index];
  if (!slot) return;
  const NameplateLayer& layer = *slot;
  const LayerEntry& entry = context.layer_entries[index];
  // The identity and drawing position must be carried over from the entry unchanged, and the mask
  // must still be the default after this read.
  require(layer.id == entry.id && layer.step == entry.step && layer.depth == entry.depth);
  require(layer.mask == LayerMask{});
  check_mirror(layer.mirror, context.loop_frames);
  check_breakpoints(context, layer.breakpoints);
  if (const auto* body = std::get_if<BodyLayer>(&layer.content)) {
    require(entry.kind == LayerKind::body && layer.breakpoints.empty());
    // The layer keeps its target outside the body, so the two are put together again for the check
    // that takes both.
    check_body(context, BodyLayerRead{*body, layer.of});
  } else if (const auto* sprite = std::get_if<SpriteLayer>(&layer.content)) {
    require(entry.kind == LayerKind::sprite && entry.sprite == sprite->sprite);
    check_sprite(context, *sprite);
    check_target(context, layer.of, LayerKind::body);
  } else if (const auto* emitter = std::get_if<EmitterLayer>(&layer.content)) {
    // Emitters may not target the name and may not be mirrored, unlike sprites.
    require(entry.kind == LayerKind::emitter && layer.of.kind != LayerTargetKind::name);
    require(layer.mirror == LayerMirror{});
    check_emitter(context, *emitter);
    check_target(context, layer.of, LayerKind::sprite);
  } else {
    const MaterialLayer& material = std::get<MaterialLayer>(layer.content);
    require(entry.kind == LayerKind::material && layer.breakpoints.empty());
    // An index within the list is not enough: the slot it names must also hold a material.
    require(material.material < context.materials.size() &&
            context.materials[material.material].has_value());
    check_target(context, layer.of, LayerKind::body);
  }
  // Names and loaded items are parallel lists, matched by index, so loading must grow both
  // together.
  require(context.material_names.size() == context.materials.size());
  require(context.texture_names.size() == context.textures.size());
  require(context.sprite_names.size() == context.sprites.size());
}

void check_issues(NameplateLoadContext& context) {
  for (const Issue& issue : context.report().issues()) {
    require(issue.level == Severity::error);
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
}

// The fixed context; the fixture is owned by `owner`, since the context refers to it.
testing::NameplateContextFixture* make_fixture(
    bool keep_all, std::unique_ptr<testing::NameplateContextFixture>& owner) {
  // The files are held in memory, so the reads need nothing from disk. A read changes the
  // context's lists and issues, which is why callers build a new fixture for each independent
  // read.
  owner = std::make_unique<testing::NameplateContextFixture>(
      keep_all, std::vector<std::string>{},
      std::vector<std::pair<std::string, std::string>>{
          {"sprites/wide.json",
           R"({"colors":{"a":"b"},"rows":["aaaaaaaaa","aaaaaaaaa","aaaaaaaaa","aaaaaaaaa",
              "aaaaaaaaa"]})"},
          {"sprites/three.json", R"({"colors":{"a":"b"},"frames":[["a"],["a"],["a"]]})"},
          {"materials/glow.json", R"({"nodes":[
              {"id":"t","type":"BundleTexture","set":{"texture":"stars"}},
              {"id":"out","type":"Output","in":{"color":"t"}}]})"},
          {"textures/stars.png", kStarsPng}});
  NameplateLoadContext& context = owner->context;
  // The sprites above map their letter "a" to the slot "b", so the slots are added before any
  // sprite is read.
  testing::add_palette_slot(context, "b", 3);
  testing::add_palette_slot(context, "primary", 16);
  context.loop_frames = 600;
  return owner.get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const bool keep_all : {false, true}) {
    // Declared before the context reference, and kept for the whole pass, because the context
    // lives inside the fixture it owns.
    std::unique_ptr<testing::NameplateContextFixture> owner;
    NameplateLoadContext& context = make_fixture(keep_all, owner)->context;
    context.layer_entries.push_back(LayerEntry{.id = "l", .step = 7});
    const std::optional<JsonDocument> document =
        parse_json_limited(text, "layers/l.json", context.report());
    if (!document) continue;
    const JsonValue root = document->root();
    const std::optional<PathSpec> path = read_path_layer(
        context, root, IssueLocation{"layers/l.json", "path"}, 0, kFacingFrameCount);
    // A rejected path is fine; only one that was returned has to be well formed.
    if (path) check_path(*path, kFacingFrameCount);
    check_issues(context);
    // The layer entries below take the root as their object, so other JSON values stop after the
    // path read.
    if (!root.is_object()) continue;
    for (const LayerKind kind :
         {LayerKind::body, LayerKind::sprite, LayerKind::emitter, LayerKind::material}) {
      // A new context for each kind keeps sprites, materials and issues of one read from affecting
      // the next.
      std::unique_ptr<testing::NameplateContextFixture> fresh;
      NameplateLoadContext& layers = make_fixture(keep_all, fresh)->context;
      // Kept in a named variable so that the document outlives the read of the entries that take
      // their objects from it.
      const JsonDocument fixed = testing::parse_document(
          R"([{"kind":"body"},{"kind":"sprite","sprite":"three","path":{"preset":"top"}}])");
      // The fuzzed layer comes last, at index 2, with a body at 0 and a sprite at 1 as possible
      // targets. Trying the same object under each kind also covers files whose members belong to
      // another kind.
      layers.layer_entries = {
          LayerEntry{.id = "plate",
                     .path = "layers/plate.json",
                     .object = fixed.root().at(0),
                     .kind = LayerKind::body},
          LayerEntry{.id = "star",
                     .path = "layers/star.json",
                     .object = fixed.root().at(1),
                     .has_path = true,
                     .kind = LayerKind::sprite},
          LayerEntry{.id = "l", .path = "layers/l.json", .object = root, .step = 7, .kind = kind},
      };
      // One empty slot per entry, since the two lists are matched by index and check_layer
      // requires equal sizes.
      layers.layers.resize(layers.layer_entries.size());
      read_layer_file(layers);
      // The two fixed layers are checked as well, so a fuzzed file that disturbed its neighbours
      // would be caught.
      for (std::size_t i = 0; i < layers.layers.size(); ++i) check_layer(layers, i);
      check_issues(layers);
    }
  }
  return 0;
}
