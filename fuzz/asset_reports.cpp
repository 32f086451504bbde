// Any bytes as a cosmetic bundle, parsed through cosmetic_parse in both modes, then every report
// and the texture calls with colorways and custom colour pairs chosen from the bytes: no crash,
// every report that succeeds is one well-formed JSON value (checked by the small reader below,
// which shares nothing with the library's JSON code), a loaded bundle is always described and
// analysed, a bundle without one never is, a texture key and a painting either both succeed or
// fail alike, and a failure leaves the thread's text as it was.
//
// Inputs that hold the marker "\n%%\n" are split at it into files (the name up to the first
// newline, the rest the contents) and stored in a zip archive made here, so that mutations
// reach the manifest and the files behind it without a zip checksum in the way; anything else is
// handed over as it is. The seeds are those of the bundle_load target: corpus/asset_reports
// links to its folder.
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "brisklume/brisklume.h"
#include "marked_files.hpp"
#include "util/hash.hpp"

namespace {

constexpr std::string_view kGranted =
    "controllers\nsprings\neffects\nparticles\ntrails\nsounds\nreactions\npalettes\n"
    "custom_colors\nrigs\npets\nroles\nevents";
// Textures and requests tried per parse; enough to reach every branch, few enough to stay fast.
constexpr std::int32_t kMostTextures = 3;
constexpr int kRequestsPerTexture = 3;
constexpr std::size_t kMostPairs = 4;
// Colorways -2 to 5: none, the first few and some past any small bundle's list.
constexpr std::uint64_t kColorwayChoices = 8;
// Deeper than any report nests.
constexpr int kMostJsonDepth = 16;

void require(bool condition) {
  if (!condition) std::abort();
}

// A strict reader of one JSON text (RFC 8259) that only says whether it is well formed.
class JsonCheck {
 public:
  explicit JsonCheck(std::string_view text) : text_(text) {}

  bool whole() { return value(0) && at_ == text_.size(); }

 private:
  bool value(int depth) {
    if (depth > kMostJsonDepth || at_ >= text_.size()) return false;
    switch (text_[at_]) {
      case '{':
        return object(depth);
      case '[':
        return array(depth);
      case '"':
        return string();
      case 't':
        return word("true");
      case 'f':
        return word("false");
      case 'n':
        return word("null");
      default:
        return number();
    }
  }

  bool object(int depth) {
    ++at_;
    if (peek('}')) return ++at_, true;
    while (true) {
      if (!peek('"') || !string() || !peek(':')) return false;
      ++at_;
      if (!value(depth + 1)) return false;
      if (peek('}')) return ++at_, true;
      if (!peek(',')) return false;
      ++at_;
    }
  }

  bool array(int depth) {
    ++at_;
    if (peek(']')) return ++at_, true;
    while (true) {
      if (!value(depth + 1)) return false;
      if (peek(']')) return ++at_, true;
      if (!peek(',')) return false;
      ++at_;
    }
  }

  bool string() {
    ++at_;
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_++]);
      if (c == '"') return true;
      if (c < 0x20) return false;
      if (c != '\\') continue;
      if (at_ >= text_.size()) return false;
      const char escaped = text_[at_++];
      if (escaped == 'u') {
        for (int i = 0; i < 4; ++i) {
          if (at_ >= text_.size() || !is_hex(text_[at_++])) return false;
        }
      } else if (std::string_view("\"\\/bfnrt").find(escaped) == std::string_view::npos) {
        return false;
      }
    }
    return false;
  }

  bool number() {
    if (peek('-')) ++at_;
    if (peek('0')) {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    if (peek('.')) {
      ++at_;
      if (!digits()) return false;
    }
    if (peek('e') || peek('E')) {
      ++at_;
      if (peek('+') || peek('-')) ++at_;
      if (!digits()) return false;
    }
    return true;
  }

  bool digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  bool word(std::string_view expected) {
    if (text_.substr(at_, expected.size()) != expected) return false;
    at_ += expected.size();
    return true;
  }

  bool peek(char c) const { return at_ < text_.size() && text_[at_] == c; }
  static bool is_hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

std::string_view thread_text(std::int32_t length) {
  return {reinterpret_cast<const char*>(cosmetic_text()), static_cast<std::size_t>(length)};
}

// A report call: a well-formed text, which becomes `current`, or a failure that left the
// current text in place.
bool report_ok(std::int32_t length, std::string& current) {
  if (length < 0) {
    require(length == BRISKLUME_STATUS_BAD_ARGUMENT || length == BRISKLUME_STATUS_CORE_FAILURE);
    require(cosmetic_error_len() > 0);
    require(thread_text(static_cast<std::int32_t>(current.size())) == current);
    return false;
  }
  current.assign(thread_text(length));
  require(JsonCheck(current).whole());
  return true;
}

void put(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i));
}

