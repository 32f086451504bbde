/*
 * Runs decode_png_texture over real and synthetic PNG files and checks either the exact RGBA bytes
 * or the exact refusal. Input comes from the PngSuite directory, from header-only files or from
 * build_png, and passes through decode(), which pairs the texture with the issues reported for it.
 * expect_refused and expect_rgba then judge that pair. Expected pixels are written out by hand or
 * taken from reference_rgba, a second conversion of the same file; several tests use both so that
 * the two sources check each other.
 */
#include "texture/png_texture.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/texture/png_builder.hpp"
#include "core/texture/png_reference.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::build_png;
using testing::png_be16;
using testing::png_bytes;
using testing::PngChunk;
using testing::PngSpec;
using Bytes = std::vector<std::uint8_t>;

const std::filesystem::path kPngSuite =
    std::filesystem::path(BRISKLUME_TEST_DATA_DIR) / "texture" / "pngsuite";

// A file that cannot be opened gives an empty vector instead of an error, so a missing image shows
// up later as a failed decode.
Bytes read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads four bytes, highest first: 00 00 00 20 gives 32. There is no bounds check, so the caller
// must know that at + 3 lies inside the data.
std::uint32_t be32_at(const Bytes& bytes, std::size_t at) {
  // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would not
  // fit a signed int.
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

// Subtracting one flips the lowest set bit and those below it, so the AND is zero only for a
// single set bit: 64 & 63 is 0, 48 & 47 is 32. Zero would pass that test too and is excluded
// first.
bool power_of_two(std::uint32_t v) {
  return v != 0 && (v & (v - 1)) == 0;
}

struct Decoded {
  std::optional<DecodedTexture> texture;
  std::vector<Issue> issues;
};

// Each call has its own report, so issues cannot leak from one file into the next. The name passed
// here is the one expect_refused looks for; the two must change together.
Decoded decode(const Bytes& bytes, std::uint32_t limit = texture_max_size) {
  IssueReport report(true);
  Decoded out;
  out.texture = decode_png_texture(bytes, "textures/cape.png", limit, report);
  out.issues = report.take_issues().kept;
  return out;
}

// Exactly one error at the file name with these details and no texture.
void expect_refused(const Decoded& got, IssueCode code, const std::vector<IssueValue>& values,
                    const std::string& what) {
  EXPECT_FALSE(got.texture.has_value()) << what;
  testing::expect_issues(got.issues, {{code, testing::kError, "textures/cape.png", {}, values}},
                         what);
}

// The ASSERT guards the dereferences below it. It returns from this helper only, so a caller's
// loop goes on to its next case.
void expect_rgba(const Decoded& got, std::uint32_t width, std::uint32_t height, const Bytes& rgba,
                 const std::string& what) {
  EXPECT_TRUE(got.issues.empty()) << what;
  ASSERT_TRUE(got.texture.has_value()) << what;
  EXPECT_EQ(got.texture->width, width) << what;
  EXPECT_EQ(got.texture->height, height) << what;
  EXPECT_EQ(got.texture->rgba, rgba) << what;
}

// Sorts each suite file into one of three outcomes: refused as invalid, refused for its size, or
// decoded to the same bytes as the reference.
TEST(DecodePngTexture, PngSuite) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(kPngSuite)) {
    if (entry.path().extension() == ".png") files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting makes failures appear in the same order on each run.
  std::sort(files.begin(), files.end());
  // Without a minimum count, an empty or half-copied directory would skip most of the comparisons.
  ASSERT_GE(files.size(), 170u);
  int decoded = 0;
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    const Bytes bytes = read_file(path);
    const Decoded got = decode(bytes);
    // PngSuite names its corrupt files with a leading x. They must leave the loop here, because
    // be32_at below relies on an intact header.
    if (name.front() == 'x') {
      expect_refused(got, IssueCode::png_invalid, {}, name);
      continue;
    }
    // The width follows 8 signature bytes, a 4-byte chunk length and the 4-byte type IHDR, which
    // puts it at offset 16 and the height at 20.
    const std::uint32_t width = be32_at(bytes, 16);
    const std::uint32_t height = be32_at(bytes, 20);
    if (!power_of_two(width) || !power_of_two(height)) {
      expect_refused(
          got, IssueCode::texture_not_power_of_two,
          {{"width", static_cast<double>(width)}, {"height", static_cast<double>(height)}}, name);
      continue;
    }
    const std::optional<Bytes> expected = testing::reference_rgba(bytes);
    ASSERT_TRUE(expected.has_value()) << name;
    expect_rgba(got, width, height, *expected, name);
    ++decoded;
  }
  // Pins how many files reached the pixel comparison, so a change that diverts files into the
  // refusal branches is noticed.
  EXPECT_EQ(decoded, 135);  // the rest are broken or not powers of two
}

