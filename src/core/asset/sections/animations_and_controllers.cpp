#include "asset/sections/animations_and_controllers.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "animation/animation_reader.hpp"
#include "animation/clip_name.hpp"
#include "asset/bundle_load.hpp"
#include "asset/legacy/legacy_files.hpp"
#include "asset/legacy/pet_controller.hpp"
#include "container/bundle_files.hpp"
#include "container/bundle_names.hpp"
#include "controller/controller_reader.hpp"
#include "controller/controller_set.hpp"
#include "issues/issue_location.hpp"
#include "json/json_limited.hpp"
#include "json/json_node.hpp"
#include "json/json_reader.hpp"
#include "json/json_writer.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace {

constexpr std::string_view kPetLookAnimationDocument =
    R"j({"format_version":"1.8.0","animations":{"animation.pet.look":{"loop":true,"bones":)j"
    R"j({"head":{"rotation":["math.clamp(variable.pet_look_pitch, -40, 40)",)j"
    R"j("math.clamp(variable.pet_look_yaw, -70, 70)",0]}}}}})j";
constexpr std::string_view kPetLookControllerDocument =
    R"j({"format_version":"1.10.0","animation_controllers":{"controller.animation.pet.look":)j"
    R"j({"initial_state":"look","states":{"look":{"animations":["animation.pet.look"]}}}}})j";
// One looping clip named "": what a bundle without controllers plays when nothing else may.
constexpr std::string_view kDefaultAnimationDocument = R"({"animations":{"":{"loop":true}}})";
constexpr std::string_view kGeneratedControllerFile =
    "animation_controllers/pet.animation_controllers.json";
constexpr std::string_view kPetLookAnimation = "animation.pet.look";
constexpr std::string_view kPetLookController = "controller.animation.pet.look";
constexpr std::string_view kPetHeadBone = "head";
constexpr std::string_view kAnimTimeUpdateKey = "anim_time_update";
// Clips the section may add to those of the files: the pet's look clip and the default clip.
constexpr std::size_t kBuiltinClips = 2;

// A file to read and where to report it when it cannot be read.
struct BundleFileRef {
  std::string path;
  std::string location;
};

// One string of a manifest list with its position in the list.
struct ListedName {
  std::size_t index = 0;
  std::string text;
};

std::string manifest_path(std::string_view pointer) {
  return path_text({std::string(kManifestFileName), std::string(pointer)});
}

// The strings of the manifest list `key`; a value that is no list, and every element that is no
// string, is an error with `code`.
std::vector<ListedName> read_manifest_string_list(JsonValue manifest, std::string_view key,
                                                  IssueCode code, IssueReport& report) {
  std::vector<ListedName> names;
  const std::optional<JsonValue> list = manifest.find(key);
  if (!list) return names;
  const IssueLocation at{std::string(kManifestFileName), std::string(key)};
  if (!list->is_array()) {
    push_issue(report, new_issue(code, Severity::error, path_text(at)));
    return names;
  }
  for (std::size_t i = 0; i < list->size(); ++i) {
    const std::optional<std::string_view> text = list->at(i).string_value();
    if (text) {
      names.push_back({i, std::string(*text)});
    } else {
      push_issue(report, new_issue(code, Severity::error, path_text(child_location(at, i))));
    }
  }
  return names;
}

std::vector<std::string> texts_of(std::vector<ListedName> names) {
  std::vector<std::string> texts;
  texts.reserve(names.size());
  for (ListedName& name : names) texts.push_back(std::move(name.text));
  return texts;
}

// folder/<id>.extension for each id; a refused id is reported and left out.
std::vector<BundleFileRef> manifest_file_refs(std::span<const ListedName> ids, std::string_view key,
                                              std::string_view folder, std::string_view extension,
                                              ManifestContainer& container) {
  std::vector<BundleFileRef> refs;
  const IssueLocation at{std::string(kManifestFileName), std::string(key)};
  for (const ListedName& id : ids) {
    std::string location = path_text(child_location(at, id.index));
    if (std::optional<std::string> path =
            id_file_path(container, folder, id.text, extension, location)) {
      refs.push_back({std::move(*path), std::move(location)});
    }
  }
  return refs;
}

// The listed files of a converted legacy bundle, reported at the manifest as a whole.
std::vector<BundleFileRef> legacy_file_refs(std::span<const std::string> paths) {
  std::vector<BundleFileRef> refs;
  for (const std::string& path : paths) refs.push_back({path, std::string(kManifestFileName)});
  return refs;
}

bool strict_molang(const BundleLoad& load) {
  return load.legacy == nullptr;
}

