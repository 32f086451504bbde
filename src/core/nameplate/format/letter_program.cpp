#include "nameplate/format/letter_program.hpp"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "container/bundle_names.hpp"
#include "molang/compile.hpp"
#include "nameplate/format/expr_compiler.hpp"
#include "nameplate/format/field_readers.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/format/program_names.hpp"
#include "util/white_space.hpp"

namespace brisklume {

namespace {

// Outputs that only a style drawing the letters itself can show; the motion mode leaves them to
// the game.
constexpr std::array<std::string_view, 5> kOwnedOutputs = {"color", "shadow", "outline", "scale",
                                                           "rotation"};

// The owned outputs the program writes or reads, joined by ", " in the order above; empty when
// none, or when the program does not compile on its own names.
std::string owned_outputs(std::string_view text) {
  MolangNames names;
  std::vector<MolangWarning> warnings;
  const MolangCompileResult compiled = compile_molang(
      text, names,
      MolangOptions{.query_filter = program_query_filter(ProgramKind::letter_expr), .strict = true},
      warnings);
  std::string found;
  if (!compiled.ok()) return found;
  for (const std::string_view output : kOwnedOutputs) {
    if (!names.find(MolangNameTable::kVariables, output)) continue;
    if (!found.empty()) found += ", ";
    found += output;
  }
  return found;
}

}  // namespace

std::optional<std::string_view> motion_text(std::optional<JsonValue> text_object) {
  const std::optional<JsonValue> motion = text_object ? text_object->find("motion") : std::nullopt;
  return motion ? motion->string_value() : std::nullopt;
}

std::optional<std::uint32_t> read_letter_program(NameplateLoadContext& context,
                                                 std::optional<std::string_view> text,
                                                 TextMode mode, const IssueLocation& location) {
  if (!text || mode == TextMode::vanilla || trim_white_space(*text).empty()) return std::nullopt;
  const std::optional<std::uint32_t> program =
      compile_param_expr(context, *text, ProgramKind::letter_expr, location);
  // The finding is excused, so only a full report keeps it: a plain one skips the second
  // compile that finds the outputs.
  if (program && mode == TextMode::motion && context.keep_all()) {
    const std::string outputs = owned_outputs(*text);
    if (!outputs.empty()) {
      raise_excused(context, with_name_detail(new_error_issue(location, IssueCode::letter_owned),
                                              "outputs", outputs));
    }
  }
  return program;
}

void check_letter_program_runs(NameplateLoadContext& context,
                               std::optional<std::string_view> motion, TextMode mode) {
  if (!motion || trim_white_space(*motion).empty()) return;
  if (mode != TextMode::vanilla || context.owned_text) return;
  raise_excused(context,
                new_error_issue(IssueLocation{std::string(kManifestFileName), "text.motion"},
                                IssueCode::letter_program));
}

}  // namespace brisklume
