/*
 * Checks how the sections of an effect manifest (particles, sounds, emitters, effects, trails) are
 * read into an EffectSet. A test passes a fragment of JSON members, which is wrapped in a
 * manifest, packed with small files into a bundle and run through load_effect_sections. The
 * outcome is compared in three parts: the entries kept, the issues of the section report, and the
 * issues of the container's own report. Most tests are tables of such fragments, so a case shows
 * whether a bad value drops its entry or only falls back to a default. The numbers in the shared
 * particle document and sound files come back in later expectations, so changing them changes
 * those results too.
 */
#include "effects/read/effect_sections.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "core/effects/effects_test_support.hpp"
#include "core/effects/sound/ogg_test_files.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::EffectBundle;
using testing::expect_issues;
using testing::ExpectedIssue;
using testing::kError;
using testing::text_bytes;
using testing::ZipArchiveSpec;
using testing::ZipEntrySpec;

std::string particle_document(std::string_view extra_components = "") {
  return R"({"format_version": "1.10.0", "particle_effect": {"description":
      {"identifier": "fx:spark", "basic_render_parameters":
        {"material": "particles_alpha", "texture": "textures/spark"}},
      "components": {"minecraft:emitter_rate_instant": {"num_particles": 4},
        "minecraft:particle_lifetime_expression": {"max_lifetime": 1.5})" +
         std::string(extra_components) + "}}}";
}

// The files every bundle of these tests holds beside its manifest.
std::vector<NamedFile> bundle_files() {
  // Each file stands for one outcome. "spark" reads cleanly in world space, "calm" adds a
  // local-space component, "broken" is valid JSON that is refused, and "notjson" stops at the
  // parser. The images hold just the three bytes "png", which is enough because trails naming them
  // are expected to be kept without the bytes being a real picture. The long sound is 3.1 s, just
  // above the 3.0 s limit, while the 2.5 s one passes.
  return {
      {"particles/spark.json", text_bytes(particle_document())},
      {"particles/calm.json",
       text_bytes(particle_document(R"(, "minecraft:emitter_local_space": {"position": true})"))},
      {"particles/broken.json",
       text_bytes(particle_document(R"(, "minecraft:particle_kill_plane": [0, 1, 0, 0])"))},
      {"particles/notjson.json", text_bytes("{")},
      {"textures/spark.png", text_bytes("png")},
      {"textures/trail.png", text_bytes("png")},
      {"sounds/ding.ogg", testing::ogg_fixture("stereo_48000_2_5s.ogg")},
      {"sounds/long.ogg", testing::ogg_fixture("stereo_48000_3_1s.ogg")},
  };
}

// Holds results by value, because load() destroys its bundle before the caller looks at them.
struct SectionsRun {
  EffectSet set;
  std::vector<Issue> issues;            // the section report's
  std::vector<Issue> container_issues;  // file reads, ids and JSON text
};

// A manifest holding these members besides its header.
std::string manifest_with(std::string_view members) {
  // The closing brace is added last, and the comma only when there are members, so an empty
  // argument still gives valid JSON. Members are passed without outer braces, as in "particles":
  // ["spark"].
  std::string manifest = R"({"format": 1, "kind": "effect", "id": "fx")";
  if (!members.empty()) manifest += ", " + std::string(members);
  return manifest + "}";
}

// Runs the reader on a bundle the caller keeps alive. Sections report into the local report, while
// reading files and parsing their text report into the container's, and the two lists are kept
// apart so that a test can tell which layer complained. One problem may show in both: a missing
// particle file gives missing_file in the container and particle_missing in the section report.
SectionsRun load_bundle(EffectBundle& bundle, bool keep_all, const GeometryModel* model) {
  IssueReport report(keep_all);
  SectionsRun run;
  run.set = load_effect_sections(bundle.container(), model, report);
  run.issues = report.take_issues().kept;
  // Taken after the sections are loaded, since loading them is what makes the container read the
  // particle, sound and image files.
  run.container_issues = bundle.container().report.take_issues().kept;
  return run;
}

// Loads a bundle of bundle_files() whose manifest holds these members besides its header.
SectionsRun load(std::string_view members, bool keep_all = true,
                 const GeometryModel* model = nullptr) {
  // The same keep_all goes to the bundle's own report and to the section report, so both lists
  // follow one policy.
  EffectBundle bundle(manifest_with(members), bundle_files(), keep_all);
  return load_bundle(bundle, keep_all, model);
}

// Pointers are dotted, with array positions as plain numbers: the second particle of a list is
// "manifest.json#particles.1", and a member of an object is addressed by its key, as in
// "manifest.json#sounds.a".
std::string at(std::string_view pointer) {
  return "manifest.json#" + std::string(pointer);
}

// For values of a wrong type, range or form, where the pointer alone says what was refused and no
// parameter is expected.
ExpectedIssue invalid(std::string_view pointer) {
  return {IssueCode::effect_invalid, kError, at(pointer)};
}

// For issues with a single text parameter. Issues that carry numbers, such as a limit or a line,
// are spelled out in the tables, where the text parameters come fourth and the numeric ones fifth.
ExpectedIssue named(IssueCode code, std::string_view pointer, std::string key, std::string text) {
  return {code, kError, at(pointer), {{std::move(key), std::move(text)}}};
}

