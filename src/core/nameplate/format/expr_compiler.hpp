#pragma once
// The nameplate dialect of Molang: which names an expression may read (by program kind, see
// program_names.hpp), how compile errors become the molang_* issue codes, and two checks of its
// own: constant expressions and calls of variant_param. Expressions are compiled once, while the
// bundle is read; the runtime only evaluates them.
//
//   std::optional<std::uint32_t> index =
//       compile_param_expr(context, text, ProgramKind::number_expr, member_location);
//   if (index) key.program = *index;   // else the issues are in the report already
//
// Every text, however long or malformed, ends in a program or in issues within the strict
// compile limits. A rejected expression leaves only its issues: no program, no serial taken.
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "issues/issue.hpp"
#include "issues/lazy_location.hpp"
#include "molang/diagnostics.hpp"
#include "molang/names.hpp"
#include "molang/program.hpp"
#include "nameplate/format/load_context.hpp"
#include "nameplate/nameplate_program.hpp"

namespace brisklume {

struct CompiledExpr {
  MolangProgram program;
  std::vector<MolangWarning> warnings{};  // always empty: the compile is strict
  std::vector<Issue> extra_issues{};      // molang_constant, without a path
};

// Compiles `text` for `kind`, interning its names into `names`. The program's serial is not
// taken: the caller takes it (names.take_serial()) once it keeps the program. On failure the
// one issue has no path yet. Compile errors take the codes the effect fields give them (one
// table for every strict compile), except a refused query: a second compile into a fresh table
// with every nameplate name allowed tells unknown (molang_unknown_query) from out of place
// (molang_query_place).
std::variant<CompiledExpr, Issue> compile_nameplate_molang(std::string_view text, ProgramKind kind,
                                                           MolangNames& names);

// Compiles against the bundle's names, checks the variant_param calls against the params, reports
// at `location` and appends the program to the context's list; its index, or none when rejected.
std::optional<std::uint32_t> compile_param_expr(NameplateLoadContext& context,
                                                std::string_view text, ProgramKind kind,
                                                const LazyLocation& location);

}  // namespace brisklume
