/*
 * Turns parsed JSON documents of animation controllers into ControllerDef records, compiling their
 * Molang texts against one MolangNames. Reading descends from document to controller to state to
 * field, and each level takes a MemberPath that is rendered to text only when an issue is
 * reported. A fault rarely stops the descent: the reader pushes an issue, which also raises
 * problem_, and reads on so that one pass reports as much as possible. read_document clears that
 * flag before a controller and afterwards keeps the controller only if the flag is still down, so
 * one bad field drops its controller but not its neighbours.
 */
#include "controller/controller_reader.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "animation/literal_program.hpp"
#include "issues/issue_location.hpp"
#include "json/json_limited.hpp"
#include "json/json_members.hpp"
#include "molang/compile.hpp"
#include "molang/lexer.hpp"
#include "molang/options.hpp"
#include "util/ascii.hpp"
#include "util/float_math.hpp"
#include "util/float_text.hpp"
#include "util/white_space.hpp"

namespace brisklume {

namespace {

// "format_version" is accepted here but its value is not looked at by the reader.
constexpr std::array<std::string_view, 2> kRootKeys = {"format_version", "animation_controllers"};
constexpr std::array<std::string_view, 2> kControllerKeys = {"initial_state", "states"};
// The key lists must stay in step with the find() calls of the readers below. A key that is read
// but not listed here is reported as unsupported, and that drops the controller.
constexpr std::array<std::string_view, 10> kStateKeys = {
    "animations", "transitions",     "blend_transition", "blend_via_shortest_path",
    "on_entry",   "on_exit",         "particle_effects", "sound_effects",
    "variables",  "anim_time_update"};
constexpr std::array<std::string_view, 3> kEffectKeys = {"effect", "locator", "bind_to_actor"};
constexpr std::array<std::string_view, 2> kVariableKeys = {"input", "remap_curve"};

// Used when a controller has no "initial_state"; a state of exactly this name must then exist, or
// the controller is refused.
constexpr std::string_view kDefaultInitialState = "default";

// A member path as a chain of steps that lives on the reader's stack; its text is built only
// when an issue needs it. A child refers to its parent, so every path must be a named local
// that outlives its children.
class MemberPath {
 public:
  // Makes the root, which has no parent and adds nothing to the text.
  MemberPath() = default;
  // Paths are not copied or moved. child() can still return by value because its result is
  // constructed directly in the caller's variable.
  MemberPath(const MemberPath&) = delete;
  MemberPath& operator=(const MemberPath&) = delete;

  // The key is kept as a view, so the text behind it must outlive the path as well; the callers
  // pass keys of the JSON document or of the listed names.
  MemberPath child(std::string_view key) const { return MemberPath(this, key, 0, false); }
  MemberPath child(std::size_t index) const { return MemberPath(this, {}, index, true); }

  // The steps joined by ".", the first one alone.
  std::string text() const {
    // The links only lead upwards, so the steps are gathered from the leaf to the root and then
    // written in reverse. The third animation of a state comes out as
    // "animation_controllers.<controller>.states.<state>.animations.2".
    std::vector<const MemberPath*> chain;
    for (const MemberPath* step = this; step->parent_ != nullptr; step = step->parent_) {
      chain.push_back(step);
    }
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      // Testing the position as well as the text keeps the dot after a first step with an empty
      // key: the steps "" and "a" give ".a", not "a".
      if (!out.empty() || it != chain.rbegin()) out += '.';
      if ((*it)->is_index_) {
        out += std::to_string((*it)->index_);
      } else {
        out += (*it)->key_;
      }
    }
    return out;
  }

 private:
  MemberPath(const MemberPath* parent, std::string_view key, std::size_t index, bool is_index)
      : parent_(parent), key_(key), index_(index), is_index_(is_index) {}

  // Null only in the root; text() stops its walk there.
  const MemberPath* parent_ = nullptr;
  std::string_view key_;
  std::size_t index_ = 0;
  bool is_index_ = false;
};

// A lower-cased variable name: a letter or "_", then letters, digits and "_", ASCII only.
bool is_variable_name(std::string_view name) {
  // front() below needs at least one character.
  if (name.empty()) return false;
  const auto letter = [](char c) { return ascii_is_lower_letter(c) || c == '_'; };
  if (!letter(name.front())) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return letter(c) || ascii_is_digit(c); });
}

