#pragma once
// Why a geometry document gave no models. The display text is what reports carry; the
// diagnostic form only goes into internal-fault messages.
#include <cstdint>
#include <string>
#include <vector>

namespace brisklume {

enum class GeometryErrorKind : std::uint8_t {
  Json,         // not valid JSON, or a value of the wrong type or shape
  NoGeometry,   // valid JSON without any geometry
  CyclicBones,  // parent links that form a cycle, or a bone that is its own parent
};

struct GeometryError {
  GeometryErrorKind kind = GeometryErrorKind::NoGeometry;
  std::string message;                  // Json: the reader's message for the first problem
  std::vector<std::string> bone_names;  // CyclicBones: every bone that could not be ordered
  bool operator==(const GeometryError&) const = default;
};

GeometryError json_geometry_error(std::string message);
GeometryError no_geometry_error();
GeometryError cyclic_bones_error(std::vector<std::string> bone_names);

// "malformed geometry json: <message>", "no geometry found in file" or
// "cyclic or self-parented bones: <names joined by ', '>".
std::string format_geometry_error(const GeometryError& error);

// Json("<message>"), NoGeometry or CyclicBones(["a", "b"]).
std::string geometry_error_diagnostic(const GeometryError& error);

}  // namespace brisklume
