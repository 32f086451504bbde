// The fixed texts of the dialects, byte for byte.
#include "nameplate/material/glsl/dialect_texts.hpp"

#include "nameplate/material/glsl/shader_text.hpp"

namespace brisklume {

namespace {

// FogColor, ColorModulator, apply_fog and the OIT functions that the emit texts use are not
// declared here: they have to come from these includes, which must be expanded before a GLSL
// compiler sees the text.
constexpr std::string_view kCore330Top = R"glsl(#version 330
#extension GL_ARB_separate_shader_objects : require

#include <minecraft:fog.glsl>
#include <minecraft:dynamictransforms.glsl>
#include <minecraft:oit.glsl>
)glsl";

constexpr std::string_view kCore330Globals = "#include <minecraft:globals.glsl>\n";

// Locations 0 to 4 pair with the outputs of kCore330Vertex by number, so both texts must change
// together. The alpha-only pass has no fragColor, which is why the emit text writes it only
// outside that pass.
constexpr std::string_view kCore330Inputs = R"glsl(
layout(location = 0) in float sphericalVertexDistance;
layout(location = 1) in float cylindricalVertexDistance;
layout(location = 2) in vec2 pixelPos;
layout(location = 3) in vec4 vertexColor;
layout(location = 4) in vec4 lightColor;

#ifndef OIT_ALPHA_ONLY
layout(location = 0) out vec4 fragColor;
#endif

)glsl";

// Written out in full, without includes. In a std140 block the order and types of the members fix
// their byte offsets, so a member cannot be dropped or moved without shifting those after it.
// nFogValue never divides by zero: with start equal to end, one of the two comparisons has already
// answered. Start 10, end 20 and distance 15 give 0.5.
constexpr std::string_view kCore330UboTop = R"glsl(#version 150

in float sphericalVertexDistance;
in float cylindricalVertexDistance;
in vec2 pixelPos;
in vec4 vertexColor;
in vec4 lightColor;

out vec4 fragColor;

layout(std140) uniform Fog {
    vec4 FogColor;
    float FogEnvironmentalStart;
    float FogEnvironmentalEnd;
    float FogRenderDistanceStart;
    float FogRenderDistanceEnd;
    float FogSkyEnd;
    float FogCloudsEnd;
};

float nFogValue(float distance, float start, float end) {
    if (distance <= start) {
        return 0.0;
    }
    return distance >= end ? 1.0 : (distance - start) / (end - start);
}

vec4 nFog(vec4 color, vec4 fogColor) {
    float value = max(nFogValue(sphericalVertexDistance, FogEnvironmentalStart, FogEnvironmentalEnd),
        nFogValue(cylindricalVertexDistance, FogRenderDistanceStart, FogRenderDistanceEnd));
    return vec4(mix(color.rgb, fogColor.rgb, value * fogColor.a), color.a);
}

layout(std140) uniform DynamicTransforms {
    mat4 ModelViewMat;
    vec4 ColorModulator;
    vec3 ModelOffset;
    mat4 TextureMat;
};

)glsl";

// The block has two layouts, and the define must match the buffer that is bound. ScreenSize lies
// at byte 0 in the first and at byte 32 in the second, after two three-component vectors of 16
// bytes each; the wrong choice would read other members as the screen size.
constexpr std::string_view kCore330UboGlobals = R"glsl(#ifdef NAMEPLATE_SCREEN_FIRST
layout(std140) uniform Globals {
    vec2 ScreenSize;
    float GlintAlpha;
    float GameTime;
    int MenuBlurRadius;
};
#else
layout(std140) uniform Globals {
    ivec3 CameraBlockPos;
    vec3 CameraOffset;
    vec2 ScreenSize;
    float GlintAlpha;
    float GameTime;
    int MenuBlurRadius;
    int UseRgss;
};
#endif

)glsl";

// Uses plain uniforms instead of blocks, and a single distance, as the vertex shader has already
// applied the fog shape.
constexpr std::string_view kLegacy150Top = R"glsl(#version 150

in float vertexDistance;
in vec2 pixelPos;
in vec4 vertexColor;
in vec4 lightColor;

out vec4 fragColor;

uniform vec4 ColorModulator;
uniform float FogStart;
uniform float FogEnd;
uniform vec4 FogColor;
)glsl";

// Declares neither an output nor fog uniforms: the emit text writes gl_FragColor and reads the
// built-in gl_Fog. The light arrives as a texture coordinate and is sampled per fragment.
constexpr std::string_view kCompat130Top = R"glsl(#version 130