// A 32-bit float that is finite, from a curve key.
std::optional<float> curve_time(std::string_view key) {
  // White space around the number is accepted, so the key " 0.5 " is the time 0.5. A key that is
  // no decimal number gives nothing, and read_curve then refuses the whole curve.
  const std::optional<double> parsed = parse_decimal(trim_white_space(key));
  if (!parsed) return std::nullopt;
  const float time = narrow_to_float(*parsed);
  // Checked after narrowing, because a finite double such as 1e39 lies outside the range of a
  // float.
  if (!std::isfinite(time)) return std::nullopt;
  return time;
}

std::optional<float> curve_value(JsonValue value) {
  return finite_float_value(value);
}

// Where the position of a listed weight lies in its program, from the programs of positions 0
// and 1: the one node in which the two differ, holding 0 and 1. Every other position compiles to
// the same program with its own number there. Nothing when the two are not so alike.
std::optional<MolangIndex> position_node(const MolangProgram& at_zero,
                                         const MolangProgram& at_one) {
  const std::optional<MolangIndex> node = differing_constant(at_zero, at_one);
  // One differing constant is not enough, the two values must be the bare positions. With a prefix
  // that ends in the digit 1 the texts end in 10 and 11, so putting 2 into that node would not
  // match the text ending in 12. Such a prefix is refused here and its weights are compiled one by
  // one.
  if (!node || at_zero.node(*node).value() != 0.0 || at_one.node(*node).value() != 1.0) {
    return std::nullopt;
  }
  return node;
}

// The working state of one document.
class ControllerReader {
 public:
  // The reader keeps references to `names` and `report` and a view of the file name, so these must
  // outlive it. `listed` may be null, meaning that no state has its animations replaced.
  ControllerReader(std::string_view file_name, MolangNames& names, bool strict, IssueReport& report,
                   const ListedStateAnimations* listed)
      : file_name_(file_name), names_(names), strict_(strict), report_(report), listed_(listed) {}

  std::vector<ControllerDef> read_document(JsonValue document);

 private:
  std::optional<ControllerDef> read_controller(std::string_view identifier, JsonValue value);
  ControllerState read_controller_state(const MemberPath& path, std::string_view name,
                                        JsonValue value,
                                        const std::vector<std::string_view>& state_names);
  std::vector<StateAnimation> read_state_animations(const MemberPath& path, JsonValue value);
  std::vector<StateAnimation> read_listed_animations(const MemberPath& path);
  std::vector<StateTransition> read_transitions(const MemberPath& path, JsonValue value,
                                                const std::vector<std::string_view>& state_names);
  BlendTransition read_blend_transition(const MemberPath& path, JsonValue value);
  std::vector<StateVariable> read_state_variables(const MemberPath& path, JsonValue value);
  std::optional<StateVariable> read_state_variable(const MemberPath& path, std::string_view name,
                                                   JsonValue value);

  std::optional<MolangProgram> controller_molang_value(const MemberPath& path, JsonValue value);
  std::optional<MolangProgram> compile_molang_field(const MemberPath& path, std::string_view text);
  std::optional<std::vector<CurvePoint>> read_curve(const MemberPath& path, JsonValue object);
  std::vector<MolangProgram> read_statement_list(const MemberPath& path,
                                                 std::optional<JsonValue> value);
  void read_state_effects(const MemberPath& path, std::optional<JsonValue> value,
                          StateEffectKind kind, std::vector<StateEffect>& effects);

  void check_controller_keys(const MemberPath& path, JsonValue object,
                             std::span<const std::string_view> allowed);
  void push_controller_invalid(const MemberPath& path);
  void push(Issue issue);
  std::string location(const MemberPath& path) const;