// The files as a stored zip archive: local headers with their data, then the directory.
std::string stored_zip(std::string_view text) {
  std::string archive;
  std::string directory;
  std::uint16_t count = 0;
  for (const brisklume::fuzzing::MarkedFile& file : brisklume::fuzzing::split_marked_files(text)) {
    if (count == 0xFFFF) break;
    const std::string_view name = file.name;
    const std::string_view data = file.contents;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    const auto offset = static_cast<std::uint32_t>(archive.size());
    put(archive, 0x04034b50u, 4);
    put(archive, 20, 2);
    put(archive, 0, 4);  // flags, stored
    put(archive, 0, 4);  // time and date
    put(archive, crc, 4);
    put(archive, static_cast<std::uint32_t>(data.size()), 4);
    put(archive, static_cast<std::uint32_t>(data.size()), 4);
    put(archive, static_cast<std::uint32_t>(name.size()), 2);
    put(archive, 0, 2);
    archive += name;
    archive += data;
    put(directory, 0x02014b50u, 4);
    put(directory, 20, 2);
    put(directory, 20, 2);
    put(directory, 0, 4);
    put(directory, 0, 4);
    put(directory, crc, 4);
    put(directory, static_cast<std::uint32_t>(data.size()), 4);
    put(directory, static_cast<std::uint32_t>(data.size()), 4);
    put(directory, static_cast<std::uint32_t>(name.size()), 2);
    put(directory, 0, 4);  // extra, comment
    put(directory, 0, 4);  // disk, internal attributes
    put(directory, 0, 4);  // external attributes
    put(directory, offset, 4);
    directory += name;
    ++count;
  }
  const auto at = static_cast<std::uint32_t>(archive.size());
  archive += directory;
  put(archive, 0x06054b50u, 4);
  put(archive, 0, 4);
  put(archive, count, 2);
  put(archive, count, 2);
  put(archive, static_cast<std::uint32_t>(directory.size()), 4);
  put(archive, at, 4);
  put(archive, 0, 2);
  return archive;
}

// The key and the painting of one request; both check the same things, so they agree.
void try_texture(BrisklumeCosmeticAsset* asset, std::uint32_t texture, std::uint64_t& seed) {
  const std::uint64_t draw = brisklume::splitmix64_next(seed);
  const std::int32_t colorway = static_cast<std::int32_t>(draw % kColorwayChoices) - 2;
  const std::size_t pairs = (draw >> 8) % (kMostPairs + 1);
  std::vector<std::uint32_t> slots;
  std::vector<std::uint32_t> rgb;
  for (std::size_t i = 0; i < pairs; ++i) {
    const std::uint64_t pair = brisklume::splitmix64_next(seed);
    slots.push_back(static_cast<std::uint32_t>(pair % 260));
    rgb.push_back(static_cast<std::uint32_t>(pair >> 32));
  }
  const auto count = static_cast<std::uint32_t>(pairs);
  std::uint64_t key = 0;
  const std::int32_t keyed =
      cosmetic_texture_key(asset, texture, colorway, slots.data(), rgb.data(), count, &key);
  const std::int32_t length = cosmetic_resolve_texture(asset, texture, colorway, slots.data(),
                                                       rgb.data(), count, nullptr, 0);
  require((keyed == 0) == (length >= 0));
  if (length <= 0) return;
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(length));
  const std::int32_t painted =
      cosmetic_resolve_texture(asset, texture, colorway, slots.data(), rgb.data(), count,
                               rgba.data(), static_cast<std::uint32_t>(rgba.size()));
  require(painted == length);
}

void check_asset(BrisklumeCosmeticAsset* asset, std::uint64_t seed) {
  // A known text to start from: every failure below must leave the latest success in place.
  std::string current;
  require(report_ok(cosmetic_constants_json(), current));
  const std::uint32_t status = cosmetic_asset_status(asset);
  const bool loaded =
      status == BRISKLUME_ASSET_STATUS_ASSET || status == BRISKLUME_ASSET_STATUS_DRAFT;
  require(report_ok(cosmetic_asset_meta_json(asset), current) == loaded);
  require(report_ok(cosmetic_asset_analyze_json(asset), current) == loaded);
  require(report_ok(cosmetic_asset_issues_json(asset), current));
  const std::int32_t textures = cosmetic_texture_count(asset);
  require((textures >= 0) == loaded);
  // One texture index past the list, to reach its refusal.
  for (std::int32_t texture = 0; texture <= std::min(textures, kMostTextures); ++texture) {
    for (int request = 0; request < kRequestsPerTexture; ++request) {
      try_texture(asset, static_cast<std::uint32_t>(texture), seed);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const bool named = brisklume::fuzzing::holds_marked_files(text);
  const std::string archive = named ? stored_zip(text) : std::string(text);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(archive.data());
  const auto length = static_cast<std::uint32_t>(archive.size());
  const std::uint64_t identity = cosmetic_bundle_identity(bytes, length);
  for (const std::uint32_t mode : {BRISKLUME_PARSE_ERRORS_ONLY, BRISKLUME_PARSE_KEEP_ALL}) {
    BrisklumeCosmeticAsset* asset =
        cosmetic_parse(bytes, length, mode, reinterpret_cast<const std::uint8_t*>(kGranted.data()),
                       static_cast<std::uint32_t>(kGranted.size()), identity);
    if (asset == nullptr) {
      require(cosmetic_error_len() > 0);
      continue;
    }
    check_asset(asset, identity);
    cosmetic_asset_free(asset);
  }
  // The names of the bundle's files (or its raw text) as a loose bundle's name list.
  std::int32_t controllers[4] = {-1, -1, -1, -1};
  const std::int32_t found =
      bundle_controllers(data, static_cast<std::uint32_t>(size), controllers, 4);
  require(found >= 0);
  for (std::uint32_t part = 0; part < 4; ++part) {
    require(bundle_part(data, static_cast<std::uint32_t>(size), part) >= -1);
  }
  const std::int32_t constants = cosmetic_constants_json();
  require(constants > 0 && JsonCheck(thread_text(constants)).whole());
  return 0;
}
