/*
 * Lists and reads the entries of a zip archive or of a list of named files. read_zip_directory
 * finds the end record and parses the central headers into records; list_entries turns these, or
 * the named files, into entries whose index read_zip_entry later takes to fetch the bytes. Each
 * zip read checks the local header against its central record before the data is used, then checks
 * size and CRC-32. The source only views the archive, so that buffer must outlive it.
 */
#include "container/zip_reader.hpp"

#include <algorithm>
#include <unordered_set>

#include "container/raw_inflate.hpp"
#include "util/cp437.hpp"
#include "util/keyed_hash.hpp"
#include "util/little_endian.hpp"
#include "util/path_pieces.hpp"
#include "util/utf8.hpp"

namespace brisklume {
namespace {

constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;

constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
// The comment length is a 16-bit field, which bounds how far back the end record can start.
constexpr std::size_t kMaxCommentLength = 0xFFFF;

// Values that stand for "look in the zip64 records": refused, since zip64 is not supported.
constexpr std::uint16_t kZip64Count = 0xFFFF;
constexpr std::uint32_t kZip64Size = 0xFFFFFFFF;

// Encrypted, strongly encrypted, masked local header.
constexpr std::uint16_t kUnsupportedFlags = 0x2041;
// CRC and sizes follow the data in a data descriptor; the local header holds zeros.
constexpr std::uint16_t kDataDescriptorFlag = 0x0008;

constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflate = 8;

// Scans backwards from the last place a record fits. The comment length must equal the bytes left
// after the record, so a stray signature inside a comment is normally passed over: in a 122-byte
// archive `last` is 100, and a record at 90 must declare a 10-byte comment. The archive must hold
// at least kEndRecordSize bytes, or `last` would wrap; read_zip_directory checks this first.
std::optional<std::size_t> find_end_record(std::span<const std::uint8_t> archive) {
  const std::size_t last = archive.size() - kEndRecordSize;
  const std::size_t first = last > kMaxCommentLength ? last - kMaxCommentLength : 0;
  for (std::size_t p = last + 1; p-- > first;) {
    if (load_le32(archive, p) == kEndRecordSignature && load_le16(archive, p + 20) == last - p) {
      return p;
    }
  }
  return std::nullopt;
}

EntryReadResult read_named_file(const NamedFileSource& source, std::uint64_t index,
                                std::uint64_t limit) {
  if (index >= source.files.size()) return EntryReadError::EntryUnreadable;
  const NamedFile& file = *source.files[index];
  if (file.bytes.size() > limit) return EntryReadError::EntryTooLarge;
  return file.bytes;
}

// The entry's data as the local header places it, or nothing when the local header disagrees
// with the central record or the data runs past the archive.
std::optional<std::span<const std::uint8_t>> locate_entry_data(
    std::span<const std::uint8_t> archive, const CentralRecord& record) {
  const std::uint64_t at = record.local_offset;
  // The offset is compared first so that the subtraction cannot wrap.
  if (at > archive.size() || archive.size() - at < kLocalHeaderSize) return std::nullopt;
  const std::size_t a = static_cast<std::size_t>(at);
  if (load_le32(archive, a) != kLocalHeaderSignature) return std::nullopt;
  // The local header carries its own flags, which can differ from the central ones that
  // read_zip_record tested.
  const std::uint16_t flags = load_le16(archive, a + 6);
  if ((flags & kUnsupportedFlags) != 0) return std::nullopt;
  if (load_le16(archive, a + 8) != record.method) return std::nullopt;
  // With a data descriptor these local fields are not compared; the read relies on the central
  // record's CRC and sizes either way.
  if ((flags & kDataDescriptorFlag) == 0) {
    if (load_le32(archive, a + 14) != record.crc ||
        load_le32(archive, a + 18) != record.compressed_size ||
        load_le32(archive, a + 22) != record.uncompressed_size) {
      return std::nullopt;
    }
  }
  const std::uint16_t name_length = load_le16(archive, a + 26);
  const std::uint16_t extra_length = load_le16(archive, a + 28);
  // Equal lengths are required before the byte comparison, which takes its length from the local
  // name alone and would otherwise run past raw_name.
  if (name_length != record.raw_name.size()) return std::nullopt;
  const std::uint64_t name_start = at + kLocalHeaderSize;
  if (archive.size() - name_start < name_length) return std::nullopt;
  const auto local_name = archive.subspan(static_cast<std::size_t>(name_start), name_length);
  if (!std::equal(local_name.begin(), local_name.end(), record.raw_name.begin())) {
    return std::nullopt;
  }
  // The extra field's length comes from the local header, since it may differ from the central
  // one. With the header at 100, a name of 8 and an extra field of 4, data starts at 142. The sums
  // are 64-bit, so 32-bit sizes cannot wrap them.
  const std::uint64_t data_start = name_start + name_length + extra_length;
  const std::uint64_t data_end = data_start + record.compressed_size;
  if (data_end > archive.size()) return std::nullopt;
  return archive.subspan(static_cast<std::size_t>(data_start), record.compressed_size);
}

EntryReadResult read_zip_record(const ZipSource& source, std::uint64_t index, std::uint64_t limit) {
  if (index >= source.records.size()) return EntryReadError::EntryUnreadable;
  const CentralRecord& record = source.records[static_cast<std::size_t>(index)];
  if ((record.flags & kUnsupportedFlags) != 0) return EntryReadError::EntryUnreadable;
  if (record.method != kMethodStored && record.method != kMethodDeflate) {
    return EntryReadError::EntryUnreadable;
  }
  const auto data = locate_entry_data(source.archive, record);
  if (!data) return EntryReadError::EntryUnreadable;
  // Checked before inflating, because the output buffer is allocated at the declared size. It
  // comes after the header checks, so an inconsistent entry is reported as unreadable even when it
  // is also too large.
  if (record.uncompressed_size > limit) return EntryReadError::EntryTooLarge;

  if (record.method == kMethodDeflate) {
    auto inflated = inflate_raw_with_crc(*data, record.uncompressed_size);
    if (!inflated || inflated->crc != record.crc) return EntryReadError::EntryUnreadable;
    return std::move(inflated->bytes);
  }
  // The limit was tested against the uncompressed size, but the copy below has the compressed
  // size; requiring them to be equal makes that test hold for the copy.
  if (record.compressed_size != record.uncompressed_size) return EntryReadError::EntryUnreadable;
  std::vector<std::uint8_t> bytes(data->begin(), data->end());
  if (zip_crc32(bytes) != record.crc) return EntryReadError::EntryUnreadable;
  return bytes;
}

}  // namespace

// All or nothing: one malformed header or repeated name rejects the whole archive.
std::optional<ZipSource> read_zip_directory(std::span<const std::uint8_t> archive) {
  if (archive.size() < kEndRecordSize) return std::nullopt;
  const auto found = find_end_record(archive);
  if (!found) return std::nullopt;
  const std::size_t p = *found;

  // The zip64 locator sits directly before the end record; the size test keeps the subtraction
  // from wrapping.
  if (p >= kZip64LocatorSize &&
      load_le32(archive, p - kZip64LocatorSize) == kZip64LocatorSignature) {
    return std::nullopt;
  }
  const std::uint16_t this_disk = load_le16(archive, p + 4);
  const std::uint16_t directory_disk = load_le16(archive, p + 6);
  const std::uint16_t records_here = load_le16(archive, p + 8);
  const std::uint16_t total_records = load_le16(archive, p + 10);
  const std::uint32_t directory_size = load_le32(archive, p + 12);
  const std::uint32_t directory_offset = load_le32(archive, p + 16);
  // Only single-disk archives pass, and the directory must end at or before the end record: offset
  // 1000 and size 200 need p to be at least 1200.
  if (total_records == kZip64Count || this_disk != 0 || directory_disk != 0 ||
      records_here != total_records || directory_size == kZip64Size ||
      directory_offset == kZip64Size ||
      std::uint64_t{directory_offset} + directory_size > std::uint64_t{p}) {
    return std::nullopt;
  }

  const auto directory = archive.subspan(directory_offset, directory_size);
  ZipSource source;
  source.archive = archive;
  source.records.reserve(total_records);
  std::unordered_set<std::string_view, KeyedTextHash> names;
  std::uint64_t offset = 0;
  for (std::uint16_t i = 0; i < total_records; ++i) {
    auto parsed = read_central_header(directory, offset);
    if (!parsed) return std::nullopt;
    source.records.push_back(std::move(parsed->first));
    offset = parsed->second;
  }
  // The names are compared once every record has its final place: a string_view into a record
  // that the vector later moves would dangle.
  for (const CentralRecord& record : source.records) {
    // Decoded names are compared, so different raw bytes that decode to the same text also count
    // as duplicates.
    if (!names.insert(record.name).second) return std::nullopt;
  }
  return source;
}

// Gives the record and the offset of the header after it, which read_zip_directory passes back in.
// A header at 0 with an 8-byte name and no extra field or comment gives 54.
std::optional<std::pair<CentralRecord, std::uint64_t>> read_central_header(
    std::span<const std::uint8_t> directory, std::uint64_t offset) {
  const std::uint64_t n = directory.size();
  if (offset > n || n - offset < kCentralHeaderSize) return std::nullopt;
  const std::size_t a = static_cast<std::size_t>(offset);
  if (load_le32(directory, a) != kCentralHeaderSignature) return std::nullopt;
  CentralRecord record;
  record.flags = load_le16(directory, a + 8);
  record.method = load_le16(directory, a + 10);
  record.crc = load_le32(directory, a + 16);
  record.compressed_size = load_le32(directory, a + 20);
  record.uncompressed_size = load_le32(directory, a + 24);
  const std::uint16_t name_length = load_le16(directory, a + 28);
  const std::uint16_t extra_length = load_le16(directory, a + 30);
  const std::uint16_t comment_length = load_le16(directory, a + 32);
  const std::uint16_t disk_start = load_le16(directory, a + 34);
  const std::uint32_t local_offset = load_le32(directory, a + 42);
  if (disk_start != 0 || record.compressed_size == kZip64Size ||
      record.uncompressed_size == kZip64Size || local_offset == kZip64Size) {
    return std::nullopt;
  }
  const std::uint64_t name_start = offset + kCentralHeaderSize;
  if (name_start + name_length > n) return std::nullopt;
  // The extra field and comment are skipped, but they must still fit in the directory.
  const std::uint64_t next = name_start + name_length + extra_length + comment_length;
  if (next > n) return std::nullopt;
  // The raw bytes are kept beside the decoded name because locate_entry_data compares names
  // undecoded.
  record.raw_name = directory.subspan(static_cast<std::size_t>(name_start), name_length);
  record.name = decode_entry_name(record.raw_name);
  record.local_offset = local_offset;
  return std::pair{std::move(record), next};
}

// Valid UTF-8 is taken as it is, whatever the entry's flags say; otherwise every byte is read as
// CP437, so "caf" followed by 0x82 becomes "café".
std::string decode_entry_name(std::span<const std::uint8_t> name_bytes) {
  const std::string_view as_text(reinterpret_cast<const char*>(name_bytes.data()),
                                 name_bytes.size());
  if (is_valid_utf8(as_text)) return std::string(as_text);
  std::string decoded;
  // An estimate only: some CP437 characters, such as box drawing, take three bytes in UTF-8, and
  // the string then grows.
  decoded.reserve(name_bytes.size() * 2);
  for (const std::uint8_t byte : name_bytes) append_utf8(decoded, cp437_to_unicode(byte));
  return decoded;
}

// Gives a relative path with single "/" separators, or nothing if the name is absolute, contains
// ":" or NUL, climbs above its root or leaves no piece. "a\b/../c" becomes "a/c", while
// "a/../../b" and "a/.." are refused.
std::optional<std::string> sanitize_entry_name(std::string_view name) {
  if (!is_valid_utf8(name)) return std::nullopt;
  if (!name.empty() && (name.front() == '/' || name.front() == '\\')) return std::nullopt;
  if (name.find(':') != std::string_view::npos || name.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  std::vector<std::string_view> kept;
  for (const std::string_view piece : split_path_pieces(name, "/\\")) {
    if (piece == "..") {
      // A ".." may only cancel a piece already kept; with none left it would leave the root.
      if (kept.empty()) return std::nullopt;
      kept.pop_back();
    } else if (!piece.empty() && piece != ".") {
      kept.push_back(piece);
    }
  }
  if (kept.empty()) return std::nullopt;
  std::string normalised;
  for (const std::string_view piece : kept) {
    if (!normalised.empty()) normalised += '/';
    normalised += piece;
  }
  return normalised;
}

// Entries with unusable names are listed too, which keeps each index equal to the position in the
// source.
std::vector<ContainerEntry> list_entries(const EntrySource& source) {
  std::vector<ContainerEntry> entries;
  const auto add = [&entries](const std::string& name) {
    ContainerEntry entry;
    entry.name = name;
    // Must be taken before the push, while the size is still this entry's own position.
    entry.index = entries.size();
    entry.is_dir = !name.empty() && name.back() == '/';
    // Records only whether the name can be normalised; entry.name keeps its original spelling.
    entry.safe = sanitize_entry_name(name).has_value();
    entries.push_back(std::move(entry));
  };
  if (const auto* zip = std::get_if<ZipSource>(&source)) {
    entries.reserve(zip->records.size());
    for (const CentralRecord& record : zip->records) add(record.name);
  } else {
    const auto& named = std::get<NamedFileSource>(source);
    entries.reserve(named.files.size());
    for (const NamedFile* file : named.files) add(file->name);
  }
  return entries;
}

// The index is the one list_entries assigned for this same source. The limit is inclusive: an
// entry of exactly that size is read.
EntryReadResult read_zip_entry(const EntrySource& source, std::uint64_t index,
                               std::uint64_t limit) {
  if (const auto* zip = std::get_if<ZipSource>(&source)) return read_zip_record(*zip, index, limit);
  return read_named_file(std::get<NamedFileSource>(source), index, limit);
}

}  // namespace brisklume
