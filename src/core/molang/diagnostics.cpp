/*
 * Turns diagnostics into display text; format_warnings starts each of its lines with a word from
 * here.
 */
#include "molang/diagnostics.hpp"

#include "util/fault.hpp"

namespace brisklume {

std::string_view molang_warning_word(MolangWarningKind kind) {
  switch (kind) {
    case MolangWarningKind::kUnknownFunction:
      return "unknown function";
    case MolangWarningKind::kUnknownQuery:
      return "unknown query";
    case MolangWarningKind::kUnknownName:
      return "unknown name";
    case MolangWarningKind::kUnknownRoot:
      return "unknown root";
    case MolangWarningKind::kWrongArgumentCount:
      return "wrong argument count";
  }
  // Reached only by a value outside the enumerators, such as a cast 5; without a default,
  // compilers can flag an unhandled kind.
  raise_fault("unknown Molang warning kind");
}

std::string fmt_molang_error(const MolangError& error) {
  std::string text = "molang: ";
  text += error.message;
  return text;
}

}  // namespace brisklume
