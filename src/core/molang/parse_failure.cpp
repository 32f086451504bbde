/*
 * Builds the parser's error texts and throws them. The fail helpers assemble a message and pass it
 * down to fail, the one place that throws, so control does not come back to the parsing method.
 * Only name_message returns, because its text may belong to a mere warning.
 */
#include "molang/parse_failure.hpp"

#include <utility>

namespace brisklume::molang_parse {

void fail(MolangErrorKind kind, std::string message) {
  throw ParseFailure{MolangError{std::move(message), kind}};
}

// "more than ", 256 and " nodes" give "more than 256 nodes".
void fail_limit(MolangErrorKind kind, std::string_view before, std::uint32_t limit,
                std::string_view after) {
  std::string message(before);
  message += std::to_string(limit);
  message += after;
  fail(kind, std::move(message));
}

std::string name_message(std::string_view before, std::string_view name, std::string_view after) {
  std::string message(before);
  message += '`';
  message += name;
  message += '`';
  message += after;
  return message;
}

void fail_unexpected(std::string_view before, const MolangToken& found) {
  std::string message(before);
  message += molang_token_text(found);
  fail(MolangErrorKind::kUnexpected, std::move(message));
}

void fail_expected(MolangTokenKind expected, const MolangToken& found) {
  std::string message = "expected ";
  message += molang_token_kind_name(expected);
  message += ", found ";
  fail_unexpected(message, found);
}

}  // namespace brisklume::molang_parse