// The source of an entry tells where it was declared, so comparing the list in order shows both
// which manifest items survived and that their order was kept.
std::vector<std::string> entry_sources(const EffectSet& set) {
  std::vector<std::string> sources;
  for (const EffectEntry& entry : set.emitters) sources.push_back(entry.source);
  return sources;
}

// An entry that plays a particle effect is expected to name the components of the particle file as
// its source, not the manifest item that asked for it. Entries with a vanilla particle or a sound
// name the manifest item.
constexpr const char* kSparkSource = "particles/spark.json#particle_effect.components";

// A manifest without sections is valid. The top-level emitters are a half-open range, so having
// none reads as first and end both 0.
TEST(EffectSections, NoSectionGivesAnEmptySet) {
  const SectionsRun run = load("");
  EXPECT_TRUE(run.issues.empty());
  EXPECT_TRUE(run.container_issues.empty());
  EXPECT_TRUE(run.set.particles.empty() && run.set.sounds.empty() && run.set.emitters.empty());
  EXPECT_TRUE(run.set.trails.empty() && run.set.named.empty() && run.set.anchor_keys.empty());
  EXPECT_EQ(run.set.emitter_first, 0);
  EXPECT_EQ(run.set.emitter_end, 0);
}

// Covers both ways to list particles, an array of names or an object from name to options, and
// which report each kind of problem ends up in.
TEST(EffectSections, ParticleItems) {
  struct Case {
    const char* members;
    std::vector<std::string> names;  // of the particle effects read
    std::vector<ExpectedIssue> issues;
    // Defaulted so that cases expecting a quiet container can leave it out.
    std::vector<ExpectedIssue> container_issues{};
  };
  // An item that can't be read is skipped and the rest are still read: ["spark", 3, "missing"]
  // keeps spark, reports the number at particles.1 and the absent file at particles.2. An object
  // value of true or null means no options. A badly spelled id such as "Spark" gives id_invalid in
  // the container report alone, without a particle_missing beside it. An unknown option is
  // reported but the particle stays, whereas a section that is neither array nor object gives one
  // issue for the whole section.
  const std::vector<Case> cases = {
      {R"("particles": ["spark"])", {"spark"}, {}},
      {R"("particles": {"spark": true, "calm": null})", {"spark", "calm"}, {}},
      {R"("particles": ["spark", 3, "missing"])",
       {"spark"},
       {invalid("particles.1"), {IssueCode::particle_missing, kError, at("particles.2")}},
       {named(IssueCode::missing_file, "particles.2", "file", "particles/missing.json")}},
      {R"("particles": ["notjson", "Spark"])",
       {},
       {{IssueCode::particle_missing, kError, at("particles.0")}},
       {{IssueCode::json_invalid,
         kError,
         "particles/notjson.json",
         {},
         {{"line", 1}, {"column", 1}}},
        named(IssueCode::id_invalid, "particles.1", "id", "Spark")}},
      {R"("particles": {"spark": {"tint": {"slot": 2}, "size": 1}})",
       {"spark"},
       {named(IssueCode::unknown_key, "particles.spark.size", "key", "size")}},
      {R"("particles": "spark")", {}, {invalid("particles")}},
      // A name listed again is skipped: only its first item reads (and reports) the file.
      {R"("particles": ["missing", "spark", "missing", "spark"])",
       {"spark"},
       {{IssueCode::particle_missing, kError, at("particles.0")}},
       {named(IssueCode::missing_file, "particles.0", "file", "particles/missing.json")}},
  };
  for (const Case& c : cases) {
    const SectionsRun run = load(c.members);
    std::vector<std::string> names;
    // The names are compared as a list, so the order of the manifest matters as well as the
    // selection.
    for (const ParticleEffect& effect : run.set.particles) names.push_back(effect.name);
    EXPECT_EQ(names, c.names) << c.members;
    expect_issues(run.issues, c.issues, c.members);
    expect_issues(run.container_issues, c.container_issues, c.members);
  }
}

// A slot must be written as an integer: 2 is accepted and 2.0 is refused. The refusal costs only
// the tint, since calm is still in the set with the default colour.
TEST(EffectSections, ParticleItemTints) {
  const SectionsRun run =
      load(R"("particles": {"spark": {"tint": {"slot": 2}}, "calm": {"tint": {"slot": 2.0}}})");
  ASSERT_EQ(run.set.particles.size(), 2u);
  const auto* palette = std::get_if<TintPalette>(&run.set.particles[0].tint);
  ASSERT_NE(palette, nullptr);
  EXPECT_EQ(palette->slot, 2);
  // A palette tint without a tone leaves it unset, so a user can tell that apart from tone 0.
  EXPECT_EQ(palette->tone, std::nullopt);
  const auto* white = std::get_if<TintColor>(&run.set.particles[1].tint);
  ASSERT_NE(white, nullptr);
  // Opaque white is the fallback.
  EXPECT_EQ(white->color, 0xFFFFFFFFu);
  expect_issues(run.issues, {invalid("particles.calm.tint")}, "slot 2.0");
}

