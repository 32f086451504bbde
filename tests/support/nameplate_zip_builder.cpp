/*
 * Builds a complete nameplate bundle in memory from JSON texts and a small generated picture,
 * packs it as a zip and opens it again through the container and manifest readers. The texts refer
 * to each other by id and by file name, so renaming a slot, sprite, layer or parameter means
 * changing each text that names it. The manifest is joined from fragments, the file list pairs
 * each text with its path, and the zip is made from that list. Opening uses the nameplate size
 * limits and offers all known capabilities, so the bundle's own requirements can be met.
 */
#include "support/nameplate_zip_builder.hpp"

#include <stdexcept>
#include <string_view>
#include <variant>

#include "container/known_capabilities.hpp"
#include "core/container/zip_builder.hpp"
#include "core/texture/png_builder.hpp"
#include "nameplate/format/nameplate_manifest.hpp"

namespace brisklume::testing {

namespace {

// Three slots: "primary" (4 tones) fills the plate as a gradient, "accent" (3 tones) sweeps the
// trim, "glow" (2 tones) cycles in the loop. Each colorway gives a used slot all its tones.
constexpr std::string_view kPalettes = R"({
  "slots": [
    {"id": "primary", "name": "Primary", "ramp": ["#203040", "#405060", "#6080a0", "#a0c0e0"]},
    {"id": "accent", "ramp": ["#802020", "#c04040", "#ff8080"]},
    {"id": "glow", "ramp": ["#ffe080", "#fff0c0"]}
  ],
  "colorways": {
    "night": {"primary": ["#101820", "#202830", "#304050", "#506070"],
              "accent": ["#401010", "#602020", "#804040"]},
    "day": {"primary": ["#f0f0f0", "#e0e0e0", "#d0d0d0", "#c0c0c0"]}
  }
})";

// Bracketed colours count tones from 0 within a palette slot, so accent[2] is the last of three
// and glow[1] the last of two. The override for 9 rows gives one number to each of the two bands,
// and 4 + 5 makes up the 9. Both flag ids are picked by variants in the manifest.
constexpr std::string_view kFlags = R"({"flags": [
  {"id": "pride", "bands": [{"color": "accent"}, {"color": "primary[1]", "weight": 2},
                            {"color": "glow"}], "symmetric": true},
  {"id": "cross", "bands": [{"color": "primary"}, {"color": "accent[2]"}],
   "overlay": {"kind": "chevron", "colors": ["glow[1]"], "width": 2},
   "rowsOverride": {"9": [4, 5]}}
]})";

// The plate's art: one frame of 9 x 5 cells.
constexpr std::string_view kFrameSprite = R"({"colors": {"a": "primary[1]", "b": "accent"},
  "rows": ["aaaabaaaa", "a.......a", "a.......a", "a.......a", "aaaabaaaa"]})";
// Three frames of 3 x 3 cells. The star layer's timeline and the "twinkle" track both reach frame
// 2, so dropping a frame here would leave them pointing past the sheet.
constexpr std::string_view kStarSprite = R"({"colors": {"s": "glow", "t": "accent[2]"},
  "frames": [[".s.", "sss", ".s."], ["s.s", ".t.", "s.s"], [".t.", "tst", ".t."]]})";
// The star on a wide name: as many frames as the star.
constexpr std::string_view kBigStarSprite = R"({"colors": {"s": "glow[1]", "t": "accent"},
  "frames": [["..s..", ".sss.", "sssss", ".sss.", "..s.."],
             ["s...s", ".t.t.", "..t..", ".t.t.", "s...s"],
             ["..t..", ".tst.", "tssst", ".tst.", "..t.."]]})";
// A walker's four headings: right, left, up, down.
constexpr std::string_view kWalkerSprite = R"({"colors": {"w": "primary[3]", "e": "accent[1]"},
  "frames": [["we", "ww", "w."], ["ew", "ww", ".w"], ["ee", "ww", "ww"], ["ww", "ww", "ee"]]})";
// Two frames of 2 x 2 cells, shared by both emitters and by the glow material.
constexpr std::string_view kSparkSprite = R"({"colors": {"x": "glow", "y": "glow[1]"},
  "frames": [["x.", ".y"], [".x", "y."]]})";