  std::string_view file_name_;
  // Shared by the programs compiled here; compiling adds names to it, so the order of reading can
  // affect the ids that names get.
  MolangNames& names_;
  bool strict_;
  IssueReport& report_;
  // When set, names the state whose animations come from a list of names instead of from the
  // document.
  const ListedStateAnimations* listed_;
  // Whether an issue was pushed since read_document last cleared it. It belongs to the controller
  // being read, not to the document.
  bool problem_ = false;
};

std::string ControllerReader::location(const MemberPath& path) const {
  return path_text(IssueLocation{std::string(file_name_), path.text()});
}

// The reader's issues must go through here rather than straight to push_issue; otherwise problem_
// stays down and a controller with a reported fault would still be returned.
void ControllerReader::push(Issue issue) {
  problem_ = true;
  push_issue(report_, std::move(issue));
}

void ControllerReader::push_controller_invalid(const MemberPath& path) {
  push(new_issue(IssueCode::controller_invalid, Severity::error, location(path)));
}

// Reports each key outside `allowed` with its own path and keeps going, so several unknown keys
// give several issues. Inside a controller this also drops it, even when the rest reads well.
void ControllerReader::check_controller_keys(const MemberPath& path, JsonValue object,
                                             std::span<const std::string_view> allowed) {
  for (const JsonMember member : object.members()) {
    if (std::find(allowed.begin(), allowed.end(), member.key) != allowed.end()) continue;
    const MemberPath key_path = path.child(member.key);
    push(with_name_detail(
        new_issue(IssueCode::controller_unsupported, Severity::error, location(key_path)), "key",
        member.key));
  }
}

std::vector<ControllerDef> ControllerReader::read_document(JsonValue document) {
  const MemberPath root;
  if (!document.is_object()) {
    push_controller_invalid(root);
    return {};
  }
  // An unknown key at the root is reported but drops no controller, since problem_ is cleared
  // again before the first one is read.
  check_controller_keys(root, document, kRootKeys);
  const MemberPath controllers_path = root.child("animation_controllers");
  const std::optional<JsonValue> controllers = document.find("animation_controllers");
  if (!controllers || !controllers->is_object()) {
    push_controller_invalid(controllers_path);
    return {};
  }
  std::vector<ControllerDef> read;
  for (const JsonMember member : controllers->members()) {
    // Without this reset one faulty controller, or an unknown key at the root, would take all
    // later controllers with it.
    problem_ = false;
    std::optional<ControllerDef> controller = read_controller(member.key, member.value);
    // Both tests are needed: an empty result means the controller's frame could not be read, while
    // problem_ also catches faults deeper down, where reading went on and a record was still
    // built.
    if (controller && !problem_) read.push_back(std::move(*controller));
  }
  return read;
}

std::optional<ControllerDef> ControllerReader::read_controller(std::string_view identifier,
                                                               JsonValue value) {
  // The parents are rebuilt as locals here because a path holds the address of its parent.
  const MemberPath root;
  const MemberPath controllers_path = root.child("animation_controllers");
  const MemberPath path = controllers_path.child(identifier);
  if (!value.is_object()) {
    push_controller_invalid(path);
    return std::nullopt;
  }
  check_controller_keys(path, value, kControllerKeys);

  const MemberPath states_path = path.child("states");
  const std::optional<JsonValue> states = value.find("states");
  if (!states || !states->is_object() || states->size() == 0) {
    push_controller_invalid(states_path);
    return std::nullopt;
  }
  // Exactly kMaxControllerStates states are still accepted; with a limit of 32, 33 states give an
  // issue with the details "states" 33 and "limit" 32. Returning here means the states of such a
  // controller are not read, so faults inside them are not reported.
  if (states->size() > kMaxControllerStates) {
    Issue issue =
        new_issue(IssueCode::controller_too_many_states, Severity::error, location(states_path));
    issue = with_value_detail(std::move(issue), "states", static_cast<double>(states->size()));
    push(with_value_detail(std::move(issue), "limit", static_cast<double>(kMaxControllerStates)));
    return std::nullopt;
  }
  // The names are collected before any state is read so that a transition can lead to a state that
  // comes later in the document.
  std::vector<std::string_view> state_names;
  for (const JsonMember member : states->members()) state_names.push_back(member.key);

  const MemberPath initial_path = path.child("initial_state");
  std::string_view initial_name = kDefaultInitialState;
  if (const std::optional<JsonValue> initial = value.find("initial_state")) {
    const std::optional<std::string_view> text = initial->string_value();
    if (!text) {
      push_controller_invalid(initial_path);
      return std::nullopt;
    }
    initial_name = *text;
  }
  // Runs for the default name too, so a controller that leaves out "initial_state" and has no such
  // state is reported under the path of the absent key. The comparison is exact, including case.
  const auto initial = std::find(state_names.begin(), state_names.end(), initial_name);
  if (initial == state_names.end()) {
    push(with_name_detail(
        new_issue(IssueCode::controller_unknown_state, Severity::error, location(initial_path)),
        "state", initial_name));
    return std::nullopt;
  }

  ControllerDef controller;
  controller.source_file = std::string(file_name_);
  controller.identifier = std::string(identifier);
  controller.initial_state = static_cast<std::uint32_t>(initial - state_names.begin());
  for (const JsonMember member : states->members()) {
    const MemberPath state_path = states_path.child(member.key);
    // Appends one record per member, even for a malformed state, in the order of state_names. That
    // keeps positions in state_names valid as indices into controller.states, which initial_state
    // and the transition targets rely on.
    controller.states.push_back(
        read_controller_state(state_path, member.key, member.value, state_names));
  }
  return controller;
}

