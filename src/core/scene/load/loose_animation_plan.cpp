#include "scene/load/loose_animation_plan.hpp"

#include <string_view>
#include <utility>

#include "animation/animation_reader.hpp"
#include "asset/cosmetic_bundle.hpp"
#include "issues/issue_report.hpp"
#include "json/json_limited.hpp"
#include "scene/load/slot_asset_fields.hpp"

namespace brisklume {
namespace {

// Loose documents are read like a manifest bundle's.
constexpr bool kStrictLooseDocuments = true;

AnimationLoadError message_error(std::string text) {
  return AnimationLoadError{AnimationReadErrorKind::kMolang, std::move(text)};
}

// The first error issue as "{code} at {path}"; the report keeps errors only.
std::optional<AnimationLoadError> first_error(const IssueReport& report) {
  for (const Issue& issue : report.issues()) {
    if (issue.level != Severity::error) continue;
    return message_error(std::string(issue_code_name(issue.code)) + " at " + issue.path);
  }
  return std::nullopt;
}

// The strict compile refuses a new name once variables and temps together reach its limit, so
// it would stop at the 65th variable name with a message of its own. The limit a host can act on
// is the row's, on variable names alone: count them first, in a lenient read into names of their
// own that no limit stops, and report the whole count.
std::optional<AnimationLoadError> too_many_variable_names(
    std::string_view animation_text, std::span<const ControllerText> controller_files) {
  MolangNames counted;
  (void)read_animations_document(animation_text, counted, false);
  if (!controller_files.empty()) {
    IssueReport ignored(false);
    (void)read_controllers_document(controller_files, counted, false, ignored);
  }
  const std::uint64_t names = counted.count(MolangNameTable::kVariables);
  if (names <= kMaxWearerVariables) return std::nullopt;
  return loose_plan_error({WearerLayoutErrorKind::too_many_variables, names, kMaxWearerVariables});
}

}  // namespace

AnimationLoadError loose_plan_error(const WearerLayoutError& error) {
  const std::string value = std::to_string(error.value);
  const std::string limit = std::to_string(error.limit);
  switch (error.kind) {
    case WearerLayoutErrorKind::too_many_variables:
      return message_error(value + " `variable.` names, the limit is " + limit);
    case WearerLayoutErrorKind::too_many_one_shots:
      return message_error(value + " one-shots, the limit is " + limit);
    case WearerLayoutErrorKind::too_many_bytes:
      break;
  }
  return message_error("a wearer record of " + value + " bytes, the budget is " + limit);
}

LooseAnimationPlanResult plan_loose_animations(std::string_view animation_text,
                                               std::span<const ControllerText> controller_files,
                                               std::span<const std::string> wanted) {
  IssueReport report(false);
  check_json_limits(animation_text, kLooseAnimationFileName, report);
  if (std::optional<AnimationLoadError> error = first_error(report)) return std::move(*error);
  if (std::optional<AnimationLoadError> error =
          too_many_variable_names(animation_text, controller_files)) {
    return std::move(*error);
  }

  // The record is counted exactly as it would be for a bundle holding only these documents, so
  // that a loose load and a bundle of the same documents plan the same row.
  CosmeticBundle source;
  AnimationReadResult<std::vector<Animation>> read =
      read_animations_document(animation_text, source.molang, kStrictLooseDocuments);
  if (!read) return read.take_error();
  source.animations = read.take_value();

  bool keep_controllers = false;
  if (!controller_files.empty()) {
    std::vector<ControllerDef> definitions =
        read_controllers_document(controller_files, source.molang, kStrictLooseDocuments, report);
    source.controllers = select_controllers(std::move(definitions), wanted, report);
    bind_controller_queries(source.controllers, source.animations, source.molang, report);
    if (std::optional<AnimationLoadError> error = first_error(report)) return std::move(*error);
    keep_controllers = !source.controllers.controllers.empty();
  }
  if (!keep_controllers) {
    source.controllers = ControllerSet{};
    if (source.animations.size() > 1) source.animations.resize(1);
  }

  LooseAnimationPlan plan;
  plan.sizing = count_wearer_record(source);
  plan.registers_table = keep_controllers || !source.animations.empty();
  if (plan.registers_table) {
    const WearerLayoutResult layout = plan_wearer_record(plan.sizing.counts);
    if (const auto* error = std::get_if<WearerLayoutError>(&layout)) {
      return loose_plan_error(*error);
    }
  }
  if (!source.animations.empty()) {
    plan.seed = slot_seed(source.animations.front().name);
  } else if (keep_controllers) {
    plan.seed = slot_seed(source.controllers.controllers.front().identifier);
  }
  plan.flag_offsets = animation_flag_offsets(source.animations);
  plan.animations = std::move(source.animations);
  if (keep_controllers) plan.controllers = std::move(source.controllers);
  plan.names = std::move(source.molang);
  return plan;
}

}  // namespace brisklume
