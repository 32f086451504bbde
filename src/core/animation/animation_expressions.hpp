#pragma once
// Every Molang value of an animation that came from text, with a path naming where it was
// written ("start_delay", "timeline.0.5", "bones.head.rotation.0.5.pre.0"). Controller checks
// walk this list to bind queries and to look at what the animation's Molang reads.
#include <string>
#include <vector>

#include "animation/animation.hpp"
#include "molang/program.hpp"

namespace brisklume {

struct ExpressionEntry {
  std::string path;
  const MolangProgram* program;  // inside the listed Animation, which must outlive the entry
};

// In this order: the delays, blend weight and time update; initialize and pre_animation entries;
// the timeline scripts in event order; then per bone and channel (rotation, position, scale)
// the keyframe values (a plain value under its key, an object's "pre" then "post"), one entry
// for a scalar and three (".0", ".1", ".2") for a vector. Constants (node count 0) are left out.
std::vector<ExpressionEntry> list_animation_expressions(const Animation& animation);

}  // namespace brisklume
