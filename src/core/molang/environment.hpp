#pragma once
// A Molang compile environment: the name tables, the programs compiled against them in compile
// order, and the warnings of every compile. It is shared by reference count between its handle
// and the runtimes made from it, and sits behind a read/write lock: compiling writes, everything
// else (name lookups, creating runtimes, evaluating) reads.
#include <cstdint>
#include <optional>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "molang/compile.hpp"
#include "molang/diagnostics.hpp"
#include "molang/names.hpp"
#include "molang/program.hpp"

namespace brisklume {

struct MolangEnvironment {
  explicit MolangEnvironment(bool strict_profile) : strict(strict_profile) {}

  MolangNames names;
  // A program's serial is its index here: only successful compiles take a serial and each is
  // appended.
  std::vector<MolangProgram> programs;
  std::vector<MolangWarning> warnings;
  const bool strict;

  mutable std::shared_mutex lock;
};

// Called with a compiled program just before it is appended; a test seam, where a throw stands
// for an append that fails.
using MolangBeforeAppend = void (*)(const MolangProgram& program);

// Compiles `source` and, when it compiles, appends the program, whose serial is its number. The
// serial is taken only once the program is in the list, so a failed append leaves every later
// number as it was. The caller holds the write lock.
MolangCompileResult compile_into_environment(MolangEnvironment& environment,
                                             std::string_view source,
                                             MolangBeforeAppend before_append = nullptr);

// Lower-cases ASCII letters, then removes `long_prefix` if the text starts with it, or else
// `short_prefix`: "Query.Speed" and "q.speed" both become "speed".
std::string lookup_name(std::string_view text, std::string_view long_prefix,
                        std::string_view short_prefix);

// Ids of host-spelled names ("query.x", "q.x", "x"); nothing when the table lacks the name. The
// caller holds the read lock.
std::optional<std::uint16_t> environment_query_id(const MolangEnvironment& environment,
                                                  std::string_view name);
std::optional<std::uint16_t> environment_variable_id(const MolangEnvironment& environment,
                                                     std::string_view name);

// One line "{kind word}: {name}" per warning, joined by newlines without a trailing one.
std::string format_warnings(const std::vector<MolangWarning>& warnings);

}  // namespace brisklume
