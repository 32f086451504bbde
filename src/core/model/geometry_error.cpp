/*
 * Builds the errors a geometry document can end in and renders them as display text or as a quoted
 * diagnostic. The kind decides which field is read; the makers leave the others empty, so the
 * defaulted comparison sees only what matters.
 */
#include "model/geometry_error.hpp"

#include <string_view>
#include <utility>

namespace brisklume {

namespace {

// Escapes quotes and backslashes only, so a"b becomes "a\"b"; other characters, line breaks
// included, pass through unchanged.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

}  // namespace

GeometryError json_geometry_error(std::string message) {
  return GeometryError{GeometryErrorKind::Json, std::move(message), {}};
}

GeometryError no_geometry_error() {
  return GeometryError{GeometryErrorKind::NoGeometry, {}, {}};
}

GeometryError cyclic_bones_error(std::vector<std::string> bone_names) {
  return GeometryError{GeometryErrorKind::CyclicBones, {}, std::move(bone_names)};
}

std::string format_geometry_error(const GeometryError& error) {
  switch (error.kind) {
    case GeometryErrorKind::Json:
      return "malformed geometry json: " + error.message;
    case GeometryErrorKind::NoGeometry:
      return "no geometry found in file";
    case GeometryErrorKind::CyclicBones: {
      std::string text = "cyclic or self-parented bones: ";
      for (std::size_t i = 0; i < error.bone_names.size(); ++i) {
        if (i > 0) text += ", ";
        text += error.bone_names[i];
      }
      return text;
    }
  }
  // Reached only when kind holds none of the three enumerators; the text is then empty, as in the
  // diagnostic form.
  return {};
}

std::string geometry_error_diagnostic(const GeometryError& error) {
  std::string text;
  switch (error.kind) {
    case GeometryErrorKind::Json:
      text = "Json(";
      append_quoted(text, error.message);
      text += ')';
      break;
    case GeometryErrorKind::NoGeometry:
      text = "NoGeometry";
      break;
    case GeometryErrorKind::CyclicBones:
      text = "CyclicBones([";
      for (std::size_t i = 0; i < error.bone_names.size(); ++i) {
        // The separator goes before each name but the first, so an empty list gives
        // CyclicBones([]).
        if (i > 0) text += ", ";
        append_quoted(text, error.bone_names[i]);
      }
      text += "])";
      break;
  }
  return text;
}

}  // namespace brisklume
