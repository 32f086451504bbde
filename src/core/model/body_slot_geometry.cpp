#include "model/body_slot_geometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "model/mirror_twins.hpp"
#include "model/rig_bones.hpp"
#include "util/ascii.hpp"
#include "util/fault.hpp"
#include "util/float_math.hpp"
#include "util/saturate.hpp"

namespace brisklume {

namespace {

// How a slot picks the player bone for a piece that the host did not name one for.
enum class FollowRule : std::uint8_t {
  none,   // the piece keeps its own parent
  fixed,  // always `bone`
  arms,   // the arm on the piece's side, `bone` when the side is undecided
  legs,   // the leg on the piece's side, `bone` when the side is undecided
};

struct BodySlotRow {
  std::string_view name;
  FollowRule rule;
  std::string_view bone;
};

// Indexed by BodySlot.
constexpr BodySlotRow kBodySlots[kBodySlotCount] = {
    {"cape", FollowRule::none, ""},
    {"backpack", FollowRule::fixed, "body"},
    {"glasses", FollowRule::fixed, "head"},
    {"wings", FollowRule::fixed, "body"},
    {"left_hand", FollowRule::arms, "leftArm"},
    {"right_hand", FollowRule::arms, "rightArm"},
    {"hat", FollowRule::fixed, "head"},
    {"aura", FollowRule::fixed, "body"},
    {"boots", FollowRule::legs, "body"},
    {"shoulder", FollowRule::arms, "body"},
    {"pet", FollowRule::fixed, "body"},
};

constexpr std::string_view kRightSuffix = "_r";
constexpr std::string_view kLeftSuffix = "_l";
constexpr std::string_view kGlowWord = "glow";

// A player bone name to follow, or none; always a view of a constant table.
using FollowedName = std::optional<std::string_view>;

// Every step below indexes parents directly and relies on each one preceding its bone.
void check_parent_order(const GeometryModel& model) {
  for (std::size_t i = 0; i < model.bones.size(); ++i) {
    const std::optional<std::uint32_t>& parent = model.bones[i].parent;
    check(!parent || *parent < i, "a bone's parent does not precede it");
  }
}

// Rewrites every parent name that is a rig bone name into that rig name; true when there was
// one, which means the model already says where it attaches.
bool normalise_parent_names(GeometryModel& model) {
  bool attached = false;
  for (ModelBone& bone : model.bones) {
    if (!bone.parent_name) continue;
    if (const std::optional<std::string_view> rig = rig_bone_name(*bone.parent_name)) {
      bone.parent_name = std::string(*rig);
      attached = true;
    }
  }
  return attached;
}

float cube_centre_x(const ModelCube& cube) {
  return cube.origin[0] + 0.5f * cube.size[0];
}

bool right_of_centre(const ModelCube& cube) {
  return cube_centre_x(cube) < 0.0f;
}

std::vector<bool> bones_with_children(const GeometryModel& model) {
  std::vector<bool> has_children(model.bones.size(), false);
  for (const ModelBone& bone : model.bones) {
    if (bone.parent) has_children[*bone.parent] = true;
  }
  return has_children;
}

// A childless bone with cubes on both sides of x = 0 becomes two bones, "<name>_r" with the
// cubes right of the centre line and "<name>_l" with the others, so that each boot can follow its
// own leg. Two non-empty halves imply cubes, so the halves alone decide.
void split_boots(GeometryModel& model) {
  const std::vector<bool> has_children = bones_with_children(model);
  std::vector<ModelBone> bones;
  bones.reserve(model.bones.size());
  std::vector<std::uint32_t> new_index(model.bones.size());
  for (std::size_t i = 0; i < model.bones.size(); ++i) {
    ModelBone& bone = model.bones[i];
    // Only childless bones are split, so a parent's single new position is already known.
    if (bone.parent) bone.parent = new_index[*bone.parent];
    check(bones.size() < std::numeric_limits<std::uint32_t>::max(), "too many bones to split");
    new_index[i] = static_cast<std::uint32_t>(bones.size());
    const auto right_cubes = std::count_if(bone.cubes.begin(), bone.cubes.end(), right_of_centre);
    const bool both_sides =
        right_cubes != 0 && static_cast<std::size_t>(right_cubes) != bone.cubes.size();
    if (has_children[i] || !both_sides) {
      bones.push_back(std::move(bone));
      continue;
    }
    std::vector<ModelCube> cubes = std::move(bone.cubes);
    bone.cubes.clear();
    ModelBone right = bone;
    ModelBone left = std::move(bone);
    right.name += kRightSuffix;
    left.name += kLeftSuffix;
    for (ModelCube& cube : cubes) {
      (right_of_centre(cube) ? right : left).cubes.push_back(std::move(cube));
    }
    bones.push_back(std::move(right));
    bones.push_back(std::move(left));
  }
  model.bones = std::move(bones);
}

// The top-level geometry bones (a bone with cubes none of whose ancestors has cubes), in bone
// order, with the mean cube centre x of each one's subtree.
struct GeometrySubtrees {
  std::vector<std::uint32_t> tops;
  std::vector<double> mean_centre_x;  // per entry of tops; NaN when a centre is
};

GeometrySubtrees mark_geometry_subtrees(const GeometryModel& model) {
  const std::size_t count = model.bones.size();
  // Summed in double: a mean of exactly 0 leaves the side undecided, and float sums of
  // mirrored centres would round that zero away or overflow.
  std::vector<double> centre_sum(count, 0.0);
  std::vector<std::size_t> cube_count(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    for (const ModelCube& cube : model.bones[i].cubes) centre_sum[i] += cube_centre_x(cube);
    cube_count[i] = model.bones[i].cubes.size();
  }
  // Children follow their parents, so walking backwards folds each subtree into its root.
  for (std::size_t i = count; i-- > 0;) {
    if (const std::optional<std::uint32_t> parent = model.bones[i].parent) {
      centre_sum[*parent] += centre_sum[i];
      cube_count[*parent] += cube_count[i];
    }
  }
  GeometrySubtrees subtrees;
  std::vector<bool> under_cubes(count, false);  // some ancestor has cubes
  for (std::size_t i = 0; i < count; ++i) {
    const ModelBone& bone = model.bones[i];
    if (bone.parent) {
      const std::uint32_t parent = *bone.parent;
      under_cubes[i] = under_cubes[parent] || !model.bones[parent].cubes.empty();
    }
    if (bone.cubes.empty() || under_cubes[i]) continue;
    subtrees.tops.push_back(static_cast<std::uint32_t>(i));
    subtrees.mean_centre_x.push_back(centre_sum[i] / static_cast<double>(cube_count[i]));
  }
  return subtrees;
}

// The bone on the piece's side: right of the centre line (x below 0) gives the right bone;
// exactly on it, or a NaN centre, gives none.
FollowedName side_bone(double mean_x, std::string_view right, std::string_view left) {
  if (mean_x < 0.0) return right;
  if (mean_x > 0.0) return left;
  return std::nullopt;
}

// The player bone each top-level geometry bone follows, per entry of subtrees.tops.
std::vector<FollowedName> choose_followed_bones(const GeometrySubtrees& subtrees, BodySlot slot,
                                                FollowedName follow_name) {
  const BodySlotRow& row = kBodySlots[static_cast<std::size_t>(slot)];
  std::vector<FollowedName> followed(subtrees.tops.size());
  for (std::size_t k = 0; k < followed.size(); ++k) {
    if (follow_name) {
      followed[k] = follow_name;
      continue;
    }
    const double mean_x = subtrees.mean_centre_x[k];
    switch (row.rule) {
      case FollowRule::none:
        break;
      case FollowRule::fixed:
        followed[k] = row.bone;
        break;
      case FollowRule::arms:
        followed[k] = side_bone(mean_x, "rightArm", "leftArm").value_or(row.bone);
        break;
      case FollowRule::legs:
        followed[k] = side_bone(mean_x, "rightLeg", "leftLeg").value_or(row.bone);
        break;
    }
  }
  return followed;
}

void follow(ModelBone& bone, std::string_view name) {
  bone.parent.reset();
  bone.parent_name = std::string(name);
}

// Hangs each tree of the model on the player: as a whole when all its top-level geometry bones
// agree on a bone the model does not hold itself, else piece by piece.
void attach_to_followed_bones(GeometryModel& model, const GeometrySubtrees& subtrees,
                              const std::vector<FollowedName>& followed) {
  std::vector<std::string_view> own_names;
  own_names.reserve(model.bones.size());
  for (const ModelBone& bone : model.bones) own_names.push_back(bone.name);
  std::sort(own_names.begin(), own_names.end());
  const auto holds_bone = [&](std::string_view name) {
    return std::binary_search(own_names.begin(), own_names.end(), name);
  };

  std::vector<std::uint32_t> root_of(model.bones.size());
  for (std::size_t i = 0; i < model.bones.size(); ++i) {
    const std::optional<std::uint32_t> parent = model.bones[i].parent;
    root_of[i] = parent ? root_of[*parent] : static_cast<std::uint32_t>(i);
  }
  // Positions in subtrees.tops grouped by root, roots ascending, bone order within a root.
  std::vector<std::size_t> by_root(subtrees.tops.size());
  for (std::size_t k = 0; k < by_root.size(); ++k) by_root[k] = k;
  std::stable_sort(by_root.begin(), by_root.end(), [&](std::size_t a, std::size_t b) {
    return root_of[subtrees.tops[a]] < root_of[subtrees.tops[b]];
  });

  for (std::size_t begin = 0; begin < by_root.size();) {
    const std::uint32_t root = root_of[subtrees.tops[by_root[begin]]];
    std::size_t end = begin + 1;
    while (end < by_root.size() && root_of[subtrees.tops[by_root[end]]] == root) ++end;
    const FollowedName shared = followed[by_root[begin]];
    const bool agree = shared && !shared->empty() &&
                       std::all_of(by_root.begin() + static_cast<std::ptrdiff_t>(begin),
                                   by_root.begin() + static_cast<std::ptrdiff_t>(end),
                                   [&](std::size_t k) { return followed[k] == shared; });
    // own_names views the bone names, which attaching leaves alone.
    if (agree && !holds_bone(*shared)) {
      follow(model.bones[root], *shared);
    } else {
      for (std::size_t at = begin; at < end; ++at) {
        if (const FollowedName name = followed[by_root[at]]) {
          follow(model.bones[subtrees.tops[by_root[at]]], *name);
        }
      }
    }
    begin = end;
  }
}

void mirror_box_uv(ModelCube& cube) {
  std::swap(cube.faces[static_cast<std::size_t>(CubeFace::east)],
            cube.faces[static_cast<std::size_t>(CubeFace::west)]);
  for (FaceUv& face : cube.faces) {
    if (face.present == 0) continue;
    face.u += face.width;
    face.width = -face.width;
  }
  cube.mirrored = !cube.mirrored;
}

// A part on the +x side whose pivot mirrors another part's is drawn with its box-UV texture
// mirrored, as the right and left halves of a symmetric pair are painted once. A model that
// mirrors any cube itself already paints its pairs that way.
void mirror_twins(GeometryModel& model) {
  for (const ModelBone& bone : model.bones) {
    for (const ModelCube& cube : bone.cubes) {
      if (cube.mirrored) return;
    }
  }
  std::vector<ModelVec3> pivots;
  pivots.reserve(model.bones.size());
  for (const ModelBone& bone : model.bones) pivots.push_back(bone.pivot);
  const std::vector<bool> twinned = find_mirror_twins(pivots);
  for (std::size_t i = 0; i < model.bones.size(); ++i) {
    if (!twinned[i]) continue;
    for (ModelCube& cube : model.bones[i].cubes) {
      if (cube.box_uv) mirror_box_uv(cube);
    }
  }
}

// The frame count of a texture of the given size drawn on the model: a vertical sheet of frames
// of the model's own texture size, or else the model takes the texture's size.
std::uint32_t detect_texture_sheet(GeometryModel& model, std::uint32_t texture_width,
                                   std::uint32_t texture_height) {
  float largest_v = -kInfinity;
  for (const ModelBone& bone : model.bones) {
    for (const ModelCube& cube : bone.cubes) {
      for (const FaceUv& face : cube.faces) {
        if (face.present == 0) continue;
        largest_v = nan_max(largest_v, nan_max(face.v, face.v + face.height));
      }
    }
  }
  const auto frame_width = saturate_cast<std::uint32_t>(model.texture_width);
  const auto frame_height = saturate_cast<std::uint32_t>(model.texture_height);
  if (!(largest_v > model.texture_height) && frame_width == texture_width && frame_height != 0 &&
      texture_height % frame_height == 0 && texture_height / frame_height >= kMinSheetFrames) {
    return texture_height / frame_height;
  }
  model.texture_width = static_cast<float>(texture_width);
  model.texture_height = static_cast<float>(texture_height);
  return 1;
}

// The glow level a bone's name asks for, or none: "glow" anywhere in any letter case, with the
// one or two digits right after the first one as the level (15 without digits, at most 15).
std::optional<std::uint8_t> named_glow_level(std::string_view name) {
  const std::string lowered = ascii_lower(name);
  const std::size_t at = lowered.find(kGlowWord);
  if (at == std::string::npos) return std::nullopt;
  const std::string_view rest = std::string_view(lowered).substr(at + kGlowWord.size());
  if (rest.empty() || !ascii_is_digit(rest[0])) return kMaxGlowLevel;
  unsigned level = static_cast<unsigned>(rest[0] - '0');
  if (rest.size() > 1 && ascii_is_digit(rest[1])) {
    level = level * 10 + static_cast<unsigned>(rest[1] - '0');
  }
  return static_cast<std::uint8_t>(std::min(level, unsigned{kMaxGlowLevel}));
}

// A bone glows like its parent unless its own name says how it glows.
void mark_glow(GeometryModel& model) {
  for (ModelBone& bone : model.bones) {
    bone.glow = bone.parent ? model.bones[*bone.parent].glow : std::nullopt;
    if (const std::optional<std::uint8_t> level = named_glow_level(bone.name)) bone.glow = level;
  }
}

}  // namespace

std::optional<BodySlot> parse_body_slot(std::string_view name) {
  for (std::size_t i = 0; i < kBodySlotCount; ++i) {
    if (kBodySlots[i].name == name) return static_cast<BodySlot>(i);
  }
  return std::nullopt;
}

std::string unknown_body_slot_message(std::string_view name) {
  std::string message = "unknown body slot `";
  message += name;
  message += '`';
  return message;
}

BodySlotGeometry prepare_body_slot_geometry(GeometryModel model, BodySlot slot,
                                            std::optional<std::string_view> follow_name, bool sheet,
                                            std::uint32_t texture_width,
                                            std::uint32_t texture_height) {
  check(static_cast<std::size_t>(slot) < kBodySlotCount, "body slot out of range");
  check_parent_order(model);
  const FollowedName follow = follow_name ? rig_bone_name(*follow_name) : std::nullopt;
  if (!normalise_parent_names(model)) {
    if (slot == BodySlot::boots) split_boots(model);
    const GeometrySubtrees subtrees = mark_geometry_subtrees(model);
    attach_to_followed_bones(model, subtrees, choose_followed_bones(subtrees, slot, follow));
  }
  mirror_twins(model);
  BodySlotGeometry worn;
  if (sheet) worn.sheet_frames = detect_texture_sheet(model, texture_width, texture_height);
  mark_glow(model);
  worn.model = std::move(model);
  return worn;
}

}  // namespace brisklume
