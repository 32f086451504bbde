/*
 * Checks how a plate layout turns into body rectangles, sprite positions, badge boxes, routes,
 * cache entries and frame counts. The helpers build the inputs: one_line goes through the real
 * layout_plate, the layer helpers wrap a body or a sprite with its target, and bundle_of joins
 * layers to three fixed sheets. Several tests then walk a table of cases. The sprite and badge
 * tests call body_layer_rects first, since its result is what they place against or compare.
 * Caches are local to a test, a case or a lambda call, so no cached state passes between tests.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/place/anchor_point.hpp"
#include "nameplate/place/layer_frames.hpp"
#include "nameplate/place/layer_rects.hpp"
#include "nameplate/place/layer_route.hpp"
#include "nameplate/place/layout_cache.hpp"
#include "nameplate/place/sprite_placement.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// A plain one-line plate: the line is (0, 0, width, 8), the name box (name_x, 0, name_x +
// name_width, 8).
PlateLayout one_line(std::int32_t width, std::int32_t name_x, std::int32_t name_width,
                     bool badge = false) {
  PlateInput input;
  input.line_count = 1;
  input.line_width[0] = width;
  input.name_x = name_x;
  input.name_width = name_width;
  input.badge = badge;
  const PlateLayout layout = layout_plate(input);
  // A refused plate is marked kPlateVanilla in its badge field; checking here keeps a bad width
  // from showing up later as a puzzling rectangle mismatch. EXPECT_NE is used because ASSERT_NE
  // cannot stand in a function that returns a value.
  EXPECT_NE(layout.badge, kPlateVanilla);
  return layout;
}

// The frames are left default-made, so a test can rely on their number and on the frame size, but
// not on what they hold.
SpriteSheet sheet_of(std::uint8_t w, std::uint8_t h, std::size_t frames = 1) {
  SpriteSheet sheet;
  sheet.loaded = true;
  sheet.frame_width = w;
  sheet.frame_height = h;
  sheet.frames.resize(frames);
  return sheet;
}

NameplateLayer body_layer(BodyLayer body, LayerTarget of = {}) {
  NameplateLayer layer;
  layer.content = std::move(body);
  layer.of = of;
  return layer;
}

// The sprite inside the layer is the fallback. A breakpoint that fits the name's width can replace
// it, and the first one that fits decides.
NameplateLayer sprite_layer(SpriteLayer sprite, LayerTarget of = {},
                            std::vector<WidthBreakpoint> breakpoints = {}) {
  NameplateLayer layer;
  layer.content = sprite;
  layer.of = of;
  layer.breakpoints = std::move(breakpoints);
  return layer;
}

constexpr LayerTarget kOfName{LayerTargetKind::name, 0};
LayerTarget of_layer(std::uint8_t index) {
  return {LayerTargetKind::body, index};
}

// Layers, badges and path points hold the anchor as a plain byte, so values outside the enum can
// reach the placement code, such as the 200 tried below.
std::uint8_t anchor(Anchor a) {
  return static_cast<std::uint8_t>(a);
}

TEST(LayerPlacement, BodyRectanglesGrowByPaddingAndMinimumWidth) {
  const PlateLayout name_at_10 = one_line(50, 10, 30);  // name box (10, 0, 40, 8)
  // Two pixels on each side and one above and below turn the name box (10, 0, 40, 8) into (8, -1,
  // 42, 9), which is 34 wide.
  const BodyPadding padding{2, 1, 2, 1};
  struct Case {
    const char* what;
    NameplateLayer layer;
    PlateRect expected;
  };
  // Missing width is halved, rounding down on the left: 39 - 34 = 5 adds 2 left and 3 right, so
  // 8..42 becomes 6..45. Art sets a least width in the same way: 20 + 10 + (7 - 2) = 35 against
  // the name's 30 also adds 2 and 3. Mirrored art needs 2 x 20 = 40, and its right value of 99
  // does not count.
  const Case cases[] = {
      {"around the name, padded", body_layer({.padding = padding}, kOfName), {8, -1, 42, 9}},
      {"minimum width 40 widens 34 by 6",
       body_layer({.padding = padding, .min_width = 40}, kOfName),
       {5, -1, 45, 9}},
      {"minimum width 39: the odd pixel goes right",
       body_layer({.padding = padding, .min_width = 39}, kOfName),
       {6, -1, 45, 9}},
      {"inside the default background", body_layer({}), {0, 0, 50, 8}},
      {"art caps and centre widen the body",
       body_layer(
           {.art = {.left = 20, .right = 10, .center = ArtSpan{2, 7}, .mode = BodyArtMode::plain}},
           kOfName),
       {8, 0, 43, 8}},
      {"mirrored art counts its left cap twice",
       body_layer({.art = {.left = 20, .right = 99, .mode = BodyArtMode::mirrored}}, kOfName),
       {5, 0, 45, 8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The target sits on the layer, while padding, minimum width and art sit on the body, so the
    // call below needs both. std::get throws if a case holds another kind of layer.
    const auto& body = std::get<BodyLayer>(c.layer.content);
    EXPECT_EQ(body_layer_rect(c.layer, body, name_at_10), c.expected);
  }
}

TEST(LayerPlacement, AnchorPointsSlideAndMirror) {
  const PlateLayout layout = one_line(50, 10, 30);
  // The odd width of 9 makes the rounding visible: its middle is 4.5.
  const PlateRect rect{0, 0, 9, 8};
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::uint8_t anchor;
    // When false, the fraction is ignored and the point is the middle of its side: the unknown
    // anchor gets y 4 although its fraction is 0.
    bool slide;
    double fraction;
    bool mirrored;
    PlatePoint expected;
  };
  // The slide is floored before it is mirrored: 9 x 0.5 gives 4, and mirrored 9 - 4 = 5. A NaN
  // fraction counts as 0; converting NaN to an integer would be undefined in C++. The name anchors
  // leave the rectangle aside and use the layout's name box, 10..40 at half height, so name_right
  // mirrored lands on x 10.
  const Case cases[] = {
      {"top at 0.5 floors 4.5", anchor(Anchor::top), true, 0.5, false, {4, 0}},
      {"top at 0.5 mirrored slides from the right", anchor(Anchor::top), true, 0.5, true, {5, 0}},
      {"top without a fraction is the centre", anchor(Anchor::top), false, 0.5, false, {4, 0}},
      {"a fraction that is no number moves nothing", anchor(Anchor::top), true, nan, false, {0, 0}},
      {"left slides down, mirrored becomes right", anchor(Anchor::left), true, 0.5, true, {9, 4}},
      {"corners ignore the slide", anchor(Anchor::bottom_right), true, 0.5, false, {9, 8}},
      {"name_right mirrored is the name's left end",
       anchor(Anchor::name_right),
       true,
       0.5,
       true,
       {10, 4}},
      {"name_left at the name line's middle",
       anchor(Anchor::name_left),
       false,
       0.0,
       false,
       {10, 4}},
      {"an unknown anchor acts as right", 200, false, 0.0, false, {9, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(anchor_point(c.anchor, c.slide, c.fraction, c.mirrored, rect, layout), c.expected);
  }
}

// A bundle of the given layers over sheet 0 (6 x 4), sheet 1 (2 x 2) and sheet 2 (3 x 3).
NameplateBundle bundle_of(std::vector<NameplateLayer> layers) {
  NameplateBundle bundle;
  // The three sizes differ, so the size of a resulting box also tells which sheet was picked.
  bundle.sprites = {sheet_of(6, 4), sheet_of(2, 2), sheet_of(3, 3)};
  bundle.layers = std::move(layers);
  return bundle;
}

TEST(LayerPlacement, SpritesHangByPivotsRoutesAndOffsets) {
  const PlateLayout layout = one_line(50, 10, 30);  // text (0, 0, 50, 8)
  struct Case {
    const char* what;
    std::vector<NameplateLayer> layers;  // the last is placed
    // Mirroring swaps left and right for the anchor and the pivot and negates the x offset; the y
    // offset keeps its sign.
    bool mirrored;
    // In the breakpoint cases the name is 30 wide. It fits 0..31, so sheet 2 gives a 3 x 3 box.
    // Where the first fitting breakpoint names no sprite, the layer's own 6 x 4 sprite stays,
    // although the next breakpoint would fit too.
    PlateRect expected;
  };
  // Pivot bottom: the anchor is (25, 0) and the sprite's bottom centre is (3, 4), so its corner is
  // (22, -4). Mirrored: the anchor becomes (50, 0) and the pivot the sprite's top right, which
  // gives x 50 - 6 = 44; the offset of 3 is then taken away for 41, and y becomes 1.
  const Case cases[] = {
      {"pivot bottom puts the bottom centre on the anchor",
       {sprite_layer({.anchor = anchor(Anchor::top), .pivot = anchor(Anchor::bottom)})},
       false,
       {22, -4, 28, 0}},
      {"pivot name_left puts the right middle on the anchor",
       {sprite_layer({.anchor = anchor(Anchor::top), .pivot = anchor(Anchor::name_left)})},
       false,
       {19, -2, 25, 2}},
      {"mirrored: anchor, pivot and offset change sides",
       {sprite_layer({.offset = {3, 1},
                      .anchor = anchor(Anchor::top_left),
                      .pivot = anchor(Anchor::top_left)})},
       true,
       {41, 1, 47, 5}},
      {"a narrow name picks the breakpoint's sprite",
       {sprite_layer({.anchor = anchor(Anchor::top_left)}, {},
                     {{.min = 0, .max = 31, .sprite = 2}, {.min = 31, .sprite = 1}})},
       false,
       {0, 0, 3, 3}},
      {"a breakpoint without a sprite keeps the layer's",
       {sprite_layer({.anchor = anchor(Anchor::top_left)}, {},
                     {{.min = 20}, {.min = 0, .sprite = 1}})},
       false,
       {0, 0, 6, 4}},
      {"following a body from outside, nearest to the anchor",
       {body_layer({}, kOfName),
        sprite_layer({.sprite = 1, .follow = 0, .anchor = anchor(Anchor::top)}, of_layer(0))},
       false,
       {24, -2, 26, 0}},
      {"hanging from another sprite's box",
       {sprite_layer({.anchor = anchor(Anchor::top), .pivot = anchor(Anchor::bottom)}),
        sprite_layer({.sprite = 1, .anchor = anchor(Anchor::top_right)}, of_layer(0))},
       false,
       {28, -4, 30, -2}},
      {"anchored to itself: the text rectangle after 32 levels",
       {sprite_layer({.sprite = 1, .offset = {1, 0}, .anchor = anchor(Anchor::top_left)},
                     of_layer(0))},
       false,
       {33, 0, 35, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const NameplateBundle bundle = bundle_of(c.layers);
    const std::size_t last = bundle.layers.size() - 1;
    const NameplateLayer& layer = bundle.layers[last];
    RouteCache routes;
    const BodyRects rects = body_layer_rects(bundle, layout, 0, routes);
    // A chain of targets is followed for 32 levels and then ends at the text rectangle, which is
    // what stops the layer anchored to itself. Those 32 levels and the layer's own placement each
    // add the offset of 1, so x becomes 33.
    const PlatePoint direct = sprite_layer_box(bundle, rects, last, layer, c.mirrored);
    // This call takes the route cache and the one above does not. They must agree, or a sprite
    // would move depending on which of them placed it.
    const PlatePoint cached =
        placed_sprite_position(bundle, rects, routes, last, layer, c.mirrored);
    EXPECT_EQ(direct, (PlatePoint{c.expected.x0, c.expected.y0}));
    EXPECT_EQ(cached, direct);
    // sprite_box has no mirrored argument and starts from the layout instead of the rectangles, so
    // it is compared in the unmirrored cases only. It also covers the right and bottom edges,
    // which the two points above leave out.
    if (!c.mirrored) {
      EXPECT_EQ(sprite_box(bundle, last, layer, layout, 0), c.expected);
    }
  }
}

TEST(LayerPlacement, BadgesHangFromTheirTargetOrKeepTheLayoutsBox) {
  // On the name box (0, 0, 30, 8) the anchor (30, 0) plus the offset is (31, -1). The 9 x 8 badge
  // is centred there with both halves rounded down to 4, which gives (27, -5, 36, 3).
  BadgeStyle placed{
      .placement = BadgePlacement::placed, .offset = {1, -1}, .anchor = anchor(Anchor::top_right)};
  // The layout's own box starts 11 left of the name, at 0 - 11 = -11, and is 9 wide. The box is
  // filled in even when the badge is not shown, as the carried case expects.
  BadgeStyle reserved{.placement = BadgePlacement::reserve};
  BadgeStyle carried{.placement = BadgePlacement::carried};
  // The badge rides the outline of layer 0 like a 9 x 8 sprite. The anchor is (15, 0); corners at
  // x 10 and x 11 put its centre at 14.5 and 15.5, equally near, and the earlier route point wins.
  BadgeStyle riding{.placement = BadgePlacement::placed,
                    .of = 0,
                    .follow = BadgeFollow::line,
                    .anchor = anchor(Anchor::top)};
  struct Case {
    const char* what;
    BadgeStyle bundle_badge;
    std::vector<BadgeStyle> variant_badges;
    // An index past the end of variant_badges is allowed and falls back to the bundle's badge.
    std::uint16_t variant;
    bool layout_badge;
    BadgeBox expected;
  };
  // The name is the whole line: the text rectangle is the name box (0, 0, 30, 8).
  const Case cases[] = {
      {"top_right of the name box, moved by the offset",
       placed,
       {},
       0,
       false,
       {true, {27, -5, 36, 3}}},
      {"reserved: the layout's badge box", reserved, {}, 0, true, {true, {-11, 0, -2, 8}}},
      {"carried without a badge in the layout", carried, {}, 0, false, {false, {-11, 0, -2, 8}}},
      {"the variant's badge", reserved, {placed}, 0, false, {true, {27, -5, 36, 3}}},
      {"past the variants: the bundle's badge",
       reserved,
       {placed},
       3,
       true,
       {true, {-11, 0, -2, 8}}},
      {"riding the body's outline: the first of two equally near pixels",
       riding,
       {},
       0,
       false,
       {true, {10, -4, 19, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Layer 0 has to be a body here, because the riding badge names it as its target.
    NameplateBundle bundle = bundle_of({body_layer({}, kOfName)});
    bundle.badge = c.bundle_badge;
    for (const BadgeStyle& style : c.variant_badges) bundle.variants.push_back({.badge = style});
    RouteCache routes;
    const BodyRects rects =
        body_layer_rects(bundle, one_line(30, 0, 30, c.layout_badge), c.variant, routes);
    EXPECT_EQ(rects.badge_shown, c.expected.shown);
    EXPECT_EQ(rects.badge, c.expected.box);
  }
}

TEST(LayerPlacement, BodyLayerRectsFillEveryField) {
  NameplateBundle bundle = bundle_of({body_layer({.padding = {1, 1, 1, 1}}, kOfName),
                                      sprite_layer({}, kOfName), sprite_layer({}, of_layer(0))});
  PlateInput input;
  input.line_count = 2;
  input.line_width = {40, 60, 0};
  input.name_x = 5;
  input.name_width = 20;
  input.display = true;
  input.badge = true;
  const PlateLayout layout = layout_plate(input);  // left-aligned: lines from x 11, badge at 0
  RouteCache routes;
  const BodyRects rects = body_layer_rects(bundle, layout, 0, routes);
  EXPECT_EQ(rects.text, (PlateRect{0, 0, 71, 18})) << "both lines and the badge box";
  EXPECT_EQ(rects.name, (PlateRect{16, 0, 36, 8}));
  // This is the layout's background, (-1, -1, 71, 19), grown by 32 on each side.
  EXPECT_EQ(rects.canvas, (PlateRect{-33, -33, 103, 51}));
  // There is one entry per layer, so the index matches the layer's; the two sprites keep an empty
  // entry.
  EXPECT_EQ(rects.body, (std::vector<LayerBody>{{true, {15, -1, 37, 9}}, {}, {}}));
  // For the body the area is its own rectangle, and for a sprite it is the rectangle of its
  // target: the name for layer 1, body 0 for layer 2.
  EXPECT_EQ(rects.area, (std::vector<PlateRect>{{15, -1, 37, 9}, {16, 0, 36, 8}, {15, -1, 37, 9}}));
  // Index 7 is past the three layers and falls back to the text rectangle.
  EXPECT_EQ(layer_area(rects, 7), rects.text);
  EXPECT_TRUE(plate_layout_equal(rects.layout, layout));
}

TEST(LayerPlacement, LayoutCacheFindsRefreshesAndEvictsTheOldest) {
  const NameplateBundle bundle = bundle_of({body_layer({}, kOfName)});
  LayoutCache cache;
  RouteCache routes;
  // Only name_x changes, which is enough to make each layout a key of its own.
  const auto key_of = [](std::int32_t name_x) {
    return LayoutKey{one_line(100, name_x, 10), 0, 0};
  };
  // The stamps run from 10 to 265 in slot order and fill all 256 entries. The call returns the
  // slot, not the id.
  for (std::int32_t i = 0; i < 256; ++i) {
    EXPECT_EQ(layout_cache_entry(cache, bundle, routes, key_of(i), 10 + i), std::size_t(i));
  }
  // A hit refreshes the stamp and keeps the id.
  EXPECT_EQ(layout_cache_entry(cache, bundle, routes, key_of(0), 500), 0u);
  // With 500, slot 0 is now the newest. That leaves slot 1, stamped 11, as the oldest, which
  // decides the eviction below.
  EXPECT_EQ(cache.entries[0].stamp, 500u);
  EXPECT_EQ(cache.entries[0].id, 1u);
  EXPECT_EQ(cache.entries[0].rects.body[0].rect, (PlateRect{0, 0, 10, 8}));
  // The width bucket and the variant are part of the key: the 257th distinct key evicts the
  // oldest stamp, key 1's, in place.
  LayoutKey other_bucket = key_of(0);
  other_bucket.width_bucket = 1;
  EXPECT_EQ(layout_cache_entry(cache, bundle, routes, other_bucket, 501), 1u);
  EXPECT_EQ(cache.entries.size(), kLayoutCacheEntries);
  // Ids count the entries built, starting at 1, and do not restart when a slot is reused, so the
  // id tells the new content of slot 1 from the old.
  EXPECT_EQ(cache.entries[1].id, 257u);
  EXPECT_EQ(cache.entries[1].key.width_bucket, 1);
  // Bucket 0 of the same layout still hits slot 0: the two buckets live side by side.
  EXPECT_EQ(layout_cache_entry(cache, bundle, routes, key_of(0), 502), 0u);
  EXPECT_TRUE(cache.entries[1].backdrops.empty());
}

TEST(LayerPlacement, LayoutHashesFollowGeometryAndMaskTargets) {
  const PlateLayout layout = one_line(50, 10, 30);
  const auto hashes_of = [&](std::vector<NameplateLayer> layers, std::uint16_t variant,
                             bool hide_first) {
    NameplateBundle bundle = bundle_of(std::move(layers));
    // Variant v selects flag v below, so both flags have to exist.
    bundle.flags.resize(2);
    for (int v = 0; v < 2; ++v) {
      NameplateVariant variant_record;
      for (std::size_t i = 0; i < bundle.layers.size(); ++i) {
        // Each entry is {shown, layer}; here every layer is shown as itself.
        variant_record.layers.push_back({1, static_cast<std::uint8_t>(i)});
      }
      // Variant 1 alone can hide its first layer, so hide_first makes no difference to a call that
      // asks for variant 0.
      if (v == 1 && hide_first) variant_record.layers[0].shown = 0;
      variant_record.flag = static_cast<std::uint16_t>(v);
      bundle.variants.push_back(variant_record);
    }
    LayoutCache cache;
    RouteCache routes;
    // The key holds the layout, variant and bucket but not the bundle, so a shared cache would
    // return hashes of an earlier bundle. The lambda's plain return type makes a copy, which lets
    // the hashes outlive the local cache.
    return cache.entries[layout_cache_entry(cache, bundle, routes, {layout, variant, 0}, 1)]
        .layer_hashes;
  };
  const auto masked = [](std::uint8_t mode, std::uint8_t target) {
    NameplateLayer layer = sprite_layer({});
    layer.mask = {mode, target};
    return layer;
  };
  const NameplateLayer flag_body = body_layer({.fill = FillRef::make(FillKind::flag)}, kOfName);
  const NameplateLayer plain_body = body_layer({}, kOfName);

  const auto shown = hashes_of({flag_body, masked(0, 0)}, 1, false);
  const auto hidden = hashes_of({flag_body, masked(0, 0)}, 1, true);
  // Target 9 does not exist in a bundle of two layers.
  const auto missing = hashes_of({flag_body, masked(0, 9)}, 1, false);
  EXPECT_NE(hidden[1], shown[1]);
  EXPECT_EQ(hidden[1], missing[1]) << "a hidden target mixes the same none value as a missing one";
  EXPECT_EQ(hidden[0], shown[0]) << "only the masked layer's hash changes";

  // The flag in effect counts for a flag fill, and for a mask of kind 0 only.
  EXPECT_NE(hashes_of({flag_body}, 0, false)[0], hashes_of({flag_body}, 1, false)[0]);
  // The two variants differ in number and in flag, yet the hash stays the same, so neither is
  // mixed in for a body without a flag fill.
  EXPECT_EQ(hashes_of({plain_body}, 0, false)[0], hashes_of({plain_body}, 1, false)[0]);
  // shown was made with variant 1, so the flag is the only difference: a change in the target's
  // fill must reach the sprite that is masked by it.
  EXPECT_NE(hashes_of({flag_body, masked(0, 0)}, 0, false)[1], shown[1]);
  EXPECT_EQ(hashes_of({flag_body, masked(1, 0)}, 0, false)[1],
            hashes_of({flag_body, masked(1, 0)}, 1, false)[1]);
  // Masks the compositor applies leave the hash alone.
  EXPECT_EQ(hashes_of({flag_body, masked(2, 0)}, 0, false)[1],
            hashes_of({flag_body, masked(kNoMask, 0)}, 0, false)[1]);
  // The geometry counts: a sprite moved by its offset hashes differently.
  EXPECT_NE(hashes_of({sprite_layer({.offset = {1, 0}})}, 0, false)[0],
            hashes_of({sprite_layer({})}, 0, false)[0]);
}

TEST(LayerPlacement, FrameCountsOfLayersAndMaskCycles) {
  NameplateBundle bundle;
  bundle.sprites = {sheet_of(4, 4, 3), sheet_of(4, 4, 5), sheet_of(4, 4, 2), sheet_of(4, 4, 4)};
  EmitterLayer sparks;
  // Index 9 has no sheet and adds nothing, which leaves 3 + 5 = 8 frames.
  sparks.sprites = {0, 1, 9};
  NameplateLayer emitter;
  emitter.content = sparks;
  NameplateLayer empty_emitter;
  empty_emitter.content = EmitterLayer{};
  NameplateLayer material;
  material.content = MaterialLayer{};
  bundle.layers = {
      body_layer({}),
      sprite_layer({.sprite = 0}, {}, {{.min = 0, .sprite = 1}}),  // 3 and 5
      sprite_layer({.sprite = 3}, {}, {{.min = 0, .sprite = 2}}),  // 4 and 2
      sprite_layer({.sprite = 0}, {}, {{.min = 0}}),               // 3 alone
      sprite_layer({.sprite = 40}),                                // no sheet
      emitter,
      empty_emitter,
      material,
  };
  // The sprites of breakpoints are alternatives, so a sprite layer takes the longest, while an
  // emitter adds its sheets up. A sprite or emitter without a usable sheet still counts 1; a
  // material counts 0.
  const std::uint32_t expected[] = {1, 5, 4, 3, 1, 8, 1, 0};
  for (std::size_t i = 0; i < bundle.layers.size(); ++i) {
    EXPECT_EQ(layer_frame_count(bundle, i), expected[i]) << "layer " << i;
  }
  // An index just past the last layer gives 0.
  EXPECT_EQ(layer_frame_count(bundle, 8), 0u);

  NameplateVariant swapped;  // shows layer 1 in the place of layer 3
  for (std::uint8_t i = 0; i < 8; ++i) swapped.layers.push_back({1, i});
  swapped.layers[3].layer = 1;
  NameplateVariant hiding = swapped;  // hides it instead: it does not count
  // The hidden entry names the emitter with its 8 frames, so counting it by mistake would change
  // the 3 expected below.
  hiding.layers[3] = {0, 5};
  bundle.variants = {hiding};
  EXPECT_EQ(layer_cycle_frames(bundle, 0, 3), 3u);
  bundle.variants.push_back(swapped);
  // The longer of the two counts, 3 and 5, is the result, not their common multiple 15.
  EXPECT_EQ(layer_cycle_frames(bundle, 0, 3), 5u);
  // Kind 0 gives 5 for this layer, while these kinds give 1 whatever the target's frames are.
  for (const std::uint8_t kind : {1, 2, 255}) EXPECT_EQ(layer_cycle_frames(bundle, kind, 3), 1u);
  EXPECT_EQ(layer_cycle_frames(bundle, 0, 7), 1u) << "a material cycles once";
}

TEST(LayerRoutes, PointsAndPresetsOverTheAnchorRectangle) {
  const PlateLayout layout = one_line(50, 10, 30);
  const PlateRect rect{0, 0, 50, 8};
  const auto points_path = [](std::vector<PathPoint> points) {
    return PathSpec{.route = std::move(points)};
  };
  // The way from (10, 4) to (50 + 1, 0 - 1) is 41 steps across and 5 up. The longer axis sets the
  // number of steps, so there are 42 points with both ends, and the segment ends are indices 0 and
  // 41.
  const Route two = layer_route(
      points_path({{.anchor = anchor(Anchor::name_left)},
                   {.anchor = anchor(Anchor::top_right), .offset_x = 1, .offset_y = -1}}),
      rect, layout, nullptr, 4, 4);
  ASSERT_EQ(two.points.size(), 42u);
  EXPECT_EQ(two.points.front(), (RoutePoint{10, 4}));
  EXPECT_EQ(two.points.back(), (RoutePoint{51, -1}));
  EXPECT_EQ(two.segment_ends, (std::vector<std::uint32_t>{0, 41}));
  EXPECT_FALSE(two.closed);
  // A route through points does not take over the 4 x 4 sprite size it was given.
  EXPECT_EQ(two.sprite_w, 0);

  // No points give an empty route; a single one gives just itself, here (0 + 2, 8).
  EXPECT_EQ(layer_route(points_path({}), rect, layout, nullptr, 4, 4), Route{});
  EXPECT_EQ(layer_route(points_path({{.anchor = anchor(Anchor::bottom_left), .offset_x = 2}}), rect,
                        layout, nullptr, 4, 4),
            point_route({2, 8}));

  BodyLayer body{.corners = {3, 3, 3, 3}};
  body.rings.resize(2);
  BodyLayer art_body = body;
  art_body.art.mode = BodyArtMode::plain;
  struct PresetCase {
    const char* what;
    PathFollow follow;
    const BodyLayer* body;
    RouteKey key;
  };
  // Each case writes out the key that layer_route should arrive at, and compute_route turns it
  // into the expected route. This pins down which facts of the path, rectangle and body count.
  const RouteKey base{.x0 = 0, .y0 = 0, .x1 = 50, .y1 = 8, .edge = kRouteEdgeBottom};
  const auto key_with = [&](auto change) {
    RouteKey key = base;
    change(key);
    return key;
  };
  const PresetCase presets[] = {
      {"no follow: the rectangle alone", PathFollow::none, &body, base},
      {"a follow takes the size, rings and corners", PathFollow::line, &body,
       key_with([](RouteKey& k) {
         k.follow = 1;
         k.sprite_w = k.sprite_h = 4;
         k.rings = 2;
         // Four corner radii of 3, packed one to a byte.
         k.corners = 0x03030303;
       })},
      {"a body with art has no corners", PathFollow::inside, &art_body, key_with([](RouteKey& k) {
         k.follow = 2;
         k.sprite_w = k.sprite_h = 4;
         k.rings = 2;
       })},
  };
  for (const PresetCase& c : presets) {
    SCOPED_TRACE(c.what);
    const PathSpec path{.route = PathPreset::bottom, .follow = c.follow};
    EXPECT_EQ(layer_route(path, rect, layout, c.body, 4, 4), compute_route(c.key));
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