// A document of animations the reader refused: the whole document adds nothing.
void report_refused_animations(BundleLoad& load, std::string_view path,
                               const AnimationReadError& error) {
  push_issue(load.sections, with_name_detail(new_issue(IssueCode::animations_invalid,
                                                       Severity::error, std::string(path)),
                                             "error", animation_read_error_text(error)));
}

// The animations of a document the library itself wrote. Its Molang goes into the bundle's name
// tables, which the bundle's own files may have filled up, so the reader may refuse it like any
// file of the bundle; that is reported at the manifest and the document adds nothing.
std::optional<std::vector<Animation>> read_builtin_animations(BundleLoad& load,
                                                              std::string_view document) {
  AnimationReadResult<std::vector<Animation>> read =
      read_animations_document(document, load.bundle.molang, strict_molang(load));
  if (!read) {
    report_refused_animations(load, kManifestFileName, read.error());
    return std::nullopt;
  }
  return read.take_value();
}

// The controllers of a document the library itself wrote, read under the generated file name;
// `listed` is read in place of the animations of its state.
std::vector<ControllerDef> read_builtin_controllers(BundleLoad& load, std::string document,
                                                    const ListedStateAnimations* listed = nullptr) {
  JsonParseResult parsed = parse_json(document);
  // The parsed document holds its own copy: its text is not kept while the Molang compiles.
  std::string().swap(document);
  if (!parsed.document) return {};
  return read_controllers(kGeneratedControllerFile, parsed.document->root(), load.bundle.molang,
                          strict_molang(load), load.sections, listed);
}

// `file` is kManifestFileName or one of the load's animation_file_paths.
void append_animation(BundleLoad& load, Animation animation, std::string_view file) {
  load.bundle.animations.push_back(std::move(animation));
  load.animation_files.push_back(file);
}

void read_animation_files(BundleLoad& load) {
  std::vector<BundleFileRef> files;
  if (load.legacy != nullptr) {
    files = legacy_file_refs(load.legacy->animation_files);
  } else {
    const std::vector<ListedName> ids = read_manifest_string_list(
        load.manifest(), "animations", IssueCode::animations_invalid, load.sections);
    files = manifest_file_refs(ids, "animations", "animations", "animation.json", load.container);
  }
  // Every document is parsed before its clips are read, so that the clip list is sized once for
  // all of them: a bundle may hold close to a million clips, which a growing list would move and
  // touch again and again. A parsed document takes several times the room of its text, so only
  // the texts are kept: each is parsed again when its clips are read, into the room the one
  // before it left, which costs less than holding fresh room for them all.
  std::vector<std::pair<std::string_view, std::vector<std::uint8_t>>> texts;
  std::size_t clips = 0;
  for (const BundleFileRef& file : files) {
    std::optional<std::vector<std::uint8_t>> bytes =
        read_bundle_file(load.container, file.path, file.location, true);
    if (!bytes) continue;
    const std::optional<JsonDocument> document =
        parse_json_limited(bytes_text(*bytes), file.path, load.container.report);
    if (!document) continue;
    const std::optional<JsonValue> listed = document->root().find("animations");
    if (listed && listed->is_object()) clips += listed->size();
    texts.emplace_back(file.path, std::move(*bytes));
  }
  load.bundle.animations.reserve(load.bundle.animations.size() + clips + kBuiltinClips);
  load.animation_files.reserve(load.animation_files.size() + clips + kBuiltinClips);
  for (const auto& [file, bytes] : texts) {
    // The text parsed before, and its issues are reported: this parse reports none.
    IssueReport reported_before(false);
    const std::optional<JsonDocument> document =
        parse_json_limited(bytes_text(bytes), file, reported_before);
    check(document.has_value(), "an animation document parses as it did before");
    // The clips go straight into the bundle's list, which holds room for them all.
    const std::size_t before = load.bundle.animations.size();
    const AnimationReadResult<bool> read = append_animations_document(
        document->root(), load.bundle.molang, strict_molang(load), load.bundle.animations);
    if (!read) {
      report_refused_animations(load, file, read.error());
      continue;
    }
    const std::string_view path = load.animation_file_paths.emplace_back(file);
    load.animation_files.insert(load.animation_files.end(), load.bundle.animations.size() - before,
                                path);
  }
}

// Whether the pet runs its archetype's controller (generated or named) on a model with a head.
bool pet_looks_around(const BundleLoad& load) {
  const std::optional<PetSettings>& pet = load.bundle.pet;
  if (!pet || !load.model) return false;
  const std::vector<std::string>& named = pet->controllers;
  const bool own_controller =
      named.empty() || (named.size() == 1 && named.front() == pet_controller_name(pet->archetype));
  if (!own_controller) return false;
  return std::any_of(load.model->bones.begin(), load.model->bones.end(),
                     [](const ModelBone& bone) { return bone.name == kPetHeadBone; });
}

