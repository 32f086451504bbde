// The fixed texts of the prelude functions, byte for byte; "{}" places are filled by the caller.
#include "nameplate/material/glsl/shader_prelude.hpp"
#include "nameplate/material/glsl/shader_text.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

// The quotient comes from a float division, which can round to a neighbouring whole number; the
// two corrections bring r back into 0..p-1. With x = -1 and p = 4 the floor is -1 and r is 3. A
// period of 0 or less returns x unwrapped.
constexpr std::string_view kWrapSksl = R"glsl(int nWrap(int x, int p) {
    if (p <= 0) {
        return x;
    }
    int r = x - p * int(floor(float(x) / float(p)));
    if (r < 0) {
        r += p;
    }
    if (r >= p) {
        r -= p;
    }
    return r;
}
)glsl";

// Integer division truncates toward zero, so negative x takes its own formula to get a floored
// quotient: x = -5, p = 4 gives q = -(4 / 4) - 1 = -2 and a result of 3.
constexpr std::string_view kWrap = R"glsl(int nWrap(int x, int p) {
    if (p <= 0) {
        return x;
    }
    int q = x >= 0 ? x / p : -((-x - 1) / p) - 1;
    return x - p * q;
}
)glsl";

// A zero divisor gives 0, which nSmooth, nGradient and nSeconds rely on for their degenerate
// inputs.
constexpr std::string_view kDiv = R"glsl(float nDiv(float a, float b) {
    return b == 0.0 ? 0.0 : a / b;
}
)glsl";

// Floored modulo: the result takes the sign of b, so nMod(-1.0, 4.0) is 3.0.
constexpr std::string_view kMod = R"glsl(float nMod(float a, float b) {
    return b == 0.0 ? 0.0 : a - b * floor(a / b);
}
)glsl";

// GLSL leaves pow undefined for a negative base, and for a zero base with an exponent of 0 or
// less; a base not above 0 gives 0 here.
constexpr std::string_view kPow = R"glsl(float nPow(float a, float b) {
    return a > 0.0 ? pow(a, b) : 0.0;
}
)glsl";

// atan(y, x) is undefined when both arguments are zero, so the origin gets angle 0.
constexpr std::string_view kAtan2 = R"glsl(float nAtan2(float y, float x) {
    return x == 0.0 && y == 0.0 ? 0.0 : atan(y, x);
}
)glsl";

// With lo above hi the built-in clamp is undefined, while this order of min and max gives hi:
// nClamp(5.0, 3.0, 1.0) is 1.0.
constexpr std::string_view kClamp = R"glsl(float nClamp(float x, float lo, float hi) {
    return min(max(x, lo), hi);
}
vec2 nClamp(vec2 x, vec2 lo, vec2 hi) {
    return min(max(x, lo), hi);
}
vec3 nClamp(vec3 x, vec3 lo, vec3 hi) {
    return min(max(x, lo), hi);
}
vec4 nClamp(vec4 x, vec4 lo, vec4 hi) {
    return min(max(x, lo), hi);
}
)glsl";

// t is not clamped, so values outside 0..1 extrapolate. The vector forms take one t per component.
constexpr std::string_view kMix = R"glsl(float nMix(float a, float b, float t) {
    return a * (1.0 - t) + b * t;
}
vec2 nMix(vec2 a, vec2 b, vec2 t) {
    return a * (1.0 - t) + b * t;
}
vec3 nMix(vec3 a, vec3 b, vec3 t) {
    return a * (1.0 - t) + b * t;
}
vec4 nMix(vec4 a, vec4 b, vec4 t) {
    return a * (1.0 - t) + b * t;
}
)glsl";

// Calls nClamp and nDiv, which must stand earlier in the shader. Equal edges make t, and so the
// result, 0 for any x.
constexpr std::string_view kSmooth = R"glsl(float nSmooth(float e0, float e1, float x) {
    float t = nClamp(nDiv(x - e0, e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}
)glsl";

// A singular matrix gives the zero matrix instead of a division by zero.
constexpr std::string_view kInverse = R"glsl(mat2 nInverse(mat2 m) {
    float d = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    return d == 0.0 ? mat2(0.0) : mat2(m[1][1], -m[0][1], -m[1][0], m[0][0]) / d;
}
)glsl";

