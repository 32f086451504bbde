/*
 * Builds the message shown for a failed read: the error's kind picks the wording around its
 * detail, and kJson passes the detail through with nothing added.
 */
#include "animation/animation_read_error.hpp"

namespace brisklume {

std::string animation_read_error_text(const AnimationReadError& error) {
  switch (error.kind) {
    case AnimationReadErrorKind::kJson:
      return error.detail;
    case AnimationReadErrorKind::kMolang:
      return "molang: " + error.detail;
    case AnimationReadErrorKind::kNoAnimations:
      return "no `animations` object";
    case AnimationReadErrorKind::kBadValue:
      return "cannot read " + error.detail + " as an animation value";
  }
  return error.detail;
}

}  // namespace brisklume
