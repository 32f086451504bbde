/*
 * Builds the context's layer list from the manifest in passes that depend on each other's results.
 * The first validates each element and grows three vectors in step, so one position means the same
 * layer in all of them. The second opens a JSON file per entry, records its kind and a few facts
 * about its top level, and keeps the parsed document because the entry points into it. The last
 * needs sprite sheets, sprite bindings and track bytes that are filled in between, and compares
 * frame counts with layer cycles. Lookups by id serve both the duplicate check and the binding of
 * one layer to another.
 */
#include "nameplate/format/layer_entries.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "asset/json_text.hpp"
#include "container/bundle_files.hpp"
#include "container/bundle_names.hpp"
#include "json/json_members.hpp"
#include "nameplate/format/field_readers.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

// The order is significant: read_depth casts the index of a name straight to LayerDepth, so the
// two must change together.
constexpr std::array<std::string_view, 4> kDepthNames = {"behind", "background", "over_background",
                                                         "over_text"};
// Indexed like LayerKind; load_layer_file casts the position found here.
constexpr std::array<std::string_view, 4> kKindNames = {"body", "sprite", "emitter", "material"};

// A missing depth is background without an issue. A wrong one reports an issue and also gives
// background, so the entry itself survives.
LayerDepth read_depth(NameplateLoadContext& context, JsonValue element,
                      const IssueLocation& location) {
  const std::optional<JsonValue> member = element.find("depth");
  if (!member) return LayerDepth::background;
  const std::optional<std::string_view> text = member->string_value();
  if (text) {
    if (const std::optional<std::uint8_t> depth = name_index(kDepthNames, *text)) {
      return static_cast<LayerDepth>(*depth);
    }
  }
  Issue issue = new_error_issue(child_location(location, "depth"), IssueCode::layers);
  // A depth that is not text has no name to show, so its issue goes without the detail.
  if (text) issue = with_name_detail(std::move(issue), "value", *text);
  push_error(context, std::move(issue));
  return LayerDepth::background;
}

// The entry of element `index`, or none after its issue.
std::optional<LayerEntry> read_entry(NameplateLoadContext& context, JsonValue element,
                                     const IssueLocation& layers, std::size_t index) {
  if (!element.is_object()) {
    push_error(context, new_error_issue(element_location(layers, index), IssueCode::layers));
    return std::nullopt;
  }
  const std::optional<JsonValue> id_member = element.find("id");
  const std::optional<std::string_view> id =
      id_member ? id_member->string_value() : std::optional<std::string_view>{};
  const bool valid = id && is_valid_bundle_id(*id);
  // An invalid id cannot serve as a path segment, so the issues of such an element are placed by
  // its index.
  const IssueLocation location =
      valid ? child_location(layers, *id) : element_location(layers, index);
  // Runs before the id is refused, so an element with a bad id still has its unknown keys checked.
  check_unknown_keys(context.report(), location.file_name, location.pointer, element,
                     {"id", "depth", "step", "mask", "clip"});
  const LazyLocation id_location = LazyLocation(location).member("id");
  if (!valid) {
    push_error(context, with_name_detail(new_error_issue(id_location, IssueCode::id_invalid), "id",
                                         id.value_or("")));
    return std::nullopt;
  }
  // The first entry with an id wins. This works because read_layer_entries appends each entry
  // before it reads the next element.
  if (find_layer_entry(context.layer_entries, *id)) {
    push_error(context,
               with_name_detail(new_error_issue(id_location, IssueCode::layers), "id", *id));
    return std::nullopt;
  }
  // The id is copied into the entry, which therefore does not depend on the manifest's text.
  LayerEntry entry{.id = std::string(*id), .location = location};
  entry.depth = read_depth(context, element, location);
  // The bounds 1..600 fit 16 bits, and the lower bound keeps the remainder below from dividing by
  // zero.
  entry.step = static_cast<std::uint16_t>(
      read_bounded_int(context, element, "step", location, IssueCode::layers, 1, kMaxLayerStep, 1));
  // A layer must complete whole steps in a loop: with 120 loop frames, step 8 gives 15 steps and
  // passes, while step 7 leaves 1 over. The entry is kept despite the issue.
  if (context.loop_frames % entry.step != 0) {
    Issue issue = new_error_issue(child_location(location, "step"), IssueCode::layers);
    issue = with_value_detail(std::move(issue), "step", entry.step);
    push_error(context, with_value_detail(std::move(issue), "loop", context.loop_frames));
  }
  return entry;
}

// Records the kind and the top-level facts of a layer file's object.
void classify(LayerEntry& entry, JsonValue object, LayerKind kind) {
  // Apart from the path, which must be an object, only the presence of a member is noted; its
  // contents are not validated here.
  entry.kind = kind;
  const std::optional<JsonValue> path = object.find("path");
  entry.has_path = path && path->is_object();
  // `has_path` is tested first because `path` may be empty or not an object.
  entry.path_laps = entry.has_path && path->find("laps").has_value();
  entry.path_frames = entry.has_path && path->find("frames").has_value();
  entry.has_repeat = object.find("repeat").has_value();
  entry.has_timeline = object.find("timeline").has_value();
  entry.object = object;
}

