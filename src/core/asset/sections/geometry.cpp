/*
 * Finds the geometry file of a bundle, parses it and keeps its first model. load_geometry_section
 * gets the path from the legacy data or the manifest, read_model turns the file into a model, and
 * the parser's findings are translated into issues located in that file. Items and pets must end
 * up with a model, so for them a geometry that is not given at all is an error.
 */
#include "asset/sections/geometry.hpp"

#include <optional>
#include <string>
#include <string_view>

#include "asset/bundle_load.hpp"
#include "asset/json_text.hpp"
#include "container/bundle_files.hpp"
#include "container/bundle_names.hpp"
#include "issues/issue_location.hpp"
#include "model/geometry_error.hpp"
#include "model/geometry_reader.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace {

constexpr std::string_view kGeometryKey = "geometry";

std::string geometry_location() {
  return path_text({std::string(kManifestFileName), "geometry"});
}

// Legacy data decides alone when it is present; the manifest is then not consulted. An absent key
// is not an issue here, because only some kinds need a model and load_geometry_section judges
// that.
std::optional<std::string> find_geometry_path(BundleLoad& load) {
  if (load.legacy != nullptr) return load.legacy->geometry_file;
  const std::optional<JsonValue> member = load.manifest().find(kGeometryKey);
  if (!member) return std::nullopt;
  const std::optional<std::string_view> id = member->string_value();
  if (!id) {
    push_issue(load.sections,
               new_issue(IssueCode::geometry_invalid, Severity::error, geometry_location()));
    return std::nullopt;
  }
  return id_file_path(load.container, "models", *id, kGeometrySuffix.substr(1),
                      geometry_location());
}

// "a.b.c" gives "c", and a pointer without a dot comes back whole. The result is a view into the
// argument's text and must not outlive it.
std::string_view last_step(std::string_view pointer) {
  const std::size_t dot = pointer.rfind('.');
  return dot == std::string_view::npos ? pointer : pointer.substr(dot + 1);
}

// Out-of-range spring values and duplicate locators are warnings; the other kinds are errors. The
// issue path joins the file with the finding's own path, while the name detail carries just the
// last step of it.
Issue finding_issue(const ModelIssue& finding, const std::string& file) {
  const std::string path = path_text({file, finding.path});
  switch (finding.kind) {
    case ModelIssueKind::SpringNotObject:
    case ModelIssueKind::SpringWrongType:
      return new_issue(IssueCode::spring_invalid, Severity::error, path);
    case ModelIssueKind::SpringUnknownKey:
      return with_name_detail(new_issue(IssueCode::unknown_key, Severity::error, path), "key",
                              last_step(finding.path));
    case ModelIssueKind::SpringOutOfRange:
      return with_value_detail(new_issue(IssueCode::spring_setting_range, Severity::warning, path),
                               "value", finding.value);
    case ModelIssueKind::LocatorInvalid:
      return with_name_detail(new_issue(IssueCode::geometry_invalid, Severity::error, path),
                              "locator", last_step(finding.path));
    case ModelIssueKind::LocatorDuplicate:
      return with_name_detail(new_issue(IssueCode::geometry_invalid, Severity::warning, path),
                              "locator", last_step(finding.path));
  }
  // Reached only by a kind that no case handles, so a new ModelIssueKind needs a case above.
  raise_fault("unknown geometry finding");
}

void push_findings(BundleLoad& load, const std::vector<ModelIssue>& findings,
                   const std::string& file) {
  for (const ModelIssue& finding : findings) {
    // Unknown spring keys are looked for in keep-all mode only.
    if (finding.kind == ModelIssueKind::SpringUnknownKey && !load.keep_all()) continue;
    push_issue(load.sections, finding_issue(finding, file));
  }
}

// load.model and load.model_file are set together, and only once the parse has given at least one
// model without an error. Each earlier return leaves both as they were.
void read_model(BundleLoad& load, const std::string& file) {
  const std::optional<JsonDocument> document =
      read_json_document(load.container, file, geometry_location());
  if (!document) return;
  GeometryParseResult parsed = read_geometry_document(document->root());
  if (parsed.error) {
    push_issue(load.sections,
               with_name_detail(new_issue(IssueCode::geometry_invalid, Severity::error, file),
                                "error", format_geometry_error(*parsed.error)));
    return;
  }
  // Findings are pushed before the test for an empty list, so a file without any model still
  // reports them.
  push_findings(load, parsed.issues, file);
  if (parsed.models.empty()) {
    push_issue(load.sections, new_issue(IssueCode::geometry_invalid, Severity::error, file));
    return;
  }
  // Only the first model of the file is kept; the rest go away with `parsed`.
  load.model = std::move(parsed.models.front());
  load.model_file = file;
}

}  // namespace

void load_geometry_section(BundleLoad& load) {
  const std::optional<std::string> file = find_geometry_path(load);
  if (file) read_model(load, *file);
  const bool needs_model =
      load.bundle.kind == BundleKind::item || load.bundle.kind == BundleKind::pet;
  // A file that was found but could not be read or parsed does not count as missing, so
  // geometry_missing is not added on top of that failure. A model that `load` already holds also
  // satisfies the need.
  if (needs_model && !file && !load.model) {
    push_issue(load.sections,
               new_issue(IssueCode::geometry_missing, Severity::error, geometry_location()));
  }
}

}  // namespace brisklume
