#pragma once
// What a caller chooses for one Molang compile: which queries may be used, and strict or lenient.
// Strict compiles use tight limits and treat every unknown or refused name as an error; lenient
// ones use wide limits and turn name problems into warnings with harmless replacements.
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace brisklume {

// Which query names (lower-case, without the "q." or "query." root) a compile may use: all of
// them, those equal to an entry of an allow-list (an empty list refuses all), or those a
// caller-supplied callable accepts. The callable may keep state between calls; an empty one
// refuses every query.
class QueryFilter {
 public:
  using Callable = std::function<bool(std::string_view query_name)>;

  QueryFilter() = default;  // all queries allowed
  static QueryFilter all() { return QueryFilter(); }
  static QueryFilter allow_list(std::vector<std::string> names) {
    return QueryFilter(std::move(names));
  }
  static QueryFilter callable(Callable accept) { return QueryFilter(std::move(accept)); }

  bool allows(std::string_view query_name) const;

 private:
  struct AllQueries {};
  explicit QueryFilter(std::vector<std::string> names) : form_(std::move(names)) {}
  explicit QueryFilter(Callable accept) : form_(std::move(accept)) {}

  std::variant<AllQueries, std::vector<std::string>, Callable> form_;
};

struct MolangOptions {
  QueryFilter query_filter;
  bool strict = false;
};

// The six limits of a compile profile; kMolangUnlimited means no limit.
struct MolangLimits {
  std::uint32_t source_chars;    // characters (Unicode scalar values) of the source
  std::uint32_t nodes;           // the parser's node counter
  std::uint32_t depth;           // the parser's depth counter
  std::uint32_t levels;          // the parser's operator-level counter
  std::uint32_t variables;       // variable plus temp names in the MolangNames (strict only)
  std::uint32_t call_arguments;  // arguments of one call
};

inline constexpr std::uint32_t kMolangUnlimited = std::numeric_limits<std::uint32_t>::max();

// The strict values are also the ones the constants reports publish.
inline constexpr MolangLimits kStrictMolangLimits{
    .source_chars = 4096,
    .nodes = 256,
    .depth = 64,
    .levels = 256,
    .variables = 64,
    .call_arguments = 4,
};

inline constexpr MolangLimits kLenientMolangLimits{
    .source_chars = 16384,
    .nodes = 4096,
    .depth = 256,
    .levels = 1024,
    .variables = kMolangUnlimited,
    .call_arguments = kMolangUnlimited,
};

inline constexpr const MolangLimits& molang_limits(bool strict) {
  return strict ? kStrictMolangLimits : kLenientMolangLimits;
}

}  // namespace brisklume