// Separates two reasons for a particle being absent. "broken" was found but refused, so an emitter
// naming it adds no second issue, while "missing" was never found and is reported again at the
// emitter. A name that isn't a string, here 7, is reported as missing with an empty name.
TEST(EffectSections, EntriesNamingRefusedOrMissingParticles) {
  const SectionsRun run = load(R"("particles": ["spark", "broken", "missing"],
      "emitters": [{"particle": "broken"}, {"particle": "missing"}, {"particle": "spark"},
                   {"particle": 7}])");
  EXPECT_EQ(entry_sources(run.set), std::vector<std::string>{kSparkSource});
  // The refused file's own issues come first; its entry then disappears without one.
  ASSERT_GE(run.issues.size(), 4u);
  // Only the last three issues are compared, so the test doesn't depend on how many the refused
  // file gives. The size check before it needs at least 4: one or more from that file plus these
  // three, which also keeps end() - 3 inside the vector.
  const std::vector<Issue> tail(run.issues.end() - 3, run.issues.end());
  expect_issues(tail,
                {{IssueCode::particle_missing, kError, at("particles.2")},
                 named(IssueCode::particle_missing, "emitters.1.particle", "particle", "missing"),
                 named(IssueCode::particle_missing, "emitters.3.particle", "particle", "")},
                "entries");
}

// Covers sounds taken from an ogg file of the bundle and sounds that borrow a vanilla one,
// together with the ranges of their options.
TEST(EffectSections, SoundItems) {
  struct Case {
    const char* members;
    std::vector<std::string> ids;
    std::vector<ExpectedIssue> issues;
    std::vector<ExpectedIssue> container_issues{};
  };
  // Volume must be above 0 and at most 1, as 0 and 1.5 are refused while 0.5 and 1 pass; pitch
  // runs from 0.5 to 2 at least, with 0.4 refused. Vanilla names are reported with the
  // "minecraft:" prefix added, so the number 1 gives the bare prefix. An expression as volume is
  // reported as unsupported but keeps the sound. The length is written double{3.1f} because it is
  // a widened float, about 3.0999999, which differs from the double 3.1. A repeated name is
  // skipped, so its missing file is reported once.
  const std::vector<Case> cases = {
      {R"("sounds": ["ding"])", {"ding"}, {}},
      {R"("sounds": {"ding": {"volume": 1, "pitch": 0.5}, "bell": {"vanilla":
          "block.note_block.bell", "pitch": 2}})",
       {"ding", "bell"},
       {}},
      {R"("sounds": {"a": {"volume": 0, "vanilla": "block.note_block.bell"},
                     "b": {"volume": 1.5, "vanilla": "block.note_block.bell"},
                     "c": {"pitch": 0.4, "vanilla": "block.note_block.bell"},
                     "Ding": {}, "e": 5})",
       {},
       {invalid("sounds.a"), invalid("sounds.b"), invalid("sounds.c"), invalid("sounds.Ding"),
        invalid("sounds.e")}},
      {R"("sounds": {"x": {"vanilla": "entity.player.burp"}, "y": {"vanilla": 1}})",
       {},
       {named(IssueCode::sound_not_allowed, "sounds.x.vanilla", "sound",
              "minecraft:entity.player.burp"),
        named(IssueCode::sound_not_allowed, "sounds.y.vanilla", "sound", "minecraft:")}},
      {R"("sounds": ["missing", "long"])",
       {},
       {named(IssueCode::sound_missing, "sounds.0", "file", "sounds/missing.ogg"),
        {IssueCode::sound_too_long,
         kError,
         at("sounds.1"),
         {{"file", "sounds/long.ogg"}},
         {{"seconds", double{3.1f}}, {"limit", 3.0}}}},
       {named(IssueCode::missing_file, "sounds.0", "file", "sounds/missing.ogg")}},
      {R"("sounds": ["missing", "ding", "missing", "ding"])",
       {"ding"},
       {named(IssueCode::sound_missing, "sounds.0", "file", "sounds/missing.ogg")},
       {named(IssueCode::missing_file, "sounds.0", "file", "sounds/missing.ogg")}},
      {R"("sounds": {"ding": {"volume": "v.emitter_age", "loud": true}})",
       {"ding"},
       {named(IssueCode::unknown_key, "sounds.ding.loud", "key", "loud"),
        named(IssueCode::effect_unsupported, "sounds.ding.volume", "feature", "expression")}},
  };
  for (const Case& c : cases) {
    const SectionsRun run = load(c.members);
    std::vector<std::string> ids;
    for (const SoundEntry& sound : run.set.sounds) ids.push_back(sound.id);
    EXPECT_EQ(ids, c.ids) << c.members;
    expect_issues(run.issues, c.issues, c.members);
    expect_issues(run.container_issues, c.container_issues, c.members);
  }
}

// The two sources exclude each other here: a file sound leaves vanilla unset and a vanilla sound
// leaves file unset. A null value stands for no options, so ding takes the file of its own name
// and volume 1.
TEST(EffectSections, SoundEntriesHoldTheirSource) {
  const SectionsRun run = load(R"("sounds": {"ding": null, "bell": {"vanilla":
      "block.note_block.bell", "volume": 0.5, "pitch": 2}})");
  ASSERT_EQ(run.set.sounds.size(), 2u);
  EXPECT_EQ(run.set.sounds[0].file, "sounds/ding.ogg");
  EXPECT_EQ(run.set.sounds[0].vanilla, std::nullopt);
  EXPECT_EQ(run.set.sounds[0].volume, 1.0f);
  EXPECT_EQ(run.set.sounds[1].file, std::nullopt);
  EXPECT_EQ(run.set.sounds[1].vanilla, "minecraft:block.note_block.bell");
  EXPECT_EQ(run.set.sounds[1].volume, 0.5f);
  EXPECT_EQ(run.set.sounds[1].pitch, 2.0f);
}

