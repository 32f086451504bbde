/*
 * Builds zip archives in memory, damages chosen bytes and checks which archives are refused on
 * opening and which entries are refused on reading. An archive passes through two stages:
 * read_zip_directory parses the end record and the central directory, then read_zip_entry takes
 * that result as an EntrySource and returns either the bytes or an EntryReadError. Several tests
 * are tables whose cases each depart from a readable archive in one respect, so a failure points
 * at one rule. The helpers address header fields by fixed offsets, and central_start needs an
 * archive without a comment.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "container/raw_inflate.hpp"
#include "container/zip_reader.hpp"
#include "core/container/test_support.hpp"
#include "core/container/zip_builder.hpp"
#include "util/hash.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::build_zip;
using testing::Bytes;
using testing::bytes_of;
using testing::crc_of;
using testing::deflate_raw;
using testing::fixture;
using testing::text_of;
using testing::ZipArchiveSpec;
using testing::ZipEntrySpec;

// Writes the value least significant byte first, the byte order of zip headers: 0x04034b51 is
// stored as 51 4b 03 04. The at() calls throw when the offset lies outside the archive, so a wrong
// offset fails the test instead of writing past the buffer.
void patch32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

// Two-byte counterpart of patch32 for counts, flags and lengths: 0x4000 is written as 00 40.
// Patching such a field with patch32 would also overwrite the two bytes after it.
void patch16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes.at(at) = static_cast<std::uint8_t>(value);
  bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Inverse of patch32. It starts at the highest byte and shifts left by eight bits each round, so
// the bytes 51 4b 03 04 give 0x04034b51.
std::uint32_t load32(const Bytes& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | bytes.at(at + i);
  return value;
}

// For archives without comment: the end record is the last 22 bytes.
std::uint32_t load_size(const Bytes& bytes, std::size_t end) {
  // The size of the central directory sits 12 bytes into the end record. The parameter end is the
  // offset where that record begins, not the end of the archive.
  return load32(bytes, end + 12);
}

// Reads where the central directory begins from offset 16 of the end record. The record is taken
// to be the last 22 bytes, so a comment or trailing bytes would make this read the wrong field.
std::size_t central_start(const Bytes& bytes) {
  return load32(bytes, bytes.size() - 22 + 16);
}

// Opens the archive and reads one entry in a single step. An archive that does not open is
// recorded as a test failure even though the value returned is EntryUnreadable, so a test that
// expects EntryUnreadable cannot pass just because the directory was refused.
EntryReadResult read_from(const Bytes& archive, std::uint64_t index,
                          std::uint64_t limit = kNoReadLimit) {
  auto source = read_zip_directory(archive);
  // ASSERT_TRUE cannot be used here because it returns without a value, which works only in a
  // function returning void.
  if (!source) ADD_FAILURE() << "archive did not open";
  if (!source) return EntryReadError::EntryUnreadable;
  return read_zip_entry(EntrySource{std::move(*source)}, index, limit);
}

TEST(ZipDirectory, ListsStoredAndDeflatedEntriesAndReadsThem) {
  ZipArchiveSpec spec;
  spec.entries = {{.name = "manifest.json", .data = "{\"format\":1}", .method = 0},
                  {.name = "models/", .data = "", .method = 0},
                  {.name = "models/wing.geo.json", .data = std::string(5000, 'x')},
                  {.name = "empty.txt", .data = ""}};
  const Bytes archive = build_zip(spec);
  auto source = read_zip_directory(archive);
  ASSERT_TRUE(source);
  // The source is copied rather than moved, and the same EntrySource then serves the listing and
  // the reads, so an index from the listing is valid for reading.
  const EntrySource entries_source{*source};
  const auto entries = list_entries(entries_source);
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].name, "models/");
  EXPECT_TRUE(entries[1].is_dir);
  EXPECT_FALSE(entries[2].is_dir);
  // The index is the position in the directory, with folders counted: "models/" takes index 1 and
  // the file after it index 2.
  EXPECT_EQ(entries[2].index, 2u);
  for (const auto& entry : entries) {
    EXPECT_TRUE(entry.safe) << entry.name;
    EXPECT_FALSE(entry.used);
    EXPECT_FALSE(entry.counted);
  }
  EXPECT_EQ(text_of(std::get<Bytes>(read_zip_entry(entries_source, 0, kNoReadLimit))),
            "{\"format\":1}");
  // The limit is inclusive: 5000 bytes are read under a limit of 5000. The empty entry below is
  // read even under a limit of 0.
  EXPECT_EQ(text_of(std::get<Bytes>(read_zip_entry(entries_source, 2, 5000))),
            std::string(5000, 'x'));
  EXPECT_TRUE(std::get<Bytes>(read_zip_entry(entries_source, 3, 0)).empty());
  // Four entries have the indices 0 to 3, so 4 is the first one out of range. It gives an error
  // value and not an exception.
  EXPECT_EQ(std::get<EntryReadError>(read_zip_entry(entries_source, 4, kNoReadLimit)),
            EntryReadError::EntryUnreadable);
}

TEST(ZipDirectory, FindsTheEndRecordBehindTheLongestComment) {
  ZipArchiveSpec spec;
  spec.entries = {{.name = "a", .data = "abc"}};
  // The comment length is a 16-bit field, so 65535 is its largest value and puts the end record as
  // far from the end of the archive as a comment can.
  spec.comment = std::string(65535, 'c');
  EXPECT_TRUE(read_zip_directory(build_zip(spec)));

  spec.comment = "note";
  // The record states a comment of 4 bytes, but 8 bytes follow it. No end record reaches the end
  // of the data, so the archive is refused.
  spec.trailing = "junk";
  EXPECT_FALSE(read_zip_directory(build_zip(spec)));
}

TEST(ZipDirectory, SkipsAnEndSignatureWhoseCommentLengthDoesNotReachTheEnd) {
  // The comment holds a decoy end record whose comment length is wrong for its position.
  std::string decoy = "PK\x05\x06";
  // The signature and these 16 bytes fill offsets 0 to 19 of the decoy, which puts the comment
  // length at offsets 20 and 21. The decoy starts 23 bytes before the end, while its stated length
  // of 7 would need 29, so the search has to go on to the real record.
  decoy += std::string(16, '\0');
  decoy += "\x07";  // comment length 7, but 1 byte follows
  decoy += '\0';
  decoy += "z";
  ZipArchiveSpec spec;
  spec.entries = {{.name = "a", .data = "abc"}};
  spec.comment = decoy;
  const Bytes archive = build_zip(spec);
  auto source = read_zip_directory(archive);
  ASSERT_TRUE(source);
  // One record shows that the real directory was read and not the zeroed fields of the decoy.
  EXPECT_EQ(source->records.size(), 1u);
}

TEST(ZipDirectory, TheLastEndRecordThatReachesTheEndWins) {
  // The comment ends with a second, well-formed end record of an empty archive: searching from
  // the end finds it before the real one.
  std::string fake = "PK\x05\x06";
  // Four signature bytes and 18 zeros make exactly 22 bytes, and the comment length of 0 is right
  // for a record at the very end.
  fake += std::string(18, '\0');  // no disk, no records, no directory, no comment
  ZipArchiveSpec spec;
  spec.entries = {{.name = "a", .data = "abc"}};
  spec.comment = "note" + fake;
  const Bytes archive = build_zip(spec);
  auto source = read_zip_directory(archive);
  ASSERT_TRUE(source);
  // The archive does hold the entry "a", but the record found first states that there are none,
  // and that is accepted as a valid empty archive.
  EXPECT_TRUE(source->records.empty());
}

TEST(ZipDirectory, RefusesZip64MultiDiskAndMalformedDirectories) {
  const ZipArchiveSpec plain{
      .entries = {{.name = "a.json", .data = "{}"}, {.name = "b", .data = "b"}}};
  const Bytes good = build_zip(plain);
  // Offset of the end record. It holds because the base archive has no comment, and the cases
  // below add their field offsets to it.
  const std::size_t end = good.size() - 22;
  struct Case {
    const char* what;
    // Builds the archive when the case runs. The lambdas capture good, plain and end by reference,
    // so those must outlive the loop. Each lambda changes its own copy, which keeps the cases
    // independent of each other.
    std::function<Bytes()> make;
  };
  const std::vector<Case> cases = {
      {"empty", [] { return Bytes{}; }},
      {"PK alone", [] { return bytes_of("PK"); }},
      {"21 bytes", [&] { return Bytes(good.end() - 21, good.end()); }},
      {"zip64 locator",
       [&] {
         ZipArchiveSpec spec = plain;
         spec.zip64_locator = true;
         return build_zip(spec);
       }},
      {"this disk 1",
       [&] {
         ZipArchiveSpec spec = plain;
         spec.this_disk = 1;
         return build_zip(spec);
       }},
      {"directory disk 1",
       [&] {
         ZipArchiveSpec spec = plain;
         spec.directory_disk = 1;
         return build_zip(spec);
       }},
      {"records here differ",
       [&] {
         ZipArchiveSpec spec = plain;
         // The archive has two entries, so a count of 1 for this disk disagrees with the total of
         // 2.
         spec.records_here = 1;
         return build_zip(spec);
       }},
      {"total records 0xFFFF",
       [&] {
         Bytes b = good;
         // Both counts are patched, the one for this disk at offset 8 and the total at offset 10.
         // Changing just one would make them differ, which is the case above.
         patch16(b, end + 8, 0xFFFF);
         patch16(b, end + 10, 0xFFFF);
         return b;
       }},
      {"directory size sentinel",
       [&] {
         Bytes b = good;
         // In a 32-bit size or offset field, 0xFFFFFFFF means that the real value is in a zip64
         // record. The sentinel cases below follow the same rule.
         patch32(b, end + 12, 0xFFFFFFFF);
         return b;
       }},
      {"directory offset sentinel",
       [&] {
         Bytes b = good;
         patch32(b, end + 16, 0xFFFFFFFF);
         return b;
       }},
      {"directory runs into the end record",
       [&] {
         Bytes b = good;
         // The directory ends where the end record begins, so one byte more makes the two overlap.
         patch32(b, end + 12, load_size(b, end) + 1);
         return b;
       }},
      {"more records than the directory holds",
       [&] {
         Bytes b = good;
         // Both counts say 3 while the directory has room for its two headers, so parsing runs out
         // of data at the third.
         patch16(b, end + 8, 3);
         patch16(b, end + 10, 3);
         return b;
       }},
      {"central header with a bad signature",
       [&] {
         Bytes b = good;
         b.at(central_start(b)) = 'X';
         return b;
       }},
      {"central header on another disk",
       [&] {
         Bytes b = good;
         // Offset 34 of a central header is the number of the disk on which the entry starts; a
         // single-file archive has 0 there.
         patch16(b, central_start(b) + 34, 1);
         return b;
       }},
      {"central compressed size sentinel",
       [&] {
         Bytes b = good;
         patch32(b, central_start(b) + 20, 0xFFFFFFFF);
         return b;
       }},
      {"central uncompressed size sentinel",
       [&] {
         Bytes b = good;
         patch32(b, central_start(b) + 24, 0xFFFFFFFF);
         return b;
       }},
      {"central local offset sentinel",
       [&] {
         Bytes b = good;
         patch32(b, central_start(b) + 42, 0xFFFFFFFF);
         return b;
       }},
      {"central name runs past the directory",
       [&] {
         Bytes b = good;
         // A name length of 0x4000 is 16384 bytes, far more than this small directory holds. The
         // length must be checked before the name is read.
         patch16(b, central_start(b) + 28, 0x4000);
         return b;
       }},
      {"central extra field runs past the directory",
       [&] {
         Bytes b = good;
         patch16(b, central_start(b) + 30, 0x4000);
         return b;
       }},
      {"duplicate names",
       [] {
         return build_zip({{"same.png", "1"}, {"same.png", "2"}});
       }},
      {"duplicate names once decoded",
       [] {
         // Byte 81 is u with diaeresis in code page 437, and C3 BC is the same letter in UTF-8.
         // The raw names differ, so the duplicate shows up only when the decoded names are
         // compared.
         return build_zip({{"m\x81tze.png", "1"}, {"m\xC3\xBCtze.png", "2"}});
       }},
  };
  for (const auto& c : cases) EXPECT_FALSE(read_zip_directory(c.make())) << c.what;
  // The unpatched archive has to open, or the refusals above would prove nothing about the
  // patches.
  EXPECT_TRUE(read_zip_directory(good));
}

TEST(ZipDirectory, KeepsNamesThatDifferOnlyInCase) {
  const Bytes archive = build_zip({{"Cape.png", "1"}, {"cape.png", "2"}});
  auto source = read_zip_directory(archive);
  ASSERT_TRUE(source);
  // The duplicate check compares names exactly, so both entries are kept.
  EXPECT_EQ(source->records.size(), 2u);
}

TEST(ZipNames, DecodesUtf8AsItIsAndAnythingElseAsCodePage437) {
  const auto decode = [](std::string_view raw) {
    return decode_entry_name(
        std::span(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()));
  };
  EXPECT_EQ(decode("plain/name.json"), "plain/name.json");
  EXPECT_EQ(decode("gr\xC3\xBCn.png"), "gr\xC3\xBCn.png");
  EXPECT_EQ(decode("gr\x81n.png"), "gr\xC3\xBCn.png");
  // FF cannot occur in UTF-8, so it goes through the code page, where it is the no-break space
  // U+00A0, written C2 A0 in UTF-8.
  EXPECT_EQ(decode("\xFF"), "\xC2\xA0");
  // One invalid byte sends the whole name through the code page, valid pairs included.
  EXPECT_EQ(decode("\xC3\xBC\x81"), "\xE2\x94\x9C\xE2\x95\x9D\xC3\xBC");
}

TEST(ZipNames, Cp437NameFromTheCentralDirectory) {
  const Bytes archive = build_zip({{"m\x81tze.png", "x"}});
  auto source = read_zip_directory(archive);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->records[0].name, "m\xC3\xBCtze.png");
  // Reading the entry as well shows that the name check against the local header accepts a name
  // that had to be converted.
  EXPECT_EQ(std::get<Bytes>(read_zip_entry(EntrySource{*source}, 0, kNoReadLimit)), bytes_of("x"));
}

// Covers the path rules: backslashes become slashes, empty and "." parts vanish and ".." removes
// the part before it. A name is refused with nullopt when it climbs above its root ("a/../../b"),
// is absolute, contains a colon or a NUL, is not valid UTF-8 or has no part left ("a/.."). ED A0
// 80 is refused because it encodes a surrogate. The string with a NUL needs its explicit length,
// as the literal would otherwise end at "a".
TEST(ZipNames, SanitizeNormalisesOrRefuses) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"a/./b//c", "a/b/c"},
      {"a\\b", "a/b"},
      {"a/../b", "b"},
      {"a/", "a"},
      {"a/b/../../c", "c"},
      {"textures/cape.png", "textures/cape.png"},
      {"../a", std::nullopt},
      {"a/../../b", std::nullopt},
      {"/a", std::nullopt},
      {"\\a", std::nullopt},
      {"c:/a", std::nullopt},
      {"a:b", std::nullopt},
      {std::string("a\0b", 3), std::nullopt},
      {"", std::nullopt},
      {"./", std::nullopt},
      {"a/..", std::nullopt},
      {"a\xFF.png", std::nullopt},
      {"a/\xC3", std::nullopt},
      {"\xED\xA0\x80.png", std::nullopt},
  };
  for (const auto& [name, expected] : cases) {
    EXPECT_EQ(sanitize_entry_name(name), expected) << name;
  }
}

// Each archive opens, since read_from reports a failure otherwise, and its entry is refused on
// reading. The size cases miss the 200 real bytes by one on either side, 199 and 201, so both too
// much and too little output must be noticed. A stream starting with FF is invalid at once: its
// low three bits announce a last block of the reserved type 3.
TEST(ZipEntry, UnreadableEntries) {
  const std::string body = "{\"bones\":[1,2,3]}";
  const std::string bigger = std::string(200, 'z');
  struct Case {
    const char* what;
    ZipEntrySpec entry;
  };
  const std::vector<Case> cases = {
      {"encrypted", {.name = "a", .data = body, .flags = 0x0001}},
      {"strong encryption", {.name = "a", .data = body, .flags = 0x0040}},
      {"masked local header", {.name = "a", .data = body, .flags = 0x2000}},
      {"method 12", {.name = "a", .data = body, .method = 12}},
      {"local name differs", {.name = "a.json", .data = body, .local_name = "b.json"}},
      {"local name longer", {.name = "a.json", .data = body, .local_name = "a.json2"}},
      {"wrong central crc", {.name = "a", .data = body, .central_crc = 0x12345678}},
      {"stored sizes differ",
       {.name = "a", .data = body, .method = 0, .declared_size = uint32_t(body.size() + 1)}},
      {"inflates to more than declared", {.name = "a", .data = bigger, .declared_size = 199}},
      {"inflates to less than declared", {.name = "a", .data = bigger, .declared_size = 201}},
      {"not a deflate stream",
       {.name = "a", .data = body, .compressed_data = std::string("\xFF\xFF\xFF\xFF", 4)}},
      {"truncated deflate stream",
       {.name = "a", .data = bigger, .compressed_data = deflate_raw(bigger).substr(0, 3)}},
  };
  for (const auto& c : cases) {
    const Bytes archive = build_zip(ZipArchiveSpec{.entries = {c.entry}});
    const auto result = read_from(archive, 0);
    // The assertion comes before std::get, which would throw if the entry had been read after all.
    ASSERT_TRUE(std::holds_alternative<EntryReadError>(result)) << c.what;
    EXPECT_EQ(std::get<EntryReadError>(result), EntryReadError::EntryUnreadable) << c.what;
  }
}

// The first local header starts at offset 0 of the archive, so the offsets in the table are those
// of the header's own fields. The central record is left as it was, and each patch makes the two
// disagree or the header invalid. For instance, the name length becomes 5 while "a.json" has 6
// characters.
TEST(ZipEntry, LocalHeaderMustAgreeWithTheCentralRecord) {
  const Bytes good = build_zip({{"a.json", "{\"x\":1}"}});
  ASSERT_TRUE(std::holds_alternative<Bytes>(read_from(good, 0)));
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
    // Width of the field in bytes. A value other than 4 is written as two bytes, so a wider patch
    // would spill into the neighbouring field.
    int width;
  };
  const std::vector<Case> cases = {
      {"signature", 0, 0x04034b51, 4},
      {"flags encrypted", 6, 0x0001, 2},
      {"method", 8, 0, 2},
      {"crc", 14, 1, 4},
      {"compressed size", 18, 1, 4},
      {"uncompressed size", 22, 1, 4},
      {"name length", 26, 5, 2},
      {"extra runs past the end", 28, 0xFFFF, 2},
  };
  for (const auto& c : cases) {
    Bytes b = good;
    if (c.width == 4)
      patch32(b, c.at, c.value);
    else
      patch16(b, c.at, static_cast<std::uint16_t>(c.value));
    const auto result = read_from(b, 0);
    // The && keeps std::get from being evaluated when the entry was read, so a wrong result is
    // reported with the name of its case instead of as an exception.
    EXPECT_TRUE(std::holds_alternative<EntryReadError>(result) &&
                std::get<EntryReadError>(result) == EntryReadError::EntryUnreadable)
        << c.what;
  }
  Bytes moved = good;
  const std::size_t central = central_start(moved);
  // Offset 42 of a central header is where the local header is said to begin. It now equals the
  // size of the archive, one past the last byte, so there is nothing to read there.
  patch32(moved, central + 42, static_cast<std::uint32_t>(moved.size()));
  EXPECT_EQ(std::get<EntryReadError>(read_from(moved, 0)), EntryReadError::EntryUnreadable);
}

// With a data descriptor, the checksum and sizes follow the data, so the local header need not
// hold them and the central record decides. A stored entry depends on this most, as its data has
// no end marker. The checksum is still enforced: a central value of 7 makes the entry unreadable.
TEST(ZipEntry, DataDescriptorEntriesReadFromTheCentralSizes) {
  const std::string body(3000, 'q');
  const Bytes archive = build_zip(ZipArchiveSpec{
      .entries = {{.name = "a.png", .data = body, .data_descriptor = true},
                  {.name = "b.png", .data = "stored", .method = 0, .data_descriptor = true}}});
  EXPECT_EQ(text_of(std::get<Bytes>(read_from(archive, 0))), body);
  EXPECT_EQ(text_of(std::get<Bytes>(read_from(archive, 1))), "stored");
  const Bytes bad_crc = build_zip(ZipArchiveSpec{
      .entries = {{.name = "a", .data = body, .central_crc = 7, .data_descriptor = true}}});
  EXPECT_EQ(std::get<EntryReadError>(read_from(bad_crc, 0)), EntryReadError::EntryUnreadable);
}

TEST(ZipEntry, TheLimitIsJudgedOnTheDeclaredSizeBeforeTheData) {
  const Bytes corrupt = build_zip(ZipArchiveSpec{
      .entries = {
          {.name = "a", .data = "0123456789", .compressed_data = std::string("\xFF\xFF", 2)}}});
  // The entry declares 10 bytes and its stream is invalid. A limit of 9 answers EntryTooLarge
  // without touching the stream; a limit of 10 lets the read go on to the data, which then fails.
  EXPECT_EQ(std::get<EntryReadError>(read_from(corrupt, 0, 9)), EntryReadError::EntryTooLarge);
  EXPECT_EQ(std::get<EntryReadError>(read_from(corrupt, 0, 10)), EntryReadError::EntryUnreadable);
  // But the headers are checked before the size.
  const Bytes encrypted =
      build_zip(ZipArchiveSpec{.entries = {{.name = "a", .data = "0123456789", .flags = 1}}});
  EXPECT_EQ(std::get<EntryReadError>(read_from(encrypted, 0, 9)), EntryReadError::EntryUnreadable);
}

TEST(ZipEntry, ABombThatClaimsLittleIsCutAtTheDeclaredSize) {
  // 16 MiB of zeros deflate to about 16 KiB; the entry claims 1000 bytes.
  const std::string zeros(16u << 20, '\0');
  const std::string stream = deflate_raw(zeros, 9);
  EXPECT_EQ(
      inflate_raw_exact(
          std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()), 1000),
      std::nullopt);
  // The same stream with its true size of 16777216 bytes inflates in full, so the refusal above
  // came from the claim and not from a bad stream.
  const auto exact = inflate_raw_exact(
      std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()),
      static_cast<std::uint32_t>(zeros.size()));
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->size(), zeros.size());
}

// Entries are inflated and checked piece by piece with one stream per thread: sizes around the
// piece size, data that deflates well and data that does not, and a failing entry between good
// ones, all read from one source in turn.
TEST(ZipEntry, LargeEntriesReadWholeAndChecked) {
  std::string noise;
  // A fixed start value gives the same noise on each run, so a failure can be repeated.
  std::uint64_t state = 3;
  while (noise.size() < 300000) noise += static_cast<char>(splitmix64_next(state));
  std::string text;
  for (int i = 0; text.size() < 300000; ++i) text += "{\"bone\":" + std::to_string(i) + "},";
  struct Case {
    std::string what;
    ZipEntrySpec entry;
    bool readable;
  };
  std::vector<Case> cases;
  // The middle sizes are one below, at and one above 64 KiB, where an error in splitting into
  // pieces would show. Five sizes, two kinds of data and four variants make 40 entries.
  for (const std::size_t size : {std::size_t{1}, std::size_t{65535}, std::size_t{65536},
                                 std::size_t{65537}, std::size_t{300000}}) {
    for (const std::string* source : {&noise, &text}) {
      const std::string data = source->substr(0, size);
      const std::string label = std::to_string(size) + (source == &noise ? " noise" : " text");
      // Each variant adds its own suffix to the name, because the directory is refused if two
      // names are equal.
      cases.push_back({label, {.name = label, .data = data}, true});
      // Flipping the lowest bit guarantees a checksum that differs from the right one, whatever
      // the data.
      cases.push_back({label + " wrong crc",
                       {.name = label + " crc", .data = data, .central_crc = crc_of(data) ^ 1},
                       false});
      cases.push_back({label + " longer than its stream",
                       {.name = label + " long",
                        .data = data,
                        .declared_size = static_cast<std::uint32_t>(size + 1)},
                       false});
      // What follows the end of the deflate stream is not looked at.
      cases.push_back({label + " trailing bytes",
                       {.name = label + " trailing",
                        .data = data,
                        .compressed_data = deflate_raw(data) + "junk"},
                       true});
    }
  }
  ZipArchiveSpec spec;
  // Entries are added in the order of the cases, so the index of a case is also the index of its
  // entry.
  for (const Case& c : cases) spec.entries.push_back(c.entry);
  const Bytes archive = build_zip(spec);
  auto directory = read_zip_directory(archive);
  ASSERT_TRUE(directory);
  const EntrySource source{std::move(*directory)};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto result = read_zip_entry(source, i, kNoReadLimit);
    if (cases[i].readable) {
      ASSERT_TRUE(std::holds_alternative<Bytes>(result)) << cases[i].what;
      EXPECT_EQ(text_of(std::get<Bytes>(result)), cases[i].entry.data) << cases[i].what;
    } else {
      ASSERT_TRUE(std::holds_alternative<EntryReadError>(result)) << cases[i].what;
      EXPECT_EQ(std::get<EntryReadError>(result), EntryReadError::EntryUnreadable) << cases[i].what;
    }
  }
}

// No deflate stream inflates to more than 1032 times its length, so a larger claim is refused
// before any buffer of its size exists (the densest stream zlib writes, in the bomb test above,
// comes within 0.4% of the bound); sizes a stream can reach are still inflated and compared.
TEST(ZipEntry, ClaimsBeyondTheLongestExpansionAreRefused) {
  const std::string stream = deflate_raw(std::string(1000, 'a'));
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size());
  // The first two claims lie above the bound of 1032 times the stream's length. The third is
  // exactly at it, and 1001 and 999 are below it, as even a one-byte stream allows 1032. Those
  // three have to fail by comparison with the 1000 bytes the stream really gives.
  for (const std::uint64_t claim :
       {std::uint64_t{64} << 20, stream.size() * 1032 + 1, stream.size() * 1032,
        std::uint64_t{1001}, std::uint64_t{999}}) {
    EXPECT_EQ(inflate_raw_exact(bytes, static_cast<std::uint32_t>(claim)), std::nullopt) << claim;
  }
  EXPECT_EQ(inflate_raw_exact(bytes, 1000)->size(), 1000u);
}

TEST(ZipEntry, NamedFilesReadUnderTheLimit) {
  const NamedFile a{"a.png", bytes_of("12345")};
  // The source holds a pointer to the file, so a has to outlive it.
  const EntrySource source = NamedFileSource{{&a}};
  const auto entries = list_entries(source);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "a.png");
  // Named files follow the same rules as zip entries: 5 bytes pass a limit of 5 and exceed a limit
  // of 4, and an index past the end is EntryUnreadable.
  EXPECT_EQ(std::get<Bytes>(read_zip_entry(source, 0, 5)), bytes_of("12345"));
  EXPECT_EQ(std::get<EntryReadError>(read_zip_entry(source, 0, 4)), EntryReadError::EntryTooLarge);
  EXPECT_EQ(std::get<EntryReadError>(read_zip_entry(source, 1, 5)),
            EntryReadError::EntryUnreadable);
}

TEST(ZipCrc, MatchesTheCheckValue) {
  const std::string text = "123456789";
  // CBF43926 is the published check value of CRC-32 for the digits 1 to 9. It fixes the
  // polynomial, the bit order and the final inversion together.
  EXPECT_EQ(zip_crc32(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
            0xCBF43926u);
}

TEST(ZipFixtures, ArchivesFromRealToolsReadEveryEntry) {
  for (const char* name : {"infozip_stored.zip", "infozip_deflated.zip", "python_zipfile.zip",
                           "jar_descriptors.jar", "sevenzip.zip"}) {
    const Bytes archive = fixture(name);
    auto source = read_zip_directory(archive);
    ASSERT_TRUE(source) << name;
    const EntrySource entries_source{std::move(*source)};
    std::vector<std::string> files;
    for (const ContainerEntry& entry : list_entries(entries_source)) {
      EXPECT_TRUE(entry.safe) << name << " " << entry.name;
      const auto read = read_zip_entry(entries_source, entry.index, kNoReadLimit);
      // Folder entries are read too and must give bytes like the others; just the list of files
      // leaves them out.
      ASSERT_TRUE(std::holds_alternative<Bytes>(read)) << name << " " << entry.name;
      if (!entry.is_dir) files.push_back(entry.name);
      if (entry.name == "textures/wing.png") {
        EXPECT_EQ(std::get<Bytes>(read).size(), 108u) << name;
      }
    }
    for (const char* expected : {"manifest.json", "models/wing.geo.json", "textures/wing.png"}) {
      EXPECT_NE(std::find(files.begin(), files.end(), expected), files.end())
          << name << " lacks " << expected;
    }
  }
  const Bytes cp437 = fixture("infozip_cp437_name.zip");
  auto source = read_zip_directory(cp437);
  ASSERT_TRUE(source);
  EXPECT_EQ(source->records.at(0).name, "m\xC3\xBCtze.png");
}

// Separates the two stages: the first group must be refused on opening, while the second opens and
// fails on a single entry. Entry 0 is read first to show that a broken neighbour does not affect
// it.
TEST(ZipFixtures, HandBrokenArchives) {
  for (const char* name :
       {"truncated_central_directory.zip", "zip64_locator.zip", "duplicate_names.zip"}) {
    EXPECT_FALSE(read_zip_directory(fixture(name))) << name;
  }
  // The archive opens; its geometry (entry 1) does not read.
  for (const char* name : {"bad_crc.zip", "encrypted_flag.zip", "deflate_exceeds_declared.zip"}) {
    const Bytes archive = fixture(name);
    auto source = read_zip_directory(archive);
    ASSERT_TRUE(source) << name;
    const EntrySource entries_source{std::move(*source)};
    EXPECT_TRUE(std::holds_alternative<Bytes>(read_zip_entry(entries_source, 0, kNoReadLimit)));
    const auto geometry = read_zip_entry(entries_source, 1, kNoReadLimit);
    ASSERT_TRUE(std::holds_alternative<EntryReadError>(geometry)) << name;
    EXPECT_EQ(std::get<EntryReadError>(geometry), EntryReadError::EntryUnreadable) << name;
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
