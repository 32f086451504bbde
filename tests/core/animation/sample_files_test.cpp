// Animation files written in the game's published format (tests/data/anim/, see the README
// there) read without error, under the strict and the lenient profile.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/animation_expressions.hpp"
#include "animation/animation_reader.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Looks only at the folder itself, not below it, and returns the files in no fixed order.
std::vector<std::filesystem::path> sample_files() {
  std::vector<std::filesystem::path> files;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::string(BRISKLUME_TEST_DATA_DIR) + "/anim")) {
    if (entry.path().string().ends_with(".animation.json")) files.push_back(entry.path());
  }
  return files;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string and no error here, so the trouble shows up only when the text is read.
std::string file_text(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AnimationSampleFiles, EveryFileReads) {
  const std::vector<std::filesystem::path> files = sample_files();
  // Without a minimum, an empty folder would let the loop pass with nothing read.
  ASSERT_GE(files.size(), 5u);
  for (const auto& path : files) {
    for (const bool strict : {true, false}) {
      // A new name table for each read, so neither profile sees names left by the other.
      MolangNames names;
      const AnimationReadResult<std::vector<Animation>> read =
          read_animations_document(file_text(path), names, strict);
      ASSERT_TRUE(read) << path << ": " << animation_read_error_text(read.error());
      EXPECT_FALSE(read.value().empty()) << path;
      // The result is dropped; the call only has to get through each animation that was read.
      for (const Animation& animation : read.value()) list_animation_expressions(animation);
    }
  }
}

TEST(AnimationSampleFiles, TheEmoteKeepsWhatItWrote) {
  MolangNames names;
  const AnimationReadResult<std::vector<Animation>> read = read_animations_document(
      file_text(std::string(BRISKLUME_TEST_DATA_DIR) + "/anim/emote_wave.animation.json"), names,
      true);
  ASSERT_TRUE(read);
  const Animation& wave = read.value().at(0);
  EXPECT_EQ(wave.name, "animation.emote.wave");
  EXPECT_EQ(wave.loop, LoopMode::kOnce);
  EXPECT_EQ(wave.animation_length, 2.4f);
  ASSERT_EQ(wave.bones.size(), 2u);
  EXPECT_EQ(wave.bones[0].rotation.size(), 4u);
  EXPECT_EQ(wave.bones[0].rotation[1].lerp_mode, LerpMode::kBezier);
  EXPECT_EQ(wave.bones[0].rotation[1].bezier->left_value[2], -20.0f);
  // Sounds 0.4, 1.2.0, 1.2.1; a particle at 0.4; scripts 0.4.0 and 1.2 (the commands dropped).
  ASSERT_EQ(wave.events.size(), 6u);
  // The indices pin the order of events as well. At 0.4 the particle is at index 0 and the script
  // at index 2, and the script at 1.2 comes last, after both sounds of that time.
  EXPECT_EQ(wave.events[0].path, "0.4");
  EXPECT_TRUE(std::holds_alternative<ParticleEffectEvent>(wave.events[0].payload));
  EXPECT_EQ(wave.events[2].path, "0.4.0");
  EXPECT_TRUE(wave.events[2].script());
  EXPECT_EQ(wave.events[5].path, "1.2");
  EXPECT_EQ(wave.initialize.size(), 1u);
  EXPECT_EQ(wave.pre_animation.size(), 2u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