// Twelve items cover the choice of what to play, the count and the locator. An item must name one
// thing to play: item 1 names two and item 2 none, and both are refused. Items 0, 4, 10 and 11
// survive.
TEST(EffectSections, EmitterEntries) {
  const SectionsRun run = load(R"("particles": ["spark"], "sounds": ["ding"],
      "emitters": [
        {"vanilla": "flame", "count": 2.7, "locator": "head"},
        {"particle": "spark", "sound": "ding"},
        {"locator": "head"},
        {"vanilla": "minecraft:heart", "count": 16.9},
        {"vanilla": "heart", "count": "variable.emitter_age"},
        {"vanilla": "barrier"},
        {"sound": "ding", "locator": "elbow"},
        {"sound": "ding", "locator": 3},
        {"sound": "nope"},
        "flame",
        {"sound": "ding", "particle_count": 2},
        {"particle": "spark"}
      ])");
  // Item 3 shows that the limit of 16 is checked before the fraction is dropped, since 16.9 would
  // otherwise pass as 16. An unknown name or a refused locator drops the entry, while the
  // expression count of item 4 and the unknown key of item 10 are reported on entries that stay.
  expect_issues(
      run.issues,
      {invalid("emitters.1"),
       invalid("emitters.2"),
       {IssueCode::effect_invalid, kError, at("emitters.3.count"), {}, {{"limit", 16}}},
       named(IssueCode::effect_unsupported, "emitters.4.count", "feature", "expression"),
       named(IssueCode::vanilla_particle_not_allowed, "emitters.5.vanilla", "particle",
             "minecraft:barrier"),
       named(IssueCode::locator_missing, "emitters.6.locator", "locator", "elbow"),
       invalid("emitters.7.locator"),
       named(IssueCode::sound_missing, "emitters.8.sound", "sound", "nope"),
       invalid("emitters.9"),
       named(IssueCode::unknown_key, "emitters.10.particle_count", "key", "particle_count")},
      "entries");
  const EffectSet& set = run.set;
  // Must hold before the entries are indexed below, hence ASSERT rather than EXPECT.
  ASSERT_EQ(set.emitters.size(), 4u);
  EXPECT_EQ(entry_sources(set), (std::vector<std::string>{at("emitters.0"), at("emitters.4"),
                                                          at("emitters.10"), kSparkSource}));
  const EffectEntry& flame = set.emitters[0];
  EXPECT_EQ(flame.vanilla, "minecraft:flame");
  // Fractional counts are cut down, so 2.7 gives 2.
  EXPECT_EQ(flame.count_or_rate.count(), 2u);
  // No model is passed, so "head" can only mean the attach point. With a model that has a locator
  // of that name the result differs, as the anchor test further down shows.
  EXPECT_EQ(flame.locator, AnchorKey::attach_point(AttachSlot::head));
  EXPECT_EQ(set.emitters[1].count_or_rate.count(), 1u);  // the refused count's default
  const EffectEntry& ding = set.emitters[2];
  EXPECT_EQ(ding.has_sound, 1);
  // An index into the set's sounds. As 0 is a valid index, the has_sound flag is what says that it
  // applies; has_particle does the same for particle.
  EXPECT_EQ(ding.sound, 0);
  EXPECT_EQ(ding.count_or_rate.count(), 1u);
  EXPECT_EQ(ding.locator, AnchorKey::attach_point(AttachSlot::feet));
  const EffectEntry& spark = set.emitters[3];
  EXPECT_EQ(spark.has_particle, 1);
  EXPECT_EQ(spark.particle, 0);
  // Comes from num_particles in the particle file, unlike the default of 1 that vanilla and sound
  // entries get.
  EXPECT_EQ(spark.count_or_rate.count(), 4u);
  // Spark has no local-space component, so its particles live in world space.
  EXPECT_EQ(spark.world_space, 1);
  EXPECT_EQ(set.emitter_first, 0);
  EXPECT_EQ(set.emitter_end, 4);
}

