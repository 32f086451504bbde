/*
 * Finds calls of variant_param by plain text search: it looks for the name in a lower-cased copy,
 * then reads brackets and quotes from the original, so quoted names keep their case.
 */
#include "nameplate/format/param_calls.hpp"

#include <cstddef>
#include <string>
#include <utility>

#include "util/ascii.hpp"

namespace brisklume {

namespace {

constexpr std::string_view kCallName = "variant_param";

bool is_ascii_blank(char c) {
  return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Reads the rest of a call from `at` (just after its name); the position after its ")" and its
// name, or nothing for a malformed call.
std::optional<std::pair<std::size_t, std::string_view>> read_call(std::string_view text,
                                                                  std::size_t at) {
  const auto skip_blanks = [&] {
    while (at < text.size() && is_ascii_blank(text[at])) ++at;
  };
  const auto take = [&](char wanted) {
    skip_blanks();
    if (at >= text.size() || text[at] != wanted) return false;
    ++at;
    return true;
  };
  if (!take('(') || !take('\'')) return std::nullopt;
  // The name runs to the next quote, without escapes; '' gives an empty name, not a malformed
  // call.
  const std::size_t close = text.find('\'', at);
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view name = text.substr(at, close - at);
  at = close + 1;
  if (!take(')')) return std::nullopt;
  return std::pair{at, name};
}

}  // namespace

std::vector<ParamCall> scan_variant_param_calls(std::string_view text) {
  // ASCII lower-casing keeps the length, so positions found here are valid in `text`.
  const std::string lower = ascii_lower(text);
  std::vector<ParamCall> calls;
  std::size_t from = 0;
  while (true) {
    const std::size_t found = lower.find(kCallName, from);
    if (found == std::string::npos) break;
    const std::size_t after = found + kCallName.size();
    from = after;
    if (found == 0 || text[found - 1] != '.') continue;
    if (const auto call = read_call(text, after)) {
      calls.push_back({call->second});
      // Resuming after the ")" keeps a ".variant_param" inside the quoted name from being counted
      // as another call.
      from = call->first;
    } else {
      calls.push_back({std::nullopt});
    }
  }
  return calls;
}

}  // namespace brisklume
