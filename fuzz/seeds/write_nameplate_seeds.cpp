// Writes the nameplate seeds of two fuzz targets: small valid nameplate bundles, the realistic one
// of the whole-bundle tests among them, each once as a zip archive and once in the named-file form
// (files joined by the marker line "%%", each starting with its name on a line of its own).
// fuzz_nameplate_load takes a mode byte before the bundle: the zip form is written for the plain
// report and the named-file form for the full one. fuzz_bundle_load takes the bundles as they are.
//
// Run from the fuzz build: fuzz/write_nameplate_seeds <repository root>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "../../tests/core/texture/png_builder.hpp"
#include "../marked_files.hpp"
#include "issues/issue_code.hpp"
#include "nameplate/format/nameplate_manifest.hpp"
#include "support/nameplate_zip_builder.hpp"

namespace {

using namespace brisklume;
using Files = std::vector<testing::BundleFile>;

// The name becomes the stem of the four output files and the label in error messages; it need not
// equal the id inside the manifest, as "animations_letters" with id "motion" shows.
struct Seed {
  std::string name;
  Files files;
};

// Pastes its arguments into the JSON unescaped. The requires list comes as quoted strings
// separated by commas, without brackets; the members come without outer braces or a leading comma.
// The members must not be empty, or the comma written before them would be left dangling in front
// of the closing brace.
std::string manifest(const std::string& id, const std::string& requires_list,
                     const std::string& members) {
  return R"({"format":1,"kind":"nameplate","id":")" + id + R"(","requires":[)" + requires_list +
         "]," + members + "}";
}

// The slot ids "primary" and "accent" are the names that the sprite, the fills and the flag bands
// in the seeds refer to. The "night" colorway replaces only primary, with three tones like the
// original ramp.
const std::string kPalettes =
    R"({"slots":[{"id":"primary","ramp":["#102030","#405060","#FFFFFF"]},)"
    R"({"id":"accent","ramp":["#FF8800"]}],"colorways":{"night":{"primary":["#000000","#222222","#444444"]}}})";

// A sheet of two by two cells whose letters stand for palette slots, so a seed that uses it also
// carries kPalettes.
const std::string kSprite = R"({"colors":{"a":"primary","b":"accent"},"rows":["ab","ba"]})";

// Colour type 6 is RGBA, so 2 x 2 pixels of 4 bytes each need exactly the 16 bytes given.
std::string stars_png() {
  return testing::build_png(
      {.width = 2, .height = 2, .color_type = 6, .pixels = std::string(16, '\x7f')});
}

// The parts of a seed refer to each other by name: layer "star" goes with layers/star.json, sprite
// "one" with sprites/one.json, texture "stars" with textures/stars.png. Renaming an id means
// renaming its file and every reference to it. The pieces of a member list are adjacent raw
// literals that the compiler joins, so the commas between members must stand inside the literals.
std::vector<Seed> small_seeds() {
  return {
      {"settings",
       {{"manifest.json",
         manifest("settings", R"("nameplate")",
                  R"("fps":12,"loop":60,"phase":"per_player",)"
                  R"("params":{"speed":{"value":1,"min":0,"max":4},"hue":0.5})")},
        {"palettes.json", kPalettes}}},
      {"layers_groups_masks",
       {{"manifest.json",
         manifest("layers", R"("nameplate","nameplate_masks","nameplate_paths","nameplate_particles")",
                  R"("fps":12,"loop":60,"layers":[{"id":"plate"},{"id":"star","mask":"$name"},)"
                  R"({"id":"walker"},{"id":"fx"}],)"
                  R"("groups":[{"id":"front","layers":["star","walker"],"parent":"all",)"
                  R"("breakpoints":[{"min":40}]},{"id":"all","layers":["fx"]}])")},
        {"palettes.json", kPalettes},
        {"layers/plate.json", R"({"kind":"body","fill":{"gradient":"primary"}})"},
        {"layers/star.json", R"({"kind":"sprite","sprite":"one","of":"plate","anchor":"top"})"},
        {"layers/walker.json", R"({"kind":"sprite","sprite":"one","path":{"preset":"top"}})"},
        {"layers/fx.json", R"({"kind":"emitter","sprites":["one"],"rate":{"every":10,"count":2}})"},
        {"sprites/one.json", kSprite}}},
      {"material_flags_variants",
       {{"manifest.json",
         manifest("material", R"("nameplate","nameplate_materials","nameplate_flags")",
                  R"("fps":24,"loop":120,"layers":[{"id":"plate"},{"id":"glow"}],)"
                  R"("variants":{"night":{"palette":"night","flag":"pride"},"day":{"hide":["glow"],"flag":"pride"}})")},
        {"palettes.json", kPalettes},
        {"layers/plate.json", R"({"kind":"body","fill":{"flag":true}})"},
        {"layers/glow.json", R"({"kind":"material","material":"glow","of":"plate","mirror":true})"},
        {"materials/glow.json",
         R"({"nodes":[{"id":"f","type":"Frame"},{"id":"sp","type":"Sprite","in":{"frame":"f"},)"
         R"("set":{"sprite":"one"}},{"id":"bt","type":"BundleTexture","set":{"texture":"stars"}},)"
         R"({"id":"m","type":"mix","in":{"a":"sp","b":"bt","t":0.5}},)"
         R"({"id":"out","type":"Output","in":{"color":"m"}}]})"},
        {"sprites/one.json", kSprite},
        {"textures/stars.png", stars_png()},
        {"flags.json",
         R"({"flags":[{"id":"pride","bands":[{"color":"primary"},{"color":"accent","weight":2}]}]})"}}},
      {"animations_letters",
       {{"manifest.json",
         manifest("motion",
                  R"("nameplate","nameplate_letters","nameplate_reactions","nameplate_one_shots")",
                  R"("fps":12,"loop":60,"params":{"speed":2},"layers":[{"id":"star"}],)"
                  R"("text":{"mode":"motion","motion":"v.x = q.glyph_index * 2;"},)"
                  R"("animations":{"loop":{"tracks":{"star":{"opacity":[[0,1],[30,0.5]]}}},)"
                  R"("pop":{"trigger":{"appear":3},"length":20,"tracks":{"star":)"
                  R"({"position":[[0,[0,4]],[10,[0,0],"linear"]]}}},)"
                  R"("duck":{"trigger":{"reaction":"is_sneaking","on":"while"},)"
                  R"("tracks":{"$plate":{"position":[[0,[0,4]]]}}}})")},
        {"palettes.json", kPalettes},
        {"layers/star.json", R"({"kind":"sprite","sprite":"one"})"},
        {"sprites/one.json", kSprite}}},
  };
}

std::string zip_of(const Files& files) {
  const std::vector<std::uint8_t> bytes = testing::bundle_files_zip(files);
  return std::string(bytes.begin(), bytes.end());
}

// The marker goes between files, never before the first: the text is empty only until the first
// name and newline are added. File data, including PNG bytes, is appended raw, so it must not
// contain the marker itself.
std::string marked_of(const Files& files) {
  std::string text;
  for (const auto& [name, data] : files) {
    if (!text.empty()) text += fuzzing::kFileMarker;
    text += name + "\n" + data;
  }
  return text;
}

// A seed that does not read cleanly in both report modes would seed the fuzzer with the early
// refusals alone: its issues are printed and nothing is written.
bool reads_cleanly(const Seed& seed) {
  // Issues do not end the loop, so one run prints the complaints of both report modes.
  bool clean = true;
  for (const bool keep_all : {false, true}) {
    testing::NameplateZipRead read(testing::bundle_files_zip(seed.files), keep_all);
    for (const Issue& issue : read.context.report().issues()) {
      // Copied into a std::string because the %s below needs a terminated string.
      const std::string code(issue_code_name(issue.code));
      std::fprintf(stderr, "%s: %s at %s\n", seed.name.c_str(), code.c_str(), issue.path.c_str());
      clean = false;
    }
    // Tested apart from the issues, so that a read which yields no bundle fails the seed even if
    // it reported nothing.
    if (!read.bundle) {
      std::fprintf(stderr, "%s: no bundle\n", seed.name.c_str());
      clean = false;
    }
  }
  return clean;
}

void write(const std::filesystem::path& path, const std::string& data) {
  // Binary mode keeps newline bytes inside zip and PNG data from being translated on Windows.
  std::ofstream out(path, std::ios::binary);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  // Also catches a file that could not be opened, since a stream that failed to open stays in the
  // failed state through the write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace

int main(int argc, char** argv) {
  // The exit status tells the outcomes apart: 2 for wrong usage, 1 for a seed that does not read
  // cleanly, 0 once everything is written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <repository root>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path corpus = std::filesystem::path(argv[1]) / "fuzz" / "corpus";
  std::filesystem::create_directories(corpus / "nameplate_load");
  std::vector<Seed> seeds = small_seeds();
  seeds.push_back({"realistic", testing::realistic_nameplate_files()});
  bool clean = true;
  // The call stands on the left of && so that it runs for every seed; with the operands swapped,
  // the first bad seed would stop the rest from being read and reported.
  for (const Seed& seed : seeds) clean = reads_cleanly(seed) && clean;
  // All seeds are judged before the first write, so one bad seed leaves the corpus files
  // untouched.
  if (!clean) return 1;
  for (const Seed& seed : seeds) {
    const std::string zip = zip_of(seed.files);
    const std::string marked = marked_of(seed.files);
    // The count-and-character constructor yields a string of one zero byte, whereas a "\0" literal
    // converted to std::string would be empty and the mode byte would be lost.
    write(corpus / "nameplate_load" / (seed.name + ".zip"), std::string(1, '\0') + zip);
    write(corpus / "nameplate_load" / (seed.name + ".files"), std::string(1, '\1') + marked);
    // No mode byte here: the seed "settings" becomes nameplate_settings.zip and holds the bare
    // archive.
    write(corpus / "bundle_load" / ("nameplate_" + seed.name + ".zip"), zip);
    write(corpus / "bundle_load" / ("nameplate_" + seed.name + ".files"), marked);
  }
  return 0;
}