// Two PngSuite images in full: the reference conversion itself is checked against values read
// off the images, so that a shared mistake of the two paths cannot hide.
TEST(DecodePngTexture, KnownPixels) {
  // basn0g16: 16-bit grey; the first row starts with 0x0000, the second pixel is 0x0900.
  const Decoded grey = decode(read_file(kPngSuite / "basn0g16.png"));
  ASSERT_TRUE(grey.texture.has_value());
  // Eight bytes are two RGBA pixels. The grey value 0x0900 keeps its high byte 0x09, repeated in
  // red, green and blue, with alpha 0xFF added.
  EXPECT_EQ((Bytes(grey.texture->rgba.begin(), grey.texture->rgba.begin() + 8)),
            (Bytes{0x00, 0x00, 0x00, 0xFF, 0x09, 0x09, 0x09, 0xFF}));
  // tbbn3p08: palette with transparency; the top-left pixel is fully transparent.
  const Decoded palette = decode(read_file(kPngSuite / "tbbn3p08.png"));
  ASSERT_TRUE(palette.texture.has_value());
  // Index 3 is the alpha byte of the first pixel.
  EXPECT_EQ(palette.texture->rgba[3], 0x00);
}

// A file with only the signature and IHDR: enough for every check made before decoding.
Bytes header_only(std::uint32_t width, std::uint32_t height) {
  return png_bytes(testing::png_signature() +
                   testing::png_chunk({"IHDR", testing::png_ihdr(width, height, 8, 2)}));
}

// Several cases break two rules at once, and the expected code shows which check comes first. A 0
// by 4096 image is invalid rather than too large, and 2048 by 100 under a limit of 1024 is too
// large rather than not a power of two.
TEST(DecodePngTexture, HeaderChecksInOrder) {
  Bytes cut = header_only(64, 64);
  // The height occupies bytes 20 to 23, so 23 bytes is one short of a complete pair of sizes.
  cut.resize(23);
  Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00};
  // Padding to 64 bytes makes the data longer than the header, so shortness cannot be the reason
  // for the refusal.
  jpeg.resize(64, 0);
  Bytes wrong_type = header_only(64, 64);
  // Bytes 12 to 15 hold the chunk type, so this turns IHDR into IHDX.
  wrong_type[15] = 'X';
  Bytes wrong_signature = header_only(64, 64);
  // Byte 7 is the last of the signature, so a comparison that stopped early would miss the change.
  wrong_signature[7] = 0x0D;

  struct Case {
    std::string what;
    Bytes bytes;
    std::uint32_t limit;
    IssueCode code;
    std::vector<IssueValue> values;
  };
  // Sizes are reported as doubles, which hold 4294967295 exactly. In the last case 2^31 by 2^31
  // pixels at four bytes each make 2^64 bytes, which wraps to zero in 64-bit arithmetic, so a
  // plain product would look small.
  const std::vector<Case> cases = {
      {"23 bytes", cut, 1024, IssueCode::png_invalid, {}},
      {"empty", {}, 1024, IssueCode::png_invalid, {}},
      {"JPEG", jpeg, 1024, IssueCode::png_invalid, {}},
      {"zero width", header_only(0, 64), 1024, IssueCode::png_invalid, {}},
      {"zero height", header_only(64, 0), 1024, IssueCode::png_invalid, {}},
      {"zero and too large", header_only(0, 4096), 1024, IssueCode::png_invalid, {}},
      {"not IHDR", wrong_type, 1024, IssueCode::png_invalid, {}},
      {"signature", wrong_signature, 1024, IssueCode::png_invalid, {}},
      {"too large before power of two",
       header_only(2048, 100),
       1024,
       IssueCode::texture_too_large,
       {{"width", 2048}, {"height", 100}, {"limit", 1024}}},
      {"nameplate limit",
       header_only(1024, 512),
       nameplate_texture_max_size,
       IssueCode::texture_too_large,
       {{"width", 1024}, {"height", 512}, {"limit", 256}}},
      {"height too large",
       header_only(4, 0xFFFFFFFFu),
       1024,
       IssueCode::texture_too_large,
       {{"width", 4}, {"height", 4294967295.0}, {"limit", 1024}}},
      {"not a power of two",
       header_only(100, 64),
       1024,
       IssueCode::texture_not_power_of_two,
       {{"width", 100}, {"height", 64}}},
      {"height not a power of two",
       header_only(64, 48),
       1024,
       IssueCode::texture_not_power_of_two,
       {{"width", 64}, {"height", 48}}},
      // Within a caller's generous side limit, the pixels alone would pass the memory limit.
      {"memory limit", header_only(8192, 4096), 8192, IssueCode::png_invalid, {}},
      {"far beyond the memory limit",
       header_only(0x80000000u, 0x80000000u),
       0xFFFFFFFFu,
       IssueCode::png_invalid,
       {}},
  };
  for (const Case& c : cases) expect_refused(decode(c.bytes, c.limit), c.code, c.values, c.what);
}

