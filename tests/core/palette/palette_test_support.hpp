#pragma once
// Reads a palettes.json text the way a bundle load does: from a zip archive built in memory,
// through the container, into a PaletteSet.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "container/container_open.hpp"
#include "core/container/test_support.hpp"
#include "core/container/zip_builder.hpp"
#include "palette/palettes_file.hpp"

namespace brisklume::testing {

struct PaletteRead {
  bool result = false;
  PaletteSet palettes;
  std::vector<Issue> issues;
};

// `json` absent: the bundle has no palettes.json. `palettes` is what the set holds beforehand.
inline PaletteRead read_palettes(const std::optional<std::string>& json, bool keep_all = true,
                                 PaletteSet palettes = {}) {
  ZipArchiveSpec spec;
  spec.entries.push_back(
      {.name = "manifest.json", .data = R"({"format":1,"kind":"item","id":"wing"})"});
  if (json) spec.entries.push_back({.name = "palettes.json", .data = *json});
  const std::vector<std::uint8_t> archive = build_zip(spec);
  const std::vector<std::string> no_capabilities;
  const ContainerOptions options{std::nullopt, 8u << 20, 16u << 20, 64, no_capabilities, keep_all};
  OpenedContainer opened = open_container_bytes(archive, options);
  PaletteRead out;
  out.palettes = std::move(palettes);
  auto* bundle = std::get_if<WithManifest>(&opened);
  if (!bundle) {
    ADD_FAILURE() << "the bundle did not open";
    return out;
  }
  out.result = read_palettes_file(bundle->container, out.palettes);
  out.issues = bundle->container.report.take_issues().kept;
  return out;
}

}  // namespace brisklume::testing
