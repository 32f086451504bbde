/*
 * Checks the walk that finds an Ogg Vorbis stream's length, and the setup header parser whose
 * block flags tell long blocks from short. Three kinds of input reach ogg_vorbis_length:
 * encoder-made files compared with an oracle table, copies of one such file with a single damage
 * each, and streams built from a StreamSpec. Most cases expect just found or not found, so each
 * changes one thing in an input that otherwise passes. The sample counts follow from the block
 * sizes: two neighbouring packets yield a quarter of each block.
 */
#include "effects/sound/ogg_vorbis_length.hpp"

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "effects/sound/vorbis_setup.hpp"

#include "core/effects/sound/ogg_builder.hpp"
#include "core/effects/sound/ogg_test_files.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::build_vorbis_stream;
using testing::Bytes;
using testing::ogg_fixture;
using testing::page_granule;
using testing::page_offsets;
using testing::set_page_granule;
using testing::StreamSpec;

// oracle.tsv holds libvorbisfile's ov_pcm_total and ov_info of every encoder-made Vorbis file.
TEST(OggVorbisLength, EncoderFilesAgreeWithLibvorbisfile) {
  std::istringstream oracle(testing::fixture_text("ogg/oracle.tsv"));
  std::string line;
  std::getline(oracle, line);  // column names
  int files = 0;
  while (std::getline(oracle, line)) {
    std::istringstream row(line);
    std::string name;
    std::int64_t pcm_total = 0;
    std::uint32_t rate = 0;
    int channels = 0;
    row >> name >> pcm_total >> rate >> channels;
    const OggVorbisLength got = ogg_vorbis_length(ogg_fixture(name));
    ASSERT_TRUE(got.found) << name;
    EXPECT_EQ(got.granule, pcm_total) << name;
    EXPECT_EQ(got.rate, rate) << name;
    EXPECT_EQ(got.channels, channels) << name;
    // Samples counts what the packets produce and granule what the last page declares, so an
    // encoder that trims the end leaves samples larger, never smaller.
    EXPECT_GE(got.samples, got.granule) << name;
    ++files;
  }
  // Without a lower bound, an oracle table with no rows would pass with nothing compared.
  EXPECT_GE(files, 10);
}

// One damage done to a real mono file.
struct Damage {
  // Printed when the expectation fails, to tell the table's rows apart.
  const char* name;
  std::function<void(Bytes&)> apply;
  bool found;
};

// Header pages carry granule 0, so the first page with a positive granule is the first that
// declares samples. A page marked -1 is passed over too. With no such page the test is marked
// failed, and 0 is returned because the function must still give an offset.
std::size_t first_audio_page(const Bytes& bytes) {
  for (std::size_t page : page_offsets(bytes)) {
    if (page_granule(bytes, page) > 0) return page;
  }
  ADD_FAILURE() << "no audio page";
  return 0;
}

TEST(OggVorbisLength, DamagedEncoderFiles) {
  const Bytes original = ogg_fixture("mono_44100_q3_2_9s.ogg");
  // Offsets count from the start of a page: 4 is the version, 5 the header type flags, 14 the
  // serial number, 18 the sequence number, 22 the checksum and 26 the segment count. Pages 0 and 1
  // are used for the headers and page 2 for a later page. Checksums are not compared, which is why
  // edits elsewhere need no new checksum and the flipped checksum byte still passes.
  const std::vector<Damage> damages = {
      {"untouched", [](Bytes&) {}, true},
      {"a flipped checksum byte", [](Bytes& b) { b[page_offsets(b)[2] + 22] ^= 0xFF; }, true},
      {"a stray trailing byte", [](Bytes& b) { b.push_back(0); }, false},
      {"the last byte cut", [](Bytes& b) { b.pop_back(); }, false},
      {"the last page without end flag",
       [](Bytes& b) { b[page_offsets(b).back() + 5] &= static_cast<std::uint8_t>(~0x04); }, false},
      {"a first page with granule 1", [](Bytes& b) { set_page_granule(b, 0, 1); }, false},
      {"a granule one sample ahead",
       [](Bytes& b) {
         // The page then declares one sample more than its packets have produced, which is refused
         // on this page as it is on the last one.
         const std::size_t page = first_audio_page(b);
         set_page_granule(b, page, page_granule(b, page) + 1);
       },
       false},
      {"a granule of -1 on a middle page",
       [](Bytes& b) { set_page_granule(b, first_audio_page(b), -1); }, true},
      {"the headers alone",
       [](Bytes& b) {
         const std::size_t cut = first_audio_page(b);
         b.resize(cut);
         // The new last page gets the end flag, so that the lack of audio is the reason for the
         // refusal and not a missing end. The offsets are taken again because the resize removed
         // pages.
         b[page_offsets(b).back() + 5] |= 0x04;
       },
       false},
      {"a second stream after the first",
       [&original](Bytes& b) { b.insert(b.end(), original.begin(), original.end()); }, false},
      {"a sequence number skipped", [](Bytes& b) { b[page_offsets(b)[2] + 18] += 1; }, false},
      {"another serial number", [](Bytes& b) { b[page_offsets(b)[2] + 14] += 1; }, false},
      {"a continued flag on a fresh packet", [](Bytes& b) { b[page_offsets(b)[1] + 5] |= 0x01; },
       false},
      {"version 1 on a later page", [](Bytes& b) { b[page_offsets(b)[2] + 4] = 1; }, false},
      {"header type 8", [](Bytes& b) { b[page_offsets(b)[2] + 5] = 8; }, false},
      {"a vendor length beyond the comment header",
       [](Bytes& b) {
         const std::size_t page = page_offsets(b)[1];
         // The body starts after 27 fixed bytes and the segment table. Seven bytes of packet type
         // and "vorbis" come first, so body bytes 7 to 10 are the vendor length, low byte first,
         // and 0x7F in byte 10 makes it at least 0x7F000000.
         b[page + 27 + b[page + 26] + 10] = 0x7F;
       },
       false},
  };
  for (const Damage& damage : damages) {
    // A fresh copy for each row keeps one damage from carrying over into the next.
    Bytes bytes = original;
    damage.apply(bytes);
    EXPECT_EQ(ogg_vorbis_length(bytes).found, damage.found) << damage.name;
  }
}

