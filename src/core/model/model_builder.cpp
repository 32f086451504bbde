#include "model/model_builder.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "util/fault.hpp"
#include "util/float_math.hpp"
#include "util/hash.hpp"

namespace brisklume {

namespace {

// Faces narrower or lower than this (texels) are too small to see and are dropped.
constexpr float kMinFaceExtent = 0.0001f;

constexpr std::string_view kSpringKey = "tallowen:spring";

struct SpringRange {
  std::string_view key;
  double low;
  double high;
  float SpringSettings::*field;
};

constexpr SpringRange kSpringRanges[] = {
    {"stiffness", 0.0, 1.0, &SpringSettings::stiffness},
    {"damping", 0.0, 1.0, &SpringSettings::damping},
    {"gravity", -1.0, 1.0, &SpringSettings::gravity},
    {"drag", 0.0, 1.0, &SpringSettings::drag},
    {"limit", 0.0, 180.0, &SpringSettings::limit},
};

// Bones by name for parent links; a repeated name resolves to its last bone. Entries are sorted
// by a hash of the name first, so that most comparisons are of two integers; equal hashes fall
// back to the names, so colliding names cost comparisons but never a wrong answer. A model of a
// few bones is searched from its last bone back instead, which costs less than the sort.
class BoneNameIndex {
 public:
  explicit BoneNameIndex(const std::vector<ModelBone>& bones) : bones_(bones) {
    if (bones.size() <= kSearchedBones) return;
    entries_.reserve(bones.size());
    for (std::size_t i = 0; i < bones.size(); ++i) {
      entries_.push_back(
          {text_word_hash(bones[i].name), bones[i].name, static_cast<std::uint32_t>(i)});
    }
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      if (a.hash != b.hash) return a.hash < b.hash;
      if (a.name != b.name) return a.name < b.name;
      return a.index < b.index;
    });
  }

  std::optional<std::uint32_t> last_named(std::string_view name) const {
    if (bones_.size() <= kSearchedBones) {
      for (std::size_t i = bones_.size(); i-- > 0;) {
        if (bones_[i].name == name) return static_cast<std::uint32_t>(i);
      }
      return std::nullopt;
    }
    const std::uint64_t hash = text_word_hash(name);
    auto after = std::upper_bound(
        entries_.begin(), entries_.end(), std::pair(hash, name),
        [](const std::pair<std::uint64_t, std::string_view>& key, const Entry& entry) {
          if (key.first != entry.hash) return key.first < entry.hash;
          return key.second < entry.name;
        });
    if (after == entries_.begin()) return std::nullopt;
    const Entry& last = *std::prev(after);
    if (last.hash != hash || last.name != name) return std::nullopt;
    return last.index;
  }

 private:
  static constexpr std::size_t kSearchedBones = 8;

  struct Entry {
    std::uint64_t hash;
    std::string_view name;
    std::uint32_t index;
  };
  const std::vector<ModelBone>& bones_;
  std::vector<Entry> entries_;
};

constexpr std::uint32_t kNoParent = UINT32_MAX;

// The working lists of the bone order, cut from one allocation: a model of a few bones would
// otherwise spend more on allocating them than on the work.
struct BoneOrderScratch {
  explicit BoneOrderScratch(std::size_t count) : storage(kLists * count + 2) {
    const std::span<std::uint32_t> all(storage);
    parent_of = all.subspan(0, count);
    pass = all.subspan(count, count);
    visited = all.subspan(2 * count, count);
    chain = all.subspan(3 * count, count);
    build_position = all.subspan(4 * count, count);
    order = all.subspan(5 * count, count);
    next = all.subspan(6 * count, count + 2);
  }

  static constexpr std::size_t kLists = 7;
  std::vector<std::uint32_t> storage;
  std::span<std::uint32_t> parent_of;  // kNoParent where the parent is absent or unknown
  std::span<std::uint32_t> pass;
  std::span<std::uint32_t> visited;
  std::span<std::uint32_t> chain;
  std::span<std::uint32_t> build_position;  // each bone's place in the model
  std::span<std::uint32_t> order;           // the bone at each place
  std::span<std::uint32_t> next;
};

