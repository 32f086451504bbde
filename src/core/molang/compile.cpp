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

namespace {

// The lists of one compile: tokens, parser tables and the program's parts.
struct CompileScratch {
  MolangTokenList tokens;
  MolangParseScratch parse;
  bool in_use = false;
};

MolangCompileResult compile_with(CompileScratch& scratch, std::string_view source,
                                 MolangNames& names, const MolangOptions& options,
                                 std::vector<MolangWarning>& warnings) {
  const MolangLimits& limits = molang_limits(options.strict);
  // The length is checked before anything else, so an overlong text costs one pass over bytes.
  if (count_molang_chars(source) > limits.source_chars) {
    return MolangError{"longer than " + std::to_string(limits.source_chars) + " characters",
                       MolangErrorKind::kTooLong};
  }
  if (std::optional<MolangError> error = lex_molang(source, scratch.tokens)) {
    return std::move(*error);
  }
  if (std::optional<MolangError> error =
          parse_molang(scratch.tokens.tokens, names, options, warnings, limits, scratch.parse)) {
    return std::move(*error);
  }
  MolangProgramParts& parts = scratch.parse.parts;
  parts.serial = names.program_count();
  return MolangProgram::pack(parts);
}

}  // namespace

MolangCompileResult compile_molang_keeping_serial(std::string_view source, MolangNames& names,
                                                  const MolangOptions& options,
                                                  std::vector<MolangWarning>& warnings) {
  // The lists are kept per thread: a bundle compiles hundreds of thousands of short texts, and
  // growing the lists anew for each costs more than the compile. A compile started while one is
  // under way (a query filter that compiles) takes lists of its own.
  thread_local CompileScratch kept;
  if (kept.in_use) {
    CompileScratch own;
    return compile_with(own, source, names, options, warnings);
  }
  kept.in_use = true;
  struct Release {
    CompileScratch& scratch;
    ~Release() { scratch.in_use = false; }
  } release{kept};
  return compile_with(kept, source, names, options, warnings);
}

MolangCompileResult compile_molang(std::string_view source, MolangNames& names,
                                   const MolangOptions& options,
                                   std::vector<MolangWarning>& warnings) {
  MolangCompileResult result = compile_molang_keeping_serial(source, names, options, warnings);
  if (result) names.take_serial();
  return result;
}

}  // namespace brisklume
