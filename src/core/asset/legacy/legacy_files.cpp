/*
 * Holds the small steps that the pet and emote conversions share: JSON parsing, ids, number text
 * and the first members of a manifest. Entries are first filtered and sorted as pointers, so later
 * picks depend on names and not on the order in the archive. Both id functions go through one
 * routine and differ only in the fallback word. Failures come back as empty results, with no issue
 * reported to the caller.
 */
#include "asset/legacy/legacy_files.hpp"

#include <algorithm>
#include <limits>
#include <utility>

#include "container/entry_classification.hpp"
#include "issues/issue_report.hpp"
#include "json/json_limited.hpp"
#include "util/ascii.hpp"
#include "util/float_text.hpp"
#include "util/utf8.hpp"

namespace brisklume {
namespace {

constexpr std::size_t kLegacyIdLength = 64;
constexpr std::string_view kAnimationsKey = "animations";

// The limit counts output characters, and each step adds exactly one ASCII character, so an id is
// at most 64 bytes long. "Café-2" becomes "caf__2": one "_" for the two-byte "é" and one for "-".
std::string legacy_id(std::string_view name, std::string_view fallback) {
  std::string id;
  std::size_t pos = 0;
  while (pos < name.size() && id.size() < kLegacyIdLength) {
    const char c = name[pos];
    if (ascii_is_letter(c) || ascii_is_digit(c)) {
      id += ascii_lower(c);
      ++pos;
      continue;
    }
    id += '_';
    // One "_" per character: a whole UTF-8 sequence, or one byte that does not start one.
    std::size_t next = pos;
    if (!decode_utf8(name, next)) next = pos + 1;
    pos = next;
  }
  return id.empty() ? std::string(fallback) : id;
}

std::optional<double> non_finite_word(std::string_view word) {
  const std::string lowered = ascii_lower(word);
  if (lowered == "inf" || lowered == "infinity") return std::numeric_limits<double>::infinity();
  if (lowered == "nan") return std::numeric_limits<double>::quiet_NaN();
  return std::nullopt;
}

}  // namespace

std::string_view bytes_text(std::span<const std::uint8_t> bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::optional<JsonDocument> parse_legacy_json(const NamedFile& file) {
  IssueReport scratch(false);
  return parse_json_limited(bytes_text(file.bytes), file.name, scratch);
}

// The keys are copied into strings, so the names stay valid after the document is gone.
std::vector<std::string> animation_names(const JsonDocument& document) {
  std::vector<std::string> names;
  const JsonValue root = document.root();
  if (!root.is_object()) return names;
  const std::optional<JsonValue> animations = root.find(kAnimationsKey);
  if (!animations || !animations->is_object()) return names;
  for (const JsonMember member : animations->members()) names.emplace_back(member.key);
  return names;
}

NamedFile text_file(std::string_view name, std::string text) {
  return NamedFile{.name = std::string(name), .bytes = {text.begin(), text.end()}};
}

JsonNode legacy_manifest(std::string_view kind, std::string_view id) {
  JsonNode manifest = JsonNode::object();
  manifest.add("format", JsonNode::number(1));
  manifest.add("kind", JsonNode::string(kind));
  manifest.add("id", JsonNode::string(id));
  return manifest;
}

// The pointers lead into `entries`, which must outlive the result. The stable sort keeps entries
// of equal name in their bundle order.
std::vector<const NamedFile*> sorted_without_resource_forks(std::span<const NamedFile> entries) {
  std::vector<const NamedFile*> sorted;
  for (const NamedFile& entry : entries) {
    if (!is_resource_fork_name(entry.name)) sorted.push_back(&entry);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const NamedFile* a, const NamedFile* b) { return a->name < b->name; });
  return sorted;
}

std::string legacy_pet_id(std::string_view name) {
  return legacy_id(name, "pet");
}

std::string legacy_emote_id(std::string_view name) {
  return legacy_id(name, "emote");
}

// The sign is stripped only to recognise the special words, so "-Infinity" gives negative
// infinity. Ordinary numbers are parsed from the untouched text, sign included.
std::optional<double> parse_legacy_number(std::string_view text) {
  std::string_view word = text;
  const bool negative = word.starts_with('-');
  if (negative || word.starts_with('+')) word.remove_prefix(1);
  if (const std::optional<double> special = non_finite_word(word)) {
    return negative ? -*special : *special;
  }
  return parse_decimal(text);
}

}  // namespace brisklume
