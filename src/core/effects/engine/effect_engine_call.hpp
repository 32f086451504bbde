#pragma once
// The working state of one emit_effect_events call, shared by the engine's passes: the effect
// set, the wearer's state floats with their layout, the frame input, the scratch lists and the
// two step budgets.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "effects/engine/effect_engine.hpp"
#include "effects/engine/effect_guard_place.hpp"
#include "molang/step_budget.hpp"

namespace brisklume {

// How a fire consults the trigger guards.
enum class GuardMode : std::int32_t { from_place = 0, given_sub = 1, none = 2 };

struct GuardRequest {
  GuardMode mode = GuardMode::none;
  std::uint32_t sub = 0;
  double window = 0.0;
  std::uint32_t key = 0;
};

// Positions [first, first + 3 count) of one entry's instances in the state.
struct InstanceRun {
  std::size_t first = 0;
  std::size_t count = 0;
};

inline constexpr std::size_t kNoInstance = static_cast<std::size_t>(-1);

struct StartedInstance {
  bool started = false;
  std::size_t slot = kNoInstance;
};

// The four emitter random values of a time and entry, and the random seed of its evaluations.
struct EffectJitter {
  std::array<float, 4> values{};
  std::uint64_t seed = 0;
};

class EffectEngineCall {
 public:
  EffectEngineCall(const EffectSet& set, WearerEffectView wearer, const EffectFrameInput& input,
                   const EffectTriggers& triggers, std::vector<StagedEffectEvent>& staged,
                   EffectEngineScratch& scratch, const EffectStateLayout& layout);

  // The whole frame; returns the budget left.
  std::int32_t run();

 private:
  // Engine steps.
  void begin_frame();
  void rephase_looping_instances();
  void auto_start_emitters();
  void run_expression_lifetimes();
  void run_reactions();
  void run_fire_requests();

  // Timeline trigger passes.
  void run_clip_runs();
  void run_clip_plays();
  void run_state_requests();
  void replay_clip_window(const EffectClipRun& run, float from, float to, float replay, float cur,
                          float scale);
  void fire_timeline_event(const EffectClipRun& run, std::size_t position, float age,
                           bool replay_sound, bool instance_only);
  GuardRequest clip_run_guard(const EffectClipRun& run, std::size_t position) const;
  bool has_effect_event(const EffectTimeline& timeline, bool every_sound) const;
  float clip_play_cut_off(const EffectClipPlay& play) const;

  // Instances.
  InstanceRun instances_of(std::size_t entry) const;
  std::size_t newest_instance(std::size_t entry) const;
  bool running(std::size_t slot) const;
  float effective_end(std::size_t entry, std::size_t slot) const;
  StartedInstance start_effect_instance(std::size_t entry, std::uint32_t place, float time);
  float spawn_bucket_time(std::size_t entry) const;
  EffectJitter jitter(float time, std::size_t entry) const;
  float evaluate(const MolangProgram& program, float emitter_age, const EffectJitter& jitter,
                 MolangStepBudget& budget);

  // Fires.
  void push_effect_event(std::size_t entry, std::uint32_t place, std::int32_t a, std::int32_t b,
                         float time);
  void stage(std::int32_t a, std::int32_t b, std::array<float, 3> position, float volume,
             float pitch, std::uint16_t index, StagedEffectKind kind);
  std::array<float, 3> place_position(std::uint32_t place, bool entry_place_is_feet,
                                      std::size_t entry) const;
  std::optional<std::size_t> find_guard(std::size_t entry, std::uint32_t key,
                                        std::uint32_t sub) const;
  std::uint32_t guard_sub(std::size_t entry, const GuardRequest& request,
                          std::uint32_t place) const;
  bool guard_allows(std::size_t entry, const GuardRequest& request, std::uint32_t place,
                    float time);
  bool passes_guard(std::size_t entry, const GuardRequest& request, std::uint32_t place,
                    float time);
  void collect(std::uint32_t place, float time, std::int32_t a, std::int32_t b, std::size_t entry,
               bool instance_only);
  void fire_effect_reference(const EffectTarget& target, std::uint32_t place, std::int32_t a,
                             std::int32_t b, const GuardRequest& guard, float time);
  void fire_named_entries(const EffectTarget& target, std::uint32_t place, float age,
                          bool instance_only, const GuardRequest& guard);
  bool may_backdate(std::size_t entry, float age) const;
  void flush_deferred_fires();
  void step_expression_watches(bool one_entry, std::size_t entry, float time);

  float& at(std::size_t index) const { return state_[index]; }

  const EffectSet& set_;
  std::span<float> state_;
  double origin_;
  float now_;
  const EffectFrameInput& input_;
  const EffectTriggers& triggers_;
  std::vector<StagedEffectEvent>& staged_;
  EffectEngineScratch& scratch_;
  const EffectStateLayout& layout_;

  float dt_ = 0.0f;
  bool first_frame_ = false;  // the last-frame time was not finite
  MolangStepBudget frame_budget_;
  MolangStepBudget catch_up_budget_;
  std::uint64_t seed_base_ = 0;  // mix(seed ^ gamma)
  std::uint32_t next_order_ = 0;
};

}  // namespace brisklume
