// Any bytes read as an animation document, strict and lenient. A read either fails with one of
// the four errors or gives animations whose keyframes are sorted and whose listing names only
// compiled programs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "anim/animation_expressions.hpp"
#include "anim/animation_reader.hpp"
#include "util/float_math.hpp"

namespace {

using namespace brisklume;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_animation(const Animation& animation) {
  for (const BoneChannels& bone : animation.bones) {
    for (const std::vector<Keyframe>* keyframes : {&bone.rotation, &bone.position, &bone.scale}) {
      for (std::size_t i = 1; i < keyframes->size(); ++i) {
        require(!total_order_less((*keyframes)[i].time, (*keyframes)[i - 1].time));
      }
    }
  }
  for (std::size_t i = 1; i < animation.events.size(); ++i) {
    require(!total_order_less(animation.events[i].time, animation.events[i - 1].time));
  }
  for (const ExpressionEntry& entry : list_animation_expressions(animation)) {
    require(entry.program->node_count() > 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const bool strict : {true, false}) {
    MolangNames names;
    const AnimationReadResult<std::vector<Animation>> read =
        read_animations_document(text, names, strict);
    if (!read) {
      require(!animation_read_error_text(read.error()).empty());
      continue;
    }
    for (const Animation& animation : read.value()) check_animation(animation);
  }
  return 0;
}
