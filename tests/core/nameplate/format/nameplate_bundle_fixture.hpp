#pragma once
// A whole nameplate bundle built in memory and read through read_nameplate_manifest, in either
// report mode. Shared by the tests and the fuzz target: no GoogleTest here.
//
//   NameplateRead read(R"("fps":12,"loop":60)", {{"palettes.json", kOneSlotPalettes}}, true);
//   if (read.bundle) ... read.context.report().issues() ...
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "nameplate/format/nameplate_manifest.hpp"

namespace brisklume::testing {

inline const std::string kOneSlotPalettes = R"({"slots":[{"id":"primary","ramp":["#102030"]}]})";

// The bytes of a nameplate bundle whose manifest holds `members` besides format, kind and id,
// with `files` (name, contents) beside it.
inline std::vector<std::uint8_t> nameplate_zip(
    const std::string& members, const std::vector<std::pair<std::string, std::string>>& files) {
  std::string manifest = R"({"format":1,"kind":"nameplate","id":"plate","requires":["nameplate"])";
  if (!members.empty()) manifest += "," + members;
  ZipArchiveSpec spec{.entries = {{.name = "manifest.json", .data = manifest + "}"}}};
  for (const auto& [name, data] : files) spec.entries.push_back({.name = name, .data = data});
  return build_zip(spec);
}

// The context refers to the container: the reading stays where it was made.
struct NameplateRead {
  NameplateRead(const std::string& members,
                const std::vector<std::pair<std::string, std::string>>& files, bool keep_all)
      : archive(nameplate_zip(members, files)),
        container(open_nameplate_manifest(archive, keep_all)),
        context(new_nameplate_context(container)),
        bundle(read_nameplate_manifest(context)) {}
  NameplateRead(const NameplateRead&) = delete;
  NameplateRead& operator=(const NameplateRead&) = delete;

  std::vector<std::uint8_t> archive;
  ManifestContainer container;
  NameplateLoadContext context;
  std::shared_ptr<const NameplateBundle> bundle;
};

}  // namespace brisklume::testing
