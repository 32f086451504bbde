#pragma once
// Animation controllers as read from their documents: state machines whose states play
// animations at Molang weights, change state on Molang conditions, blend between states, run
// Molang on entry and exit, set variables and start effects. Every Molang text is compiled into
// the asset's MolangNames when it is read. Read-only once read; the controller set and the
// per-frame state machine work from these records.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "animation/effect_target.hpp"
#include "molang/program.hpp"

namespace brisklume {

// States one controller may have; a controller with more is refused as a whole.
inline constexpr std::size_t kMaxControllerStates = 32;

// One point of a blend curve or a remap curve; both fields finite. For a remap curve `time` is
// the input value.
struct CurvePoint {
  float time = 0.0f;
  float value = 0.0f;

  bool operator==(const CurvePoint&) const = default;
};

enum class BlendKind : std::uint8_t {
  kNone = 0,     // no blend: the key was absent or refused
  kSeconds = 1,  // a linear blend over `seconds` (not negative, possibly infinite)
  kCurve = 2,    // `curve`, sorted by time, every time not negative; possibly empty
};

struct BlendTransition {
  BlendKind kind = BlendKind::kNone;
  float seconds = 0.0f;
  std::vector<CurvePoint> curve;
};

struct StateAnimation {
  // Position in the asset's animation list; empty until the controller set binds the name.
  std::optional<std::uint32_t> animation_index;
  std::string name;  // as written
  MolangProgram weight;
};

struct StateTransition {
  MolangProgram condition;
  std::uint32_t target = 0;  // a state of the same controller
};

enum class StateEffectKind : std::uint8_t { kParticle = 0, kSound = 1 };

struct StateEffect {
  std::string effect;  // never empty
  std::optional<std::string> locator;
  StateEffectKind kind = StateEffectKind::kParticle;
  bool bind_to_actor = true;
  // What `effect` and `locator` name in the bundle's effect set; filled by the bundle loader.
  EffectTarget target{};
};

struct StateVariable {
  MolangProgram input;
  std::vector<CurvePoint> remap_curve;  // sorted by input; empty means no remapping
  std::uint16_t variable = 0;           // id in the variable table of the asset's MolangNames
};

struct ControllerState {
  std::string name;
  std::vector<StateAnimation> animations;
  std::vector<StateTransition> transitions;
  std::vector<StateEffect> effects;  // particle effects first, then sound effects
  std::vector<MolangProgram> on_entry;
  std::vector<MolangProgram> on_exit;
  std::vector<StateVariable> variables;
  std::optional<MolangProgram> anim_time_update;
  BlendTransition blend;
  bool blend_via_shortest_path = false;
};

struct ControllerDef {
  std::string source_file;              // the document's file name, for locating later issues
  std::string identifier;               // the key under "animation_controllers"
  std::vector<ControllerState> states;  // 1 to kMaxControllerStates, in document order
  std::uint32_t initial_state = 0;
};

}  // namespace brisklume
