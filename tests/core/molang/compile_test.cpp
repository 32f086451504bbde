// The Molang compiler: lexer, limits, parser, name resolution and the observable program fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "molang/compile.hpp"
#include "molang/lexer.hpp"
#include "molang/program_text.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using K = MolangErrorKind;
using W = MolangWarningKind;

// Lets all queries through, so that a failure in these tests comes from the source itself and not
// from the filter.
MolangOptions strict_options() {
  return MolangOptions{.query_filter = QueryFilter::all(), .strict = true};
}
// Differs from the strict options in one flag: names that cannot be resolved are replaced and
// reported as warnings instead of ending the compile.
MolangOptions lenient_options() {
  return MolangOptions{.query_filter = QueryFilter::all(), .strict = false};
}

// Starts with empty name tables on each call, so ids begin at 0 and no name limit carries over
// from an earlier case. The tables and warnings are dropped on return; tests that look at them
// call compile_molang directly.
MolangCompileResult compile(std::string_view source, bool strict) {
  MolangNames names;
  std::vector<MolangWarning> warnings;
  return compile_molang(source, names, strict ? strict_options() : lenient_options(), warnings);
}

// The program's text form, or "error: <message>".
std::string shape(std::string_view source, bool strict = true) {
  // A failed compile becomes text too, so a mismatch in a table of cases shows the error message
  // and the remaining cases still run.
  const MolangCompileResult result = compile(source, strict);
  if (!result) return "error: " + result.error().message;
  return describe_molang_program(result.program());
}

std::string repeat(std::string_view text, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += text;
  return out;
}

TEST(MolangCompile, ParsesIntoTheExpectedTree) {
  // In `tree` a letter names the table (v variables, t temps, q queries, s strings) and the number
  // is the id, given in order of first appearance. So `v.a = 1; v.b + v.a;` ends in `(+ v1 v0)`,
  // because the assignment met `a` first.
  struct Case {
    std::string_view source;
    std::string_view tree;
  };
  // Some rows show what leaves no trace or is filled in: a unary plus and parentheses add nothing,
  // a `?` without `:` gets 0 as its other value, and empty source is 0. A number beyond the range
  // of double becomes inf and is no error. Comparing with a string gives `s==` or `s!=` instead of
  // the numeric operator. After a closing brace the next statement needs no semicolon.
  const Case cases[] = {
      {"", "0"},
      {";", "0"},
      {";;;", "0"},
      {"1+2", "(+ 1 2)"},
      {"1 - 2 - 3", "(- (- 1 2) 3)"},
      {"2 * 3 + 4", "(+ (* 2 3) 4)"},
      {"2 + 3 * 4 % 5 / 6", "(+ 2 (/ (% (* 3 4) 5) 6))"},
      {"q.a < q.b == q.c >= 1", "(== (< q0 q1) (>= q2 1))"},
      {"q.a || q.b && q.c", "(|| q0 (&& q1 q2))"},
      {"q.a ?? q.b ?? q.c", "(?? (?? q0 q1) q2)"},
      {"q.a ?? q.b || q.c", "(?? q0 (|| q1 q2))"},
      {"q.a ? q.b", "(? q0 q1 0)"},
      {"q.a ? 1 : q.b ? 2 : 3", "(? q0 1 (? q1 2 3))"},
      {"q.a ?? 1 ? 2 : 3", "(? (?? q0 1) 2 3)"},
      {"v.x = 1 + 2", "(v0= (+ 1 2))"},
      {"1 + v.x = 2", "(+ 1 (v0= 2))"},
      {"v.a = v.b = 3", "(v0= (v1= 3))"},
      {"t.x = 5; return t.x", "(t0= 5); return t0"},
      {"-q.a * q.b", "(* (- q0) q1)"},
      {"!q.a == q.b", "(== (! q0) q1)"},
      {"- -1", "(- (- 1))"},
      {"-!q.x", "(- (! q0))"},
      {"-+1", "(- 1)"},
      {"+1", "1"},
      {"(((1)))", "1"},
      {"q.speed", "q0"},
      {"q.speed()", "q0"},
      {"query.speed + Q.SPEED", "(+ q0 q0)"},
      {"q.item('sword')", "(q0 s0)"},
      {"q.is_item('a', 'b', 1)", "(q0 s0 s1 1)"},
      {"q.name == 'x'", "(s== q0 s0)"},
      {"'x' != 'y'", "(s!= s0 s1)"},
      {"q.item('a') == 'a'", "(s== (q0 s0) s0)"},
      {"q.f(('x')) == ('y') || (q.g) != 'z'", "(|| (s== (q0 s0) s1) (s!= q1 s2))"},
      {"math.sin(query.anim_time * 90) * 30", "(* (math.sin (* q0 90)) 30)"},
      {"Math.Clamp(V.A, 0, 1)", "(math.clamp v0 0 1)"},
      {"math.fbm(1, 2, 3)", "(math.fbm 1 2 3)"},
      {"math.fbm(1, 2, 3, 4)", "(math.fbm 1 2 3 4)"},
      {"q.f(1, 2, 3, 4)", "(q0 1 2 3 4)"},
      {"math.noise(1, 2)", "(math.noise 1 2)"},
      {"true + false", "(+ 1 0)"},
      {"v.x.y", "v0"},
      {"variable.a + temp.b + query.c", "(+ (+ v0 t0) q0)"},
      {"1.", "1"},
      {".5", "0.5"},
      {"007", "7"},
      {"1.25", "1.25"},
      {"179769313486231570000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000",
       "inf"},
      {"q.a\t+\n1\f-\r2", "(- (+ q0 1) 2)"},
      {"return 1+2", "return (+ 1 2)"},
      {"{1+2}", "{(+ 1 2)}"},
      {"{}", "{}"},
      {"{;;}", "{}"},
      {"{1;2} 3", "{1; 2}; 3"},
      {"q.a ? { v.x = 1; }", "if q0 {(v0= 1)}"},
      {"q.a ? { v.x = 1; } v.y = 2", "if q0 {(v0= 1)}; (v1= 2)"},
      {"q.a ? { v.x = 1; } : { v.x = 2; }", "if q0 {(v0= 1)} else {(v0= 2)}"},
      {"q.a ? { v.x = 1; } : { v.x = 2; } v.y = 3", "if q0 {(v0= 1)} else {(v0= 2)}; (v1= 3)"},
      {"q.a ? { v.x = 1; } : v.x = 2; v.y = 3", "if q0 {(v0= 1)} else (v0= 2); (v1= 3)"},
      {"q.a ? {} : q.b ? {} : { return 1; }", "if q0 {} else if q1 {} else {return 1}"},
      {"q.a ? {} : return 2", "if q0 {} else return 2"},
      {"{ q.a ? { return 1; } return 2 }", "{if q0 {return 1}; return 2}"},
      {"v.a = 1; v.b + v.a;", "(v0= 1); (+ v1 v0)"},
  };
  // Compiled in strict mode, the default of shape, so no row relies on a lenient replacement.
  for (const Case& c : cases) {
    EXPECT_EQ(shape(c.source), c.tree) << c.source;
  }
}

