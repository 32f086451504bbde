#pragma once
// The effect event engine: once per frame, for one wearer of one installed asset, decides which
// effect entries fire (emitters starting by themselves, expression lifetimes, animation
// timelines, controller states, reactions and the host's fire requests), keeps the wearer's
// effect instances in its record and stages the events the scene hands to the host.
//
//   thread_local EffectEngineScratch scratch;                    // reused, never shared
//   staged.clear();
//   budget = emit_effect_events(set, {record.effect_state, origin, now}, input, triggers,
//                               staged, scratch);               // the budget left for the next
//
// All times in the effect state are 32-bit seconds after the record's origin. The call allocates
// nothing once the scratch lists and the staged list have grown to the frame's size.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "controller/controller_def.hpp"
#include "effects/engine/effect_timeline.hpp"
#include "effects/read/effect_set.hpp"
#include "molang/eval_scope.hpp"

namespace brisklume {

// Most triggers of each list that one call looks at.
inline constexpr std::size_t kMostClipRuns = 32;
inline constexpr std::size_t kMostClipPlays = 32;
inline constexpr std::size_t kMostStateRequests = 64;
inline constexpr std::size_t kMostReactions = 32;
// Most events one clip play fires in a frame; the newest are kept.
inline constexpr std::size_t kMostClipPlayEvents = 64;
// Steps of the catch-up evaluations of one call, granted afresh every call.
inline constexpr std::uint32_t kEffectCatchUpSteps = 256000;

using EffectMatrix = std::array<float, 12>;  // 3x4, row-major

enum class StagedEffectKind : std::uint8_t { custom_particle = 0, sound = 1, vanilla_particle = 2 };

// Who asked for an event that was not a controller state effect (`b`).
inline constexpr std::int32_t kStagedByTimeline = 0;
inline constexpr std::int32_t kStagedByReaction = 1;
inline constexpr std::int32_t kStagedByEngine = 2;  // started by itself or fired by the host

struct StagedEffectEvent {
  std::int32_t a = -1;  // the controller of a controller state effect, else -1
  std::int32_t b = 0;   // its state, else one of kStagedBy...
  float x = 0.0f;       // relative to the wearer's root, turned by the root's rotation
  float y = 0.0f;
  float z = 0.0f;
  float volume = 1.0f;
  float pitch = 1.0f;
  std::uint16_t index = 0;  // into sounds for a sound, into emitters for a particle
  StagedEffectKind kind = StagedEffectKind::custom_particle;

