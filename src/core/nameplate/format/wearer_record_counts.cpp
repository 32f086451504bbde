/*
 * Adds up the room a bundle needs in a wearer's record and reports a record that cannot be
 * planned. wearer_record_counts sums variables, one-shots, slots and bits from the context and the
 * animations; check_wearer_record passes such counts to plan_wearer_record and turns its error, if
 * any, into one issue.
 */
#include "nameplate/format/wearer_record_counts.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "container/bundle_names.hpp"
#include "nameplate/format/field_readers.hpp"

namespace brisklume {

namespace {

// An animation without tracks answers false, so it adds no slots.
bool any_track(const NameplateAnimation& animation, bool (*question)(const TargetTrack&)) {
  return std::any_of(animation.tracks.begin(), animation.tracks.end(), question);
}

Issue record_issue(IssueCode code, std::string_view measure, const WearerLayoutError& error) {
  Issue issue = new_issue(code, Severity::error, std::string(kManifestFileName));
  issue = with_value_detail(std::move(issue), measure, static_cast<double>(error.value));
  return with_value_detail(std::move(issue), "limit", static_cast<double>(error.limit));
}

}  // namespace

WearerRecordCounts wearer_record_counts(const NameplateLoadContext& context,
                                        const NameplateAnimations& animations) {
  WearerRecordCounts counts;
  counts.variables = context.reader.names.texts(MolangNameTable::kVariables).size();
  counts.one_shots = std::min<std::uint64_t>(animations.one_shots.size(), kMaxWearerOneShots);
  bool equip = false;
  for (const NameplateOneShot& one_shot : animations.one_shots) {
    // Slots are counted per animation, not per track: three tracks with keyframes add
    // kOneShotBurstFloats once. An animation with both keyframes and bindings adds to both sums.
    if (any_track(one_shot.animation, has_keyframes)) counts.time_slots += kOneShotBurstFloats;
    if (any_track(one_shot.animation, has_binding)) counts.value_slots += kSpeedFloats;
    equip = equip || one_shot.trigger == OneShotTrigger::equip;
  }
  for (const NameplateReaction& reaction : animations.reactions) {
    if (any_track(reaction.animation, has_keyframes)) counts.time_slots += kReactionBurstFloats;
    if (any_track(reaction.animation, has_binding)) counts.value_slots += kSpeedFloats;
  }
  // Added once for the whole bundle, however many one-shots have the equip trigger.
  if (equip) counts.value_slots += kEquipFloats;
  counts.flag_bits = context.layer_entries.size();
  return counts;
}

void check_wearer_record(NameplateLoadContext& context, const WearerRecordCounts& counts) {
  const WearerLayoutResult planned = plan_wearer_record(counts);
  const auto* error = std::get_if<WearerLayoutError>(&planned);
  // The plan itself is dropped; only its error matters here.
  if (!error) return;
  // With no default case, a compiler can warn when an error kind is added and not handled here.
  switch (error->kind) {
    case WearerLayoutErrorKind::too_many_variables:
      push_issue(context.report(),
                 record_issue(IssueCode::wearer_variables_over_budget, "count", *error));
      return;
    case WearerLayoutErrorKind::too_many_one_shots:
      push_issue(context.report(),
                 record_issue(IssueCode::wearer_one_shots_over_budget, "count", *error));
      return;
    case WearerLayoutErrorKind::too_many_bytes:
      push_issue(context.report(),
                 record_issue(IssueCode::wearer_record_over_budget, "bytes", *error));
      return;
  }
}

}  // namespace brisklume