// The art's columns fit the 9-wide frame sprite exactly: 3 for the left cap, 3 to 6 for the
// segment and 3 for the right cap. Top and bottom take 2 rows each, leaving one of the 5. The
// second ring is a flag fill, which needs the bundle to hold at least one flag.
constexpr std::string_view kPlateLayer = R"({"kind": "body", "padding": [2, 1, 2, 1],
  "minWidth": 40, "radius": 3,
  "rings": [{"color": "accent[1]"}, {"flag": true}],
  "fill": {"gradient": "primary"},
  "art": {"sprite": "frame", "left": 3, "right": 3, "segment": [3, 6], "top": 2, "bottom": 2}})";
// Bound to "$name" and not to a layer, unlike the star and the glow, which name the plate. Its
// mask is set in the manifest's layer list, not here.
constexpr std::string_view kTrimLayer = R"({"kind": "body", "of": "$name",
  "padding": [1, 1, 1, 1], "corners": [1, 1, 2, 2], "fill": {"sweep": "accent", "axis": "y"}})";
// The three holds add up to 60, the manifest's loop, and the mirror delay of 30 is half of it.
// From width 80 the larger sheet takes over while the timeline stays the same, so both sheets need
// three frames. The layer must stay without a path, because the sparks are bound to it.
constexpr std::string_view kStarLayer = R"({"kind": "sprite", "sprite": "star", "of": "plate",
  "anchor": "top", "at": 0.25, "pivot": "bottom", "offset": [0, -1],
  "mirror": true, "mirrorDelay": 30,
  "timeline": [{"frame": 0, "hold": 20}, {"frame": 1, "hold": 20}, {"frame": 2, "hold": 20}],
  "breakpoints": [{"min": 0, "max": 80}, {"min": 80, "sprite": "star_big"}]})";
// Each heading names one of the sheet's four frames, 0 to 3. The path is what makes the speed
// tracks in "swim", "sprint", "equip" and "glide" legal. It also means that this layer can't be
// masked or carry an emitter.
constexpr std::string_view kWalkerLayer = R"({"kind": "sprite", "sprite": "walker",
  "path": {"preset": "perimeter", "follow": "outside", "speed": [[0, 1], [15, 2, "linear"]],
           "frames": {"right": [0], "left": [1], "up": [2], "down": [3]},
           "walkers": {"count": 2, "spacing": 12}}})";
// Bound to a sprite, which is allowed only for an emitter on a sprite without a path. Burst tracks
// in the manifest aim at this layer, so it has to remain an emitter.
constexpr std::string_view kSparksLayer = R"({"kind": "emitter", "sprites": ["spark"],
  "of": "star", "spawn": {"shape": "point", "anchor": "top"},
  "rate": {"every": 10, "count": 2, "jitter": 3}, "lifetime": [10, 30],
  "velocity": {"x": [-0.5, 0.5], "y": [-1, -0.25]}, "gravity": [0, 0.05],
  "fade": {"after": 0.5, "to": 0, "steps": 4}, "frames": "life",
  "breakpoints": [{"min": 40}]})";
// Draws from two sheets of different cell sizes and is bound to no layer, so it covers the emitter
// forms that the sparks leave out: a border spawn, drift and wobble.
constexpr std::string_view kEmbersLayer = R"({"kind": "emitter", "sprites": ["spark", "star"],
  "spawn": {"shape": "border", "follow": "outside"}, "rate": {"every": 20},
  "lifetime": [20, 40], "velocity": {"x": [-0.25, 0.25], "y": [-0.5, 0]},
  "drift": [0.1, 0], "wobble": {"x": 2, "y": 1, "period": 30}})";
// "glow" is the id of this layer, of the material it draws and of a palette slot. They live in
// separate lists, so a rename must follow the meaning of each use.
constexpr std::string_view kGlowLayer =
    R"({"kind": "material", "material": "glow", "of": "plate", "drift": true})";
// Names no layer to be bound to. The delay of 15 lies within the loop of 60.
constexpr std::string_view kSheenLayer =
    R"({"kind": "material", "material": "sheen", "mirror": true, "mirrorDelay": 15})";

// A sprite sheet drawn through a material, its coverage an expression.
constexpr std::string_view kGlowMaterial = R"({"nodes": [
  {"id": "s", "type": "Sprite", "set": {"sprite": "spark"}},
  {"id": "e", "type": "Expr", "set": {"expr": "q.width * 0.01"}},
  {"id": "out", "type": "Output", "in": {"color": "s", "coverage": "e"}}]})";
// A bundle texture, its coverage a parameter.
constexpr std::string_view kSheenMaterial = R"({"nodes": [
  {"id": "t", "type": "BundleTexture", "set": {"texture": "stars"}},
  {"id": "p", "type": "Param", "set": {"name": "hue"}},
  {"id": "out", "type": "Output", "in": {"color": "t", "coverage": "p"}}]})";

