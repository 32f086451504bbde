// The flat form of programs: a run through it, or through the direct form of the programs that
// have one, gives exactly what the tree walk gives (value, steps, variables, temps, draws, host
// calls), and programs that could run out of steps or do not fit keep the tree walk.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "molang/compile.hpp"
#include "molang/eval.hpp"
#include "molang/flat_program.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Each source is compiled once and then run twice from identical start values, once through
// run_program, which picks the form to run, and once through walk_program, which forces the tree
// walk. Runs holds the name table, the query values and a host that records its questions; its run
// method builds fresh state and packs what can be observed afterwards into an Outcome. The tests
// then compare two Outcomes bit for bit. Programs expected to have a flat form are checked for one
// first, since otherwise the tree walk would only be compared with itself. The remaining tests
// cover programs without a flat form, a step budget that is one too small, and a constant program
// in an aborted context.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Comparing bit patterns lets a NaN equal the same NaN and tells -0 from +0; comparing doubles
// with == would do neither.
std::uint64_t bits(double value) {
  return std::bit_cast<std::uint64_t>(value);
}

// Answers q.f with the sum of its arguments (100 for a name) and q.name with the text "hello";
// records every question in order.
class LoggingHost final : public MolangHost {
 public:
  std::optional<double> query_call(std::uint16_t query,
                                   std::span<const MolangArg> arguments) const override {
    log.push_back(query);
    double sum = 0.0;
    for (const MolangArg& arg : arguments) {
      // One entry mixes the value bits with the name id, so a change in either one alone changes
      // the log.
      log.push_back(bits(arg.value) ^ arg.name_id);
      // For example, q.f(1, 'a') gives 1 + 100 = 101, and q.f(q.f(1, 'a'), 2) then gives 101 + 2 =
      // 103.
      sum += arg.is_name != 0 ? 100.0 : arg.value;
    }
    if (query == f_query) return sum;
    return std::nullopt;
  }
  std::optional<std::uint16_t> query_text(std::uint16_t query,
                                          std::span<const MolangArg> arguments) const override {
    // The offset keeps text questions apart from number questions about the same small id in the
    // shared log. The sum is computed as an int, so it does not wrap at 16 bits.
    log.push_back(query + 1000);
    // Only the number of arguments is logged here, not their values.
    log.push_back(arguments.size());
    if (query == name_query) return hello;
    return std::nullopt;
  }

  std::uint16_t f_query = 0;
  std::uint16_t name_query = 0;
  std::uint16_t hello = 0;
  // Mutable because the overridden methods are const. It grows with each question until Runs::run
  // clears it.
  mutable std::vector<std::uint64_t> log;
};

// Values, variables and temps are held as raw bits, so the defaulted equality below is exact and a
// NaN result does not make two equal runs differ.
struct Outcome {
  std::uint64_t value = 0;
  bool aborted = false;
  std::uint32_t steps_left = 0;
  std::uint32_t shared_steps_left = 0;
  std::uint32_t draws = 0;
  std::array<std::uint32_t, 8> slots{};
  std::vector<std::uint64_t> list;
  std::vector<std::uint64_t> temps;
  std::vector<std::uint64_t> host_log;

  bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Outcome. It turns the bits back into numbers for reading, except for the host log, which is
// printed raw.
void PrintTo(const Outcome& out, std::ostream* os) {
  *os << "value " << std::bit_cast<double>(out.value) << (out.aborted ? " aborted" : "")
      << ", steps " << out.steps_left << "/" << out.shared_steps_left << ", draws " << out.draws
      << ", slots";
  for (const std::uint32_t slot : out.slots) *os << " " << std::bit_cast<float>(slot);
  *os << ", list";
  for (const std::uint64_t value : out.list) *os << " " << std::bit_cast<double>(value);
  *os << ", temps";
  for (const std::uint64_t temp : out.temps) *os << " " << std::bit_cast<double>(temp);
  *os << ", host";
  for (const std::uint64_t entry : out.host_log) *os << " " << entry;
}

// One set of names and start values, run afresh for each outcome.
class Runs {
 public:
  // The query names are interned before any compile, so the ids stored in the host and the
  // positions in query_values match the ids that compiled programs use.
  Runs() {
    logging_host.f_query = query("f");
    logging_host.name_query = query("name");
    logging_host.hello = *names.intern(MolangNameTable::kStrings, "hello");
    for (const auto& [name, value] : {std::pair<std::string_view, double>{"a", 2.5},
                                      {"b", -4.0},
                                      {"zero", 0.0},
                                      {"nan", kNaN},
                                      {"missing", kNaN}}) {
      set_query(name, value);
    }
    // Interned but given no value: with ids handed out in order, it lies past the end of
    // query_values, unlike "missing", which has an entry holding NaN.
    query("beyond");
  }

