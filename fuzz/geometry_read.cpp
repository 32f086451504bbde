// Any bytes read as a geometry document and built into models: no crash, and every model keeps
// the promises its readers rely on (parents before children, finite texture fractions, faces
// that are drawn have a visible size, channel names bind to bones of that name). A document that
// is JSON reads the same, bit for bit, from its text, from its parsed form and from the compact
// text written back from it.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "../tests/core/model/model_fingerprint.hpp"
#include "json/json_reader.hpp"
#include "json/json_value_text.hpp"
#include "model/builtin_models.hpp"
#include "model/geometry_reader.hpp"
#include "model/rig_bones.hpp"
#include "model/texture_uv.hpp"

namespace {

using namespace brisklume;

void require(bool condition) {
  if (!condition) std::abort();
}

// The model's own bone names, last first, as animation channels.
class ReversedBoneNames : public BoneChannelNames {
 public:
  explicit ReversedBoneNames(const GeometryModel& model) : model_(model) {}
  std::size_t bone_channel_count() const override { return model_.bones.size(); }
  std::string_view bone_channel_name(std::size_t index) const override {
    return model_.bones[model_.bones.size() - 1 - index].name;
  }

 private:
  const GeometryModel& model_;
};

void check_model(const GeometryModel& model) {
  for (std::size_t i = 0; i < model.bones.size(); ++i) {
    const ModelBone& bone = model.bones[i];
    if (bone.parent) require(*bone.parent < i && !bone.parent_name);
    require(!bone.glow);
    require(bone.spring.collide <= kSpringNone);
    for (const ModelCube& cube : bone.cubes) {
      require(!cube.mirrored || cube.box_uv);
      for (const FaceUv& face : cube.faces) {
        require(face.present <= 1);
        if (face.present == 0) continue;
        require(!(std::fabs(face.width) < 0.0001f) && !(std::fabs(face.height) < 0.0001f));
        for (const float texels : {face.u, face.u + face.width}) {
          require(std::isfinite(uv_fraction(texels, model.texture_width)));
        }
        for (const float texels : {face.v, face.v + face.height}) {
          require(std::isfinite(uv_fraction(texels, model.texture_height)));
        }
      }
    }
  }
  const ReversedBoneNames channels(model);
  const std::vector<std::optional<std::uint32_t>> mapped = map_channel_bones(channels, model.bones);
  require(mapped.size() == model.bones.size());
  for (std::size_t i = 0; i < mapped.size(); ++i) {
    require(mapped[i].has_value());
    require(model.bones.at(*mapped[i]).name == channels.bone_channel_name(i));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const GeometryParseResult result = parse_geometry(bytes);
  if (const JsonParseResult parsed = parse_json(bytes); parsed.document) {
    const std::string compact = compact_json_text(parsed.document->root());
    require(testing::parse_result_fingerprint(parse_geometry(compact)) ==
            testing::parse_result_fingerprint(result));
    require(testing::parse_result_fingerprint(read_geometry_document(parsed.document->root())) ==
            testing::parse_result_fingerprint(result));
  }
  const std::variant<GeometryModel, GeometryError> first = parse_baked_geometry(bytes);
  if (result.error) {
    require(result.models.empty() && result.issues.empty());
    require(!format_geometry_error(*result.error).empty());
    require(std::get<GeometryError>(first) == *result.error);
    return 0;
  }
  for (const GeometryModel& model : result.models) check_model(model);
  for (const ModelIssue& issue : result.issues) require(!issue.path.empty());
  if (result.models.empty()) {
    require(std::get<GeometryError>(first).kind == GeometryErrorKind::NoGeometry);
  } else {
    require(std::get<GeometryModel>(first).identifier == result.models.front().identifier);
  }
  return 0;
}