// One stream made to order.
struct StreamCase {
  const char* name;
  // Changes the default spec before the stream is built; damage below then edits the finished
  // bytes, for faults the builder cannot be asked to write.
  std::function<void(StreamSpec&)> spec;
  bool found;
  std::function<void(Bytes&)> damage = [](Bytes&) {};
};

TEST(OggVorbisLength, StreamsMadeToOrder) {
  // The default packets are long, long, short, short, long with blocks of 2048 and 256, giving
  // 1024 + 576 + 128 + 576 = 2304 samples. Four packets fill the first audio page, whose granule
  // is 1728, and the fifth ends the stream at 2304. Hence 2305 lies ahead of the samples and 1727
  // goes back.
  const std::vector<StreamCase> cases = {
      {"the plain stream", [](StreamSpec&) {}, true},
      {"all packets on one page", [](StreamSpec& s) { s.per_page = 100; }, true},
      {"trimmed by one long block",
       [](StreamSpec& s) {
         s.per_page = 100;
         // One page for all packets leaves no earlier granule of 1728 that the trimmed one could
         // fall behind, so the size of the trim alone decides. Here it is exactly 2048 samples.
         s.final_granule = 2304 - 2048;
       },
       true},
      {"trimmed by more than one long block",
       [](StreamSpec& s) {
         s.per_page = 100;
         s.final_granule = 2304 - 2048 - 1;
       },
       false},
      {"a last granule ahead of the samples", [](StreamSpec& s) { s.final_granule = 2305; }, false},
      {"a negative last granule", [](StreamSpec& s) { s.final_granule = -2; }, false},
      {"a last granule of -1", [](StreamSpec& s) { s.final_granule = -1; }, false},
      {"a granule going back", [](StreamSpec& s) { s.final_granule = 1727; }, false},
      {"an empty audio packet",
       [](StreamSpec& s) {
         // The empty packet adds no samples, and the two long blocks around it overlap as
         // neighbours, giving 1024.
         s.modes = {1, 255, 1};
       },
       true},
      {"no audio packet", [](StreamSpec& s) { s.modes.clear(); }, false},
      {"empty audio packets alone",
       [](StreamSpec& s) {
         s.modes = {255, 255};
       },
       false},
      {"an audio packet with bit 0 set", [](StreamSpec&) {}, false,
       [](Bytes& b) { b.back() |= 1; }},
      {"a mode beyond the mode count",
       [](StreamSpec& s) {
         // Three modes need two bits for the mode number, which leaves room for the number 3 that
         // the damage writes into the last packet, one past the highest mode.
         s.setup.mode_block_flags = {0, 1, 0};
       },
       false, [](Bytes& b) { b.back() = 3 << 1; }},
      {"short block 2^5", [](StreamSpec& s) { s.short_exponent = 5; }, false},
      {"long block 2^14", [](StreamSpec& s) { s.long_exponent = 14; }, false},
      {"long block shorter than short",
       [](StreamSpec& s) {
         s.short_exponent = 9;
         s.long_exponent = 8;
       },
       false},
      {"equal block sizes", [](StreamSpec& s) { s.short_exponent = 11; }, true},
      {"no channel", [](StreamSpec& s) { s.channels = 0; }, false},
      {"rate 0", [](StreamSpec& s) { s.rate = 0; }, false},
      {"mono with a coupling step",
       [](StreamSpec& s) {
         s.channels = 1;
         s.setup.coupling = {{0, 0}};
       },
       false},
      {"stereo with a coupling step",
       [](StreamSpec& s) {
         s.setup.coupling = {{0, 1}};
       },
       true},
      {"a channel coupled with itself",
       [](StreamSpec& s) {
         s.setup.coupling = {{1, 1}};
       },
       false},
      {"a coupling channel beyond the channels",
       [](StreamSpec& s) {
         s.channels = 3;
         // Channel numbers take two bits with three channels, so 3 can be written although the
         // channels run from 0 to 2.
         s.setup.coupling = {{0, 3}};
       },
       false},
      {"65 floor X values",
       [](StreamSpec& s) {
         // Seven partitions of 8 values and one of 7 add 63; the format's two implied values, 0
         // and 2^range_bits, bring the list to 65, the most accepted.
         s.setup.floor = {{0, 0, 0, 0, 0, 0, 0, 1}, {8, 7}, 8, {}};
         for (std::uint32_t x = 1; x <= 63; ++x) s.setup.floor.xs.push_back(x * 3);
       },
       true},
      {"66 floor X values",
       [](StreamSpec& s) {
         // Eight partitions of 8 add 64 values, 66 with the implied two.
         s.setup.floor = {{0, 0, 0, 0, 0, 0, 0, 0}, {8}, 8, {}};
         for (std::uint32_t x = 1; x <= 64; ++x) s.setup.floor.xs.push_back(x * 3);
       },
       false},
      {"two equal floor X values",
       [](StreamSpec& s) {
         s.setup.floor.xs = {64, 64};
       },
       false},
      {"a floor X value equal to the first",
       [](StreamSpec& s) {
         // The list starts with an implied 0, so this 0 is a duplicate even though the written
         // values differ.
         s.setup.floor.xs = {0, 9};
       },
       false},
      {"floor X values of no bits", [](StreamSpec& s) { s.setup.floor.range_bits = 0; }, false},
      {"floor X values of 15 bits",
       [](StreamSpec& s) {
         s.setup.floor.range_bits = 15;
         s.setup.floor.xs = {32767, 32766};
       },
       true},
      {"two equal floor X values of 15 bits",
       [](StreamSpec& s) {
         s.setup.floor.range_bits = 15;
         s.setup.floor.xs = {32767, 32767};
       },
       false},
      {"equal floor X values far apart",
       [](StreamSpec& s) {
         s.setup.floor = {{0, 0, 0, 0, 0, 0, 0, 1}, {8, 7}, 8, {}};
         for (std::uint32_t x = 1; x <= 62; ++x) s.setup.floor.xs.push_back(x * 3);
         // Repeats the first written value, 3, in the last place, so a comparison of neighbours
         // alone would miss it.
         s.setup.floor.xs.push_back(3);
       },
       false},
      {"two codewords of length 2",
       [](StreamSpec& s) {
         // Two codewords of length 2 fill 2/4 of the code space, leaving the code incomplete.
         s.setup.codebooks[0].lengths = {2, 2};
       },
       false},
      {"three codewords of length 1",
       [](StreamSpec& s) {
         // Three codewords of length 1 would need 3/2 of the code space.
         s.setup.codebooks[0].lengths = {1, 1, 1};
       },
       false},
      {"one used codeword of length 5",
       [](StreamSpec& s) {
         // A single used entry is accepted although it fills just 1/32 of the space.
         s.setup.codebooks[0].lengths = {5, 0};
       },
       true},
      {"an ordered complete code",
       [](StreamSpec& s) {
         // 1/2 + 1/4 + 1/8 + 1/8 fills the code space exactly.
         s.setup.codebooks[0] = {1, {1, 2, 3, 3}, true, 1};
       },
       true},
      {"an ordered incomplete code",
       [](StreamSpec& s) {
         // 1/4 + 1/4 + 1/8 leaves 3/8 of the code space unused.
         s.setup.codebooks[0] = {1, {2, 2, 3}, true, 1};
       },
       false},
      {"value lookup type 2", [](StreamSpec& s) { s.setup.codebooks[0].lookup_type = 2; }, true},
      {"value lookup type 3", [](StreamSpec& s) { s.setup.codebooks[0].lookup_type = 3; }, false},
      {"a classbook without dimensions", [](StreamSpec& s) { s.setup.codebooks[0].dimensions = 0; },
       false},
  };
  for (const StreamCase& c : cases) {
    StreamSpec spec;
    c.spec(spec);
    Bytes bytes = build_vorbis_stream(spec);
    c.damage(bytes);
    const OggVorbisLength got = ogg_vorbis_length(bytes);
    EXPECT_EQ(got.found, c.found) << c.name;
  }
}

