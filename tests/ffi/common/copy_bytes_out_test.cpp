// Copying a stored file into a C caller's buffer.
#include "common/copy_bytes_out.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "common/thread_buffers.hpp"

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

// A null buffer turns the call into a length query whatever the capacity is, while a real buffer
// gets the whole file or nothing. With 7 bytes to copy, capacity 6 must give -1 and leave even the
// first six bytes alone.
TEST(CopyBytesOut, CopiesWholeFilesOrNothing) {
  const std::vector<std::uint8_t> file = {1, 2, 3, 4, 5, 6, 7};
  constexpr std::uint8_t kUntouched = 0xEE;
  const struct {
    const char* label;
    bool null_buffer;
    std::uint32_t capacity;
    std::int32_t result;
    bool copied;
  } cases[] = {
      {"a null buffer asks for the length", true, 0, 7, false},
      {"a null buffer with a capacity", true, 3, 7, false},
      {"a buffer exactly as large", false, 7, 7, true},
      {"a larger buffer", false, 9, 7, true},
      {"one byte too small", false, 6, -1, false},
      {"no room at all", false, 0, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The error text belongs to the thread, so each case gets a new one. A success can then demand
    // an empty error without seeing what an earlier case left.
    std::thread([&] {
      // Two bytes longer than the file and filled with a value the file doesn't contain, so a
      // write past byte 6 shows even when the capacity given is 9.
      std::array<std::uint8_t, 9> buffer;
      buffer.fill(kUntouched);
      const std::int32_t result =
          copy_bytes_out(file, "sound_buf", c.null_buffer ? nullptr : buffer.data(), c.capacity);
      EXPECT_EQ(result, c.result);
      for (std::size_t i = 0; i < buffer.size(); ++i) {
        const bool in_copy = c.copied && i < file.size();
        EXPECT_EQ(buffer[i], in_copy ? file[i] : kUntouched) << "byte " << i;
      }
      const std::string expected_error =
          c.result < 0
              ? "sound_buf holds " + std::to_string(c.capacity) + " bytes, the file needs 7"
              : "";
      EXPECT_EQ(thread_error_buffer().text, expected_error);
    }).join();
  }
}

// Nothing has to fit, so capacity 0 is a success here, not the -1 a longer file gets. The result
// is 0 with or without a buffer.
TEST(CopyBytesOut, AnEmptyFileFitsAnyBuffer) {
  std::uint8_t byte = 0xEE;
  EXPECT_EQ(copy_bytes_out({}, "texture_buf", &byte, 0), 0);
  EXPECT_EQ(copy_bytes_out({}, "texture_buf", nullptr, 0), 0);
  EXPECT_EQ(byte, 0xEE);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
