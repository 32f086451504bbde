#pragma once
// The zip subset that bundles may use: one disk, no zip64, no encryption, entries stored or
// deflated, names in UTF-8 or code page 437, every name once. Lists the entries with a safety
// verdict on each name and reads one entry on demand under a byte limit, checking the local
// header against the central directory and the CRC-32 of the result. The same entry list and
// read serve a container made of files that the host hands over one by one.
//
// Archive bytes and named files are borrowed: the caller keeps them alive while a source that
// refers to them is in use.
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brisklume {

// One file handed over by the host.
struct NamedFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};

// One parsed central directory header.
struct CentralRecord {
  std::string name;                        // decoded
  std::span<const std::uint8_t> raw_name;  // as stored, to compare with the local header
  std::uint64_t local_offset = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressed_size = 0;
  std::uint32_t uncompressed_size = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
};

struct ZipSource {
  std::vector<CentralRecord> records;  // central directory order
  std::span<const std::uint8_t> archive;
};

struct NamedFileSource {
  std::vector<const NamedFile*> files;  // after duplicate removal
};

using EntrySource = std::variant<ZipSource, NamedFileSource>;

// One listed entry. The name is kept as given, not normalised.
struct ContainerEntry {
  std::string name;
  std::uint64_t index = 0;  // position in the source's list; the handle for reading it
  bool is_dir = false;      // the name ends with "/"
  bool safe = false;        // sanitize_entry_name accepts the name
  bool used = false;        // a reader asked for it
  bool counted = false;     // its bytes are charged to the unpacked budget
};

enum class EntryReadError : std::uint8_t { EntryTooLarge, EntryUnreadable };

using EntryReadResult = std::variant<std::vector<std::uint8_t>, EntryReadError>;

// Passed as a read limit: no limit at all.
constexpr std::uint64_t kNoReadLimit = std::numeric_limits<std::uint64_t>::max();

// Lists the central directory, or gives nothing when the archive is malformed or uses a feature
// outside the subset (zip64, several disks, duplicate names).
std::optional<ZipSource> read_zip_directory(std::span<const std::uint8_t> archive);

// Parses the header at `offset` of the central directory bytes; gives the record and the offset
// of the next header.
std::optional<std::pair<CentralRecord, std::uint64_t>> read_central_header(
    std::span<const std::uint8_t> directory, std::uint64_t offset);

// UTF-8 when the bytes are valid UTF-8, else code page 437. The UTF-8 flag is not consulted:
// tools set it unreliably.
std::string decode_entry_name(std::span<const std::uint8_t> name_bytes);

// The normalised name ("." and empty pieces dropped, ".." applied, "\" taken as "/"), or nothing
// when the name is absolute, holds ":" or NUL, climbs out of the bundle, names nothing or is not
// UTF-8 (zip names always decode to UTF-8; a host's names need not).
std::optional<std::string> sanitize_entry_name(std::string_view name);

std::vector<ContainerEntry> list_entries(const EntrySource& source);

// Reads one entry; a larger declared size than `limit` is EntryTooLarge, judged before any
// data is inflated.
EntryReadResult read_zip_entry(const EntrySource& source, std::uint64_t index, std::uint64_t limit);

}  // namespace brisklume
