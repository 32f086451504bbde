#pragma once
// Animations that animate named bones and models that hold them, for the tests of what a wearer's
// row needs for its bone channels.
#include <string>
#include <utility>
#include <vector>

#include "animation/animation.hpp"
#include "model/geometry_model.hpp"

namespace brisklume::testing {

// An animation whose bones animate the named channels: "r", "p" and "s" for rotation, position
// and scale.
inline Animation animation_of(const std::vector<std::pair<std::string, std::string>>& bones) {
  Animation animation;
  for (const auto& [name, channels] : bones) {
    BoneChannels bone;
    bone.name = name;
    if (channels.find('r') != std::string::npos) bone.rotation.emplace_back();
    if (channels.find('p') != std::string::npos) bone.position.emplace_back();
    if (channels.find('s') != std::string::npos) bone.scale.emplace_back();
    animation.bones.push_back(std::move(bone));
  }
  return animation;
}

// A model of bones with those names, in order, each with one cube.
inline GeometryModel model_of(const std::vector<std::string>& names) {
  GeometryModel model;
  for (const std::string& name : names) {
    ModelBone bone;
    bone.name = name;
    bone.cubes.emplace_back();
    model.bones.push_back(std::move(bone));
  }
  return model;
}

}  // namespace brisklume::testing