// "animation.pet.look", else the first of animation.pet.look_2, _3, ... that no clip has.
std::string free_look_name(std::span<const Animation> animations) {
  // Only names that start like the look animation's can take its name; a pet may have a great
  // many clips, and few of them do.
  std::unordered_set<std::string_view> taken;
  for (const Animation& animation : animations) {
    if (animation.name.starts_with(kPetLookAnimation)) taken.insert(animation.name);
  }
  std::string name(kPetLookAnimation);
  // Each taken name is a distinct clip, so a free counter turns up within size() + 2 tries.
  for (std::size_t counter = 2; taken.contains(name); ++counter) {
    name = std::string(kPetLookAnimation) + "_" + std::to_string(counter);
  }
  return name;
}

// Adds the head-look animation; its name, or nothing when the pet does not look around or its
// variables no longer fit the bundle's name tables.
std::optional<std::string> add_pet_look_animation(BundleLoad& load) {
  if (!pet_looks_around(load)) return std::nullopt;
  std::string name = free_look_name(load.bundle.animations);
  std::optional<std::vector<Animation>> look =
      read_builtin_animations(load, kPetLookAnimationDocument);
  if (!look) return std::nullopt;
  check(look->size() == 1, "the pet look document holds one animation");
  look->front().name = name;
  append_animation(load, std::move(look->front()), kManifestFileName);
  return name;
}

std::vector<ControllerDef> read_controller_files(BundleLoad& load) {
  std::vector<BundleFileRef> files;
  if (load.legacy != nullptr) {
    files = legacy_file_refs(load.legacy->controller_files);
  } else {
    const std::vector<ListedName> ids = read_manifest_string_list(
        load.manifest(), "animationControllers", IssueCode::manifest, load.sections);
    files = manifest_file_refs(ids, "animationControllers", "animation_controllers",
                               "animation_controllers.json", load.container);
  }
  std::vector<std::string> texts;
  std::vector<BundleFileRef> read;
  for (BundleFileRef& file : files) {
    const auto bytes = read_bundle_file(load.container, file.path, file.location, false);
    if (!bytes) continue;
    texts.emplace_back(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    read.push_back(std::move(file));
  }
  std::vector<ControllerText> documents;
  for (std::size_t i = 0; i < read.size(); ++i) documents.push_back({read[i].path, texts[i]});
  return read_controllers_document(documents, load.bundle.molang, strict_molang(load),
                                   load.sections);
}

// The controller generated for a pet that names none, over the clips read so far. Its
// "idle_action" state may play every clip of the bundle: a longer idle list than this is not
// written into the document but handed to the controller reader as a list, which reads it as
// the document would hold it without writing and parsing an entry per clip, and binds the
// weights after the first two instead of compiling each.
constexpr std::size_t kIdleClipsWrittenOut = 256;

std::vector<ControllerDef> generate_pet_controller(BundleLoad& load, PetArchetype archetype) {
  std::string text;
  std::vector<std::string> idle;
  {
    const std::vector<std::string> names = load.animation_names();
    idle = collect_idle_animations(names);
    const JsonNode document = build_pet_controller(
        archetype, [&](std::string_view wanted) { return resolve_animation_name(names, wanted); },
        idle, /*placeholders=*/true, /*jump_state=*/false,
        /*idle_list_in_document=*/idle.size() <= kIdleClipsWrittenOut);
    text = json_node_text(document, JsonLayout::pretty);
  }
  if (idle.size() <= kIdleClipsWrittenOut) return read_builtin_controllers(load, std::move(text));
  const std::string weight_prefix = pet_idle_weight_prefix(idle.size());
  const ListedStateAnimations listed{kPetIdleActionState, idle, weight_prefix};
  return read_builtin_controllers(load, std::move(text), &listed);
}

// The look controller document playing `look_name`.
std::string look_controller_document(std::string_view look_name) {
  std::string original = "[";
  write_json_string(original, kPetLookAnimation);
  original += "]";
  std::string replacement = "[";
  write_json_string(replacement, look_name);
  replacement += "]";
  std::string document(kPetLookControllerDocument);
  for (std::size_t at = document.find(original); at != std::string::npos;
       at = document.find(original, at + replacement.size())) {
    document.replace(at, original.size(), replacement);
  }
  return document;
}

// The identifiers the bundle asks for; generated controllers join `definitions`.
std::vector<std::string> requested_controllers(BundleLoad& load,
                                               std::vector<ControllerDef>& definitions) {
  const std::optional<PetSettings>& pet = load.bundle.pet;
  if (!pet) {
    return texts_of(read_manifest_string_list(load.manifest(), "controllers", IssueCode::manifest,
                                              load.sections));
  }
  if (!pet->controllers.empty()) return pet->controllers;
  for (ControllerDef& generated : generate_pet_controller(load, pet->archetype)) {
    definitions.push_back(std::move(generated));
  }
  return {std::string(pet_controller_name(pet->archetype))};
}

// Marks the clips that the manifest's reactions play: every element of "reactions", also
// beyond the ones the reactions section reads, so the index makes each lookup cheap.
std::vector<bool> reaction_play_marks(JsonValue manifest, std::span<const std::string> clip_names) {
  std::vector<bool> played(clip_names.size(), false);
  const std::optional<JsonValue> reactions = manifest.find("reactions");
  if (!reactions || !reactions->is_array()) return played;
  const std::vector<std::string_view> views(clip_names.begin(), clip_names.end());
  const ClipNameIndex index(views);
  for (std::size_t i = 0; i < reactions->size(); ++i) {
    const std::optional<JsonValue> play = reactions->at(i).find("play");
    const std::optional<std::string_view> name = play ? play->string_value() : std::nullopt;
    if (!name) continue;
    if (const std::optional<std::uint32_t> position = index.find(*name)) played[*position] = true;
  }
  return played;
}

template <class T>
void move_to_front(std::vector<T>& list, std::size_t index) {
  std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(index),
              list.begin() + static_cast<std::ptrdiff_t>(index) + 1);
}

