// The evaluator: node rules, truth and NaN, queries and the host, string comparison, budgets,
// the random draw, variable storage and the one-shot evaluation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "molang/compile.hpp"
#include "molang/eval.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Same value, with NaN equal to NaN and -0.0 different from 0.0.
bool same(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

std::string repeat(std::string_view text, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += text;
  return out;
}

// One set of names with a scope and eight external variable slots. Query values are set by name
// after compiling; query "beyond" gets an id past the value list.
class Site {
 public:
  MolangProgram compile(std::string_view source) {
    std::vector<MolangWarning> warnings;
    MolangCompileResult result = compile_molang(
        source, names, MolangOptions{.query_filter = QueryFilter::all(), .strict = false},
        warnings);
    if (!result) {
      ADD_FAILURE() << source << ": " << result.error().message;
      return MolangProgram();
    }
    return result.take_program();
  }
  std::uint16_t query(std::string_view name) {
    return *names.intern(MolangNameTable::kQueries, name);
  }
  std::uint16_t variable(std::string_view name) {
    return *names.intern(MolangNameTable::kVariables, name);
  }
  std::uint16_t text(std::string_view literal) {
    return *names.intern(MolangNameTable::kStrings, literal);
  }
  void set_query(std::string_view name, double value) {
    const std::uint16_t id = query(name);
    if (scope.query_values.size() <= id) scope.query_values.resize(id + 1, kNaN);
    scope.query_values[id] = value;
  }
  float& slot(std::string_view name) { return variables.at(variable(name)); }

  MolangRunResult run(std::string_view source, const MolangHost& host = kEmptyMolangHost) {
    const MolangProgram program = compile(source);
    return run_program(state, host, program);
  }

  MolangNames names;
  MolangScope scope;
  std::array<float, 8> variables{};
  MolangEvalState state{.scope = scope, .variables = MolangVariableView(variables)};
};

// The common fixture of the value cases: v.x = 3, v.n = NaN, q.present = 2.5, q.nan_value =
// NaN, q.absent never set, q.beyond past the query list.
class Values : public Site {
 public:
  Values() {
    slot("x") = 3.0f;
    slot("n") = std::nanf("");
    slot("y") = 0.0f;
    set_query("absent", kNaN);
    set_query("present", 2.5);
    set_query("nan_value", kNaN);
    query("beyond");
  }
};

TEST(MolangEval, ExpressionValues) {
  struct Case {
    std::string_view source;
    double expected;
  };
  const Case cases[] = {
      // Division and remainder.
      {"1/0", 0.0},
      {"1%0", 0.0},
      {"v.x/0", 0.0},
      {"0/0", 0.0},
      {"1/v.n", kNaN},
      {"5 % v.n", kNaN},
      {"7/2", 3.5},
      {"-7 % 3", -1.0},
      {"7.5 % -2", 1.5},
      // Truth: NaN is true, both zeros are false.
      {"!v.n", 0.0},
      {"!0", 1.0},
      {"!-0", 1.0},
      {"v.n ? 1 : 2", 1.0},
      {"-0 ? 1 : 2", 2.0},
      {"v.n && 1", 1.0},
      {"v.n && 0", 0.0},
      {"v.n || 0", 1.0},
      {"0 || 0.5", 1.0},
      {"2 && 3", 1.0},
      {"0 ? 1", 0.0},
      // Comparisons with NaN are false except !=.
      {"v.n == v.n", 0.0},
      {"v.n != v.n", 1.0},
      {"v.n < 1", 0.0},
      {"v.n >= 1", 0.0},
      {"1 <= 1", 1.0},
      {"2 > 1", 1.0},
      {"-0 == 0", 1.0},
      // Negation flips the sign bit.
      {"-(0)", -0.0},
      {"-v.n", kNaN},
      {"-v.x", -3.0},
      // Queries: only provided values count; the rest read 0.
      {"q.present", 2.5},
      {"q.absent", 0.0},
      {"q.nan_value", 0.0},
      {"q.beyond", 0.0},
      {"q.never_seen", 0.0},
      {"q.present(1)", 2.5},
      {"q.nan_value(1)", 0.0},
      // Coalesce.
      {"q.present ?? 5", 2.5},
      {"q.nan_value ?? 5", 5.0},
      {"q.beyond ?? 5", 5.0},
      // The outer ?? tries a Coalesce, not a query: its value (the NaN query read as 0) stands.
      {"q.absent ?? q.nan_value ?? 6", 0.0},
      {"q.absent ?? (q.nan_value ?? 6)", 6.0},
      {"q.nan_value(1, 'a') ?? 7", 7.0},
      {"q.present('a') ?? 7", 2.5},
      {"1 ?? 5", 1.0},
      {"0 ?? 5", 0.0},
      {"v.n ?? 5", kNaN},
      // String comparison is by string id.
      {"'a' == 'a'", 1.0},
      {"'a' == 'b'", 0.0},
      {"'a' != 'b'", 1.0},
      {"'a' != 'a'", 0.0},
      {"'A' == 'a'", 0.0},
      {"q.name == 'a'", 0.0},
      {"q.name != 'a'", 1.0},
      {"q.item('a') == 'a'", 0.0},
      {"'a' == v.x", 0.0},
      {"'a' != v.x", 1.0},
      // Variables, temps and statements.
      {"v.x", 3.0},
      {"v.unknown_yet", 0.0},
      {"v.x = 0.1; return v.x", static_cast<double>(0.1f)},
      {"t.a = 4; return t.a * 2", 8.0},
      {"t.never", 0.0},
      {"t.z = 0.1; return t.z", 0.1},
      {"v.a = 1; v.b = 2;", 0.0},
      {"v.a = 1; return v.a + 1", 2.0},
      {"{ return 3; } return 4", 3.0},
      {"{ 3; } return 4", 4.0},
      {"q.absent ? { return 1; } : q.present ? { return 2; }; return 3", 2.0},
      {"q.absent ? { return 1; } : q.absent ? { return 2; }; return 3", 3.0},
      {"q.present ? { v.x; } return 5", 5.0},
      {"1 + 2", 3.0},
      {"", 0.0},
      // Math calls through the evaluator.
      {"math.sin(90)", 1.0},
      {"math.pow(2, 10)", 1024.0},
      {"math.noise(1.5, 2.5) == math.noise(1.5, 2.5, 0)", 1.0},
      {"math.random(2, 2)", 2.0},
      {"math.random_integer(1, 1)", 1.0},
      {"math.random_integer(3, 1)", 3.0},
      {"math.die_roll(0, 1, 2)", 0.0},
      {"math.die_roll(-5, 1, 2)", 0.0},
      {"math.die_roll(v.n, 1, 2)", 0.0},
      {"math.die_roll(3, 2, 2)", 6.0},
      {"math.die_roll_integer(4, 1.5, 1.9)", 4.0},
  };
  for (const Case& c : cases) {
    Values site;
    const MolangRunResult run = site.run(c.source);
    EXPECT_FALSE(run.aborted) << c.source;
    EXPECT_TRUE(same(run.value, c.expected))
        << c.source << " gave " << run.value << ", expected " << c.expected;
  }
}

TEST(MolangEval, SideEffectsAndWhatIsNotEvaluated) {
  struct Case {
    std::string_view source;
    float y;  // v.y afterwards, starting at 0
  };
  const Case cases[] = {
      {"0 && (v.y = 1)", 0.0f},
      {"1 || (v.y = 1)", 0.0f},
      {"1 && (v.y = 1)", 1.0f},
      {"1 ?? (v.y = 1)", 0.0f},
      {"q.present ?? (v.y = 1)", 0.0f},
      {"q.absent ?? (v.y = 1)", 1.0f},
      {"1 ? 2 : (v.y = 1)", 0.0f},
      // A number operand of a string comparison is still evaluated.
      {"'a' == (v.y = 3)", 3.0f},
      {"(v.y = 4) != 'a'", 4.0f},
      // Arguments beyond the fourth are not evaluated.
      {"math.abs(1, 2, 3, 4, v.y = 5)", 0.0f},
      // Writes are narrowed to 32 bits.
      {"v.y = 0.1", 0.1f},
      {"v.y = math.pow(10, 300)", std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    Values site;
    site.run(c.source);
    EXPECT_EQ(site.slot("y"), c.y) << c.source;
  }
}

// Answers query "f" with the sum of its number arguments plus 100 per name argument, and gives
// query "name" the string id `text`; records every call.
class RecordingHost final : public MolangHost {
 public:
  std::optional<double> query_call(std::uint16_t query,
                                   std::span<const MolangArg> arguments) const override {
    calls.push_back({query, {arguments.begin(), arguments.end()}});
    if (query == nan_query) return kNaN;
    if (query != f_query) return std::nullopt;
    double sum = 0.0;
    for (const MolangArg& arg : arguments) sum += arg.is_name != 0 ? 100.0 : arg.value;
    return sum;
  }
  std::optional<std::uint16_t> query_text(std::uint16_t query,
                                          std::span<const MolangArg> arguments) const override {
    texts.push_back({query, {arguments.begin(), arguments.end()}});
    if (query == name_query) return text;
    return std::nullopt;
  }

  struct Call {
    std::uint16_t query;
    std::vector<MolangArg> arguments;
  };
  std::uint16_t f_query = 0;
  std::uint16_t nan_query = 0;
  std::uint16_t name_query = 0;
  std::uint16_t text = 0;
  mutable std::vector<Call> calls;
  mutable std::vector<Call> texts;
};

TEST(MolangEval, QueryCallsAskTheHostWithTheirArguments) {
  Values site;
  RecordingHost host;
  host.f_query = site.query("f");
  host.nan_query = site.query("nan_answer");
  host.name_query = site.query("name");
  host.text = site.text("walk");
  site.set_query("nan_answer", 8.0);

  // Nested calls push above the outer call's arguments and cut back; the outer call sees only
  // its own, in source order, and the stack is empty afterwards.
  EXPECT_EQ(site.run("q.f(q.f(1, 2), 'walk', v.x)", host).value, 3.0 + 100.0 + 3.0);
  ASSERT_EQ(host.calls.size(), 2u);
  EXPECT_EQ(host.calls[0].arguments.size(), 2u);
  const std::vector<MolangArg>& outer = host.calls[1].arguments;
  ASSERT_EQ(outer.size(), 3u);
  EXPECT_EQ(outer[0].is_name, 0);
  EXPECT_EQ(outer[0].value, 3.0);
  EXPECT_EQ(outer[1].is_name, 1);
  EXPECT_EQ(outer[1].name_id, host.text);
  EXPECT_EQ(outer[2].value, 3.0);
  EXPECT_TRUE(site.scope.arguments.empty());

  // A NaN answer falls back to the provided value; a plain query never asks the host.
  host.calls.clear();
  EXPECT_EQ(site.run("q.nan_answer(1)", host).value, 8.0);
  EXPECT_EQ(site.run("q.f", host).value, 0.0);
  EXPECT_EQ(host.calls.size(), 1u);
  EXPECT_EQ(site.run("q.f(1) ?? 9", host).value, 1.0);
  EXPECT_EQ(site.run("q.other(1) ?? 9", host).value, 9.0);

  // String comparison asks query_text, of a plain query without arguments.
  EXPECT_EQ(site.run("q.name == 'walk'", host).value, 1.0);
  EXPECT_EQ(site.run("'walk' == q.name", host).value, 1.0);
  EXPECT_EQ(site.run("q.name != 'walk'", host).value, 0.0);
  EXPECT_EQ(site.run("q.name == 'run'", host).value, 0.0);
  EXPECT_EQ(site.run("q.name('x', 2) == 'walk'", host).value, 1.0);
  EXPECT_TRUE(host.texts.back().arguments.size() == 2 && host.texts.back().arguments[1].value == 2);
  EXPECT_EQ(site.run("q.f == 'walk'", host).value, 0.0);
  EXPECT_TRUE(site.scope.arguments.empty());

  // The host is asked even when the arguments ran out of steps; the run reports 0.
  host.calls.clear();
  site.state.shared_steps_left = 2;
  const MolangRunResult cut = site.run("q.f(1 + 2)", host);
  EXPECT_TRUE(cut.aborted);
  EXPECT_EQ(cut.value, 0.0);
  ASSERT_EQ(host.calls.size(), 1u);
  EXPECT_TRUE(site.scope.arguments.empty());
}

TEST(MolangEval, StepsPerNode) {
  struct Case {
    std::string_view source;
    std::uint32_t steps;
  };
  const Case cases[] = {
      {"1", 0},  // a single constant is read, not evaluated
      {"1;", 1},
      {"return 1", 1},
      {"1 + 2", 3},
      {"q.present ? 1 : 2", 3},
      {"q.present ?? 5", 1},  // the query is inspected, not visited
      {"q.absent ?? 5", 2},
      {"1 ?? 5", 2},
      {"0 && v.x", 2},
      {"math.abs(-1)", 3},
      {"math.die_roll(3, 0, 1)", 7},  // each roll costs a step
      {"'a' == 'b'", 1},
      {"q.name == 'b'", 1},
      {"q.f('a', 1)", 2},
      {"{ q.present ? { 1; } }", 2},
  };
  for (const Case& c : cases) {
    Values site;
    const MolangRunResult run = site.run(c.source);
    EXPECT_FALSE(run.aborted);
    EXPECT_EQ(kMolangStepsPerCall - site.state.shared_steps_left, c.steps) << c.source;
  }
}

// "v.x = 1; return -((1 + ... + 1) + (1 + ... + 1) ...)" visits `steps` nodes (an even count):
// two for the assignment, one for the negation and 2n - 1 for a sum of n ones, grouped so that
// the compile limits allow it. Its value is -n.
std::string program_of_steps(std::uint32_t steps) {
  constexpr std::uint32_t kGroup = 250;
  std::uint32_t ones = (steps - 2) / 2;
  std::string sum;
  while (ones > 0) {
    const std::uint32_t group = std::min(ones, kGroup);
    if (!sum.empty()) sum += " + ";
    sum += "(1" + repeat(" + 1", group - 1) + ")";
    ones -= group;
  }
  return "v.x = 1; return -(" + sum + ")";
}

TEST(MolangEval, BudgetsAbortTheRunAndKeepEarlierAssignments) {
  Site site;
  const MolangProgram small = site.compile(program_of_steps(1000));
  const MolangProgram big = site.compile(program_of_steps(2500));
  const MolangProgram constant = site.compile("7");

  MolangRunResult run = run_program(site.state, kEmptyMolangHost, small);
  EXPECT_FALSE(run.aborted);
  EXPECT_EQ(run.value, -499.0);
  EXPECT_EQ(site.state.shared_steps_left, kMolangStepsPerCall - 1000);

  // Two programs of 2500 steps share the call's 4000: the first stops at its own 2000, the
  // second at the 2000 that are left; both report 0 but keep their assignment.
  site.state.shared_steps_left = kMolangStepsPerCall;
  site.slot("x") = 0.0f;
  MolangEvalContext first(site.state, kEmptyMolangHost, big);
  EXPECT_EQ(run_program(first), 0.0);
  EXPECT_TRUE(first.aborted);
  EXPECT_EQ(first.steps_left, 0u);
  EXPECT_EQ(site.state.shared_steps_left, 2000u);
  EXPECT_EQ(site.slot("x"), 1.0f);
  site.slot("x") = 0.0f;
  MolangEvalContext second(site.state, kEmptyMolangHost, big);
  EXPECT_EQ(run_program(second), 0.0);
  EXPECT_TRUE(second.aborted);
  EXPECT_EQ(second.steps_left, 0u);
  EXPECT_EQ(site.state.shared_steps_left, 0u);
  EXPECT_EQ(site.slot("x"), 1.0f);

  // With the shared steps spent every further run aborts at its first node, except a constant.
  site.slot("x") = 0.0f;
  run = run_program(site.state, kEmptyMolangHost, small);
  EXPECT_TRUE(run.aborted);
  EXPECT_EQ(site.slot("x"), 0.0f);
  run = run_program(site.state, kEmptyMolangHost, constant);
  EXPECT_FALSE(run.aborted);
  EXPECT_EQ(run.value, 7.0);
  run = run_program(site.state, kEmptyMolangHost, constant_program(2.5f));
  EXPECT_FALSE(run.aborted);
  EXPECT_EQ(run.value, 2.5);

  // An aborted context stays aborted: further nodes give 0 without taking steps.
  site.state.shared_steps_left = 10;
  EXPECT_EQ(eval_node(first, 0), 0.0);
  EXPECT_EQ(site.state.shared_steps_left, 10u);
}

// A run cut short by the call's steps stays aborted when steps come back: its own steps are
// left, but no node is visited again. Only a constant program still gives its value.
TEST(MolangEval, AnAbortedRunStaysAbortedWhenStepsComeBack) {
  Site site;
  const MolangProgram sum = site.compile("v.x = 1; return 1 + 2 + 3");
  const MolangProgram constant = site.compile("7");
  site.state.shared_steps_left = 4;
  MolangEvalContext context(site.state, kEmptyMolangHost, sum);
  EXPECT_EQ(run_program(context), 0.0);
  EXPECT_TRUE(context.aborted);
  EXPECT_EQ(context.steps_left, kMolangStepsPerEvaluation - 4);
  EXPECT_EQ(site.state.shared_steps_left, 0u);
  EXPECT_EQ(site.slot("x"), 1.0f);

  site.state.shared_steps_left = 100;
  site.slot("x") = 0.0f;
  EXPECT_EQ(run_program(context), 0.0);
  EXPECT_EQ(eval_node(context, 0), 0.0);
  EXPECT_FALSE(run_statement(context, 0).returned);
  EXPECT_TRUE(context.aborted);
  EXPECT_EQ(context.steps_left, kMolangStepsPerEvaluation - 4);
  EXPECT_EQ(site.state.shared_steps_left, 100u);
  EXPECT_EQ(site.slot("x"), 0.0f);

  MolangEvalContext aborted_constant(site.state, kEmptyMolangHost, constant);
  aborted_constant.aborted = true;
  EXPECT_EQ(run_program(aborted_constant), 7.0);
}

TEST(MolangEval, DieRollStopsAtTheBudget) {
  Site site;
  site.state.shared_steps_left = 100000;
  // 2000 steps in all: two for v.x = 1, five for the assignment, the call and its arguments and
  // 1993 rolls of 1, whose partial sum the assignment cut short still stores; v.z never starts.
  MolangRunResult run = site.run("v.x = 1; v.y = math.die_roll(5000, 1, 1); v.z = 1");
  EXPECT_TRUE(run.aborted);
  EXPECT_EQ(run.value, 0.0);
  EXPECT_EQ(site.slot("x"), 1.0f);
  EXPECT_EQ(site.slot("y"), 1993.0f);
  EXPECT_EQ(site.slot("z"), 0.0f);
  EXPECT_EQ(site.state.shared_steps_left, 100000u - kMolangStepsPerEvaluation);
  // ...and the shared steps stop it as well.
  site.state.shared_steps_left = 50;
  run = site.run("math.die_roll_integer(5000, 1, 6)");
  EXPECT_TRUE(run.aborted);
  EXPECT_EQ(site.state.shared_steps_left, 0u);
}

TEST(MolangEval, DrawRandomFollowsTheSplitMix64Construction) {
  // Expected values computed independently (Python) from the two seed words, the serial and the
  // counter: a = mix(seed1 + G), b = mix(a ^ ((serial << 32 | counter) + 2G)),
  // c = mix(b ^ (seed2 + 3G)), result (c >> 11) / 2^53.
  struct Case {
    std::uint64_t seed1, seed2;
    std::uint32_t serial, counter;
    double expected;
  };
  const Case cases[] = {
      {0x1234, 77, 5, 3, 0.44059929594748914},
      {0, 0, 0, 0, 0.11800847685600291},
      {0, 0, 0, 1, 0.8715809753077809},
      {~std::uint64_t{0}, std::uint64_t{1} << 63, 0xFFFFFFFFu, 0xFFFFFFFFu, 0.6844551194251891},
  };
  for (const Case& c : cases) {
    Site site;
    const MolangProgram program = site.compile("1");
    site.state.seed_word1 = c.seed1;
    site.state.seed_word2 = c.seed2;
    MolangEvalContext context(site.state, kEmptyMolangHost, program);
    context.program_serial = c.serial;
    context.draw_counter = c.counter;
    EXPECT_EQ(draw_random(context), c.expected);
    EXPECT_EQ(context.draw_counter, c.counter + 1);  // wraps at 2^32
  }
}

TEST(MolangEval, RandomCallsDrawInOrder) {
  Site site;
  site.state.seed_word1 = 99;
  site.state.seed_word2 = 4;
  const MolangProgram program =
      site.compile("t.a = math.random(0, 1); t.b = math.random(10, 20); return t.a");
  const MolangRunResult run = run_program(site.state, kEmptyMolangHost, program);
  MolangEvalContext reference(site.state, kEmptyMolangHost, program);
  const double first = draw_random(reference);
  const double second = draw_random(reference);
  EXPECT_EQ(run.value, first);
  EXPECT_EQ(site.scope.temps[0], first);
  EXPECT_EQ(site.scope.temps[1], 10.0 + 10.0 * second);
  // The same seeds give the same numbers again; another time bucket or another program does not.
  EXPECT_EQ(run_program(site.state, kEmptyMolangHost, program).value, first);
  site.state.seed_word2 = 5;
  EXPECT_NE(run_program(site.state, kEmptyMolangHost, program).value, first);
  site.state.seed_word2 = 4;
  const MolangProgram again =
      site.compile("t.a = math.random(0, 1); t.b = math.random(10, 20); return t.a");
  EXPECT_NE(run_program(site.state, kEmptyMolangHost, again).value, first);
  // Integer draws stay within their range.
  for (std::uint64_t seed = 0; seed < 200; ++seed) {
    site.state.seed_word1 = seed;
    const double roll = site.run("math.random_integer(1.5, 6.2)").value;
    EXPECT_TRUE(roll == 1 || roll == 2 || roll == 3 || roll == 4 || roll == 5 || roll == 6);
    const double dice = site.run("math.die_roll_integer(3, 1, 6)").value;
    EXPECT_TRUE(dice >= 3 && dice <= 18 && dice == std::floor(dice));
  }
}

TEST(MolangEval, VariableStorage) {
  // External slots: an id at or beyond the count reads 0 and ignores writes.
  std::array<float, 2> slots{1.5f, 2.5f};
  MolangVariableView external(std::span<float>(slots).first(1));
  EXPECT_EQ(external.read(0), 1.5);
  EXPECT_EQ(external.read(1), 0.0);
  write_variable(external, 1, 9.0);
  EXPECT_EQ(slots[1], 2.5f);
  write_variable(external, 0, 0.1);
  EXPECT_EQ(slots[0], 0.1f);

  // The internal list grows on writes with zeros and reads 0 beyond its end.
  std::vector<double> list;
  MolangVariableView internal(list);
  EXPECT_EQ(internal.read(3), 0.0);
  write_variable(internal, 5, 0.1);
  EXPECT_EQ(list, (std::vector<double>{0, 0, 0, 0, 0, 0.1}));
  EXPECT_EQ(internal.read(5), 0.1);
  write_variable(internal, 65535, 1.0);
  EXPECT_EQ(list.size(), 65536u);

  // No storage at all.
  MolangVariableView none;
  write_variable(none, 0, 1.0);
  EXPECT_EQ(none.read(0), 0.0);

  // Through the evaluator, the list keeps full precision.
  Site site;
  std::vector<double> wide;
  site.state.variables = MolangVariableView(wide);
  EXPECT_EQ(site.run("v.a = 0.1; v.b = v.a; return v.b").value, 0.1);
  EXPECT_EQ(wide, (std::vector<double>{0.1, 0.1}));
}

TEST(MolangEval, TempsPersistWithinTheScope) {
  Site site;
  EXPECT_EQ(site.run("t.a = 5").value, 5.0);
  EXPECT_EQ(site.run("t.a").value, 5.0);
  EXPECT_EQ(site.scope.temps.size(), 1u);
  // A scope made for the names has every temp at 0 and every query unset.
  MolangScope sized(3, 2);
  EXPECT_EQ(sized.temps, (std::vector<double>{0, 0, 0}));
  ASSERT_EQ(sized.query_values.size(), 2u);
  EXPECT_TRUE(std::isnan(sized.query_values[0]) && std::isnan(sized.query_values[1]));
}

TEST(MolangEval, EvaluateProgram) {
  Site site;
  for (const char* name : {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}) {
    site.variable(name);
  }
  std::array<float, kMolangEffectVariableCount> variables{};
  variables[0] = 2.0f;
  variables[11] = 0.5f;
  MolangStepBudget budget;

  // Writes go to a copy; queries and temps read 0.
  EXPECT_EQ(
      evaluate_program(variables, site.compile("v.a = 7; return v.a + v.l + q.x + t.y"), 1, budget),
      7.5f);
  EXPECT_EQ(variables[0], 2.0f);
  EXPECT_EQ(budget.remaining, kMolangStepsPerCall - 9);
  EXPECT_EQ(budget.exhausted, 0);

  // Non-finite results after narrowing become 0.
  EXPECT_EQ(evaluate_program(variables, site.compile("math.pow(10, 39)"), 1, budget), 0.0f);
  EXPECT_EQ(evaluate_program(variables, site.compile("math.sqrt(-1)"), 1, budget), 0.0f);
  EXPECT_EQ(evaluate_program(variables, site.compile("0.1"), 1, budget), 0.1f);

  // The seed is seed word 1 and word 2 is 0.
  const MolangProgram random = site.compile("math.random(0, 1)");
  MolangEvalState state{.scope = site.scope, .seed_word1 = 42, .seed_word2 = 0};
  MolangEvalContext reference(state, kEmptyMolangHost, random);
  EXPECT_EQ(evaluate_program(variables, random, 42, budget),
            static_cast<float>(draw_random(reference)));

  // A run that aborts on its own 2000 steps leaves the budget standing; one that spends the
  // budget marks it exhausted, and later runs give 0 except constants.
  const MolangProgram big = site.compile(program_of_steps(2500));
  budget = MolangStepBudget{};
  EXPECT_EQ(evaluate_program(variables, big, 1, budget), 0.0f);
  EXPECT_EQ(budget.remaining, 2000u);
  EXPECT_EQ(budget.exhausted, 0);
  budget.remaining = 10;
  EXPECT_EQ(evaluate_program(variables, site.compile("v.a + 1"), 1, budget), 3.0f);
  EXPECT_EQ(budget.remaining, 7u);
  EXPECT_EQ(evaluate_program(variables, big, 1, budget), 0.0f);
  EXPECT_EQ(budget.remaining, 0u);
  EXPECT_EQ(budget.exhausted, 1);
  EXPECT_EQ(evaluate_program(variables, site.compile("v.a + 1"), 1, budget), 0.0f);
  EXPECT_EQ(evaluate_program(variables, constant_program(4.0f), 1, budget), 4.0f);

  // A kept scratch scope starts empty every time.
  MolangScope scratch;
  budget = MolangStepBudget{};
  const MolangProgram counter = site.compile("t.n = t.n + 1; return t.n");
  EXPECT_EQ(evaluate_program(variables, counter, 1, budget, scratch), 1.0f);
  EXPECT_EQ(evaluate_program(variables, counter, 1, budget, scratch), 1.0f);
}

TEST(MolangEval, ConstantProgram) {
  const MolangProgram program = constant_program(0.1f);
  EXPECT_TRUE(program.single_expression());
  EXPECT_FALSE(program.uses_randomness());
  EXPECT_EQ(program.serial(), 0u);
  EXPECT_TRUE(program.query_ids().empty());
  EXPECT_TRUE(program.variable_ids().empty());
  MolangScope scope;
  MolangEvalState state{.scope = scope, .shared_steps_left = 0};
  const MolangRunResult run = run_program(state, kEmptyMolangHost, program);
  EXPECT_FALSE(run.aborted);
  EXPECT_EQ(run.value, static_cast<double>(0.1f));
}

// A program's value is known ahead exactly when running it takes no step: then a run gives that
// value even with no steps left.
TEST(MolangEval, ConstantValueIsKnownExactlyForStepFreePrograms) {
  const std::string_view sources[] = {"2.5",
                                      "0",
                                      "(4)",
                                      "-1",
                                      "1;",
                                      "return 1",
                                      "1 + 2",
                                      "v.a",
                                      "q.present ?? 5",
                                      "",
                                      "t.x = 2; return t.x"};
  for (const std::string_view source : sources) {
    SCOPED_TRACE(source);
    Site site;
    const MolangProgram program = site.compile(source);
    site.state.shared_steps_left = 0;
    const MolangRunResult starved = run_program(site.state, kEmptyMolangHost, program);
    site.state.shared_steps_left = kMolangStepsPerCall;
    const MolangRunResult full = run_program(site.state, kEmptyMolangHost, program);
    const bool step_free = site.state.shared_steps_left == kMolangStepsPerCall;
    ASSERT_EQ(program.constant_value().has_value(), step_free);
    ASSERT_EQ(evaluated_constant(program).has_value(), step_free);
    if (step_free) {
      EXPECT_FALSE(starved.aborted);
      EXPECT_TRUE(same(*program.constant_value(), full.value));
      EXPECT_TRUE(same(starved.value, full.value));
    }
  }
  EXPECT_EQ(MolangProgram().constant_value(), 0.0);
}

// The one-shot evaluation of a constant, run or known ahead: its value narrowed, 0 for one that is
// not finite, the budget untouched even when spent, the scratch emptied as for any program. A run
// gives the widened value bit for bit, NaN payload and sign of zero included.
TEST(MolangEval, ConstantProgramsInEveryEvaluation) {
  struct Case {
    float value;
    float evaluated;
  };
  const float payload_nan = std::bit_cast<float>(0x7FC12345u);
  const Case cases[] = {
      {0.1f, 0.1f},
      {-0.0f, -0.0f},
      {1.0f, 1.0f},
      {std::numeric_limits<float>::infinity(), 0.0f},
      {-std::numeric_limits<float>::infinity(), 0.0f},
      {payload_nan, 0.0f},
      {std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::denorm_min()}};
  const std::array<float, kMolangEffectVariableCount> variables{};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const MolangProgram program = constant_program(c.value);
    ASSERT_TRUE(evaluated_constant(program).has_value());
    EXPECT_EQ(std::bit_cast<std::uint32_t>(*evaluated_constant(program)),
              std::bit_cast<std::uint32_t>(c.evaluated));
    MolangScope scope;
    MolangEvalState state{.scope = scope, .shared_steps_left = 0};
    MolangEvalContext aborted(state, kEmptyMolangHost, program);
    aborted.aborted = true;
    EXPECT_EQ(std::bit_cast<std::uint64_t>(run_program(aborted)),
              std::bit_cast<std::uint64_t>(static_cast<double>(c.value)));
    EXPECT_EQ(state.shared_steps_left, 0u);

    for (const MolangStepBudget start : {MolangStepBudget{}, MolangStepBudget{0, 1}}) {
      MolangStepBudget budget = start;
      MolangScope scratch;
      scratch.temps.assign(3, 1.0);
      scratch.query_values.assign(2, 1.0);
      scratch.arguments.resize(1);
      const float value = evaluate_program(variables, program, 9, budget, scratch);
      EXPECT_EQ(std::bit_cast<std::uint32_t>(value), std::bit_cast<std::uint32_t>(c.evaluated));
      EXPECT_EQ(budget.remaining, start.remaining);
      EXPECT_EQ(budget.exhausted, start.exhausted);
      EXPECT_TRUE(scratch.temps.empty() && scratch.query_values.empty() &&
                  scratch.arguments.empty());
    }
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
