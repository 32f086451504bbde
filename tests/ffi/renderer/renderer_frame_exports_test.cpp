// Frames through the C functions: the argument checks and their order, the refused calls that
// must leave the clock and the wearers alone, the layout words and strides, and the fault hook.
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/fault_target.hpp"
#include "common/thread_buffers.hpp"
#include "ffi/renderer_fixture.hpp"

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

using RendererFrames = RendererFixture;

// This is the wearer input stride for no parts and no queries, the value InputStride below expects
// from (0, 0). Two wearers therefore need 50 floats, the number the refusal messages quote.
constexpr std::uint32_t kPlainStride = 25;  // no parts, no queries

// The layout call takes no renderer, so its message is read from the thread's buffer and not from
// a scene. The text is returned as a copy, which a later failing call cannot change.
std::string cosmetic_error_text() {
  return thread_error_buffer().text;
}

TEST_F(RendererFrames, SingleFrameRunsWithoutPartsAndRefusesANullArrayWithACount) {
  load_item(0);
  // A null array is accepted when its count is 0. The result is the bone count, and the skin holds
  // 12 floats for each bone.
  const std::int32_t bones = renderer_frame_f64(renderer(), 2.0, nullptr, 0, nullptr, 0, 1);
  EXPECT_GT(bones, 0);
  EXPECT_EQ(scene_.skin.transforms.size(), 12u * static_cast<std::size_t>(bones));
  EXPECT_EQ(scene_.clock, 2.0);

  // The message counts floats and not parts: 3 parts of 12 floats make a length of 36.
  EXPECT_EQ(renderer_frame_f64(renderer(), 3.0, nullptr, 3, nullptr, 0, 1), -1);
  EXPECT_EQ(error(), "parts is null with a length of 36");
  const float part[12] = {};
  // The parts are valid this time, so the call gets as far as the queries. Each query is a single
  // float, so 2 queries are reported as a length of 2.
  EXPECT_EQ(renderer_frame(renderer(), 3.0f, part, 1, nullptr, 2, 1), -1);
  EXPECT_EQ(error(), "queries is null with a length of 2");
  // Both refused calls asked for time 3.0. A clock still at 2.0 shows that the arguments are
  // checked before the time is taken.
  EXPECT_EQ(scene_.clock, 2.0);
  // The same call with no queries goes through, so the refusals left the renderer usable. The
  // float variant moves the same clock as the f64 one.
  EXPECT_EQ(renderer_frame(renderer(), 3.0f, part, 1, nullptr, 0, 1), bones);
  EXPECT_EQ(scene_.clock, 3.0);
}