// Bones are placed in passes over the document: a pass places, in document order, each bone
// whose parent is absent, unknown or already placed (earlier in the same pass included). So a
// bone lands in its parent's pass when the parent comes first in the document, else in the next
// one. The pass numbers are computed here directly by walking parent chains with an explicit
// stack, which gives the same order as repeating passes without their quadratic cost.
// Sets pass numbers from 1 up, and 0 for bones that are never placed (in or below a cycle).
void placement_passes(BoneOrderScratch& scratch) {
  const std::span<const std::uint32_t> parent_of = scratch.parent_of;
  const std::span<std::uint32_t> pass = scratch.pass;
  const std::span<std::uint32_t> visited = scratch.visited;  // 1 on the current chain, 2 settled
  const std::span<std::uint32_t> chain = scratch.chain;      // holds each bone at most once
  const std::size_t count = parent_of.size();
  for (std::size_t start = 0; start < count; ++start) {
    if (visited[start] != 0) continue;
    std::size_t chain_size = 0;
    std::uint32_t at = static_cast<std::uint32_t>(start);
    while (visited[at] == 0) {
      if (parent_of[at] == kNoParent) {
        pass[at] = 1;
        visited[at] = 2;
        break;
      }
      visited[at] = 1;
      chain[chain_size++] = at;
      at = parent_of[at];
    }
    // Settle the chain from the top down. A chain that ran into itself ends on a bone still
    // marked 1 whose pass is 0, so the whole cycle and everything hanging below it stay 0.
    while (chain_size != 0) {
      const std::uint32_t bone = chain[--chain_size];
      const std::uint32_t parent = parent_of[bone];
      const std::uint32_t parent_pass = pass[parent];
      if (parent_pass != 0) pass[bone] = parent_pass + (parent > bone ? 1 : 0);
      visited[bone] = 2;
    }
  }
}

// Each bone's place in the model: by pass, and in document order within a pass (a stable sort
// of the bones by pass, done by counting, since passes are small integers below the count).
void positions_by_pass(BoneOrderScratch& scratch) {
  const std::span<const std::uint32_t> pass = scratch.pass;
  const std::size_t count = pass.size();
  // next[p] becomes the place of the next bone of pass p. Passes run from 0 to at most count.
  const std::span<std::uint32_t> next = scratch.next;
  for (const std::uint32_t p : pass) {
    check(std::size_t{p} + 1 < next.size(), "bone pass beyond the bone count");
    ++next[std::size_t{p} + 1];
  }
  for (std::size_t p = 1; p < next.size(); ++p) next[p] += next[p - 1];
  for (std::size_t i = 0; i < count; ++i) scratch.build_position[i] = next[pass[i]]++;
  for (std::size_t i = 0; i < count; ++i) {
    scratch.order[scratch.build_position[i]] = static_cast<std::uint32_t>(i);
  }
}

void set_face(FaceUv& face, float u, float v, float width, float height) {
  face = FaceUv{1, u, v, width, height};
}

// The six rectangles of a cube's unfolded box starting at (u, v).
void unfold_box(ModelCube& cube, const ModelVec2& offset) {
  const float u = offset[0];
  const float v = offset[1];
  const float w = std::floor(std::fabs(cube.size[0]));
  const float h = std::floor(std::fabs(cube.size[1]));
  const float d = std::floor(std::fabs(cube.size[2]));
  auto face = [&cube](CubeFace which) -> FaceUv& {
    return cube.faces[static_cast<std::size_t>(which)];
  };
  set_face(face(CubeFace::south), u + 2.0f * d + w, v + d, w, h);
  set_face(face(CubeFace::north), u + d, v + d, w, h);
  set_face(face(CubeFace::east), u + d + w, v + d, d, h);
  set_face(face(CubeFace::west), u, v + d, d, h);
  set_face(face(CubeFace::up), u + d, v, w, d);
  set_face(face(CubeFace::down), u + d + w, v + d, w, -d);
}

// A mirrored box reads the texture right to left: east and west trade places and every face is
// flipped horizontally.
void mirror_box(ModelCube& cube) {
  std::swap(cube.faces[static_cast<std::size_t>(CubeFace::east)],
            cube.faces[static_cast<std::size_t>(CubeFace::west)]);
  for (FaceUv& face : cube.faces) {
    if (face.present == 0) continue;
    face.u = face.u + face.width;
    face.width = -face.width;
  }
  cube.mirrored = true;
}

}  // namespace