// Entries of named effects go into the same vector as the top-level emitters, behind them, and
// each named effect keeps a half-open range into it. A single object is read like a list of one,
// so its source still ends in ".0".
TEST(EffectSections, NamedEffectsFollowTheEmitters) {
  const SectionsRun run = load(R"("emitters": [{"vanilla": "cloud"}],
      "effects": {"burst": {"vanilla": "flame"}, "Big": [{"vanilla": "flame"}],
                  "pair": [{"vanilla": "heart"}, {"vanilla": "nope"}, {"vanilla": "note"}],
                  "empty": [{"vanilla": "nope"}]})");
  expect_issues(run.issues,
                {invalid("effects.Big"),
                 named(IssueCode::vanilla_particle_not_allowed, "effects.pair.1.vanilla",
                       "particle", "minecraft:nope"),
                 named(IssueCode::vanilla_particle_not_allowed, "effects.empty.0.vanilla",
                       "particle", "minecraft:nope")},
                "effects");
  EXPECT_EQ(entry_sources(run.set),
            (std::vector<std::string>{at("emitters.0"), at("effects.burst.0"), at("effects.pair.0"),
                                      at("effects.pair.2")}));
  ASSERT_EQ(run.set.named.size(), 3u);
  // Bundles the three fields so that one comparison covers name, first and end.
  auto range = [](const NamedEffect& n) { return std::tuple(n.name, n.first, n.end); };
  EXPECT_EQ(range(run.set.named[0]), std::tuple("burst", 1, 2));
  // The refused middle item leaves no gap: heart and note sit at 2 and 3, so the range is 2 to 4.
  EXPECT_EQ(range(run.set.named[1]), std::tuple("pair", 2, 4));
  // An effect whose entries were all refused still exists, with an empty range, so its name
  // remains known.
  EXPECT_EQ(range(run.set.named[2]), std::tuple("empty", 4, 4));
  // Only the first entry is a top-level emitter; the named ones lie outside that range.
  EXPECT_EQ(run.set.emitter_end, 1);
  // The issues are expected with emitters first although the text puts effects first, so sections
  // are read in a fixed order and not in that of the manifest.
  expect_issues(load(R"("effects": [], "emitters": {})").issues,
                {invalid("emitters"), invalid("effects")}, "wrong section types");
}

// One trail of its own bundle: what it reads as, or why it is left out.
struct TrailCase {
  const char* trail;
  std::vector<ExpectedIssue> issues;                        // with keep-all on
  std::function<void(const EffectTrail&)> check = nullptr;  // none: the trail is left out
};

// Without a key this points at the trail itself. The tables load one trail per bundle, so the
// index is 0.
std::string trail_at(std::string_view key = "") {
  return key.empty() ? "trails.0" : "trails.0." + std::string(key);
}

// The key appears twice in the issue, as the end of the pointer and as its parameter.
ExpectedIssue trail_invalid(std::string_view key) {
  return named(IssueCode::trail_invalid, trail_at(key), "key", std::string(key));
}

// The pointer stops at the "while" list and doesn't give the position inside it, so the signal's
// text is what identifies it. An element that isn't a string has an empty text.
ExpectedIssue bad_signal(std::string text) {
  return named(IssueCode::trail_invalid, trail_at("while"), "signal", std::move(text));
}

// Reads the colour as alpha, red, green, blue from the top byte down. "#ff0000" has no alpha and
// becomes 0xFFFF0000. Arrays are clamped to 0..1 and scaled by 255 with rounding: [2, -1, 0.5,
// 0.5] gives red FF, green 00, blue 80 and, from the fourth number, alpha 80. EXPECT is used
// because a fatal ASSERT can't stand in a function that returns a value, so a wrong alternative
// has to fall through to 0.
std::uint32_t tint_color(const EffectTrail& trail) {
  const auto* color = std::get_if<TintColor>(&trail.tint);
  EXPECT_NE(color, nullptr);
  return color ? color->color : 0;
}

