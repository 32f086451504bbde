// Any bytes after the first as a nameplate bundle, opened, read by read_nameplate_manifest and
// closed as a parse does; the first byte's low bit chooses the report mode. A bundle comes out
// only when the report holds no errors beyond the excused ones, which exist only in full reports;
// it keeps the limits of its fields, and every index it holds points into its own lists (the
// index walk of the whole-bundle tests, whose findings are printed before the abort); the
// context it was read from is left with empty lists. Every issue is valid UTF-8, and a plain
// report holds errors only.
//
// Inputs that hold the marker "\n%%\n" are split at it into files handed over by name (the name
// up to the first newline, the rest the contents), so that mutations reach the manifest and the
// files behind it without a zip checksum in the way; anything else is one byte buffer, normally
// a zip archive. fuzz/seeds/write_nameplate_seeds.cpp writes the seeds in both forms.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "container/bundle_files.hpp"
#include "container/container_open.hpp"
#include "issues/issue_list.hpp"
#include "marked_files.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/nameplate_manifest.hpp"
#include "nameplate/nameplate_limits.hpp"
#include "support/nameplate_index_walk.hpp"
#include "support/nameplate_zip_builder.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

void require(bool condition) {
  if (!condition) std::abort();
}

std::vector<NamedFile> split_files(std::string_view text) {
  std::vector<NamedFile> files;
  for (const fuzzing::MarkedFile& file : fuzzing::split_marked_files(text)) {
    files.push_back({std::string(file.name), {file.contents.begin(), file.contents.end()}});
  }
  return files;
}

void check_issues(const IssueList& issues, bool keep_all) {
  require(issues.kept.size() <= kMaxKeptIssues);
  require(issues.left_out.total() == 0 || issues.kept.size() == kMaxKeptIssues);
  require(keep_all || issues.left_out.errors == issues.left_out.total());
  for (const Issue& issue : issues.kept) {
    require(keep_all || issue.level == Severity::error);
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
}

// The values the bundle computes for itself and the limits of its settings.
void check_bundle(const NameplateBundle& bundle) {
  require(bundle.identity == nameplate_identity(bundle.id));
  require(bundle.fps >= nameplate_fps_min && bundle.fps <= nameplate_fps_max);
  require(bundle.loop_frames >= 1 && bundle.loop_frames <= nameplate_loop_frames);
  require(bundle.layers.size() <= nameplate_layers && bundle.params.size() <= nameplate_params);
  require(std::adjacent_find(bundle.breakpoints.begin(), bundle.breakpoints.end(),
                             [](std::int32_t a, std::int32_t b) { return a >= b; }) ==
          bundle.breakpoints.end());
  require(bundle.record_counts.flag_bits == bundle.layers.size());
  require(bundle.record_counts.one_shots <= 8);
  const std::vector<std::string> faults = testing::nameplate_index_faults(bundle);
  for (const std::string& fault : faults) std::fprintf(stderr, "index walk: %s\n", fault.c_str());
  require(faults.empty());
}

// A built bundle took the context's lists over.
void check_emptied(const NameplateLoadContext& context) {
  require(context.layers.empty() && context.groups.empty() && context.sprites.empty());
  require(context.flags.empty() && context.materials.empty() && context.textures.empty());
  require(context.params.empty() && context.programs.empty());
  require(context.reader.palettes.slots.empty() && context.reader.capabilities.empty());
  require(context.reader.names.count(MolangNameTable::kVariables) == 0);
}

void read_nameplate(ManifestContainer container, bool keep_all) {
  if (container.kind != BundleKind::nameplate) return;
  NameplateLoadContext context = new_nameplate_context(container);
  const std::shared_ptr<const NameplateBundle> bundle = read_nameplate_manifest(context);
  require(keep_all || context.excused_errors == 0);
  if (bundle) {
    require(!has_unexcused_errors(context));
    check_emptied(context);
    check_bundle(*bundle);
  }
  check_issues(close_load_context(std::move(container)), keep_all);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool keep_all = (data[0] & 1) != 0;
  const std::span<const std::uint8_t> bytes(data + 1, size - 1);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const bool named = fuzzing::holds_marked_files(text);
  const std::vector<NamedFile> files = named ? split_files(text) : std::vector<NamedFile>{};
  const ContainerOptions options = testing::nameplate_open_options(keep_all);
  OpenedContainer opened =
      named ? open_named_files(files, options) : open_container_bytes(bytes, options);
  if (auto* with_manifest = std::get_if<WithManifest>(&opened)) {
    read_nameplate(std::move(with_manifest->container), keep_all);
  } else if (const auto* failed = std::get_if<OpenFailed>(&opened)) {
    require(failed->issues.has_errors());
    check_issues(failed->issues, keep_all);
  }
  return 0;
}
