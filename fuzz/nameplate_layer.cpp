// Any bytes as a layer file: read as a body layer through read_body_layer, and as the "path"
// member of a sprite layer through read_path_layer, in both report modes over a fixed context
// (two palette slots, a 9 x 5 single-frame sprite "wide", a three-frame sprite "three", loop
// 600 and a layer of step 7). Every field read stays within its bounds, an art block points at
// a loaded single-frame sheet and fits it, and every issue is a valid UTF-8 error.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "../tests/core/nameplate/format/nameplate_context_fixture.hpp"
#include "json/json_limited.hpp"
#include "nameplate/format/body_layer.hpp"
#include "nameplate/format/path_layer.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

constexpr std::size_t kFacingFrameCount = 5;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_span(const std::optional<ArtSpan>& span, std::uint8_t width) {
  if (span) require(span->end <= width);
}

void check_body(const NameplateLoadContext& context, const BodyLayerRead& read) {
  const BodyLayer& body = read.body;
  require(read.target.kind == LayerTargetKind::none || read.target.kind == LayerTargetKind::name);
  for (const std::uint8_t side :
       {body.padding.left, body.padding.top, body.padding.right, body.padding.bottom}) {
    require(side <= kMaxBodyPadding);
  }
  const CornerRadii& c = body.corners;
  for (const std::uint8_t r : {c.top_left, c.top_right, c.bottom_right, c.bottom_left}) {
    require(r <= kMaxCornerRadius);
  }
  require(body.min_width <= kMaxBodyMinWidth);
  for (const FillRef ring : body.rings) require(ring.kind() != FillKind::none);
  const BodyArt& art = body.art;
  require(static_cast<std::uint8_t>(art.mode) <= 2);
  if (art.mode == BodyArtMode::none) return;
  require(art.sprite < context.sprites.size());
  const SpriteSheet& sheet = context.sprites[art.sprite];
  require(sheet.loaded && sheet.frames.size() == 1);
  require(art.left <= sheet.frame_width && art.right <= sheet.frame_width);
  require(art.top <= sheet.frame_height && art.bottom <= sheet.frame_height);
  if (art.mode == BodyArtMode::mirrored) require(art.right == 0);
  check_span(art.segment, sheet.frame_width);
  check_span(art.center, sheet.frame_width);
}

void check_path(const PathSpec& spec) {
  if (const auto* points = std::get_if<std::vector<PathPoint>>(&spec.route)) {
    require(points->size() <= kMaxPathPoints);
    for (const PathPoint& point : *points) {
      require(point.anchor < 8 && point.pause <= kMaxPauseSteps);
      require(point.offset_x >= -64 && point.offset_x <= 64);
      require(point.offset_y >= -64 && point.offset_y <= 64);
    }
  } else {
    require(static_cast<std::uint8_t>(std::get<PathPreset>(spec.route)) <= 2);
  }
  const auto follow = static_cast<std::uint8_t>(spec.follow);
  require(follow <= 2 || follow == 255);
  require(static_cast<std::uint8_t>(spec.end) <= 2);
  if (const auto* laps = std::get_if<PathLaps>(&spec.timing)) {
    require(laps->laps >= 1 && laps->laps <= kMaxLaps);
  }
  for (const PathStop& stop : spec.stops) {
    require(stop.at >= 0.0 && stop.at <= 1.0);
    require(stop.pause >= 1 && stop.pause <= kMaxPauseSteps);
  }
  for (const std::vector<std::uint16_t>& list : spec.frames.lists) {
    require(list.size() <= kMaxFacingFrames);
    for (const std::uint16_t frame : list) require(frame < kFacingFrameCount);
  }
  require(spec.walkers.count >= 1 && spec.walkers.count <= kMaxWalkers);
  require(spec.walkers.spacing <= kMaxWalkerSpacing);
}

void check_issues(NameplateLoadContext& context) {
  for (const Issue& issue : context.report().issues()) {
    require(issue.level == Severity::error);
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (const bool keep_all : {false, true}) {
    testing::NameplateContextFixture fixture(
        keep_all, {},
        {{"sprites/wide.json",
          R"({"colors":{"a":"b"},"rows":["aaaaaaaaa","aaaaaaaaa","aaaaaaaaa","aaaaaaaaa",
              "aaaaaaaaa"]})"},
         {"sprites/three.json", R"({"colors":{"a":"b"},"frames":[["a"],["a"],["a"]]})"}});
    NameplateLoadContext& context = fixture.context;
    testing::add_palette_slot(context, "b", 3);
    testing::add_palette_slot(context, "primary", 16);
    context.loop_frames = 600;
    context.layer_entries.push_back(LayerEntry{.id = "l", .step = 7});
    const std::optional<JsonDocument> document =
        parse_json_limited(text, "layers/l.json", context.report());
    if (!document) continue;
    const JsonValue root = document->root();
    if (root.is_object()) {
      check_body(context, read_body_layer(context, root, IssueLocation{"layers/l.json", ""}));
    }
    const std::optional<PathSpec> path = read_path_layer(
        context, root, IssueLocation{"layers/l.json", "path"}, 0, kFacingFrameCount);
    if (path) check_path(*path);
    check_issues(context);
  }
  return 0;
}
