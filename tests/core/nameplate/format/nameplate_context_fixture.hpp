#pragma once
// A nameplate load context over a bundle holding only its manifest, made by hand for the format
// readers, in either report mode. Shared by the tests and the fuzz target: no GoogleTest here.
//
//   NameplateContextFixture fixture(/*keep_all=*/true, {"speed", "hue"});
//   compile_param_expr(fixture.context, "q.frame", ProgramKind::number_expr, location);
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "../../container/zip_builder.hpp"  // relative: the fuzz targets include it too
#include "container/container_open.hpp"
#include "nameplate/format/load_context.hpp"

namespace brisklume::testing {

inline ManifestContainer open_nameplate_manifest(const std::vector<std::uint8_t>& archive,
                                                 bool keep_all) {
  static const std::vector<std::string> kOffered = {"nameplate"};
  OpenedContainer opened = open_container_bytes(archive, ContainerOptions{
                                                             .per_file_limit = std::nullopt,
                                                             .download_limit = 1u << 20,
                                                             .unpacked_limit = 1u << 20,
                                                             .max_entries = 8,
                                                             .offered_capabilities = kOffered,
                                                             .keep_all = keep_all,
                                                         });
  if (!std::holds_alternative<WithManifest>(opened)) throw std::runtime_error("not a manifest");
  return std::move(std::get<WithManifest>(opened).container);
}

// The context refers to the container: the fixture stays where it was made.
struct NameplateContextFixture {
  NameplateContextFixture(bool keep_all, const std::vector<std::string>& param_names = {})
      : archive(build_zip(ZipArchiveSpec{
            .entries = {{.name = "manifest.json",
                         .data = R"({"format":1,"kind":"nameplate","id":"plate"})"}}})),
        container(open_nameplate_manifest(archive, keep_all)),
        context(new_nameplate_context(container)) {
    for (const std::string& name : param_names) context.params.push_back({name, 0.0, 0.0, 1.0});
  }
  NameplateContextFixture(const NameplateContextFixture&) = delete;
  NameplateContextFixture& operator=(const NameplateContextFixture&) = delete;

  std::vector<std::uint8_t> archive;
  ManifestContainer container;
  NameplateLoadContext context;
};

}  // namespace brisklume::testing