ControllerState ControllerReader::read_controller_state(
    const MemberPath& path, std::string_view name, JsonValue value,
    const std::vector<std::string_view>& state_names) {
  ControllerState state;
  state.name = std::string(name);
  if (!value.is_object()) {
    // Read on as an empty state; the issue already drops the controller.
    push_controller_invalid(path);
    return state;
  }
  check_controller_keys(path, value, kStateKeys);

  // For the listed state the document's own "animations" value is not read at all, so faults in it
  // go unreported. The match is by state name alone and applies to each controller of the document
  // that has such a state.
  if (listed_ != nullptr && name == listed_->state) {
    // The child path has to be a named local: the paths made inside the called reader point back
    // to it.
    const MemberPath key_path = path.child("animations");
    state.animations = read_listed_animations(key_path);
  } else if (const std::optional<JsonValue> animations = value.find("animations")) {
    const MemberPath key_path = path.child("animations");
    state.animations = read_state_animations(key_path, *animations);
  }
  if (const std::optional<JsonValue> transitions = value.find("transitions")) {
    const MemberPath key_path = path.child("transitions");
    state.transitions = read_transitions(key_path, *transitions, state_names);
  }
  if (const std::optional<JsonValue> blend = value.find("blend_transition")) {
    const MemberPath key_path = path.child("blend_transition");
    state.blend = read_blend_transition(key_path, *blend);
  }
  if (const std::optional<JsonValue> shortest = value.find("blend_via_shortest_path")) {
    const MemberPath key_path = path.child("blend_via_shortest_path");
    if (const std::optional<bool> flag = shortest->bool_value()) {
      state.blend_via_shortest_path = *flag;
    } else {
      push_controller_invalid(key_path);
    }
  }
  {
    const MemberPath entry_path = path.child("on_entry");
    state.on_entry = read_statement_list(entry_path, value.find("on_entry"));
    const MemberPath exit_path = path.child("on_exit");
    state.on_exit = read_statement_list(exit_path, value.find("on_exit"));
  }
  {
    const MemberPath particle_path = path.child("particle_effects");
    // Both calls append to the same vector, so this order is what puts particle effects before
    // sound effects, as ControllerState::effects promises.
    read_state_effects(particle_path, value.find("particle_effects"), StateEffectKind::kParticle,
                       state.effects);
    const MemberPath sound_path = path.child("sound_effects");
    read_state_effects(sound_path, value.find("sound_effects"), StateEffectKind::kSound,
                       state.effects);
  }
  if (const std::optional<JsonValue> variables = value.find("variables")) {
    const MemberPath key_path = path.child("variables");
    state.variables = read_state_variables(key_path, *variables);
  }
  if (const std::optional<JsonValue> update = value.find("anim_time_update")) {
    const MemberPath key_path = path.child("anim_time_update");
    state.anim_time_update = controller_molang_value(key_path, *update);
  }
  return state;
}

