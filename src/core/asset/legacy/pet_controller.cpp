/*
 * Turns an archetype and a resolver into a JSON state machine. The archetype's order table picks
 * rows from one catalogue; each row is copied, adapted and paired with the animations the resolver
 * finds. States without animations stay in the vector but count as absent, so that an index still
 * tells priority, and they are passed over when transitions and states are written. The whole
 * vector must be filled before any state is written, because transitions and variable definitions
 * look at the other states too.
 */
#include "asset/legacy/pet_controller.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "animation/clip_name.hpp"
#include "util/fault.hpp"
#include "util/float_text.hpp"

namespace brisklume {
namespace {

// A pet moves (and its moving states play) only above this speed; written "0.25".
constexpr float kPetSpeedThreshold = 0.25f;
// The most a speed-driven state speeds its animations up; written "2.5".
constexpr float kPetAnimTimeClampMax = 2.5f;
constexpr double kBlendSeconds = 0.3;
constexpr double kOneShotBlendSeconds = 0.2;

// The kind decides which transitions a state gets, whether it carries variable definitions and how
// long it blends.
enum class PetStateKind : std::uint8_t {
  idle = 0,
  held = 1,      // entered by its condition, left when the condition stops
  one_shot = 2,  // entered once per occasion, left when its animations finish
};

// One state of a pet controller.
struct PetStateTemplate {
  std::optional<float> speed_reference{};  // gives the state an anim_time_update
  std::string_view name{};
  // The first one the resolver knows wins; the first entry also serves as the placeholder name.
  std::array<std::string_view, 3> candidates{};  // wanted animations in order; empty ones unused
  std::string_view entry_condition{};            // empty for the idle state
  std::string_view flag_variable{};              // set on entry by one-shot states
  // Set to 1 while second_condition holds and otherwise keeps its value: pet_wet still says 1
  // after the rain has stopped, which is what lets shake begin then.
  std::string_view second_variable{};
  std::string_view second_condition{};
  std::string_view exit_target{};
  bool placeholder = false;  // may keep its first candidate unresolved
  bool idle_list = false;    // plays the idle list instead of its candidates
  bool speed_gate = false;   // its condition also needs speed
  PetStateKind kind = PetStateKind::held;
};

constexpr std::string_view kMoveCondition =
    "variable.pet_mode == 1 || variable.pet_mode == 2 || variable.pet_mode == 6 || "
    "variable.pet_mode == 7";
// Tests speed itself, and for modes 6 and 7 alone, so the row's speed gate has to be off with it.
// The 0.25 is spelled out here and has to follow kPetSpeedThreshold by hand.
constexpr std::string_view kShoulderMoveCondition =
    "variable.pet_mode == 1 || variable.pet_mode == 2 || ((variable.pet_mode == 6 || "
    "variable.pet_mode == 7) && variable.pet_speed > 0.25) || query.owner.is_moving";

// Every state as the walking pet has it; pet_state_template adapts a row to the archetype.
constexpr PetStateTemplate kCatalogue[] = {
    {.name = "idle", .candidates = {"idle"}, .placeholder = true, .kind = PetStateKind::idle},
    {.name = "sleep",
     .candidates = {"sleep", "lie", "sit"},
     .entry_condition = "variable.pet_mode == 5"},
    {.name = "ride", .candidates = {"ride", "sit"}, .entry_condition = "variable.pet_mode == 4"},
    {.name = "flinch",
     .candidates = {"flinch"},
     .entry_condition = "query.owner.is_hurt",
     .flag_variable = "pet_flinched",
     .kind = PetStateKind::one_shot},
    {.name = "swim", .candidates = {"swim"}, .entry_condition = "variable.pet_in_water"},
    {.name = "jump", .candidates = {"jump"}, .entry_condition = "!variable.pet_on_ground"},
    {.name = "glide", .candidates = {"glide"}, .entry_condition = "query.owner.is_gliding"},
    {.speed_reference = 5.5f,
     .name = "run",
     .candidates = {"run"},
     .entry_condition = "variable.pet_mode == 2",
     .speed_gate = true},
    {.name = "shake",
     .candidates = {"shake"},
     .entry_condition = "!query.owner.is_in_rain && variable.pet_wet",
     .flag_variable = "pet_shook",
     .second_variable = "pet_wet",
     .second_condition = "query.owner.is_in_rain",
     .kind = PetStateKind::one_shot},
    {.speed_reference = 3.0f,
     .name = "move",
     .candidates = {"move", "idle"},
     .entry_condition = kMoveCondition,
     .placeholder = true,
     .speed_gate = true},
    {.name = "sit",
     .candidates = {"sit"},
     .entry_condition = "variable.pet_mode == 3 || variable.pet_action == 1"},
    {.name = "celebrate",
     .candidates = {"celebrate"},
     .entry_condition = "query.owner.is_emoting",
     .flag_variable = "pet_celebrated",
     .kind = PetStateKind::one_shot},
    {.name = "alert", .candidates = {"alert"}, .entry_condition = "query.owner.is_in_combat"},
    {.name = "perch",
     .candidates = {"perch", "sit"},
     .entry_condition = "variable.pet_action == 6"},
    {.name = "lie", .candidates = {"lie", "sit"}, .entry_condition = "variable.pet_action == 2"},
    {.name = "groom", .candidates = {"groom"}, .entry_condition = "variable.pet_action == 3"},
    {.name = "yawn", .candidates = {"yawn"}, .entry_condition = "variable.pet_action == 4"},
    {.name = "sniff", .candidates = {"sniff"}, .entry_condition = "variable.pet_action == 5"},
    {.name = kPetIdleActionState, .entry_condition = "variable.pet_mode == 8", .idle_list = true},
    {.name = "rain",
     .candidates = {"rain"},
     .entry_condition = "query.owner.is_in_rain",
     .exit_target = "shake"},
};

// The state order of each archetype is its priority: a state can be left only for the states
// before it (and for its exit).
constexpr std::string_view kWalkingOrder[] = {
    "idle", "sleep",     "ride",  "flinch", "swim",  "jump", "run",   "shake",       "move",
    "sit",  "celebrate", "alert", "lie",    "groom", "yawn", "sniff", "idle_action", "rain"};
// Here alert stands before move, so a moving pet can turn alert; in the walking order it stands
// after move and has to wait until the pet is idle or in a later state.
constexpr std::string_view kFlyingOrder[] = {
    "idle", "sleep",     "ride",  "flinch", "glide", "run",  "shake", "alert",       "move",
    "sit",  "celebrate", "perch", "lie",    "groom", "yawn", "sniff", "idle_action", "rain"};
constexpr std::string_view kShoulderOrder[] = {
    "idle",      "sleep", "ride", "flinch", "glide", "shake", "move",        "sit",
    "celebrate", "alert", "lie",  "groom",  "yawn",  "sniff", "idle_action", "rain"};

// Works on a copy, so the changes for one archetype never reach the shared catalogue. A name in an
// order table without a catalogue row is a fault, so a new state needs both entries.
PetStateTemplate pet_state_template(std::string_view name, PetArchetype archetype) {
  const PetStateTemplate* row = nullptr;
  for (const PetStateTemplate& candidate : kCatalogue) {
    if (candidate.name == name) row = &candidate;
  }
  if (row == nullptr) raise_fault("pet state missing from the catalogue");
  PetStateTemplate state = *row;
  if (archetype != PetArchetype::walking) state.speed_reference.reset();
  if (archetype == PetArchetype::shoulder) {
    if (name == "sleep")
      state.entry_condition = "variable.pet_mode == 5 || query.owner.is_sleeping";
    if (name == "ride") state.entry_condition = "variable.pet_mode == 4 || query.owner.is_riding";
    if (name == "move") {
      state.entry_condition = kShoulderMoveCondition;
      state.speed_gate = false;
    }
  }
  return state;
}

std::vector<PetStateTemplate> pet_state_table(PetArchetype archetype, bool jump_state) {
  std::span<const std::string_view> order;
  switch (archetype) {
    case PetArchetype::walking:
      order = kWalkingOrder;
      break;
    case PetArchetype::flying:
      order = kFlyingOrder;
      break;
    case PetArchetype::shoulder:
      order = kShoulderOrder;
      break;
    default:
      raise_fault("unknown pet archetype");
  }
  std::vector<PetStateTemplate> table;
  for (std::string_view name : order) {
    // Jump stands in the walking order alone, so the flag changes nothing for the other
    // archetypes.
    if (name == "jump" && !jump_state) continue;
    table.push_back(pet_state_template(name, archetype));
  }
  return table;
}

// A state of the table with the animations it plays; absent states play nothing.
struct PetState {
  PetStateTemplate row;
  // Nothing means the state is left out of the document; an empty list means it is written but
  // plays nothing.
  std::optional<std::vector<std::string>> animations;
  std::string gated_condition;

