/*
 * Tests the small helpers for saturating casts and arithmetic, float rounding, hashes, decimal
 * text in both directions, UTF-8, owner query lookup, ASCII classes and checked access. Many tests
 * walk a local table of inputs and expected results and name the failing row in the message. The
 * rows sit mostly at the edges where plain C++ would wrap, be undefined or round another way. The
 * tests share only the two constants below, so they can run in any order.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "util/ascii.hpp"
#include "util/fault.hpp"
#include "util/float_math.hpp"
#include "util/float_text.hpp"
#include "util/hash.hpp"
#include "util/owner_query.hpp"
#include "util/saturate.hpp"
#include "util/utf8.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(SaturateCast, ClampsAtBothEndsAndMapsNaNToZero) {
  EXPECT_EQ(saturate_cast<std::int32_t>(3.9), 3);
  EXPECT_EQ(saturate_cast<std::int32_t>(-3.9), -3);
  EXPECT_EQ(saturate_cast<std::int32_t>(kNaN), 0);
  EXPECT_EQ(saturate_cast<std::int32_t>(kInf), INT32_MAX);
  EXPECT_EQ(saturate_cast<std::int32_t>(-kInf), INT32_MIN);
  // 2147483648 is 2^31, one past INT32_MAX, which no float can represent exactly. 2147483520 is
  // the largest float below it and must pass through unchanged.
  EXPECT_EQ(saturate_cast<std::int32_t>(2147483648.0f), INT32_MAX);
  EXPECT_EQ(saturate_cast<std::int32_t>(2147483520.0f), 2147483520);
  EXPECT_EQ(saturate_cast<std::uint8_t>(-0.5), 0);
  EXPECT_EQ(saturate_cast<std::uint8_t>(255.9), 255);
  EXPECT_EQ(saturate_cast<std::uint8_t>(1e9f), 255);
  // 9.3e18 lies just above 2^63 - 1 (about 9.22e18), and 1.9e19 just above 2^64 - 1 (about
  // 1.84e19).
  EXPECT_EQ(saturate_cast<std::int64_t>(9.3e18), INT64_MAX);
  EXPECT_EQ(saturate_cast<std::uint64_t>(1.9e19), UINT64_MAX);
  // Integer sources saturate too: plain casts would wrap 70000 to 4464 in 16 bits and -1000 to 24
  // in 8 bits.
  EXPECT_EQ(saturate_cast<std::uint16_t>(std::int64_t{70000}), 65535);
  EXPECT_EQ(saturate_cast<std::int8_t>(-1000), -128);
}

// Guard keys (32-bit) and state layouts (64-bit) rely on sums and products that stop at the
// largest value, exactly at the first one that would wrap.
TEST(Saturating, SumsAndProductsStopAtTheLargestValue) {
  // The first sum reaches the maximum exactly, the second would wrap to 0, and the third ends one
  // below the maximum, so a limit that is off by one in either direction fails.
  EXPECT_EQ(saturating_add<std::uint32_t>(UINT32_MAX - 32, 32), UINT32_MAX);
  EXPECT_EQ(saturating_add<std::uint32_t>(UINT32_MAX - 31, 32), UINT32_MAX);
  EXPECT_EQ(saturating_add<std::uint32_t>(UINT32_MAX - 33, 32), UINT32_MAX - 1);
  EXPECT_EQ(saturating_add<std::uint64_t>(UINT64_MAX, 1), UINT64_MAX);
  EXPECT_EQ(saturating_add<std::uint64_t>(2, 3), 5u);
  // UINT64_MAX is divisible by 3, so this product is exactly the maximum, and the next larger
  // factor is the first to overflow.
  EXPECT_EQ(saturating_mul<std::uint64_t>(UINT64_MAX / 3, 3), UINT64_MAX / 3 * 3);
  EXPECT_EQ(saturating_mul<std::uint64_t>(UINT64_MAX / 3 + 1, 3), UINT64_MAX);
  EXPECT_EQ(saturating_mul<std::uint64_t>(0, UINT64_MAX), 0u);
  // 65536 * 65536 is 2^32 and has to stop, while 65535 * 65537 is 2^32 - 1 and fits exactly.
  EXPECT_EQ(saturating_mul<std::uint32_t>(65536, 65536), UINT32_MAX);
  EXPECT_EQ(saturating_mul<std::uint32_t>(65535, 65537), UINT32_MAX);
}

// Frame counts and times of the nameplate runtime are signed and must stop at either end, and
// its floor divisions and remainders must not follow C++'s rounding towards zero.
TEST(Saturating, SignedSumsDifferencesAndProductsStopAtEitherEnd) {
  constexpr std::int64_t kMax = INT64_MAX;
  constexpr std::int64_t kMin = INT64_MIN;
  struct Case {
    std::int64_t a, b, sum, difference, product;
  };
  // The negative range is one larger than the positive one, so kMin * -1 stops at kMax, while kMax
  // * -1 fits. -1 - kMin is exactly kMax, although negating kMin on its own would overflow. kMin /
  // 2 * 2 is exactly kMin, and the row after it is the first whose product has to stop.
  const Case cases[] = {
      {2, 3, 5, -1, 6},
      {-7, 3, -4, -10, -21},
      {kMax, 1, kMax, kMax - 1, kMax},
      {kMax, -1, kMax - 1, kMax, -kMax},
      {kMin, -1, kMin, kMin + 1, kMax},
      {kMin, 1, kMin + 1, kMin, kMin},
      {kMin, kMin, kMin, 0, kMax},
      {kMax, kMin, -1, kMax, kMin},
      {-1, kMin, kMin, kMax, kMax},
      {kMax / 2 + 1, 2, kMax / 2 + 3, kMax / 2 - 1, kMax},
      {kMin / 2, 2, kMin / 2 + 2, kMin / 2 - 2, kMin},
      {kMin / 2 - 1, 2, kMin / 2 + 1, kMin / 2 - 3, kMin},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " and " << c.b);
    EXPECT_EQ(saturating_add(c.a, c.b), c.sum);
    EXPECT_EQ(saturating_sub(c.a, c.b), c.difference);
    EXPECT_EQ(saturating_mul(c.a, c.b), c.product);
  }
}

TEST(Saturating, FloorAndCeilingDivisionAndTheNonNegativeRemainder) {
  struct Case {
    std::int64_t a, b, floor, ceiling, remainder;
  };
  // -7 by 2 is -3.5, so the floor is -4, the ceiling -3 and the remainder -7 + 8 = 1. The
  // remainder stays non-negative for a negative divisor as well, where it belongs to the ceiling
  // and not to the floor: 7 by -2 has ceiling -3, and 7 - 6 = 1. INT64_MIN by -1 has no exact
  // quotient and stops at INT64_MAX. In the last row the remainder is -5 + 2^63, which is
  // INT64_MAX - 4.
  const Case cases[] = {
      {7, 2, 3, 4, 1},
      {-7, 2, -4, -3, 1},
      {7, -2, -4, -3, 1},
      {-7, -2, 3, 4, 1},
      {6, 3, 2, 2, 0},
      {-6, 3, -2, -2, 0},
      {0, 5, 0, 0, 0},
      {-1, 600, -1, 0, 599},
      {INT64_MIN, -1, INT64_MAX, INT64_MAX, 0},
      {INT64_MIN, 1, INT64_MIN, INT64_MIN, 0},
      {INT64_MIN, 2, INT64_MIN / 2, INT64_MIN / 2, 0},
      {INT64_MAX, INT64_MIN, -1, 0, INT64_MAX},
      {INT64_MIN + 1, INT64_MAX, -1, -1, 0},
      {-5, INT64_MIN, 0, 1, INT64_MAX - 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.a << " by " << c.b);
    EXPECT_EQ(floor_div(c.a, c.b), c.floor);
    EXPECT_EQ(ceil_div(c.a, c.b), c.ceiling);
    EXPECT_EQ(nonnegative_mod(c.a, c.b), c.remainder);
  }
  // A zero divisor raises a Fault in all three functions, where the built-in operators would have
  // undefined behaviour.
  EXPECT_THROW(floor_div(1, 0), Fault);
  EXPECT_THROW(ceil_div(1, 0), Fault);
  EXPECT_THROW(nonnegative_mod(1, 0), Fault);
}

TEST(FloatMath, MinAndMaxIgnoreNaNWhileClampKeepsIt) {
  // The NaN comes first in one call and second in the other, because a plain a < b ? a : b drops a
  // NaN in the first place but returns one in the second.
  EXPECT_EQ(nan_min(kNaN, 2.0), 2.0);
  EXPECT_EQ(nan_max(1.0, kNaN), 1.0);
  EXPECT_EQ(nan_min(1.0f, 2.0f), 1.0f);
  EXPECT_TRUE(std::isnan(clamp_nan(kNaN, 0.0, 1.0)));
  EXPECT_EQ(clamp_nan(5.0, 0.0, 1.0), 1.0);
  EXPECT_EQ(clamp_nan(-5.0, 0.0, 1.0), 0.0);
}

TEST(FloatMath, NarrowToFloatRoundsLikeTheHardwareWithoutOverflowing) {
  constexpr float kMax = std::numeric_limits<float>::max();
  EXPECT_EQ(narrow_to_float(1.5), 1.5f);
  EXPECT_EQ(narrow_to_float(0.1), 0.1f);
  EXPECT_EQ(narrow_to_float(1e300), std::numeric_limits<float>::infinity());
  EXPECT_EQ(narrow_to_float(-1e300), -std::numeric_limits<float>::infinity());
  EXPECT_EQ(narrow_to_float(0x1.fffffefffffffp127), kMax);  // just under the rounding midpoint
  // This is the exact midpoint between the largest float and 2^128. Ties round to even, which here
  // means up to infinity.
  EXPECT_EQ(narrow_to_float(0x1.ffffffp127), std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(narrow_to_float(kNaN)));
  EXPECT_EQ(narrow_to_float(kInf), std::numeric_limits<float>::infinity());
}

TEST(FloatMath, TotalOrderPutsNegativeZeroFirstAndNaNLast) {
  // The operator < treats the two zeros as equal, so both directions are needed to show that they
  // are ordered.
  EXPECT_TRUE(total_order_less(-0.0, 0.0));
  EXPECT_FALSE(total_order_less(0.0, -0.0));
  EXPECT_TRUE(total_order_less(kInf, kNaN));
  // The sign of a NaN counts: a negative one sorts below minus infinity, and only a positive one
  // comes last.
  EXPECT_TRUE(total_order_less(-kNaN, -kInf));
}

TEST(Hash, SplitMix64MatchesThePublishedSequence) {
  // Each call advances the state it is given, so the three values come out only in this order and
  // from this start.
  std::uint64_t state = 0;
  EXPECT_EQ(splitmix64_next(state), 0xe220a8397b1dcdafULL);
  EXPECT_EQ(splitmix64_next(state), 0x6e789e6aa1b965f4ULL);
  EXPECT_EQ(splitmix64_next(state), 0x06c45d188009454fULL);
}

// Java's SplittableRandom(seed).nextLong() is the finaliser of seed + gamma. The values were
// printed once by a five-line Java program on OpenJDK 17 (java.util.SplittableRandom).
TEST(Hash, SplitMix64FinaliserMatchesJavaSplittableRandom) {
  struct Case {
    std::uint64_t seed;
    std::uint64_t first_long;
  };
  const Case cases[] = {
      {0x0000000000000000ULL, 0xe220a8397b1dcdafULL},
      {0x0000000000000001ULL, 0x910a2dec89025cc1ULL},
      {0x000000000000002aULL, 0xbdd732262feb6e95ULL},
      {0xffffffffffffffffULL, 0xe4d971771b652c20ULL},
      {0x0123456789abcdefULL, 0x157a3807a48faa9dULL},
      {0x8000000000000000ULL, 0x481ec0a212a9f3dbULL},
  };
  for (const Case& c : cases) {
    // The sum takes the place of the state step, and it wraps for the largest seeds, as unsigned
    // arithmetic allows. Seed 0 gives the same value as the first one of the sequence test above.
    EXPECT_EQ(splitmix64_mix(c.seed + kSplitMix64Gamma), c.first_long) << std::hex << c.seed;
  }
}

TEST(Hash, Fnv1a64MatchesThePublishedVectors) {
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(fnv1a64("foobar"), 0x85944171f73967e8ULL);
  // The second argument is the hash to continue from, so a text hashed in pieces must give the
  // same result as the joined text.
  EXPECT_EQ(fnv1a64("bar", fnv1a64("foo")), fnv1a64("foobar"));
}

// The word hash reads a text's own bytes and every one of them: the same text hashes alike
// wherever it lies, and a change of any byte or of the length changes the hash. Each text is
// copied into a buffer of its exact size, so that a read past either end is caught.
TEST(Hash, TextWordHashReadsEveryByteOfTheTextOnly) {
  std::string base;
  // The 40 letters run from a to z and then from a to n, so neighbouring bytes differ and the
  // lengths span several machine words.
  for (int i = 0; i < 40; ++i) base += static_cast<char>('a' + i % 26);
  // The copy has no terminating zero, which keeps the hash from relying on one. For the empty
  // text, new char[0] still returns a valid pointer that must not be read.
  const auto hash_alone = [](std::string_view text) {
    const std::unique_ptr<char[]> copy(new char[text.size()]);
    std::copy(text.begin(), text.end(), copy.get());
    return text_word_hash(std::string_view(copy.get(), text.size()));
  };
  for (std::size_t length = 0; length <= base.size(); ++length) {
    const std::string text = base.substr(0, length);
    const std::uint64_t hash = hash_alone(text);
    const std::string framed = "<<" + text + ">>";
    // Here the text starts two bytes into a larger string, so its address and its neighbours
    // differ from the lone copy; the hash may depend on neither.
    EXPECT_EQ(text_word_hash(std::string_view(framed).substr(2, length)), hash) << length;
    if (length > 0) {
      EXPECT_NE(hash_alone(base.substr(0, length - 1)), hash) << length;
    }
    for (std::size_t at = 0; at < length; ++at) {
      std::string changed = text;
      // Flipping this single bit turns a lower-case letter into its upper-case form, so the
      // changed text always differs from the original in exactly one byte.
      changed[at] = static_cast<char>(changed[at] ^ 0x20);
      EXPECT_NE(hash_alone(changed), hash) << length << " at " << at;
    }
  }
}

TEST(FloatText, WritesTheShortestPlainForm) {
  // The text never uses an exponent, however small or large the value is. 0.1 + 0.2 needs 17
  // digits, since fewer would read back as another double, whereas 0.5 needs one. Negative zero
  // keeps its sign, and NaN and both infinities become null.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1"},
      {0.5, "0.5"},
      {2.5, "2.5"},
      {100.0, "100"},
      {-0.0, "-0"},
      {1e-7, "0.0000001"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e21, "1000000000000000000000"},
      {-12.25, "-12.25"},
      {kNaN, "null"},
      {kInf, "null"},
      {-kInf, "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(float_text(c.value), c.text) << c.text;
  EXPECT_EQ(float_text(1e300), "1" + std::string(300, '0'));
  // The smallest and largest doubles are checked by reading their text back, because the plain
  // forms run to more than 300 digits.
  EXPECT_EQ(parse_decimal(float_text(5e-324)), 5e-324);
  EXPECT_EQ(parse_decimal(float_text(std::numeric_limits<double>::max())),
            std::numeric_limits<double>::max());
}

TEST(FloatText, ParsesDecimalsCorrectlyRounded) {
  // A number too large for a double is not an error but becomes infinity, and one too small
  // becomes zero. 9007199254740993 is 2^53 + 1, halfway between two doubles, and goes to the even
  // one below. The exponent in the last row does not fit in 32 bits and must still count as huge.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"0", 0.0},
      {"+1.5", 1.5},
      {"-2", -2.0},
      {".25", 0.25},
      {"3.", 3.0},
      {"1e3", 1000},
      {"1E-2", 0.01},
      {"2.5e+1", 25.0},
      {"0.1", 0.1},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"1e-400", 0.0},
      {"4.9e-324", 5e-324},
      {"9007199254740993", 9007199254740992.0},
      {"1e999999999999999999", kInf},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.text), c.value) << c.text;
  // 0.0 and -0.0 compare equal, so only the sign bit shows that a negative number keeps its sign
  // when it shrinks to zero.
  EXPECT_TRUE(std::signbit(*parse_decimal("-1e-400")));
  // The whole text has to be one number: a missing digit, a second sign, a suffix or a space at
  // either end gives nullopt. The words inf and nan are refused, although 1e400 parses to
  // infinity.
  for (const char* bad :
       {"", "+", ".", "e5", "1e", "1e+", "inf", "nan", "0x10", "1.2.3", " 1", "1 ", "--1", "1f"}) {
    EXPECT_EQ(parse_decimal(bad), std::nullopt) << bad;
  }
}

TEST(FloatText, ParsesFloatsInOneRounding) {
  const float inf = std::numeric_limits<float>::infinity();
  // 3.5e38 lies above the largest float (about 3.4028235e38) and becomes infinity, while 1e-50
  // lies far below the smallest one (about 1.4e-45) and becomes zero. Both would be ordinary
  // values as doubles.
  const struct {
    const char* text;
    float value;
  } cases[] = {
      {"0.1", 0.1f},
      {"-2.5e1", -25.0f},
      // Just above the midpoint of 1 and the next float: through double it would become the
      // midpoint itself and round to even (1.0).
      {"1.00000005960464477539062500001", 1.00000011920928955078125f},
      {"1.000000059604644775390625", 1.0f},
      {"3.4028235e38", 3.4028235e38f},
      {"3.5e38", inf},
      {"-1e39", -inf},
      {"1e-50", 0.0f},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal_float(c.text), c.value) << c.text;
  EXPECT_TRUE(std::signbit(*parse_decimal_float("-1e-50")));
  for (const char* bad : {"", ".", "inf", "nan", "1e", " 1"}) {
    EXPECT_EQ(parse_decimal_float(bad), std::nullopt) << bad;
  }
}

TEST(Utf8, AcceptsScalarValuesAndRejectsMalformedSequences) {
  EXPECT_TRUE(is_valid_utf8(""));
  // This text has one sequence of each valid length, from one byte to four.
  EXPECT_TRUE(is_valid_utf8("a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80"));
  // The length is passed because a string built from the bare literal would end before the zero
  // byte and be empty.
  EXPECT_TRUE(is_valid_utf8(std::string("\0", 1)));
  // In order: a lone continuation byte, a cut sequence, two overlong forms of U+0000, the
  // surrogate U+D800, U+110000 just past the last code point, a five-byte form, a lead byte
  // followed by an ordinary character, and a byte that UTF-8 never uses.
  for (const char* bad : {"\x80", "\xC3", "\xC0\x80", "\xE0\x80\x80", "\xED\xA0\x80",
                          "\xF4\x90\x80\x80", "\xF8\x88\x80\x80\x80", "\xC3\x28", "\xFF"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  }
}

TEST(Utf8, EncodesWhatItDecodes) {
  for (char32_t scalar : {U'\0', U'A', U'\u00E9', U'\u65E5', U'\U0001F600', U'\U0010FFFF'}) {
    std::string text;
    append_utf8(text, scalar);
    std::size_t pos = 0;
    // Decoding moves pos past the sequence, so ending at the text's size shows that all of its
    // bytes were consumed.
    EXPECT_EQ(decode_utf8(text, pos), scalar);
    EXPECT_EQ(pos, text.size());
  }
  // A surrogate is not a scalar value, so appending one writes U+FFFD (EF BF BD) in its place and
  // the text stays valid UTF-8.
  std::string surrogate;
  append_utf8(surrogate, 0xD800);
  EXPECT_EQ(surrogate, "\xEF\xBF\xBD");
}

TEST(OwnerQuery, LooksUpExactNamesOnly) {
  // The literal indices pin entries to their places, so an insertion or a swap in front of one of
  // them fails here even though every name would still be found.
  EXPECT_EQ(owner_query_index("is_sneaking"), 0);
  EXPECT_EQ(owner_query_index("is_hurt"), 7);
  EXPECT_EQ(owner_query_index("biome_temperature"), 20);
  EXPECT_EQ(owner_query_index("dimension"), 22);
  for (const char* miss :
       {"", "Is_Hurt", "owner.is_hurt", "is_hurt_time", "is_hur", "dimensions"}) {
    EXPECT_EQ(owner_query_index(miss), std::nullopt) << miss;
  }
  // Each name must lead back to its own index, which also fails if two entries share a name.
  for (std::size_t i = 0; i < kOwnerQueries.size(); ++i) {
    EXPECT_EQ(owner_query_index(kOwnerQueries[i].name), i);
  }
  int flags = 0;
  for (const auto& query : kOwnerQueries) flags += query.kind == OwnerQueryKind::flag;
  EXPECT_EQ(flags, 18);
}

TEST(Ascii, TestsAndLowersAsciiOnly) {
  // The rows take the characters on both sides of each range: / and : around the digits, @ and [
  // around the capitals, ` and { around the small letters. F and G, like f and g, mark where
  // hexadecimal digits end; a character that is not one has the value -1.
  const struct {
    char c;
    bool digit;
    bool letter;
    bool lower_letter;
    int hex;
    char lowered;
  } cases[] = {
      {'/', false, false, false, -1, '/'},       {'0', true, false, false, 0, '0'},
      {'9', true, false, false, 9, '9'},         {':', false, false, false, -1, ':'},
      {'@', false, false, false, -1, '@'},       {'A', false, true, false, 10, 'a'},
      {'F', false, true, false, 15, 'f'},        {'G', false, true, false, -1, 'g'},
      {'Z', false, true, false, -1, 'z'},        {'[', false, false, false, -1, '['},
      {'`', false, false, false, -1, '`'},       {'a', false, true, true, 10, 'a'},
      {'f', false, true, true, 15, 'f'},         {'g', false, true, true, -1, 'g'},
      {'z', false, true, true, -1, 'z'},         {'{', false, false, false, -1, '{'},
      {'\xC3', false, false, false, -1, '\xC3'},  // bytes of UTF-8 sequences stay as they are
      {'\x89', false, false, false, -1, '\x89'},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ascii_is_digit(c.c), c.digit) << c.c;
    EXPECT_EQ(ascii_is_letter(c.c), c.letter) << c.c;
    EXPECT_EQ(ascii_is_lower_letter(c.c), c.lower_letter) << c.c;
    EXPECT_EQ(ascii_hex_value(c.c), c.hex) << c.c;
    EXPECT_EQ(ascii_lower(c.c), c.lowered) << c.c;
  }
  // The overload for whole strings lowers Q and T but leaves the two bytes of É as they are,
  // unlike a full Unicode lowering.
  EXPECT_EQ(ascii_lower("Q.\xC3\x89T\xC3\xA9"), "q.\xC3\x89t\xC3\xA9");
}

TEST(Fault, CheckedAccessThrowsTheFaultType) {
  std::string text = "ab";
  EXPECT_EQ(checked_at(text, 1), 'b');
  // Index 2 equals the size and is the first one out of range; the string's own operator[] would
  // return the terminating zero there.
  EXPECT_THROW(checked_at(text, 2), Fault);
  EXPECT_THROW(check(false, "broken"), Fault);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
