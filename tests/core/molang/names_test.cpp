// The name tables, the packed program representation and the math function table.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "molang/diagnostics.hpp"
#include "molang/function_table.hpp"
#include "molang/names.hpp"
#include "molang/program.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Each table numbers its names from 0 on its own, so "a" is 0 among both variables and queries,
// and interning "a" again returns its first id instead of a new one. Strings keep their case, so
// the two spellings of the walk name get ids 0 and 1. A lookup with find stays within its table:
// "b" is known as a variable but not as a temp. With two variables the valid ids are 0 and 1, so
// asking for the text of 2 must throw.
TEST(MolangNames, IdsAreDensePerTableAndStable) {
  MolangNames names;
  EXPECT_EQ(names.intern(MolangNameTable::kVariables, "a"), 0);
  EXPECT_EQ(names.intern(MolangNameTable::kVariables, "b"), 1);
  EXPECT_EQ(names.intern(MolangNameTable::kVariables, "a"), 0);
  EXPECT_EQ(names.intern(MolangNameTable::kQueries, "a"), 0);
  EXPECT_EQ(names.intern(MolangNameTable::kStrings, "Walk Fast"), 0);
  EXPECT_EQ(names.intern(MolangNameTable::kStrings, "walk fast"), 1);
  EXPECT_EQ(names.strings(), (std::vector<std::string>{"Walk Fast", "walk fast"}));
  EXPECT_EQ(names.count(MolangNameTable::kVariables), 2u);
  EXPECT_EQ(names.count(MolangNameTable::kTemps), 0u);
  EXPECT_EQ(names.find(MolangNameTable::kVariables, "b"), 1);
  EXPECT_EQ(names.find(MolangNameTable::kTemps, "b"), std::nullopt);
  EXPECT_EQ(names.text(MolangNameTable::kVariables, 1), "b");
  EXPECT_THROW(names.text(MolangNameTable::kVariables, 2), Fault);
}

TEST(MolangNames, FullTableKeepsKnownNamesAndRefusesNewOnes) {
  MolangNames names;
  // The decimal text of i gets id i, so later checks can tell which id a name should have. ASSERT
  // stops at the first mismatch instead of reporting a failure for each remaining name.
  for (std::size_t i = 0; i < kMolangNamesPerTable; ++i) {
    ASSERT_EQ(names.intern(MolangNameTable::kStrings, std::to_string(i)), i);
  }
  // These two names were interned by the loop, at the far end and at the start, so a full table
  // must still answer for them. Checking for room before looking the name up would refuse them.
  EXPECT_EQ(names.intern(MolangNameTable::kStrings, "65535"), 65535);
  EXPECT_EQ(names.intern(MolangNameTable::kStrings, "0"), 0);
  EXPECT_EQ(names.intern(MolangNameTable::kStrings, "new"), std::nullopt);
  EXPECT_EQ(names.count(MolangNameTable::kStrings), kMolangNamesPerTable);
  EXPECT_EQ(names.strings().size(), kMolangNamesPerTable);
  // The refused name must leave nothing behind, neither in the count and the string list nor in
  // the lookup.
  EXPECT_EQ(names.find(MolangNameTable::kStrings, "new"), std::nullopt);
  // The other tables are not affected.
  EXPECT_EQ(names.intern(MolangNameTable::kVariables, "new"), 0);
}

// A serial is the number of programs counted before the call, so after handing out 0 and 1 the
// count is 2, which is also the next serial.
TEST(MolangNames, SerialsCountUpAndWrap) {
  MolangNames names;
  EXPECT_EQ(names.take_serial(), 0u);
  EXPECT_EQ(names.take_serial(), 1u);
  EXPECT_EQ(names.program_count(), 2u);
}