  // All sources compiled by one Runs share its name table, so a variable gets its id from the
  // first source that mentions it. The start values in run are placed by id, so reordering the
  // sources can give a variable a different start value.
  MolangProgram compile(std::string_view source) {
    std::vector<MolangWarning> warnings;
    const MolangOptions options{.query_filter = QueryFilter::all(), .strict = false};
    MolangCompileResult result = compile_molang(source, names, options, warnings);
    // This check does not stop the test; after a failed compile the caller goes on with a default
    // program.
    EXPECT_TRUE(result) << source;
    return result ? result.take_program() : MolangProgram();
  }

  // `walk` runs the tree walk; `list` keeps the variables in a growable list instead of slots.
  Outcome run(const MolangProgram& program, bool walk, bool list, std::uint32_t shared_steps,
              const MolangHost& host) {
    // Slots and list agree on the first four ids. The list ends there, so an assignment to a later
    // id also exercises its growth, while the remaining slots start at 0.
    std::array<float, 8> slots{3.0f, std::nanf(""), 0.0f, -1.5f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<double> list_values{3.0, kNaN, 0.0, -1.5};
    MolangScope scope;
    scope.query_values = query_values;
    // One leftover temp is present at the start, so how a run treats old temps becomes part of the
    // comparison.
    scope.temps = {7.0};
    // The host outlives the run, so without this the log would still hold the previous run's
    // questions. It also leaves the log empty for runs that use another host.
    logging_host.log.clear();
    MolangEvalState state{.scope = scope,
                          .variables = list ? MolangVariableView(list_values)
                                            : MolangVariableView(std::span<float>(slots)),
                          .seed_word1 = 0x5eed,
                          .seed_word2 = 3,
                          .shared_steps_left = shared_steps};
    MolangEvalContext context(state, host, program);
    // The seeds above are fixed, so both forms draw the same random numbers as long as they draw
    // equally often and in the same order.
    const double value = walk ? walk_program(context) : run_program(context);
    Outcome out{.value = bits(value),
                .aborted = context.aborted,
                .steps_left = context.steps_left,
                .shared_steps_left = state.shared_steps_left,
                .draws = context.draw_counter,
                .list = {},
                .temps = {},
                .host_log = logging_host.log};
    for (std::size_t i = 0; i < slots.size(); ++i)
      out.slots[i] = std::bit_cast<std::uint32_t>(slots[i]);
    for (const double value : list_values) out.list.push_back(bits(value));
    for (const double temp : scope.temps) out.temps.push_back(bits(temp));
    return out;
  }

  std::uint16_t query(std::string_view name) {
    return *names.intern(MolangNameTable::kQueries, name);
  }
  void set_query(std::string_view name, double value) {
    const std::uint16_t id = query(name);
    // Ids skipped on the way, such as those of f and name, are filled with NaN. The vector only
    // grows, so values set earlier stay in place.
    if (query_values.size() <= id) query_values.resize(id + 1, kNaN);
    query_values[id] = value;
  }

  MolangNames names;
  std::vector<double> query_values;
  LoggingHost logging_host;
};

TEST(MolangFlatProgram, RunsLikeTheTreeWalk) {
  // Variables in id order: x, n (NaN), y (0), w (-1.5), then unset ones.
  const char* const kSources[] = {
      "q.a",
      "v.x",
      "q.missing + q.beyond + q.nan",
      "-q.a + v.x * 2 - 3 / q.zero",
      "v.x % 0 + q.a % 2 + v.n * 0",
      "q.a / v.y + q.b / 2",
      "(q.a <= v.x) + (q.a >= 2.5) * 2 + (q.a == 2.5) * 4 + (q.a != 2.5) * 8 + (q.a < v.w) * 16",
      "(q.b > v.w) + (v.x > q.b) * 2",
      "q.a && v.n",
      "q.zero && (v.x = 5)",
      "q.a || (v.x = 7)",
      "q.zero || q.nan",
      "q.zero || q.zero",
      "!q.zero + !q.a * 2 + !(v.x - 3) * 4",
      "q.a > 2 ? v.x : q.b",
      "q.zero ? 1 : (q.a ? v.y = 2 : 3)",
      "q.missing ?? v.x",
      "q.beyond ?? 4",
      "q.a ?? 4",
      "q.nan ?? -1",
      "q.a ?? (v.x = 9)",
      "v.x ?? 4",
      "(q.zero + 1) ?? 4",
      "q.nan ?? q.missing ?? 2",
      "q.f(1, 'x') ?? 3",
      "q.g(2) ?? 3",
      "v.a = v.b = q.a",
      "v.n2 = q.nan",
      "t.x = 4; return t.x * q.a + t.y;",
      "t.y",
      "q.f(q.a, 'name', v.x * 2) + 1",
      "q.f(q.f(1, 'a'), 2) * q.f('a') + q.f(q.nan) + q.a(1)",
      "q.name(v.x) == 'hello' || q.f(1) != q.name",
      "q.name == 'hello'",
      "q.name != 'other' && q.a",
      "'text' == q.name",
      "math.sin(q.a * 90) + math.cos(v.x) * math.abs(q.b)",
      "math.min(q.nan, 3) + math.max(v.n, -2)",
      "math.clamp(q.a, 0, 1) + math.lerp(1, 2, q.a) + math.hermite_blend(q.zero)",
      "math.random(1, 5) + math.random_integer(0, 10) * math.random(0, 1)",
      "math.noise(q.a, v.x) + math.fbm(q.a, 1, 3, 7) + math.hsv(10, 1, 1)",
      "math.pow(v.x, 3) + math.pow(q.a, 0.5) + math.sqrt(q.b)",
      "math.mod(q.a, 0) + math.floor_mod(-7, 3) + math.atan2(q.a, v.x) + math.trunc(-q.a)",
      "math.acos(q.a) + math.asin(0.5) + math.atan(v.x) + math.bayer(q.a, 3) + math.ceil(q.b / 3)",
      "math.exp(q.a) + math.floor(-q.a) + math.frac(q.b / 3) + math.hash(1, q.a, 3) + math.ln(v.y)",
      "math.lerprotate(350, q.a, 0.5) + math.round(-2.5) + math.sign(-q.zero) + math.step(q.a, 3)",
      "math.smoothstep(0, 4, q.a) + math.smoothstep(1, 1, v.x)",
      "q.a * 2",
      "2 - v.w",
      "q.nan * 2 - q.beyond",
      "v.n / v.y + v.beyond",
      "-(-(-q.a))",
      "!q.missing * 3",
      "math.clamp(q.a, 0, 1)",
      "math.clamp(q.b)",
      "math.abs(q.b, 3)",
      "math.abs(q.b, math.random(0, 1)) + math.random(0, 1)",
      "math.random(0, 1) - math.random(2, 3)",
      "math.atan2(math.random(0, 1), math.random(0, 1))",
      "math.random_integer(1, 6) * math.random(q.a, v.x)",
      "math.hermite_blend(math.clamp(q.a / 30, 0, 1))",
      "q.zero ? math.random(0, 1) : math.random(2, 3)",
      "q.a ? math.random(0, 1) : 5",
      "q.missing ?? math.random(1, 2) * 2",
      "q.a && math.random(0, 1)",
      "q.zero || math.random(0, 1) > 0.5",
      "!q.zero ? -q.a : q.b * 2",
      "q.nan ? 1 : 2",
      "q.nan && v.n",
      "q.nan || q.zero",
      "q.zero && v.x",
      "(q.beyond ?? v.w) * 180 + 60",
      "math.die_roll(3, 1, 6)",
      "math.die_roll_integer(2, 1, 6) * math.random(0, 1)",
      "math.die_roll(0, 1, 6) + math.die_roll(2.7, q.a, v.x)",
      "q.zero ? math.die_roll(4, 0, 1) : 1",
      "t.x = math.die_roll_integer(3, 1, 6); return t.x + q.a;",
      "q.f(1) ?? math.die_roll(2, 1, 6)",
      "q.g(1) ?? math.die_roll_integer(5, 1, 6) + 1",
      "math.hermite_blend(math.clamp(q.a / 30, 0, 1)) * 180",
      "v.x = 1; v.y = v.x + q.a; return v.y * 2;",
      "q.a > 1 ? { return 1; } : { v.z = 3; }; return v.z;",
      "q.zero > 1 ? { return 1; } : { v.z = 3; }; return v.z;",
      "{ t.x = q.a; t.x > 0 ? { return 60; }; return t.x; }",
      "v.x = 2;",
      "q.zero ? { return 1; } : q.a ? { return 2; } : { return 3; }",
      "{ v.x = 1; { v.y = 2; return v.y; }; return 9; }",
      "q.zero ? { v.x = 1; }; v.x + 1;",
      "{}",
      "math.abs(q.b, v.x = 5, 2) + math.clamp(q.a) + math.sin() + math.lerp(1, 2)",
      "math.noise(q.a, 1, 2, 3) + math.fbm(q.a, 2) + math.random(1) + math.hsv(10, 1, 1, q.a)",
      "-q.zero && 1",
      "v.x = q.a * 2",
      "v.beyond = -q.b",
      "v.y = v.x = q.nan",
      "v.w = q.f('a')",
      "q.f('a')",
      "q.f('a', 'b') * 2",
      "q.a('x') + q.missing('x')",
      "q.name('x') + 1",
      "q.f('a') && q.name == 'hello'",
      "q.name != 'hello' || q.name == q.name",
      "'hello' == 'hello'",
      "q.other == q.other",
      "'hello' == v.x",
  };
  Runs runs;
  for (const char* const source : kSources) {
    SCOPED_TRACE(source);
    const MolangProgram program = runs.compile(source);
    // A fatal check, because without a flat form the comparisons below would pass without testing
    // anything.
    ASSERT_NE(program.flat_ops(), nullptr);
    for (const bool list : {false, true}) {
      // Steps to spare, and exactly the steps the flat form may need.
      for (const std::uint32_t shared : {kMolangStepsPerCall, program.flat_step_bound()}) {
        // The two hosts have different classes, so the casts give the braced list one common
        // pointer type.
        for (const MolangHost* host : {static_cast<const MolangHost*>(&runs.logging_host),
                                       static_cast<const MolangHost*>(&kEmptyMolangHost)}) {
          const Outcome flat = runs.run(program, false, list, shared, *host);
          const Outcome walked = runs.run(program, true, list, shared, *host);
          EXPECT_EQ(flat, walked) << "list " << list << ", shared steps " << shared
                                  << (host == &kEmptyMolangHost ? ", empty host" : "");
          // Checking one outcome is enough, as the comparison above covers the aborted flag of the
          // other.
          EXPECT_FALSE(flat.aborted);
        }
      }
    }
  }
}

TEST(MolangFlatProgram, ProgramsThatMayRunOutKeepTheTreeWalk) {
  Runs runs;
  std::string deep = "q.a";
  // Each 1 waits as a left operand until the innermost q.a is read, so 34 additions are pending at
  // the deepest point.
  for (int i = 0; i < 34; ++i) deep = "1 + (" + deep + ")";
  std::string long_sum = "q.a";
  // This makes half the limit in additions and one more read than that: for an even limit N, N / 2
  // + N / 2 + 1 = N + 1 nodes, one more than the steps of an evaluation.
  for (std::uint32_t i = 0; i < kMolangStepsPerEvaluation / 2; ++i) long_sum += " + q.a";
  // The first two take their roll count from a variable or a query, so it is known only at run
  // time; the third has a constant but large count.
  for (const std::string& source :
       {std::string("math.die_roll(v.x, 1, 6)"), std::string("math.die_roll(q.a * 2, 1, 6)"),
        std::string("math.die_roll_integer(1999, 1, 6)"), deep, long_sum}) {
    // Cut short because the long sum would flood the failure message.
    SCOPED_TRACE(source.substr(0, 40));
    const MolangProgram program = runs.compile(source);
    EXPECT_EQ(program.flat_ops(), nullptr);
    EXPECT_EQ(runs.run(program, false, false, kMolangStepsPerCall, runs.logging_host),
              runs.run(program, true, false, kMolangStepsPerCall, runs.logging_host));
  }
  // One step short of the bound: the tree walk runs, and aborts where it always did.
  const MolangProgram program = runs.compile("v.x = 1; v.y = q.a * 2 + 1; return v.y;");
  ASSERT_NE(program.flat_ops(), nullptr);
  // The bound minus one is passed as the shared budget, so although the program has a flat form,
  // this run must not use it.
  const Outcome short_run =
      runs.run(program, false, false, program.flat_step_bound() - 1, runs.logging_host);
  EXPECT_EQ(short_run,
            runs.run(program, true, false, program.flat_step_bound() - 1, runs.logging_host));
  EXPECT_TRUE(short_run.aborted);
  // The slot started at 3, so 1 shows that the first assignment took effect before the abort. v.x
  // has the first id because the first source compiled in this test mentions it.
  EXPECT_EQ(short_run.slots[0], std::bit_cast<std::uint32_t>(1.0f));
}

TEST(MolangFlatProgram, ConstantProgramsGiveTheirValueEvenToAnAbortedRun) {
  Runs runs;
  const MolangProgram program = runs.compile("2.5");
  MolangScope scope;
  MolangEvalState state{.scope = scope, .shared_steps_left = 0};
  MolangEvalContext context(state, kEmptyMolangHost, program);
  // Set by hand before the run, together with an empty budget, so the value can only come from a
  // path that looks at neither.
  context.aborted = true;
  EXPECT_EQ(run_program(context), 2.5);
  // The counter is unsigned, so taking even one step from 0 would wrap it to a huge number.
  EXPECT_EQ(state.shared_steps_left, 0u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