in float vertexDistance;
in vec2 pixelPos;
in vec4 vertexColor;
in vec2 lightUv;

uniform sampler2D NameplateLightmap;
uniform int NameplateLit;
uniform int NameplateFogMode;
)glsl";

// GLSL ES gives fragment shaders no default float precision, so the float line is required; ints
// would default to mediump, which may hold only 16 bits. There is no fog distance, and the light
// is one colour for the whole draw.
constexpr std::string_view kEs300Top = R"glsl(#version 300 es
precision highp float;
precision highp int;

in vec2 pixelPos;
in vec4 vertexColor;

out vec4 fragColor;

uniform vec4 ColorModulator;
uniform vec4 NameplateLight;
)glsl";

constexpr std::string_view kScreenSize = "uniform vec2 ScreenSize;\n";

// Leaves the function open: the caller adds the closing brace. `color` is a by-value parameter, so
// the pieces that follow may modify it.
constexpr std::string_view kEmitStart = "void nameplateEmit(vec4 color) {\n";
// Light scales rgb only, so a dark place does not make the plate more transparent.
constexpr std::string_view kLightColor = "    color.rgb *= lightColor.rgb;\n";
constexpr std::string_view kVertexColor = "    color *= vertexColor * ColorModulator;\n";

// Opens a conditional that is closed only by the last #endif of kCore330EmitFog, so the fog pieces
// must follow it.
constexpr std::string_view kCore330EmitOit = R"glsl(#ifdef OIT_ALPHA_ONLY
    executeAlphaOnlyPhase(gl_FragCoord.z, color.a);
#else
)glsl";

// Additive output is added to what lies behind it, so fog mixes it towards black and it fades out;
// mixing towards the fog colour would add that colour a second time.
constexpr std::string_view kCore330EmitAdditive = R"glsl(#ifdef OIT_ACCUMULATE
    color = sampleColorForAccumulation(color);
#endif
    vec4 fogColor = vec4(0.0, 0.0, 0.0, FogColor.a);
)glsl";

// In the accumulation pass the fog colour is scaled by alpha: at alpha 0.25 the pixel is fogged
// towards a quarter of FogColor's rgb. Other passes use the colour unscaled.
constexpr std::string_view kCore330EmitAlpha = R"glsl(#ifdef OIT_ACCUMULATE
    color = sampleColorForAccumulation(color);
    vec4 fogColor = vec4(FogColor.rgb * color.a, FogColor.a);
#else
    vec4 fogColor = FogColor;
#endif
)glsl";

constexpr std::string_view kCore330EmitFog =
    R"glsl(    fragColor = apply_fog(color, sphericalVertexDistance, cylindricalVertexDistance, FogEnvironmentalStart,
        FogEnvironmentalEnd, FogRenderDistanceStart, FogRenderDistanceEnd, fogColor);
#endif
)glsl";

// The same black fog as in kCore330EmitAdditive, as an expression to fill into the other dialects'
// texts.
constexpr std::string_view kAdditiveFog = "vec4(0.0, 0.0, 0.0, FogColor.a)";

// The placeholder takes the fog colour. smoothstep is undefined unless its first edge is below its
// second; it runs only with vertexDistance strictly between FogStart and FogEnd, which ensures
// that.
constexpr std::string_view kLegacy150EmitFog = R"glsl(    vec4 fogColor = {};
    if (vertexDistance > FogStart) {
        float value = vertexDistance < FogEnd ? smoothstep(FogStart, FogEnd, vertexDistance) : 1.0;
        color.rgb = mix(color.rgb, fogColor.rgb, value * fogColor.a);
    }
    fragColor = color;
)glsl";

// The switch is tested at run time, so one compiled shader serves lit and unlit drawing.
constexpr std::string_view kCompat130Light = R"glsl(    if (NameplateLit != 0) {
        color.rgb *= texture(NameplateLightmap, lightUv).rgb;
    }
)glsl";

constexpr std::string_view kCompat130Fog = R"glsl(    color *= vertexColor;
    float fog = 1.0;
    if (NameplateFogMode == 1) {
        fog = clamp((gl_Fog.end - vertexDistance) * gl_Fog.scale, 0.0, 1.0);
    } else if (NameplateFogMode == 2) {
        fog = clamp(exp(-gl_Fog.density * vertexDistance), 0.0, 1.0);
    } else if (NameplateFogMode == 3) {
        float e = gl_Fog.density * vertexDistance;
        fog = clamp(exp(-e * e), 0.0, 1.0);
    }
    gl_FragColor = vec4(mix({}, color.rgb, fog), color.a);
)glsl";

