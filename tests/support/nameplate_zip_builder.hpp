#pragma once
// A realistic nameplate bundle built in memory, for the tests, the fuzz targets and the
// benchmarks: eight layers of every kind (two bodies, two sprites, one on a path, two emitters,
// two materials, one sampling a PNG texture and one drawing a sprite sheet), flags, a letter
// program, twenty animations of every driver with tracks of every kind, four variants, nested
// groups and masks. It reads without a single issue in either report mode.
//
//   const std::vector<std::uint8_t> zip = realistic_nameplate_zip();
//   NameplateZipRead read(zip, /*keep_all=*/true);
//   if (read.bundle) ... nameplate_index_faults(*read.bundle) ...
//
// Free of GoogleTest. The files are given apart as well, so that a benchmark can parse the JSON
// files and decode the PNG files alone, and a test can change one file before zipping.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "container/container_open.hpp"
#include "container/manifest_container.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/nameplate_bundle.hpp"

namespace brisklume::testing {

// A file of a bundle: its name inside the zip and its bytes.
using BundleFile = std::pair<std::string, std::string>;

// The files of the realistic nameplate, manifest.json first.
std::vector<BundleFile> realistic_nameplate_files();

// `files` as a zip archive, deflated, in the order given.
std::vector<std::uint8_t> bundle_files_zip(const std::vector<BundleFile>& files);

// realistic_nameplate_files() as a zip archive.
std::vector<std::uint8_t> realistic_nameplate_zip();

// Options to open a nameplate zip with: every capability the library knows is offered, so that
// the bundle's "requires" never stops it at the door.
ContainerOptions nameplate_open_options(bool keep_all);

// What the realistic nameplate holds, for the tests that compare the bundle with it.
struct RealisticNameplateShape {
  std::size_t layers = 8;
  std::size_t body_layers = 2;
  std::size_t sprite_layers = 2;
  std::size_t emitter_layers = 2;
  std::size_t material_layers = 2;
  std::size_t materials = 2;
  std::size_t textures = 1;
  std::size_t sprites = 5;
  std::size_t flags = 2;
  std::size_t groups = 3;
  std::size_t variants = 4;
  std::size_t params = 2;
  std::size_t animations = 20;  // the loop, the schedule events, the reactions, the one-shots
  std::size_t schedules = 2;
  std::size_t schedule_events = 5;
  std::size_t reactions = 5;
  std::size_t one_shots = 9;
};
inline constexpr RealisticNameplateShape kRealisticNameplate{};

// A nameplate zip read in one step: opened with nameplate_open_options, read with
// read_nameplate_manifest. The context refers to the container: the reading stays where it was
// made. Bytes that do not open as a bundle with a manifest throw std::runtime_error.
struct NameplateZipRead {
  NameplateZipRead(std::vector<std::uint8_t> bytes, bool keep_all);
  NameplateZipRead(const NameplateZipRead&) = delete;
  NameplateZipRead& operator=(const NameplateZipRead&) = delete;

  std::vector<std::uint8_t> archive;
  ManifestContainer container;
  NameplateLoadContext context;
  std::shared_ptr<const NameplateBundle> bundle;
};

}  // namespace brisklume::testing