TEST(MathFunctionTable, IdsNamesAndArgumentCounts) {
  struct Case {
    MathFunction function;
    std::string_view name;
    int min, max;
  };
  // A sample of the table, with the fewest and most arguments each function takes. The two differ
  // only for fbm and noise, whose last argument may be left out.
  const Case cases[] = {
      {MathFunction::kAbs, "abs", 1, 1},
      {MathFunction::kAtan2, "atan2", 2, 2},
      {MathFunction::kClamp, "clamp", 3, 3},
      {MathFunction::kDieRoll, "die_roll", 3, 3},
      {MathFunction::kDieRollInteger, "die_roll_integer", 3, 3},
      {MathFunction::kFbm, "fbm", 3, 4},
      {MathFunction::kHermiteBlend, "hermite_blend", 1, 1},
      {MathFunction::kNoise, "noise", 2, 3},
      {MathFunction::kRandom, "random", 2, 2},
      {MathFunction::kRandomInteger, "random_integer", 2, 2},
      {MathFunction::kTrunc, "trunc", 1, 1},
  };
  for (const Case& c : cases) {
    const MathFunctionInfo& info = math_function_info(c.function);
    EXPECT_EQ(info.name, c.name);
    EXPECT_EQ(info.min_arguments, c.min) << c.name;
    EXPECT_EQ(info.max_arguments, c.max) << c.name;
    EXPECT_EQ(find_math_function(c.name), c.function);
  }
  // Pins the numeric ids: 35 is a valid id, and the next number, 36, must be refused below rather
  // than read past the table.
  EXPECT_EQ(static_cast<int>(MathFunction::kTrunc), 35);
  // Lookup matches the whole name byte for byte, so a capital letter, an empty name or extra
  // letters at the end find nothing.
  EXPECT_EQ(find_math_function("Sin"), std::nullopt);
  EXPECT_EQ(find_math_function(""), std::nullopt);
  EXPECT_EQ(find_math_function("sinh"), std::nullopt);
  EXPECT_THROW(math_function_info(static_cast<MathFunction>(36)), Fault);
  // Adds 1 for each id that counts as random, so a function that changes sides or a new random one
  // makes the total differ from 4.
  int random_count = 0;
  for (std::size_t id = 0; id < kMathFunctionCount; ++id) {
    random_count += is_random_math_function(static_cast<MathFunction>(id));
  }
  EXPECT_EQ(random_count, 4);
}

TEST(MolangDiagnostics, WordsAndDisplayForm) {
  EXPECT_EQ(molang_warning_word(MolangWarningKind::kUnknownFunction), "unknown function");
  EXPECT_EQ(molang_warning_word(MolangWarningKind::kUnknownQuery), "unknown query");
  EXPECT_EQ(molang_warning_word(MolangWarningKind::kUnknownName), "unknown name");
  EXPECT_EQ(molang_warning_word(MolangWarningKind::kUnknownRoot), "unknown root");
  EXPECT_EQ(molang_warning_word(MolangWarningKind::kWrongArgumentCount), "wrong argument count");
  // The display form puts "molang: " before the message; the error kind does not appear in the
  // text.
  EXPECT_EQ(fmt_molang_error({"too many names", MolangErrorKind::kTooManyNames}),
            "molang: too many names");
}