// Pixels of an 8-bit image, each channel a pattern of its position.
std::string pattern(std::uint32_t width, std::uint32_t height, int channels) {
  std::string out;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      for (int c = 0; c < channels; ++c) out += static_cast<char>((x * 7 + y * 13 + c * 50) & 0xFF);
    }
  }
  return out;
}

// A width equal to the default limit must still be accepted, and three channels must become four.
// The same file is then refused under the smaller nameplate limit.
TEST(DecodePngTexture, RgbAtTheCosmeticLimitIsOpaque) {
  const std::string pixels = pattern(1024, 512, 3);
  const Bytes file =
      png_bytes(build_png({.width = 1024, .height = 512, .color_type = 2, .pixels = pixels}));
  const Decoded got = decode(file);
  ASSERT_TRUE(got.texture.has_value());
  // Fixes the size before the loop below indexes up to the last byte.
  ASSERT_EQ(got.texture->rgba.size(), 1024u * 512 * 4);
  // One flag for the whole image gives a single failure instead of one for each of 524288 pixels.
  bool all_match = true;
  for (std::size_t i = 0; i < 1024u * 512; ++i) {
    // Pixel i starts at 3 * i in the source and 4 * i in the result. The cast matters where char
    // is signed, since 0xFF would otherwise compare as -1.
    all_match = all_match && got.texture->rgba[4 * i] == static_cast<std::uint8_t>(pixels[3 * i]) &&
                got.texture->rgba[4 * i + 1] == static_cast<std::uint8_t>(pixels[3 * i + 1]) &&
                got.texture->rgba[4 * i + 2] == static_cast<std::uint8_t>(pixels[3 * i + 2]) &&
                got.texture->rgba[4 * i + 3] == 0xFF;
  }
  EXPECT_TRUE(all_match);
  expect_refused(decode(file, nameplate_texture_max_size), IssueCode::texture_too_large,
                 {{"width", 1024}, {"height", 512}, {"limit", 256}}, "nameplate");
}

std::string be16s(std::initializer_list<std::uint32_t> values) {
  std::string out;
  for (std::uint32_t v : values) out += png_be16(v);
  return out;
}

