// Any bytes as a particle effect document, with and without keep-all: no crash, every issue an
// error at a path in the file with valid UTF-8 texts, and an accepted effect is whole: a texture,
// a finite lifetime bound within the world-space limit, counts and frames within their ranges,
// sorted gradients and shapes without negative sizes.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "container/container_open.hpp"
#include "effects/read/effects.hpp"
#include "json/json_limited.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

constexpr std::string_view kFileName = "particles/fuzz.json";

void require(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// Only a gradient has anything to check; a tint of another kind passes untouched. The range test
// also rejects a NaN position, since every comparison with NaN is false.
void check_tint(const EffectTint& tint) {
  if (const auto* gradient = std::get_if<TintGradient>(&tint)) {
    require(!gradient->stops.empty());
    for (const GradientStop& stop : gradient->stops) {
      require(stop.position >= 0.0f && stop.position <= 1.0f);
    }
    // The strict comparison lets neighbouring stops share a position: 0, 0.5, 0.5, 1 passes, while
    // 0.5 followed by 0.2 aborts.
    require(std::is_sorted(
        gradient->stops.begin(), gradient->stops.end(),
        [](const GradientStop& a, const GradientStop& b) { return a.position < b.position; }));
  }
}

void check_read(const ParticleRead& read) {
  const ParticleEffect& effect = read.effect;
  const EmitterSummary& emitter = read.emitter;
  require(!effect.texture.empty());
  // The finite test is needed beside the sign test, because infinity is also greater than zero.
  require(std::isfinite(effect.lifetime_bound) && effect.lifetime_bound > 0.0f);
  require(emitter.world_space == 0 || effect.lifetime_bound <= effect_particle_life_seconds);
  require(effect.uv.max_frame >= 1 && effect.uv.max_frame <= kEffectCountMax);
  require(effect.uv.frames_per_second >= 0.0f);
  require(static_cast<std::uint8_t>(effect.facing) <= 7);
  check_tint(effect.tint);
  // The spawn mode decides how count_or_rate is read: as a rate when steady, as a count otherwise.
  // The mode must therefore be tested before either accessor is called.
  if (emitter.spawn_mode == SpawnMode::steady) {
    require(emitter.count_or_rate.rate() >= 0.0f && std::isfinite(emitter.count_or_rate.rate()));
    require(emitter.max_particles <= kEffectCountMax);
  } else {
    require(emitter.count_or_rate.count() <= kEffectCountMax);
  }
  if (const auto* looping = std::get_if<EmitterLifetimeLooping>(&emitter.lifetime)) {
    require(looping->active_time >= 0.0f && looping->sleep_time >= 0.0f);
  } else if (const auto* once = std::get_if<EmitterLifetimeOnce>(&emitter.lifetime)) {
    require(once->active_time >= 0.0f);
  }
  // The first size is checked for every shape kind, the other two only for a box.
  require(emitter.shape.a >= 0.0f);
  if (emitter.shape.kind == EmitterShapeKind::box) {
    require(emitter.shape.b >= 0.0f && emitter.shape.c >= 0.0f);
  }
}

// Each call builds its own container, report and context, so the two report modes share no state
// and the first read cannot influence the second.
void read_once(std::string_view text, bool keep_all) {
  // The container holds only a manifest and one texture entry, which gives the document a texture
  // name it can refer to. The fuzzed text is not among these files; it is parsed directly further
  // down.
  const std::vector<NamedFile> files = {
      {"manifest.json", bytes_of(R"({"format":1,"kind":"effect","id":"fuzz"})")},
      {"textures/spark.png", bytes_of("png")},
  };
  const ContainerOptions options{std::nullopt, 8u << 20, 16u << 20, 64, {}, keep_all};
  OpenedContainer opened = open_named_files(files, options);
  auto* bundle = std::get_if<WithManifest>(&opened);
  // The files above are fixed, so a failure here comes from this setup and not from the fuzzed
  // text.
  require(bundle != nullptr);

  IssueReport report(keep_all);
  const std::optional<JsonDocument> document = parse_json_limited(text, kFileName, report);
  if (!document) return;
  EffectReadContext context(report);
  const std::optional<ParticleRead> read =
      read_particle_effect(context, bundle->container, kFileName, "fuzz", document->root());
  if (read) check_read(*read);
  // Runs for accepted and refused effects alike, so an effect that was returned along with issues
  // has those issues checked too.
  for (const Issue& issue : report.issues()) {
    require(issue.level == Severity::error);
    // A prefix test, because an issue path may go on after the file name to point inside the
    // document.
    require(issue.path.starts_with(kFileName));
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  read_once(text, false);
  read_once(text, true);
  return 0;
}
