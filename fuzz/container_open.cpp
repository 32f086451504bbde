// Any bytes opened as a bundle container, then every listed entry read the way readers read
// them: no crash, no read out of bounds, and memory bounded by the declared entry sizes. The
// entries are then handed over again as a host's named files under their stored names, which
// need not be UTF-8. No report may carry text that is not UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "container/bundle_files.hpp"
#include "container/container_open.hpp"
#include "container/zip_reader.hpp"
#include "json/json_limited.hpp"
#include "util/path_pieces.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

// Large enough for every fixture, small enough that a hostile size claim stays cheap.
constexpr std::uint64_t kDirectReadLimit = 1u << 20;

void require(bool condition) {
  if (!condition) std::abort();
}

// A normalised name is relative and "/"-separated, and every piece names something.
void require_normalised(std::string_view name) {
  require(!name.empty() && name.find('\\') == std::string_view::npos);
  for (const std::string_view piece : split_path_pieces(name)) {
    require(!piece.empty() && piece != "." && piece != "..");
  }
}

void require_utf8_report(const std::vector<Issue>& issues) {
  for (const Issue& issue : issues) {
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
}

void read_every_entry(ManifestContainer& container) {
  std::vector<std::string> names;
  for (const ContainerEntry& entry : container.read_state.entries()) names.push_back(entry.name);
  for (const std::string& name : names) {
    const bool is_json = name.ends_with(".json");
    const auto bytes = read_bundle_file(container, name, "manifest.json#files", is_json);
    if (bytes && is_json) require(bytes->size() <= json_max_bytes);
  }
  require(container.read_state.unpacked_used() <= container.limits.unpacked_limit + json_max_bytes);
  require_utf8_report(close_load_context(std::move(container)).kept);
}

void check_opened(OpenedContainer& opened) {
  if (auto* bundle = std::get_if<WithManifest>(&opened)) {
    read_every_entry(bundle->container);
  } else if (const auto* loose = std::get_if<LooseFiles>(&opened)) {
    for (const NamedFile& file : loose->files) require_normalised(file.name);
  } else if (const auto* failed = std::get_if<OpenFailed>(&opened)) {
    require(failed->issues.has_errors());
    require_utf8_report(failed->issues.kept);
  }
}

// Reads every entry straight from the directory, then opens the same entries as named files
// under their stored (undecoded) names.
void read_directly(std::span<const std::uint8_t> input, const ContainerOptions& options) {
  auto directory = read_zip_directory(input);
  if (!directory) return;
  std::vector<NamedFile> files;
  for (const CentralRecord& record : directory->records) {
    files.push_back({std::string(record.raw_name.begin(), record.raw_name.end()), {}});
  }
  const EntrySource source{std::move(*directory)};
  for (const ContainerEntry& entry : list_entries(source)) {
    require(is_valid_utf8(entry.name));
    if (const auto normalised = sanitize_entry_name(entry.name)) require_normalised(*normalised);
    auto read = read_zip_entry(source, entry.index, kDirectReadLimit);
    if (auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read)) {
      require(bytes->size() <= kDirectReadLimit);
      files.at(entry.index).bytes = std::move(*bytes);
    }
  }
  OpenedContainer opened = open_named_files(files, options);
  check_opened(opened);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  static const std::vector<std::string> offered = {"particles"};
  const ContainerOptions options{std::nullopt, 8u << 20, 16u << 20, 64, offered, true};
  OpenedContainer opened = open_container_bytes(input, options);
  check_opened(opened);
  read_directly(input, options);
  return 0;
}
