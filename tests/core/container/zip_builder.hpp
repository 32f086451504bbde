/*
 * Assembles a zip archive as a byte string from a ZipArchiveSpec. For each entry build_zip writes
 * a local header and the data to the output and collects the matching central record in a second
 * string, which it appends afterwards, followed by the end record. Optional fields replace single
 * header values while the rest stay consistent, so a test can break one thing at a time.
 */
#pragma once
// Builds zip archives in memory for tests and benchmarks, with knobs to break them in the ways
// hostile archives do. Deflate comes from zlib.
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brisklume::testing {

// Callers use designated initialisers, which must follow declaration order, so reordering these
// fields breaks them.
struct ZipEntrySpec {
  std::string name{};
  std::string data{};
  std::uint16_t method = 8;  // 0 stored, 8 deflate; others are written stored
  std::uint16_t flags = 0;
  std::optional<std::string> local_name{};       // differs from the central name when set
  std::optional<std::uint32_t> central_crc{};    // a wrong CRC in the central directory
  std::optional<std::uint32_t> declared_size{};  // uncompressed size in both headers
  std::optional<std::string> compressed_data{};  // written as the entry's data as it is
  bool data_descriptor = false;                  // zeros in the local header, descriptor after
};

struct ZipArchiveSpec {
  std::vector<ZipEntrySpec> entries{};
  std::string comment{};
  std::uint16_t this_disk = 0;
  std::uint16_t directory_disk = 0;
  // Replaces only the count for this disk; the total still gives the real number of entries.
  std::optional<std::uint16_t> records_here{};
  bool zip64_locator = false;
  std::string trailing{};  // bytes after the end record
};

// Window bits of -15 select raw deflate without the zlib header and checksum, which is the form
// zip entries hold.
inline std::string deflate_raw(std::string_view data, int level = Z_DEFAULT_COMPRESSION) {
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound covers the worst case, so a single Z_FINISH call can complete; the string is cut
  // to the bytes written afterwards.
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  // Released before the status check, so the throw below does not leak the stream.
  deflateEnd(&stream);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return out;
}

inline std::uint32_t crc_of(std::string_view data) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// Zip fields are little-endian. Bits above 16 are dropped, so longer names or comments would get a
// wrapped length.
inline void put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

// The low half goes first: 0x04034b50 becomes the bytes 50 4b 03 04, which start with "PK".
inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

inline std::vector<std::uint8_t> build_zip(const ZipArchiveSpec& spec) {
  std::string out;
  std::string directory;
  for (const ZipEntrySpec& entry : spec.entries) {
    const std::string data = entry.compressed_data ? *entry.compressed_data
                             : entry.method == 8   ? deflate_raw(entry.data)
                                                   : entry.data;
    // Taken from the plain data even when compressed_data is given, so a reader checks the
    // unpacked result against entry.data.
    const std::uint32_t crc = crc_of(entry.data);
    const std::uint32_t size =
        entry.declared_size.value_or(static_cast<std::uint32_t>(entry.data.size()));
    const std::uint16_t flags = entry.flags | (entry.data_descriptor ? 0x0008 : 0);
    // Must be taken before the local header is written, as the central record points at that
    // header.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::string& local_name = entry.local_name ? *entry.local_name : entry.name;

    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, flags);
    put16(out, entry.method);
    put32(out, 0);  // time and date
    // With a descriptor the real CRC and sizes follow the data, and bit 3 of the flags tells the
    // reader so.
    put32(out, entry.data_descriptor ? 0 : crc);
    put32(out, entry.data_descriptor ? 0 : static_cast<std::uint32_t>(data.size()));
    put32(out, entry.data_descriptor ? 0 : size);
    put16(out, static_cast<std::uint32_t>(local_name.size()));
    put16(out, 0);
    out += local_name;
    out += data;
    if (entry.data_descriptor) {
      put32(out, 0x08074b50);
      put32(out, crc);
      put32(out, static_cast<std::uint32_t>(data.size()));
      put32(out, size);
    }

    put32(directory, 0x02014b50);
    put16(directory, 20);
    put16(directory, 20);
    put16(directory, flags);
    put16(directory, entry.method);
    put32(directory, 0);
    // Only the central copy can be overridden; the local header or descriptor keeps the computed
    // CRC.
    put32(directory, entry.central_crc.value_or(crc));
    put32(directory, static_cast<std::uint32_t>(data.size()));
    put32(directory, size);
    put16(directory, static_cast<std::uint32_t>(entry.name.size()));
    put16(directory, 0);  // extra
    put16(directory, 0);  // comment
    put16(directory, 0);  // disk start
    put16(directory, 0);  // internal attributes
    put32(directory, 0);  // external attributes
    put32(directory, offset);
    directory += entry.name;
  }
  // Taken before the directory is appended, so it marks where the directory starts.
  const std::uint32_t directory_offset = static_cast<std::uint32_t>(out.size());
  out += directory;
  // The locator belongs directly before the end record. It is written without a zip64 end record
  // and is not part of the directory size below.
  if (spec.zip64_locator) {
    put32(out, 0x07064b50);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 1);
  }
  const auto count = static_cast<std::uint16_t>(spec.entries.size());
  put32(out, 0x06054b50);
  put16(out, spec.this_disk);
  put16(out, spec.directory_disk);
  put16(out, spec.records_here.value_or(count));
  put16(out, count);
  put32(out, static_cast<std::uint32_t>(directory.size()));
  put32(out, directory_offset);
  // Trailing bytes are left out of this length, so they lie beyond the declared end of the
  // archive.
  put16(out, static_cast<std::uint32_t>(spec.comment.size()));
  out += spec.comment;
  out += spec.trailing;
  return std::vector<std::uint8_t>(out.begin(), out.end());
}

// A plain archive of (name, data) pairs, deflated.
inline std::vector<std::uint8_t> build_zip(
    std::initializer_list<std::pair<std::string, std::string>> files) {
  ZipArchiveSpec spec;
  for (const auto& [name, data] : files) spec.entries.push_back({.name = name, .data = data});
  return build_zip(spec);
}

}  // namespace brisklume::testing