// An element is either a name, played at weight 1, or an object with a single member whose key is
// the name and whose value is the weight: "walk" and {"walk": 0.5} are both accepted. Anything
// else is reported, and the remaining elements are still read.
std::vector<StateAnimation> ControllerReader::read_state_animations(const MemberPath& path,
                                                                    JsonValue value) {
  std::vector<StateAnimation> animations;
  if (!value.is_array()) {
    push_controller_invalid(path);
    return animations;
  }
  std::size_t index = 0;
  for (const JsonValue element : value.elements()) {
    // The index advances for refused elements too, so a reported path names the element's real
    // place in the document.
    const MemberPath element_path = path.child(index++);
    if (const std::optional<std::string_view> name = element.string_value()) {
      animations.push_back({std::nullopt, std::string(*name), literal_program(1.0f)});
    } else if (element.is_object() && element.size() == 1) {
      const JsonMember member = element.member_at(0);
      const MemberPath weight_path = element_path.child(member.key);
      if (std::optional<MolangProgram> weight =
              controller_molang_value(weight_path, member.value)) {
        animations.push_back({std::nullopt, std::string(member.key), std::move(*weight)});
      }
    } else {
      push_controller_invalid(element_path);
    }
  }
  return animations;
}

// Builds one animation per listed name, its weight text being the prefix followed by the position.
// Compiling that for each name would be repetitive work, so normally only positions 0 and 1 are
// compiled and the later ones are made from them by changing one constant. If the two are not
// alike enough, each position is compiled from its own text.
std::vector<StateAnimation> ControllerReader::read_listed_animations(const MemberPath& path) {
  const ListedStateAnimations& listed = *listed_;
  const auto weight_text = [&](std::size_t position) {
    return std::string(listed.weight_prefix) + std::to_string(position);
  };
  // The longest weight text must compile like the others for the shape to hold for all.
  const bool within_limit =
      listed.names.empty() || count_molang_chars(weight_text(listed.names.size() - 1)) <=
                                  molang_limits(strict_).source_chars;
  std::vector<StateAnimation> animations;
  animations.reserve(listed.names.size());
  std::optional<MolangProgram> at_zero;
  bool bound = false;
  MolangIndex bound_node = 0;
  for (std::size_t k = 0; k < listed.names.size(); ++k) {
    std::string name = listed.names[k];
    if (bound) {
      // Starts from the previous animation's program, in which bound_node has the same place, and
      // puts k there: for the third name the program of position 1 is taken with 1 replaced by 2.
      // The list cannot be empty here, because `bound` is set only at position 1 just before that
      // animation is appended.
      MolangProgram weight = animations.back().weight.bind_constant(
          bound_node, static_cast<double>(k), names_.take_serial());
      animations.push_back({std::nullopt, std::move(name), std::move(weight)});
      continue;
    }
    const MemberPath element_path = path.child(k);
    // Uses the caller's string and not the local `name`, which is moved away below while this path
    // keeps only a view.
    const MemberPath weight_path = element_path.child(listed.names[k]);
    std::optional<MolangProgram> weight = compile_molang_field(weight_path, weight_text(k));
    if (!weight) {
      at_zero.reset();
      continue;
    }
    if (k == 0) at_zero = *weight;
    // Only position 1 can switch to binding. If position 0 failed to compile, at_zero is empty and
    // the rest is compiled one by one.
    if (k == 1 && at_zero && within_limit) {
      if (const std::optional<MolangIndex> node = position_node(*at_zero, *weight)) {
        bound = true;
        bound_node = *node;
      }
    }
    animations.push_back({std::nullopt, std::move(name), std::move(*weight)});
  }
  return animations;
}

