// Any bytes through the Molang compiler, strict and lenient: a program or an error, never a
// crash; programs are well formed, and messages stay valid UTF-8 whatever the input.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "molang/compile.hpp"
#include "molang/program_text.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

// Holds a compiled program to what its users index by: at least one statement, a node count within
// the limits of its mode, and id lists that are sorted, free of duplicates and in range for the
// names it was compiled with.
void check_program(const MolangProgram& program, const MolangLimits& limits,
                   const MolangNames& names) {
  if (program.statements().empty()) std::abort();
  if (program.node_count() > limits.nodes) std::abort();
  // Looks for a neighbouring pair whose left id is not below the right one, so duplicates fail as
  // well as disorder: {1, 3, 3} is rejected at the equal pair, while an empty list passes.
  const auto strictly_ascending = [](std::span<const std::uint16_t> ids) {
    return std::adjacent_find(ids.begin(), ids.end(), std::greater_equal<>()) == ids.end();
  };
  if (!strictly_ascending(program.query_ids()) || !strictly_ascending(program.variable_ids())) {
    std::abort();
  }
  for (std::uint16_t id : program.query_ids()) {
    if (id >= names.count(MolangNameTable::kQueries)) std::abort();
  }
  for (std::uint16_t id : program.variable_ids()) {
    if (id >= names.count(MolangNameTable::kVariables)) std::abort();
  }
  // Walks every statement and node.
  if (describe_molang_program(program).empty()) std::abort();
}

// The names and warnings may hold entries from an earlier call, so growth is measured against
// counts taken before the compile.
void compile_once(std::string_view source, bool strict, MolangNames& names,
                  std::vector<MolangWarning>& warnings) {
  const MolangOptions options{.query_filter = QueryFilter::all(), .strict = strict};
  const std::uint32_t count_before = names.program_count();
  const std::size_t warnings_before = warnings.size();
  const MolangCompileResult result = compile_molang(source, names, options, warnings);
  if (result) {
    // A serial is the program count before the compile: 0 for the first program in fresh names, 1
    // for the second. A failed compile must not use one up.
    if (result.program().serial() != count_before) std::abort();
    if (names.program_count() != count_before + 1) std::abort();
    check_program(result.program(), molang_limits(strict), names);
  } else {
    if (names.program_count() != count_before) std::abort();
    if (result.error().message.empty() || !is_valid_utf8(result.error().message)) std::abort();
  }
  if (strict && warnings.size() != warnings_before) std::abort();
  // Covers the whole list, not just the new entries, so a warning repeated by the second compile
  // aborts here too.
  std::set<std::pair<MolangWarningKind, std::string_view>> seen;
  for (const MolangWarning& warning : warnings) {
    if (!seen.emplace(warning.kind, warning.name).second) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view source(reinterpret_cast<const char*>(data), size);
  for (const bool strict : {true, false}) {
    MolangNames names;
    std::vector<MolangWarning> warnings;
    compile_once(source, strict, names, warnings);
    // A second compile into the same names and warnings must agree with the first.
    const std::size_t warning_count = warnings.size();
    compile_once(source, strict, names, warnings);
    if (warnings.size() != warning_count) std::abort();
  }
  return 0;
}