// Works in wrapping 32-bit unsigned arithmetic. Only the top 24 bits are kept: a float holds them
// exactly, and dividing by 2^24 = 16777216 keeps the result in 0 up to but not including 1.
constexpr std::string_view kHash = R"glsl(float nHash(ivec2 p, int seed) {
    uint h = uint(p.x) * 0x27D4EB2Du ^ uint(p.y) * 0x165667B1u ^ uint(seed) * 0x5BD1E995u;
    h ^= h >> 15u;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12u;
    h *= 0x297A2D39u;
    h ^= h >> 15u;
    return float(h >> 8u) / 16777216.0;
}
float nHashAt(vec2 p, int seed) {
    return nHash(ivec2(floor(p)), seed);
}
)glsl";

// Blends hashes of the four surrounding lattice corners. Wrapping the corner numbers makes the
// pattern tile: with period 4, cell 3 takes its right corner from column 0. A period of 0 or less
// leaves that axis unwrapped.
constexpr std::string_view kNoise = R"glsl(float nNoise(vec2 p, ivec2 period, int seed) {
    vec2 cell = floor(p);
    vec2 f = p - cell;
    f = f * f * (3.0 - 2.0 * f);
    int x0 = nWrap(int(cell.x), period.x);
    int x1 = nWrap(int(cell.x) + 1, period.x);
    int y0 = nWrap(int(cell.y), period.y);
    int y1 = nWrap(int(cell.y) + 1, period.y);
    float top = nMix(nHash(ivec2(x0, y0), seed), nHash(ivec2(x1, y0), seed), f.x);
    float bottom = nMix(nHash(ivec2(x0, y1), seed), nHash(ivec2(x1, y1), seed), f.x);
    return nMix(top, bottom, f.y);
}
)glsl";

// The period doubles together with p, so each octave still tiles over the original period.
// Dividing by the weight total keeps the result in the range of nNoise: three octaves weigh 1 +
// 0.5 + 0.25 = 1.75.
constexpr std::string_view kFbm = R"glsl(float nFbm(vec2 p, int octaves, ivec2 period, int seed) {
    float sum = 0.0;
    float weight = 1.0;
    float total = 0.0;
    for (int i = 0; i < octaves; i++) {
        sum += nNoise(p, period, seed + i) * weight;
        total += weight;
        p *= 2.0;
        period *= 2;
        weight *= 0.5;
    }
    return total == 0.0 ? 0.0 : sum / total;
}
)glsl";

// Computes the values of the N_BAYER table without an array. Cell (1, 0) gives 8 / 16 and cell (3,
// 3) gives (4 + 1) / 16, as the table does, so a change to one form must be made in both.
constexpr std::string_view kBayerSksl = R"glsl(float nBayer(vec2 p) {
    vec2 c = floor(p);
    vec2 a = c - 2.0 * floor(c / 2.0);
    vec2 b = floor(c / 2.0) - 2.0 * floor(c / 4.0);
    return (8.0 * abs(a.x - a.y) + 4.0 * a.y + 2.0 * abs(b.x - b.y) + b.y) / 16.0;
}
)glsl";

// Rows follow y and columns x. nWrap keeps the index in 0..15 for negative positions too.
constexpr std::string_view kBayerGlsl =
    R"glsl(const int N_BAYER[16] = int[16](0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5);
float nBayer(vec2 p) {
    ivec2 c = ivec2(floor(p));
    return float(N_BAYER[nWrap(c.y, 4) * 4 + nWrap(c.x, 4)]) / 16.0;
}
)glsl";

// The parity of the two cell numbers added together; nWrap keeps it 0 or 1 left of and above the
// origin.
constexpr std::string_view kChecker = R"glsl(float nChecker(vec2 p, int size) {
    float s = float(size);
    return float(nWrap(int(floor(p.x / s)) + int(floor(p.y / s)), 2));
}
)glsl";

// With period 4, width 2 and d = (1, 1), the pixel (5, 0) lands on t = 1 and is lit. A width of 0
// lights nothing.
constexpr std::string_view kStripes =
    R"glsl(float nStripes(vec2 p, int period, int width, ivec2 d) {
    int t = nWrap(int(floor(p.x)) * d.x + int(floor(p.y)) * d.y, period);
    return t < width ? 1.0 : 0.0;
}
)glsl";

// Projects p onto the line from a to b. When both points coincide, dot(d, d) is 0 and nDiv gives 0
// everywhere.
constexpr std::string_view kGradient = R"glsl(float nGradient(vec2 p, vec2 a, vec2 b) {
    vec2 d = b - a;
    return nClamp(nDiv(dot(p - a, d), dot(d, d)), 0.0, 1.0);
}
)glsl";

