/*
 * Goes over the ops in several passes and collects messages instead of stopping at the first. The
 * first pass checks each op by itself and records the range of ops that each SampleAt or Repeat
 * owns as its body; the later passes need those ranges to judge nesting, reads into a body,
 * RepeatIndex and the number of texture samples. Lanes, tone groups, sprites and settings are
 * checked against the graph's own tables. Because checking goes on after a failure, each pass has
 * to guard its own indices and cannot rely on an earlier rule having held.
 */
#pragma once
// The rules every produced MaterialGraph keeps, checked on a graph: each test that makes a graph
// runs it, and so does the material fuzz target. Gives one line per broken rule (empty when the
// graph is sound), so a failure says which rule and which op.
//
//   EXPECT_EQ(material_graph_violations(graph), std::vector<std::string>{});
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "nameplate/material/material_graph.hpp"

namespace brisklume::testing {

namespace material_check_detail {

// A whole number in [0, limit), or -1.
inline std::int64_t index_value(double value, std::int64_t limit) {
  // The negated comparison also catches NaN, for which value >= 0.0 is false. The range is checked
  // before the cast because converting a double that does not fit the integer type is undefined. A
  // limit of 0 rejects everything, so an empty table needs no check of its own; 2.5 fails on the
  // last test.
  if (!(value >= 0.0) || value >= static_cast<double>(limit) || value != std::floor(value)) {
    return -1;
  }
  return static_cast<std::int64_t>(value);
}

// These ops keep the first slot of their body in values[0] and their own slot, as its end, in
// values[1].
inline bool has_body(NodeKind kind) {
  return kind == NodeKind::SampleAt || kind == NodeKind::Repeat;
}

// These ops hold a bare palette slot in values[0], not a slot * 16 + tone reference as Slot does.
inline bool names_tone_group(NodeKind kind) {
  return kind == NodeKind::Quantize || kind == NodeKind::DitherQuantize || kind == NodeKind::Cycle;
}

inline bool samples_texture(NodeKind kind) {
  return kind == NodeKind::BundleTexture || kind == NodeKind::VanillaTexture ||
         kind == NodeKind::AtlasSprite;
}

}  // namespace material_check_detail

inline std::vector<std::string> material_graph_violations(const MaterialGraph& graph) {
  using namespace material_check_detail;
  std::vector<std::string> out;
  const auto fail = [&out](std::size_t slot, const std::string& what) {
    out.push_back("op " + std::to_string(slot) + ": " + what);
  };
  const std::size_t count = graph.ops.size();
  // Takes a wide signed value so that the -1 of index_value can be passed straight in and is
  // simply not found.
  const auto in_groups = [&graph](std::int64_t slot) {
    return slot >= 0 && slot <= 255 &&
           std::find(graph.tone_groups.begin(), graph.tone_groups.end(), slot) !=
               graph.tone_groups.end();
  };

  // Body ranges [start, end) with their owner at `end`.
  struct Body {
    // The end is excluded from the body and is also the slot of the op that owns it, so it
    // identifies the owner in messages.
    std::size_t start, end;
    NodeKind kind;
    std::int64_t factor;
  };
  std::vector<Body> bodies;

  for (std::size_t slot = 0; slot < count; ++slot) {
    const MaterialOp& op = graph.ops[slot];
    // 1. Slots are positions.
    if (op.slot != slot) fail(slot, "slot " + std::to_string(op.slot) + " is not its position");
    if (static_cast<std::size_t>(op.kind) >= kNodeKindCount) fail(slot, "no node kind");
    if (op.value_type > static_cast<std::uint8_t>(ValueType::slot)) fail(slot, "no value type");
    // 2. Inputs read earlier ops.
    for (const std::uint16_t input : op.inputs) {
      // kNoOpSlot marks an input that is not connected. Refusing the op's own slot as well as
      // later ones rules out cycles, so a single forward pass can evaluate the ops.
      if (input != kNoOpSlot && input >= slot) {
        fail(slot, "input " + std::to_string(input) + " is not an earlier op");
      }
    }
    // 4. A body lies just before its op.
    if (has_body(op.kind)) {
      const std::int64_t start = index_value(op.values[0], static_cast<std::int64_t>(count));
      // A start equal to the slot is accepted and means an empty body. A malformed range is
      // reported and not recorded, so the later passes work on ranges that lie inside the op list.
      if (start < 0 || op.values[1] != static_cast<double>(slot) ||
          static_cast<std::size_t>(start) > slot) {
        fail(slot, "body is not a run of ops ending at the op");
      } else {
        // The limit of 17 lets 0 to 16 through; 0 and the -1 for an invalid value then both fail
        // the test for less than 1.
        const std::int64_t factor = op.kind == NodeKind::Repeat ? index_value(op.values[2], 17) : 1;
        if (factor < 1) fail(slot, "repeat count outside 1..16");
        // A bad repeat count is stored as 1, so that it cannot lower the sample total further
        // down, as -1 would.
        bodies.push_back(
            {static_cast<std::size_t>(start), slot, op.kind, std::max<std::int64_t>(factor, 1)});
      }
    }
  }

  // 3. Output and coverage.
  if (graph.output != kNoOpSlot) {
    // The index is checked before the op is read; kNoOpSlot stands for a graph without output and
    // breaks no rule.
    if (graph.output >= count) {
      out.push_back("output is no op");
    } else if (graph.ops[graph.output].value_type != static_cast<std::uint8_t>(ValueType::vec4)) {
      out.push_back("output is not a vec4");
    }
  }
  if (graph.coverage && *graph.coverage != kNoOpSlot) {
    if (*graph.coverage >= count) {
      out.push_back("coverage is no op");
    } else if (graph.ops[*graph.coverage].value_type !=
               static_cast<std::uint8_t>(ValueType::scalar)) {
      out.push_back("coverage is not a float");
    }
  }

  // 4 and 5. Bodies nest and are read only through their op; nesting as the checks allow.
  for (const Body& body : bodies) {
    // Each pair is visited from both sides, so an overlap is reported for both owners.
    for (const Body& other : bodies) {
      if (&body == &other) continue;
      // The comparison is strict because the owner counts as part of its range. If one body is ops
      // 1 to 3 with owner 4 and another is ops 4 to 6 with owner 7, op 4 lies in the second body
      // while its own body lies outside, so the two overlap.
      const bool disjoint = other.end < body.start || body.end < other.start;
      const bool inside = body.start <= other.start && other.end < body.end;
      const bool around = other.start <= body.start && body.end < other.end;
      if (!disjoint && !inside && !around) {
        fail(body.end, "body overlaps the body of op " + std::to_string(other.end));
      }
      // This also finds a Repeat that sits deeper, inside a SampleAt within the outer body, as its
      // range lies inside as well. A SampleAt in a Repeat is allowed.
      if (inside && body.kind == NodeKind::Repeat && other.kind == NodeKind::Repeat) {
        fail(body.end, "Repeat body holds the Repeat op " + std::to_string(other.end));
      }
    }
    // Starts after the owner, which may read its own body. Ops before the body need no check here,
    // since the first pass already reports inputs that are not earlier ops.
    for (std::size_t slot = body.end + 1; slot < count; ++slot) {
      for (const std::uint16_t input : graph.ops[slot].inputs) {
        if (input != kNoOpSlot && input >= body.start && input < body.end) {
          fail(slot, "reads op " + std::to_string(input) + " inside the body of op " +
                         std::to_string(body.end));
        }
      }
    }
  }
  const auto repeat_factor = [&bodies](std::size_t slot) {
    std::int64_t factor = 1;
    for (const Body& body : bodies) {
      if (body.kind == NodeKind::Repeat && body.start <= slot && slot < body.end) {
        // Assigns instead of multiplying: Repeat bodies do not nest in a sound graph, so at most
        // one of them holds the slot. Outside any Repeat the factor stays 1.
        factor = body.factor;
      }
    }
    return factor;
  };
  for (std::size_t slot = 0; slot < count; ++slot) {
    if (graph.ops[slot].kind != NodeKind::RepeatIndex) continue;
    // Any enclosing Repeat will do, so a RepeatIndex in a SampleAt body that itself lies in a
    // Repeat is accepted.
    const bool in_repeat = std::any_of(bodies.begin(), bodies.end(), [slot](const Body& body) {
      return body.kind == NodeKind::Repeat && body.start <= slot && slot < body.end;
    });
    if (!in_repeat) fail(slot, "RepeatIndex outside a Repeat body");
  }

  // 6. Lanes.
  if (graph.lanes.size() > kMaterialMaxLanes) out.push_back("more than 16 lanes");
  const auto lane_count = static_cast<std::int64_t>(graph.lanes.size());
  for (std::size_t lane = 0; lane < graph.lanes.size(); ++lane) {
    const MaterialLane& entry = graph.lanes[lane];
    if (entry.source != static_cast<std::uint8_t>(LaneSource::body_edge)) continue;
    // Lane 7 with edge 2 belongs to a run that starts at lane 5. If the edge is larger than the
    // lane number this unsigned difference wraps around, which is harmless only because the
    // condition below tests for that before it uses the result.
    const std::size_t first = lane - entry.edge;
    if (entry.edge >= kBodyEdgeLanes || lane < entry.edge ||
        first + kBodyEdgeLanes > graph.lanes.size()) {
      out.push_back("lane " + std::to_string(lane) + ": body-edge lanes are not one run of five");
      continue;
    }
    // Every lane checks its whole run, so one wrong lane can give a message for several of its
    // neighbours.
    for (std::uint8_t k = 0; k < kBodyEdgeLanes; ++k) {
      const MaterialLane& run = graph.lanes[first + k];
      if (run.source != entry.source || run.edge != k) {
        out.push_back("lane " + std::to_string(lane) + ": body-edge lanes are not one run of five");
        break;
      }
    }
  }
  for (std::size_t slot = 0; slot < count; ++slot) {
    const MaterialOp& op = graph.ops[slot];
    const auto names_lane = [&](LaneSource source) {
      // The lane is looked up only after its index has proved valid; an op may name only a lane
      // whose source matches its kind.
      const std::int64_t lane = index_value(op.values[0], lane_count);
      if (lane < 0 ||
          graph.lanes[static_cast<std::size_t>(lane)].source != static_cast<std::uint8_t>(source)) {
        fail(slot, "names no lane of its source");
        return;
      }
      // The op names the first lane of the run, so that lane must have edge 0 and four more must
      // follow it.
      if (source == LaneSource::body_edge &&
          (lane + kBodyEdgeLanes > lane_count ||
           graph.lanes[static_cast<std::size_t>(lane)].edge != 0)) {
        fail(slot, "names no run of five body-edge lanes");
      }
    };
    // 7. Side-table indices.
    switch (op.kind) {
      case NodeKind::Param:
        names_lane(LaneSource::param);
        break;
      case NodeKind::Expr:
        names_lane(LaneSource::expression);
        break;
      case NodeKind::BodyEdge:
        names_lane(LaneSource::body_edge);
        break;
      case NodeKind::Slot: {
        // A tone reference, slot * 16 + tone.
        const std::int64_t tone_ref = index_value(op.values[0], 256 * 16);
        // Only ops that give a slot value are held to the groups: 83 is slot 5, tone 3, and needs
        // slot 5 among them. An invalid reference is passed on as -1 without dividing, because -1
        // / 16 is 0 in C++ and would pass for slot 0.
        if (op.value_type == static_cast<std::uint8_t>(ValueType::slot) &&
            !in_groups(tone_ref < 0 ? -1 : tone_ref / 16)) {
          fail(slot, "its palette slot is no tone group");
        }
        break;
      }
      case NodeKind::Sprite:
        if (index_value(op.values[0], static_cast<std::int64_t>(graph.sprites.size())) < 0) {
          fail(slot, "names no sprite");
        }
        break;
      default:
        if (names_tone_group(op.kind) && !in_groups(index_value(op.values[0], 256))) {
          fail(slot, "its palette slot is no tone group");
        }
        if (samples_texture(op.kind) &&
            index_value(op.values[0], static_cast<std::int64_t>(graph.textures.size())) < 0) {
          fail(slot, "names no texture");
        }
        break;
    }
  }
  // A tone's number in the shader depends on the position of its slot in this list, so a duplicate
  // would give one slot two positions.
  if (!std::is_sorted(graph.tone_groups.begin(), graph.tone_groups.end()) ||
      std::adjacent_find(graph.tone_groups.begin(), graph.tone_groups.end()) !=
          graph.tone_groups.end()) {
    out.push_back("tone groups are not ascending and distinct");
  }
  if (graph.outline && !in_groups(*graph.outline / 16)) {
    out.push_back("the outline's palette slot is no tone group");
  }
  for (std::size_t sprite = 0; sprite < graph.sprites.size(); ++sprite) {
    for (const std::uint32_t color : graph.sprites[sprite].colors) {
      // Values below 0x10000000 are slot * 16 + tone. Larger ones, such as literal colours and
      // gradients, carry a tag in their top bits and are not checked here.
      if (color < 0x10000000u && !in_groups(color / 16)) {
        out.push_back("sprite " + std::to_string(sprite) + ": a palette colour is no tone group");
      }
    }
  }

  // 8. Budgets: cost, and texture samples (an op in a Repeat body samples once per repeat).
  if (graph.cost > kMaterialMaxCost) out.push_back("cost above 2000");
  if (graph.textures.size() > kMaterialMaxTextures) out.push_back("more than 4 textures");
  std::int64_t samples = 0;
  for (std::size_t slot = 0; slot < count; ++slot) {
    // One texture op in a Repeat of 3 plus one outside makes 3 + 1 = 4 samples and just fits; with
    // a Repeat of 4 it makes 5. This is separate from the limit on table entries, as several ops
    // may sample the same texture.
    if (samples_texture(graph.ops[slot].kind)) samples += repeat_factor(slot);
  }
  if (samples > static_cast<std::int64_t>(kMaterialMaxTextures)) {
    out.push_back("more than 4 texture samples");
  }

  // The settings' own ranges.
  for (const std::uint8_t margin : graph.margins) {
    if (margin > 32) out.push_back("margin above 32");
  }
  if (graph.resolution > 1 || graph.blend > 1 || graph.emissive > 1) {
    out.push_back("resolution, blend or emissive outside 0..1");
  }
  if (graph.loop_kind > 2) out.push_back("loop kind outside 0..2");
  // The period is checked for loop kind 1 alone; with the other kinds its value is ignored.
  if (graph.loop_kind == 1 &&
      (graph.loop_period < 1 || graph.loop_period > kMaterialMaxLoopPeriod)) {
    out.push_back("loop period outside 1..1048576");
  }
  return out;
}

}  // namespace brisklume::testing
