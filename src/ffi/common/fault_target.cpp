#include "fault_target.hpp"

namespace brisklume::ffi {
namespace {

// The renderer is only compared, never used through this pointer.
thread_local const Scene* fault_target = nullptr;

}  // namespace

void aim_fault(const Scene* renderer) {
  fault_target = renderer;
}

bool take_fault(const Scene* renderer) {
  if (renderer == nullptr || fault_target != renderer) return false;
  fault_target = nullptr;
  return true;
}

}  // namespace brisklume::ffi
