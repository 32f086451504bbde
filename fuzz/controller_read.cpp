// Any bytes as an animation controller document, strict and lenient: no crash, and whatever is
// kept is whole: 1 to 32 states, an initial state and transition targets among them, named
// effects, finite sorted curves and variable ids the names hold; every issue is an error with a
// valid UTF-8 text. An issue-free read keeps every controller of the document. What is kept is
// then selected, bound (to no animations) and analysed, whose facts must stay within the states.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "controller/controller_analysis.hpp"
#include "controller/controller_reader.hpp"
#include "controller/controller_set.hpp"
#include "json/json_limited.hpp"
#include "util/float_math.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_curve(const std::vector<CurvePoint>& curve) {
  for (const CurvePoint& point : curve) {
    require(std::isfinite(point.time) && std::isfinite(point.value));
  }
  require(std::is_sorted(curve.begin(), curve.end(), [](const CurvePoint& a, const CurvePoint& b) {
    return total_order_less(a.time, b.time);
  }));
}

void check_controller(const ControllerDef& controller, const MolangNames& names) {
  const std::size_t count = controller.states.size();
  require(count >= 1 && count <= kMaxControllerStates);
  require(controller.initial_state < count);
  for (const ControllerState& state : controller.states) {
    for (const StateTransition& transition : state.transitions) require(transition.target < count);
    for (const StateEffect& effect : state.effects) require(!effect.effect.empty());
    for (const StateVariable& variable : state.variables) {
      require(variable.variable < names.count(MolangNameTable::kVariables));
      check_curve(variable.remap_curve);
    }
    for (const StateAnimation& animation : state.animations) {
      require(!animation.animation_index.has_value());
    }
    switch (state.blend.kind) {
      case BlendKind::kNone:
        break;
      case BlendKind::kSeconds:
        require(state.blend.seconds >= 0.0f);
        break;
      case BlendKind::kCurve:
        check_curve(state.blend.curve);
        for (const CurvePoint& point : state.blend.curve) require(!(point.time < 0.0f));
        break;
    }
  }
}

void check_analysis(const std::vector<ControllerDef>& controllers, const MolangNames& names) {
  IssueReport report(true);
  ControllerSet set = select_controllers(controllers, {}, report);
  bind_controller_queries(set, {}, names, report);
  require(set.randomness_free.size() == set.controllers.size());
  require(std::is_sorted(set.used_variable_ids.begin(), set.used_variable_ids.end()));
  const std::vector<std::vector<StateFacts>> facts = analyse_controller_states(set, {});
  require(facts.size() == set.controllers.size());
  for (std::size_t c = 0; c < facts.size(); ++c) {
    std::uint32_t previous = 0;
    for (const StateFacts& state : facts[c]) {
      require(state.state < set.controllers[c].states.size());
      require(state.state >= previous);
      previous = state.state + 1;
      require(state.animation_times.empty() && state.constant_weight_animations.empty());
    }
  }
}

void read_once(std::string_view text, bool strict, bool keep_all) {
  MolangNames names;
  IssueReport report(keep_all);
  const ControllerText file{"fuzz.json", text};
  const std::vector<ControllerDef> controllers =
      read_controllers_document({&file, 1}, names, strict, report);
  for (const ControllerDef& controller : controllers) check_controller(controller, names);
  for (const Issue& issue : report.issues()) {
    require(issue.level == Severity::error);
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
  check_analysis(controllers, names);
  if (report.issues().empty()) {
    // Nothing was refused, so every controller of the document was kept.
    IssueReport again(false);
    if (const std::optional<JsonDocument> doc = parse_json_limited(text, "fuzz.json", again)) {
      const std::optional<JsonValue> all = doc->root().find("animation_controllers");
      require(all.has_value() && all->size() == controllers.size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  read_once(text, false, false);
  read_once(text, true, true);
  return 0;
}
