/*
 * Checks the materials used by a bundle's layers against one shader dialect and builds an issue
 * for each node kind the dialect lacks. The walk goes by layer and not by material, so two layers
 * sharing a material with three unsupported kinds give six issues. The issues are returned to the
 * caller, and the bundle is left unchanged.
 */
#include "nameplate/format/material_dialect_issues.hpp"

#include <array>
#include <string>

#include "issues/issue_location.hpp"
#include "nameplate/material/dialect_support.hpp"
#include "nameplate/material/node_kinds.hpp"
#include "util/fault.hpp"

namespace brisklume {

namespace {

// Indexed by the enumerator's number, so the order must match ShaderDialect. A name left out would
// still compile and leave an empty string at the end.
constexpr std::array<std::string_view, kShaderDialectCount> kDialectNames = {
    "core_330", "core_330_ubo", "legacy_150", "compat_130", "es_300", "sksl"};

}  // namespace

std::string_view shader_dialect_name(ShaderDialect dialect) {
  const auto number = static_cast<std::size_t>(dialect);
  check(number < kDialectNames.size(), "no shader dialect");
  return kDialectNames[number];
}

std::vector<Issue> material_dialect_issues(const NameplateBundle& bundle, ShaderDialect dialect) {
  // Looked up before the loop, so a dialect out of range is a Fault even for a bundle without
  // material layers.
  const std::string_view dialect_name = shader_dialect_name(dialect);
  std::vector<Issue> issues;
  for (const NameplateLayer& layer : bundle.layers) {
    const MaterialLayer* material = std::get_if<MaterialLayer>(&layer.content);
    if (material == nullptr || material->material >= bundle.materials.size()) continue;
    for (const std::uint8_t kind :
         unsupported_node_kinds(bundle.materials[material->material], dialect)) {
      const IssueLocation location{"layers/" + layer.id + ".json", "material"};
      Issue issue = new_issue(IssueCode::dialect_unsupported, Severity::error, path_text(location));
      issue = with_name_detail(std::move(issue), "dialect", dialect_name);
      issues.push_back(
          with_name_detail(std::move(issue), "node", node_kind_name(static_cast<NodeKind>(kind))));
    }
  }
  return issues;
}

}  // namespace brisklume