// Skia clamps the premultiplied colour it is handed, so an alpha above 1 would first scale the
// colour up: the colour is clamped before premultiplying, as the GLSL dialects' targets and the
// CPU evaluator clamp each channel.
constexpr std::string_view kSkslEmit = R"glsl(vec4 nameplateEmit(vec4 color) {
    color *= {};
    color = clamp(color, 0.0, 1.0);
    return vec4(color.rgb * color.a, color.a);
}

)glsl";

// Fog distances are measured from Position before the matrices are applied. UV0 carries plate
// pixels rather than a 0..1 texture coordinate, since the fragment shader floors it to find a
// pixel.
constexpr std::string_view kCore330Vertex = R"glsl(#version 330
#extension GL_ARB_separate_shader_objects : require

#include <minecraft:fog.glsl>
#include <minecraft:dynamictransforms.glsl>
#include <minecraft:projection.glsl>
#include <minecraft:sample_lightmap.glsl>

layout(location = 0) in vec3 Position;
layout(location = 1) in vec2 UV0;
layout(location = 2) in vec4 Color;
layout(location = 3) in ivec2 UV2;

uniform sampler2D Sampler2;

layout(location = 0) out float sphericalVertexDistance;
layout(location = 1) out float cylindricalVertexDistance;
layout(location = 2) out vec2 pixelPos;
layout(location = 3) out vec4 vertexColor;
layout(location = 4) out vec4 lightColor;

void main() {
    gl_Position = ProjMat * ModelViewMat * vec4(Position, 1.0);
    sphericalVertexDistance = fog_spherical_distance(Position);
    cylindricalVertexDistance = fog_cylindrical_distance(Position);
    pixelPos = UV0;
    vertexColor = Color;
    lightColor = sample_lightmap(Sampler2, UV2);
}
)glsl";

// The light coordinate is moved to the centre of its texel in a map of 16 by 16 and clamped to the
// outer centres: 240 gives 0.9375 + 0.03125 = 15.5 / 16, the last one. The cylindrical distance is
// the larger of the horizontal distance and the height.
constexpr std::string_view kCore330UboVertex = R"glsl(#version 150

layout(std140) uniform Projection {
    mat4 ProjMat;
};

layout(std140) uniform DynamicTransforms {
    mat4 ModelViewMat;
    vec4 ColorModulator;
    vec3 ModelOffset;
    mat4 TextureMat;
};

in vec3 Position;
in vec2 UV0;
in vec4 Color;
in ivec2 UV2;

uniform sampler2D Sampler2;

out float sphericalVertexDistance;
out float cylindricalVertexDistance;
out vec2 pixelPos;
out vec4 vertexColor;
out vec4 lightColor;

void main() {
    gl_Position = ProjMat * ModelViewMat * vec4(Position, 1.0);
    sphericalVertexDistance = length(Position);
    cylindricalVertexDistance = max(length(Position.xz), abs(Position.y));
    pixelPos = UV0;
    vertexColor = Color;
    lightColor = texture(Sampler2, clamp(vec2(UV2) / 256.0 + 0.5 / 16.0, vec2(0.5 / 16.0), vec2(15.5 / 16.0)));
}
)glsl";

// FogShape 0 measures a sphere, other values a cylinder. texelFetch takes whole texels without
// filtering or clamping, 240 / 16 being texel 15, so UV2 must stay within the light map.
constexpr std::string_view kLegacy150Vertex = R"glsl(#version 150

in vec3 Position;
in vec2 UV0;
in vec4 Color;
in ivec2 UV2;

uniform sampler2D Sampler2;

uniform mat4 ModelViewMat;
uniform mat4 ProjMat;
uniform int FogShape;

out float vertexDistance;
out vec2 pixelPos;
out vec4 vertexColor;
out vec4 lightColor;

void main() {
    gl_Position = ProjMat * ModelViewMat * vec4(Position, 1.0);
    vertexDistance = FogShape == 0 ? length(Position) : max(length(Position.xz), abs(Position.y));
    pixelPos = UV0;
    vertexColor = Color;
    lightColor = texelFetch(Sampler2, UV2 / 16, 0);
}
)glsl";

// Inputs are the fixed-function attributes, and the fog distance is taken in eye space, after the
// model-view matrix. The second texture matrix turns the light coordinate into what the fragment
// shader samples.
constexpr std::string_view kCompat130Vertex = R"glsl(#version 130

