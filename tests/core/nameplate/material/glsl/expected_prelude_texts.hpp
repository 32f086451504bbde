/*
 * Holds the expected text of each shader prelude function, one table for the GLSL dialects and one
 * for sksl, both indexed by the same prelude id from 0 to 30. An id therefore has to keep its
 * position in both tables, and an empty string holds the place of an id that has no sksl text. The
 * functions call one another, and a callee has a lower id than its caller, so texts written out in
 * id order declare each function before its use. The strings are exact to the space and newline.
 */
#pragma once
// Expected prelude function texts (without vector forms), transcribed line by line, for one tone
// group (T = 16): every id for the GLSL dialects and for sksl.
#include <array>
#include <string_view>

namespace brisklume::testing {

// nWrap divides non-negative numbers even for negative x: for x = -5, p = 4 it gets q = -(4 / 4) -
// 1 = -2 and returns -5 + 8 = 3. A period of 0 or less returns x, so the pattern does not repeat.
// nHash keeps 24 bits and divides by 2 to the 24th, giving a value from 0 up to but not including
// 1. nFbm doubles the period along with p, so octaves repeat over the same area; zero octaves give
// 0. Entry 30 also declares two globals, which must be set before nScreen is called.
inline constexpr std::array<std::string_view, 31> kGlslPreludeTexts = {
    // 0
    "int nWrap(int x, int p) {\n"
    "    if (p <= 0) {\n"
    "        return x;\n"
    "    }\n"
    "    int q = x >= 0 ? x / p : -((-x - 1) / p) - 1;\n"
    "    return x - p * q;\n"
    "}\n",
    // 1
    "float nDiv(float a, float b) {\n"
    "    return b == 0.0 ? 0.0 : a / b;\n"
    "}\n",
    // 2
    "float nMod(float a, float b) {\n"
    "    return b == 0.0 ? 0.0 : a - b * floor(a / b);\n"
    "}\n",
    // 3
    "float nPow(float a, float b) {\n"
    "    return a > 0.0 ? pow(a, b) : 0.0;\n"
    "}\n",
    // 4
    "float nAtan2(float y, float x) {\n"
    "    return x == 0.0 && y == 0.0 ? 0.0 : atan(y, x);\n"
    "}\n",
    // 5
    "float nClamp(float x, float lo, float hi) {\n"
    "    return min(max(x, lo), hi);\n"
    "}\n"
    "vec2 nClamp(vec2 x, vec2 lo, vec2 hi) {\n"
    "    return min(max(x, lo), hi);\n"
    "}\n"
    "vec3 nClamp(vec3 x, vec3 lo, vec3 hi) {\n"
    "    return min(max(x, lo), hi);\n"
    "}\n"
    "vec4 nClamp(vec4 x, vec4 lo, vec4 hi) {\n"
    "    return min(max(x, lo), hi);\n"
    "}\n",
    // 6
    "float nMix(float a, float b, float t) {\n"
    "    return a * (1.0 - t) + b * t;\n"
    "}\n"
    "vec2 nMix(vec2 a, vec2 b, vec2 t) {\n"
    "    return a * (1.0 - t) + b * t;\n"
    "}\n"
    "vec3 nMix(vec3 a, vec3 b, vec3 t) {\n"
    "    return a * (1.0 - t) + b * t;\n"
    "}\n"
    "vec4 nMix(vec4 a, vec4 b, vec4 t) {\n"
    "    return a * (1.0 - t) + b * t;\n"
    "}\n",
    // 7
    "float nSmooth(float e0, float e1, float x) {\n"
    "    float t = nClamp(nDiv(x - e0, e1 - e0), 0.0, 1.0);\n"
    "    return t * t * (3.0 - 2.0 * t);\n"
    "}\n",
    // 8
    "mat2 nInverse(mat2 m) {\n"
    "    float d = m[0][0] * m[1][1] - m[0][1] * m[1][0];\n"
    "    return d == 0.0 ? mat2(0.0) : mat2(m[1][1], -m[0][1], -m[1][0], m[0][0]) / d;\n"
    "}\n",
    // 9
    "float nHash(ivec2 p, int seed) {\n"
    "    uint h = uint(p.x) * 0x27D4EB2Du ^ uint(p.y) * 0x165667B1u ^ uint(seed) * 0x5BD1E995u;\n"
    "    h ^= h >> 15u;\n"
    "    h *= 0x2C1B3C6Du;\n"
    "    h ^= h >> 12u;\n"
    "    h *= 0x297A2D39u;\n"
    "    h ^= h >> 15u;\n"
    "    return float(h >> 8u) / 16777216.0;\n"
    "}\n"
    "float nHashAt(vec2 p, int seed) {\n"
    "    return nHash(ivec2(floor(p)), seed);\n"
    "}\n",
    // 10
    "float nNoise(vec2 p, ivec2 period, int seed) {\n"
    "    vec2 cell = floor(p);\n"
    "    vec2 f = p - cell;\n"
    "    f = f * f * (3.0 - 2.0 * f);\n"
    "    int x0 = nWrap(int(cell.x), period.x);\n"
    "    int x1 = nWrap(int(cell.x) + 1, period.x);\n"
    "    int y0 = nWrap(int(cell.y), period.y);\n"
    "    int y1 = nWrap(int(cell.y) + 1, period.y);\n"
    "    float top = nMix(nHash(ivec2(x0, y0), seed), nHash(ivec2(x1, y0), seed), f.x);\n"
    "    float bottom = nMix(nHash(ivec2(x0, y1), seed), nHash(ivec2(x1, y1), seed), f.x);\n"
    "    return nMix(top, bottom, f.y);\n"
    "}\n",
    // 11
    "float nFbm(vec2 p, int octaves, ivec2 period, int seed) {\n"
    "    float sum = 0.0;\n"
    "    float weight = 1.0;\n"
    "    float total = 0.0;\n"
    "    for (int i = 0; i < octaves; i++) {\n"
    "        sum += nNoise(p, period, seed + i) * weight;\n"
    "        total += weight;\n"
    "        p *= 2.0;\n"
    "        period *= 2;\n"
    "        weight *= 0.5;\n"
    "    }\n"
    "    return total == 0.0 ? 0.0 : sum / total;\n"
    "}\n",
    // 12
    "const int N_BAYER[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);\n"
    "float nBayer(vec2 p) {\n"
    "    ivec2 c = ivec2(floor(p));\n"
    "    return float(N_BAYER[nWrap(c.y, 4) * 4 + nWrap(c.x, 4)]) / 16.0;\n"
    "}\n",
    // 13
    "float nChecker(vec2 p, int size) {\n"
    "    float s = float(size);\n"
    "    return float(nWrap(int(floor(p.x / s)) + int(floor(p.y / s)), 2));\n"
    "}\n",
    // 14
    "float nStripes(vec2 p, int period, int width, ivec2 d) {\n"
    "    int t = nWrap(int(floor(p.x)) * d.x + int(floor(p.y)) * d.y, period);\n"
    "    return t < width ? 1.0 : 0.0;\n"
    "}\n",
    // 15
    "float nGradient(vec2 p, vec2 a, vec2 b) {\n"
    "    vec2 d = b - a;\n"
    "    return nClamp(nDiv(dot(p - a, d), dot(d, d)), 0.0, 1.0);\n"
    "}\n",
    // 16
    "float nBodyEdge(vec2 p, vec2 size, vec4 radii) {\n"
    "    vec2 c = p - 0.5 * size;\n"
    "    float r = c.x < 0.0 ? (c.y < 0.0 ? radii.x : radii.w) : (c.y < 0.0 ? radii.y : radii.z);\n"
    "    vec2 q = abs(c) - 0.5 * size + r;\n"
    "    return min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - r;\n"
    "}\n",
    // 17
    "vec4 nTone(int ref) {\n"
    "    return ref < 0 || ref >= 16 ? vec4(0.0) : NameplateTones[ref];\n"
    "}\n",
    // 18
    "int nQuantize(float level, int base, int count) {\n"
    "    float top = float(count - 1);\n"
    "    return base + int(clamp(floor(level * top + 0.5), 0.0, top));\n"
    "}\n",
    // 19
    "int nDither(float level, vec2 p, int base, int count) {\n"
    "    float top = float(count - 1);\n"
    "    return base + int(clamp(floor(level * top + nBayer(p)), 0.0, top));\n"
    "}\n",
    // 20
    "int nCycle(float index, float shift, int base, int count) {\n"
    "    return base + nWrap(int(floor(index)) + int(floor(shift)), count);\n"
    "}\n",
    // 21
    "vec4 nHsv(float h, float s, float v) {\n"
    "    float h6 = (h - floor(h)) * 6.0;\n"
    "    float sector = floor(h6);\n"
    "    float f = h6 - sector;\n"
    "    float p = v * (1.0 - s);\n"
    "    float q = v * (1.0 - s * f);\n"
    "    float t = v * (1.0 - s * (1.0 - f));\n"
    "    int i = nWrap(int(sector), 6);\n"
    "    vec3 c = i == 0 ? vec3(v, t, p) : i == 1 ? vec3(q, v, p) : i == 2 ? vec3(p, v, t)\n"
    "        : i == 3 ? vec3(p, q, v) : i == 4 ? vec3(t, p, v) : vec3(v, p, q);\n"
    "    return vec4(c, 1.0);\n"
    "}\n",
    // 22
    "vec4 nLighten(vec4 c, float a) {\n"
    "    return vec4(c.rgb + (1.0 - c.rgb) * a, c.a);\n"
    "}\n",
    // 23
    "vec4 nDarken(vec4 c, float a) {\n"
    "    return vec4(c.rgb * (1.0 - a), c.a);\n"
    "}\n",
    // 24
    "vec4 nAlpha(vec4 c, float a) {\n"
    "    return vec4(c.rgb, c.a * a);\n"
    "}\n",
    // 25
    "vec2 nPolar(vec2 v) {\n"
    "    return vec2(length(v), nAtan2(v.y, v.x));\n"
    "}\n",
    // 26
    "vec4 nSample(sampler2D s, vec2 uv) {\n"
    "    ivec2 size = textureSize(s, 0);\n"
    "    ivec2 t = ivec2(floor(uv * vec2(size)));\n"
    "    return texelFetch(s, ivec2(nWrap(t.x, size.x), nWrap(t.y, size.y)), 0);\n"
    "}\n",
    // 27
    "vec4 nAtlas(sampler2D s, vec4 rect, vec2 uv) {\n"
    "    ivec2 size = ivec2(rect.zw);\n"
    "    ivec2 t = ivec2(floor(uv * rect.zw));\n"
    "    return texelFetch(s, ivec2(rect.xy) + ivec2(nWrap(t.x, size.x), nWrap(t.y, size.y)), 0);\n"
    "}\n",
    // 28
    "vec2 nTagUv(vec2 p) {\n"
    "    return (p - NameplateArea.xy) / (NameplateArea.zw - NameplateArea.xy);\n"
    "}\n",
    // 29
    "float nSeconds(float frame) {\n"
    "    return nDiv(frame * float(NameplateClock.w), float(NameplateClock.z));\n"
    "}\n",
    // 30
    "mat2 nScreenJ;\n"
    "vec2 nFrag;\n"
    "vec2 nScreen(vec2 p) {\n"
    "    return (gl_FragCoord.xy + nScreenJ * (p - nFrag)) / ScreenSize;\n"
    "}\n",
};

// Here nWrap divides in floats, so the two corrections bring back a remainder that rounding left
// just outside 0 to p - 1. nBayer computes the GLSL table's entries: cell (2, 1) has a = (0, 1)
// and b = (1, 0), giving 8 + 4 + 2 = 14, as in N_BAYER[6]. nTone indexes the array by the loop
// counter, and a ref that matches no i falls through to transparent black. Ids 8 to 11, 26 and 27
// are empty; nScreen needs no inverse here because it multiplies by a matrix uniform.
inline constexpr std::array<std::string_view, 31> kSkslPreludeTexts = {
    // 0
    "int nWrap(int x, int p) {\n"
    "    if (p <= 0) {\n"
    "        return x;\n"
    "    }\n"
    "    int r = x - p * int(floor(float(x) / float(p)));\n"
    "    if (r < 0) {\n"
    "        r += p;\n"
    "    }\n"
    "    if (r >= p) {\n"
    "        r -= p;\n"
    "    }\n"
    "    return r;\n"
    "}\n",
    // 1
    "float nDiv(float a, float b) {\n"
    "    return b == 0.0 ? 0.0 : a / b;\n"
    "}\n",
    // 2
    "float nMod(float a, float b) {\n"
    "    return b == 0.0 ? 0.0 : a - b * floor(a / b);\n"
    "}\n",
    // 3
    "float nPow(float a, float b) {\n"
    "    return a > 0.0 ? pow(a, b) : 0.0;\n"
    "}\n",
    // 4
    "float nAtan2(float y, float x) {\n"
    "    return x == 0.0 && y == 0.0 ? 0.0 : atan(y, x);\n"
    "}\n",
    // 5
    "float nClamp(float x, float lo, float hi) {\n"
    "    return min(max(x, lo), hi);\n"
    "}\n"
    "vec2 nClamp(vec2 x, vec2 lo, vec2 hi) {\n"
    "    return min(max(x, lo), hi);\n"
    "}\n"
    "vec3 nClamp(vec3 x, vec3 lo, vec3 hi) {\n"
    "    return min(max(x, lo), hi);\n"
    "}\n"
    "vec4 nClamp(vec4 x, vec4 lo, vec4 hi) {\n"
    "    return min(max(x, lo), hi);\n"
    "}\n",
    // 6
    "float nMix(float a, float b, float t) {\n"
    "    return a * (1.0 - t) + b * t;\n"
    "}\n"
    "vec2 nMix(vec2 a, vec2 b, vec2 t) {\n"
    "    return a * (1.0 - t) + b * t;\n"
    "}\n"
    "vec3 nMix(vec3 a, vec3 b, vec3 t) {\n"
    "    return a * (1.0 - t) + b * t;\n"
    "}\n"
    "vec4 nMix(vec4 a, vec4 b, vec4 t) {\n"
    "    return a * (1.0 - t) + b * t;\n"
    "}\n",
    // 7
    "float nSmooth(float e0, float e1, float x) {\n"
    "    float t = nClamp(nDiv(x - e0, e1 - e0), 0.0, 1.0);\n"
    "    return t * t * (3.0 - 2.0 * t);\n"
    "}\n",
    // 8
    "",
    // 9
    "",
    // 10
    "",
    // 11
    "",
    // 12
    "float nBayer(vec2 p) {\n"
    "    vec2 c = floor(p);\n"
    "    vec2 a = c - 2.0 * floor(c / 2.0);\n"
    "    vec2 b = floor(c / 2.0) - 2.0 * floor(c / 4.0);\n"
    "    return (8.0 * abs(a.x - a.y) + 4.0 * a.y + 2.0 * abs(b.x - b.y) + b.y) / 16.0;\n"
    "}\n",
    // 13
    "float nChecker(vec2 p, int size) {\n"
    "    float s = float(size);\n"
    "    return float(nWrap(int(floor(p.x / s)) + int(floor(p.y / s)), 2));\n"
    "}\n",
    // 14
    "float nStripes(vec2 p, int period, int width, ivec2 d) {\n"
    "    int t = nWrap(int(floor(p.x)) * d.x + int(floor(p.y)) * d.y, period);\n"
    "    return t < width ? 1.0 : 0.0;\n"
    "}\n",
    // 15
    "float nGradient(vec2 p, vec2 a, vec2 b) {\n"
    "    vec2 d = b - a;\n"
    "    return nClamp(nDiv(dot(p - a, d), dot(d, d)), 0.0, 1.0);\n"
    "}\n",
    // 16
    "float nBodyEdge(vec2 p, vec2 size, vec4 radii) {\n"
    "    vec2 c = p - 0.5 * size;\n"
    "    float r = c.x < 0.0 ? (c.y < 0.0 ? radii.x : radii.w) : (c.y < 0.0 ? radii.y : radii.z);\n"
    "    vec2 q = abs(c) - 0.5 * size + r;\n"
    "    return min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - r;\n"
    "}\n",
    // 17
    "vec4 nTone(int ref) {\n"
    "    for (int i = 0; i < 16; i++) {\n"
    "        if (i == ref) {\n"
    "            return NameplateTones[i];\n"
    "        }\n"
    "    }\n"
    "    return vec4(0.0);\n"
    "}\n",
    // 18
    "int nQuantize(float level, int base, int count) {\n"
    "    float top = float(count - 1);\n"
    "    return base + int(clamp(floor(level * top + 0.5), 0.0, top));\n"
    "}\n",
    // 19
    "int nDither(float level, vec2 p, int base, int count) {\n"
    "    float top = float(count - 1);\n"
    "    return base + int(clamp(floor(level * top + nBayer(p)), 0.0, top));\n"
    "}\n",
    // 20
    "int nCycle(float index, float shift, int base, int count) {\n"
    "    return base + nWrap(int(floor(index)) + int(floor(shift)), count);\n"
    "}\n",
    // 21
    "vec4 nHsv(float h, float s, float v) {\n"
    "    float h6 = (h - floor(h)) * 6.0;\n"
    "    float sector = floor(h6);\n"
    "    float f = h6 - sector;\n"
    "    float p = v * (1.0 - s);\n"
    "    float q = v * (1.0 - s * f);\n"
    "    float t = v * (1.0 - s * (1.0 - f));\n"
    "    int i = nWrap(int(sector), 6);\n"
    "    vec3 c = i == 0 ? vec3(v, t, p) : i == 1 ? vec3(q, v, p) : i == 2 ? vec3(p, v, t)\n"
    "        : i == 3 ? vec3(p, q, v) : i == 4 ? vec3(t, p, v) : vec3(v, p, q);\n"
    "    return vec4(c, 1.0);\n"
    "}\n",
    // 22
    "vec4 nLighten(vec4 c, float a) {\n"
    "    return vec4(c.rgb + (1.0 - c.rgb) * a, c.a);\n"
    "}\n",
    // 23
    "vec4 nDarken(vec4 c, float a) {\n"
    "    return vec4(c.rgb * (1.0 - a), c.a);\n"
    "}\n",
    // 24
    "vec4 nAlpha(vec4 c, float a) {\n"
    "    return vec4(c.rgb, c.a * a);\n"
    "}\n",
    // 25
    "vec2 nPolar(vec2 v) {\n"
    "    return vec2(length(v), nAtan2(v.y, v.x));\n"
    "}\n",
    // 26
    "",
    // 27
    "",
    // 28
    "vec2 nTagUv(vec2 p) {\n"
    "    return (p - NameplateArea.xy) / (NameplateArea.zw - NameplateArea.xy);\n"
    "}\n",
    // 29
    "float nSeconds(float frame) {\n"
    "    return nDiv(frame * float(NameplateClock.w), float(NameplateClock.z));\n"
    "}\n",
    // 30
    "vec2 nScreen(vec2 p) {\n"
    "    return (NameplateScreen * vec3(p, 1.0)).xy;\n"
    "}\n",
};

}  // namespace brisklume::testing
