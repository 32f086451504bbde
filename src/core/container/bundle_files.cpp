/*
 * Turns the file names given by a bundle's documents into bytes, within the container's limits,
 * and keeps account of which entries were asked for. A read tests the name, looks up the entry,
 * marks it used, then unpacks it under the tightest limit that applies and charges its size to the
 * budget. The issues and the read state live in the ManifestContainer handed from call to call.
 * Closing therefore comes last: it consumes the container and goes by the marks the reads have
 * left.
 */
#include "container/bundle_files.hpp"

#include <algorithm>
#include <array>

#include "container/bundle_names.hpp"
#include "json/json_limited.hpp"
#include "json/json_members.hpp"
#include "util/control_characters.hpp"
#include "util/path_pieces.hpp"
#include "util/utf8.hpp"

namespace brisklume {
namespace {

// The keys that opening the container interprets itself; a reader passes just the keys of its own
// kind on top of these.
constexpr std::array<std::string_view, 4> kHeaderKeys = {"format", "kind", "id", "requires"};

// A name a reader may ask for: UTF-8, relative, "/"-separated, no empty, "." or ".." pieces, and
// none of the characters that zip tools or file systems treat specially.
bool is_bad_request_name(std::string_view name) {
  // Pieces are tested one by one and nothing is resolved, so "a/../b" is refused even though it
  // would stay inside the bundle.
  for (const std::string_view piece : split_path_pieces(name)) {
    if (piece.empty() || piece == "." || piece == "..") return true;
  }
  std::size_t pos = 0;
  // decode_utf8 moves pos past the character it read, which is what ends this loop; a malformed
  // sequence yields nothing and refuses the name.
  while (pos < name.size()) {
    const auto c = decode_utf8(name, pos);
    if (!c || is_control_character(*c) || *c == ':' || *c == '\\') return true;
  }
  return false;
}

void push_file_issue(IssueReport& report, IssueCode code, std::string_view path,
                     std::string_view name) {
  push_issue(report,
             with_name_detail(new_issue(code, Severity::error, std::string(path)), "file", name));
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_bundle_file(ManifestContainer& container,
                                                          std::string_view name,
                                                          std::string_view location, bool is_json) {
  IssueReport& report = container.report;
  if (is_bad_request_name(name)) {
    push_file_issue(report, IssueCode::bad_path, location, name);
    return std::nullopt;
  }
  ContainerReadState& state = container.read_state;
  const auto entries = state.entries();
  // The comparison is exact, without case folding or path normalising, and a directory entry never
  // matches.
  const auto found = std::find_if(entries.begin(), entries.end(), [name](const ContainerEntry& e) {
    return !e.is_dir && e.name == name;
  });
  if (found == entries.end()) {
    push_file_issue(report, IssueCode::missing_file, location, name);
    return std::nullopt;
  }
  const ContainerEntry& entry = *found;
  const auto position = static_cast<std::size_t>(found - entries.begin());
  // The file was asked for even when the budget no longer lets it be read: it must not be
  // reported as unreferenced at the end.
  state.mark_used(position);
  if (state.budget_exhausted()) return std::nullopt;

  // An entry charged before reads again whatever is left of the budget.
  const std::uint64_t budget = container.limits.unpacked_limit;
  const std::uint64_t used = state.unpacked_used();
  // The used < budget test keeps the unsigned subtraction from wrapping to a huge allowance.
  const std::uint64_t remaining = entry.counted ? kNoReadLimit : used < budget ? budget - used : 0;
  // cap and code change together, so that code names the limit a failed read has broken. For a
  // non-JSON file with a budget of 100 and a per-file limit of 50: with 90 used, remaining is 10
  // and the code becomes unpacked_too_large; with 20 used, remaining is 80, the read stops at 50
  // and the code is file_too_large.
  std::uint64_t cap = is_json ? json_max_bytes : kNoReadLimit;
  IssueCode code = is_json ? IssueCode::json_too_large : IssueCode::unpacked_too_large;
  if (container.limits.per_file_limit && *container.limits.per_file_limit < cap) {
    cap = *container.limits.per_file_limit;
    code = IssueCode::file_too_large;
  }
  // On a tie the narrower limit keeps its code, so such a failure reports that limit.
  if (remaining < cap) code = IssueCode::unpacked_too_large;

  auto read = read_zip_entry(container.source, entry.index, std::min(remaining, cap));
  if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read)) {
    state.charge(position, bytes->size());
    return std::move(*bytes);
  }
  // Handled before the size codes because an unreadable entry says nothing about the budget, which
  // must stay open for later files.
  if (std::get<EntryReadError>(read) == EntryReadError::EntryUnreadable) {
    push_file_issue(report, IssueCode::entry_unreadable, name, name);
    return std::nullopt;
  }
  if (code == IssueCode::unpacked_too_large) state.exhaust_budget();
  // The issue names the whole budget, not the remainder the read was held to: 100 rather than 10
  // in the case above.
  const std::uint64_t reported = code == IssueCode::unpacked_too_large ? budget : cap;
  push_issue(report, with_value_detail(new_issue(code, Severity::error, std::string(name)), "limit",
                                       static_cast<double>(reported)));
  return std::nullopt;
}

void check_manifest_keys(ManifestContainer& container,
                         std::span<const std::string_view> extra_keys) {
  if (!container.report.keep_all()) return;
  std::vector<std::string_view> allowed(kHeaderKeys.begin(), kHeaderKeys.end());
  allowed.insert(allowed.end(), extra_keys.begin(), extra_keys.end());
  check_unknown_keys(container.report, kManifestFileName, "", container.manifest_object(), allowed);
}

void check_manifest_keys(ManifestContainer& container,
                         std::initializer_list<std::string_view> extra_keys) {
  // Building a span selects the other overload; the list's backing array outlives this call, so
  // the span stays valid throughout.
  check_manifest_keys(container, std::span(extra_keys.begin(), extra_keys.size()));
}

std::optional<std::string> id_file_path(ManifestContainer& container, std::string_view folder,
                                        std::string_view id, std::string_view extension,
                                        std::string_view location) {
  if (!is_valid_bundle_id(id)) {
    push_issue(container.report, with_name_detail(new_issue(IssueCode::id_invalid, Severity::error,
                                                            std::string(location)),
                                                  "id", id));
    return std::nullopt;
  }
  std::string path;
  // The 2 is for the "/" and the ".": "textures", "cap" and "png" need 8 + 3 + 3 + 2 = 16
  // characters for "textures/cap.png".
  path.reserve(folder.size() + id.size() + extension.size() + 2);
  path.append(folder).append("/").append(id).append(".").append(extension);
  return path;
}

IssueList close_load_context(ManifestContainer container) {
  for (const ContainerEntry& entry : container.read_state.entries()) {
    // Opening the container has already reported unsafe names and marked the manifest as used, so
    // neither gets a warning here.
    if (entry.is_dir || !entry.safe || entry.used) continue;
    push_issue(container.report,
               with_name_detail(new_issue(IssueCode::unreferenced_file, Severity::warning,
                                          sanitize_text(entry.name)),
                                "file", entry.name));
  }
  return container.report.take_issues();
}

}  // namespace brisklume