out float vertexDistance;
out vec2 pixelPos;
out vec4 vertexColor;
out vec2 lightUv;

void main() {
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    gl_Position = gl_ProjectionMatrix * eye;
    vertexDistance = length(eye.xyz);
    pixelPos = gl_MultiTexCoord0.xy;
    vertexColor = gl_Color;
    lightUv = (gl_TextureMatrix[1] * gl_MultiTexCoord1).xy;
}
)glsl";

// Passes on just the two values that kEs300Top declares; without fog and per-vertex light there is
// nothing more to hand over.
constexpr std::string_view kEs300Vertex = R"glsl(#version 300 es
precision highp float;

in vec3 Position;
in vec2 UV0;
in vec4 Color;

uniform mat4 ProjMat;
uniform mat4 ModelViewMat;

out vec2 pixelPos;
out vec4 vertexColor;

void main() {
    gl_Position = ProjMat * ModelViewMat * vec4(Position, 1.0);
    pixelPos = UV0;
    vertexColor = Color;
}
)glsl";

}  // namespace

// Must write to an empty string: GLSL allows nothing but comments and white space before #version.
void append_fragment_header(std::string& out, ShaderDialect dialect, bool screen) {
  switch (dialect) {
    case ShaderDialect::core_330:
      out += kCore330Top;
      if (screen) out += kCore330Globals;
      out += kCore330Inputs;
      return;
    case ShaderDialect::core_330_ubo:
      out += kCore330UboTop;
      if (screen) out += kCore330UboGlobals;
      return;
    case ShaderDialect::legacy_150:
    case ShaderDialect::compat_130:
    case ShaderDialect::es_300:
      out += dialect == ShaderDialect::legacy_150   ? kLegacy150Top
             : dialect == ShaderDialect::compat_130 ? kCompat130Top
                                                    : kEs300Top;
      // These three dialects have no Globals block, so the screen size is a plain uniform.
      if (screen) out += kScreenSize;
      out += '\n';
      return;
    // SkSL takes no version line and no inputs here; the position reaches its main as an argument.
    case ShaderDialect::sksl:
      return;
  }
}

// Each dialect applies light, then vertex colour, then fog. Fog comes last so that neither of the
// others tints the fog colour.
void append_emit_function(std::string& out, ShaderDialect dialect, bool emissive, bool additive) {
  switch (dialect) {
    case ShaderDialect::core_330:
      out += kEmitStart;
      if (!emissive) out += kLightColor;
      out += kVertexColor;
      out += kCore330EmitOit;
      out += additive ? kCore330EmitAdditive : kCore330EmitAlpha;
      out += kCore330EmitFog;
      return;
    case ShaderDialect::core_330_ubo:
    case ShaderDialect::legacy_150:
      out += kEmitStart;
      if (!emissive) out += kLightColor;
      out += kVertexColor;
      if (dialect == ShaderDialect::core_330_ubo) {
        append_filled(out, "    fragColor = nFog(color, {});\n",
                      {additive ? kAdditiveFog : "FogColor"});
      } else {
        append_filled(out, kLegacy150EmitFog, {additive ? kAdditiveFog : "FogColor"});
      }
      return;
    case ShaderDialect::compat_130:
      out += kEmitStart;
      if (!emissive) out += kCompat130Light;
      append_filled(out, kCompat130Fog, {additive ? "vec3(0.0)" : "gl_Fog.color.rgb"});
      return;
    // Without fog, `additive` changes nothing in this text.
    case ShaderDialect::es_300:
      out += kEmitStart;
      if (!emissive) out += "    color.rgb *= NameplateLight.rgb;\n";
      out += "    fragColor = color * vertexColor * ColorModulator;\n";
      return;
    // NameplateColor stands in for light, vertex colour and modulator together, so neither flag
    // alters the text. The function returns its colour, as there is no output variable to write.
    case ShaderDialect::sksl:
      append_filled(out, kSkslEmit, {"NameplateColor"});
      return;
  }
}

std::string_view vertex_shader(ShaderDialect dialect) {
  switch (dialect) {
    case ShaderDialect::core_330:
      return kCore330Vertex;
    case ShaderDialect::core_330_ubo:
      return kCore330UboVertex;
    case ShaderDialect::legacy_150:
      return kLegacy150Vertex;
    case ShaderDialect::compat_130:
      return kCompat130Vertex;
    case ShaderDialect::es_300:
      return kEs300Vertex;
    case ShaderDialect::sksl:
      break;
  }
  // Also the answer for a value outside the enum, which no case catches.
  return {};
}

}  // namespace brisklume
