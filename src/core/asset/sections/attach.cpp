/*
 * Turns the manifest's "attach" value into checked settings and applies them to the loaded model.
 * load_attach_section drives the work: read_attach_settings resolves the texts against the rig
 * tables, hang_model_on_bone then re-parents and shifts the model in place, and
 * check_pet_plain_queries looks at the Molang names of pets. Bad input does not stop the section:
 * an issue is pushed, the setting stays unset and the remaining steps go on. The model is edited
 * while BundleLoad still holds it, so this has to run before check_bundle_budgets moves it into
 * the bundle.
 */
#include "asset/sections/attach.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "asset/bundle_load.hpp"
#include "container/bundle_names.hpp"
#include "issues/issue_location.hpp"
#include "json/json_members.hpp"
#include "model/attach_points.hpp"
#include "model/rig_bones.hpp"
#include "model/rig_tables.hpp"
#include "util/owner_query.hpp"

namespace brisklume {
namespace {

const IssueLocation& attach_location() {
  // Built once, on the first call, and handed out by reference, so read_attach_settings can keep
  // it for all its member reads.
  static const IssueLocation kAttach{std::string(kManifestFileName), "attach"};
  return kAttach;
}

// manifest.json#attach.K
std::string attach_key_path(std::string_view key) {
  return path_text(child_location(attach_location(), key));
}

// The stored bone (and anchor) of `text` on the rig; nothing after an issue.
bool resolve_bone(RigKind rig, std::string_view text, AttachSettings& attach, IssueReport& report) {
  // "tail" on the player is not looked up as a bone: it becomes the bone "body" plus an anchor,
  // and load_attach_section later turns that anchor into the offset the model is moved by.
  if (rig == RigKind::player && text == "tail") {
    attach.bone = "body";
    attach.anchor = AttachSlot::tail;
    return true;
  }
  std::optional<std::string_view> bone;
  if (rig == RigKind::player) {
    bone = rig_bone_name(text);
  } else if (std::optional<std::size_t> row = find_rig_bone(rig, text)) {
    bone = rig_bones(rig)[*row].name;
  }
  if (bone) {
    attach.bone = std::string(*bone);
    return true;
  }
  Issue issue = new_issue(IssueCode::attach_bone_unknown, Severity::error, attach_key_path("bone"));
  issue = with_name_detail(std::move(issue), "rig", rig_name(rig));
  push_issue(report, with_name_detail(std::move(issue), "bone", text));
  return false;
}

void resolve_replacement(RigKind rig, std::string_view text, AttachSettings& attach,
                         IssueReport& report) {
  const std::string path = attach_key_path("replaces");
  // These two rigs take no replacement whatever the text says, so the issue names the rig and
  // leaves the text out.
  if (rig == RigKind::player || rig == RigKind::actor) {
    push_issue(report, with_name_detail(new_issue(IssueCode::attach_invalid, Severity::error, path),
                                        "rig", rig_name(rig)));
    return;
  }
  const std::optional<std::size_t> row = find_rig_bone(rig, text);
  // Row 0 of a rig's table cannot be replaced; naming it ends in the same replacement_unknown
  // issue as a name the table does not have.
  if (row && *row != 0) {
    attach.replaces = std::string(rig_bones(rig)[*row].name);
    return;
  }
  Issue issue = new_issue(IssueCode::replacement_unknown, Severity::error, path);
  issue = with_name_detail(std::move(issue), "rig", rig_name(rig));
  push_issue(report, with_name_detail(std::move(issue), "item", text));
}

}  // namespace

AttachSettings read_attach_settings(JsonValue manifest, BundleKind kind, IssueReport& report) {
  AttachSettings attach;
  const std::optional<JsonValue> value = manifest.find("attach");
  // A missing "attach" is valid and raises no issue; the default rig depends on the bundle kind
  // only on this path.
  if (!value) {
    attach.rig =
        static_cast<std::uint8_t>(kind == BundleKind::pet ? RigKind::actor : RigKind::player);
    return attach;
  }
  if (!value->is_object()) {
    push_issue(report,
               new_issue(IssueCode::attach_invalid, Severity::error, path_text(attach_location())));
    return attach;
  }
  check_unknown_keys(report, kManifestFileName, "attach", *value, {"rig", "bone", "replaces"});
  const IssueLocation& at = attach_location();
  const std::optional<std::string> rig_text =
      get_string_member(report, *value, "rig", at, IssueCode::attach_invalid);
  const std::optional<std::string> bone_text =
      get_string_member(report, *value, "bone", at, IssueCode::attach_invalid);
  const std::optional<std::string> replaces_text =
      get_string_member(report, *value, "replaces", at, IssueCode::attach_invalid);

  // An "attach" object without a rig text means the player, even for a pet. An empty result can
  // therefore come only from parse_rig_name, which is why *rig_text may be read in the branch
  // below.
  const std::optional<RigKind> rig = rig_text ? parse_rig_name(*rig_text) : RigKind::player;
  if (!rig) {
    // Bone and replacement mean nothing without their rig: they are not looked at.
    push_issue(report, with_name_detail(new_issue(IssueCode::rig_unknown, Severity::error,
                                                  attach_key_path("rig")),
                                        "rig", *rig_text));
    return attach;
  }
  attach.rig = static_cast<std::uint8_t>(*rig);
  // Bone and replacement are resolved independently, so one bundle can report an issue for both,
  // and a bad bone does not discard a good replacement.
  if (bone_text) resolve_bone(*rig, *bone_text, attach, report);
  if (replaces_text) resolve_replacement(*rig, *replaces_text, attach, report);
  return attach;
}

void hang_model_on_bone(GeometryModel& model, std::string_view bone, const ModelVec3& offset) {
  const bool moves = offset[0] != 0.0f || offset[1] != 0.0f || offset[2] != 0.0f;
  const auto shift = [&offset](ModelVec3& point) {
    for (std::size_t axis = 0; axis < 3; ++axis) point[axis] += offset[axis];
  };
  // Marks the bones that now follow the rig bone. One forward pass is enough because a parent
  // stands before its children. Example: bone 0 is free, 1 hangs from 0, 2 names an outside parent
  // and 3 hangs from 2; the marks become true, true, false, false, and only 0 and 1 move.
  std::vector<bool> hung(model.bones.size(), false);
  for (std::size_t i = 0; i < model.bones.size(); ++i) {
    ModelBone& model_bone = model.bones[i];
    if (model_bone.parent) {
      // A parent after the bone (or outside the list) breaks the order the model promises; the
      // bone is then left where it is.
      const std::size_t parent = *model_bone.parent;
      hung[i] = parent < i && hung[parent];
    } else if (!model_bone.parent_name) {
      model_bone.parent_name = std::string(bone);
      hung[i] = true;
    }
    // With a zero offset the parent names above are still written; just the shifting is skipped.
    if (!hung[i] || !moves) continue;
    // Pivots, cubes and locators of a child are shifted by the same offset as its parent's, since
    // nothing here passes a parent's move down to it.
    shift(model_bone.pivot);
    for (ModelCube& cube : model_bone.cubes) {
      shift(cube.origin);
      shift(cube.pivot);
    }
    for (Locator& locator : model_bone.locators) shift(locator.offset);
  }
}

void check_pet_plain_queries(const MolangNames& names, IssueReport& report) {
  const auto warn_if_used = [&](const std::string& query) {
    if (!names.find(MolangNameTable::kQueries, query)) return;
    Issue issue =
        new_issue(IssueCode::pet_plain_query, Severity::warning, std::string(kManifestFileName));
    issue = with_name_detail(std::move(issue), "query", query);
    const std::string owner = std::string(kOwnerQueryPrefix).append(query);
    push_issue(report, with_name_detail(std::move(issue), "owner", owner));
  };
  for (const OwnerQueryInfo& query : kOwnerQueries) {
    warn_if_used(std::string(query.name));
    // Only flag queries have a timer, so other kinds are looked up under their plain name alone.
    if (query.kind == OwnerQueryKind::flag) {
      warn_if_used(std::string(query.name).append(kOwnerTimerSuffix));
    }
  }
}

void load_attach_section(BundleLoad& load) {
  AttachSettings& attach = load.bundle.attach;
  attach = read_attach_settings(load.manifest(), load.bundle.kind, load.sections);
  if (attach.bone && load.model) {
    // Without an anchor the offset is zero, and hanging the model then changes parent names but no
    // coordinates.
    const ModelVec3 offset = attach.anchor ? attach_point(*attach.anchor).offset : ModelVec3{};
    hang_model_on_bone(*load.model, *attach.bone, offset);
  }
  // A converted legacy pet is taken as it is; the warning is for authors of manifest bundles.
  if (load.bundle.kind == BundleKind::pet && load.legacy == nullptr) {
    check_pet_plain_queries(load.bundle.molang, load.sections);
  }
}

}  // namespace brisklume
