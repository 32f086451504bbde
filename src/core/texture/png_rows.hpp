#pragma once
// The libpng part of PNG decoding, kept apart because libpng reports errors with longjmp: the
// function that calls setjmp and everything libpng calls back hold only trivially destructible
// objects, so a jump never skips a destructor. The caller owns every buffer.
#include <cstddef>
#include <cstdint>

namespace brisklume {

struct PngRowsJob {
  const std::uint8_t* data = nullptr;  // the whole file
  std::size_t size = 0;
  std::uint32_t width = 0;  // as the caller read them from the header
  std::uint32_t height = 0;
  std::uint8_t* const* rows = nullptr;  // `height` rows of width * 4 bytes each
  std::size_t memory_budget = 0;        // bytes libpng may hold at once
};

// Decodes the file into the rows as 8-bit RGBA; false on any failure (the rows are then
// partly written).
bool decode_png_rows(const PngRowsJob& job);

}  // namespace brisklume
