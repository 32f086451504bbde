#pragma once
// One fragment shader generation of a material in one dialect. The caller builds the request from
// the graph and hands it to generate_fragment_shader; the statement phase then fills the prelude
// set, the sprite set and the screen flag, and the text phase reads them.
//
//   ShaderRequest request = build_shader_request(graph, ShaderDialect::core_330);
//   std::string fragment = generate_fragment_shader(std::move(request));
//
// The graph is read only and must outlive the request.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "nameplate/material/material_graph.hpp"
#include "nameplate/material/shader_dialect.hpp"

namespace brisklume {

// A slot no op writes.
inline constexpr std::uint8_t kNoSlotType = 255;

// The ops [start, end) of the body of a SampleAt or Repeat.
struct RepeatRange {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
  auto operator<=>(const RepeatRange&) const = default;
};

struct ShaderRequest {
  // The value type of the last op writing each slot, kNoSlotType where none does.
  std::vector<std::uint8_t> slot_types{};
  // Per op: 0 for `material`, k for the body function of repeat range k - 1.
  std::vector<std::uint64_t> op_regions{};
  // The distinct non-empty body ranges, ascending by (start, end).
  std::vector<RepeatRange> repeat_ranges{};
  // Per slot: 1 when it is read outside the region that computes it (a global variable).
  std::vector<std::uint8_t> crossing_slots{};
  const MaterialGraph* graph = nullptr;
  std::set<std::uint8_t> prelude{};
  std::set<std::uint64_t> sprites{};
  bool screen = false;
  ShaderDialect dialect = ShaderDialect::core_330;
};

ShaderRequest build_shader_request(const MaterialGraph& graph, ShaderDialect dialect);
// The request points at the graph: a temporary would be gone before the generation.
ShaderRequest build_shader_request(const MaterialGraph&& graph, ShaderDialect dialect) = delete;

// The body range an op of kind SampleAt or Repeat names, clamped to `op_count`; it is kept only
// when start < end.
RepeatRange op_repeat_range(const MaterialOp& op, std::size_t op_count);

// The position of the op's range in the request's list, or nothing when the op has none (its
// body was empty, every node of it hoisted before the op).
std::optional<std::size_t> find_repeat_range(const ShaderRequest& request, const MaterialOp& op);

// Whether `slot` names a result a shader can read: not kNoOpSlot, inside the slot types and
// written by some op.
bool usable_slot(const ShaderRequest& request, std::uint16_t slot);

// The body-result input of an op that owns a range: input 2 of a SampleAt, 0 of a Repeat.
std::size_t body_result_input(NodeKind kind);

}  // namespace brisklume
