#pragma once
// The calls of variant_param in an expression's text, found on the text as written: the compiled
// program keeps no trace of which string literal a call took, so the text is the only place
// that tells a call with one quoted name from any other use of the query.
#include <optional>
#include <string_view>
#include <vector>

namespace brisklume {

struct ParamCall {
  // The quoted name as written; none for a malformed call (no "(", no quoted name, no ")").
  std::optional<std::string_view> name;
};

// Every "variant_param" (any ASCII case) right after a ".", left to right, each followed by
// optional ASCII white space, "(", "'", the name, "'", ")" with white space allowed around the
// quoted name. The names view `text`.
std::vector<ParamCall> scan_variant_param_calls(std::string_view text);

}  // namespace brisklume