// A semicolon after the expression clears the flag, but one before it does not. Empty source
// counts as a single expression; a return, a block or a conditional with a block does not.
TEST(MolangCompile, SingleExpressionFlag) {
  struct Case {
    std::string_view source;
    bool single;
  };
  const Case cases[] = {
      {"", true},
      {";", true},
      {"1+2", true},
      {"(1+2)", true},
      {"1+2;", false},
      {"1+2;;", false},
      {"return 1+2", false},
      {"{1+2}", false},
      {"v.a=1; v.b", false},
      {"q.a ? {v.x=1;}", false},
      {";1+2", true},
  };
  for (const Case& c : cases) {
    const MolangCompileResult result = compile(c.source, true);
    // An ASSERT, because the next line reads the program, which a failed compile does not have.
    ASSERT_TRUE(result) << c.source;
    EXPECT_EQ(result.program().single_expression(), c.single) << c.source;
  }
}

TEST(MolangCompile, ReadIdsAndNameTables) {
  // Shared by all the compiles in this test, so ids given to names in one source still hold in the
  // next.
  MolangNames names;
  std::vector<MolangWarning> warnings;
  MolangCompileResult result =
      compile_molang("v.a = 1; v.b + v.a", names, strict_options(), warnings);
  ASSERT_TRUE(result);
  EXPECT_EQ(names.find(MolangNameTable::kVariables, "a"), 0);
  EXPECT_EQ(names.find(MolangNameTable::kVariables, "b"), 1);
  // These are the variables that are read, in ascending order of id: `v.b` is read before `v.a`,
  // yet the list is 0, 1.
  EXPECT_EQ(std::vector<std::uint16_t>(result.program().variable_ids().begin(),
                                       result.program().variable_ids().end()),
            (std::vector<std::uint16_t>{0, 1}));

  result = compile_molang("v.a = 1", names, strict_options(), warnings);
  ASSERT_TRUE(result);
  // Assigning is not reading, so a program that just writes `v.a` lists nothing.
  EXPECT_TRUE(result.program().variable_ids().empty());

  result = compile_molang("q.b + Q.Foo + query.foo + q.b(1) + q.zz ?? q.b", names, strict_options(),
                          warnings);
  ASSERT_TRUE(result);
  // Five uses make three names: `b` is 0, `foo` is 1 in either spelling and with either root, and
  // `zz` is 2. Calling `q.b` with an argument uses the same id as reading it plainly.
  EXPECT_EQ(names.count(MolangNameTable::kQueries), 3u);
  EXPECT_EQ(names.find(MolangNameTable::kQueries, "foo"), 1);
  EXPECT_EQ(std::vector<std::uint16_t>(result.program().query_ids().begin(),
                                       result.program().query_ids().end()),
            (std::vector<std::uint16_t>{0, 1, 2}));

  // Temps are not listed, and strings keep their case in their own table.
  result = compile_molang("t.x = q.n == 'Walk Fast'; t.x", names, strict_options(), warnings);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result.program().variable_ids().empty());
  EXPECT_EQ(names.strings(), std::vector<std::string>{"Walk Fast"});
  // Temps are numbered in a table of their own, so `x` gets 0 although variables already hold that
  // id.
  EXPECT_EQ(names.find(MolangNameTable::kTemps, "x"), 0);
  // One list went through all four compiles, so this covers each of them.
  EXPECT_TRUE(warnings.empty());
}