// Signed distance to a rounded rectangle, negative inside: the centre of a 20 by 10 body with zero
// radii gives -5. The radii run x for low x and low y, y for high x and low y, z for both high, w
// for low x and high y.
constexpr std::string_view kBodyEdge = R"glsl(float nBodyEdge(vec2 p, vec2 size, vec4 radii) {
    vec2 c = p - 0.5 * size;
    float r = c.x < 0.0 ? (c.y < 0.0 ? radii.x : radii.w) : (c.y < 0.0 ? radii.y : radii.z);
    vec2 q = abs(c) - 0.5 * size + r;
    return min(max(q.x, q.y), 0.0) + length(max(q, vec2(0.0))) - r;
}
)glsl";

constexpr std::string_view kToneNone = R"glsl(vec4 nTone(int ref) {
    return vec4(0.0);
}
)glsl";

// Sksl accepts only constant expressions and loop counters as array indices, so the entry is found
// by looping. A number outside the table, such as -1, gives transparent black, as in the other
// dialects.
constexpr std::string_view kToneSksl = R"glsl(vec4 nTone(int ref) {
    for (int i = 0; i < {}; i++) {
        if (i == ref) {
            return {}[i];
        }
    }
    return vec4(0.0);
}
)glsl";

constexpr std::string_view kTone = R"glsl(vec4 nTone(int ref) {
    return ref < 0 || ref >= {} ? vec4(0.0) : {}[ref];
}
)glsl";

// Rounds to the nearest step: level 0.5 with count 4 gives floor(1.5 + 0.5) = 2, so base + 2. The
// clamp keeps the result inside the group for levels outside 0..1.
constexpr std::string_view kQuantize = R"glsl(int nQuantize(float level, int base, int count) {
    float top = float(count - 1);
    return base + int(clamp(floor(level * top + 0.5), 0.0, top));
}
)glsl";

// The pixel's Bayer threshold replaces the fixed 0.5 of nQuantize: at level 0.5 and count 4,
// thresholds below 0.5 give step 1 and the others step 2.
constexpr std::string_view kDither =
    R"glsl(int nDither(float level, vec2 p, int base, int count) {
    float top = float(count - 1);
    return base + int(clamp(floor(level * top + nBayer(p)), 0.0, top));
}
)glsl";

// Index and shift are floored separately, so their fractions never add up to an extra step.
constexpr std::string_view kCycle =
    R"glsl(int nCycle(float index, float shift, int base, int count) {
    return base + nWrap(int(floor(index)) + int(floor(shift)), count);
}
)glsl";

// For a tiny negative h the fraction can round up to 1.0, which makes the sector 6; nWrap brings
// it back to 0.
constexpr std::string_view kHsv = R"glsl(vec4 nHsv(float h, float s, float v) {
    float h6 = (h - floor(h)) * 6.0;
    float sector = floor(h6);
    float f = h6 - sector;
    float p = v * (1.0 - s);
    float q = v * (1.0 - s * f);
    float t = v * (1.0 - s * (1.0 - f));
    int i = nWrap(int(sector), 6);
    vec3 c = i == 0 ? vec3(v, t, p) : i == 1 ? vec3(q, v, p) : i == 2 ? vec3(p, v, t)
        : i == 3 ? vec3(p, q, v) : i == 4 ? vec3(t, p, v) : vec3(v, p, q);
    return vec4(c, 1.0);
}
)glsl";

constexpr std::string_view kLighten = R"glsl(vec4 nLighten(vec4 c, float a) {
    return vec4(c.rgb + (1.0 - c.rgb) * a, c.a);
}
)glsl";

constexpr std::string_view kDarken = R"glsl(vec4 nDarken(vec4 c, float a) {
    return vec4(c.rgb * (1.0 - a), c.a);
}
)glsl";

constexpr std::string_view kAlpha = R"glsl(vec4 nAlpha(vec4 c, float a) {
    return vec4(c.rgb, c.a * a);
}
)glsl";

constexpr std::string_view kPolar = R"glsl(vec2 nPolar(vec2 v) {
    return vec2(length(v), nAtan2(v.y, v.x));
}
)glsl";

// Fetches a single texel without filtering, and repeats the texture by wrapping the texel numbers:
// uv -0.25 on 16 texels is -4, which becomes 12.
constexpr std::string_view kSample = R"glsl(vec4 nSample(sampler2D s, vec2 uv) {
    ivec2 size = textureSize(s, 0);
    ivec2 t = ivec2(floor(uv * vec2(size)));
    return texelFetch(s, ivec2(nWrap(t.x, size.x), nWrap(t.y, size.y)), 0);
}
)glsl";