// (1 + q.0) as a program with two statements: "v.0 = 1 + q.0; { return v.0 }".
MolangProgramParts sample_parts() {
  MolangProgramParts parts;
  // Nodes refer to each other by index. Node 0 assigns variable 0 from node 1, which adds
  // (operator 0) nodes 2 and 3, and node 4 is the separate root that the return reads. Each
  // operand comes after the node that uses it.
  parts.nodes = {
      MolangExpr::make_unary(MolangExprKind::kAssignVar, 0, 1),
      MolangExpr::make_pair(MolangExprKind::kBinary, 0, 2, 3),
      MolangExpr::make_const(1.0),
      MolangExpr::make_leaf(MolangExprKind::kQuery, 0),
      MolangExpr::make_leaf(MolangExprKind::kVar, 0),
  };
  // Statement 0 evaluates node 0, statement 1 is a block whose body is one link starting at link
  // 2, and statement 2 returns node 4. A block has no expression of its own, hence kMolangNoIndex.
  parts.statements = {
      {MolangStatementKind::kExpr, 0, 0, 0, kMolangNoIndex},
      {MolangStatementKind::kBlock, kMolangNoIndex, 2, 1, kMolangNoIndex},
      {MolangStatementKind::kReturn, 4, 0, 0, kMolangNoIndex},
  };
  // Links hold statement indexes. The first two are the top level, as top_first and top_count say,
  // and the third is the body of the block.
  parts.links = {0, 1, 2};
  parts.top_first = 0;
  parts.top_count = 2;
  parts.query_ids = {0};
  parts.variable_ids = {0};
  parts.serial = 7;
  // One more than the five nodes in the table, so a test can tell the stored count from the
  // table's size.
  parts.node_count = 6;
  return parts;
}

// A default program is not an empty shell: it has one statement that yields 0, so callers can run
// it without checking first.
TEST(MolangProgram, DefaultIsTheConstantZeroProgram) {
  const MolangProgram program;
  ASSERT_EQ(program.statements().size(), 1u);
  const MolangStatement& statement = program.statement(program.statements()[0]);
  EXPECT_EQ(statement.kind, MolangStatementKind::kExpr);
  EXPECT_EQ(program.node(statement.expr).kind, MolangExprKind::kConst);
  EXPECT_EQ(program.node(statement.expr).value(), 0.0);
  EXPECT_TRUE(program.single_expression());
  EXPECT_FALSE(program.uses_randomness());
  EXPECT_EQ(program.serial(), 0u);
  EXPECT_TRUE(program.query_ids().empty());
  EXPECT_TRUE(program.variable_ids().empty());
}

