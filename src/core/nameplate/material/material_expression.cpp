#include "nameplate/material/material_expression.hpp"

#include <array>
#include <vector>

#include "issues/issue_location.hpp"
#include "molang/compile.hpp"
#include "util/owner_query.hpp"

namespace brisklume {

namespace {

constexpr std::string_view kExprKey = "expr";
constexpr std::string_view kFrameQuery = "frame";

// By error kind 0..18. Kind 6 (a name table full) counts as a program too big, like kind 3;
// kind 0 is never given by our compiler and falls back to the plain molang code.
constexpr std::array<IssueCode, 19> kMolangIssueCodes = {
    IssueCode::molang,                   // 0
    IssueCode::molang_too_long,          // 1
    IssueCode::molang_too_deep,          // 2
    IssueCode::molang_too_big,           // 3
    IssueCode::molang_variables,         // 4
    IssueCode::molang_arguments,         // 5
    IssueCode::molang_too_big,           // 6
    IssueCode::molang_character,         // 7
    IssueCode::molang_value,             // 8
    IssueCode::molang_unterminated,      // 9
    IssueCode::molang_unexpected,        // 10
    IssueCode::molang_unsupported,       // 11
    IssueCode::molang_string,            // 12
    IssueCode::molang_unknown_function,  // 13
    IssueCode::molang_unknown_math,      // 14
    IssueCode::molang_unknown_query,     // 15
    IssueCode::molang_unknown_name,      // 16
    IssueCode::molang_unknown_root,      // 17
    IssueCode::molang_arguments,         // 18
};

bool is_timed_query(std::string_view name) {
  if (name == kFrameQuery) return true;
  if (!name.ends_with(kOwnerTimerSuffix)) return false;
  return owner_query_index(name.substr(0, name.size() - kOwnerTimerSuffix.size())).has_value();
}

}  // namespace

IssueCode material_molang_issue_code(std::uint8_t error_kind) {
  return error_kind < kMolangIssueCodes.size() ? kMolangIssueCodes[error_kind] : IssueCode::molang;
}

bool expression_varies(std::string_view text, const MolangProgram& program,
                       const MolangNames& names) {
  // The text rule alone misses names written in another case ("Math.Random" compiles as a
  // random call), so the compiled program's own randomness counts as well.
  if (program.uses_randomness()) return true;
  if (text.find("random") != std::string_view::npos ||
      text.find("die_roll") != std::string_view::npos) {
    return true;
  }
  for (const std::uint16_t id : program.query_ids()) {
    if (is_timed_query(names.text(MolangNameTable::kQueries, id))) return true;
  }
  return false;
}

void read_expression(NodeSettingsReader& reader, MaterialNode& node, std::string_view text) {
  const MaterialExpressions& expressions = reader.context().lookup.expressions;
  std::vector<MolangWarning> warnings;  // a material expression's warnings are not reported
  MolangCompileResult result =
      compile_molang(text, expressions.names, expressions.options, warnings);
  if (!result) {
    // Reported with the detail "error", as every material setting names its finding.
    const MolangError& error = result.error();
    push_issue(reader.context().report,
               with_name_detail(
                   reader.setting_issue(
                       material_molang_issue_code(static_cast<std::uint8_t>(error.kind)), kExprKey),
                   "error", error.message));
    return;
  }
  node.expression = static_cast<std::uint32_t>(expressions.programs.size());
  node.expression_varies = expression_varies(text, result.program(), expressions.names);
  MolangProgram program = result.take_program();
  const std::uint32_t cost = program.node_count();
  expressions.programs.push_back(
      NameplateProgram{.program = std::move(program),
                       .location = path_text(IssueLocation{std::string(reader.context().file),
                                                           reader.setting_pointer(kExprKey)}),
                       .cost = cost,
                       .kind = ProgramKind::material_expr});
}

}  // namespace brisklume