TEST(MolangCompile, SerialsCountOnlySuccessfulCompiles) {
  MolangNames names;
  std::vector<MolangWarning> warnings;
  const MolangCompileResult first = compile_molang("1", names, strict_options(), warnings);
  // The unknown name comes last, so both variables have been interned by the time strict mode
  // stops.
  const MolangCompileResult failed =
      compile_molang("v.kept + v.other + nope", names, strict_options(), warnings);
  const MolangCompileResult second = compile_molang("2", names, strict_options(), warnings);
  ASSERT_TRUE(first);
  ASSERT_FALSE(failed);
  ASSERT_TRUE(second);
  EXPECT_EQ(first.program().serial(), 0u);
  // The failed compile in between took no serial; otherwise this would be 2.
  EXPECT_EQ(second.program().serial(), 1u);
  EXPECT_EQ(names.program_count(), 2u);
  // Names interned before the failure stay.
  EXPECT_EQ(names.find(MolangNameTable::kVariables, "kept"), 0);
  EXPECT_EQ(names.find(MolangNameTable::kVariables, "other"), 1);
}

// The random flag follows from what the source contains and not from what would run: the condition
// 0 never picks `math.random`, yet the program counts as random.
TEST(MolangCompile, RandomnessAndNodeCount) {
  struct Case {
    std::string_view source;
    bool random;
    std::uint32_t nodes;
  };
  // A call counts as one node plus its arguments, so `math.die_roll(1, 1, 6)` has 4. The first row
  // has 6: the conditional, its condition, the call with two arguments, and the 2. Parentheses add
  // none.
  const Case cases[] = {
      {"0 ? math.random(0, 1) : 2", true, 6},
      {"math.die_roll(1, 1, 6)", true, 4},
      {"math.die_roll_integer(1, 1, 6)", true, 4},
      {"q.f(math.random_integer(1, 2))", true, 4},
      {"q.a ? { return math.sin(1); }", false, 6},
      {"1+2", false, 3},
      {"q.a ? { v.x = 1; }", false, 6},
      {"", false, 0},
      {"(1)", false, 1},
  };
  for (const Case& c : cases) {
    const MolangCompileResult result = compile(c.source, true);
    ASSERT_TRUE(result) << c.source;
    EXPECT_EQ(result.program().uses_randomness(), c.random) << c.source;
    EXPECT_EQ(result.program().node_count(), c.nodes) << c.source;
  }
}

// The source owns its text, since some cases are built at run time or hold a zero byte. The
// message is a view, so it has to point at text that outlives the case, such as a literal.
struct ErrorCase {
  std::string source;
  MolangErrorKind kind;
  std::string_view message;
};

// Runs each source and compares both kind and full message, so rewording an error means changing
// the tables too.
void expect_errors(const std::vector<ErrorCase>& cases, bool strict) {
  for (const ErrorCase& c : cases) {
    const MolangCompileResult result = compile(c.source, strict);
    // The program's text is built only when the check fails, which is when there is a program to
    // describe. A failure here leaves this helper and not the calling test, so later calls still
    // run.
    ASSERT_FALSE(result) << c.source << " compiled to "
                         << describe_molang_program(result.program());
    EXPECT_EQ(result.error().kind, c.kind) << c.source;
    EXPECT_EQ(result.error().message, c.message) << c.source;
  }
}

