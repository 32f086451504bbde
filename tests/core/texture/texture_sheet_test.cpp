/*
 * Checks the two results of texture_sheet_info separately: the frame count with an empty name,
 * then the frame time with sizes held at eight frames.
 */
#include "texture/texture_sheet.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(TextureSheetInfo, FrameCountFromTheSizes) {
  struct Case {
    std::uint32_t frame_width, frame_height, sheet_width, sheet_height, count;
  };
  // Frames are stacked vertically: a sheet of the same width and height 256 holds 256 / 32 = 8. A
  // different width, a height that is not a multiple, or a zero size falls back to one frame.
  const std::vector<Case> cases = {
      {64, 32, 64, 256, 8}, {64, 32, 64, 250, 1}, {64, 32, 128, 256, 1}, {64, 32, 64, 0, 1},
      {64, 0, 64, 256, 1},  {64, 32, 64, 32, 1},  {0, 0, 0, 0, 1},       {1, 1, 1, 4096, 4096},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texture_sheet_info(c.frame_width, c.frame_height, c.sheet_width, c.sheet_height, "")
                  .frame_count,
              c.count)
        << c.frame_width << "x" << c.frame_height << " in " << c.sheet_width << "x"
        << c.sheet_height;
  }
}

TEST(TextureSheetInfo, FrameTimeFromTheName) {
  struct Case {
    std::string name;
    float seconds;
  };
  // The digits must fill a whole dot-separated piece before ms.sheet, in either case and with an
  // optional plus. 50 and 5000 are accepted, while 40, 6000 and malformed or overflowing numbers
  // give the default 0.1.
  const std::vector<Case> cases = {
      {"cape.100ms.sheet", 0.1f},
      {"Cape.250MS.SHEET", 0.25f},
      {"250ms.sheet", 0.25f},
      {"cape.+250ms.sheet", 0.25f},
      {"a.b.750ms.sheet", 0.75f},
      {"cape.5000ms.sheet", 5.0f},
      {"cape.50ms.sheet", 0.05f},
      {"cape.40ms.sheet", 0.1f},
      {"cape.6000ms.sheet", 0.1f},
      {"cape.-250ms.sheet", 0.1f},
      {"cape.+ms.sheet", 0.1f},
      {"cape.ms.sheet", 0.1f},
      {"ms.sheet", 0.1f},
      {"cape_250ms.sheet", 0.1f},
      {"cape.25 0ms.sheet", 0.1f},
      {"cape.99999999999999999999250ms.sheet", 0.1f},
      {"cape.250ms.sheet.png", 0.1f},
      {"cape.png", 0.1f},
      {"", 0.1f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texture_sheet_info(64, 32, 64, 256, c.name).frame_seconds, c.seconds) << c.name;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
