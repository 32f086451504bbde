#pragma once
// Bedrock geometry documents to models. The reader is strict about types and lenient about keys:
// the first value of a wrong type or shape fails the whole document with one Json error, while
// unknown keys are ignored everywhere. Value problems (springs, locators) come back as
// ModelIssues beside the models.
//
//   GeometryParseResult parsed = parse_geometry(bytes);   // or read_geometry_document(root)
//   if (parsed.error) report(format_geometry_error(*parsed.error));
//   for (const GeometryModel& model : parsed.models) use(model);
//   for (const ModelIssue& issue : parsed.issues) report(issue);
//
// Two shapes are read: the current one, whose "minecraft:geometry" array holds the geometries,
// and, when that member is absent, the legacy one, whose top-level members named "geometry.*"
// each hold one geometry named by its key. Every record may also be written as an array of its
// fields by position. Nothing is kept between calls.
#include <optional>
#include <string_view>
#include <vector>

#include "json/json_value.hpp"
#include "model/geometry_error.hpp"
#include "model/geometry_model.hpp"

namespace brisklume {

struct GeometryParseResult {
  std::vector<GeometryModel> models;   // in document order
  std::vector<ModelIssue> issues;      // of all models, in build order
  std::optional<GeometryError> error;  // on failure, with no models and no issues
};

// A byte-order mark is not skipped: callers that accept one strip it first.
GeometryParseResult parse_geometry(std::string_view bytes);

// The same for a document already parsed, such as a bundle file read within the JSON limits:
// the result is the one parse_geometry gives for the document's text, with no second parse.
// The models and issues own their texts and outlive the document.
GeometryParseResult read_geometry_document(JsonValue root);

}  // namespace brisklume