void build_cube(ModelCube& cube, const RawCube& raw, bool bone_mirror) {
  if (raw.box_uv) {
    unfold_box(cube, *raw.box_uv);
    cube.box_uv = true;
  }
  for (FaceUv& face : cube.faces) {
    if (face.present != 0 &&
        (std::fabs(face.width) < kMinFaceExtent || std::fabs(face.height) < kMinFaceExtent)) {
      face.present = 0;
    }
  }
  if (cube.box_uv && raw.mirror.value_or(bone_mirror)) mirror_box(cube);
  const ModelVec3 origin = cube.origin;
  ModelVec3 pivot;
  if (raw.pivot) {
    pivot = *raw.pivot;
  } else {
    for (std::size_t axis = 0; axis < 3; ++axis) {
      pivot[axis] = origin[axis] + cube.size[axis] / 2.0f;
    }
  }
  cube.origin = {origin[0], origin[1], -(origin[2] + cube.size[2])};
  cube.pivot = {pivot[0], pivot[1], -pivot[2]};
}

namespace {

ModelVec3 negate_z(const ModelVec3& v) {
  return {v[0], v[1], -v[2]};
}

// Exactly three JSON numbers, as floats.
std::optional<ModelVec3> three_numbers(std::optional<JsonValue> value) {
  if (!value || !value->is_array() || value->size() != 3) return std::nullopt;
  ModelVec3 out;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::optional<double> number = value->at(i).number_value();
    if (!number) return std::nullopt;
    out[i] = narrow_to_float(*number);
  }
  return out;
}

// A locator is a duplicate when an earlier one of the model, in build order, has its name.
void check_duplicate_locators(const GeometryModel& model, std::string_view identifier,
                              std::vector<ModelIssue>& issues) {
  struct Entry {
    std::string_view name;
    const ModelBone* bone;
  };
  std::vector<Entry> entries;
  for (const ModelBone& bone : model.bones) {
    for (const Locator& locator : bone.locators) entries.push_back({locator.name, &bone});
  }
  if (entries.size() < 2) return;
  std::vector<std::uint32_t> by_name(entries.size());
  for (std::size_t i = 0; i < by_name.size(); ++i) by_name[i] = static_cast<std::uint32_t>(i);
  std::sort(by_name.begin(), by_name.end(), [&entries](std::uint32_t a, std::uint32_t b) {
    return entries[a].name < entries[b].name || (entries[a].name == entries[b].name && a < b);
  });
  std::vector<bool> repeated(entries.size(), false);
  for (std::size_t i = 1; i < by_name.size(); ++i) {
    if (entries[by_name[i]].name == entries[by_name[i - 1]].name) repeated[by_name[i]] = true;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (!repeated[i]) continue;
    const ModelPath locators_path{identifier, entries[i].bone->name, "locators"};
    issues.push_back(
        ModelIssue{ModelIssueKind::LocatorDuplicate, 0.0, locators_path.child(entries[i].name)});
  }
}

void append_step(std::string& path, std::string_view step) {
  if (!path.empty()) path += '.';
  path += step;
}

}  // namespace

std::string ModelPath::text() const {
  std::string path;
  append_step(path, model);
  append_step(path, "bones");
  append_step(path, bone);
  append_step(path, section);
  return path;
}

std::string ModelPath::child(std::string_view key) const {
  std::string path = text();
  append_step(path, key);
  return path;
}

void push_spring_issue(std::vector<ModelIssue>& issues, const ModelPath& spring_path,
                       std::string_view member_key, ModelIssueKind kind, double value) {
  issues.push_back(ModelIssue{kind, value, spring_path.child(member_key)});
}

std::vector<Locator> read_locators(JsonValue locators, const ModelPath& locators_path,
                                   std::vector<ModelIssue>& issues) {
  std::vector<Locator> out;
  for (const JsonMember member : locators.members()) {
    std::optional<ModelVec3> offset;
    ModelVec3 rotation{};
    if (member.value.is_array()) {
      offset = three_numbers(member.value);
    } else if (member.value.is_object()) {
      offset = three_numbers(member.value.find("offset"));
      rotation = three_numbers(member.value.find("rotation")).value_or(ModelVec3{});
    }
    if (!offset) {
      issues.push_back(
          ModelIssue{ModelIssueKind::LocatorInvalid, 0.0, locators_path.child(member.key)});
      continue;
    }
    out.push_back(Locator{std::string(member.key), negate_z(*offset), rotation});
  }
  return out;
}

