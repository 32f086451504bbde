/*
 * Compiles sources into a shared environment and looks up host-spelled names in the tables those
 * compiles fill. Nothing here takes the lock, so it must be held around each call that touches an
 * environment.
 */
#include "molang/environment.hpp"

#include "util/ascii.hpp"

namespace brisklume {

MolangCompileResult compile_into_environment(MolangEnvironment& environment,
                                             std::string_view source,
                                             MolangBeforeAppend before_append) {
  MolangOptions options;
  options.strict = environment.strict;
  MolangCompileResult result =
      compile_molang_keeping_serial(source, environment.names, options, environment.warnings);
  if (result) {
    if (before_append != nullptr) before_append(result.program());
    // Appends a copy, since the result still hands its program to the caller. With three programs
    // filed, this one has serial 3 and lands at index 3.
    environment.programs.push_back(result.program());
    environment.names.take_serial();
  }
  return result;
}

std::string lookup_name(std::string_view text, std::string_view long_prefix,
                        std::string_view short_prefix) {
  std::string lowered = ascii_lower(text);
  // Prefixes must be given in lower case, as the text already is. At most one is removed:
  // "Q.Query.x" becomes "query.x".
  if (lowered.starts_with(long_prefix)) {
    lowered.erase(0, long_prefix.size());
  } else if (lowered.starts_with(short_prefix)) {
    lowered.erase(0, short_prefix.size());
  }
  return lowered;
}

std::optional<std::uint16_t> environment_query_id(const MolangEnvironment& environment,
                                                  std::string_view name) {
  return environment.names.find(MolangNameTable::kQueries, lookup_name(name, "query.", "q."));
}

std::optional<std::uint16_t> environment_variable_id(const MolangEnvironment& environment,
                                                     std::string_view name) {
  return environment.names.find(MolangNameTable::kVariables, lookup_name(name, "variable.", "v."));
}

std::string format_warnings(const std::vector<MolangWarning>& warnings) {
  std::string text;
  for (const MolangWarning& warning : warnings) {
    // Text is empty only before the first warning, since each entry adds at least its word and ":
    // ".
    if (!text.empty()) text += '\n';
    text += molang_warning_word(warning.kind);
    text += ": ";
    text += warning.name;
  }
  return text;
}

}  // namespace brisklume
