/*
 * Checks how a material's uniform values are packed into an array of 32-bit words and how the
 * layout names the parts of that array for each dialect. The fixed part is 44 words: area, body
 * and clock with 4 each, then 16 for lanes and 16 for atlas rectangles. Each tone group adds 64
 * more, 16 colours of four floats. Writer and layout have to agree on these offsets, since a loose
 * uniform is filled from the words its layout entry points at.
 */
#include "nameplate/material/uniforms/material_uniforms.hpp"

#include <bit>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "nameplate/material/uniforms/uniform_layout.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// A pattern that none of the inputs here produces, so a word that was skipped can be told from one
// that was written as zero.
constexpr std::uint32_t kFill = 0xDEADBEEFu;

float as_float(std::uint32_t word) {
  return std::bit_cast<float>(word);
}

MaterialGraph graph_with(std::size_t lanes, std::vector<std::uint8_t> tone_groups) {
  MaterialGraph graph;
  graph.lanes.resize(lanes);
  graph.tone_groups = std::move(tone_groups);
  return graph;
}

// Default input packs to zeros, so any nonzero word left in the block was not written. The size
// check comes before the first write: one word too few and nothing changes.
TEST(MaterialUniforms, WritesTheWholeBlockOrNothing) {
  const MaterialGraph plain = graph_with(0, {});
  const MaterialUniformInput input;
  std::vector<std::uint32_t> exact(44, kFill);
  write_material_uniforms(plain, input, exact);
  EXPECT_EQ(exact, std::vector<std::uint32_t>(44, 0u)) << "44 words, zeroed first";

  std::vector<std::uint32_t> short_block(43, kFill);
  write_material_uniforms(plain, input, short_block);
  EXPECT_EQ(short_block, std::vector<std::uint32_t>(43, kFill)) << "a short array is untouched";

  std::vector<std::uint32_t> long_block(50, kFill);
  write_material_uniforms(plain, input, long_block);
  EXPECT_EQ(long_block[43], 0u);
  EXPECT_EQ(long_block[44], kFill) << "words past the block stay";

  const MaterialGraph toned = graph_with(0, {1, 3});
  EXPECT_EQ(material_uniform_words(toned), 44u + 128u);
  // The two groups need 44 + 2 * 64 = 172 words, so 171 is one short and the fixed part must stay
  // untouched too.
  std::vector<std::uint32_t> one_short(171, kFill);
  write_material_uniforms(toned, input, one_short);
  EXPECT_EQ(one_short, std::vector<std::uint32_t>(171, kFill));
}

TEST(MaterialUniforms, WordsOfEachPart) {
  const MaterialGraph graph = graph_with(3, {1});
  // The list is indexed by slot * 16 + tone and ends after tone 2 of slot 1. Slot 0 is in the list
  // but not in the graph's groups, so slot 1 fills the first tone words, from 44 on.
  std::vector<std::uint32_t> tones(16 + 3, 0u);
  tones[16] = 0x80FF0000u;  // slot 1, tone 0
  tones[18] = 0xFF102030u;  // slot 1, tone 2; tones 3..15 lie past the list
  MaterialUniformInput input;
  input.tone_colors = tones;
  input.area = {-5, 2, 10, 12};
  input.body = {-7, -3, 20, 9};
  input.clock = {-1, 60, 20, 1};
  // All input lanes are given values although the graph has three, so the zeros expected in words
  // 15 to 27 show that the graph's lane count decides what is written.
  for (std::size_t i = 0; i < input.lanes.size(); ++i)
    input.lanes[i] = 0.5 + static_cast<double>(i);
  for (std::size_t i = 0; i < input.atlas.size(); ++i) input.atlas[i] = -static_cast<float>(i);
  std::vector<std::uint32_t> words(44 + 64, kFill);
  write_material_uniforms(graph, input, words);

  // The left edge is -5 - (-7) = 2 and the right edge 10 - (-7) = 17; the body itself stays in its
  // own coordinates.
  const float area[] = {2, 5, 17, 15};  // area - body origin
  const float body[] = {-7, -3, 20, 9};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(as_float(words[i]), area[i]) << "area word " << i;
    EXPECT_EQ(as_float(words[4 + i]), body[i]) << "body word " << i;
    // The clock is stored as integers, so -1 has to arrive as 0xFFFFFFFF and not as the bits of
    // -1.0f.
    EXPECT_EQ(words[8 + i], static_cast<std::uint32_t>(input.clock[i])) << "clock word " << i;
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(as_float(words[12 + i]), 0.5f + i) << "lane " << i;
  for (int i = 15; i < 28; ++i)
    EXPECT_EQ(words[i], 0u) << "lane word " << i << " of a 3-lane graph";
  for (int i = 0; i < 16; ++i) EXPECT_EQ(as_float(words[28 + i]), -static_cast<float>(i));
  // Colours go from 0xAARRGGBB to red, green, blue, alpha. They are not premultiplied: red stays
  // 1.0 beside an alpha of 128 / 255.
  const float first[] = {1.0f, 0.0f, 0.0f, 128.0f / 255.0f};
  const float third[] = {16.0f / 255.0f, 32.0f / 255.0f, 48.0f / 255.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(as_float(words[44 + i]), first[i]) << "tone 0 component " << i;
    EXPECT_EQ(words[48 + i], 0u) << "tone 1 is transparent black";
    EXPECT_EQ(as_float(words[52 + i]), third[i]) << "tone 2 component " << i;
  }
  for (int i = 56; i < 108; ++i) EXPECT_EQ(words[i], 0u) << "tone word " << i << " past the list";
}

