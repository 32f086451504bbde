#pragma once
// The two diagnostic records of the Molang compiler: warnings (lenient compiles only, one per
// distinct (kind, name) pair in a caller-owned list) and the error that ends a compile.
#include <cstdint>
#include <string>
#include <string_view>

namespace brisklume {

// The kind numbers are a contract: the nameplate dialect maps each kind to an issue code.
enum class MolangWarningKind : std::uint8_t {
  kUnknownFunction = 0,
  kUnknownQuery = 1,
  kUnknownName = 2,
  kUnknownRoot = 3,
  kWrongArgumentCount = 4,
};

// "unknown function", "unknown query", "unknown name", "unknown root", "wrong argument count".
std::string_view molang_warning_word(MolangWarningKind kind);

struct MolangWarning {
  std::string name;
  MolangWarningKind kind = MolangWarningKind::kUnknownFunction;

  friend bool operator==(const MolangWarning&, const MolangWarning&) = default;
};

enum class MolangErrorKind : std::uint8_t {
  kTooLong = 1,
  kTooDeep = 2,
  kTooManyNodes = 3,
  kTooManyVariables = 4,
  kTooManyArguments = 5,
  kTooManyNames = 6,
  kBadCharacter = 7,
  kBadNumber = 8,
  kUnterminatedString = 9,
  kUnexpected = 10,
  kUnsupported = 11,
  kStringUse = 12,
  kUnknownFunction = 13,
  kUnknownMathFunction = 14,
  kNotAvailable = 15,
  kUnknownName = 16,
  kUnknownRoot = 17,
  kArgumentCount = 18,
};

struct MolangError {
  std::string message;
  MolangErrorKind kind = MolangErrorKind::kUnexpected;

  friend bool operator==(const MolangError&, const MolangError&) = default;
};

// The display form of a compile error, "molang: " followed by its message.
std::string fmt_molang_error(const MolangError& error);

// The fixed texts among the error messages; the others are built where they are raised.
inline constexpr std::string_view kMolangTooManyNamesMessage = "too many names";
inline constexpr std::string_view kMolangUnterminatedStringMessage = "unterminated string";
inline constexpr std::string_view kMolangStringCompareMessage =
    "a string can only be compared with a string or a query";
inline constexpr std::string_view kMolangStringPlacementMessage =
    "a string can only be a query argument or compared with `==` or `!=`";

}  // namespace brisklume