// Each early return leaves the entry in the list with its kind and object untouched, so positions
// do not shift.
void load_layer_file(NameplateLoadContext& context, LayerEntry& entry) {
  ManifestContainer& container = context.reader.container;
  const std::string reference = path_text(entry.location);
  std::optional<std::string> path = id_file_path(container, "layers", entry.id, "json", reference);
  if (!path) return;
  // Set before the file is read, so the issues below can name the file, and it stays set when
  // reading fails.
  entry.path = std::move(*path);
  std::optional<JsonDocument> document = read_json_document(container, entry.path, reference);
  if (!document) return;
  const JsonValue root = document->root();
  if (!root.is_object()) {
    push_error(context, new_error_issue(IssueLocation{entry.path, ""}, IssueCode::layer));
    return;
  }
  const std::optional<JsonValue> kind = root.find("kind");
  const std::optional<std::string_view> text =
      kind ? kind->string_value() : std::optional<std::string_view>{};
  const std::optional<std::uint8_t> position =
      text ? name_index(kKindNames, *text) : std::optional<std::uint8_t>{};
  if (!position) {
    Issue issue = new_error_issue(IssueLocation{entry.path, "kind"}, IssueCode::layer);
    if (text) issue = with_name_detail(std::move(issue), "kind", *text);
    push_error(context, std::move(issue));
    return;
  }
  // The document's values live in its arena, which stays put when the document moves.
  classify(entry, root, static_cast<LayerKind>(*position));
  // Keeps alive the arena that entry.object points into. Documents refused above end with this
  // function, and no entry refers to them.
  context.layer_documents.push_back(std::move(*document));
}

}  // namespace

void read_layer_entries(NameplateLoadContext& context, JsonValue manifest) {
  const std::optional<JsonValue> layers = manifest.find("layers");
  // A manifest without "layers" raises no issue here and leaves the lists empty.
  if (!layers) return;
  const IssueLocation location{std::string(kManifestFileName), "layers"};
  if (!layers->is_array()) {
    push_error(context, new_error_issue(location, IssueCode::layers));
    return;
  }
  // Exactly 32 layers pass. One more refuses the whole list, and no element is read.
  if (layers->size() > kMaxLayers) {
    Issue issue = new_error_issue(location, IssueCode::layers);
    issue = with_value_detail(std::move(issue), "count", static_cast<double>(layers->size()));
    push_error(context,
               with_value_detail(std::move(issue), "limit", static_cast<double>(kMaxLayers)));
    return;
  }
  context.layer_entries.reserve(layers->size());
  context.layers.reserve(layers->size());
  context.layer_track_frames.reserve(layers->size());
  for (std::size_t i = 0; i < layers->size(); ++i) {
    // `i` is the place in the document and serves for locations only. After a refused element 1,
    // element 2 is stored at position 1.
    std::optional<LayerEntry> entry = read_entry(context, layers->at(i), location, i);
    if (!entry) continue;
    // The three vectors must grow together: check_sprite_frames uses an entry's position to read
    // its track byte.
    context.layer_entries.push_back(std::move(*entry));
    context.layers.emplace_back();
    context.layer_track_frames.push_back(0);
  }
}

std::optional<std::size_t> find_layer_entry(std::span<const LayerEntry> entries,
                                            std::string_view id) {
  const auto found = std::find_if(entries.begin(), entries.end(),
                                  [id](const LayerEntry& entry) { return entry.id == id; });
  if (found == entries.end()) return std::nullopt;
  return static_cast<std::size_t>(found - entries.begin());
}

std::optional<std::uint8_t> find_target_layer(std::span<const LayerEntry> entries,
                                              std::string_view id) {
  const std::optional<std::size_t> position = find_layer_entry(entries, id);
  // The bound makes the cast below exact, since position 255 is the largest a byte holds.
  if (!position || *position > kMaxTargetLayer) return std::nullopt;
  return static_cast<std::uint8_t>(*position);
}

void load_layer_files(NameplateLoadContext& context) {
  // The loop holds references into layer_entries, so loading a file must not add or remove
  // entries.
  for (LayerEntry& entry : context.layer_entries) load_layer_file(context, entry);
}

void check_sprite_frames(NameplateLoadContext& context) {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> checked;  // (sheet, cycle)
  for (std::size_t i = 0; i < context.layer_entries.size(); ++i) {
    const LayerEntry& entry = context.layer_entries[i];
    // `entry.sprite` has to hold a value before it is dereferenced below; a sprite layer without
    // one is passed over.
    if (entry.kind != LayerKind::sprite || entry.has_timeline || entry.path_frames ||
        checked_at(context.layer_track_frames, i) != 0 || !entry.sprite) {
      continue;
    }
    const std::uint16_t cycle = steps_per_loop(context.loop_frames, entry.step);
    const std::pair<std::uint16_t, std::uint16_t> pair{*entry.sprite, cycle};
    if (std::find(checked.begin(), checked.end(), pair) != checked.end()) continue;
    // Recorded before the outcome is known, so a second layer with the same sheet and cycle is
    // skipped whether the first one passed or failed.
    checked.push_back(pair);
    const SpriteSheet& sheet = checked_at(context.sprites, *entry.sprite);
    const std::size_t frames = sheet.frames.size();
    // The zero test must come before the remainder. A cycle of 15 accepts a sheet of 5 frames and
    // refuses one of 4, which would leave 3 over.
    if (!sheet.loaded || frames == 0 || cycle % frames == 0) continue;
    // The issue belongs to the sheet's file, not the layer's, so that path is worked out only once
    // a mismatch is found.
    const std::optional<std::string> file = id_file_path(
        context.reader.container, "sprites", sheet.name, "json", path_text(entry.location));
    if (!file) continue;
    Issue issue = new_error_issue(IssueLocation{*file, "frames"}, IssueCode::sprite_frames);
    issue = with_value_detail(std::move(issue), "frames", static_cast<double>(frames));
    push_error(context, with_value_detail(std::move(issue), "cycle", cycle));
  }
}

}  // namespace brisklume
