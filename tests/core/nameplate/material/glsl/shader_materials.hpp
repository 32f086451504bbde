/*
 * Builds a list of named material graphs in memory. Each block fills its own OpGraph, where adding
 * an op returns the slot that later ops take as input, so operands come before their users; the
 * output slot is then set and the graph is copied into the list. Graph-wide settings such as
 * lanes, tone groups, sprites, textures and loop kind are set by hand and have to agree with the
 * numbers in the op values, which index into them. The list is built afresh on each call.
 */
#pragma once
// The materials every dialect's shaders are compiled, linked and rendered with: together they use
// all 60 node kinds, an outline, a coverage, the additive blend, emission, smooth positions, loop
// kinds 0 to 2, 0 to 4 textures, sprites, tones and colours beyond [0, 1]; then the material
// documents of shader_documents.hpp, read and lowered. Free of GoogleTest.
//
// Like a lowered graph, every socket with an implicit source or a constant default is fed by an
// op (the CPU evaluator reads a missing input as zero); the shader's own defaults are covered by
// the expected-text tests.
#include <string>
#include <vector>

#include "../cpu/op_graph.hpp"
#include "shader_documents.hpp"

namespace brisklume::testing {

// The shader dump uses the name as a file stem, so it has to be unique in the list and valid in a
// file name; a second material of the same name would overwrite the files of the first.
struct ShaderMaterial {
  std::string name;
  MaterialGraph graph;
};

// Hand-built graphs come first and the documents last. Throws std::runtime_error when a document
// does not read without issues.
inline std::vector<ShaderMaterial> shader_materials() {
  using enum NodeKind;
  // Fills the unused places of the four inputs of an op.
  constexpr std::uint16_t n = kNoOpSlot;
  constexpr ValueType f = ValueType::scalar;
  constexpr ValueType v2 = ValueType::vec2;
  constexpr ValueType v3 = ValueType::vec3;
  constexpr ValueType v4 = ValueType::vec4;
  constexpr ValueType tone = ValueType::slot;
  std::vector<ShaderMaterial> out;
  // The implicit sources a lowered graph gives unconnected sockets.
  const auto cell = [](OpGraph& g) { return g.add(PixelCell, v2); };
  // Like cell, adds a new op on each call, so a call inside an argument list also makes the graph
  // longer.
  const auto tag = [](OpGraph& g) { return g.add(TagUV, v2); };
  // Joins four float slots into a vec4. Ops nested in the arguments of a call are added in an
  // order C++ leaves open, so their slot numbers may differ between compilers. The links still
  // hold, because slots are passed on by value, but no code here may count on the exact number of
  // such an op.
  const auto colour = [](OpGraph& g, std::uint16_t r, std::uint16_t gr, std::uint16_t b,
                         std::uint16_t a) {
    return g.add(Combine, v4, {r, gr, b, a});
  };

  {  // A single opaque colour.
    OpGraph g;
    g.output(g.constant(v4, {0.2, 0.4, 0.6, 1.0}));
    out.push_back({"solid", g.graph});
  }
  // No ops and no output slot, so the generators must still write a whole shader with nothing to
  // compute.
  out.push_back({"empty", MaterialGraph{}});
  {  // Float arithmetic over the pixel position.
    OpGraph g;
    // Scaled by 0.125, so one unit of sx or sy is 8 pixels and the functions below vary over a
    // small area.
    const std::uint16_t p = g.add(PixelPos, v2);
    const std::uint16_t x = g.add(Component, f, {p, n, n, n}, {0, 0, 0, 0});
    const std::uint16_t y = g.add(Component, f, {p, n, n, n}, {1, 0, 0, 0});
    const std::uint16_t k = g.number(0.125);
    const std::uint16_t sx = g.add(mul, f, {x, k, n, n});
    const std::uint16_t sy = g.add(mul, f, {y, k, n, n});
    const std::uint16_t a = g.add(abs, f, {g.add(sub, f, {sx, sy, n, n}), n, n, n});
    const std::uint16_t fl = g.add(floor, f, {g.add(add, f, {sx, sy, n, n}), n, n, n});
    const std::uint16_t fr = g.add(frac, f, {g.add(div, f, {sx, g.number(3), n, n}), n, n, n});
    const std::uint16_t s = g.add(sin, f, {sx, n, n, n});
    const std::uint16_t c = g.add(cos, f, {sy, n, n, n});
    // The exponent is 0.125 - x / 8, so the value is about 1.13 at x = 0 and falls to the right
    // instead of growing without bound.
    const std::uint16_t e = g.add(exp, f, {g.add(sub, f, {k, sx, n, n}), n, n, n});
    const std::uint16_t m = g.add(mod, f, {fl, g.number(3), n, n});
    const std::uint16_t lo = g.add(min, f, {s, c, n, n});
    const std::uint16_t hi = g.add(max, f, {s, c, n, n});
    // The edge comes first, then the value: 1 where fr is at least 0.5. The other step calls
    // follow the same order.
    const std::uint16_t st = g.add(step, f, {g.number(0.5), fr, n, n});
    const std::uint16_t pw = g.add(pow, f, {fr, g.number(2.5), n, n});
    const std::uint16_t at = g.add(atan2, f, {s, c, n, n});
    // atan2 gives angles from -pi to pi; the clamp brings them into the colour range.
    const std::uint16_t cl = g.add(clamp, f, {at, g.number(0), g.number(1), n});
    const std::uint16_t mx = g.add(mix, f, {lo, hi, fr, n});
    const std::uint16_t sm = g.add(smoothstep, f, {g.number(0.2), g.number(0.8), a, n});
    // The mix of sine and cosine lies in -1 to 1 and the power adds up to 1, so the sum needs the
    // clamp.
    const std::uint16_t r =
        g.add(clamp, f, {g.add(add, f, {mx, pw, n, n}), g.number(0), g.number(1), n});
    const std::uint16_t gr = g.add(mix, f, {cl, sm, st, n});
    const std::uint16_t b = g.add(frac, f, {g.add(add, f, {e, m, n, n}), n, n, n});
    g.output(colour(g, r, gr, b, g.number(1)));
    out.push_back({"float_math", g.graph});
  }
  {  // Vector forms, length, dot and polar; smooth positions.
    OpGraph g;
    const std::uint16_t p = g.add(PixelPos, v2);
    const std::uint16_t q = g.add(mul, v2, {p, g.vec2(0.1, 0.2), n, n});
    // The second divisor is 0, where plain GLSL division has no defined result. This puts the zero
    // case of nDiv into a rendered image.
    const std::uint16_t d = g.add(div, v2, {q, g.vec2(2, 0), n, n});
    const std::uint16_t m = g.add(mod, v2, {q, g.vec2(1, 1), n, n});
    // The mod by 1 keeps the base in 0 to 1, so pow does not get a negative base, which GLSL
    // leaves undefined.
    const std::uint16_t pw = g.add(pow, v2, {m, g.vec2(2, 3), n, n});
    const std::uint16_t at = g.add(atan2, v2, {d, m, n, n});
    const std::uint16_t sm = g.add(smoothstep, v2, {g.vec2(0, 0), g.vec2(1, 1), pw, n});
    const std::uint16_t pol = g.add(polar, v2, {at, n, n, n});
    const std::uint16_t v =
        g.add(Combine, v3,
              {g.add(Component, f, {sm, n, n, n}, {0, 0, 0, 0}),
               g.add(Component, f, {sm, n, n, n}, {1, 0, 0, 0}), g.number(0.5), n});
    // The first value, 3 here and 2 for the dot below, matches the component count of the
    // operands.
    const std::uint16_t len = g.add(length, f, {v, n, n, n}, {3, 0, 0, 0});
    const std::uint16_t dt = g.add(dot, f, {pol, pol, n, n}, {2, 0, 0, 0});
    const std::uint16_t a = g.add(frac, f, {g.add(add, f, {len, dt, n, n}), n, n, n});
    g.output(colour(g, a, g.add(Component, f, {m, n, n, n}, {0, 0, 0, 0}),
                    g.add(Component, f, {v, n, n, n}, {2, 0, 0, 0}), g.number(1)));
    // The only hand-built graph to set this; among the documents doc_textures does.
    g.graph.resolution = 1;
    out.push_back({"vector_math", g.graph});
  }
  {  // Time and lanes, looping every 8 frames.
    OpGraph g;
    // The highest lane read below is 5, so six lanes are needed.
    g.graph.lanes.resize(6);
    const std::uint16_t frame = g.add(Frame, f);
    const std::uint16_t seconds = g.add(SteppedTime, f);
    const std::uint16_t lane = g.add(Param, f, kNoInputs, {5, 0, 0, 0});
    const std::uint16_t expr = g.add(Expr, f, kNoInputs, {1, 0, 0, 0});
    const std::uint16_t size = g.add(AreaSize, v2);
    const std::uint16_t body = g.add(BodyRect, v4);
    // 8 * 0.125 = 1, so the fraction repeats after 8 frames, in step with the loop period set
    // below.
    const std::uint16_t r =
        g.add(frac, f, {g.add(mul, f, {frame, g.number(0.125), n, n}), n, n, n});
    const std::uint16_t gr = g.add(frac, f, {g.add(add, f, {seconds, lane, n, n}), n, n, n});
    const std::uint16_t b = g.add(
        frac, f,
        {g.add(add, f, {expr, g.add(Component, f, {size, n, n, n}, {0, 0, 0, 0}), n, n}), n, n, n});
    const std::uint16_t w = g.add(Component, f, {body, n, n, n}, {2, 0, 0, 0});
    // The right edge of the body is far above -1000, so alpha is 1 while BodyRect still takes part
    // in the result.
    g.output(colour(g, r, gr, b, g.add(step, f, {g.number(-1000), w, n, n})));
    g.graph.loop_kind = 1;
    g.graph.loop_period = 8;
    out.push_back({"time_lanes", g.graph});
  }
  {  // Screen coordinates, changing without a known loop.
    OpGraph g;
    const std::uint16_t s = g.add(ScreenPos, v2);
    const std::uint16_t c = g.add(PixelScreenPos, v2);
    g.output(colour(g, g.add(Component, f, {s, n, n, n}, {0, 0, 0, 0}),
                    g.add(Component, f, {c, n, n, n}, {1, 0, 0, 0}), g.add(Frame, f), g.number(1)));
    // The blue channel is the frame number itself, which does not repeat, so there is no period to
    // set.
    g.graph.loop_kind = 2;
    out.push_back({"screen", g.graph});
  }
  {  // Value noise, fractal noise and hashing.
    OpGraph g;
    const std::uint16_t p = g.add(mul, v2, {g.add(PixelPos, v2), g.vec2(0.25, 0.25), n, n});
    const std::uint16_t a = g.add(Noise, f, {p, n, n, n}, {7, 4, 4, 1});
    // Seed 3, a period of 0 on both axes and 3 octaves; the noise above has a period of 4 by 4
    // instead.
    const std::uint16_t b = g.add(Fbm, f, {p, n, n, n}, {3, 0, 0, 3});
    const std::uint16_t c = g.add(Hash, f, {p, n, n, n}, {11, 0, 0, 0});
    g.output(colour(g, a, b, c, g.number(1)));
    out.push_back({"noise", g.graph});
  }
  {  // Dither, checker, stripes and a gradient, with their implicit inputs.
    OpGraph g;
    const std::uint16_t a = g.add(Bayer, f, {cell(g), n, n, n});
    const std::uint16_t b = g.add(Checker, f, {cell(g), n, n, n}, {3, 0, 0, 0});
    const std::uint16_t c = g.add(Stripes, f, {cell(g), n, n, n}, {5, 2, 1, 2});
    const std::uint16_t d = g.add(Gradient, f, {tag(g), g.vec2(0.1, 0.1), g.vec2(0.9, 0.5), n});
    // Goes from the checker to the stripes along the gradient, so all three patterns show in one
    // image.
    g.output(colour(g, a, g.add(mix, f, {b, c, d, n}), d, g.number(1)));
    out.push_back({"patterns", g.graph});
  }
  {  // Tones: fixed, from numbers, dithered and cycling; shading; an outline.
    OpGraph g;
    // Each tone reference in this graph must name slot 1 or 4, as other slots have no group. Slot
    // 1 gets tone numbers from 0, slot 4 from 16.
    g.graph.tone_groups = {1, 4};
    // 0x43 is slot 4, tone 3, which becomes number 16 + 3 = 19.
    const std::uint16_t fixed = g.add(Slot, tone, kNoInputs, {0x43, 0, 0, 0});
    const std::uint16_t level = g.add(Gradient, f, {tag(g), g.vec2(0, 0), g.vec2(1, 0), n});
    // Six tones of slot 1, so numbers 0 to 5; the dithered op below picks from four tones of slot
    // 4, 16 to 19.
    const std::uint16_t q = g.add(Quantize, tone, {level, n, n, n}, {1, 6, 0, 0});
    const std::uint16_t dq = g.add(DitherQuantize, tone, {level, cell(g), n, n}, {4, 4, 0, 0});
    const std::uint16_t cy = g.add(Cycle, tone, {level, g.add(Frame, f), n, n}, {1, 5, 0, 0});
    const std::uint16_t pick = g.add(Select, tone, {g.add(Bayer, f, {cell(g), n, n, n}), q, dq, n});
    const std::uint16_t as_colour = g.add(Slot, v4, {cy, n, n, n});
    const std::uint16_t light =
        g.add(Lighten, v4, {g.add(Slot, v4, {pick, n, n, n}), g.number(0.25), n, n});
    const std::uint16_t dark = g.add(Darken, v4, {as_colour, g.number(0.5), n, n});
    const std::uint16_t hsv = g.add(Hsv, v4, {level, g.number(0.5), g.number(1), n});
    const std::uint16_t both =
        g.add(mix, v4, {light, dark, g.constant(v4, {0.5, 0.5, 0.5, 0.5}), n});
    const std::uint16_t shaded =
        g.add(Select, v4, {g.add(Checker, f, {cell(g), n, n, n}, {4, 0, 0, 0}), both, hsv, n});
    // Alpha is 0 where the level is under 0.3, which leaves the fixed tone of the max below to
    // fill that part.
    const std::uint16_t alpha =
        g.add(Alpha, v4, {shaded, g.add(step, f, {g.number(0.3), level, n, n}), n, n});
    g.output(g.add(max, v4, {alpha, g.add(Slot, v4, {fixed, n, n, n}), n, n}));
    // Slot 1, tone 2.
    g.graph.outline = 0x12;
    out.push_back({"tones", g.graph});
  }
  {  // A rounded body edge, filled and outer.
    OpGraph g;
    // Each edge reads five lanes in a row, four corners and the outer distance: 0 to 4 for the
    // fill, 5 to 9 for the outer edge.
    g.graph.lanes.resize(10);
    const std::uint16_t fill = g.add(BodyEdge, f, {g.add(PixelPos, v2), n, n, n}, {0, 0, 0, 0});
    const std::uint16_t outer = g.add(BodyEdge, f, {g.add(PixelPos, v2), n, n, n}, {5, 1, 0, 0});
    // step(edge, 0) is 1 where the edge distance is 0 or less, which is the inside of the shape.
    g.output(colour(g, g.add(step, f, {fill, g.number(0), n, n}),
                    g.add(step, f, {outer, g.number(0), n, n}), g.number(0.5), g.number(1)));
    out.push_back({"body_edge", g.graph});
  }
  {  // A sample of a body at an offset position and frame.
    OpGraph g;
    const std::uint16_t offset = g.vec2(2, -1);
    const std::uint16_t shift = g.number(3);
    // Taken after offset and shift, which belong to the caller, and before the first op of the
    // body. Here it is 2.
    const std::uint16_t start = static_cast<std::uint16_t>(g.graph.ops.size());
    const std::uint16_t p = g.add(PixelPos, v2);
    const std::uint16_t body =
        colour(g, g.add(Checker, f, {p, n, n, n}, {2, 0, 0, 0}),
               g.add(frac, f, {g.add(Frame, f), n, n, n}), g.number(0.5), g.number(1));
    // One past the last op of the body: its seven ops take slots 2 to 8, so this is 9. Ops added
    // between the two readings become part of the body.
    const std::uint16_t end = static_cast<std::uint16_t>(g.graph.ops.size());
    // The body is read at the position moved by (2, -1) and 3 frames later, so its own PixelPos
    // and Frame ops must lie inside the region.
    g.output(g.add(SampleAt, v4, {offset, shift, body, n}, {double(start), double(end), 0, 0}));
    out.push_back({"sample_at", g.graph});
  }
  for (const double reduce : {0.0, 1.0, 2.0, 3.0}) {  // Repeats of each reduction.
    OpGraph g;
    const std::uint16_t start = 0;
    const std::uint16_t index = g.add(RepeatIndex, f);
    // Moves the position by the index on both axes, so that each pass hashes another pixel.
    const std::uint16_t p =
        g.add(add, v2, {g.add(PixelPos, v2), g.add(Combine, v2, {index, index, n, n}), n, n});
    const std::uint16_t h = g.add(Hash, f, {p, n, n, n}, {5, 0, 0, 0});
    // Alpha is 0 or 1 depending on the hash, which gives the first-visible reduction, code 3,
    // passes to skip.
    const std::uint16_t body = colour(g, h, g.add(mul, f, {index, g.number(0.25), n, n}),
                                      g.number(0.2), g.add(step, f, {g.number(0.5), h, n, n}));
    const std::uint16_t end = static_cast<std::uint16_t>(g.graph.ops.size());
    const std::uint16_t r =
        g.add(Repeat, v4, {body, n, n, n}, {double(start), double(end), 4, reduce});
    // Takes the reduced colour with alpha 1, so the result also shows where the reduced alpha is
    // 0.
    g.output(g.add(Combine, v4,
                   {g.add(Component, f, {r, n, n, n}, {0, 0, 0, 0}),
                    g.add(Component, f, {r, n, n, n}, {1, 0, 0, 0}),
                    g.add(Component, f, {r, n, n, n}, {2, 0, 0, 0}), g.number(1)}));
    out.push_back({"repeat_" + std::to_string(static_cast<int>(reduce)), g.graph});
  }
  {  // Bodies hoisted whole before their SampleAt and Repeat.
    OpGraph g;
    const std::uint16_t noise = g.add(Noise, f, {g.add(PixelPos, v2), n, n, n}, {7, 0, 0, 1});
    // Region 2 to 2 is empty: the noise is op 1, ahead of the loop, so each of the 4 passes reads
    // the same value. The literal positions depend on the exact order of ops in this block; an op
    // added above means changing them.
    const std::uint16_t summed = g.add(Repeat, f, {noise, n, n, n}, {2, 2, 4, 0});
    const std::uint16_t c = g.constant(v4, {0.25, 0.5, 0.75, 1});
    // Also an empty region: the constant is op 3 and the offset op 4, so the body was computed
    // before the region starts.
    const std::uint16_t moved = g.add(SampleAt, v4, {g.vec2(1, 0), n, c, n}, {4, 4, 0, 0});
    g.output(
        g.add(mul, v4, {moved, g.add(Combine, v4, {summed, summed, summed, g.number(1)}), n, n}));
    out.push_back({"hoisted", g.graph});
  }
  {  // Sprites of tones and literal colours.
    OpGraph g;
    g.graph.tone_groups = {2};
    SpriteSheet sprite;
    sprite.loaded = true;
    sprite.frame_width = 3;
    sprite.frame_height = 2;
    // 0x21 and 0x2F are slot 2, tones 1 and 15, which need the group set above; the middle entry
    // is the literal colour.
    sprite.colors = {0x21, 0x10000000u, 0x2F};
    // A frame has 3 * 2 = 6 cells, each an index into colors. 255 is past the three colours, and
    // the second frame stops after one row, so both an index without a colour and a short frame
    // are covered.
    sprite.frames = {{0, 1, 2, 255, 0, 2}, {2, 2, 0}};
    g.graph.sprites = {sprite, sprite};
    const std::uint16_t at = g.add(mul, v2, {g.add(PixelPos, v2), g.vec2(0.5, 0.5), n, n});
    // Sheet 1 at half the position, so each sprite pixel covers 2 by 2, with the frame counter
    // choosing the frame. The other sprite stays on frame 0.
    const std::uint16_t a = g.add(Sprite, tone, {at, g.add(Frame, f), n, n}, {1, 0, 0, 0});
    const std::uint16_t b = g.add(Sprite, tone, {cell(g), g.number(0), n, n}, {0, 0, 0, 0});
    g.output(g.add(max, v4, {g.add(Slot, v4, {a, n, n, n}), g.add(Slot, v4, {b, n, n, n}), n, n}));
    g.graph.loop_kind = 1;
    // Equal to the number of frames in the sheet.
    g.graph.loop_period = 2;
    out.push_back({"sprites", g.graph});
  }
  for (std::size_t count = 1; count <= 4; ++count) {  // 1 to 4 textures of every kind.
    OpGraph g;
    const std::vector<MaterialTexture> all = {{BundleTextureIndex{0}},
                                              {VanillaTextureId{1}},
                                              {AtlasSpriteName{"minecraft:block/stone"}},
                                              {BundleTextureIndex{1}}};
    // Takes the first count entries, so a smaller list is the start of a larger one and entry
    // numbers keep their meaning.
    g.graph.textures.assign(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
    std::uint16_t sum = g.add(BundleTexture, v4, {tag(g), n, n, n}, {0, 0, 0, 0});
    // Must stay parallel to the list above, since the kind of the op decides how its entry is
    // sampled.
    const NodeKind kinds[] = {BundleTexture, VanillaTexture, AtlasSprite, BundleTexture};
    for (std::size_t e = 1; e < count; ++e) {
      const std::uint16_t uv = g.add(mul, v2, {g.add(TagUV, v2), g.vec2(2, 2), n, n});
      // The max makes each sample part of the output, so a compiler cannot drop a sampler as
      // unused.
      sum = g.add(max, v4, {sum, g.add(kinds[e], v4, {uv, n, n, n}, {double(e), 0, 0, 0}), n, n});
    }
    g.output(sum);
    out.push_back({"textures_" + std::to_string(count), g.graph});
  }
  {  // A coverage, emissive and additive.
    OpGraph g;
    const std::uint16_t c = g.constant(v4, {1, 0.5, 0.25, 0.75});
    g.output(c);
    // Coverage is a slot of its own beside the output colour, so the checker cuts the shape
    // without touching the constant.
    g.graph.coverage = g.add(Checker, f, {cell(g), n, n, n}, {2, 0, 0, 0});
    g.graph.emissive = 1;
    g.graph.blend = 1;
    out.push_back({"coverage_additive", g.graph});
  }
  {  // Emissive alone, with a vec3 Select and a tone outline.
    OpGraph g;
    g.graph.tone_groups = {0};
    const std::uint16_t a = g.constant(v3, {1, 0, 0, 0});
    const std::uint16_t b = g.constant(v3, {0, 0, 1, 0});
    const std::uint16_t s =
        g.add(Select, v3, {g.add(Checker, f, {cell(g), n, n, n}, {2, 0, 0, 0}), a, b, n});
    // The stripes have period 4 and width 1 along x, so alpha is 1 in one column of four.
    g.output(g.add(Combine, v4,
                   {g.add(Component, f, {s, n, n, n}, {0, 0, 0, 0}),
                    g.add(Component, f, {s, n, n, n}, {1, 0, 0, 0}),
                    g.add(Component, f, {s, n, n, n}, {2, 0, 0, 0}),
                    g.add(Stripes, f, {cell(g), n, n, n}, {4, 1, 1, 0})}));
    g.graph.emissive = 1;
    // Slot 0, tone 5. No op here makes a tone, so tone group 0 is set for the outline alone.
    g.graph.outline = 0x05;
    out.push_back({"emissive_outline", g.graph});
  }
  {  // Channels below 0 and above 1, alpha up to 3.5: every target clamps each channel.
    OpGraph g;
    const std::uint16_t p = g.add(PixelPos, v2);
    const std::uint16_t x = g.add(Component, f, {p, n, n, n}, {0, 0, 0, 0});
    const std::uint16_t y = g.add(Component, f, {p, n, n, n}, {1, 0, 0, 0});
    // x * 0.1 - 0.5 is below 0 for x under 5 and above 1 for x over 15.
    const std::uint16_t r =
        g.add(sub, f, {g.add(mul, f, {x, g.number(0.1), n, n}), g.number(0.5), n, n});
    // y * 0.2 - 0.5 leaves the range below y = 2.5 and above y = 7.5.
    const std::uint16_t b =
        g.add(sub, f, {g.add(mul, f, {y, g.number(0.2), n, n}), g.number(0.5), n, n});
    // Passes 1 where x + y is over 10 and reaches 3.5 at x + y = 35.
    const std::uint16_t a = g.add(mul, f, {g.add(add, f, {x, y, n, n}), g.number(0.1), n, n});
    g.output(colour(g, r, g.number(0.25), b, a));
    out.push_back({"overbright", g.graph});
  }
  // Document names share the list with the names above; their doc_ prefix keeps the two sets
  // apart.
  for (const ShaderDocument& document : shader_documents()) {
    out.push_back({document.name, read_shader_document(document)});
  }
  return out;
}

}  // namespace brisklume::testing
