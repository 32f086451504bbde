#pragma once
// Helpers shared by the effects tests: parsed JSON, a bundle holding one particle texture, and
// issue lists compared field by field.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "container/container_open.hpp"
#include "issues/issue.hpp"
#include "json/json_limited.hpp"

#include "core/container/zip_builder.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume::testing {

inline JsonDocument parse_json(std::string_view text) {
  IssueReport report(true);
  std::optional<JsonDocument> document = parse_json_limited(text, "test.json", report);
  if (!document) {
    ADD_FAILURE() << "not JSON: " << text;
    return std::move(*parse_json_limited("null", "test.json", report));
  }
  return std::move(*document);
}

inline std::vector<std::uint8_t> text_bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// An effect bundle whose other files are the given textures (not real PNGs: the particle
// reader only asks whether a texture exists).
class EffectBundle {
 public:
  explicit EffectBundle(const std::vector<std::string>& textures = {"textures/spark.png"}) {
    files_->push_back({"manifest.json", text_bytes(R"({"format":1,"kind":"effect","id":"fx"})")});
    for (const std::string& texture : textures) files_->push_back({texture, text_bytes("png")});
    open(false);
  }

  // A bundle of this manifest text and these further files.
  EffectBundle(std::string_view manifest, std::vector<NamedFile> files, bool keep_all) {
    *files_ = std::move(files);
    files_->push_back({"manifest.json", text_bytes(manifest)});
    open(keep_all);
  }

  // A zip archive of this manifest text and these further entries, for reads that fail inside
  // the archive (a broken entry, the unpacked budget).
  EffectBundle(std::string_view manifest, ZipArchiveSpec archive, bool keep_all) {
    archive.entries.push_back({.name = "manifest.json", .data = std::string(manifest)});
    *archive_ = build_zip(archive);
    open(keep_all);
  }

  ManifestContainer& container() { return std::get<WithManifest>(*opened_).container; }

 private:
  void open(bool keep_all) {
    const ContainerOptions options{std::nullopt, 8u << 20, 16u << 20, 64, {}, keep_all};
    opened_ = std::make_unique<OpenedContainer>(archive_->empty()
                                                    ? open_named_files(*files_, options)
                                                    : open_container_bytes(*archive_, options));
    if (!std::holds_alternative<WithManifest>(*opened_)) ADD_FAILURE() << "bundle did not open";
  }

  // The container borrows the files or the archive, so they stay where they are.
  std::unique_ptr<std::vector<NamedFile>> files_ = std::make_unique<std::vector<NamedFile>>();
  std::unique_ptr<std::vector<std::uint8_t>> archive_ =
      std::make_unique<std::vector<std::uint8_t>>();
  std::unique_ptr<OpenedContainer> opened_;
};

// The text of a committed file of tests/data/effects/ (see the README there).
inline std::string fixture_text(const std::string& name) {
  std::ifstream in(std::string(BRISKLUME_TEST_DATA_DIR) + "/effects/" + name, std::ios::binary);
  if (!in) ADD_FAILURE() << "no fixture " << name;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace brisklume::testing