// `1 2 $` reports the `$` and not the stray 2, and `) 'abc` reports the open string: the whole
// source is split into tokens before any parsing, so a lexer error wins over an earlier syntax
// error.
TEST(MolangCompile, ErrorsInBothModes) {
  // Messages show tokens in a fixed form: numbers as doubles with a decimal part, strings with
  // escapes, bytes that are not valid UTF-8 as the replacement character. There is no exponent
  // syntax, so `1e5` is the number 1 followed by the name `e5`. Queries cannot be assigned, and a
  // string is refused outside query arguments and comparisons.
  const std::vector<ErrorCase> cases = {
      {"1 2", K::kUnexpected, "expected End, found Num(2.0)"},
      {"1 0.5", K::kUnexpected, "expected End, found Num(0.5)"},
      {"v.a = 1 v.b = 2", K::kUnexpected, "expected End, found Name(\"v.b\")"},
      {"2x", K::kUnexpected, "expected End, found Name(\"x\")"},
      {"1e5", K::kUnexpected, "expected End, found Name(\"e5\")"},
      {"1 'a\"b\\c\nd\te'", K::kUnexpected, "expected End, found Str(\"a\\\"b\\\\c\\nd\\te\")"},
      {"1 '\x01\x7f\xff'", K::kUnexpected,
       "expected End, found Str(\"\\u{1}\\u{7f}\xEF\xBF\xBD\")"},
      {"1 1000000000000000000000", K::kUnexpected,
       "expected End, found Num(1000000000000000000000.0)"},
      {"1 " + repeat("9", 400), K::kUnexpected, "expected End, found Num(inf)"},
      {"{ v.x = 1", K::kUnexpected, "expected RBrace, found End"},
      {"{ v.x = 1;", K::kUnexpected, "unexpected End"},
      {"q.a ? { v.x = 1; } : v.x = 2 v.y = 3", K::kUnexpected, "expected End, found Name(\"v.y\")"},
      {"+-1", K::kUnexpected, "unexpected Minus"},
      {"++1", K::kUnexpected, "unexpected Plus"},
      {"math.abs(1,)", K::kUnexpected, "unexpected RParen"},
      {"math.abs(1", K::kUnexpected, "expected RParen, found End"},
      {"(1", K::kUnexpected, "expected RParen, found End"},
      {")", K::kUnexpected, "unexpected RParen"},
      {"1 +", K::kUnexpected, "unexpected End"},
      {"q.a ? ", K::kUnexpected, "unexpected End"},
      {"q.a = 1", K::kUnexpected, "expected End, found Assign"},
      {"{} }", K::kUnexpected, "unexpected RBrace"},
      {"1; }", K::kUnexpected, "unexpected RBrace"},
      {"1 }", K::kUnexpected, "expected End, found RBrace"},
      {"q.a ? { 1 } : ", K::kUnexpected, "unexpected End"},
      {"q.a ? 1 : { 2 }", K::kUnexpected, "unexpected LBrace"},
      {"1.2.3", K::kBadNumber, "bad number `1.2.3`"},
      {"1..", K::kBadNumber, "bad number `1..`"},
      {".", K::kBadCharacter, "unexpected character `.`"},
      {".x", K::kBadCharacter, "unexpected character `.`"},
      {"a & b", K::kBadCharacter, "unexpected character `&`"},
      {"a | b", K::kBadCharacter, "unexpected character `|`"},
      {"a $ b", K::kBadCharacter, "unexpected character `$`"},
      {"v.\xC3\xA4", K::kBadCharacter, "unexpected character `\xC3\xA4`"},
      {"1 \xF0\x9F\x98\x80", K::kBadCharacter, "unexpected character `\xF0\x9F\x98\x80`"},
      {"1\v", K::kBadCharacter, "unexpected character `\v`"},
      {std::string("1\0", 2), K::kBadCharacter, std::string_view("unexpected character `\0`", 24)},
      {"\xff", K::kBadCharacter, "unexpected character `\xEF\xBF\xBD`"},
      {"\xC3", K::kBadCharacter, "unexpected character `\xEF\xBF\xBD`"},
      {"'abc", K::kUnterminatedString, "unterminated string"},
      {") 'abc", K::kUnterminatedString, "unterminated string"},
      {"1 2 $", K::kBadCharacter, "unexpected character `$`"},
      {"loop(3, {})", K::kUnsupported, "unsupported `loop`"},
      {"1 + return", K::kUnsupported, "unsupported `return`"},
      {"return.x", K::kUnsupported, "unsupported `return.x`"},
      {"break", K::kUnsupported, "unsupported `break`"},
      {"continue", K::kUnsupported, "unsupported `continue`"},
      {"for_each(t.a, q.b, {})", K::kUnsupported, "unsupported `for_each`"},
      {"'x' + 1", K::kStringUse, kMolangStringPlacementMessage},
      {"math.abs('x')", K::kStringUse, kMolangStringPlacementMessage},
      {"'x'", K::kStringUse, kMolangStringPlacementMessage},
      {"v.a = 'x'", K::kStringUse, kMolangStringPlacementMessage},
      {"-'x'", K::kStringUse, kMolangStringPlacementMessage},
      {"!'x'", K::kStringUse, kMolangStringPlacementMessage},
      {"q.a ? 'x' : 1", K::kStringUse, kMolangStringPlacementMessage},
      {"q.a ?? 'x'", K::kStringUse, kMolangStringPlacementMessage},
      {"'x' ? { 1 }", K::kStringUse, kMolangStringPlacementMessage},
      {"return 'x'", K::kStringUse, kMolangStringPlacementMessage},
  };
  expect_errors(cases, true);
  // Lenient mode softens none of these, so the same table has to hold word for word.
  expect_errors(cases, false);
}

