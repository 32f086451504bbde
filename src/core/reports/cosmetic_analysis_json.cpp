/*
 * Measures one bundle without changing it and writes the results as a flat JSON object. The
 * counting helpers add up in 64 bits, and their totals are narrowed once, just before they are
 * written, so no intermediate sum is cut short.
 */
#include "reports/cosmetic_analysis_json.hpp"

#include <cstdint>
#include <vector>

#include "asset/sections/capabilities.hpp"
#include "json/json_writer.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Counts faces rather than cubes: each face marked present adds one, so a cube with no present
// face adds nothing.
std::uint64_t present_faces(const GeometryModel& model) {
  std::uint64_t quads = 0;
  for (const ModelBone& bone : model.bones) {
    for (const ModelCube& cube : bone.cubes) {
      for (const FaceUv& face : cube.faces) quads += face.present != 0 ? 1 : 0;
    }
  }
  return quads;
}

// A texture that keeps palette indices counts twice, once for its pixels and once for the indices.
// The sum stops at the 64-bit maximum instead of wrapping.
std::uint64_t texture_bytes(const CosmeticBundle& bundle) {
  std::uint64_t bytes = 0;
  for (const CosmeticTexture& texture : bundle.textures) {
    bytes = saturating_add<std::uint64_t>(bytes, texture.pixels.size());
    if (texture.indices) bytes = saturating_add<std::uint64_t>(bytes, texture.indices->size());
  }
  return bytes;
}

// The signed 64-bit result holds the whole unsigned 32-bit range: 5000000000 becomes 4294967295,
// not a negative number.
std::int64_t clamp32(std::uint64_t value) {
  return saturate_cast<std::uint32_t>(value);
}

}  // namespace

double worst_live_particles(std::span<const EmitterParticleLoad> loads) {
  // An empty list gives 0.
  double total = 0.0;
  for (const EmitterParticleLoad& load : loads) total += emitter_particle_load(load);
  return total;
}

std::string write_cosmetic_analysis_json(const CosmeticBundle& bundle) {
  // A bundle without a model reports zero quads and zero bones.
  const std::uint64_t quads = bundle.model ? present_faces(*bundle.model) : 0;
  const std::uint64_t bones = bundle.model ? bundle.model->bones.size() : 0;
  // Both wrap in 32 bits rather than clamp, as hosts computing them in 32 bits would.
  const auto spring_bones = static_cast<std::uint32_t>(bundle.spring_bones.size());
  const std::uint32_t trail_point_count =
      trail_points * static_cast<std::uint32_t>(bundle.effects.trails.size());
  std::string text;
  write_json_object(text, [&](JsonWriter& out) {
    out.write_array_member("requires", [&bundle](JsonArrayWriter& list) {
      for (const std::string& name : derive_capabilities(bundle)) list.write_string(name);
    });
    out.write_int_member("quads", clamp32(quads));
    out.write_int_member("bones", clamp32(bones));
    out.write_int_member("spring_bones", spring_bones);
    out.write_float_member("live_particles",
                           worst_live_particles(collect_emitter_particle_loads(bundle.effects)));
    out.write_int_member("trail_points", trail_point_count);
    out.write_int_member("record_bytes",
                         clamp32(estimate_wearer_record_bytes(bundle.wearer_record)));
    out.write_int_member("texture_bytes", clamp32(texture_bytes(bundle)));
  });
  return text;
}

}  // namespace brisklume
