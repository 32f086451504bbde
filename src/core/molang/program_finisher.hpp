#pragma once
// The last step of a Molang compile: copies the reachable part of the parser's tables into a
// program's tables, parents before children, while applying the string-placement rule and
// collecting what the program reads. Internal to the parser.
#include <cstdint>
#include <vector>

#include "molang/program.hpp"

namespace brisklume::molang_parse {

// A run of links: a statement list or an argument list.
struct LinkRun {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};

// Fills the tables of `out` from the statements listed by `top` (indexes into `links`): nodes,
// statements, links, the top run, the sorted and unique query and variable ids and whether a
// random math function is called. A string literal anywhere but a query call argument or a
// string comparison operand fails with kStringUse.
void finish_program(const std::vector<MolangExpr>& nodes,
                    const std::vector<MolangStatement>& statements,
                    const std::vector<MolangIndex>& links, LinkRun top, MolangProgramParts& out);

}  // namespace brisklume::molang_parse
