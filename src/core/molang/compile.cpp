#include "molang/compile.hpp"

#include <optional>
#include <string>

#include "molang/lexer.hpp"
#include "molang/parser.hpp"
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

MolangCompileResult compile_molang_keeping_serial(std::string_view source, MolangNames& names,
                                                  const MolangOptions& options,
                                                  std::vector<MolangWarning>& warnings) {
  const MolangLimits& limits = molang_limits(options.strict);
  // The length is checked before anything else, so an overlong text costs one pass over bytes.
  if (count_molang_chars(source) > limits.source_chars) {
    return MolangError{"longer than " + std::to_string(limits.source_chars) + " characters",
                       MolangErrorKind::kTooLong};
  }
  MolangTokenList tokens;
  if (std::optional<MolangError> error = lex_molang(source, tokens)) return std::move(*error);
  std::variant<MolangProgramParts, MolangError> parsed =
      parse_molang(tokens.tokens, names, options, warnings, limits);
  if (auto* error = std::get_if<MolangError>(&parsed)) return std::move(*error);
  MolangProgramParts& parts = std::get<MolangProgramParts>(parsed);
  parts.serial = names.program_count();
  return MolangProgram::pack(parts);
}

MolangCompileResult compile_molang(std::string_view source, MolangNames& names,
                                   const MolangOptions& options,
                                   std::vector<MolangWarning>& warnings) {
  MolangCompileResult result = compile_molang_keeping_serial(source, names, options, warnings);
  if (result) names.take_serial();
  return result;
}

}  // namespace brisklume
