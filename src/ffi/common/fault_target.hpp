#pragma once
// A host provokes one failed frame on demand: nFault aims the calling thread's fault target at a
// renderer, and the next shaped batched frame of that renderer on the same thread takes the aim
// and fails as a core failure instead of running. Every other call ignores the target.
//
//   aim_fault(scene);                   // nFault
//   if (take_fault(scene)) throw ...;   // the shaped frame, inside its guarded call
#include "scene/scene.hpp"

namespace brisklume::ffi {

// Replaces whatever this thread's target held.
void aim_fault(const Scene* renderer);

// Whether this thread's target holds `renderer`; if so it is emptied. A target aimed at another
// renderer stays.
bool take_fault(const Scene* renderer);

}  // namespace brisklume::ffi