  bool present() const { return animations.has_value(); }
};

// Takes the first candidate that resolves, not all of them: sleep in a bundle with only "lie" and
// "sit" plays "lie", and move without a "move" animation plays "idle".
std::optional<std::vector<std::string>> state_animations(
    const PetStateTemplate& row, const PetAnimationResolver& resolver,
    std::span<const std::string> idle_animations, bool placeholders) {
  if (row.idle_list) {
    if (idle_animations.empty()) return std::nullopt;
    return std::vector<std::string>(idle_animations.begin(), idle_animations.end());
  }
  for (std::string_view wanted : row.candidates) {
    if (wanted.empty()) continue;
    if (std::optional<std::string> found = resolver(wanted)) {
      return std::vector<std::string>{std::move(*found)};
    }
  }
  if (!row.placeholder) return std::nullopt;
  // An empty list rather than nothing: idle is the initial state and the exit of other states, so
  // it has to exist even when silent.
  if (!placeholders) return std::vector<std::string>{};
  return std::vector<std::string>{std::string(row.candidates[0])};
}

std::string gated_condition(const PetStateTemplate& row) {
  if (!row.speed_gate) return std::string(row.entry_condition);
  std::string text = "(";
  text += row.entry_condition;
  text += ") && variable.pet_speed > ";
  append_float_text(text, kPetSpeedThreshold);
  return text;
}

// The condition that enters `target` from another state.
std::string entry_transition(const PetState& target) {
  if (target.row.kind != PetStateKind::one_shot) return target.gated_condition;
  // The condition may still hold when the animations end; the flag set on entry keeps the state
  // from starting again at once. The text is appended without brackets, so a one-shot condition
  // must not contain a bare "||".
  return target.gated_condition + " && !variable." + std::string(target.row.flag_variable);
}

struct VariableDefinition {
  std::string_view variable;
  std::string input;
};

// Flinch gives "query.owner.is_hurt ? variable.pet_flinched : 0": the flag keeps its value while
// the owner is hurt and falls back to 0 afterwards, so that the next hurt can start the state
// again. For shake, pet_shook is 0 in the rain and pet_wet becomes 1, so a shake can follow the
// rain. Absent states define nothing.
std::vector<VariableDefinition> variable_definitions(const std::vector<PetState>& states) {
  std::vector<VariableDefinition> definitions;
  for (const PetState& state : states) {
    if (!state.present()) continue;
    const PetStateTemplate& row = state.row;
    if (!row.flag_variable.empty()) {
      definitions.push_back({row.flag_variable, std::string(row.entry_condition) + " ? variable." +
                                                    std::string(row.flag_variable) + " : 0"});
    }
    if (!row.second_variable.empty()) {
      definitions.push_back({row.second_variable, std::string(row.second_condition) +
                                                      " ? 1 : variable." +
                                                      std::string(row.second_variable)});
    }
  }
  return definitions;
}

// Needs a present state, because the list is read without a check. With three idle clips the
// second is written as an object pairing its name with "math.mod(variable.pet_action, 3) == 1", so
// a pet_action of 4 picks it; a single idle clip, or the list of another state, is written as
// plain names.
JsonNode animations_member(const PetState& state, bool idle_list_in_document) {
  JsonNode list = JsonNode::array();
  if (state.row.idle_list && !idle_list_in_document) return list;
  const std::vector<std::string>& names = *state.animations;
  const bool weighted = state.row.idle_list && names.size() > 1;
  // The idle list may hold every clip of the bundle: the common start is written once.
  const std::string weight_start = pet_idle_weight_prefix(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!weighted) {
      list.push(JsonNode::string(names[i]));
      continue;
    }
    list.push(JsonNode::object()).add(names[i], JsonNode::string(weight_start + std::to_string(i)));
  }
  return list;
}

bool is_present(const std::vector<PetState>& states, std::string_view name) {
  for (const PetState& state : states) {
    if (state.row.name == name) return state.present();
  }
  return false;
}

// Earlier targets come first, then the state's own exit. The walking swim state can go to sleep,
// ride and flinch when these are present, and to idle once the pet leaves the water; idle itself
// is skipped as a target because it has no entry condition.
JsonNode transitions_member(const std::vector<PetState>& states, std::size_t index) {
  const PetState& self = states[index];
  JsonNode list = JsonNode::array();
  const auto add = [&list](std::string_view target, std::string condition) {
    list.push(JsonNode::object()).add(target, JsonNode::string(condition));
  };
  const bool from_idle = self.row.kind == PetStateKind::idle;
  // Idle stands first in the order, so stopping at its own index would leave it with no way out.
  const std::size_t end = from_idle ? states.size() : index;
  for (std::size_t t = 0; t < end; ++t) {
    const PetState& target = states[t];
    if (t == index || !target.present() || target.row.kind == PetStateKind::idle) continue;
    add(target.row.name, entry_transition(target));
  }
  if (self.row.kind == PetStateKind::held) {
    const bool exit_present =
        !self.row.exit_target.empty() && is_present(states, self.row.exit_target);
    add(exit_present ? self.row.exit_target : "idle", "!(" + self.gated_condition + ")");
  }
  if (self.row.kind == PetStateKind::one_shot) add("idle", "query.all_animations_finished");
  return list;
}

JsonNode state_object(const std::vector<PetState>& states, std::size_t index,
                      const std::vector<VariableDefinition>& definitions,
                      bool idle_list_in_document) {
  const PetState& state = states[index];
  const PetStateTemplate& row = state.row;
  const bool one_shot = row.kind == PetStateKind::one_shot;
  JsonNode object = JsonNode::object();
  object.add("animations", animations_member(state, idle_list_in_document));
  JsonNode transitions = transitions_member(states, index);
  if (!transitions.elements().empty()) object.add("transitions", std::move(transitions));
  object.add("blend_transition", JsonNode::number(one_shot ? kOneShotBlendSeconds : kBlendSeconds));
  if (row.speed_reference) {
    // The reference is the speed of normal playback. For run, a pet_speed of 11 gives 11 / 5.5 = 2
    // and doubles the pace; 22 gives 4, which is clamped to 2.5, and 0 stops the animation.
    std::string update = "query.anim_time + query.delta_time * math.clamp(variable.pet_speed / ";
    append_float_text(update, *row.speed_reference);  // 5.5 and 3 are exact: "5.5" and "3"
    update += ", 0, ";
    append_float_text(update, kPetAnimTimeClampMax);
    update += ")";
    object.add("anim_time_update", JsonNode::string(update));
  }
  if (!row.flag_variable.empty()) {
    object.add("on_entry", JsonNode::array())
        .push(JsonNode::string("variable." + std::string(row.flag_variable) + " = 1;"));
  }
  // Idle and held states each carry every definition, so pet_wet is kept up whichever of them is
  // active in the rain. One-shot states carry none, so their text does not recompute the flag they
  // have just set.
  if (!one_shot && !definitions.empty()) {
    JsonNode& variables = object.add("variables", JsonNode::object());
    for (const VariableDefinition& definition : definitions) {
      variables.add(definition.variable, JsonNode::object())
          .add("input", JsonNode::string(definition.input));
    }
  }
  return object;
}

}  // namespace