  friend bool operator==(const StagedEffectEvent&, const StagedEffectEvent&) = default;
};

// The wearer's effect state floats and its clock.
struct WearerEffectView {
  std::span<float> state;
  double origin = 0.0;  // scene clock at which the record's times start
  float now = 0.0f;     // scene clock - origin
};

struct ReactionBits {
  std::uint32_t held = 0;   // bit r: reaction r is held this frame
  std::uint32_t fired = 0;  // bit r: reaction r fired this frame
};

struct EffectFrameInput {
  std::span<const EffectMatrix> locator_matrices;         // one per locator, in the root's space
  std::span<const EffectMatrix> attach_matrices;          // one per attach point
  std::uint64_t seed = 0;                                 // the wearer's effect seed
  double seed_time = 0.0;                                 // added to times before they are hashed
  EffectMatrix root{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};  // only the rotation is used
  ReactionBits reaction_bits;
  std::int32_t molang_budget = 0;  // steps left for this frame's expression lifetimes
  std::uint8_t events = 1;         // 0: no emitter starts by itself
  std::uint8_t particles = 1;      // 0: only sounds are staged
};

// One animation running on the wearer whose timeline carries effect events.
struct EffectClipRun {
  std::int32_t explicit_previous = 0;  // non-zero: previous_time holds the previous time
  float previous_time = 0.0f;
  std::uint8_t clock_relative = 0;  // times follow from the clock fields
  float clock_base = 0.0f;
  float clock_start_current = 0.0f;
  float clock_start_previous = 0.0f;
  std::uint8_t guarded = 0;  // fires go through trigger guards keyed clip + 32
  std::uint32_t clip = 0;
  const EffectTimeline* animation = nullptr;
  std::uint64_t key = 0;
  float start_offset = 0.0f;
  float loop_delay = 0.0f;
  float current_time = 0.0f;    // animation time now
  float elapsed = 0.0f;         // real seconds since the run started
  std::uint8_t track = 0;       // takes a clip slot and is compared with the previous frame
  std::uint8_t replay_all = 0;  // past events of a fresh run fire as ordinary events
  std::uint8_t restart = 0;     // a run with a previous time of 0 or more is fresh
};

// An animation played for its own sake; times are clock times.
struct EffectClipPlay {
  const EffectTimeline* animation = nullptr;
  std::uint64_t key = 0;
  float start = 0.0f;
  float loop_delay = 0.0f;
  float age_previous = 0.0f;  // real age of an event at the previous clock
  float age_current = 0.0f;   // and at the current clock
  float run_elapsed = 0.0f;
  float previous_clock = 0.0f;
  float current_clock = 0.0f;
  std::uint8_t linked = 0;  // also listed as a clip run
};

// One particle or sound effect of a controller state the wearer is in or has left.
struct StateEffectRequest {
  const StateEffect* reference = nullptr;  // fired by its target, as the bundle loader resolved it
  std::uint16_t has_entry = 0;
  std::uint16_t entry = 0;  // into emitters; counts only inside the named effect's range
  std::uint32_t controller = 0;
  std::int32_t state = 0;
  float age = 0.0f;  // seconds since the state was entered
  std::uint8_t immediate = 0;
};

enum class ReactionEffectMode : std::uint8_t { while_held = 0, on_start = 1, on_stop = 2 };

// What the engine reads of one reaction of the bundle.
struct ReactionEffect {
  std::uint32_t named = 0xFFFFFFFFu;  // position in EffectSet::named; past it: no effect
  ReactionEffectMode mode = ReactionEffectMode::on_start;
};

struct EffectTriggers {
  std::span<const EffectClipRun> clip_runs;
  std::span<const EffectClipPlay> clip_plays;
  std::span<const StateEffectRequest> state_requests;
  std::span<const ReactionEffect> reactions;     // in bundle order
  std::span<const std::uint16_t> fire_requests;  // positions in EffectSet::named
};

// A fire collected during a pass and carried out in time order.
struct DeferredFire {
  std::uint32_t place = 0;
  float time = 0.0f;
  std::int32_t a = -1;
  std::int32_t b = 0;
  std::uint16_t entry = 0;
  std::uint8_t instance_only = 0;  // start the instance without staging an event
  std::uint32_t order = 0;         // collection order, which breaks ties of equal times
};

// An instance of an expression lifetime started in the past within the call, whose expiration
// is caught up step by step.
struct ExpressionWatch {
  std::uint64_t entry = 0;
  std::uint64_t slot = 0;  // first float of the instance
  float start = 0.0f;
  float step = 0.0f;
  std::uint32_t steps_done = 0;
};

// The entries of a reaction's named effect.
struct HeldReactionRange {
  std::uint32_t reaction = 0;
  std::uint16_t first = 0;
  std::uint16_t end = 0;
};

struct ClipRunSummary {
  std::uint64_t key = 0;
  float elapsed = 0.0f;
  float cut_off = 0.0f;
};

// The engine's working lists. Their storage is kept from call to call; every call empties them
// first, so one scratch serves any number of wearers on one thread.
struct EffectEngineScratch {
  std::vector<DeferredFire> fires;
  std::vector<ExpressionWatch> watches;
  std::vector<HeldReactionRange> ranges_to_stop;
  std::vector<HeldReactionRange> held_ranges;
  std::vector<ClipRunSummary> run_summaries;
  MolangScope molang;
};

// Where the parts of a wearer's effect state start, in floats.
struct EffectStateLayout {
  std::uint64_t clip_slots = 0;  // after the instance floats
  std::uint64_t clip_pairs = 0;  // pairs of clip slot floats
  std::uint64_t guards = 0;      // one float per trigger guard
  std::uint64_t last_frame = 0;  // the last-frame time
  std::uint64_t size() const { return last_frame + 1; }
};

EffectStateLayout effect_state_layout(const EffectSet& set);

// Runs one frame for one wearer; returns the Molang steps left of input.molang_budget. A state
// shorter than effect_state_layout(set).size() is left alone and the budget comes back unchanged.
std::int32_t emit_effect_events(const EffectSet& set, WearerEffectView wearer,
                                const EffectFrameInput& input, const EffectTriggers& triggers,
                                std::vector<StagedEffectEvent>& staged,
                                EffectEngineScratch& scratch);

}  // namespace brisklume