// A fragment of the manifest object, not a document of its own: it has no outer braces and no
// comma at its end, since realistic_manifest puts both in. The motion text is a program run over
// glyphs, and the first candidate, primary[3], is that slot's last tone.
constexpr std::string_view kTextAndBadge = R"(
  "text": {"mode": "motion", "color": "auto", "shadow": "auto",
           "candidates": ["primary[3]", "#ffffff"],
           "motion": "v.x = math.sin(q.glyph_index * 30); v.y = q.glyph_index * 0.5;"},
  "badge": {"placement": "placed", "anchor": "top_right", "offset": [1, -1],
            "decoration": "outline", "decorationColor": "accent[0]"})";

// Each layer id matches a file under layers/, where the layer's content stands. The plate masks
// the trim and the glow, which works because it is a body and has no mask itself. The groups nest
// three deep, shine inside fx inside front, without a cycle, and the plate and trim belong to
// none. The walker's step of 2 lies within the 1 to 60 allowed by the loop.
constexpr std::string_view kLayersAndGroups = R"(
  "layers": [
    {"id": "plate", "depth": "behind"},
    {"id": "trim", "mask": "plate", "clip": "fill"},
    {"id": "star", "depth": "over_text"},
    {"id": "walker", "step": 2, "depth": "over_background"},
    {"id": "sparks"},
    {"id": "embers"},
    {"id": "glow", "mask": "plate"},
    {"id": "sheen", "mask": "$name"}
  ],
  "groups": [
    {"id": "front", "layers": ["star", "walker"], "breakpoints": [{"min": 24, "max": 200}]},
    {"id": "fx", "layers": ["sparks", "embers"], "parent": "front"},
    {"id": "shine", "layers": ["glow", "sheen"], "parent": "fx", "breakpoints": [{"min": 16}]}
  ])";

// The loop, five schedule events of two schedules, five reactions and nine one-shots.
constexpr std::string_view kAnimations = R"(
  "animations": {
    "loop": {"tracks": {
      "star": {"opacity": [[0, 1], [30, 0.5, "linear"]]},
      "front": {"position": [[0, [0, 0]], [30, [0, -1], "ease"]]},
      "$badge": {"opacity": [[0, 1]]},
      "palette.glow": {"cycle": {"every": 5, "mode": "ping_pong"}}}},
    "twinkle": {"schedule": {"id": "idle", "window": 120, "jitter": 20, "chance": 0.5,
                             "weight": 3},
                "length": 20, "tracks": {"star": {"frame": [[0, 0], [10, 2]]}}},
    "flash": {"schedule": {"id": "idle", "window": 120, "jitter": 20, "chance": 0.5},
              "length": 12, "tracks": {"star": {"visible": [[0, false], [6, true]]}}},
    "shimmer": {"schedule": {"id": "idle", "window": 120, "jitter": 20, "chance": 0.5},
                "length": 8, "tracks": {"glow": {"opacity": [[0, 1], [4, 0.6, "linear"]]}}},
    "burst": {"schedule": {"id": "sparkle", "window": 200, "jitter": 50},
              "length": 30, "tracks": {"sparks": {"burst": [[0, 4], [15, 8]]}}},
    "drift": {"schedule": {"id": "sparkle", "window": 200, "jitter": 50},
              "length": 30, "tracks": {"embers": {"burst": [[0, 2]]},
                                       "fx": {"opacity": [[0, 1], [15, 0.5, "linear"]]}}},
    "duck": {"trigger": {"reaction": "is_sneaking", "on": "while"}, "reduced": "drop",
             "tracks": {"$plate": {"position": [[0, [0, 2]]]},
                        "$text": {"motion": "v.y = 1;"}}},
    "swim": {"trigger": {"reaction": "is_swimming", "on": "while"},
             "tracks": {"walker": {"speed": [[0, 0.5]]}}},
    "burning": {"trigger": {"reaction": "is_on_fire", "on": "while"},
                "tracks": {"sparks": {"burst": [[0, 6], [30, 6]]},
                           "palette.accent": {"keys": [[0, ["#ff4000", "#ff8000", "#ffc000"]]]}}},
    "hurt": {"trigger": {"reaction": "is_hurt", "on": "while"}, "reduced": "hold",
             "tracks": {"$badge": {"position": [[0, [1, 0]], [2, [-1, 0]], [4, [0, 0]]]},
                        "trim": {"opacity": [[0, 0.5]]}}},
    "sprint": {"trigger": {"reaction": "is_sprinting", "on": "while"},
               "tracks": {"walker": {"speed": [[0, 2], [30, 4, "linear"]]},
                          "embers": {"burst": [[0, 3]]}}},
    "equip": {"trigger": "equip", "length": 40,
              "tracks": {"$plate": {"position": [[0, [0, 3]], [20, [0, 0], "linear"]]},
                         "walker": {"speed": [[0, 3]]}}},
    "hello": {"trigger": "appear", "length": 24,
              "tracks": {"star": {"position": [[0, [0, -4]], [12, [0, 0], "ease"]]}}},
    "wave": {"trigger": {"appear": 10}, "length": 20, "restart": true,
             "tracks": {"$text": {"motion": "v.y = math.sin(q.glyph_index * 45);"}}},
    "jump": {"trigger": {"reaction": "is_on_ground", "on": "stop"}, "length": 16,
             "tracks": {"sparks": {"burst": [[0, 10]]}}},
    "land": {"trigger": {"reaction": "is_on_ground", "on": "start"}, "length": 16,
             "tracks": {"embers": {"burst": [[0, 5], [8, 5]]},
                        "plate": {"position": [[0, [0, 1]], [8, [0, 0], "linear"]]}}},
    "splash": {"trigger": {"reaction": "is_in_water", "on": "start"}, "length": 20,
               "tracks": {"palette.primary": {
                 "keys": [[0, ["#0040ff", "base", "base", "base"]], [10, "base"]]}}},
    "fall": {"trigger": {"reaction": "is_falling", "on": "start"}, "length": 10,
             "tracks": {"shine": {"visible": [[0, false], [5, true]]}}},
    "glide": {"trigger": {"reaction": "is_gliding", "on": "start"}, "length": 30, "restart": true,
              "tracks": {"walker": {"speed": [[0, 1], [15, 3, "linear"]]},
                         "sheen": {"opacity": [[0, "q.frame / 30"]]}}},
    "sleep": {"trigger": {"reaction": "is_sleeping", "on": "start"}, "length": 60,
              "tracks": {"glow": {"opacity": [[0, 1], [30, 0.2, "ease"]]}}}
  })";

