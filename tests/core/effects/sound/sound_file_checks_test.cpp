/*
 * Checks which sound files are accepted and, for a refused one, which single error is reported.
 * Each case pairs bytes with a Verdict, and expect_verdict compares both the return value and the
 * report against it. The bytes are encoder-made fixtures, damaged or foreign data, or streams
 * built to sit at or just past a limit. Some streams break two limits at once, which fixes the
 * order in which the limits are tested.
 */
#include "effects/sound/sound_file_checks.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/effects/sound/ogg_builder.hpp"
#include "core/effects/sound/ogg_test_files.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::build_vorbis_stream;
using testing::Bytes;
using testing::ogg_fixture;
using testing::repeated_modes;
using testing::StreamSpec;

constexpr const char* kLocation = "manifest.json#sounds.ding";
constexpr const char* kFile = "sounds/ding.ogg";

// What the checks should say: nothing (accepted), or one error at the sound's location.
struct Verdict {
  // Empty means the file is accepted and no issue is expected.
  std::optional<IssueCode> code;
  std::vector<IssueName> names{};
  std::vector<IssueValue> values{};
};

// Runs the checks on a new report, so issues of earlier cases cannot mix in. The file name is put
// before the verdict's own names, since every expected error carries it.
void expect_verdict(const Bytes& bytes, const Verdict& expected, const std::string& what) {
  IssueReport report(false);
  const bool accepted = accept_sound_file(bytes, kLocation, kFile, report);
  EXPECT_EQ(accepted, !expected.code.has_value()) << what;
  std::vector<testing::ExpectedIssue> issues;
  if (expected.code) {
    std::vector<IssueName> names{{"file", kFile}};
    names.insert(names.end(), expected.names.begin(), expected.names.end());
    issues.push_back({*expected.code, Severity::error, kLocation, names, expected.values});
  }
  testing::expect_issues(report.issues(), issues, what);
}

Verdict unsupported(const char* codec) {
  return {IssueCode::sound_unsupported, {{"codec", codec}}};
}

TEST(AcceptSoundFile, EncoderFiles) {
  struct Case {
    const char* file;
    Verdict verdict;
  };
  // The seconds are expected as the float 3.1 widened to double, which differs from the double
  // 3.1.
  const std::vector<Case> cases = {
      {"stereo_48000_2_5s.ogg", {}},
      {"stereo_48000_3s.ogg", {}},  // exactly the limit
      {"mono_96000_q4.ogg", {}},
      {"stereo_48000_3_1s.ogg",
       {IssueCode::sound_too_long, {}, {{"seconds", double{3.1f}}, {"limit", 3.0}}}},
      {"three_channels_8000.ogg",
       {IssueCode::sound_channels_unsupported, {}, {{"channels", 3}, {"limit", 2}}}},
      {"opus.ogg", unsupported("opus")},
      {"flac.ogg", unsupported("flac")},
      {"speex.ogg", unsupported("speex")},
  };
  for (const Case& c : cases) expect_verdict(ogg_fixture(c.file), c.verdict, c.file);
}

TEST(AcceptSoundFile, RefusedOrForeignBytesAreAnUnknownCodec) {
  Bytes stray = ogg_fixture("mono_44100_q3.ogg");
  stray.push_back(0);
  expect_verdict(stray, unsupported("unknown"), "a stray trailing byte");
  const std::string wave = "RIFF\x24\x00\x00\x00WAVEfmt ";
  expect_verdict(Bytes(wave.begin(), wave.end()), unsupported("unknown"), "a wave file");
  expect_verdict(Bytes{}, unsupported("unknown"), "no bytes");
  Bytes cut = ogg_fixture("opus.ogg");
  // Keeps the 27 fixed header bytes, the segment table whose size is byte 26, and seven bytes of
  // the body.
  cut.resize(27 + cut[26] + 7);  // one byte short of "OpusHead"
  expect_verdict(cut, unsupported("unknown"), "a cut Opus header");
}

TEST(AcceptSoundFile, LimitsInTheirOrder) {
  struct Case {
    const char* name;
    std::function<void(StreamSpec&)> spec;
    Verdict verdict;
  };
  // Long blocks of 8192 samples: every packet after the first adds 4096 samples.
  auto long_blocks = [](StreamSpec& s, std::size_t packets) {
    s.long_exponent = 13;
    s.modes = repeated_modes(1, packets);
    // Each one-byte packet takes one segment, and a page's segment count is a single byte, so 200
    // packets stay below its limit of 255.
    s.per_page = 200;
  };
  const std::vector<Case> cases = {
      {"a stream of no length",
       [](StreamSpec& s) {
         // Two long packets make 1024 samples on one page, so a granule of 0 trims less than one
         // long block and goes back behind no earlier page. What remains wrong is the length of
         // zero.
         s.modes = {1, 1};
         s.final_granule = 0;
       },
       unsupported("unknown")},
      {"96,001 samples a second",
       [&](StreamSpec& s) {
         s.rate = 96001;
         // 24 * 4096 = 98,304 samples last about one second and take 393,216 bytes in stereo, so
         // the rate is the one limit broken.
         long_blocks(s, 25);
       },
       {IssueCode::sound_rate_unsupported, {}, {{"rate", 96001}, {"limit", 96000}}}},
      {"3 s mono at 2,000,000 samples a second, too big before its rate counts",
       [&](StreamSpec& s) {
         s.channels = 1;
         s.rate = 2000000;
         // 1463 long-long, one long-short, 26 short-short and one short-long step:
         // 1463 * 4096 + 2112 + 26 * 128 + 2112 = 6,000,000 samples.
         long_blocks(s, 1464);
         const std::vector<std::uint8_t> shorts = repeated_modes(0, 27);
         s.modes.insert(s.modes.end(), shorts.begin(), shorts.end());
         s.modes.push_back(1);
       },
       {IssueCode::sound_too_big, {}, {{"bytes", 12000000}, {"limit", 8388608}}}},
      {"exactly the decoded limit",
       [&](StreamSpec& s) {
         s.channels = 1;
         s.rate = 2000000;
         // 1024 * 4096 samples at 2 bytes each are exactly 8,388,608 bytes. The size passes at its
         // limit, and the rate is reported instead.
         long_blocks(s, 1025);
       },
       {IssueCode::sound_rate_unsupported, {}, {{"rate", 2000000}, {"limit", 96000}}}},
      {"samples past the limit although the granule is below it",
       [&](StreamSpec& s) {
         s.channels = 1;
         s.rate = 2000000;
         long_blocks(s, 1026);
         // The granule would give 8,388,000 bytes, under the limit, but the size is taken from the
         // 1025 * 4096 samples the packets produce, 8,396,800 bytes. The trim of 4400 samples is
         // within one long block.
         s.final_granule = 4194000;
       },
       {IssueCode::sound_too_big, {}, {{"bytes", 8396800}, {"limit", 8388608}}}},
      {"2 s at 96,000 samples a second in 8 channels",
       [&](StreamSpec& s) {
         s.channels = 8;
         s.rate = 96000;
         long_blocks(s, 48);
         // Trims 47 * 4096 = 192,512 samples to two seconds. The rate sits at its limit and the
         // size is about 3 MB, so the channel count alone is refused.
         s.final_granule = 192000;
       },
       {IssueCode::sound_channels_unsupported, {}, {{"channels", 8}, {"limit", 2}}}},
  };
  for (const Case& c : cases) {
    StreamSpec spec;
    c.spec(spec);
    expect_verdict(build_vorbis_stream(spec), c.verdict, c.name);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