// Checks the decoder against bytes written by hand, then holds the reference to the same bytes
// wherever it returns a result.
TEST(DecodePngTexture, SampleFormats) {
  // Five entries of three bytes, so the valid indices are 0 to 4.
  const std::string palette = "\x10\x20\x30\x40\x50\x60\x70\x80\x90\xA0\xB0\xC0\xD0\xE0\xF0";
  struct Case {
    std::string what;
    PngSpec spec;
    Bytes rgba;
  };
  // In the 4-bit case, 01 42 holds the indices 0, 1, 4, 2; tRNS covers entries 0 to 2, so entry 4
  // stays opaque. In the 2-bit case, 0x1B holds 0, 1, 2, 3, each multiplied by 85 to reach 255. In
  // the 16-bit grey case, 0x12FF and 0x1234 both become 0x12, yet only 0x1234 is transparent, so
  // tRNS has to be compared before the low byte is dropped.
  const std::vector<Case> cases = {
      // clang-format off
      {"1x1 grey", {.pixels = "\x42"}, {0x42, 0x42, 0x42, 0xFF}},
      {"4-bit palette with transparency",
       {.width = 4, .height = 1, .bit_depth = 4, .color_type = 3, .pixels = "\x01\x42",
        .before_data = {{"PLTE", palette}, {"tRNS", std::string("\x80\x00\xFF", 3)}}},
       {0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60, 0x00, 0xD0, 0xE0, 0xF0, 0xFF, 0x70, 0x80, 0x90,
        0xFF}},
      {"16-bit grey keeps the high byte; tRNS at full depth",
       {.width = 4, .height = 1, .bit_depth = 16,
        .pixels = be16s({0x12FF, 0xFF00, 0x0080, 0x1234}),
        .before_data = {{"tRNS", be16s({0x1234})}}},
       {0x12, 0x12, 0x12, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x12, 0x12, 0x12,
        0x00}},
      {"16-bit RGB, tRNS at full depth",
       {.width = 2, .height = 1, .bit_depth = 16, .color_type = 2,
        .pixels = be16s({0x1234, 0x5678, 0x9ABC, 0x1234, 0x5678, 0x9ABD}),
        .before_data = {{"tRNS", be16s({0x1234, 0x5678, 0x9ABC})}}},
       {0x12, 0x56, 0x9A, 0x00, 0x12, 0x56, 0x9A, 0xFF}},
      {"2-bit grey widened, tRNS of value 2",
       {.width = 4, .height = 1, .bit_depth = 2, .pixels = "\x1B",
        .before_data = {{"tRNS", be16s({2})}}},
       {0, 0, 0, 0xFF, 85, 85, 85, 0xFF, 170, 170, 170, 0, 255, 255, 255, 0xFF}},
      {"grey with alpha", {.width = 2, .height = 1, .color_type = 4, .pixels = "\x10\x20\x30\x40"},
       {0x10, 0x10, 0x10, 0x20, 0x30, 0x30, 0x30, 0x40}},
      {"16-bit RGBA",
       {.width = 1, .height = 2, .bit_depth = 16, .color_type = 6,
        .pixels = be16s({0x0102, 0x0304, 0x0506, 0x0708, 0xFFFF, 0x8000, 0x00FF, 0x7FFF})},
       {0x01, 0x03, 0x05, 0x07, 0xFF, 0x80, 0x00, 0x7F}},
      {"sBIT does not shift samples",
       {.width = 2, .height = 1, .pixels = "\x0F\xF0", .before_data = {{"sBIT", "\x04"}}},
       {0x0F, 0x0F, 0x0F, 0xFF, 0xF0, 0xF0, 0xF0, 0xFF}},
      {"a malformed sBIT is never read",
       {.pixels = "\x0F", .before_data = {{"sBIT", "\x09\x09\x09\x09\x09"}}},
       {0x0F, 0x0F, 0x0F, 0xFF}},
      {"gamma and colour profiles are ignored",
       {.pixels = "\x80",
        .before_data = {{"gAMA", testing::png_be32(10000)}, {"iCCP", std::string("junk\0\0garbage", 13)}, {"cHRM", "short"}}},
       {0x80, 0x80, 0x80, 0xFF}},
      {"unknown ancillary chunks are skipped",
       {.pixels = "\x80", .after_data = {{"abCd", "whatever"}, {"tEXt", "a\0b"}}},
       {0x80, 0x80, 0x80, 0xFF}},
      {"palette indices past PLTE are opaque black",
       {.width = 4, .height = 1, .color_type = 3, .pixels = std::string("\x00\x01\x02\xFF", 4),
        .before_data = {{"PLTE", "\x10\x20\x30\x40\x50\x60"}, {"tRNS", "\x80"}}},
       {0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60, 0xFF, 0, 0, 0, 0xFF, 0, 0, 0, 0xFF}},
      {"an image data chunk after the stream has ended is skipped",
       {.pixels = "\x80", .after_data = {{"IDAT", testing::png_zlib(std::string("\0\x01", 2))}}},
       {0x80, 0x80, 0x80, 0xFF}},
      {"bytes after IEND are ignored", {.pixels = "\x80", .trailing = "garbage after the end"}, {0x80, 0x80, 0x80, 0xFF}},
      // clang-format on
  };
  for (const Case& c : cases) {
    const Bytes file = png_bytes(build_png(c.spec));
    expect_rgba(decode(file), c.spec.width, c.spec.height, c.rgba, c.what);
    const std::optional<Bytes> reference = testing::reference_rgba(file);
    // The reference may return nothing for a file; the hand-written bytes are then the only check.
    if (reference) {
      EXPECT_EQ(*reference, c.rgba) << c.what << " (reference)";
    }
  }
}

