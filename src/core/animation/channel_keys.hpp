#pragma once
// Laying out a channel's sorted keyframes for sampling (ChannelKeys in animation.hpp). The reader
// does it once per channel; sampling then searches the times alone and takes constant values
// from one list, going back to a keyframe only to run its Molang or read its bezier handles.
//
//   bone.keys[c] = lay_out_channel_keys(bone.channel(static_cast<BoneChannel>(c)));
#include <span>

#include "animation/animation.hpp"

namespace brisklume {

// The keyframes must already be sorted as a channel keeps them (IEEE total order of the times).
ChannelKeys lay_out_channel_keys(std::span<const Keyframe> keyframes);

}  // namespace brisklume
