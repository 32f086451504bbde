#pragma once
// The Molang parser: recursive descent with precedence climbing over a complete token list,
// resolving every name against the MolangNames as it goes, then the string-placement check and
// the collection of the ids a program reads. The recursion follows the nesting of the source and
// is bounded by the depth and level limits of the profile. The grammar lives in parser.cpp, name
// resolution in name_resolution.cpp and the copy into the program's tables in program_finisher.
#include <variant>
#include <vector>

#include "molang/diagnostics.hpp"
#include "molang/lexer.hpp"
#include "molang/names.hpp"
#include "molang/options.hpp"
#include "molang/program.hpp"

namespace brisklume {

// Parses `tokens` (ending in End) into the tables of a program, everything but its serial set,
// or gives the first error. Names interned and warnings added before a failure stay.
std::variant<MolangProgramParts, MolangError> parse_molang(const std::vector<MolangToken>& tokens,
                                                           MolangNames& names,
                                                           const MolangOptions& options,
                                                           std::vector<MolangWarning>& warnings,
                                                           const MolangLimits& limits);

}  // namespace brisklume