constexpr std::string_view kVariants = R"(
  "variants": {
    "night": {"palette": "night", "swap": {"star": "walker"}, "hide": ["embers"],
              "flag": "pride", "params": {"speed": 2}, "text": {"color": "#ffe0a0"}},
    "day": {"palette": "day", "flag": "cross", "text": {"motion": "v.x = q.glyph_index;"},
            "badge": {"tint": "glow[1]"}},
    "plain": {"ownsBackground": false, "flag": "pride", "hide": ["sparks", "embers"]},
    "mono": {"flag": "cross", "params": {"hue": 0.25}, "badge": {"placement": "reserve"}}
  })";

std::string realistic_manifest() {
  // At 12 frames a second the loop of 60 frames lasts five seconds. This opening part already ends
  // in a comma, so the first fragment is appended directly, and a comma is added only between the
  // later ones. The closing brace comes last; one comma more or less and the text would no longer
  // parse as JSON.
  std::string manifest = R"({"format": 1, "kind": "nameplate", "id": "aurora",
  "requires": ["nameplate", "nameplate_materials", "nameplate_flags", "nameplate_particles",
               "nameplate_paths", "nameplate_letters", "nameplate_reactions",
               "nameplate_one_shots", "nameplate_schedules", "nameplate_palette_animation",
               "nameplate_masks", "nameplate_body_art"],
  "fps": 12, "loop": 60, "phase": "per_player", "ownsBackground": true,
  "params": {"speed": {"value": 1, "min": 0, "max": 4},
             "hue": {"value": 0.5, "min": 0, "max": 1}},)";
  manifest += kTextAndBadge;
  manifest += ",";
  manifest += kLayersAndGroups;
  manifest += ",";
  manifest += kAnimations;
  manifest += ",";
  manifest += kVariants;
  return manifest + "\n}\n";
}

// A 4 x 4 RGBA picture of soft stars.
std::string stars_png() {
  // Rows run from the top, four bytes to a pixel in the order red, green, blue, alpha, so the
  // string ends up 4 x 4 x 4 = 64 bytes long.
  std::string pixels;
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      // True where x + y is 0, 3 or 6, which gives 6 star pixels out of 16: two opposite corners
      // and the diagonal between them. The others are dark and half transparent, so both full and
      // partial alpha occur.
      const bool star = (x + y) % 3 == 0;
      pixels += static_cast<char>(star ? 0xFF : 0x20);
      pixels += static_cast<char>(star ? 0xF0 : 0x30);
      pixels += static_cast<char>(star ? 0xC0 : 0x60);
      pixels += static_cast<char>(star ? 0xFF : 0x80);
    }
  }
  // Colour type 6 is PNG's truecolour with alpha, and must agree with the four bytes written for
  // each pixel.
  return build_png({.width = 4, .height = 4, .color_type = 6, .pixels = pixels});
}