// A bundle without controllers plays its first clip: make that one no reaction plays.
void put_idle_clip_first(BundleLoad& load) {
  std::vector<Animation>& animations = load.bundle.animations;
  const std::vector<bool> played = reaction_play_marks(load.manifest(), load.animation_names());
  for (std::size_t k = 0; k < animations.size(); ++k) {
    if (played[k]) continue;
    move_to_front(animations, k);
    move_to_front(load.animation_files, k);
    return;
  }
  std::optional<std::vector<Animation>> fallback =
      read_builtin_animations(load, kDefaultAnimationDocument);
  if (!fallback) return;
  check(fallback->size() == 1, "the default animation document holds one animation");
  animations.insert(animations.begin(), std::move(fallback->front()));
  load.animation_files.insert(load.animation_files.begin(), kManifestFileName);
}

// anim_time_update drives time only under a controller state; elsewhere it does nothing.
void warn_unplayed_time_updates(BundleLoad& load) {
  const std::vector<Animation>& animations = load.bundle.animations;
  std::vector<bool> played(animations.size(), false);
  for (const ControllerDef& controller : load.controllers.controllers) {
    for (const ControllerState& state : controller.states) {
      for (const StateAnimation& entry : state.animations) {
        if (entry.animation_index && *entry.animation_index < played.size()) {
          played[*entry.animation_index] = true;
        }
      }
    }
  }
  for (std::size_t i = 0; i < animations.size(); ++i) {
    if (played[i] || !animations[i].anim_time_update) continue;
    const std::string pointer =
        "animations." + animations[i].name + "." + std::string(kAnimTimeUpdateKey);
    push_issue(
        load.sections,
        with_name_detail(new_issue(IssueCode::animation, Severity::warning,
                                   path_text({std::string(load.animation_files[i]), pointer})),
                         "key", kAnimTimeUpdateKey));
  }
}

}  // namespace

void load_animations_and_controllers(BundleLoad& load) {
  read_animation_files(load);
  if (load.bundle.kind == BundleKind::emote && load.bundle.animations.empty()) {
    push_issue(load.sections, new_issue(IssueCode::animations_invalid, Severity::error,
                                        manifest_path("animations")));
  }
  const std::optional<std::string> look_name = add_pet_look_animation(load);
  std::vector<ControllerDef> definitions = read_controller_files(load);
  std::vector<std::string> requested = requested_controllers(load, definitions);
  if (look_name) {
    for (ControllerDef& look :
         read_builtin_controllers(load, look_controller_document(*look_name))) {
      definitions.push_back(std::move(look));
    }
    requested.emplace_back(kPetLookController);
  }
  load.controllers = select_controllers(std::move(definitions), requested, load.sections);
  if (load.bundle.kind != BundleKind::emote && load.controllers.controllers.empty()) {
    put_idle_clip_first(load);
  }
  bind_controller_queries(load.controllers, load.bundle.animations, load.bundle.molang,
                          load.sections);
  warn_unplayed_time_updates(load);
}

}  // namespace brisklume
