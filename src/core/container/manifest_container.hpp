#pragma once
// An open bundle with manifest: its entries and their read state, the limits of its kind, the
// checked manifest header and the issue report of the parse. Readers reach its files only
// through read_bundle_file (bundle_files.hpp); close_load_context ends it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "container/read_state.hpp"
#include "container/zip_reader.hpp"
#include "issues/issue_report.hpp"
#include "json/json_value.hpp"

namespace brisklume {

enum class BundleKind : std::uint8_t { item = 0, pet = 1, emote = 2, effect = 3, nameplate = 4 };

// The manifest's "kind" word, or nothing for any other text.
std::optional<BundleKind> bundle_kind_from_word(std::string_view word);
// The word of a kind; none for a value outside the enum.
std::optional<std::string_view> bundle_kind_word(BundleKind kind);

struct ContainerLimits {
  std::optional<std::uint64_t> per_file_limit;  // largest single file; none: no limit
  std::uint64_t download_limit = 0;             // largest input arriving as one byte buffer
  std::uint64_t unpacked_limit = 0;             // total bytes read out of the bundle
  std::uint32_t max_entries = 0;                // most entries listed, directories included
};

// Published in the constants reports.
// A cape download: a texture sheet archive, which no bundle kind reads yet.
inline constexpr std::uint64_t cape_download_bytes = 16777216;
inline constexpr std::uint64_t cape_unpacked_bytes = 33554432;
inline constexpr std::uint32_t cape_entries = 16;
inline constexpr std::uint64_t item_download_bytes = 8388608;
inline constexpr std::uint64_t item_unpacked_bytes = 16777216;
inline constexpr std::uint32_t item_entries = 64;
inline constexpr std::uint64_t pet_download_bytes = 8388608;
inline constexpr std::uint64_t pet_unpacked_bytes = 16777216;
inline constexpr std::uint32_t pet_entries = 64;
inline constexpr std::uint64_t emote_download_bytes = 8388608;
inline constexpr std::uint64_t emote_unpacked_bytes = 16777216;
inline constexpr std::uint32_t emote_entries = 128;
inline constexpr std::uint64_t effect_download_bytes = 4194304;
inline constexpr std::uint64_t effect_unpacked_bytes = 8388608;
inline constexpr std::uint32_t effect_entries = 128;
inline constexpr std::uint64_t nameplate_file_bytes = 1048576;
inline constexpr std::uint64_t nameplate_download_bytes = 2097152;
inline constexpr std::uint64_t nameplate_unpacked_bytes = 8388608;
inline constexpr std::uint32_t nameplate_entries = 128;

ContainerLimits container_limits(BundleKind kind);

// Bundle ids: 1 to 64 bytes of ASCII lower-case letters, digits and "_".
inline constexpr std::size_t id_min_len = 1;
inline constexpr std::size_t id_max_len = 64;

bool is_valid_bundle_id(std::string_view id);

struct ManifestContainer {
  ContainerLimits limits;
  std::string id;  // the manifest's id when valid, else empty
  std::vector<std::string> required_capabilities;
  JsonDocument manifest;  // manifest.json; its root is an object
  IssueReport report;     // everything raised so far in this parse
  EntrySource source;     // borrows the input
  // Every entry and what was read of it; manifest.json is used and charged from the open.
  ContainerReadState read_state;
  BundleKind kind = BundleKind::item;

  JsonValue manifest_object() const { return manifest.root(); }
};

}  // namespace brisklume
