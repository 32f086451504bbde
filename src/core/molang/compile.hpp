#pragma once
// The Molang compiler: one source text in, a MolangProgram or a MolangError out.
//
//   MolangNames names;                  // shared by every program of one environment or asset
//   std::vector<MolangWarning> warnings;
//   MolangCompileResult result = compile_molang("math.sin(q.anim_time * 90) * 30", names,
//                                               MolangOptions{.strict = true}, warnings);
//   if (result) use(result.program()); else report(fmt_molang_error(result.error()));
//
// A compile interns names into `names` as it goes; names and warnings added before a failure
// stay. Only a successful compile takes a serial (the names' program count). Any input, however
// long or malformed, ends in a program or an error within the limits of the chosen profile.
//
// A caller that files programs by serial compiles with compile_molang_keeping_serial, files the
// program, and only then takes the serial, so that a failure while filing leaves the count as it
// was:
//   MolangCompileResult result = compile_molang_keeping_serial(source, names, options, warnings);
//   if (result) { programs.push_back(result.program()); names.take_serial(); }
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "molang/diagnostics.hpp"
#include "molang/names.hpp"
#include "molang/options.hpp"
#include "molang/program.hpp"

namespace brisklume {

class MolangCompileResult {
 public:
  MolangCompileResult(MolangProgram program) : value_(std::move(program)) {}
  MolangCompileResult(MolangError error) : value_(std::move(error)) {}

  bool ok() const { return value_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // Each throws a Fault when the result holds the other alternative.
  const MolangProgram& program() const;
  MolangProgram take_program();
  const MolangError& error() const;

 private:
  std::variant<MolangProgram, MolangError> value_;
};

// Compiles `source` (UTF-8) against `names` under the strict or lenient profile of `options`.
// Lenient name diagnostics are appended to `warnings`, each (kind, name) pair at most once.
MolangCompileResult compile_molang(std::string_view source, MolangNames& names,
                                   const MolangOptions& options,
                                   std::vector<MolangWarning>& warnings);

// The same, except that the program's serial (the names' program count) is not taken: the
// caller takes it with names.take_serial() once the program is kept.
MolangCompileResult compile_molang_keeping_serial(std::string_view source, MolangNames& names,
                                                  const MolangOptions& options,
                                                  std::vector<MolangWarning>& warnings);

}  // namespace brisklume
