/*
 * Splits Molang source into a flat token list in a single left-to-right pass and turns tokens back
 * into text for messages. A lower-cased copy of the source is made first, and every name token is
 * a view into it at the same offsets, while string tokens view the source itself. The token list
 * therefore has to stay where it was filled: a copy or a move can leave the name views pointing at
 * the old buffer. The first input that fits no rule ends the pass with an error value.
 */
#include "molang/lexer.hpp"

#include <array>
#include <cmath>

#include "util/ascii.hpp"
#include "util/control_characters.hpp"
#include "util/fault.hpp"
#include "util/float_text.hpp"
#include "util/utf8.hpp"

namespace brisklume {

namespace {

// Vertical tab is not in the set, so it ends up as an unexpected character.
bool is_molang_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The character at `pos` as it appears in an "unexpected character" message: the whole UTF-8
// sequence, or U+FFFD for a byte that starts no valid one (the message must stay valid text).
std::string character_at(std::string_view source, std::size_t pos) {
  // The decoder advances `end` past the sequence, so `end - pos` is its length in bytes and `pos`
  // stays with the caller.
  std::size_t end = pos;
  if (decode_utf8(source, end)) return std::string(source.substr(pos, end - pos));
  std::string replacement;
  append_utf8(replacement, kReplacementCharacter);
  return replacement;
}

// An operator's spelling and the kind it produces. The text must not be empty: an empty one would
// match anywhere without advancing, and the lexer would loop forever.
struct Operator {
  std::string_view text;
  MolangTokenKind kind;
};

// Two-character operators first, so that the longer form wins.
constexpr std::array<Operator, 24> kOperators{{
    {"!=", MolangTokenKind::kNe},       {"<=", MolangTokenKind::kLe},
    {"==", MolangTokenKind::kEqEq},     {">=", MolangTokenKind::kGe},
    {"??", MolangTokenKind::kCoalesce}, {"&&", MolangTokenKind::kAndAnd},
    {"||", MolangTokenKind::kOrOr},     {"!", MolangTokenKind::kNot},
    {"<", MolangTokenKind::kLt},        {"=", MolangTokenKind::kAssign},
    {">", MolangTokenKind::kGt},        {"?", MolangTokenKind::kQuestion},
    {"%", MolangTokenKind::kPercent},   {"(", MolangTokenKind::kLParen},
    {")", MolangTokenKind::kRParen},    {"*", MolangTokenKind::kStar},
    {"+", MolangTokenKind::kPlus},      {",", MolangTokenKind::kComma},
    {"-", MolangTokenKind::kMinus},     {"/", MolangTokenKind::kSlash},
    {":", MolangTokenKind::kColon},     {";", MolangTokenKind::kSemi},
    {"{", MolangTokenKind::kLBrace},    {"}", MolangTokenKind::kRBrace},
}};

// Indexed by the numeric value of MolangTokenKind, from Num at 0 to End at 27, so a new kind needs
// its name at the same position here. A missing entry would compile and silently leave an empty
// name at the end.
constexpr std::array<std::string_view, 28> kKindNames{
    "Num",     "Name",   "Str",    "Plus",     "Minus", "Star",     "Slash",
    "Percent", "Lt",     "Le",     "Gt",       "Ge",    "EqEq",     "Ne",
    "AndAnd",  "OrOr",   "Not",    "Question", "Colon", "Coalesce", "Assign",
    "LParen",  "RParen", "LBrace", "RBrace",   "Comma", "Semi",     "End",
};

// A Name or Str payload between double quotes, with quotes, backslashes and control characters
// escaped; bytes that are not valid UTF-8 show as U+FFFD so that the message stays valid text.
void append_quoted(std::string& out, std::string_view text) {
  out += '"';
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const std::optional<char32_t> scalar = decode_utf8(text, pos);
    // A byte that does not decode is stepped over by hand, which keeps the loop moving and gives
    // each such byte its own replacement character.
    if (!scalar) {
      append_utf8(out, kReplacementCharacter);
      ++pos;
      continue;
    }
    const char32_t c = *scalar;
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (is_control_character(c)) {
      constexpr std::string_view kHex = "0123456789abcdef";
      out += "\\u{";
      if (c >= 0x10) out += kHex[(c >> 4) & 0xF];
      out += kHex[c & 0xF];
      out += '}';
    } else {
      // Copies the original bytes of the sequence instead of encoding the scalar again.
      out.append(text.substr(start, pos - start));
    }
  }
  out += '"';
}

}  // namespace

// Texts are compared by content, not by address, so tokens lexed from different sources can be
// equal. Kinds without a payload are equal as soon as the kinds match.
bool operator==(const MolangToken& a, const MolangToken& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case MolangTokenKind::kNum:
      return a.number == b.number;
    case MolangTokenKind::kName:
    case MolangTokenKind::kStr:
      return a.text == b.text;
    default:
      return true;
  }
}