// Each case changes one thing in a small valid image, and the unchanged image is decoded at the
// end to show that the changes cause the refusals.
TEST(DecodePngTexture, BrokenStreamsAndChunks) {
  const PngSpec good{.width = 4, .height = 4, .pixels = pattern(4, 4, 1)};
  // Four rows of one filter byte and four samples make 20 bytes, so the case that keeps 8 ends
  // inside the second row.
  const std::string rows = testing::png_filtered_rows(good);
  const std::string zlib = testing::png_zlib(rows);
  std::string bad_adler = zlib;
  // A zlib stream ends with its Adler-32 checksum, so flipping a bit in the last byte leaves the
  // compressed data intact.
  bad_adler.back() = static_cast<char>(bad_adler.back() ^ 0x01);

  // Works on a copy of the good spec, so no change carries over to another case.
  const auto with = [&](auto change) {
    PngSpec spec = good;
    change(spec);
    return png_bytes(build_png(spec));
  };
  Bytes cut = png_bytes(build_png(good));
  // IEND takes 12 bytes and the IDAT checksum 4, so removing 20 also takes the last 4 bytes of
  // image data.
  cut.resize(cut.size() - 20);

  struct Case {
    std::string what;
    Bytes file;
  };
  const std::vector<Case> cases = {
      {"cut inside the image data", cut},
      {"image data ends early",
       with([&](PngSpec& s) { s.idat = testing::png_zlib(rows.substr(0, 8)); })},
      {"zlib stream cut", with([&](PngSpec& s) { s.idat = zlib.substr(0, zlib.size() - 6); })},
      {"bad zlib checksum", with([&](PngSpec& s) { s.idat = bad_adler; })},
      {"extra data after the zlib stream", with([&](PngSpec& s) { s.idat = zlib + "extra"; })},
      {"no IEND", with([](PngSpec& s) { s.end = false; })},
      {"ancillary CRC before the data", with([](PngSpec& s) {
         // The third value is written in place of the computed CRC, so even a chunk that does not
         // affect the pixels must have a correct one.
         s.before_data = {{"tEXt", "a\0b", 0x12345678u}};
       })},
      {"tRNS CRC", with([](PngSpec& s) {
         s.before_data = {{"tRNS", be16s({3}), 0u}};
       })},
      {"ancillary CRC after the data", with([](PngSpec& s) {
         // Refusing this file requires reading on after the last pixel has been decoded.
         s.after_data = {{"zTXt", "x", 0u}};
       })},
      {"unknown critical chunk", with([](PngSpec& s) {
         // An uppercase first letter marks a chunk as critical, so it may not be skipped as abCd
         // is in SampleFormats.
         s.before_data = {{"ABCD", "x"}};
       })},
      {"malformed tRNS", with([](PngSpec& s) {
         // Transparency for a grey image is one 16-bit value, so three bytes are malformed.
         s.before_data = {{"tRNS", "\x01\x02\x03"}};
       })},
      {"palette image without PLTE", with([](PngSpec& s) { s.color_type = 3; })},
      {"bad bit depth", with([](PngSpec& s) { s.bit_depth = 3; })},
  };
  for (const Case& c : cases) expect_refused(decode(c.file), IssueCode::png_invalid, {}, c.what);

  // A critical chunk's CRC, broken by hand in an otherwise good file.
  Bytes idat_crc = png_bytes(build_png(good));
  const std::size_t idat_end = idat_crc.size() - 12;  // IEND is the last 12 bytes
  // The byte just before IEND is the last of the IDAT checksum, so the image data itself stays
  // intact.
  idat_crc[idat_end - 1] ^= 0x01;
  expect_refused(decode(idat_crc), IssueCode::png_invalid, {}, "IDAT CRC");
  const Bytes file = png_bytes(build_png(good));
  expect_rgba(decode(file), 4, 4, *testing::reference_rgba(file), "the good file itself");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
