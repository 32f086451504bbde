#pragma once
// Loose animation and controller documents, read and checked before a slot is touched: the host
// hands a renderer one Bedrock animation document, maybe with animation controller files, and
// the slot keeps what they compile to. Planning does every read and every check, so that
// load_animations (load_animations.hpp) can then fill the slot without a way left to fail.
//
//   const ControllerText files[] = {{"walk.animation_controllers.json", controller_json}};
//   LooseAnimationPlanResult planned = plan_loose_animations(animation_json, files, wanted);
//   if (const auto* error = std::get_if<AnimationLoadError>(&planned)) {
//     store_error(animation_read_error_text(*error));
//   }
//
// Loose documents come with no manifest to say how strict to be, so they are read as strictly
// as a manifest bundle's. Warnings and infos never fail a load and are not kept.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "animation/animation.hpp"
#include "animation/animation_read_error.hpp"
#include "asset/record_counts.hpp"
#include "controller/controller_reader.hpp"
#include "controller/controller_set.hpp"
#include "molang/names.hpp"
#include "scene/load/slot_asset_fields.hpp"
#include "wearer/record_layout.hpp"

namespace brisklume {

// The file name that the animation document's issues carry.
inline constexpr std::string_view kLooseAnimationFileName = "animation.json";
// Why a load failed. The reader's own failures keep their kinds; a document issue or a record
// plan the store would refuse is the Molang-message kind, whose detail is "{code} at {path}" or
// the plan error's wording. animation_read_error_text gives the text the host sees.
using AnimationLoadError = AnimationReadError;

struct LooseAnimationPlan {
  // The animations the slot keeps: all of the document's when a controller set is kept, else
  // only the first.
  std::vector<Animation> animations;
  // Per kept animation, where its channel flags start among the row's flag bits.
  std::vector<std::uint64_t> flag_offsets;
  // Present only when it holds at least one controller.
  std::optional<ControllerSet> controllers;
  MolangNames names;  // everything above is compiled against these
  // The row counts (sizing.counts) and the row areas they are cut into, counted as for a bundle
  // that holds nothing but these animations and controllers.
  WearerRecordSizing sizing;
  // False only without controllers and without any animation: nothing is kept per wearer.
  bool registers_table = false;
  // Hashed from the first animation's name, else the first controller's; 0 without either.
  std::uint64_t seed = 0;
  std::uint64_t seed_stream = kSlotSeedStream;
};

using LooseAnimationPlanResult = std::variant<LooseAnimationPlan, AnimationLoadError>;

// Checks the animation text's size and depth, counts the documents' variable names (more than a
// row holds fail before the strict compile would refuse the first name past its own limit),
// compiles the text and the controller files into fresh names, selects the wanted controllers
// (all of them when `wanted` is empty) and binds them, and plans the wearer record. The first
// error issue, or a plan beyond the record limits, fails.
LooseAnimationPlanResult plan_loose_animations(std::string_view animation_text,
                                               std::span<const ControllerText> controller_files,
                                               std::span<const std::string> wanted);

// A record the store refuses, as the Molang-message kind: "{} `variable.` names, the limit is {}",
// "{} one-shots, the limit is {}" or "a wearer record of {} bytes, the budget is {}", the
// measured value first.
AnimationLoadError loose_plan_error(const WearerLayoutError& error);

}  // namespace brisklume