// Each element is an object with one member, the target state's name and its condition. The
// document order is kept. Issues carry the path of the list and not of the element, so an unknown
// target is told apart by its "state" detail.
std::vector<StateTransition> ControllerReader::read_transitions(
    const MemberPath& path, JsonValue value, const std::vector<std::string_view>& state_names) {
  std::vector<StateTransition> transitions;
  if (!value.is_array()) {
    push_controller_invalid(path);
    return transitions;
  }
  for (const JsonValue element : value.elements()) {
    if (!element.is_object() || element.size() != 1) {
      push_controller_invalid(path);
      continue;
    }
    const JsonMember member = element.member_at(0);
    // The target is resolved before the condition is compiled, so a transition to an unknown state
    // gives one issue even if its condition is faulty too.
    const auto target = std::find(state_names.begin(), state_names.end(), member.key);
    if (target == state_names.end()) {
      push(with_name_detail(
          new_issue(IssueCode::controller_unknown_state, Severity::error, location(path)), "state",
          member.key));
      continue;
    }
    if (std::optional<MolangProgram> condition = controller_molang_value(path, member.value)) {
      transitions.push_back(
          {std::move(*condition), static_cast<std::uint32_t>(target - state_names.begin())});
    }
  }
  return transitions;
}

// A number is a linear blend in seconds and an object is a curve. On a fault the kind stays kNone,
// but the pushed issue drops the controller, so that result reaches no caller.
BlendTransition ControllerReader::read_blend_transition(const MemberPath& path, JsonValue value) {
  BlendTransition blend;
  if (const std::optional<double> seconds = value.number_value()) {
    // The check is made on the double, and NaN fails the first comparison. A value such as 1e39
    // passes and is beyond the range of a float, which is why BlendTransition::seconds may be
    // infinite.
    if (*seconds >= 0.0 && std::isfinite(*seconds)) {
      blend.kind = BlendKind::kSeconds;
      blend.seconds = narrow_to_float(*seconds);
    } else {
      push_controller_invalid(path);
    }
    return blend;
  }
  if (!value.is_object()) {
    push_controller_invalid(path);
    return blend;
  }
  std::optional<std::vector<CurvePoint>> curve = read_curve(path, value);
  if (!curve) return blend;
  // Only blend curves have this rule; a remap curve uses the same read_curve but may have negative
  // inputs. A key of "-0" passes, since -0.0 is not less than 0.0.
  const bool negative = std::any_of(curve->begin(), curve->end(),
                                    [](const CurvePoint& point) { return point.time < 0.0f; });
  if (negative) {
    push_controller_invalid(path);
    return blend;
  }
  // An empty object arrives here as well and gives kCurve with no points, which stays distinct
  // from kNone.
  blend.kind = BlendKind::kCurve;
  blend.curve = std::move(*curve);
  return blend;
}

std::vector<StateVariable> ControllerReader::read_state_variables(const MemberPath& path,
                                                                  JsonValue value) {
  std::vector<StateVariable> variables;
  if (!value.is_object()) {
    push_controller_invalid(path);
    return variables;
  }
  for (const JsonMember member : value.members()) {
    const MemberPath variable_path = path.child(member.key);
    if (std::optional<StateVariable> variable =
            read_state_variable(variable_path, member.key, member.value)) {
      variables.push_back(std::move(*variable));
    }
  }
  return variables;
}

std::optional<StateVariable> ControllerReader::read_state_variable(const MemberPath& path,
                                                                   std::string_view name,
                                                                   JsonValue value) {
  // Variable names ignore case, so "Speed" and "speed" in one state give two records with the same
  // variable id, in document order.
  const std::string lowered = ascii_lower(name);
  if (!is_variable_name(lowered) || !value.is_object()) {
    push_controller_invalid(path);
    return std::nullopt;
  }
  check_controller_keys(path, value, kVariableKeys);

  const MemberPath input_path = path.child("input");
  const std::optional<JsonValue> input_value = value.find("input");
  if (!input_value) {
    push_controller_invalid(input_path);
    return std::nullopt;
  }
  std::optional<MolangProgram> input = controller_molang_value(input_path, *input_value);
  // The issue was already pushed by controller_molang_value; pushing another here would report the
  // same fault twice. The same holds for the curve and the name below.
  if (!input) return std::nullopt;

  StateVariable variable;
  variable.input = std::move(*input);
  if (const std::optional<JsonValue> remap = value.find("remap_curve")) {
    const MemberPath remap_path = path.child("remap_curve");
    if (!remap->is_object()) {
      push_controller_invalid(remap_path);
      return std::nullopt;
    }
    std::optional<std::vector<CurvePoint>> curve = read_curve(remap_path, *remap);
    if (!curve) return std::nullopt;
    variable.remap_curve = std::move(*curve);
  }
  // Compiling a reference registers the name the way every other program of the asset sees it,
  // under the same limits.
  if (!compile_molang_field(path, "variable." + lowered)) return std::nullopt;
  const std::optional<std::uint16_t> id = names_.find(MolangNameTable::kVariables, lowered);
  if (!id) {
    push_controller_invalid(path);
    return std::nullopt;
  }
  variable.variable = *id;
  return variable;
}