// The form of the use decides the kind of error: `foo` is an unknown name, `foo(1)` an unknown
// function and `foo.bar` an unknown root.
TEST(MolangCompile, StrictNameErrors) {
  // Names are reported in lower case and with the short root spelled out, so `c.x` appears as
  // `context.x` when read, but stays `c.x` when called. The limit of four arguments is checked
  // before a function's own count: `math.abs` with two arguments would report its count, with six
  // it reports the general limit. A string may be compared with a query or another string, which
  // `'x' == 'y' == 'z'` breaks because its left side is already a comparison.
  const std::vector<ErrorCase> cases = {
      {"foo(1)", K::kUnknownFunction, "unknown function `foo`"},
      {"math(1)", K::kUnknownFunction, "unknown function `math`"},
      {"math", K::kUnknownFunction, "unknown function `math`"},
      {"math.foo(1)", K::kUnknownMathFunction, "unknown function `math.foo`"},
      {"math.", K::kUnknownMathFunction, "unknown function `math.`"},
      {"math.Sinh(1)", K::kUnknownMathFunction, "unknown function `math.sinh`"},
      {"c.x(1)", K::kUnknownFunction, "unknown function `c.x`"},
      {"q(1)", K::kUnknownFunction, "unknown function `q`"},
      {"foo", K::kUnknownName, "unknown name `foo`"},
      {"q", K::kUnknownName, "unknown name `q`"},
      {"v.", K::kUnknownName, "unknown name `v.`"},
      {"Context", K::kUnknownName, "unknown name `context`"},
      {"foo = 1", K::kUnknownName, "unknown name `foo`"},
      {"c.x", K::kUnknownRoot, "unknown root in `c.x`"},
      {"context.x", K::kUnknownRoot, "unknown root in `context.x`"},
      {"foo.bar = 1", K::kUnknownRoot, "unknown root in `foo.bar`"},
      {"true.x", K::kUnknownRoot, "unknown root in `true.x`"},
      {"math.sin", K::kArgumentCount, "`math.sin` takes 1 arguments, got 0"},
      {"math.sin()", K::kArgumentCount, "`math.sin` takes 1 arguments, got 0"},
      {"math.fbm(1, 2)", K::kArgumentCount, "`math.fbm` takes 3 to 4 arguments, got 2"},
      {"math.clamp(1, 2, 3, 4)", K::kArgumentCount, "`math.clamp` takes 3 arguments, got 4"},
      {"math.abs(1, 2, 3, 4, 5, 6)", K::kTooManyArguments, "more than 4 arguments in one call"},
      {"math.fbm(1, 2, 3, 4, 5)", K::kTooManyArguments, "more than 4 arguments in one call"},
      {"q.f(1, 2, 3, 4, 5)", K::kTooManyArguments, "more than 4 arguments in one call"},
      {"v.a == 'x'", K::kStringUse, kMolangStringCompareMessage},
      {"'x' == 1", K::kStringUse, kMolangStringCompareMessage},
      {"'x' == 'y' == 'z'", K::kStringUse, kMolangStringCompareMessage},
  };
  expect_errors(cases, true);
}

// Each row gives the program that lenient mode makes of a source with unresolved names or wrong
// argument counts, and the warnings it leaves.
TEST(MolangCompile, LenientReplacementsAndWarnings) {
  struct Case {
    std::string_view source;
    std::string_view tree;
    std::vector<MolangWarning> warnings;
  };
  // An unknown root turns into a variable, an unknown name or function into 0, and an assignment
  // to an unknown name into its value alone. Math calls are padded with 0 or cut to fit:
  // `math.clamp(1)` becomes `(math.clamp 1 0 0)`, and `math.fbm(1)` is filled up to its minimum of
  // three. Query calls keep a fifth argument without a warning. A warning is repeated for neither
  // the same name nor the same kind, but `foo` and `foo()` differ in kind and give two.
  const Case cases[] = {
      {"foo.bar = 1", "(v0= 1)", {{"foo.bar", W::kUnknownRoot}}},
      {"foo", "0", {{"foo", W::kUnknownName}}},
      {"foo = 3 + 1", "(+ 3 1)", {{"foo", W::kUnknownName}}},
      {"foo(1, 2)", "0", {{"foo", W::kUnknownFunction}}},
      {"c.x + context.x", "(+ v0 v0)", {{"context.x", W::kUnknownRoot}}},
      {"math.clamp(1)", "(math.clamp 1 0 0)", {{"math.clamp", W::kWrongArgumentCount}}},
      {"math.abs(1, 2)", "(math.abs 1)", {{"math.abs", W::kWrongArgumentCount}}},
      {"math.abs(1, 2, 3, 4, 5, 6)", "(math.abs 1)", {{"math.abs", W::kWrongArgumentCount}}},
      {"math.fbm(1)", "(math.fbm 1 0 0)", {{"math.fbm", W::kWrongArgumentCount}}},
      {"q.f(1, 2, 3, 4, 5)", "(q0 1 2 3 4 5)", {}},
      {"v.a == 'x'", "(s== v0 s0)", {}},
      {"math.nope(q.a) + q",
       "(+ 0 0)",
       {{"math.nope", W::kUnknownFunction}, {"q", W::kUnknownName}}},
      {"foo + foo + bar + foo",
       "(+ (+ (+ 0 0) 0) 0)",
       {{"foo", W::kUnknownName}, {"bar", W::kUnknownName}}},
      {"foo + foo()", "(+ 0 0)", {{"foo", W::kUnknownName}, {"foo", W::kUnknownFunction}}},
  };
  for (const Case& c : cases) {
    // Fresh for each row, so that ids start at 0 and the list holds this row's warnings alone.
    MolangNames names;
    std::vector<MolangWarning> warnings;
    const MolangCompileResult result = compile_molang(c.source, names, lenient_options(), warnings);
    ASSERT_TRUE(result) << c.source << ": " << result.error().message;
    EXPECT_EQ(describe_molang_program(result.program()), c.tree) << c.source;
    EXPECT_EQ(warnings, c.warnings) << c.source;
    // The same source again adds nothing to the same list.
    ASSERT_TRUE(compile_molang(c.source, names, lenient_options(), warnings));
    EXPECT_EQ(warnings, c.warnings) << c.source;
  }
  MolangNames names;
  std::vector<MolangWarning> warnings;
  ASSERT_TRUE(compile_molang("c.x", names, lenient_options(), warnings));
  // The variable made from an unknown root is stored under the whole dotted name, with the root
  // spelled out.
  EXPECT_EQ(names.find(MolangNameTable::kVariables, "context.x"), 0);
  // Warnings already in the list from elsewhere are not repeated; new ones follow them.
  warnings = {{"bar", W::kUnknownName}};
  // `bar` is already in the list, so just `baz` is added, although `bar` appears twice in this
  // source.
  ASSERT_TRUE(compile_molang("bar + baz(1) + bar", names, lenient_options(), warnings));
  EXPECT_EQ(warnings,
            (std::vector<MolangWarning>{{"bar", W::kUnknownName}, {"baz", W::kUnknownFunction}}));
}