// The difference INT32_MAX - INT32_MIN is 4294967295, which does not fit 32 signed bits, so it has
// to be formed in a wider type. As a float, both sides round to 4294967296.
TEST(MaterialUniforms, AreaDifferencesDoNotOverflow) {
  MaterialUniformInput input;
  input.area = {INT32_MAX, 0, INT32_MAX, 0};
  input.body = {INT32_MIN, 0, 0, 0};
  std::vector<std::uint32_t> words(44);
  write_material_uniforms(graph_with(0, {}), input, words);
  EXPECT_EQ(as_float(words[0]), 4294967295.0f);
}

TEST(MaterialUniformLayout, LooseUniformsByDialect) {
  // An entry gives the name, the first word, the number of four-word vectors and whether they hold
  // integers.
  const std::vector<UniformEntry> compat = {{"NameplateArea", 0, 1, false},
                                            {"NameplateBody", 4, 1, false},
                                            {"NameplateClock", 8, 1, true},
                                            {"NameplateLanes", 12, 4, false},
                                            {"NameplateAtlas", 28, 4, false}};
  std::vector<UniformEntry> compat_toned = compat;
  compat_toned.push_back({"NameplateTones", 44, 32, false});
  EXPECT_EQ(write_uniform_layout(0, ShaderDialect::compat_130), compat);
  EXPECT_EQ(write_uniform_layout(2, ShaderDialect::compat_130), compat_toned);

  // This dialect gets one uniform per vector instead of arrays, but at the same word offsets, so
  // one packed block serves both layouts.
  std::vector<UniformEntry> legacy = {
      {"NameplateArea", 0, 1, false},    {"NameplateBody", 4, 1, false},
      {"NameplateClock", 8, 1, true},    {"NameplateLanes0", 12, 1, false},
      {"NameplateLanes1", 16, 1, false}, {"NameplateLanes2", 20, 1, false},
      {"NameplateLanes3", 24, 1, false}, {"NameplateAtlas0", 28, 1, false},
      {"NameplateAtlas1", 32, 1, false}, {"NameplateAtlas2", 36, 1, false},
      {"NameplateAtlas3", 40, 1, false}};
  EXPECT_EQ(write_uniform_layout(0, ShaderDialect::legacy_150), legacy);
  const std::vector<UniformEntry> legacy_toned = write_uniform_layout(2, ShaderDialect::legacy_150);
  ASSERT_EQ(legacy_toned.size(), 11u + 32u);
  EXPECT_EQ(std::vector<UniformEntry>(legacy_toned.begin(), legacy_toned.begin() + 11), legacy);
  EXPECT_EQ(legacy_toned[11], (UniformEntry{"NameplateTone0", 44, 1, false}));
  // The last tone starts at word 44 + 124 = 168 and ends with word 171, the last of a two-group
  // block.
  EXPECT_EQ(legacy_toned[42], (UniformEntry{"NameplateTone31", 44 + 4 * 31, 1, false}));

  // These dialects get no list of loose uniforms, whatever the number of tone groups.
  for (const ShaderDialect block : {ShaderDialect::core_330, ShaderDialect::core_330_ubo,
                                    ShaderDialect::es_300, ShaderDialect::sksl}) {
    EXPECT_TRUE(write_uniform_layout(3, block).empty()) << static_cast<int>(block);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
