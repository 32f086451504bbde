#pragma once
// Which pivots right of the centre line have a mirror twin on the left: a pivot whose x, once
// negated, and whose y and z each lie within kMirrorTwinTolerance of theirs.
//
//   std::vector<bool> twinned = find_mirror_twins(pivots);  // one flag per pivot
//
// A left pivot has x below 0, a right one x above 0; a non-finite coordinate never lies within
// the tolerance of anything. The search buckets the left pivots in cells of the tolerance's
// size, so its cost grows with the pivot count times the log of it, not with its square: the
// pivots come from geometry text of any size.
#include <span>
#include <vector>

#include "model/geometry_model.hpp"

namespace brisklume {

// Pivots of two bones mirror each other when every coordinate differs by less than this once
// the x of one is negated (model pixels).
inline constexpr float kMirrorTwinTolerance = 0.01f;

// One flag per pivot: true when it is right of the centre line and some pivot of the list
// mirrors it.
std::vector<bool> find_mirror_twins(std::span<const ModelVec3> pivots);

}  // namespace brisklume