TEST(MolangCompile, QueryFilters) {
  // The list holds the name in lower case and without its root, which is the form the filter sees:
  // both `q.speed` and `query.Speed` pass.
  const MolangOptions allow_speed{.query_filter = QueryFilter::allow_list({"speed"}),
                                  .strict = true};
  // An empty list refuses queries altogether; it does not mean that there is no filter.
  const MolangOptions refuse_all{.query_filter = QueryFilter::allow_list({}), .strict = true};
  MolangNames names;
  std::vector<MolangWarning> warnings;
  EXPECT_TRUE(compile_molang("q.speed + query.Speed", names, allow_speed, warnings));
  MolangCompileResult result = compile_molang("q.other", names, allow_speed, warnings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, K::kNotAvailable);
  EXPECT_EQ(result.error().message, "`q.other` is not available here");
  // A refused query is not interned, so it takes no id.
  EXPECT_FALSE(names.find(MolangNameTable::kQueries, "other"));
  result = compile_molang("query.Speed", names, refuse_all, warnings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().message, "`query.speed` is not available here");

  // Lenient: the refused call is Const 0; its arguments are parsed (and interned) but what
  // they read is not part of the program.
  MolangOptions lenient = allow_speed;
  lenient.strict = false;
  result = compile_molang("q.other(q.speed, v.x) + 1", names, lenient, warnings);
  ASSERT_TRUE(result);
  EXPECT_EQ(describe_molang_program(result.program()), "(+ 0 1)");
  EXPECT_TRUE(result.program().query_ids().empty());
  EXPECT_TRUE(result.program().variable_ids().empty());
  EXPECT_TRUE(names.find(MolangNameTable::kVariables, "x"));
  EXPECT_EQ(warnings, (std::vector<MolangWarning>{{"q.other", W::kUnknownQuery}}));
  // Seven arguments are more than strict mode takes in one call, but this refused call still
  // compiles.
  result = compile_molang("q.other(1, 2, 3, 4, 5, 6, 7)", names, lenient, warnings);
  EXPECT_TRUE(result);

  // A callable keeps its own state: here it remembers the first refused name.
  std::string first_refused;
  // The lambda refers to first_refused, so that string has to outlive these options and any
  // compile that uses them.
  const MolangOptions stateful{
      .query_filter = QueryFilter::callable([&first_refused](std::string_view name) {
        // The name arrives without `q.`, so the prefix to test for is `component.` itself.
        const bool allowed = !name.starts_with("component.");
        if (!allowed && first_refused.empty()) first_refused = name;
        return allowed;
      }),
      .strict = false};
  // The list still holds the warning about `q.other`, which would spoil the count below.
  warnings.clear();
  result = compile_molang("q.speed + q.component.a + q.component.b", names, stateful, warnings);
  ASSERT_TRUE(result);
  // Queries are put to the filter in source order, so `component.a` comes before `component.b`.
  EXPECT_EQ(first_refused, "component.a");
  EXPECT_EQ(warnings.size(), 2u);
}