SpringSettings read_spring_settings(std::optional<JsonValue> spring, const ModelPath& spring_path,
                                    std::vector<ModelIssue>& issues) {
  SpringSettings settings;  // collide 2: no spring
  if (!spring || spring->is_null() || spring->bool_value() == false) return settings;
  if (!spring->is_object()) {
    issues.push_back(ModelIssue{ModelIssueKind::SpringNotObject, 0.0, spring_path.text()});
    return settings;
  }
  settings.collide = kSpringCollideTrue;
  for (const JsonMember member : spring->members()) {
    if (member.key == "collide") {
      if (const std::optional<bool> collide = member.value.bool_value()) {
        settings.collide = *collide ? kSpringCollideTrue : kSpringCollideFalse;
      } else {
        push_spring_issue(issues, spring_path, member.key, ModelIssueKind::SpringWrongType, 0.0);
      }
      continue;
    }
    const auto range = std::find_if(std::begin(kSpringRanges), std::end(kSpringRanges),
                                    [&](const SpringRange& r) { return r.key == member.key; });
    if (range == std::end(kSpringRanges)) {
      push_spring_issue(issues, spring_path, member.key, ModelIssueKind::SpringUnknownKey, 0.0);
      continue;
    }
    const std::optional<double> number = member.value.number_value();
    if (!number) {
      push_spring_issue(issues, spring_path, member.key, ModelIssueKind::SpringWrongType, 0.0);
      continue;
    }
    double value = *number;
    if (!(value >= range->low && value <= range->high)) {
      push_spring_issue(issues, spring_path, member.key, ModelIssueKind::SpringOutOfRange, value);
      if (value < range->low) value = range->low;
      if (value > range->high) value = range->high;
    }
    settings.*(range->field) = narrow_to_float(value);
  }
  return settings;
}

namespace {

bool is_identity(std::span<const std::uint32_t> order) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (order[i] != i) return false;
  }
  return true;
}

}  // namespace

std::variant<GeometryModel, GeometryError> build_model(RawGeometry&& raw,
                                                       std::vector<ModelIssue>& issues) {
  const std::size_t count = raw.bones.size();
  check(count < kNoParent, "too many bones");
  check(raw.links.size() == count, "bone links do not match the bones");
  BoneOrderScratch scratch(count);
  {
    const BoneNameIndex names(raw.bones);
    for (std::size_t i = 0; i < count; ++i) {
      const std::optional<std::uint32_t> parent =
          raw.links[i].parent ? names.last_named(*raw.links[i].parent) : std::nullopt;
      scratch.parent_of[i] = parent.value_or(kNoParent);
    }
  }
  placement_passes(scratch);
  if (std::find(scratch.pass.begin(), scratch.pass.end(), 0u) != scratch.pass.end()) {
    std::vector<std::string> unplaced;
    for (std::size_t i = 0; i < count; ++i) {
      if (scratch.pass[i] == 0) unplaced.push_back(std::move(raw.bones[i].name));
    }
    return cyclic_bones_error(std::move(unplaced));
  }
  positions_by_pass(scratch);

  GeometryModel model;
  model.identifier = raw.description.identifier;
  model.texture_width = raw.texture_width.value_or(raw.description.texture_width);
  model.texture_height = raw.texture_height.value_or(raw.description.texture_height);
  // Most documents list every parent before its children: their bones are already in order.
  if (is_identity(scratch.order)) {
    model.bones = std::move(raw.bones);
  } else {
    model.bones.reserve(count);
    for (const std::uint32_t index : scratch.order) {
      model.bones.push_back(std::move(raw.bones[index]));
    }
  }
  for (std::size_t position = 0; position < count; ++position) {
    const std::uint32_t index = scratch.order[position];
    const RawBoneLinks& links = raw.links[index];
    ModelBone& bone = model.bones[position];
    if (scratch.parent_of[index] != kNoParent) {
      bone.parent = scratch.build_position[scratch.parent_of[index]];
    } else if (links.parent) {
      bone.parent_name = std::string(*links.parent);
    }
    if (links.locators && links.locators->is_object()) {
      bone.locators = read_locators(*links.locators,
                                    ModelPath{model.identifier, bone.name, "locators"}, issues);
    }
    // A bone without a spring value keeps the settings it was made with, which are those of no
    // spring.
    if (links.spring) {
      bone.spring = read_spring_settings(
          links.spring, ModelPath{model.identifier, bone.name, kSpringKey}, issues);
    }
    bone.pivot = negate_z(bone.pivot);
  }
  check_duplicate_locators(model, model.identifier, issues);
  return model;
}

}  // namespace brisklume
