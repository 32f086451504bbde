/*
 * There are two routes from JSON text to checked structures. read_controller_text stops after the
 * reader, while load_controller_asset goes on to select the controllers and bind them to the
 * animations. Both collect issues in a local report and return only the kept ones, so keep_all
 * decides what a test can see.
 */
#pragma once
// Helpers shared by the controller tests: reading documents and comparing issues field by field.
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "animation/animation_reader.hpp"
#include "controller/controller_reader.hpp"
#include "controller/controller_set.hpp"
#include "issues/issue_report.hpp"
#include "molang/names.hpp"

#include "support/issue_matchers.hpp"

namespace brisklume::testing {

struct ControllerRead {
  std::vector<ControllerDef> controllers;
  std::vector<Issue> issues;
};

// The caller owns the names table, so several reads can share one set of ids.
inline ControllerRead read_controller_text(std::string_view file_name, std::string_view json,
                                           MolangNames& names, bool strict = false,
                                           bool keep_all = false) {
  IssueReport report(keep_all);
  const ControllerText file{file_name, json};
  ControllerRead read;
  read.controllers = read_controllers_document({&file, 1}, names, strict, report);
  read.issues = report.take_issues().kept;
  return read;
}

// Keeps order and duplicates, so tests can compare slots directly.
inline std::vector<std::string> identifiers(const std::vector<ControllerDef>& controllers) {
  std::vector<std::string> out;
  for (const ControllerDef& controller : controllers) out.push_back(controller.identifier);
  return out;
}

// A committed file of tests/data/anim/ (see the README there).
inline std::string anim_fixture(const std::string& name) {
  // Binary mode prevents newline translation, so the text has the exact bytes of the file.
  std::ifstream in(std::string(BRISKLUME_TEST_DATA_DIR) + "/anim/" + name, std::ios::binary);
  // Records a failure without stopping, so the caller then gets an empty string.
  if (!in) ADD_FAILURE() << "no fixture " << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The controller side of one asset: its animations and controllers compiled into one names
// table, the controllers selected and bound.
struct ControllerAsset {
  // The compiled animations and controllers use ids from this table, so the members belong
  // together.
  MolangNames names;
  std::vector<Animation> animations;
  ControllerSet set;
  std::vector<Issue> issues;
};

inline ControllerAsset load_controller_asset(std::string_view animations_json,
                                             std::string_view controllers_json,
                                             const std::vector<std::string>& select = {},
                                             bool keep_all = false) {
  ControllerAsset asset;
  AnimationReadResult<std::vector<Animation>> animations =
      read_animations_document(animations_json, asset.names, false);
  // A failed read doesn't end the load: the controllers are then bound against an empty list of
  // animations.
  EXPECT_TRUE(animations.ok()) << animations_json;
  if (animations.ok()) asset.animations = animations.take_value();
  IssueReport report(keep_all);
  const ControllerText file{"c.json", controllers_json};
  asset.set = select_controllers(read_controllers_document({&file, 1}, asset.names, false, report),
                                 select, report);
  // Must follow the selection, whose set it completes, and precede take_issues, or its warnings
  // would be missing from the result.
  bind_controller_queries(asset.set, asset.animations, asset.names, report);
  asset.issues = report.take_issues().kept;
  return asset;
}

}  // namespace brisklume::testing