// Accepts Molang text or a literal that json_literal_program can turn into a program. An empty
// result always comes with a pushed issue, so callers can simply skip the field.
std::optional<MolangProgram> ControllerReader::controller_molang_value(const MemberPath& path,
                                                                       JsonValue value) {
  if (const std::optional<std::string_view> text = value.string_value()) {
    return compile_molang_field(path, *text);
  }
  if (std::optional<MolangProgram> literal = json_literal_program(value)) return literal;
  push_controller_invalid(path);
  return std::nullopt;
}

std::optional<MolangProgram> ControllerReader::compile_molang_field(const MemberPath& path,
                                                                    std::string_view text) {
  // The trimmed view serves only this test, so leading white space does not hide the marker; the
  // text is compiled and reported as written.
  const std::string_view start = trim_white_space_start(text);
  if (start.starts_with('@') || start.starts_with('/')) {
    push(with_name_detail(
        new_issue(IssueCode::controller_server_side, Severity::error, location(path)), "source",
        text));
    return std::nullopt;
  }
  std::optional<std::string> refused;
  // The filter answers true for a query that may be used. It also records the first refused name
  // in `refused`, because the compile result alone would not tell a refused query from other
  // errors. The lambda holds a reference to that local, so the options must not be used beyond
  // this function.
  MolangOptions options{
      .query_filter = QueryFilter::callable([&refused](std::string_view query_name) {
        if (reject_component_queries(query_name)) return true;
        if (!refused) refused = std::string(query_name);
        return false;
      }),
      .strict = strict_,
  };
  std::vector<MolangWarning> warnings;
  MolangCompileResult result = compile_molang(text, names_, options, warnings);
  // Tested before the compile result so that a refused query is reported as server-side, with its
  // name, and not as invalid Molang. Either way the field gives a single issue.
  if (refused) {
    push(with_name_detail(
        new_issue(IssueCode::controller_server_side, Severity::error, location(path)), "query",
        *refused));
    return std::nullopt;
  }
  if (!result) {
    push(with_name_detail(
        new_issue(IssueCode::controller_molang_invalid, Severity::error, location(path)), "error",
        result.error().message));
    return std::nullopt;
  }
  return result.take_program();
}

// Reads an object whose keys are times, or inputs, and whose values are numbers. The first bad
// point refuses the whole curve, so at most one point is reported per curve.
std::optional<std::vector<CurvePoint>> ControllerReader::read_curve(const MemberPath& path,
                                                                    JsonValue object) {
  std::vector<CurvePoint> points;
  points.reserve(object.size());
  for (const JsonMember member : object.members()) {
    const std::optional<float> time = curve_time(member.key);
    const std::optional<float> value = curve_value(member.value);
    if (!time || !value) {
      const MemberPath key_path = path.child(member.key);
      push_controller_invalid(key_path);
      return std::nullopt;
    }
    points.push_back({*time, *value});
  }
  // Distinct keys can mean the same time, such as "0.5" and "0.50". The stable sort keeps such
  // points in document order, so a curve can hold a step at one time.
  std::stable_sort(points.begin(), points.end(), [](const CurvePoint& a, const CurvePoint& b) {
    return total_order_less(a.time, b.time);
  });
  return points;
}