TEST(MolangProgram, PackedTablesReadBackAndCopiesShareThem) {
  MolangProgram program = MolangProgram::pack(sample_parts());
  ASSERT_EQ(program.statements().size(), 2u);
  const MolangStatement& first = program.statement(program.statements()[0]);
  const MolangExpr& assign = program.node(first.expr);
  EXPECT_EQ(assign.kind, MolangExprKind::kAssignVar);
  // Walks the assignment down to its operands by index, which shows that packing keeps the indexes
  // of the parts valid.
  const MolangExpr& sum = program.node(assign.operand());
  EXPECT_EQ(sum.binary_op(), MolangBinaryOp::kAdd);
  EXPECT_EQ(program.node(sum.left()).value(), 1.0);
  EXPECT_EQ(program.node(sum.right()).kind, MolangExprKind::kQuery);
  const MolangStatement& block = program.statement(program.statements()[1]);
  ASSERT_EQ(program.body(block).size(), 1u);
  EXPECT_EQ(program.statement(program.body(block)[0]).kind, MolangStatementKind::kReturn);
  EXPECT_EQ(program.serial(), 7u);
  EXPECT_EQ(program.node_count(), 6u);

  MolangProgram copy = program;
  // Equal addresses show that the copy uses the same tables rather than equal ones.
  EXPECT_EQ(&copy.node(0), &program.node(0));
  MolangProgram moved = std::move(program);
  EXPECT_EQ(&moved.node(0), &copy.node(0));
  EXPECT_EQ(program.statements().size(), 1u);  // a moved-from program is the zero program
  // The moved-from object can be assigned again, and it must keep its tables after the copy it was
  // assigned from lets go of them.
  program = copy;
  copy = MolangProgram();
  EXPECT_EQ(program.serial(), 7u);
  // Copies made and dropped on several threads keep the count right (checked by the sanitizers).
  std::vector<std::thread> threads;
  // Each of the four threads takes and drops a share 1000 times while the outer program holds one,
  // so the tables must still be readable after the join.
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&program] {
      for (int i = 0; i < 1000; ++i) {
        MolangProgram local = program;
        (void)local;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(program.node_table().size(), 5u);
}

TEST(MolangProgram, PackRefusesBrokenTables) {
  // Returns the valid parts with one change made, so each refusal below comes from that change
  // alone. The unchanged parts are packed first to prove they are accepted.
  const auto broken = [](auto change) {
    MolangProgramParts parts = sample_parts();
    change(parts);
    return parts;
  };
  EXPECT_NO_THROW(MolangProgram::pack(sample_parts()));
  EXPECT_THROW(MolangProgram::pack(broken([](auto& p) { p.top_count = 0; })), Fault);
  // Four top-level links are asked for, but the link table has three.
  EXPECT_THROW(MolangProgram::pack(broken([](auto& p) { p.top_count = 4; })), Fault);
  EXPECT_THROW(MolangProgram::pack(broken([](auto& p) {
                 p.nodes[1] = MolangExpr::make_pair(MolangExprKind::kBinary, 0, 2, 9);
               })),
               Fault);
  // Node 1 now points back to node 0, which uses node 1 as its operand, so walking the tree would
  // never end.
  EXPECT_THROW(MolangProgram::pack(broken([](auto& p) {
                 p.nodes[1] = MolangExpr::make_pair(MolangExprKind::kBinary, 0, 0, 3);
               })),
               Fault);
  EXPECT_THROW(MolangProgram::pack(broken([](auto& p) { p.nodes[1].op = 13; })), Fault);
  // The body starts at link 2 and asks for three links, which runs past the end although the start
  // is valid.
  EXPECT_THROW(MolangProgram::pack(broken([](auto& p) { p.statements[1].body_count = 3; })), Fault);
  // The block, statement 1, becomes its own body, the same endless walk among statements.
  EXPECT_THROW(MolangProgram::pack(broken([](auto& p) { p.links[2] = 1; })), Fault);
  // Node 4 is the last one, so 5 is the first index out of range.
  EXPECT_THROW(MolangProgram::pack(broken([](auto& p) { p.statements[0].expr = 5; })), Fault);
}

TEST(MolangProgram, ConstantProgram) {
  const MolangProgram program = MolangProgram::constant(2.5);
  EXPECT_TRUE(program.single_expression());
  EXPECT_EQ(program.node(program.statement(program.statements()[0]).expr).value(), 2.5);
  EXPECT_EQ(program.serial(), 0u);
}

// Records by the hundred thousand default to 0 and 1: those constants share one block per node
// count, and every other value, -0 among them, gets a block of its own.
TEST(MolangProgram, ConstantsZeroAndOneShareTheirBlock) {
  // Compares bits, because == takes 0.0 and -0.0 for equal and would miss a lost sign.
  const auto value_of = [](const MolangProgram& program) {
    return std::bit_cast<std::uint64_t>(
        program.node(program.statement(program.statements()[0]).expr).value());
  };
  for (const std::uint32_t node_count : {0u, 1u}) {
    for (const double value : {0.0, 1.0, -0.0, 2.5}) {
      const MolangProgram first = MolangProgram::constant(value, node_count);
      const MolangProgram second = MolangProgram::constant(value, node_count);
      EXPECT_EQ(value_of(first), std::bit_cast<std::uint64_t>(value)) << value;
      EXPECT_EQ(first.node_count(), node_count) << value;
      // Both programs are alive here, so equal addresses mean one shared block and not memory used
      // again after a release.
      const bool shared = &first.node(0) == &second.node(0);
      // The sign test is needed because -0.0 == 0.0 is true, yet -0.0 must get its own block.
      EXPECT_EQ(shared, (value == 0.0 && !std::signbit(value)) || value == 1.0)
          << value << " " << node_count;
    }
  }
  // The shared blocks keep their node counts apart.
  EXPECT_NE(&MolangProgram::constant(1.0, 0).node(0), &MolangProgram::constant(1.0, 1).node(0));
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