// Wraps within the sprite's own size before adding its origin, so a uv outside 0..1 repeats the
// sprite and does not reach its neighbours.
constexpr std::string_view kAtlas = R"glsl(vec4 nAtlas(sampler2D s, vec4 rect, vec2 uv) {
    ivec2 size = ivec2(rect.zw);
    ivec2 t = ivec2(floor(uv * rect.zw));
    return texelFetch(s, ivec2(rect.xy) + ivec2(nWrap(t.x, size.x), nWrap(t.y, size.y)), 0);
}
)glsl";

// One argument fills all three places, because {0} is numbered. The area holds its low corner in
// xy and its high corner in zw.
constexpr std::string_view kTagUv = R"glsl(vec2 nTagUv(vec2 p) {
    return (p - {0}.xy) / ({0}.zw - {0}.xy);
}
)glsl";

constexpr std::string_view kSeconds = R"glsl(float nSeconds(float frame) {
    return nDiv(frame * float({0}.w), float({0}.z));
}
)glsl";

constexpr std::string_view kScreenSksl = R"glsl(vec2 nScreen(vec2 p) {
    return ({} * vec3(p, 1.0)).xy;
}
)glsl";

// nScreenJ and nFrag are globals that must be assigned before nScreen is called. The matrix turns
// the offset from nFrag into screen pixels, so p equal to nFrag gives the fragment's own position.
constexpr std::string_view kScreen = R"glsl(mat2 nScreenJ;
vec2 nFrag;
vec2 nScreen(vec2 p) {
    return (gl_FragCoord.xy + nScreenJ * (p - nFrag)) / ScreenSize;
}
)glsl";

}  // namespace

// Gives the text of one function only: the functions it calls are not added, so the caller must
// also place those, and earlier. An empty string means the dialect gets no such text from here; an
// unknown id is a Fault.
std::string prelude_text(std::uint8_t id, ShaderDialect dialect, std::uint64_t tones) {
  const bool sksl = dialect == ShaderDialect::sksl;
  switch (id) {
    case prelude_wrap:
      return std::string(sksl ? kWrapSksl : kWrap);
    case prelude_div:
      return std::string(kDiv);
    case prelude_mod:
      return std::string(kMod);
    case prelude_pow:
      return std::string(kPow);
    case prelude_atan2:
      return std::string(kAtan2);
    case prelude_clamp:
      return std::string(kClamp);
    case prelude_mix:
      return std::string(kMix);
    case prelude_smooth:
      return std::string(kSmooth);
    case prelude_inverse:
      return sksl ? std::string() : std::string(kInverse);
    case prelude_hash:
      return sksl ? std::string() : std::string(kHash);
    case prelude_noise:
      return sksl ? std::string() : std::string(kNoise);
    case prelude_fbm:
      return sksl ? std::string() : std::string(kFbm);
    case prelude_bayer:
      return std::string(sksl ? kBayerSksl : kBayerGlsl);
    case prelude_checker:
      return std::string(kChecker);
    case prelude_stripes:
      return std::string(kStripes);
    case prelude_gradient:
      return std::string(kGradient);
    case prelude_body_edge:
      return std::string(kBodyEdge);
    case prelude_tone:
      // Without tones there is no table to index, so the function answers transparent black for
      // any number.
      if (tones == 0) return std::string(kToneNone);
      return filled(sksl ? kToneSksl : kTone,
                    {decimal(static_cast<std::int64_t>(tones)), "NameplateTones"});
    case prelude_quantize:
      return std::string(kQuantize);
    case prelude_dither:
      return std::string(kDither);
    case prelude_cycle:
      return std::string(kCycle);
    case prelude_hsv:
      return std::string(kHsv);
    case prelude_lighten:
      return std::string(kLighten);
    case prelude_darken:
      return std::string(kDarken);
    case prelude_alpha:
      return std::string(kAlpha);
    case prelude_polar:
      return std::string(kPolar);
    case prelude_sample:
      return sksl ? std::string() : std::string(kSample);
    case prelude_atlas:
      return sksl ? std::string() : std::string(kAtlas);
    case prelude_tag_uv:
      return filled(kTagUv, {"NameplateArea"});
    case prelude_seconds:
      return filled(kSeconds, {"NameplateClock"});
    case prelude_screen:
      return sksl ? filled(kScreenSksl, {"NameplateScreen"}) : std::string(kScreen);
    default:
      raise_fault("no prelude function");
  }
}

}  // namespace brisklume