// Accepts a single string or an array of strings, and an absent key gives an empty list.
// Statements keep their order, and issues name the list and not the element.
std::vector<MolangProgram> ControllerReader::read_statement_list(const MemberPath& path,
                                                                 std::optional<JsonValue> value) {
  std::vector<MolangProgram> programs;
  if (!value) return programs;
  const auto read_one = [&](JsonValue element) {
    const std::optional<std::string_view> text = element.string_value();
    if (!text) {
      push_controller_invalid(path);
      return;
    }
    if (std::optional<MolangProgram> program = compile_molang_field(path, *text)) {
      programs.push_back(std::move(*program));
    }
  };
  if (value->is_array()) {
    for (const JsonValue element : value->elements()) read_one(element);
  } else {
    read_one(*value);
  }
  return programs;
}

void ControllerReader::read_state_effects(const MemberPath& path, std::optional<JsonValue> value,
                                          StateEffectKind kind, std::vector<StateEffect>& effects) {
  if (!value) return;
  if (!value->is_array()) {
    push_controller_invalid(path);
    return;
  }
  std::size_t index = 0;
  for (const JsonValue element : value->elements()) {
    const MemberPath element_path = path.child(index++);
    if (!element.is_object()) {
      push_controller_invalid(element_path);
      continue;
    }
    check_controller_keys(element_path, element, kEffectKeys);
    std::string_view effect;
    if (const std::optional<JsonValue> effect_value = element.find("effect")) {
      // A missing key, a value that is not a string and an empty string all end up as an empty
      // view, so one test covers the three and StateEffect::effect is never empty.
      effect = effect_value->string_value().value_or(std::string_view());
    }
    // Faults of the effect, the locator and the binding are gathered in this flag, so an element
    // with several of them still gives one invalid issue. Unknown keys are reported separately
    // above.
    bool valid = !effect.empty();
    std::optional<std::string> locator;
    if (const std::optional<JsonValue> locator_value = element.find("locator")) {
      if (const std::optional<std::string_view> text = locator_value->string_value()) {
        locator = std::string(*text);
      } else {
        valid = false;
      }
    }
    bool bind_to_actor = true;
    if (const std::optional<JsonValue> bind_value = element.find("bind_to_actor")) {
      if (const std::optional<bool> flag = bind_value->bool_value()) {
        bind_to_actor = *flag;
      } else {
        valid = false;
      }
    }
    if (!valid) {
      push_controller_invalid(element_path);
      continue;
    }
    // The effect's target keeps its default here; the bundle loader fills it later.
    effects.push_back({std::string(effect), std::move(locator), kind, bind_to_actor});
  }
}

}  // namespace

// Despite its name this returns true for the queries that are let through. Refused are names that
// contain "component" anywhere and exactly "property" and "has_property"; a longer name that
// merely contains "property" passes.
bool reject_component_queries(std::string_view query_name) {
  return query_name.find("component") == std::string_view::npos && query_name != "property" &&
         query_name != "has_property";
}

std::vector<ControllerDef> read_controllers(std::string_view file_name, JsonValue document,
                                            MolangNames& names, bool strict, IssueReport& report,
                                            const ListedStateAnimations* listed) {
  return ControllerReader(file_name, names, strict, report, listed).read_document(document);
}

// Reads several files against the same names, so their programs share one set of ids. The result
// follows the order of the files and, within a file, the order of the document; controllers with
// the same identifier in two files are both kept.
std::vector<ControllerDef> read_controllers_document(std::span<const ControllerText> files,
                                                     MolangNames& names, bool strict,
                                                     IssueReport& report) {
  std::vector<ControllerDef> controllers;
  for (const ControllerText& file : files) {
    const std::optional<JsonDocument> document =
        parse_json_limited(file.json, file.file_name, report);
    // A file that cannot be parsed is skipped and the others are still read.
    if (!document) continue;
    // The parsed document lives only for this round of the loop, which the records allow for by
    // holding their names as strings of their own.
    std::vector<ControllerDef> read =
        read_controllers(file.file_name, document->root(), names, strict, report);
    std::move(read.begin(), read.end(), std::back_inserter(controllers));
  }
  return controllers;
}

}  // namespace brisklume
