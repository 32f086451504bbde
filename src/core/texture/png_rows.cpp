#include "texture/png_rows.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace brisklume {
namespace {

// Each allocation carries its size in front, so that the budget can be given back on free; the
// header keeps the block aligned for any type.
constexpr std::size_t kBlockHeader = alignof(std::max_align_t);

struct MemorySource {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t offset;
};

struct MemoryBudget {
  std::size_t remaining;
};

void read_from_memory(png_structp png, png_bytep out, std::size_t length) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  if (length > source->size - source->offset) png_error(png, "truncated");
  std::memcpy(out, source->data + source->offset, length);
  source->offset += length;
}

void fail(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

png_voidp budget_malloc(png_structp png, png_alloc_size_t size) {
  auto* budget = static_cast<MemoryBudget*>(png_get_mem_ptr(png));
  if (size > budget->remaining || budget->remaining - size < kBlockHeader) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  budget->remaining -= size + kBlockHeader;
  return block + kBlockHeader;
}

void budget_free(png_structp png, png_voidp pointer) {
  if (pointer == nullptr) return;
  auto* block = static_cast<unsigned char*>(pointer) - kBlockHeader;
  std::size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  static_cast<MemoryBudget*>(png_get_mem_ptr(png))->remaining += size + kBlockHeader;
  std::free(block);
}

// Strict reading: a CRC error in any chunk and every "benign" error (a bad zlib checksum, extra
// image data, a malformed tRNS) fail the image.
void configure_reader(png_structp png, const PngRowsJob& job) {
  png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_set_benign_errors(png, 0);
  // A negative count skips every chunk but IHDR, PLTE, tRNS, IDAT and IEND unread (their CRC is
  // still checked): none of them changes a decoded pixel, so a malformed one must not refuse an
  // image either.
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
  png_set_user_limits(png, job.width, job.height);
}

// Everything to 8-bit RGBA, samples as stored.
void request_rgba(png_structp png, png_infop info) {
  const int color_type = png_get_color_type(png, info);
  const int bit_depth = png_get_bit_depth(png, info);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
  if (bit_depth == 16) png_set_strip_16(png);
  if ((color_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

bool is_rgba8(png_structp png, png_infop info, std::uint32_t width, std::uint32_t height) {
  return png_get_image_width(png, info) == width && png_get_image_height(png, info) == height &&
         png_get_color_type(png, info) == PNG_COLOR_TYPE_RGB_ALPHA &&
         png_get_bit_depth(png, info) == 8 && png_get_rowbytes(png, info) == std::size_t{width} * 4;
}

}  // namespace

bool decode_png_rows(const PngRowsJob& job) {
  MemorySource source{job.data, job.size, 0};
  MemoryBudget budget{job.memory_budget};
  png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, fail, ignore_warning,
                                             &budget, budget_malloc, budget_free);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, &source, read_from_memory);
  configure_reader(png, job);
  png_read_info(png, info);
  request_rgba(png, info);
  if (!is_rgba8(png, info, job.width, job.height)) png_error(png, "not 8-bit RGBA");
  png_read_image(png, const_cast<png_bytepp>(job.rows));
  png_read_end(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace brisklume
