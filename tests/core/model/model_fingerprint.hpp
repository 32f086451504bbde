#pragma once
// Everything a geometry read gives, as one text: every model field, every issue and the error,
// with each float and double written as its bits, so that two reads compare equal only when
// they are bit-identical (a NaN pivot equals itself, 0 and -0 differ). For the tests and fuzz
// targets that check two routes to the same models.
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "model/geometry_reader.hpp"

namespace brisklume::testing {

namespace fingerprint_detail {

inline void add_bits(std::string& out, std::uint64_t bits) {
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "%llx ", static_cast<unsigned long long>(bits));
  out += buffer;
}

inline void add(std::string& out, float value) {
  add_bits(out, std::bit_cast<std::uint32_t>(value));
}

inline void add(std::string& out, double value) {
  add_bits(out, std::bit_cast<std::uint64_t>(value));
}

template <std::size_t N>
void add(std::string& out, const std::array<float, N>& values) {
  for (const float value : values) add(out, value);
}

inline void add(std::string& out, const std::string& text) {
  out += std::to_string(text.size()) + ':' + text + ' ';
}

}  // namespace fingerprint_detail

inline std::string model_fingerprint(const GeometryModel& model) {
  using fingerprint_detail::add;
  using fingerprint_detail::add_bits;
  std::string out;
  add(out, model.identifier);
  add(out, model.texture_width);
  add(out, model.texture_height);
  for (const ModelBone& bone : model.bones) {
    out += "\nbone ";
    add(out, bone.name);
    add_bits(out, bone.parent ? *bone.parent : 0xFFFFFFFFFFull);
    out += bone.parent_name ? "named " + *bone.parent_name + ' ' : "- ";
    add(out, bone.pivot);
    add(out, bone.rotation);
    add_bits(out, bone.glow ? *bone.glow : 0x1FFu);
    const SpringSettings& spring = bone.spring;
    for (const float value :
         {spring.stiffness, spring.damping, spring.gravity, spring.drag, spring.limit}) {
      add(out, value);
    }
    add_bits(out, spring.collide);
    for (const ModelCube& cube : bone.cubes) {
      out += "\n cube ";
      add(out, cube.origin);
      add(out, cube.size);
      add(out, cube.inflate);
      add(out, cube.rotation);
      add(out, cube.pivot);
      add_bits(out, (cube.box_uv ? 2u : 0u) | (cube.mirrored ? 1u : 0u));
      for (const FaceUv& face : cube.faces) {
        add_bits(out, face.present);
        for (const float value : {face.u, face.v, face.width, face.height}) add(out, value);
      }
    }
    for (const Locator& locator : bone.locators) {
      out += "\n locator ";
      add(out, locator.name);
      add(out, locator.offset);
      add(out, locator.rotation);
    }
  }
  return out;
}

inline std::string parse_result_fingerprint(const GeometryParseResult& result) {
  using fingerprint_detail::add;
  std::string out;
  if (result.error) {
    out += "error " + geometry_error_diagnostic(*result.error) + '\n';
  }
  for (const GeometryModel& model : result.models)
    out += "model " + model_fingerprint(model) + '\n';
  for (const ModelIssue& issue : result.issues) {
    out += "issue " + std::to_string(static_cast<std::uint64_t>(issue.kind)) + ' ';
    add(out, issue.value);
    add(out, issue.path);
    out += '\n';
  }
  return out;
}

}  // namespace brisklume::testing
