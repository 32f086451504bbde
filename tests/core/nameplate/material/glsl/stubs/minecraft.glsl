// Stand-ins for the game's shader include files, written for this project: the names and
// signatures the generated shaders use, nothing more. Each section starts with "//! <file>".
//! fog.glsl
layout(std140) uniform Fog {
    vec4 FogColor;
    float FogEnvironmentalStart;
    float FogEnvironmentalEnd;
    float FogRenderDistanceStart;
    float FogRenderDistanceEnd;
    float FogSkyEnd;
    float FogCloudsEnd;
};

float stub_fog_value(float distance, float start, float end) {
    return clamp((distance - start) / max(end - start, 0.0001), 0.0, 1.0);
}

vec4 apply_fog(vec4 color, float sphericalDistance, float cylindricalDistance, float environmentalStart,
        float environmentalEnd, float renderDistanceStart, float renderDistanceEnd, vec4 fogColor) {
    float value = max(stub_fog_value(sphericalDistance, environmentalStart, environmentalEnd),
        stub_fog_value(cylindricalDistance, renderDistanceStart, renderDistanceEnd));
    return vec4(mix(color.rgb, fogColor.rgb, value * fogColor.a), color.a);
}

float fog_spherical_distance(vec3 position) {
    return length(position);
}

float fog_cylindrical_distance(vec3 position) {
    return max(length(position.xz), abs(position.y));
}
//! dynamictransforms.glsl
layout(std140) uniform DynamicTransforms {
    mat4 ModelViewMat;
    vec4 ColorModulator;
    vec3 ModelOffset;
    mat4 TextureMat;
};
//! oit.glsl
#ifdef OIT_ALPHA_ONLY
void executeAlphaOnlyPhase(float depth, float alpha) {
    if (alpha < depth) {
        discard;
    }
}
#endif
#ifdef OIT_ACCUMULATE
vec4 sampleColorForAccumulation(vec4 color) {
    return vec4(color.rgb * color.a, color.a);
}
#endif
//! globals.glsl
layout(std140) uniform Globals {
    ivec3 CameraBlockPos;
    vec3 CameraOffset;
    vec2 ScreenSize;
    float GlintAlpha;
    float GameTime;
    int MenuBlurRadius;
    int UseRgss;
};
//! projection.glsl
layout(std140) uniform Projection {
    mat4 ProjMat;
};
//! sample_lightmap.glsl
vec4 sample_lightmap(sampler2D lightMap, ivec2 uv) {
    return texture(lightMap, clamp(vec2(uv) / 256.0, vec2(0.5 / 16.0), vec2(15.5 / 16.0)));
}