// Loads one trail per case and checks its fields, or that it was left out. A case without a check
// function expects no trail at all.
TEST(EffectSections, Trails) {
  // Only the texture is required. Width is one number for both ends or a pair, so [0.5] is
  // refused, and fade is taken up to 3.1 with 3.2 refused. In "while", numeric signals such as
  // ground_speed are dropped and reported, and the trail stays if a usable one remains; with none
  // left it goes, since an empty list would mean no condition. An unknown or non-string signal
  // drops the trail even beside valid ones.
  const std::vector<TrailCase> cases = {
      {R"({"texture": "trail"})",
       {},
       [](const EffectTrail& t) {
         // The manifest gives the bare name; folder and extension are added while reading.
         EXPECT_EQ(t.texture, "textures/trail.png");
         // A trail without a locator starts at the back, whereas an emitter entry defaults to the
         // feet.
         EXPECT_EQ(t.locator, AnchorKey::attach_point(AttachSlot::back));
         EXPECT_EQ(tint_color(t), 0xFFFFFFFFu);
         EXPECT_EQ(t.width_start, 0.25f);
         EXPECT_EQ(t.width_end, 0.25f);
         EXPECT_EQ(t.fade, 1.0f);
         EXPECT_EQ(t.min_speed, 0.0f);
         EXPECT_EQ(t.blend, TrailBlend::alpha);
         EXPECT_EQ(t.tile, 0);
         EXPECT_TRUE(t.while_signals.empty());
       }},
      {R"({"blend": "additive"})", {trail_invalid("texture")}},
      {R"({"texture": 5})", {trail_invalid("texture")}},
      {R"({"texture": "gone"})",
       {named(IssueCode::particle_texture_missing, trail_at("texture"), "file",
              "textures/gone.png")}},
      {R"({"texture": "trail", "blend": 3, "tile": true, "locator": "head", "min_speed": 2})",
       {},
       [](const EffectTrail& t) {
         // A blend that isn't a string counts as not given, so 3 reads as alpha without an issue,
         // while the unknown word "add" in a later case refuses the trail.
         EXPECT_EQ(t.blend, TrailBlend::alpha);
         EXPECT_EQ(t.tile, 1);
         EXPECT_EQ(t.locator, AnchorKey::attach_point(AttachSlot::head));
         EXPECT_EQ(t.min_speed, 2.0f);
       }},
      {R"({"texture": "trail", "blend": "additive", "tile": 1})",
       {},
       [](const EffectTrail& t) {
         EXPECT_EQ(t.blend, TrailBlend::additive);
         // Only a JSON boolean turns tiling on; the number 1 leaves it off, again without an
         // issue.
         EXPECT_EQ(t.tile, 0);
       }},
      {R"({"texture": "trail", "blend": "add"})", {trail_invalid("blend")}},
      {R"({"texture": "trail", "locator": "tail_tip"})",
       {named(IssueCode::locator_missing, trail_at("locator"), "locator", "tail_tip")}},
      {R"({"texture": "trail", "width": [0.5]})", {trail_invalid("width")}},
      {R"({"texture": "trail", "width": -0.5})", {trail_invalid("width")}},
      {R"({"texture": "trail", "width": "1"})", {trail_invalid("width")}},
      {R"({"texture": "trail", "width": 0})",
       {},
       [](const EffectTrail& t) { EXPECT_EQ(t.width_start + t.width_end, 0.0f); }},
      {R"({"texture": "trail", "width": [0.5, 0.125]})",
       {},
       [](const EffectTrail& t) {
         EXPECT_EQ(t.width_start, 0.5f);
         EXPECT_EQ(t.width_end, 0.125f);
       }},
      {R"({"texture": "trail", "fade": 3.1})",
       {},
       [](const EffectTrail& t) { EXPECT_EQ(t.fade, 3.1f); }},
      {R"({"texture": "trail", "fade": 3.2})", {trail_invalid("fade")}},
      {R"({"texture": "trail", "fade": -1})", {trail_invalid("fade")}},
      {R"({"texture": "trail", "min_speed": -0.1})", {trail_invalid("min_speed")}},
      {R"({"texture": "trail", "while": ["is_sneaking", "is_jumping"]})",
       {},
       [](const EffectTrail& t) {
         // Signals are stored as numbers, not names: is_sneaking is 0 and is_jumping is 23. As 0
         // is a real signal, having no condition is shown by an empty list.
         EXPECT_EQ(t.while_signals, (std::vector<std::uint8_t>{0, 23}));
       }},
      {R"({"texture": "trail", "while": ["is_jumping", 5]})", {bad_signal("")}},
      {R"({"texture": "trail", "while": ["owner.is_sneaking"]})",
       {bad_signal("owner.is_sneaking")}},
      {R"({"texture": "trail", "while": "is_sneaking"})", {trail_invalid("while")}},
      {R"({"texture": "trail", "while": ["ground_speed", "is_in_ocean", "dimension"]})",
       {bad_signal("ground_speed"), bad_signal("dimension")},
       [](const EffectTrail& t) { EXPECT_EQ(t.while_signals, std::vector<std::uint8_t>{21}); }},
      {R"({"texture": "trail", "while": ["time_of_day", "biome_temperature"]})",
       {bad_signal("time_of_day"), bad_signal("biome_temperature")}},
      {R"({"texture": "trail", "while": ["vertical_speed", "is_sneaking", "sneaking"]})",
       {bad_signal("vertical_speed"), bad_signal("sneaking")}},
      {R"({"texture": "trail", "while": []})",
       {},
       [](const EffectTrail& t) { EXPECT_TRUE(t.while_signals.empty()); }},
      {R"({"texture": "trail", "tint": "#ff0000"})",
       {},
       [](const EffectTrail& t) { EXPECT_EQ(tint_color(t), 0xFFFF0000u); }},
      {R"({"texture": "trail", "tint": "#80ff0000"})",
       {},
       [](const EffectTrail& t) { EXPECT_EQ(tint_color(t), 0x80FF0000u); }},
      {R"({"texture": "trail", "tint": [1, 0, 0]})",
       {},
       [](const EffectTrail& t) { EXPECT_EQ(tint_color(t), 0xFFFF0000u); }},
      {R"({"texture": "trail", "tint": [2, -1, 0.5, 0.5]})",
       {},
       [](const EffectTrail& t) { EXPECT_EQ(tint_color(t), 0x80FF0080u); }},
      {R"({"texture": "trail", "tint": "red"})", {invalid("trails.0.tint")}},
      {R"({"texture": "trail", "tint": {"slot": 3, "tone": 7}})",
       {},
       [](const EffectTrail& t) {
         const auto* palette = std::get_if<TintPalette>(&t.tint);
         ASSERT_NE(palette, nullptr);
         EXPECT_EQ(palette->slot, 3);
         EXPECT_EQ(palette->tone, 7);
       }},
      {R"({"texture": "trail", "tint": {"slot": 256}})",
       {invalid("trails.0.tint")},
       [](const EffectTrail& t) { EXPECT_EQ(tint_color(t), 0xFFFFFFFFu); }},
      {R"({"texture": "trail", "tint": {"gradient": {"1": "#ffffff", "0": "#000000"}}})",
       {},
       [](const EffectTrail& t) {
         const auto* gradient = std::get_if<TintGradient>(&t.tint);
         ASSERT_NE(gradient, nullptr);
         // Stops are ordered by position, although the text lists "1" before "0".
         EXPECT_EQ(gradient->stops,
                   (std::vector<GradientStop>{{0.0f, 0xFF000000u}, {1.0f, 0xFFFFFFFFu}}));
         // No interpolant is written in this gradient, so it refers to no variables.
         EXPECT_TRUE(gradient->interpolant.variable_ids().empty());
       }},
      {R"({"texture": "trail", "tint": {"gradient": {"x": "#000000"}, "speed": 1}})",
       {named(IssueCode::unknown_key, "trails.0.tint.speed", "key", "speed"),
        invalid("trails.0.tint.gradient.x")},
       [](const EffectTrail& t) {
         const auto* gradient = std::get_if<TintGradient>(&t.tint);
         ASSERT_NE(gradient, nullptr);
         // The stop "x" has no numeric position and is refused. Rather than being left without
         // stops, the gradient then holds a single white one at 0.
         EXPECT_EQ(gradient->stops, (std::vector<GradientStop>{{0.0f, 0xFFFFFFFFu}}));
       }},
      {R"({"texture": "trail", "glow": true})",
       {named(IssueCode::unknown_key, "trails.0.glow", "key", "glow")},
       [](const EffectTrail&) {}},
      {R"(7)", {{IssueCode::trail_invalid, kError, at("trails.0")}}},
  };
  for (const TrailCase& c : cases) {
    const SectionsRun run = load(R"("trails": [)" + std::string(c.trail) + "]");
    expect_issues(run.issues, c.issues, c.trail);
    // The presence of a check function sets the expected size. ASSERT matters because the next
    // line indexes the first trail.
    ASSERT_EQ(run.set.trails.size(), c.check ? 1u : 0u) << c.trail;
    if (c.check) c.check(run.set.trails[0]);
  }
  // A section of the wrong type is reported as trail_invalid, not as the effect_invalid used for
  // emitters and effects.
  expect_issues(load(R"("trails": {})").issues, {{IssueCode::trail_invalid, kError, at("trails")}},
                "trails not an array");
}

