/*
 * Builds an asset's controller set in two steps: selection moves the wanted controllers out of the
 * list that was read, then binding fills in the query ids, animation indexes and flags the tick
 * works from. Binding resolves animation names first, because the later scans for randomness,
 * variables, time updates and delta time reach animations through those indexes. The scans share
 * two helpers, one visiting the programs a state holds itself and one the animations it plays, and
 * both stop once a visitor answers true. Problems go to the report and the build carries on.
 */
#include "controller/controller_set.hpp"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "animation/animation_expressions.hpp"
#include "animation/clip_name.hpp"
#include "issues/issue_location.hpp"

namespace brisklume {

namespace {

constexpr std::string_view kSelectionLocation = "controllers";

// Calls `visit` with every Molang program a state holds itself, until one call answers true.
template <class Visit>
bool any_state_program(const ControllerState& state, Visit&& visit) {
  // A program left out of this list would be missed by the randomness, variable and query scans
  // alike.
  for (const StateTransition& transition : state.transitions) {
    if (visit(transition.condition)) return true;
  }
  for (const MolangProgram& program : state.on_entry) {
    if (visit(program)) return true;
  }
  for (const MolangProgram& program : state.on_exit) {
    if (visit(program)) return true;
  }
  for (const StateVariable& variable : state.variables) {
    if (visit(variable.input)) return true;
  }
  if (state.anim_time_update && visit(*state.anim_time_update)) return true;
  for (const StateAnimation& animation : state.animations) {
    if (visit(animation.weight)) return true;
  }
  return false;
}

// The animations a state plays, each at most once per walk: `fresh` answers true for an index
// the walk has not seen yet and marks it.
class AnimationWalk {
 public:
  explicit AnimationWalk(std::span<const Animation> animations)
      : animations_(animations), seen_(animations.size(), 0) {}

  // Marks last for the life of the walk, so false means only that no animation new to it answered
  // true. After a state playing animations 2 and 5, one playing 5 and 7 has just 7 visited.
  template <class Visit>
  bool any_new_animation(const ControllerState& state, Visit&& visit) {
    for (const StateAnimation& played : state.animations) {
      // A name that binding could not resolve has no index; it is skipped before the index is used
      // on the marks.
      if (!played.animation_index || *played.animation_index >= animations_.size()) continue;
      const std::uint32_t index = *played.animation_index;
      if (seen_[index]) continue;
      seen_[index] = 1;
      if (visit(animations_[index])) return true;
    }
    return false;
  }

