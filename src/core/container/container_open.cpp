/*
 * Turns raw bytes or a list of named files into an opened container: one with a manifest, a set of
 * loose files, a manifest this reader cannot serve, or a failure with its issues. Zip bytes and
 * named files both become an entry source, which open_listed lists and routes by whether a root
 * manifest exists; other bytes become a single loose file at once. The report travels inside
 * ListedContainer and ends up either in the failure or in the manifest container. Size limits come
 * from the options until a manifest has named its kind, whose own limits then take over.
 */
#include "container/container_open.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "container/bundle_names.hpp"
#include "issues/issue_location.hpp"
#include "json/json_limited.hpp"
#include "util/fault.hpp"
#include "util/keyed_hash.hpp"

namespace brisklume {
namespace {

constexpr std::uint64_t kSupportedFormat = 1;

// Issue details are doubles, which hold integers exactly up to 2^53.
double as_detail(std::uint64_t value) {
  return static_cast<double>(value);
}

// Empties the report into the result, so this has to be the last use of the report on a failing
// path.
OpenFailed fail(IssueReport& report) {
  return OpenFailed{report.take_issues()};
}

// The path is empty because the issue concerns the input as a whole, not one entry.
void push_download_too_large(IssueReport& report, std::uint64_t bytes, std::uint64_t limit) {
  push_issue(report, with_value_detail(with_value_detail(new_issue(IssueCode::download_too_large,
                                                                   Severity::error, ""),
                                                         "bytes", as_detail(bytes)),
                                       "limit", as_detail(limit)));
}

void push_too_many_entries(IssueReport& report, std::size_t entries, std::uint32_t limit) {
  push_issue(report, with_value_detail(with_value_detail(new_issue(IssueCode::too_many_entries,
                                                                   Severity::error, ""),
                                                         "entries", as_detail(entries)),
                                       "limit", as_detail(limit)));
}

// Issues about one entry carry its (sanitised) name as the path and as the "file" detail.
void push_entry_issue(IssueReport& report, IssueCode code, std::string_view name) {
  push_issue(report,
             with_name_detail(new_issue(code, Severity::error, sanitize_text(name)), "file", name));
}

// Writes the path as given, unlike push_entry_issue; a caller with an entry name has to sanitise
// it first.
void push_size_issue(IssueReport& report, IssueCode code, std::string_view path,
                     std::uint64_t limit) {
  push_issue(report, with_value_detail(new_issue(code, Severity::error, std::string(path)), "limit",
                                       as_detail(limit)));
}

std::string manifest_path(std::string_view key) {
  return path_text(child_location(IssueLocation{std::string(kManifestFileName), ""}, key));
}

// A view without a copy: the vector must stay alive and unchanged while the text is in use.
std::string_view text_of(const std::vector<std::uint8_t>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

OpenedContainer open_listed(bool from_bytes, std::uint64_t input_length, EntrySource source,
                            const ContainerOptions& options, IssueReport report) {
  std::vector<ContainerEntry> entries = list_entries(source);
  // The full entry name is compared, so a manifest.json inside a folder does not count and the
  // container is then treated as loose files.
  const auto manifest = std::find_if(entries.begin(), entries.end(), [](const ContainerEntry& e) {
    return !e.is_dir && e.name == kManifestFileName;
  });
  const bool with_manifest = manifest != entries.end();
  // Taken before the entries are moved, since the iterator must be measured against the vector it
  // came from. Without a manifest it equals the entry count and is not used.
  const auto index = static_cast<std::size_t>(manifest - entries.begin());
  ListedContainer listed{.from_bytes = from_bytes,
                         .input_length = input_length,
                         .source = std::move(source),
                         .entries = std::move(entries),
                         .report = std::move(report)};
  if (with_manifest) {
    return open_manifest_container(std::move(listed), index, options.offered_capabilities);
  }
  return open_loose_container(std::move(listed), options);
}

// "format": acceptable only as the integer 1; 2 and above ask for a newer reader.
struct FormatCheck {
  bool acceptable = false;
  std::optional<std::uint64_t> newer{};
};

// Has three outcomes: 1 is acceptable; 2 comes back in newer without an issue, because the bundle
// may be fine for another reader; 0, 1.5 or "1" gives format_invalid, with the value as a detail
// when it is a number.
FormatCheck check_format(JsonValue root, IssueReport& report) {
  const std::string path = manifest_path("format");
  const auto value = root.find("format");
  if (!value) {
    push_issue(report, new_issue(IssueCode::format_missing, Severity::error, path));
    return {};
  }
  if (const auto number = value->u64_value()) {
    if (*number == kSupportedFormat) return {.acceptable = true};
    if (*number > kSupportedFormat) return {.newer = *number};
  }
  Issue issue = new_issue(IssueCode::format_invalid, Severity::error, path);
  if (const auto number = value->number_value()) {
    issue = with_value_detail(std::move(issue), "format", *number);
  }
  push_issue(report, std::move(issue));
  return {};
}

// "requires": absent, or an array of strings.
std::optional<std::vector<std::string>> check_requires(JsonValue root, IssueReport& report) {
  const auto value = root.find("requires");
  // An absent key gives an empty list, which differs from nothing: nothing means the member was
  // malformed and an issue has been pushed.
  if (!value) return std::vector<std::string>{};
  if (value->is_array()) {
    std::vector<std::string> names;
    bool all_strings = true;
    for (const JsonValue element : value->elements()) {
      const auto text = element.string_value();
      if (!text) {
        all_strings = false;
        break;
      }
      names.emplace_back(*text);
    }
    // The flag is needed because the break leaves just the loop; a single non-string element
    // rejects the whole member with one issue.
    if (all_strings) return names;
  }
  push_issue(report,
             new_issue(IssueCode::requires_invalid, Severity::error, manifest_path("requires")));
  return std::nullopt;
}

// A kind that is not a string and a word that is not known share kind_unknown; the word is
// attached as a detail when there is one.
std::optional<BundleKind> check_kind(JsonValue root, IssueReport& report) {
  const std::string path = manifest_path("kind");
  const auto value = root.find("kind");
  if (!value) {
    push_issue(report, new_issue(IssueCode::kind_missing, Severity::error, path));
    return std::nullopt;
  }
  const auto text = value->string_value();
  if (text) {
    if (const auto kind = bundle_kind_from_word(*text)) return kind;
  }
  Issue issue = new_issue(IssueCode::kind_unknown, Severity::error, path);
  if (text) issue = with_name_detail(std::move(issue), "kind", *text);
  push_issue(report, std::move(issue));
  return std::nullopt;
}

// An unusable id gives an empty string along with its issue, and the caller does not stop for it,
// so an opened container can carry an empty id and the error in its report.
std::string check_id(JsonValue root, IssueReport& report) {
  const std::string path = manifest_path("id");
  const auto value = root.find("id");
  if (!value) {
    push_issue(report, new_issue(IssueCode::id_missing, Severity::error, path));
    return {};
  }
  const auto text = value->string_value();
  if (text && is_valid_bundle_id(*text)) return std::string(*text);
  Issue issue = new_issue(IssueCode::id_invalid, Severity::error, path);
  if (text) issue = with_name_detail(std::move(issue), "id", *text);
  push_issue(report, std::move(issue));
  return {};
}

}  // namespace

OpenedContainer open_container_bytes(std::span<const std::uint8_t> input,
                                     const ContainerOptions& options) {
  IssueReport report(options.keep_all);
  const std::uint64_t length = input.size();
  // The first two bytes alone decide: input starting with "PK" that does not parse as a zip fails
  // as zip_invalid and is not retried as a single file.
  if (input.size() >= 2 && input[0] == 'P' && input[1] == 'K') {
    // This is a first, loose bound. Whether the zip has a manifest, and of which kind, is not yet
    // known, so a zip above download_limit but within the floor passes here and is measured again
    // by open_manifest_container or open_loose_container. Testing before the directory is read
    // spares the work on oversized input.
    const std::uint64_t limit = std::max(options.download_limit, kZipDownloadFloor);
    if (length > limit) {
      push_download_too_large(report, length, limit);
      return fail(report);
    }
    auto directory = read_zip_directory(input);
    if (!directory) {
      push_issue(report, new_issue(IssueCode::zip_invalid, Severity::error, ""));
      return fail(report);
    }
    return open_listed(true, length, EntrySource{std::move(*directory)}, options,
                       std::move(report));
  }
  if (length > options.download_limit) {
    push_download_too_large(report, length, options.download_limit);
    return fail(report);
  }
  LooseFiles loose;
  // The bytes are copied so that the result owns them and does not depend on the caller's span.
  loose.files.push_back(NamedFile{std::string(kSingleFileName),
                                  std::vector<std::uint8_t>(input.begin(), input.end())});
  const std::string names[] = {std::string(kSingleFileName)};
  loose.parts = classify_bundle_entries(names);
  return loose;
}

OpenedContainer open_named_files(std::span<const NamedFile> files,
                                 const ContainerOptions& options) {
  IssueReport report(options.keep_all);
  // Holds pointers to the caller's files, and the source moves on into a container with a
  // manifest, so the files must stay in place for as long as that container is read.
  NamedFileSource source;
  std::unordered_map<std::string_view, std::size_t, KeyedTextHash> position;
  for (const NamedFile& file : files) {
    // Given files a, b, a, the source ends up with two entries: the second a in place 0 and b in
    // place 1.
    const auto [at, added] = position.try_emplace(file.name, source.files.size());
    if (added) {
      source.files.push_back(&file);
    } else {
      source.files[at->second] = &file;  // the last file of a name wins, at the first's place
    }
  }
  // With from_bytes false the download limits are skipped, so the length of 0 is never compared.
  return open_listed(false, 0, EntrySource{std::move(source)}, options, std::move(report));
}

OpenedContainer open_manifest_container(ListedContainer listed, std::size_t manifest_index,
                                        std::span<const std::string> offered_capabilities) {
  IssueReport& report = listed.report;
  const std::vector<ContainerEntry>& entries = listed.entries;
  // The manifest has a fixed size cap here because the limits of its kind cannot be known before
  // it is read. Any read error other than an unreadable entry is thus reported against
  // json_max_bytes.
  auto read =
      read_zip_entry(listed.source, checked_at(entries, manifest_index).index, json_max_bytes);
  if (const auto* error = std::get_if<EntryReadError>(&read)) {
    if (*error == EntryReadError::EntryUnreadable) {
      push_entry_issue(report, IssueCode::entry_unreadable, kManifestFileName);
    } else {
      push_size_issue(report, IssueCode::json_too_large, kManifestFileName, json_max_bytes);
    }
    return fail(report);
  }
  const auto& manifest_bytes = std::get<std::vector<std::uint8_t>>(read);

  auto document = parse_json_limited(text_of(manifest_bytes), kManifestFileName, report);
  if (!document) return fail(report);
  const JsonValue root = document->root();
  if (!root.is_object()) {
    push_issue(report, new_issue(IssueCode::manifest_not_object, Severity::error,
                                 std::string(kManifestFileName)));
    return fail(report);
  }

  const FormatCheck format = check_format(root, report);
  // Comes before the other members are checked: they may follow different rules in a newer format,
  // so judging them here could produce misleading errors.
  if (format.newer) {
    OpenedContainer newer(std::in_place_type<UnsupportedManifest>);
    std::get<UnsupportedManifest>(newer).reason = UnsupportedFormat{*format.newer};
    return newer;
  }
  auto required = check_requires(root, report);
  // Capabilities are compared just when format and "requires" are both sound; otherwise the
  // manifest is reported as faulty, not as unsupported. With "a" offered and "a", "b" required,
  // the result names "b".
  if (format.acceptable && required && !required->empty()) {
    MissingCapabilities missing;
    for (const std::string& name : *required) {
      if (std::find(offered_capabilities.begin(), offered_capabilities.end(), name) ==
          offered_capabilities.end()) {
        missing.names.push_back(sanitize_text(name));
      }
    }
    if (!missing.names.empty()) return UnsupportedManifest{std::move(missing)};
  }
  // Kind and id are checked even after a bad format or "requires", so that one pass can gather the
  // issues of all four members before the failure is returned.
  const auto kind = check_kind(root, report);
  std::string id = check_id(root, report);
  if (!format.acceptable || !required || !kind) return fail(report);

  const ContainerLimits limits = container_limits(*kind);
  // Directory entries count towards this limit as well, and a count equal to the limit is still
  // accepted.
  const bool too_many = entries.size() > limits.max_entries;
  if (listed.from_bytes && listed.input_length > limits.download_limit) {
    push_download_too_large(report, listed.input_length, limits.download_limit);
    // Both limits are reported when both are broken, since neither check depends on the other.
    if (too_many) push_too_many_entries(report, entries.size(), limits.max_entries);
    return fail(report);
  }
  if (too_many) {
    push_too_many_entries(report, entries.size(), limits.max_entries);
    return fail(report);
  }
  // Unlike in a loose container, an unsafe name does not stop the opening: the error stays in the
  // report and the remaining entries can still be read.
  for (const ContainerEntry& entry : entries) {
    if (!entry.is_dir && !entry.safe) {
      push_entry_issue(report, IssueCode::unsafe_entry_name, entry.name);
    }
  }
  // The move empties the vector that the entries reference names, so nothing below may use that
  // reference. The order of entries is kept, which is why manifest_index still fits.
  ContainerReadState read_state(std::move(listed.entries));
  // Without the mark, closing the container would warn that the manifest is unreferenced; the
  // charge makes its bytes count towards the unpacked budget like those of other files.
  read_state.mark_used(manifest_index);
  read_state.charge(manifest_index, manifest_bytes.size());
  return WithManifest{ManifestContainer{
      .limits = limits,
      .id = std::move(id),
      .required_capabilities = std::move(*required),
      .manifest = std::move(*document),
      .report = std::move(report),
      .source = std::move(listed.source),
      .read_state = std::move(read_state),
      .kind = *kind,
  }};
}

OpenedContainer open_loose_container(ListedContainer listed, const ContainerOptions& options) {
  IssueReport& report = listed.report;
  const std::vector<ContainerEntry>& entries = listed.entries;
  if (listed.from_bytes && listed.input_length > options.download_limit) {
    push_download_too_large(report, listed.input_length, options.download_limit);
    return fail(report);
  }
  if (entries.size() > options.max_entries) {
    push_too_many_entries(report, entries.size(), options.max_entries);
    return fail(report);
  }
  // Without a per-file limit the sentinel stands in for it, so the minimum below falls back to the
  // unpacked remainder and size_code names the unpacked limit.
  const std::uint64_t per_file_limit = options.per_file_limit.value_or(kNoReadLimit);
  const IssueCode size_code =
      per_file_limit != kNoReadLimit ? IssueCode::file_too_large : IssueCode::unpacked_too_large;
  std::uint64_t used = 0;
  LooseFiles loose;
  KeyedTextMap<std::size_t> position;
  for (const ContainerEntry& entry : entries) {
    if (entry.is_dir) continue;
    auto normalised = sanitize_entry_name(entry.name);
    // One unsafe name fails the whole opening; no partial set of files is returned.
    if (!normalised) {
      push_entry_issue(report, IssueCode::unsafe_entry_name, entry.name);
      return fail(report);
    }
    // The comparison keeps the unsigned subtraction from wrapping once the limit is used up.
    const std::uint64_t remaining =
        options.unpacked_limit > used ? options.unpacked_limit - used : 0;
    auto read = read_zip_entry(listed.source, entry.index, std::min(remaining, per_file_limit));
    if (const auto* error = std::get_if<EntryReadError>(&read)) {
      if (*error == EntryReadError::EntryUnreadable) {
        // From here on issues carry the normalised name, which is also the name the file will have
        // in the result.
        push_entry_issue(report, IssueCode::entry_unreadable, *normalised);
      } else if (remaining < per_file_limit) {
        // The smaller bound gets the blame. With an unpacked limit of 100 and a per-file limit of
        // 60: after 70 bytes the remainder is 30, so a larger file reports unpacked_too_large with
        // 100; after 20 bytes the remainder is 80, so a file over 60 reports file_too_large with
        // 60.
        push_size_issue(report, IssueCode::unpacked_too_large, sanitize_text(*normalised),
                        options.unpacked_limit);
      } else {
        push_size_issue(
            report, size_code, sanitize_text(*normalised),
            size_code == IssueCode::file_too_large ? per_file_limit : options.unpacked_limit);
      }
      return fail(report);
    }
    auto& bytes = std::get<std::vector<std::uint8_t>>(read);
    // Charged before the duplicate test, so the bytes of a file that is later replaced still count
    // against the unpacked limit.
    used += bytes.size();
    // Different entry names can normalise to the same one. The later bytes then replace the
    // earlier ones in the first file's place, as with the duplicates in open_named_files.
    const auto [at, added] = position.try_emplace(*normalised, loose.files.size());
    if (added) {
      loose.files.push_back(NamedFile{std::move(*normalised), std::move(bytes)});
    } else {
      loose.files[at->second].bytes = std::move(bytes);
    }
  }
  // Collected after the loop so that the names are distinct and run in the order of loose.files:
  // name i belongs to file i.
  std::vector<std::string> names;
  names.reserve(loose.files.size());
  for (const NamedFile& file : loose.files) names.push_back(file.name);
  loose.parts = classify_bundle_entries(names);
  return loose;
}

}  // namespace brisklume