std::string_view pet_controller_name(PetArchetype archetype) {
  switch (archetype) {
    case PetArchetype::walking:
      return "controller.animation.pet.walking";
    case PetArchetype::flying:
      return "controller.animation.pet.flying";
    case PetArchetype::shoulder:
      return "controller.animation.pet.shoulder";
  }
  raise_fault("unknown pet archetype");
}

// Works in two passes, since a state's transitions depend on which others are present. Idle is
// present whatever the resolver answers, so "initial_state" always names a written state.
JsonNode build_pet_controller(PetArchetype archetype, const PetAnimationResolver& resolver,
                              std::span<const std::string> idle_animations, bool placeholders,
                              bool jump_state, bool idle_list_in_document) {
  std::vector<PetState> states;
  for (PetStateTemplate& row : pet_state_table(archetype, jump_state)) {
    PetState state{row, state_animations(row, resolver, idle_animations, placeholders),
                   gated_condition(row)};
    states.push_back(std::move(state));
  }
  const std::vector<VariableDefinition> definitions = variable_definitions(states);

  JsonNode state_objects = JsonNode::object();
  for (std::size_t i = 0; i < states.size(); ++i) {
    if (states[i].present()) {
      state_objects.add(states[i].row.name,
                        state_object(states, i, definitions, idle_list_in_document));
    }
  }
  JsonNode controller = JsonNode::object();
  controller.add("initial_state", JsonNode::string("idle"));
  controller.add("states", std::move(state_objects));
  JsonNode document = JsonNode::object();
  document.add("format_version", JsonNode::string("1.10.0"));
  document.add("animation_controllers", JsonNode::object())
      .add(pet_controller_name(archetype), std::move(controller));
  return document;
}