TEST_F(RendererFrames, BatchedFramesRefuseBadBuffersBeforeTheClockMoves) {
  load_item(0);
  renderer_play_f64(renderer(), 0, 0.0);  // its controller animates only while it plays
  const std::int32_t stride = renderer_wearer_output_stride(renderer());
  // The stride sizes the output buffer, and a case below subtracts 1 from that length, so a stride
  // of 0 would wrap it to a huge unsigned number.
  ASSERT_GT(stride, 0);
  const std::uint64_t ids[] = {10, 11};
  std::vector<float> input(2 * kPlainStride, 0.0f);
  std::vector<float> out(2 * static_cast<std::size_t>(stride), 0.0f);
  const auto in_len = static_cast<std::uint32_t>(input.size());
  const auto out_len = static_cast<std::uint32_t>(out.size());
  // The rows show the order of the checks, because an earlier problem hides the later ones: null
  // wearers, null input, null out, short input, short out. The fourth row also passes an output
  // length of 0, yet the input is what gets reported.
  const struct {
    const std::uint64_t* ids;
    const float* input;
    std::uint32_t input_len;
    float* out;
    std::uint32_t out_len;
    std::string message;
  } cases[] = {
      {nullptr, nullptr, in_len, nullptr, out_len, "wearers is null with a length of 2"},
      {ids, nullptr, in_len, nullptr, out_len, "input is null with a length of 50"},
      {ids, input.data(), in_len, nullptr, out_len,
       "out is null with a length of " + std::to_string(out_len)},
      {ids, input.data(), in_len - 1, out.data(), 0, "input holds 49 floats, the wearers need 50"},
      {ids, input.data(), in_len, out.data(), out_len - 1,
       "out holds " + std::to_string(out_len - 1) + " floats, the frame needs " +
           std::to_string(out_len)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(renderer_frame_wearers(renderer(), 5.0, c.ids, 2, c.input, c.input_len, 0, 0, 1,
                                     c.out, c.out_len),
              -1)
        << c.message;
    EXPECT_EQ(error(), c.message);
  }
  // Each refused call passed time 5.0 and two wearers, so one that got past its checks would show
  // up here as a moved clock or as counted rows.
  EXPECT_EQ(scene_.clock, 0.0);
  EXPECT_EQ(renderer_wearer_count(renderer()), 0u);

  EXPECT_EQ(renderer_frame_wearers(renderer(), 5.0, ids, 2, input.data(), in_len, 0, 0, 1,
                                   out.data(), out_len),
            static_cast<std::int32_t>(scene_.skin.bone_count));
  EXPECT_EQ(scene_.clock, 5.0);
  EXPECT_EQ(renderer_wearer_count(renderer()), 2u);
  EXPECT_GT(renderer_wearer_bytes(renderer()), 0u);
  // Both wearers have rows of the same size in the one loaded slot, so the total must divide
  // evenly by two.
  EXPECT_EQ(renderer_wearer_bytes(renderer()) % 2, 0u);
}

TEST_F(RendererFrames, ShapedFramesCheckTheSectionsFirst) {
  // Seven ints are refused with a message that names 9, but 8 are enough as well: the next row has
  // 8 and gets as far as the check of its root value.
  const std::int32_t seven[] = {0, 0, 0, 0, 0, 0, 0};
  // The third int is the section root, which may only be 0 or 1.
  const std::int32_t bad_root[] = {0, 0, 2, 0, 0, 0, 0, 0};
  const struct {
    const std::int32_t* sections;
    std::uint32_t count;
    const char* message;
  } cases[] = {
      {nullptr, 8, "sections is null with a length of 8"},
      {seven, 7, "sections hold 7 ints, not 9"},
      {bad_root, 8, "section root is 2, not 0 or 1"},
  };
  for (const auto& c : cases) {
    // The wearers are null too: the sections are reported first.
    EXPECT_EQ(renderer_frame_wearers_shaped(renderer(), 1.0, nullptr, 3, c.sections, c.count,
                                            nullptr, 0, 1, nullptr, 0),
              -1);
    EXPECT_EQ(error(), c.message);
  }
  EXPECT_EQ(scene_.clock, 0.0);
}

TEST_F(RendererFrames, AnAimedFaultFailsExactlyOneShapedFrameOfThatRenderer) {
  load_item(0);
  const std::int32_t sections[] = {0, 0, 0, 0, 0, 0, 0, 0};
  const std::uint64_t ids[] = {1};
  std::vector<float> input(kPlainStride, 0.0f);
  // The buffer is a fixed size larger than the frame needs. An output length above the need is
  // accepted; only a shorter one is refused.
  std::vector<float> out(4096, 0.0f);
  // The target is the one thing that varies, so a different result can come only from the renderer
  // and the aim.
  const auto shaped = [&](BrisklumeRenderer* target) {
    return renderer_frame_wearers_shaped(target, 1.0, ids, 1, sections, 8, input.data(),
                                         kPlainStride, 1, out.data(), 4096);
  };
  Scene other;
  // The aim names one scene by its address. The other renderer has to run its frame while the aim
  // is set, or the test could not tell an aimed fault from one that hits whichever frame comes
  // next.
  aim_fault(&scene_);
  EXPECT_GE(shaped(renderer_of(&other)), 0);  // another renderer leaves the aim
  ::testing::internal::CaptureStderr();
  // A core failure gives -2, while a refused argument gives -1. The capture starts right before
  // this call, so the log holds the output of this frame alone.
  EXPECT_EQ(shaped(renderer()), -2);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(error(), "the core failed on this frame");
  EXPECT_NE(log.find("cosmetic fault"), std::string::npos);
  EXPECT_EQ(renderer_wearer_count(renderer()), 0u);
  // The same call now succeeds, so the failure used up the aim and the renderer can go on drawing.
  EXPECT_GE(shaped(renderer()), 0);
}

TEST(InputLayout, WritesAsManyWordsAsFitAndReturnsTheStride) {
  // The first two ints give 12 * 2 + 3 = 27, the first word. Adding the 25 plain floats gives 52,
  // the fourth word and also what renderer_wearer_input_stride(2, 3) returns. The eighth word
  // repeats the returned stride, 76, and the ninth is one less.
  const std::int32_t sections[] = {2, 3, 1, 4, 1, 1, 0, 0, 1};
  std::array<std::int32_t, 9> words{};
  EXPECT_EQ(cosmetic_input_layout(sections, 9, words.data(), 9), 76);
  EXPECT_EQ(words, (std::array<std::int32_t, 9>{27, 50, 51, 52, 64, 68, 70, 76, 75}));
  // The array has six words but only four are offered, so the two that stay -1 prove that nothing
  // is written past the given length. The returned stride is still the full one.
  std::array<std::int32_t, 6> four{-1, -1, -1, -1, -1, -1};
  EXPECT_EQ(cosmetic_input_layout(sections, 9, four.data(), 4), 76);
  EXPECT_EQ(four, (std::array<std::int32_t, 6>{27, 50, 51, 52, -1, -1}));
  // With a null output and a length of 0 a host can ask for the stride alone.
  EXPECT_EQ(cosmetic_input_layout(sections, 9, nullptr, 0), 76);

  EXPECT_EQ(cosmetic_input_layout(sections, 9, nullptr, 3), -1);
  EXPECT_EQ(cosmetic_error_text(), "out is null with a length of 3");
  EXPECT_EQ(cosmetic_input_layout(sections, 7, nullptr, 0), -1);
  EXPECT_EQ(cosmetic_error_text(), "sections hold 7 ints, not 9");
  EXPECT_EQ(cosmetic_input_layout(nullptr, 8, nullptr, 0), -1);
  EXPECT_EQ(cosmetic_error_text(), "sections is null with a length of 8");
}

TEST(InputStride, WrapsInThirtyTwoBits) {
  // Each part adds 12 floats and each query one: 25 + 2 * 12 + 3 = 52.
  EXPECT_EQ(renderer_wearer_input_stride(2, 3), 52u);
  EXPECT_EQ(renderer_wearer_input_stride(0, 0), 25u);
  constexpr std::uint32_t kMost = std::numeric_limits<std::uint32_t>::max();
  EXPECT_EQ(renderer_wearer_input_stride(kMost, kMost), 12u);  // 13 (2^32 - 1) + 25
  // The sum 4294967317 is 21 past 2^32. Oversized counts give a small stride and no error, so the
  // result does not tell a caller that its counts were sensible.
  EXPECT_EQ(renderer_wearer_input_stride(357913941, 0), 21u);  // 4294967292 + 25
}

TEST_F(RendererFrames, OutputLayoutFollowsTheSkinAndTheLocators) {
  load_item(0);
  // The locator must be registered before the layout is asked for, since the expected words count
  // it. The item comes first because this name belongs to its model.
  ASSERT_EQ(renderer_locator_id(renderer(), name_bytes("scarf_end"), 9), 0) << error();
  const std::int32_t sections[] = {2, 0, 0, 0, 1, 0, 1, 1};
  std::array<std::int32_t, 12> words{};
  const std::int32_t stride = renderer_output_layout(renderer(), sections, 8, words.data(), 12);
  const auto b = static_cast<std::int32_t>(scene_.skin.bone_count);
  const auto r = static_cast<std::int32_t>(scene_.skin.runs.size());
  ASSERT_GT(b, 0);
  // This lies 12 floats past the bones and runs. With 2 bones and 1 run, for example, it would be
  // 24 + 1 + 12 = 37 and the stride 59.
  const std::int32_t at = 12 * b + r + 12;
  EXPECT_EQ(words, (std::array<std::int32_t, 12>{b, r, 1, 1, 2, 12 * b, 12 * b + r, at, at + 1,
                                                 at + 22, 1, at + 21}));
  EXPECT_EQ(stride, at + 22);
  // The plain stride covers bones and runs only, even though a locator is registered.
  EXPECT_EQ(renderer_wearer_output_stride(renderer()), 12 * b + r);

  EXPECT_EQ(renderer_output_layout(renderer(), sections, 8, nullptr, 1), -1);
  EXPECT_EQ(error(), "out is null with a length of 1");
}

TEST_F(RendererFrames, NoWearerTablesHoldNoRows) {
  EXPECT_EQ(renderer_wearer_bytes(renderer()), 0u);
  EXPECT_EQ(renderer_wearer_count(renderer()), 0u);
}

// A row's bytes: its planned record with the channel entries it holds now, 12 bytes each.
std::uint64_t row_bytes_now(const WearerTable& table) {
  // The planned channel share comes out before the current entries go in, so it is not counted
  // twice. A record of 200 bytes with 120 planned for channels and 3 entries now takes 200 - 120 +
  // 36 = 116.
  return table.layout.record_bytes - table.layout.channel_bytes +
         kWearerChannelEntryBytes * table.channel_entries_per_row;
}

// Two slots keep rows for each wearer; a wearer that is forgotten or idle for 30 s leaves its
// rows behind for reuse, and they count no more.
TEST_F(RendererFrames, WearerCountAndBytesFollowTheLiveRows) {
  // Wearer 10 is last drawn at 5.0. At 21.0 it has been idle for only 16 s, so just the forgetting
  // can release its rows; at 36.0 it has been idle for 31 s. Wearer 11, drawn at 20.0, stays
  // within the limit in both cases.
  const struct {
    const char* what;
    bool forget;
    double last_time;
  } cases[] = {{"forgotten", true, 21.0}, {"idle for 30 s", false, 36.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh scene keeps the rows and the clock of the previous case out of this one.
    scene_ = Scene{};
    for (const std::uint32_t slot : {0u, 2u}) {
      load_item(slot);
      renderer_play_f64(renderer(), slot, 0.0);  // its controller keeps rows only while it plays
    }
    std::uint64_t per_wearer = 0;
    for (const auto& table : scene_.wearers.tables) {
      if (!table) continue;
      // Without channel entries the byte sums would match even if that part of the formula were
      // wrong.
      ASSERT_GT(table->channel_entries_per_row, 0u) << "the case shows no channel entries";
      per_wearer += row_bytes_now(*table);
    }
    const std::int32_t stride = renderer_wearer_output_stride(renderer());
    std::vector<float> input(2 * kPlainStride, 0.0f);
    std::vector<float> out(2 * static_cast<std::size_t>(stride), 0.0f);
    // ASSERT_GT needs a function that returns void, and a failure leaves only this lambda: the
    // test body carries on.
    const auto frame = [&](double time, std::initializer_list<std::uint64_t> ids) {
      const auto count = static_cast<std::uint32_t>(ids.size());
      ASSERT_GT(renderer_frame_wearers(renderer(), time, std::data(ids), count, input.data(),
                                       count * kPlainStride, 0, 0, 1, out.data(),
                                       count * static_cast<std::uint32_t>(stride)),
                0)
          << error();
    };
    frame(5.0, {10, 11});
    // Rows are counted per slot, so two wearers in two slots make 4.
    EXPECT_EQ(renderer_wearer_count(renderer()), 4u);
    EXPECT_EQ(renderer_wearer_bytes(renderer()), 2 * per_wearer);
    frame(20.0, {11});
    // Wearer 10 was left out of this frame, but after 15 s its rows still count. Missing a frame
    // does not release them.
    EXPECT_EQ(renderer_wearer_count(renderer()), 4u);
    if (c.forget) {
      ASSERT_TRUE(renderer_forget_wearer(renderer(), 10));
    }
    frame(c.last_time, {11});
    EXPECT_EQ(renderer_wearer_count(renderer()), 2u);
    EXPECT_EQ(renderer_wearer_bytes(renderer()), per_wearer);
    // A new wearer takes a released row and counts again.
    frame(c.last_time + 1.0, {11, 12});
    EXPECT_EQ(renderer_wearer_count(renderer()), 4u);
    EXPECT_EQ(renderer_wearer_bytes(renderer()), 2 * per_wearer);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