// The bytes of an image that several trails name are read once, but each trail gets the issues
// its own read of the file would give, in trail order.
TEST(EffectSections, TrailsSharingAnImage) {
  // One bundle with its own archive entries and several trails. The two issue lists are in trail
  // order, which is how repeated reads of one image are told apart.
  struct Case {
    const char* what;
    std::vector<ZipEntrySpec> files;  // besides the manifest
    std::vector<std::string> named;   // the texture of each trail, in order
    std::vector<std::string> kept;    // the textures of the trails read
    std::vector<ExpectedIssue> issues;
    std::vector<ExpectedIssue> container_issues;
  };
  const auto texture_missing = [](std::string_view pointer, std::string file) {
    return named(IssueCode::particle_texture_missing, pointer, "file", std::move(file));
  };
  const ZipEntrySpec trail{.name = "textures/trail.png", .data = "png"};
  // The checksum written in the archive's directory doesn't match the data, so the entry exists
  // but can't be read.
  const ZipEntrySpec corrupt{.name = "textures/bad.png", .data = "png", .central_crc = 9};
  // Larger than the budget an effect bundle has left once its manifest is read.
  const ZipEntrySpec large{.name = "textures/large.png",
                           .data = std::string(effect_unpacked_bytes, 'p')};
  // With "gone" named twice, both reports get two issues, each at its own trail. For the corrupt
  // entry the container issue points at the entry itself, so the same issue is expected twice
  // over. In the last case the oversized image is reported as too large just once, for trail 1.
  // Trail 3 names it again and gets only the missing texture, as does trail 2, whose image was
  // readable for trail 0.
  const std::vector<Case> cases = {
      {"a missing image",
       {trail},
       {"gone", "trail", "gone", "trail"},
       {"textures/trail.png", "textures/trail.png"},
       {texture_missing("trails.0.texture", "textures/gone.png"),
        texture_missing("trails.2.texture", "textures/gone.png")},
       {named(IssueCode::missing_file, "trails.0", "file", "textures/gone.png"),
        named(IssueCode::missing_file, "trails.2", "file", "textures/gone.png")}},
      {"an entry that fails its check",
       {trail, corrupt},
       {"bad", "trail", "bad"},
       {"textures/trail.png"},
       {texture_missing("trails.0.texture", "textures/bad.png"),
        texture_missing("trails.2.texture", "textures/bad.png")},
       {{IssueCode::entry_unreadable, kError, "textures/bad.png", {{"file", "textures/bad.png"}}},
        {IssueCode::entry_unreadable, kError, "textures/bad.png", {{"file", "textures/bad.png"}}}}},
      // Once the budget is spent an image read before reads as nothing, without an issue, while
      // a missing one is still reported.
      {"the budget spent between two reads",
       {trail, large},
       {"trail", "large", "trail", "large", "gone"},
       {"textures/trail.png"},
       {texture_missing("trails.1.texture", "textures/large.png"),
        texture_missing("trails.2.texture", "textures/trail.png"),
        texture_missing("trails.3.texture", "textures/large.png"),
        texture_missing("trails.4.texture", "textures/gone.png")},
       {{IssueCode::unpacked_too_large,
         kError,
         "textures/large.png",
         {},
         {{"limit", static_cast<double>(effect_unpacked_bytes)}}},
        named(IssueCode::missing_file, "trails.4", "file", "textures/gone.png")}},
  };
  for (const Case& c : cases) {
    std::string trails;
    // Joins the names into JSON objects, with a separator before each one but the first.
    for (const std::string& name : c.named) {
      trails += (trails.empty() ? R"({"texture": ")" : R"(, {"texture": ")") + name + R"("})";
    }
    // The archive is described entry by entry instead of using bundle_files(), since a case needs
    // control over checksums and sizes.
    EffectBundle bundle(manifest_with(R"("trails": [)" + trails + "]"),
                        ZipArchiveSpec{.entries = c.files}, true);
    const SectionsRun run = load_bundle(bundle, true, nullptr);
    std::vector<std::string> kept;
    for (const EffectTrail& t : run.set.trails) kept.push_back(t.texture);
    EXPECT_EQ(kept, c.kept) << c.what;
    expect_issues(run.issues, c.issues, c.what);
    expect_issues(run.container_issues, c.container_issues, c.what);
  }
}

