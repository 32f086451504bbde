#pragma once
// The Molang lexer: source text to a complete token list ending in End. Names come out with
// ASCII letters lowered; string literals keep their text exactly. There are no comments.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "molang/diagnostics.hpp"

namespace brisklume {

enum class MolangTokenKind : std::uint8_t {
  kNum = 0,
  kName = 1,
  kStr = 2,
  kPlus = 3,
  kMinus = 4,
  kStar = 5,
  kSlash = 6,
  kPercent = 7,
  kLt = 8,
  kLe = 9,
  kGt = 10,
  kGe = 11,
  kEqEq = 12,
  kNe = 13,
  kAndAnd = 14,
  kOrOr = 15,
  kNot = 16,
  kQuestion = 17,
  kColon = 18,
  kCoalesce = 19,
  kAssign = 20,
  kLParen = 21,
  kRParen = 22,
  kLBrace = 23,
  kRBrace = 24,
  kComma = 25,
  kSemi = 26,
  kEnd = 27,
};

struct MolangToken {
  MolangTokenKind kind = MolangTokenKind::kEnd;
  double number = 0.0;    // Num
  std::string_view text;  // Name (lower-cased, dots included), Str (between the quotes)

  // Same kind and, for Num, an equal value, for Name and Str, the same text.
  friend bool operator==(const MolangToken& a, const MolangToken& b);
};

// The tokens of one source. Name texts point into `lowered`, Str texts into the source, which
// must outlive the list.
struct MolangTokenList {
  std::string lowered;
  std::vector<MolangToken> tokens;
};

// Characters of a source: bytes that do not continue a multi-byte sequence.
std::size_t count_molang_chars(std::string_view source);

// Lexes the whole source into `out`; the first bad character, number or string gives an error.
std::optional<MolangError> lex_molang(std::string_view source, MolangTokenList& out);

// The kind's name ("Num", "LParen", "End", ...).
std::string_view molang_token_kind_name(MolangTokenKind kind);

// How a token is shown in parser messages: the kind's name, and for Num, Name and Str the
// payload in parentheses: Num(2.0), Num(0.5), Name("q.speed"), Str("Walk Fast").
std::string molang_token_text(const MolangToken& token);

}  // namespace brisklume