// The caller appends the position. animations_member also calls this for lists of no or one clip,
// where the result goes unused.
std::string pet_idle_weight_prefix(std::size_t count) {
  return "math.mod(variable.pet_action, " + std::to_string(count) + ") == ";
}

std::optional<std::string> resolve_animation_name(std::span<const std::string> names,
                                                  std::string_view wanted) {
  const auto name_at = [names](std::size_t i) -> std::string_view { return names[i]; };
  const std::optional<std::size_t> found = find_clip_position(names.size(), name_at, wanted);
  if (!found) return std::nullopt;
  return names[*found];
}

// Only the part after the last dot counts: "pet.fox.idle_scratch" and "idle_scratch" are kept,
// while "pet.fox.idle", "idle_" and "idle_pack.walk" are not. The copies keep the order of the
// names, on which the positions in the weights rest.
std::vector<std::string> collect_idle_animations(std::span<const std::string> names) {
  constexpr std::string_view kIdlePrefix = "idle_";
  std::vector<std::string> idle;
  for (const std::string& name : names) {
    const std::size_t dot = name.rfind('.');
    const std::string_view last =
        dot == std::string::npos ? std::string_view(name) : std::string_view(name).substr(dot + 1);
    if (last.size() > kIdlePrefix.size() && last.starts_with(kIdlePrefix)) idle.push_back(name);
  }
  return idle;
}

}  // namespace brisklume
