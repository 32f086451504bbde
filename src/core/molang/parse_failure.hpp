#pragma once
// How the Molang parser stops: the first error of a compile is thrown out of the recursion as a
// MolangParseFailure and caught once, in parse_molang. Internal to the parser.
#include <cstdint>
#include <string>
#include <string_view>

#include "molang/diagnostics.hpp"
#include "molang/lexer.hpp"

namespace brisklume::molang_parse {

struct ParseFailure {
  MolangError error;
};

// Throws the failure. Kept out of line with the helpers below: the parser recurses once per
// nesting level, and message building inlined into every recursive frame would make each frame
// several times larger.
[[noreturn, gnu::noinline, gnu::cold]] void fail(MolangErrorKind kind, std::string message);

// Fails with "<before><limit><after>", the message of a limit failure.
[[noreturn, gnu::noinline, gnu::cold]] void fail_limit(MolangErrorKind kind,
                                                       std::string_view before, std::uint32_t limit,
                                                       std::string_view after);

// Fails with kUnexpected: "<before><text of found>".
[[noreturn, gnu::noinline, gnu::cold]] void fail_unexpected(std::string_view before,
                                                            const MolangToken& found);

// Fails with "expected <kind>, found <text of found>".
[[noreturn, gnu::noinline, gnu::cold]] void fail_expected(MolangTokenKind expected,
                                                          const MolangToken& found);

// "<before>`<name>`<after>", the message of a name diagnostic.
[[gnu::noinline, gnu::cold]] std::string name_message(std::string_view before,
                                                      std::string_view name,
                                                      std::string_view after = {});

}  // namespace brisklume::molang_parse