TEST(OggVorbisLength, ReportsTheStreamItWalked) {
  StreamSpec spec;
  spec.channels = 1;
  spec.rate = 22050;
  spec.setup.mode_block_flags = {0, 1, 1};  // two bits of mode number
  spec.modes = {2, 0, 1, 2, 255, 0};
  // The first page ends at 2176 samples, so 2200 does not go back, and it trims 552 of the 2752
  // samples, less than a long block.
  spec.final_granule = 2200;
  const OggVorbisLength got = ogg_vorbis_length(build_vorbis_stream(spec));
  ASSERT_TRUE(got.found);
  // (512 + 64) + (64 + 512) + (512 + 512) + (512 + 64)
  EXPECT_EQ(got.samples, 2752);
  EXPECT_EQ(got.samples, testing::stream_samples(spec));
  EXPECT_EQ(got.granule, 2200);
  EXPECT_EQ(got.rate, 22050u);
  EXPECT_EQ(got.channels, 1);
}

TEST(OggVorbisLength, FirstPageHoldsTheIdentificationAlone) {
  const StreamSpec spec;
  const Bytes setup = testing::vorbis_setup(spec.setup, spec.channels);
  const Bytes identification = testing::vorbis_identification(2, 48000, 8, 11);
  const Bytes audio{2};
  auto stream = [&](const std::vector<Bytes>& first, const std::vector<Bytes>& second) {
    Bytes out = testing::ogg_page(0x02, 0, 1, 0, first);
    // Two long packets make 1024 samples, so granule 512 is a permitted trim. Both streams hold
    // the same packets in the same order and differ in where the first page ends.
    const Bytes next = testing::ogg_page(0x04, 512, 1, 1, second);
    out.insert(out.end(), next.begin(), next.end());
    return out;
  };
  EXPECT_TRUE(
      ogg_vorbis_length(stream({identification}, {testing::vorbis_comment(), setup, audio, audio}))
          .found);
  EXPECT_FALSE(
      ogg_vorbis_length(stream({identification, testing::vorbis_comment()}, {setup, audio, audio}))
          .found);
}