// Dropping a numeric signal is recorded only with keep-all; the trail is read the same.
TEST(EffectSections, NumericTrailSignalsWithoutKeepAll) {
  // The first trail loses ground_speed and keeps is_moving, number 16. The second loses its only
  // signal and is left out, which is why one trail remains even though no issue was recorded.
  const SectionsRun kept = load(
      R"("trails": [{"texture": "trail", "while": ["ground_speed", "is_moving"]},
                    {"texture": "trail", "while": ["dimension"]}])",
      false);
  EXPECT_TRUE(kept.issues.empty());
  ASSERT_EQ(kept.set.trails.size(), 1u);
  EXPECT_EQ(kept.set.trails[0].while_signals, std::vector<std::uint8_t>{16});
}

// Follows anchors from the manifest to the slot table. World-space particle entries and trails
// take a slot, shared between users of the same place; sounds and local-space particles take none,
// so left_hand never appears in the table.
TEST(EffectSections, AnchorSlotsOfWorldSpaceEntriesAndTrails) {
  GeometryModel model;
  model.bones.resize(2);
  // Two bones have a "tip", and one has a "head" that competes with the attach point of that name.
  model.bones[0].locators = {{.name = "tip"}};
  model.bones[1].locators = {{.name = "head"}, {.name = "tip"}};
  const SectionsRun run = load(R"("particles": ["spark", "calm"], "sounds": ["ding"],
      "emitters": [{"particle": "spark", "locator": "mouth"},
                   {"particle": "spark", "locator": "right_hand"},
                   {"sound": "ding", "locator": "left_hand"},
                   {"particle": "calm", "locator": "back"},
                   {"particle": "spark", "locator": "head"}],
      "trails": [{"texture": "trail", "locator": "right_hand", "fade": 3.1},
                 {"texture": "trail", "fade": 0, "while": ["is_gliding"]},
                 {"texture": "trail", "locator": "tip", "while": ["is_flying"]}])",
                               true, &model);
  expect_issues(run.issues,
                {named(IssueCode::locator_missing, "emitters.0.locator", "locator", "mouth")},
                "anchors");
  const EffectSet& set = run.set;
  // Locators are flattened bone by bone, duplicates included, so a locator number is a position in
  // this list. "tip" resolves to the first match, 0, and "head" to the model's locator 1 ahead of
  // the attach point.
  EXPECT_EQ(set.locators, (std::vector<std::string>{"tip", "head", "tip"}));
  // Spark particles live 1.5 s: 32 points; the trails ask for 63, 1 and 21.
  EXPECT_EQ(set.anchor_keys,
            (std::vector<AnchorKey>{
                AnchorKey::attach_point(AttachSlot::right_hand), AnchorKey::model_locator(1),
                AnchorKey::attach_point(AttachSlot::back), AnchorKey::model_locator(0)}));
  // A shared slot keeps the larger demand: right_hand serves spark with 32 points and a 3.1 s
  // trail with 63, so it gets 63. The tip trail has the default fade of 1 s, hence 21.
  EXPECT_EQ(set.anchor_points, (std::vector<std::uint16_t>{63, 32, 1, 21}));
  // Set for the slots that serve particles. The back slot isn't marked, because calm is
  // local-space and only a trail uses it.
  EXPECT_EQ(set.anchor_flags, (std::vector<std::uint8_t>{1, 1, 0, 0}));
  // The last two slots are each used by one trail with a "while" condition. The first two have a
  // user without a condition and so aren't gated.
  EXPECT_EQ(set.anchor_gated, (std::vector<std::uint8_t>{0, 0, 1, 1}));
  ASSERT_EQ(set.emitters.size(), 4u);
  // The entry at "mouth" was dropped, so index 0 is the right_hand one and the positions below are
  // one less than in the manifest.
  EXPECT_EQ(std::tuple(set.emitters[0].has_anchor, set.emitters[0].anchor), std::tuple(1, 0));
  EXPECT_EQ(set.emitters[1].has_anchor, 0);  // a sound
  EXPECT_EQ(set.emitters[2].has_anchor, 0);  // local-space particles
  EXPECT_EQ(std::tuple(set.emitters[3].has_anchor, set.emitters[3].anchor), std::tuple(1, 1));
  ASSERT_EQ(set.trails.size(), 3u);
  EXPECT_EQ(set.trails[0].anchor, 0);
  EXPECT_EQ(set.trails[1].anchor, 2);
  EXPECT_EQ(set.trails[2].anchor, 3);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
