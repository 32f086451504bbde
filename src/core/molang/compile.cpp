#include "molang/compile.hpp"

#include "util/fault.hpp"

namespace brisklume {

const MolangProgram& MolangCompileResult::program() const {
  const auto* program = std::get_if<MolangProgram>(&value_);
  if (program == nullptr) raise_fault("Molang compile result holds an error");
  return *program;
}

MolangProgram MolangCompileResult::take_program() {
  auto* program = std::get_if<MolangProgram>(&value_);
  if (program == nullptr) raise_fault("Molang compile result holds an error");
  return std::move(*program);
}

const MolangError& MolangCompileResult::error() const {
  const auto* error = std::get_if<MolangError>(&value_);
  if (error == nullptr) raise_fault("Molang compile result holds a program");
  return *error;
}

MolangCompileResult compile_molang(std::string_view source, MolangNames& names,
                                   const MolangOptions& options,
                                   std::vector<MolangWarning>& warnings) {
  (void)source;
  (void)names;
  (void)options;
  (void)warnings;
  return MolangError{"the compiler is not built yet", MolangErrorKind::kUnsupported};
}

}  // namespace brisklume