// Copied from the known list on the first call and kept for the rest of the run, so the reference
// handed out stays valid between calls.
const std::vector<std::string>& all_capabilities() {
  static const std::vector<std::string> names(kKnownCapabilities.begin(), kKnownCapabilities.end());
  return names;
}

}  // namespace

// The paths are part of the bundle's meaning: a layer, sprite, material or texture is named
// elsewhere by its file name without the folder and extension. Each entry owns a copy of its text,
// so a test can change or remove one file and pack the list again without touching the constants.
std::vector<BundleFile> realistic_nameplate_files() {
  const auto file = [](std::string name, std::string_view text) {
    return BundleFile{std::move(name), std::string(text)};
  };
  return {
      file("manifest.json", realistic_manifest()),
      file("palettes.json", kPalettes),
      file("flags.json", kFlags),
      file("layers/plate.json", kPlateLayer),
      file("layers/trim.json", kTrimLayer),
      file("layers/star.json", kStarLayer),
      file("layers/walker.json", kWalkerLayer),
      file("layers/sparks.json", kSparksLayer),
      file("layers/embers.json", kEmbersLayer),
      file("layers/glow.json", kGlowLayer),
      file("layers/sheen.json", kSheenLayer),
      file("sprites/frame.json", kFrameSprite),
      file("sprites/star.json", kStarSprite),
      file("sprites/star_big.json", kBigStarSprite),
      file("sprites/walker.json", kWalkerSprite),
      file("sprites/spark.json", kSparkSprite),
      file("materials/glow.json", kGlowMaterial),
      file("materials/sheen.json", kSheenMaterial),
      file("textures/stars.png", stars_png()),
  };
}

// Entries follow the order of the list and nothing is filtered or checked, so a list with a
// missing or broken file is packed just as given. That makes it usable for bundles meant to fail
// as well as for the complete one.
std::vector<std::uint8_t> bundle_files_zip(const std::vector<BundleFile>& files) {
  ZipArchiveSpec spec;
  for (const auto& [name, data] : files) spec.entries.push_back({.name = name, .data = data});
  return build_zip(spec);
}

std::vector<std::uint8_t> realistic_nameplate_zip() {
  return bundle_files_zip(realistic_nameplate_files());
}

// Sizes and entry counts are held to the nameplate limits, with no separate limit per file.
// Offering all known capabilities keeps a bundle that requires some of them from failing for lack
// of support. `keep_all` is passed on unchanged.
ContainerOptions nameplate_open_options(bool keep_all) {
  return ContainerOptions{.per_file_limit = std::nullopt,
                          .download_limit = nameplate_download_bytes,
                          .unpacked_limit = nameplate_unpacked_bytes,
                          .max_entries = nameplate_entries,
                          .offered_capabilities = all_capabilities(),
                          .keep_all = keep_all};
}

namespace {

ManifestContainer open_with_manifest(const std::vector<std::uint8_t>& bytes, bool keep_all) {
  OpenedContainer opened = open_container_bytes(bytes, nameplate_open_options(keep_all));
  // Checked before std::get, so bytes that open as something else, or not at all, end in an
  // exception with a readable message instead of a std::bad_variant_access.
  if (!std::holds_alternative<WithManifest>(opened)) {
    throw std::runtime_error("the bytes do not open as a bundle with a manifest");
  }
  // `opened` is a local about to go away, so its container is moved out instead of copied.
  return std::move(std::get<WithManifest>(opened).container);
}

}  // namespace

// Each member is built from the one before it: the container from the archive, the context from
// the container, the bundle from the context. C++ initializes members in the order the class
// declares them, whatever the order written here, so the declaration must keep this sequence.
// `bytes` has been moved from after the first step, which is why the container is opened from
// `archive`. If opening throws, no object comes into being.
NameplateZipRead::NameplateZipRead(std::vector<std::uint8_t> bytes, bool keep_all)
    : archive(std::move(bytes)),
      container(open_with_manifest(archive, keep_all)),
      context(new_nameplate_context(container)),
      bundle(read_nameplate_manifest(context)) {}

}  // namespace brisklume::testing