TEST(VorbisSetup, BlockFlagsInModeOrder) {
  testing::SetupSpec spec;
  spec.mode_block_flags = {1, 0, 0, 1, 1};
  Bytes packet = testing::vorbis_setup(spec, 2);
  EXPECT_EQ(parse_vorbis_setup(packet, 2), (std::vector<std::uint8_t>{1, 0, 0, 1, 1}));
  packet.pop_back();  // the framing bit is gone
  EXPECT_FALSE(parse_vorbis_setup(packet, 2).has_value());
  EXPECT_FALSE(parse_vorbis_setup(Bytes{5, 'v', 'o', 'r', 'b', 'i', 's'}, 2).has_value());
  Bytes wrong_type = testing::vorbis_setup(spec, 2);
  wrong_type[0] = 3;
  EXPECT_FALSE(parse_vorbis_setup(wrong_type, 2).has_value());
}

TEST(VorbisSetup, Lookup1Values) {
  struct Case {
    std::uint64_t entries, dimensions, values;
  };
  // The result is the largest r whose power r^dimensions does not exceed entries: 5^3 = 125 gives
  // 5 for 125 entries and 4 for 124. No dimensions give 0.
  const Case cases[] = {
      {0, 3, 0},
      {1, 3, 1},
      {2, 1, 2},
      {15, 2, 3},
      {16, 2, 4},
      {17, 2, 4},
      {124, 3, 4},
      {125, 3, 5},
      {16777215, 1, 16777215},
      {16777215, 2, 4095},
      {16777215, 65535, 1},
      {16777215, 24, 1},
      {5, 0, 0},
      // Past 2^32, where a power may overflow.
      {4294967295, 2, 65535},
      {4294967296, 2, 65536},
      {18446744073709551615u, 2, 4294967295},
      {18446744073709551615u, 63, 2},
      {18446744073709551615u, 64, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lookup1_values(c.entries, c.dimensions), c.values)
        << c.entries << " entries, " << c.dimensions << " dimensions";
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
