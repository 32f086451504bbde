#pragma once
// Spring chains: the model bones with spring settings, each linked to the spring bone above it,
// within the limits below. The scene swings every kept bone around its pivot towards its tip.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "asset/cosmetic_bundle.hpp"
#include "issues/issue_report.hpp"
#include "model/geometry_model.hpp"

namespace brisklume {

struct BundleLoad;

// Published in the constants reports.
inline constexpr std::size_t spring_bones_per_item = 16;
inline constexpr std::uint32_t spring_chain_depth = 8;

// Bones at this index or beyond cannot be named by a 16-bit index and are never kept.
inline constexpr std::size_t kSpringBoneIndexLimit = 65536;
// A child pivot or a cube centre nearer to the pivot than this does not make a tip.
inline constexpr float kSpringTipMinDistance = 0.5f;
// A tip below the pivot hangs at least this far.
inline constexpr float kSpringTipMinDrop = 1.0f;
// Cubes thinner than this on z count as this thick on each side of their origin.
inline constexpr float kSpringFlatCubeSize = 1e-4f;
inline constexpr float kSpringFlatCubeHalfThickness = 0.01f;

struct SpringChains {
  std::vector<SpringBone> bones;
  std::uint8_t depth = 0;  // the longest kept chain
};

// The spring bones of `model` in bone order, with spring_bones_over_budget,
// spring_chain_too_deep and spring_chain_broken pushed into `report`.
SpringChains build_spring_chains(const GeometryModel& model, IssueReport& report);

void load_spring_chains(BundleLoad& load);

}  // namespace brisklume