std::size_t count_molang_chars(std::string_view source) {
  std::size_t count = 0;
  // Continuation bytes have the form 10xxxxxx. For the two bytes 0xC3 0xA9, the first masks to
  // 0xC0 and counts, the second masks to 0x80 and does not, giving one character.
  for (char c : source) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// After an error `out` still holds the tokens read so far, without a closing End, so callers must
// check the result before using the list.
std::optional<MolangError> lex_molang(std::string_view source, MolangTokenList& out) {
  out.tokens.clear();
  // Lowering replaces one byte with one byte, which is why an offset found in `source` can be used
  // to cut the name out of `lowered`.
  out.lowered.assign(source);
  for (char& c : out.lowered) c = ascii_lower(c);
  const std::string_view lowered = out.lowered;
  std::size_t pos = 0;
  const std::size_t size = source.size();
  while (true) {
    while (pos < size && is_molang_space(source[pos])) ++pos;
    // Tested after the blanks are skipped, so trailing white space ends the loop and source[pos]
    // below stays in range.
    if (pos == size) break;
    const char c = source[pos];
    const std::size_t start = pos;
    // A dot starts a number only when a digit follows. The run takes every digit and dot, so
    // "1.2.3" reaches parse_decimal whole instead of splitting into 1.2 and .3. Signs and
    // exponents are not part of it: "-2" is Minus then Num.
    if (ascii_is_digit(c) || (c == '.' && pos + 1 < size && ascii_is_digit(source[pos + 1]))) {
      while (pos < size && (ascii_is_digit(source[pos]) || source[pos] == '.')) ++pos;
      const std::string_view run = source.substr(start, pos - start);
      const std::optional<double> value = parse_decimal(run);
      if (!value) {
        return MolangError{"bad number `" + std::string(run) + "`", MolangErrorKind::kBadNumber};
      }
      out.tokens.push_back({MolangTokenKind::kNum, *value, {}});
      continue;
    }
    // Dots belong to the name, so "q.speed" is a single token that name resolution splits later. A
    // digit or a dot cannot start one.
    if (ascii_is_letter(c) || c == '_') {
      while (pos < size && (ascii_is_letter(source[pos]) || ascii_is_digit(source[pos]) ||
                            source[pos] == '_' || source[pos] == '.')) {
        ++pos;
      }
      out.tokens.push_back({MolangTokenKind::kName, 0.0, lowered.substr(start, pos - start)});
      continue;
    }
    // There are no escapes: the next single quote ends the string, even on a later line. For
    // 'Walk' at offset 0, `close` is 5 and the text is the 4 bytes from offset 1; '' gives an
    // empty text.
    if (c == '\'') {
      const std::size_t close = source.find('\'', pos + 1);
      if (close == std::string_view::npos) {
        return MolangError{std::string(kMolangUnterminatedStringMessage),
                           MolangErrorKind::kUnterminatedString};
      }
      out.tokens.push_back({MolangTokenKind::kStr, 0.0, source.substr(pos + 1, close - pos - 1)});
      pos = close + 1;
      continue;
    }
    bool matched = false;
    for (const Operator& op : kOperators) {
      // Near the end of the source substr returns fewer characters, so a two-character operator
      // simply fails to match there.
      if (source.substr(pos, op.text.size()) == op.text) {
        out.tokens.push_back({op.kind, 0.0, {}});
        pos += op.text.size();
        matched = true;
        break;
      }
    }
    // A lone & or | also lands here, since only the doubled forms are in the table.
    if (!matched) {
      return MolangError{"unexpected character `" + character_at(source, pos) + "`",
                         MolangErrorKind::kBadCharacter};
    }
  }
  // Even an empty source yields this one token.
  out.tokens.push_back({MolangTokenKind::kEnd, 0.0, {}});
  return std::nullopt;
}

std::string_view molang_token_kind_name(MolangTokenKind kind) {
  return checked_at(kKindNames, static_cast<std::size_t>(kind));
}

std::string molang_token_text(const MolangToken& token) {
  std::string out(molang_token_kind_name(token.kind));
  switch (token.kind) {
    case MolangTokenKind::kNum: {
      out += '(';
      if (std::isfinite(token.number)) {
        const std::size_t digits_at = out.size();
        append_float_text(out, token.number);
        // Whole values get a fraction so that they read as numbers with a decimal point: "2"
        // becomes "2.0", while "0.5" already has its dot.
        if (out.find('.', digits_at) == std::string::npos) out += ".0";
      } else {
        out += "inf";  // a lexed number is never negative or NaN
      }
      out += ')';
      break;
    }
    case MolangTokenKind::kName:
    case MolangTokenKind::kStr:
      out += '(';
      append_quoted(out, token.text);
      out += ')';
      break;
    default:
      break;
  }
  return out;
}

}  // namespace brisklume
