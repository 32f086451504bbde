#pragma once
// Helpers shared by the model tests.
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "model/geometry_reader.hpp"

namespace brisklume {

// The models and issues of a document that must parse.
inline GeometryParseResult parse_ok(std::string_view text) {
  GeometryParseResult result = parse_geometry(text);
  if (result.error) {
    ADD_FAILURE() << format_geometry_error(*result.error) << "\nin " << text;
  }
  return result;
}

// The one model of a current-shape document holding `bones` (a JSON array text).
inline GeometryModel model_of_bones(std::string_view bones) {
  GeometryParseResult result = parse_ok(R"({"minecraft:geometry": [{"description":
      {"identifier": "geometry.test"}, "bones": )" +
                                        std::string(bones) + "}]}");
  if (result.models.size() != 1) {
    ADD_FAILURE() << "expected one model";
    return GeometryModel{};
  }
  return std::move(result.models.front());
}

inline std::vector<std::string> identifiers(const GeometryParseResult& result) {
  std::vector<std::string> out;
  for (const GeometryModel& model : result.models) out.push_back(model.identifier);
  return out;
}

inline std::vector<std::string> bone_names(const GeometryModel& model) {
  std::vector<std::string> out;
  for (const ModelBone& bone : model.bones) out.push_back(bone.name);
  return out;
}

}  // namespace brisklume
