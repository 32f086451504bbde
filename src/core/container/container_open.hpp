#pragma once
// Every bundle parse starts here. The input is one byte buffer (normally a zip archive) or a
// list of files the host hands over one by one. Opening decides which of four things it is: a
// bundle with manifest.json (header checked, the limits of its kind applied), loose files without
// manifest (all read at once within the caller's limits and classified into bundle parts), a
// bundle that asks for more than this caller offers, or a failure with the issues that explain
// it. The issue report of the parse is born here.
//
// Input bytes and named files are borrowed: the caller keeps them alive while it uses the result.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "container/entry_classification.hpp"
#include "container/manifest_container.hpp"
#include "container/zip_reader.hpp"
#include "issues/issue_list.hpp"

namespace brisklume {

struct ContainerOptions {
  std::optional<std::uint64_t> per_file_limit;  // largest single file of a loose container
  // Largest input that arrives as one byte buffer; any zip is first held to at least
  // kZipDownloadFloor, a manifest bundle then to its kind's limit.
  std::uint64_t download_limit = 0;
  std::uint64_t unpacked_limit = 0;                   // total bytes read out of a loose container
  std::uint32_t max_entries = 0;                      // most entries a loose container may list
  std::span<const std::string> offered_capabilities;  // borrowed
  bool keep_all = false;
};

// The first size check of any zip uses at least this download limit.
inline constexpr std::uint64_t kZipDownloadFloor = 8388608;

// A non-zip input becomes one file of this name.
inline constexpr std::string_view kSingleFileName = "asset.bin";

struct WithManifest {
  ManifestContainer container;
};

struct LooseFiles {
  BundleParts parts;             // indices into `files`
  std::vector<NamedFile> files;  // normalised names, in entry order
};

struct UnsupportedFormat {
  std::uint64_t format = 0;  // 2 or more
};

struct MissingCapabilities {
  std::vector<std::string> names;  // sanitised, in manifest order
};

using UnsupportedReason = std::variant<UnsupportedFormat, MissingCapabilities>;

struct UnsupportedManifest {
  UnsupportedReason reason;
};

struct OpenFailed {
  IssueList issues;  // at least one error
};

using OpenedContainer = std::variant<WithManifest, LooseFiles, UnsupportedManifest, OpenFailed>;

OpenedContainer open_container_bytes(std::span<const std::uint8_t> input,
                                     const ContainerOptions& options);

OpenedContainer open_named_files(std::span<const NamedFile> files, const ContainerOptions& options);

// An input whose entries are listed, handed from the open to one of the two steps below.
struct ListedContainer {
  bool from_bytes = false;         // one byte buffer, whose length the download limits hold
  std::uint64_t input_length = 0;  // of that buffer
  EntrySource source;
  std::vector<ContainerEntry> entries;
  IssueReport report;  // the parse's report, born at the open
};

// The two steps both opens share once the entries are listed.
OpenedContainer open_manifest_container(ListedContainer listed, std::size_t manifest_index,
                                        std::span<const std::string> offered_capabilities);

OpenedContainer open_loose_container(ListedContainer listed, const ContainerOptions& options);

}  // namespace brisklume
