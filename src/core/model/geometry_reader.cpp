#include "model/geometry_reader.hpp"

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

#include "json/json_reader.hpp"
#include "model/model_builder.hpp"
#include "util/float_math.hpp"
#include "util/float_text.hpp"

namespace brisklume {

namespace {

constexpr std::string_view kCurrentShapeKey = "minecraft:geometry";
constexpr std::string_view kLegacyKeyPrefix = "geometry.";

// Longest piece of a string value quoted in a shape message; the rest is cut off.
constexpr std::size_t kMessageQuoteBytes = 64;

constexpr std::string_view kUvMismatch =
    "the UV value is neither a box UV of two numbers nor a map of faces";

// The first bad value of a document; caught once, by parse_geometry.
struct ShapeMismatch {
  std::string message;
};

[[noreturn]] void fail(std::string message) {
  throw ShapeMismatch{std::move(message)};
}

void append_quoted_text(std::string& out, std::string_view text) {
  out += '"';
  if (text.size() <= kMessageQuoteBytes) {
    out += text;
  } else {
    std::size_t cut = kMessageQuoteBytes;
    // Never split a UTF-8 sequence: back up over continuation bytes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    out += text.substr(0, cut);
    out += "...";
  }
  out += '"';
}

// What was met, in the words of the shape messages.
std::string describe_value(JsonValue value) {
  switch (value.kind()) {
    case JsonKind::null:
      return "null";
    case JsonKind::boolean:
      return *value.bool_value() ? "boolean `true`" : "boolean `false`";
    case JsonKind::unsigned_integer:
      return "integer `" + std::to_string(*value.u64_value()) + "`";
    case JsonKind::negative_integer:
      return "integer `" + std::to_string(*value.i64_value()) + "`";
    case JsonKind::floating:
      return "floating point `" + float_text(*value.number_value()) + "`";
    case JsonKind::string: {
      std::string text = "string ";
      append_quoted_text(text, *value.string_value());
      return text;
    }
    case JsonKind::array:
      return "sequence";
    case JsonKind::object:
      return "map";
  }
  return "value";
}

[[noreturn]] void fail_type(JsonValue met, std::string_view expected) {
  fail("invalid type: " + describe_value(met) + ", expected " + std::string(expected));
}

[[noreturn]] void fail_length(std::size_t length, std::string_view expected) {
  fail("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

// A record that may be written as an object (fields by key) or as an array (fields by
// position, trailing optional ones left out).
template <std::size_t N>
struct RecordShape {
  std::string_view expected;             // "a bone"
  std::string_view expected_positional;  // "a bone of 8 fields"
  std::array<std::string_view, N> keys;  // by position
  std::uint32_t required_positions;      // bit per position that an array must hold
};

// The position of the field named `key`, or N for an unknown key. The keys are constants, so
// the comparisons compile to a few inline tests.
template <std::size_t N>
std::size_t field_position(const RecordShape<N>& shape, std::string_view key) {
  std::size_t position = 0;
  for (const std::string_view field : shape.keys) {
    if (field == key) return position;
    ++position;
  }
  return N;
}

// Calls read_field(position, value) for each field present, in document order; unknown keys
// are skipped.
template <std::size_t N, class ReadField>
void read_record(JsonValue value, const RecordShape<N>& shape, ReadField&& read_field) {
  if (value.is_object()) {
    for (const JsonMember member : value.members()) {
      const std::size_t position = field_position(shape, member.key);
      if (position < shape.keys.size()) read_field(position, member.value);
    }
    return;
  }
  if (!value.is_array()) fail_type(value, shape.expected);
  const std::size_t length = value.size();
  for (std::size_t position = 0; position < shape.keys.size(); ++position) {
    if (position < length) {
      read_field(position, value.at(position));
    } else if ((shape.required_positions >> position) & 1u) {
      fail_length(position, shape.expected_positional);
    }
  }
  if (length > shape.keys.size()) fail_length(length, shape.expected_positional);
}

float read_number(JsonValue value) {
  const std::optional<double> number = value.number_value();
  if (!number) fail_type(value, "a number");
  return narrow_to_float(*number);
}

// Written in place: a returned array would be stored a float at a time and read back whole.
template <std::size_t N>
void read_numbers(JsonValue value, std::array<float, N>& out) {
  constexpr std::string_view expected =
      N == 3 ? "an array of three numbers" : "an array of two numbers";
  if (!value.is_array()) fail_type(value, expected);
  const JsonValue::Elements elements = value.elements();
  if (elements.size() != N) fail_length(elements.size(), expected);
  auto element = elements.begin();
  for (std::size_t i = 0; i < N; ++i, ++element) out[i] = read_number(*element);
}

template <std::size_t N>
void read_nullable_numbers(JsonValue value, std::optional<std::array<float, N>>& out) {
  if (value.is_null()) {
    out.reset();
  } else {
    read_numbers(value, out.emplace());
  }
}

std::string_view read_string(JsonValue value) {
  const std::optional<std::string_view> text = value.string_value();
  if (!text) fail_type(value, "a string");
  return *text;
}

bool read_bool(JsonValue value) {
  const std::optional<bool> flag = value.bool_value();
  if (!flag) fail_type(value, "a boolean");
  return *flag;
}

// Written in place, as read_numbers is.
template <class T, class Read>
void read_nullable(JsonValue value, Read&& read, std::optional<T>& out) {
  if (value.is_null()) {
    out.reset();
  } else {
    out = read(value);
  }
}

// Each element is read in place, into a record made at the end of `out`.
template <class T, class ReadElement>
void read_list(JsonValue value, ReadElement&& read_element, std::vector<T>& out) {
  if (!value.is_array()) fail_type(value, "a sequence");
  const JsonValue::Elements elements = value.elements();
  out.clear();
  out.reserve(elements.size());
  for (const JsonValue element : elements) read_element(element, out.emplace_back());
}

constexpr RecordShape<2> kFaceUvShape{
    "a face UV", "a face UV of 2 fields", {"uv", "uv_size"}, 0b11};

// One face of a face map as the model's face, written in place: "uv" is required, a missing or
// null "uv_size" leaves the face 0 x 0.
void read_face_uv(JsonValue value, FaceUv& face) {
  face = FaceUv{.present = 1};
  bool has_uv = false;
  read_record(value, kFaceUvShape, [&](std::size_t position, JsonValue field) {
    if (position == 0) {
      ModelVec2 uv;
      read_numbers(field, uv);
      face.u = uv[0];
      face.v = uv[1];
      has_uv = true;
    } else {
      ModelVec2 size{0.0f, 0.0f};
      if (!field.is_null()) read_numbers(field, size);
      face.width = size[0];
      face.height = size[1];
    }
  });
  if (!has_uv) fail("missing field `uv`");
}

constexpr std::string_view kFaceNames[kCubeFaceCount] = {"south", "north", "east",
                                                         "west",  "up",    "down"};

// The position of a face name in kFaceNames, or kCubeFaceCount for a name models do not use.
std::size_t face_position(std::string_view name) {
  for (std::size_t i = 0; i < kCubeFaceCount; ++i) {
    if (name == kFaceNames[i]) return i;
  }
  return kCubeFaceCount;
}

// A box UV's offset into `raw`, a face map's faces straight into the cube; a null "uv" leaves
// the cube without faces.
void read_uv(JsonValue value, ModelCube& cube, RawCube& raw) {
  if (value.is_null()) return;
  if (value.is_array() && value.size() == 2 && value.at(0).is_number() && value.at(1).is_number()) {
    read_numbers(value, raw.box_uv.emplace());
    return;
  }
  if (!value.is_object()) fail(std::string(kUvMismatch));
  for (const JsonMember member : value.members()) {
    const std::size_t position = face_position(member.key);
    FaceUv unused;  // a face that models do not use is read all the same
    try {
      read_face_uv(member.value, position < kCubeFaceCount ? cube.faces[position] : unused);
    } catch (const ShapeMismatch&) {
      // Neither form fits; which face broke the map is not reported.
      fail(std::string(kUvMismatch));
    }
  }
}

constexpr RecordShape<7> kCubeShape{
    "a cube",
    "a cube of 7 fields",
    {"origin", "size", "inflate", "mirror", "pivot", "rotation", "uv"},
    0b1011000};

// The record's origin, size, inflate, rotation and face-map faces go straight into the cube, as
// written; the rest of the record goes to `raw` for build_cube.
void read_cube(JsonValue value, ModelCube& cube, RawCube& raw) {
  read_record(value, kCubeShape, [&](std::size_t position, JsonValue field) {
    switch (position) {
      case 0:
        read_numbers(field, cube.origin);
        break;
      case 1:
        read_numbers(field, cube.size);
        break;
      case 2:
        cube.inflate = read_number(field);
        break;
      case 3:
        read_nullable(field, read_bool, raw.mirror);
        break;
      case 4:
        read_nullable_numbers(field, raw.pivot);
        break;
      case 5:
        read_numbers(field, cube.rotation);
        break;
      default:
        read_uv(field, cube, raw);
        break;
    }
  });
}

// A cube with every field at its default. Each cube of a bone starts as a copy of it: the
// compiler copies a constant with a few vector moves, where it clears a new cube
// (emplace_back()) with a string instruction that costs more than the rest of a small cube's read.
constexpr ModelCube kDefaultCube{};

// Each cube is read in place in the bone's list; what it says beyond the model's cube goes to
// `raw`, one record per cube, for building it once the bone's mirror flag is known.
void read_cubes(JsonValue value, std::vector<ModelCube>& cubes, std::vector<RawCube>& raw) {
  if (!value.is_array()) fail_type(value, "a sequence");
  const JsonValue::Elements elements = value.elements();
  cubes.reserve(elements.size());
  raw.reserve(elements.size());
  for (const JsonValue element : elements) {
    cubes.push_back(kDefaultCube);
    read_cube(element, cubes.back(), raw.emplace_back());
  }
}

constexpr RecordShape<8> kBoneShape{
    "a bone",
    "a bone of 8 fields",
    {"name", "parent", "pivot", "rotation", "mirror", "cubes", "locators", "tallowen:spring"},
    0b11000011};

// The record goes straight into the model's bone, but for its links. `raw_cubes` is working
// storage for the cubes of one bone.
void read_bone(JsonValue value, ModelBone& bone, RawBoneLinks& links,
               std::vector<RawCube>& raw_cubes) {
  bool has_name = false;
  bool mirror = false;
  raw_cubes.clear();
  read_record(value, kBoneShape, [&](std::size_t position, JsonValue field) {
    switch (position) {
      case 0:
        bone.name = read_string(field);
        has_name = true;
        break;
      case 1:
        read_nullable(field, read_string, links.parent);
        break;
      case 2:
        read_numbers(field, bone.pivot);
        break;
      case 3:
        read_numbers(field, bone.rotation);
        break;
      case 4:
        mirror = read_bool(field);
        break;
      case 5:
        read_cubes(field, bone.cubes, raw_cubes);
        break;
      case 6:
        links.locators = field;
        break;
      default:
        links.spring = field;
        break;
    }
  });
  if (!has_name) fail("missing field `name`");
  // The bone's mirror flag holds for its cubes wherever the record gives it.
  for (std::size_t i = 0; i < raw_cubes.size(); ++i)
    build_cube(bone.cubes[i], raw_cubes[i], mirror);
}

// A bone with every field at its default, copied for each new bone for the reason given at
// kDefaultCube.
const ModelBone kDefaultBone{};

// The bones into `geometry`'s bones and links, one of each per record.
void read_bones(JsonValue value, RawGeometry& geometry) {
  if (!value.is_array()) fail_type(value, "a sequence");
  const JsonValue::Elements elements = value.elements();
  geometry.bones.clear();
  geometry.links.clear();
  geometry.bones.reserve(elements.size());
  geometry.links.reserve(elements.size());
  std::vector<RawCube> raw_cubes;
  for (const JsonValue element : elements) {
    geometry.bones.push_back(kDefaultBone);
    read_bone(element, geometry.bones.back(), geometry.links.emplace_back(), raw_cubes);
  }
}

constexpr RecordShape<3> kDescriptionShape{"a description",
                                           "a description of 3 fields",
                                           {"identifier", "texture_width", "texture_height"},
                                           0};

RawDescription read_description(JsonValue value) {
  RawDescription description;
  read_record(value, kDescriptionShape, [&](std::size_t position, JsonValue field) {
    if (position == 0) {
      description.identifier = read_string(field);
    } else if (position == 1) {
      description.texture_width = read_number(field);
    } else {
      description.texture_height = read_number(field);
    }
  });
  return description;
}

constexpr RecordShape<4> kGeometryShape{"a geometry",
                                        "a geometry of 4 fields",
                                        {"description", "texturewidth", "textureheight", "bones"},
                                        0b0110};

void read_geometry(JsonValue value, RawGeometry& geometry) {
  read_record(value, kGeometryShape, [&](std::size_t position, JsonValue field) {
    switch (position) {
      case 0:
        geometry.description = read_description(field);
        break;
      case 1:
        read_nullable(field, read_number, geometry.texture_width);
        break;
      case 2:
        read_nullable(field, read_number, geometry.texture_height);
        break;
      default:
        read_bones(field, geometry);
        break;
    }
  });
}

GeometryParseResult failure(GeometryError error) {
  GeometryParseResult result;
  result.error = std::move(error);
  return result;
}

// Builds into `result`; false after replacing it with the build's error.
bool build_into(GeometryParseResult& result, RawGeometry&& raw) {
  std::variant<GeometryModel, GeometryError> built = build_model(std::move(raw), result.issues);
  if (GeometryError* error = std::get_if<GeometryError>(&built)) {
    result = failure(std::move(*error));
    return false;
  }
  result.models.push_back(std::move(std::get<GeometryModel>(built)));
  return true;
}

GeometryParseResult read_document(JsonValue root) {
  GeometryParseResult result;
  if (const std::optional<JsonValue> list = root.find(kCurrentShapeKey)) {
    // Every geometry is read before any is built, so a bad value anywhere wins over a cycle.
    std::vector<RawGeometry> raws;
    read_list(*list, read_geometry, raws);
    for (RawGeometry& raw : raws) {
      if (!build_into(result, std::move(raw))) return result;
    }
    return result;
  }
  bool found = false;
  for (const JsonMember member : root.members()) {
    if (!member.key.starts_with(kLegacyKeyPrefix)) continue;
    found = true;
    RawGeometry raw;
    read_geometry(member.value, raw);
    raw.description.identifier = member.key;
    if (!build_into(result, std::move(raw))) return result;
  }
  if (!found) return failure(no_geometry_error());
  return result;
}

}  // namespace

GeometryParseResult parse_geometry(std::string_view bytes) {
  // The models own their texts, so the document is read where the parse left it.
  GeometryParseResult result;
  auto read = [&result](JsonValue root) { result = read_geometry_document(root); };
  if (const std::optional<JsonParseFailure> failed = read_parsed_json(bytes, read)) {
    return failure(json_geometry_error("invalid JSON at line " +
                                       std::to_string(failed->error.line) + " column " +
                                       std::to_string(failed->error.column)));
  }
  return result;
}

GeometryParseResult read_geometry_document(JsonValue root) {
  if (!root.is_object()) return failure(no_geometry_error());
  try {
    return read_document(root);
  } catch (const ShapeMismatch& mismatch) {
    return failure(json_geometry_error(mismatch.message));
  }
}

}  // namespace brisklume