TEST(MolangCompile, SourceLengthLimit) {
  // Each case: a source of exactly the limit compiles, one character more fails first.
  for (const bool strict : {true, false}) {
    // Taken from molang_limits, so the checks follow the limits of each mode instead of repeating
    // their numbers.
    const std::size_t limit = molang_limits(strict).source_chars;
    const std::string message = "longer than " + std::to_string(limit) + " characters";
    // One digit and limit - 1 spaces make exactly the limit. Spaces count towards the length
    // although they yield no tokens.
    EXPECT_TRUE(compile("1" + std::string(limit - 1, ' '), strict));
    MolangCompileResult result = compile("1" + std::string(limit, ' '), strict);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, K::kTooLong);
    EXPECT_EQ(result.error().message, message);
    // Checked before any token is read.
    result = compile(std::string(limit + 1, '$'), strict);
    // A lexer that ran first would complain about the `$` instead.
    EXPECT_EQ(result.error().message, message);
    // Multi-byte characters count once each.
    const std::string prefix = "q.a == '";
    // The prefix has 8 characters and the closing quote is one more, so limit - 9 two-byte
    // characters reach the limit exactly, while the size in bytes is well above it.
    const std::string wide = prefix + repeat("\xC3\xA9", limit - prefix.size() - 1) + "'";
    EXPECT_TRUE(compile(wide, strict)) << wide.size();
    // One more wide character passes the limit by one.
    result = compile(prefix + repeat("\xC3\xA9", limit - prefix.size()) + "'", strict);
    EXPECT_EQ(result.error().message, message);
  }
}

TEST(MolangCompile, NestingLimits) {
  // Parentheses: the statement and each pair raise the depth by one.
  for (const bool strict : {true, false}) {
    const std::uint32_t depth = molang_limits(strict).depth;
    // The statement takes the first level, which leaves depth - 1 for the parentheses.
    const std::size_t pairs = depth - 1;
    EXPECT_TRUE(compile(repeat("(", pairs) + "1" + repeat(")", pairs), strict));
    const MolangCompileResult result =
        compile(repeat("(", pairs + 1) + "1" + repeat(")", pairs + 1), strict);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, K::kTooDeep);
    EXPECT_EQ(result.error().message, "nested deeper than " + std::to_string(depth));
  }
  // A block is no expression statement: only the braces count. A unary operator counts.
  EXPECT_TRUE(compile(repeat("{", 64) + repeat("}", 64), true));
  // Here 64 pairs fit, one more than with parentheses, because no expression statement takes a
  // level.
  EXPECT_EQ(compile(repeat("{", 65) + repeat("}", 65), true).error().message,
            "nested deeper than 64");
  // 63 minus signs and the statement make 64 levels; the next minus is one too many.
  EXPECT_TRUE(compile(repeat("-", 63) + "1", true));
  EXPECT_EQ(compile(repeat("-", 64) + "1", true).error().message, "nested deeper than 64");
  // A flat chain raises the level counter once per operator.
  EXPECT_TRUE(compile("1" + repeat("+1", 1023), false));
  // Lenient mode is needed to reach this limit: 1024 operators and 1025 numbers are 2049 nodes,
  // far above the 256 of strict mode but within the 4096 here. The chain has no brackets, so the
  // nesting limit is not what stops it.
  MolangCompileResult result = compile("1" + repeat("+1", 1024), false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, K::kTooDeep);
  EXPECT_EQ(result.error().message, "more than 1024 levels of operators");
  EXPECT_TRUE(compile("1" + repeat("??1", 1023), false));
  EXPECT_EQ(compile("1" + repeat("??1", 1024), false).error().message,
            "more than 1024 levels of operators");
}

TEST(MolangCompile, NodeLimit) {
  // "-1" and 127 "+1": 128 numbers, 127 operators and one minus make exactly 256 nodes.
  const std::string at_limit = "-1" + repeat("+1", 127);
  MolangCompileResult result = compile(at_limit, true);
  ASSERT_TRUE(result);
  EXPECT_EQ(result.program().node_count(), 256u);
  // Another `+1` brings an operator and a number, so this would be 258 nodes.
  result = compile(at_limit + "+1", true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, K::kTooManyNodes);
  EXPECT_EQ(result.error().message, "more than 256 nodes");
  // Without the minus the count is odd: 128 numbers and 127 operators are 255 and fit, and the
  // next pair makes 257.
  EXPECT_TRUE(compile("1" + repeat("+1", 127), true));
  EXPECT_EQ(compile("1" + repeat("+1", 128), true).error().message, "more than 256 nodes");
  // Lenient: 4096 nodes across statements.
  const std::string lenient_at_limit = repeat("1+1;", 1365) + "1";
  result = compile(lenient_at_limit, false);
  ASSERT_TRUE(result);
  // 1365 statements of 3 nodes are 4095, and the final `1` is the last one allowed. The semicolons
  // add no nodes.
  EXPECT_EQ(result.program().node_count(), 4096u);
  // The 1365 sums and the final `1`.
  EXPECT_EQ(result.program().statements().size(), 1366u);
  EXPECT_EQ(compile(lenient_at_limit + "+1", false).error().message, "more than 4096 nodes");
}

