// Any bytes opened as a bundle container, then every listed entry read the way readers read
// them: no crash, no read out of bounds, and memory bounded by the declared entry sizes.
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
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view piece = name.substr(start, end - start);
    require(!piece.empty() && piece != "." && piece != "..");
    start = end + 1;
  }
}

void read_every_entry(ManifestContainer& container) {
  std::vector<std::string> names;
  for (const ContainerEntry& entry : container.entries) names.push_back(entry.name);
  for (const std::string& name : names) {
    const bool is_json = name.ends_with(".json");
    const auto bytes = read_bundle_file(container, name, "manifest.json#files", is_json);
    if (bytes && is_json) require(bytes->size() <= json_max_bytes);
  }
  require(container.unpacked_used <= container.limits.unpacked_limit + json_max_bytes);
  for (const Issue& issue : close_load_context(std::move(container))) {
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
}

void read_directly(std::span<const std::uint8_t> input) {
  auto directory = read_zip_directory(input);
  if (!directory) return;
  const EntrySource source{std::move(*directory)};
  for (const ContainerEntry& entry : list_entries(source)) {
    require(is_valid_utf8(entry.name));
    if (const auto normalised = sanitize_entry_name(entry.name)) require_normalised(*normalised);
    const auto read = read_zip_entry(source, entry.index, kDirectReadLimit);
    if (const auto* bytes = std::get_if<std::vector<std::uint8_t>>(&read)) {
      require(bytes->size() <= kDirectReadLimit);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  static const std::vector<std::string> offered = {"particles"};
  const ContainerOptions options{std::nullopt, 8u << 20, 16u << 20, 64, offered, true};
  OpenedContainer opened = open_container_bytes(input, options);
  if (auto* bundle = std::get_if<WithManifest>(&opened)) {
    read_every_entry(bundle->container);
  } else if (const auto* loose = std::get_if<LooseFiles>(&opened)) {
    for (const NamedFile& file : loose->files) require_normalised(file.name);
  } else if (const auto* failed = std::get_if<OpenFailed>(&opened)) {
    require(!failed->issues.empty());
  }
  read_directly(input);
  return 0;
}
