#include "animation/bone_table.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/rig_bones.hpp"

namespace brisklume {

namespace {

constexpr std::string_view kRigRoot = "root";

// Bones that hold cubes or locators, and every bone above one.
std::vector<std::uint8_t> mark_bones_that_matter(const std::vector<ModelBone>& bones) {
  std::vector<std::uint8_t> matters(bones.size(), 0);
  for (std::size_t i = 0; i < bones.size(); ++i) {
    matters[i] = !bones[i].cubes.empty() || !bones[i].locators.empty();
  }
  // A parent always comes before its child, so one walk backwards carries marks to the top.
  for (std::size_t i = bones.size(); i-- > 0;) {
    const std::optional<std::uint32_t> parent = bones[i].parent;
    if (matters[i] && parent && *parent < i) matters[*parent] = 1;
  }
  return matters;
}

// The name of a bone's parent: the one it names outside the model, else its parent bone's.
std::optional<std::string_view> parent_name_of(const ModelBone& bone,
                                               const std::vector<ModelBone>& bones) {
  if (bone.parent_name) return *bone.parent_name;
  if (bone.parent && *bone.parent < bones.size()) return bones[*bone.parent].name;
  return std::nullopt;
}

}  // namespace

ModelBone clone_model_bone(const ModelBone& bone) {
  return bone;
}

std::optional<GeometryModel> build_bone_table(const GeometryModel& model) {
  const std::vector<ModelBone>& bones = model.bones;
  const std::vector<std::uint8_t> matters = mark_bones_that_matter(bones);

  // The rig bone each attached bone hangs on.
  std::vector<std::optional<std::string_view>> rig_parent(bones.size());
  bool any_attached = false;
  for (std::size_t i = 0; i < bones.size(); ++i) {
    if (!matters[i]) continue;
    if (const std::optional<std::string_view> parent = parent_name_of(bones[i], bones)) {
      rig_parent[i] = rig_bone_name(*parent);
      any_attached = any_attached || rig_parent[i].has_value();
    }
  }
  if (!any_attached) {
    // A bone that names a parent outside the model has no parent bone, so it can be this root.
    std::size_t first_root = 0;
    while (first_root < bones.size() && bones[first_root].parent) ++first_root;
    if (first_root == bones.size() || !matters[first_root]) return std::nullopt;
    rig_parent[first_root] = kRigRoot;
  }

  GeometryModel attached;
  attached.identifier = model.identifier;
  attached.texture_width = model.texture_width;
  attached.texture_height = model.texture_height;
  // Where each model bone went in the new list.
  std::vector<std::optional<std::uint32_t>> new_index(bones.size());
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const ModelBone& bone = bones[i];
    if (rig_parent[i]) {
      ModelBone root = clone_model_bone(bone);
      root.parent.reset();
      root.parent_name = std::string(*rig_parent[i]);
      new_index[i] = static_cast<std::uint32_t>(attached.bones.size());
      attached.bones.push_back(std::move(root));
    } else if (bone.parent && *bone.parent < i && new_index[*bone.parent]) {
      ModelBone child = clone_model_bone(bone);
      child.parent = new_index[*bone.parent];
      new_index[i] = static_cast<std::uint32_t>(attached.bones.size());
      attached.bones.push_back(std::move(child));
    }
  }
  return attached;
}

}  // namespace brisklume