 private:
  std::span<const Animation> animations_;
  std::vector<std::uint8_t> seen_;
};

// The animation programs that decide when its time runs and its scripts fire.
bool is_timing_expression(std::string_view path) {
  // The first three must match the whole path, while any path that begins with "timeline" counts.
  return path == "loop_delay" || path == "start_delay" || path == "anim_time_update" ||
         path.starts_with("timeline");
}

// Any random program of a state itself disqualifies the controller, even an animation weight; in
// the animations it plays, only random timing expressions do.
bool controller_randomness_free(const ControllerDef& controller,
                                std::span<const Animation> animations) {
  const auto random = [](const MolangProgram& program) { return program.uses_randomness(); };
  const auto random_timing = [](const Animation& animation) {
    for (const ExpressionEntry& entry : list_animation_expressions(animation)) {
      if (is_timing_expression(entry.path) && entry.program->uses_randomness()) return true;
    }
    return false;
  };
  // Each controller needs a walk of its own: with a shared one, a second controller would skip an
  // animation already marked by the first and be taken for free of randomness.
  AnimationWalk walk(animations);
  for (const ControllerState& state : controller.states) {
    if (any_state_program(state, random)) return false;
    if (walk.any_new_animation(state, random_timing)) return false;
  }
  return true;
}

bool plays_own_time_update(const ControllerState& state, std::span<const Animation> animations) {
  return std::any_of(
      state.animations.begin(), state.animations.end(), [&](const StateAnimation& played) {
        return played.animation_index && *played.animation_index < animations.size() &&
               animations[*played.animation_index].anim_time_update.has_value();
      });
}

// Identifier "pet" and state "walk" give the pointer
// animation_controllers.pet.states.walk.animations.
std::string animations_location(const ControllerDef& controller, const ControllerState& state) {
  std::string pointer = "animation_controllers.";
  pointer += controller.identifier;
  pointer += ".states.";
  pointer += state.name;
  pointer += ".animations";
  return path_text(IssueLocation{controller.source_file, std::move(pointer)});
}

}  // namespace

ControllerSet select_controllers(std::vector<ControllerDef> read,
                                 std::span<const std::string> identifiers, IssueReport& report) {
  ControllerSet set;
  // Counts the controllers found before the cut, so the issue can report the full number: 11 read
  // with no identifiers given keeps 8 and reports 11.
  std::size_t selected = 0;
  if (identifiers.empty()) {
    selected = read.size();
    if (read.size() > kMaxControllers) read.resize(kMaxControllers);
    set.controllers = std::move(read);
  } else {
    // The first controller read of each identifier, found by binary search so that long lists
    // on either side cost no more than sorting them.
    std::vector<std::pair<std::string_view, std::size_t>> first_of;
    // The views point into the identifiers in `read`, so nothing may be moved out of it until
    // every lookup is done.
    for (std::size_t i = 0; i < read.size(); ++i) first_of.emplace_back(read[i].identifier, i);
    // Stability keeps equal identifiers in reading order, which is what makes the lower bound land
    // on the first one read.
    std::stable_sort(first_of.begin(), first_of.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::size_t> taken;
    for (const std::string& identifier : identifiers) {
      const auto found = std::lower_bound(
          first_of.begin(), first_of.end(), std::string_view(identifier),
          [](const auto& entry, std::string_view key) { return entry.first < key; });
      // The lower bound may be a later identifier rather than a match, so equality is checked too.
      if (found == first_of.end() || found->first != identifier) {
        push_issue(report,
                   with_name_detail(new_issue(IssueCode::controller_missing, Severity::error,
                                              std::string(kSelectionLocation)),
                                    "controller", identifier));
        continue;
      }
      ++selected;
      // Lookups go on after the slots are full, so missing names further down are still reported
      // and `selected` keeps counting.
      if (taken.size() < kMaxControllers) taken.push_back(found->second);
    }
    // A controller taken once is moved rather than copied: a generated one can be large.
    for (std::size_t i = 0; i < taken.size(); ++i) {
      // Only later slots matter. With taken = {3, 1, 3}, slot 0 copies controller 3, slot 1 moves
      // controller 1 and slot 2 moves controller 3; moving in slot 0 would leave slot 2 a
      // moved-from controller.
      const bool taken_again = std::find(taken.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                         taken.end(), taken[i]) != taken.end();
      if (taken_again) {
        set.controllers.push_back(read[taken[i]]);
      } else {
        set.controllers.push_back(std::move(read[taken[i]]));
      }
    }
  }
  if (selected > kMaxControllers) {
    Issue issue = new_issue(IssueCode::controller_too_many_controllers, Severity::error,
                            std::string(kSelectionLocation));
    issue = with_value_detail(std::move(issue), "controllers", static_cast<double>(selected));
    push_issue(report,
               with_value_detail(std::move(issue), "limit", static_cast<double>(kMaxControllers)));
  }
  return set;
}

void bind_controller_queries(ControllerSet& set, std::span<const Animation> animations,
                             const MolangNames& names, IssueReport& report) {
  set.anim_time_query = names.find(MolangNameTable::kQueries, "anim_time");
  set.delta_time_query = names.find(MolangNameTable::kQueries, "delta_time");
  set.all_finished_query = names.find(MolangNameTable::kQueries, "all_animations_finished");
  set.any_finished_query = names.find(MolangNameTable::kQueries, "any_animation_finished");

  std::vector<std::string_view> animation_names;
  animation_names.reserve(animations.size());
  for (const Animation& animation : animations) animation_names.push_back(animation.name);
  const ClipNameIndex clips(animation_names);
  for (ControllerDef& controller : set.controllers) {
    for (ControllerState& state : controller.states) {
      for (StateAnimation& played : state.animations) {
        // Must come before the scans below, which pass over animations without an index. An
        // unknown name is reported for each state animation that uses it.
        played.animation_index = clips.find(played.name);
        if (played.animation_index) continue;
        push_issue(report, with_name_detail(
                               new_issue(IssueCode::controller_unknown_animation, Severity::warning,
                                         animations_location(controller, state)),
                               "animation", played.name));
      }
    }
  }

  // Looks at every animation of the asset, whether or not a controller plays it.
  for (const Animation& animation : animations) {
    for (const AnimationEvent& event : animation.events) {
      if (event.script()) set.has_timeline_scripts = true;
      if (std::holds_alternative<ParticleEffectEvent>(event.payload)) {
        set.has_particle_events = true;
      }
    }
  }

  // Cleared first so that entry i keeps describing controller i if the set is bound again.
  set.randomness_free.clear();
  for (const ControllerDef& controller : set.controllers) {
    set.randomness_free.push_back(controller_randomness_free(controller, animations) ? 1 : 0);
  }

  // When this or own_clocks is set, make_tick_frame uses a times stride of twice
  // most_state_animations; otherwise the stride is 0.
  set.uses_anim_time_update = false;
  for (const ControllerDef& controller : set.controllers) {
    for (const ControllerState& state : controller.states) {
      if (state.anim_time_update || plays_own_time_update(state, animations)) {
        set.uses_anim_time_update = true;
      }
    }
  }

  set.used_variable_ids = controller_variable_ids(set.controllers, animations);

  set.uses_delta_time = false;
  // Without an id for the query there is nothing to search for, and the flag stays false.
  if (set.delta_time_query) {
    set.uses_delta_time = std::any_of(
        set.controllers.begin(), set.controllers.end(), [&](const ControllerDef& controller) {
          return states_use_query(controller.states, *set.delta_time_query, animations);
        });
  }
}

std::vector<std::uint16_t> controller_variable_ids(std::span<const ControllerDef> controllers,
                                                   std::span<const Animation> animations) {
  std::vector<std::uint16_t> ids;
  const auto collect = [&](const MolangProgram& program) {
    ids.insert(ids.end(), program.variable_ids().begin(), program.variable_ids().end());
    // Answering false keeps the visit going, since every program has to be collected.
    return false;
  };
  const auto collect_animation = [&](const Animation& animation) {
    for (const ExpressionEntry& entry : list_animation_expressions(animation)) {
      collect(*entry.program);
    }
    return false;
  };
  // One walk serves all controllers here, because a second look at a shared animation would add
  // only ids already collected.
  AnimationWalk walk(animations);
  for (const ControllerDef& controller : controllers) {
    for (const ControllerState& state : controller.states) {
      any_state_program(state, collect);
      walk.any_new_animation(state, collect_animation);
    }
  }
  // Repeats must be adjacent for unique to drop them: 5, 2, 5 sorts to 2, 5, 5 and ends as 2, 5.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

bool states_use_query(std::span<const ControllerState> states, std::uint16_t query,
                      std::span<const Animation> animations) {
  const auto reads = [query](const MolangProgram& program) {
    const std::span<const std::uint16_t> ids = program.query_ids();
    // The binary search relies on a program's query ids being in ascending order.
    return std::binary_search(ids.begin(), ids.end(), query);
  };
  const auto animation_reads = [&](const Animation& animation) {
    for (const ExpressionEntry& entry : list_animation_expressions(animation)) {
      if (reads(*entry.program)) return true;
    }
    return false;
  };
  // An animation that did not read the query for one state does not for the next either.
  AnimationWalk walk(animations);
  for (const ControllerState& state : states) {
    // The state's own programs are tried first, so a hit there saves listing the expressions of
    // its animations.
    if (any_state_program(state, reads)) return true;
    if (walk.any_new_animation(state, animation_reads)) return true;
  }
  return false;
}

}  // namespace brisklume