TEST(MolangCompile, VariableAndNameLimits) {
  MolangNames names;
  std::vector<MolangWarning> warnings;
  std::string source;
  // Each round adds one variable and one temp, so 32 rounds reach the strict limit of 64, which
  // counts both tables together.
  for (int i = 0; i < 32; ++i)
    source += "v.a" + std::to_string(i) + " = t.b" + std::to_string(i) + ";";
  ASSERT_TRUE(compile_molang(source, names, strict_options(), warnings));
  // 64 names are in the tables: known ones still resolve, a new one fails.
  EXPECT_TRUE(compile_molang("v.a0 + t.b31", names, strict_options(), warnings));
  // `v.a0` is known and passes; `t.new` would be the 65th name. The limit looks at the shared name
  // tables, so a short source can fail because of what earlier ones interned.
  MolangCompileResult result = compile_molang("v.a0 + t.new", names, strict_options(), warnings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, K::kTooManyVariables);
  EXPECT_EQ(result.error().message, "more than 64 variables");
  // The name is refused before it is interned, so the failed compile leaves the table as it was.
  EXPECT_FALSE(names.find(MolangNameTable::kTemps, "new"));
  // The same full tables take a new variable in lenient mode, which makes 33 of them.
  EXPECT_TRUE(compile_molang("v.new = 1", names, lenient_options(), warnings));
  EXPECT_EQ(names.count(MolangNameTable::kVariables), 33u);

  // A full string table refuses only new strings.
  MolangNames full;
  // Fills the string table with the texts of the numbers from 0, so '7' below is known and 'new'
  // is not. The query `q.a` goes into a different table, which still has room.
  for (std::size_t i = 0; i < kMolangNamesPerTable; ++i) {
    full.intern(MolangNameTable::kStrings, std::to_string(i));
  }
  EXPECT_TRUE(compile_molang("q.a == '7'", full, strict_options(), warnings));
  result = compile_molang("q.a == 'new'", full, strict_options(), warnings);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, K::kTooManyNames);
  EXPECT_EQ(result.error().message, "too many names");
  // The formatted form puts `molang: ` in front of the message.
  EXPECT_EQ(fmt_molang_error(result.error()), "molang: too many names");
}

// Long runs of openers, operators, unfinished conditionals and digits, each tried in both modes.
// Which result comes out is left open; the compile has to return, without running out of stack,
// and an error has to carry a message.
TEST(MolangCompile, HostileInputEndsInAResult) {
  std::vector<std::string> sources = {
      std::string(16384, '('), std::string(16384, ')'), std::string(16384, '-'),
      std::string(16384, '!'), std::string(16384, '{'), repeat("q.a?", 4000),
      repeat("q.a?{", 3000),   repeat("v.a=", 4000),    repeat("foo=", 4000),
      repeat("q.a?{}:", 2000), repeat("(1+", 3000),     repeat("math.abs(", 1500),
      repeat("1??", 5000),     std::string(16384, '9'), repeat("9.", 8000),
  };
  std::string garbage;
  // A fixed seed gives the same 4096 bytes on each run, so a failure can be repeated.
  std::uint64_t state = 12345;
  for (int i = 0; i < 4096; ++i) {
    // A linear congruential step on an unsigned 64-bit state, where overflow wraps by definition.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    // Takes the top byte, because the low bits of such a generator repeat after short periods.
    garbage += static_cast<char>(state >> 56);
  }
  sources.push_back(garbage);
  for (const std::string& source : sources) {
    for (const bool strict : {true, false}) {
      const MolangCompileResult result = compile(source, strict);
      if (!result) {
        EXPECT_FALSE(result.error().message.empty());
      }
    }
  }
}

TEST(MolangLexer, TokensAndShownForms) {
  MolangTokenList list;
  ASSERT_FALSE(
      lex_molang("Query.Is_Sneaking 'Walk Fast'<=?"
                 "?!=&&||{}",
                 list));
  std::vector<std::string> shown;
  for (const MolangToken& token : list.tokens) shown.push_back(molang_token_text(token));
  // Names are lowered while strings keep their case, and the list ends with an End token.
  EXPECT_EQ(shown, (std::vector<std::string>{"Name(\"query.is_sneaking\")", "Str(\"Walk Fast\")",
                                             "Le", "Coalesce", "Ne", "AndAnd", "OrOr", "LBrace",
                                             "RBrace", "End"}));
  ASSERT_FALSE(lex_molang("'line\nbreak' 1 .5", list));
  // The list is used a second time, and index 0 is the new string: lexing replaces the old tokens
  // instead of adding to them.
  EXPECT_EQ(list.tokens[0].text, "line\nbreak");
  EXPECT_EQ(list.tokens[1], (MolangToken{MolangTokenKind::kNum, 1.0, {}}));
  EXPECT_EQ(list.tokens[2].number, 0.5);
  // Seven bytes in three characters of one, two and four bytes.
  EXPECT_EQ(count_molang_chars("a\xC3\xA9\xF0\x9F\x98\x80"), 3u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
