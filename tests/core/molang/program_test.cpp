// Programs made from another: a number put into the one Const node where two compiles of
// otherwise equal texts differ must give what compiling the text with that number gives, and a
// copy with a serial of its own what compiling the same text again gives. Programs packed while
// an arena is open keep working after it closes, whichever of them goes first.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "molang/block_arena.hpp"
#include "molang/compile.hpp"
#include "molang/program.hpp"
#include "support/program_match.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::expect_same_program;

// `pattern` with "#" replaced by `number`.
std::string with_number(std::string_view pattern, std::string_view number) {
  std::string text(pattern);
  text.replace(text.find('#'), 1, number);
  return text;
}

MolangProgram compile_text(std::string_view text, MolangNames& names) {
  std::vector<MolangWarning> warnings;
  MolangCompileResult result = compile_molang(
      text, names, MolangOptions{.query_filter = QueryFilter::all(), .strict = false}, warnings);
  EXPECT_TRUE(result) << text;
  return result ? result.take_program() : MolangProgram();
}

TEST(MolangProgramBinding, ABoundNumberGivesWhatCompilingItsTextGives) {
  const char* const kPatterns[] = {
      "math.mod(variable.a, 7) == #",
      "math.mod(v.a, #) == 3",
      "q.first * # + v.b",
      "v.a > # ? 1 : v.b",
      "-# - v.a",
      "t.x = #; return t.x * v.a;",
      "v.a == # && math.random(0, 1) < 2",
      "v.c = v.a + #",
  };
  for (const char* const pattern : kPatterns) {
    SCOPED_TRACE(pattern);
    MolangNames names;
    (void)names.intern(MolangNameTable::kQueries, "first");
    const MolangProgram zero = compile_text(with_number(pattern, "0"), names);
    std::optional<MolangProgram> one = compile_text(with_number(pattern, "1"), names);
    const std::optional<MolangIndex> node = differing_constant(zero, *one);
    ASSERT_TRUE(node);
    EXPECT_EQ(zero.node(*node).value(), 0.0);
    EXPECT_EQ(one->node(*node).value(), 1.0);
    // Each bound from the one before, as a long list binds them; compared once the program
    // they were first bound from is gone.
    std::vector<std::pair<MolangProgram, MolangProgram>> bound_and_compiled;
    MolangProgram shape = *one;
    for (const int number : {2, 9, 10, 899549}) {
      const std::uint32_t serial = names.program_count();
      MolangProgram compiled = compile_text(with_number(pattern, std::to_string(number)), names);
      shape = shape.bind_constant(*node, number, serial);
      EXPECT_EQ(shape.flat_ops(), nullptr);
      EXPECT_EQ(shape.direct_root(), nullptr);
      bound_and_compiled.emplace_back(shape, std::move(compiled));
    }
    one.reset();
    shape = MolangProgram();
    for (const auto& [bound, compiled] : bound_and_compiled) {
      expect_same_program(bound, compiled, std::to_string(compiled.serial()));
    }
  }
}

TEST(MolangProgramBinding, OnlyALoneDifferingNumberIsFound) {
  struct Case {
    std::string a;
    std::string b;
    std::optional<MolangIndex> node;
  };
  const std::vector<Case> cases = {
      {"v.a == 0", "v.a == 1", 2},
      {"v.a == 0", "v.a == 0", std::nullopt},        // nothing differs
      {"v.a == 0", "v.b == 1", std::nullopt},        // a name differs too
      {"v.a == 0", "v.a != 1", std::nullopt},        // an operator differs too
      {"v.a + 0 + 0", "v.a + 1 + 1", std::nullopt},  // two numbers differ
      {"v.x0", "v.x1", std::nullopt},                // the number is part of a name
      {"v.a == 0", "v.a == 1;", std::nullopt},       // a statement, not an expression
      {"v.a == 0", "v.a == (1)", 2},
      {"0", "1", 0},
  };
  for (const Case& c : cases) {
    MolangNames names;
    const MolangProgram a = compile_text(c.a, names);
    const MolangProgram b = compile_text(c.b, names);
    EXPECT_EQ(differing_constant(a, b), c.node) << c.a << " / " << c.b;
  }
}

TEST(MolangProgramBinding, RefusesANodeThatHoldsNoNumberAndALoneNumber) {
  MolangNames names;
  const MolangProgram comparison = compile_text("v.a == 1", names);
  EXPECT_THROW((void)comparison.bind_constant(0, 2.0, 7), Fault);  // the comparison
  EXPECT_THROW((void)comparison.bind_constant(9, 2.0, 7), Fault);  // no such node
  const MolangProgram lone = compile_text("1", names);
  EXPECT_THROW((void)lone.bind_constant(0, 2.0, 7), Fault);
}

TEST(MolangProgramSerials, ACopyWithASerialGivesWhatCompilingTheTextAgainGives) {
  const char* const kTexts[] = {
      "v.w * 0.5",
      "math.mod(variable.a, 7) == 3",
      "v.a > 2 ? math.random(0, 1) : q.first",
      "t.x = 4; return t.x * v.a;",
      "v.c = v.a + 1",
      "0",
  };
  for (const char* const text : kTexts) {
    SCOPED_TRACE(text);
    MolangNames names;
    (void)names.intern(MolangNameTable::kQueries, "first");
    std::optional<MolangProgram> first = compile_text(text, names);
    const std::uint32_t serial = names.program_count();
    const MolangProgram again = compile_text(text, names);
    const MolangProgram copy = first->with_serial(serial);
    const MolangProgram copy_of_copy = copy.with_serial(serial);
    EXPECT_EQ(copy.flat_ops(), first->flat_ops());
    EXPECT_EQ(copy.direct_root(), first->direct_root());
    // The copies keep the tables they share alive.
    first.reset();
    expect_same_program(copy, again, "copy");
    expect_same_program(copy_of_copy, again, "copy of the copy");
  }
  // The empty program's tables are never freed; its copy still takes the serial.
  const MolangProgram empty_copy = MolangProgram().with_serial(9);
  EXPECT_EQ(empty_copy.serial(), 9u);
  EXPECT_EQ(empty_copy.constant_value(), 0.0);
}

TEST(MolangBlockArena, ProgramsPackedInAnArenaOutliveItInAnyOrder) {
  // Enough programs to fill several chunks, packed inside nested arenas, with copies.
  constexpr int kPrograms = 3000;
  MolangNames names;
  std::vector<std::pair<std::string, MolangProgram>> packed;
  {
    const MolangBlockArena outer;
    for (int i = 0; i < kPrograms; ++i) {
      const std::optional<MolangBlockArena> inner =
          i % 1000 < 10 ? std::optional<MolangBlockArena>(std::in_place) : std::nullopt;
      const std::string text = "math.mod(v.a, 7) == " + std::to_string(i);
      packed.emplace_back(text, compile_text(text, names));
      if (i % 3 == 0) {
        packed.emplace_back(text, packed.back().second.with_serial(names.take_serial()));
      }
    }
  }
  // Every other program goes first; the rest go on another thread after the checks.
  std::vector<std::pair<std::string, MolangProgram>> kept;
  for (std::size_t i = 0; i < packed.size(); i += 2) kept.push_back(std::move(packed[i]));
  packed.clear();
  MolangNames fresh;
  for (const auto& [text, program] : kept) {
    const MolangProgram compiled = compile_text(text, fresh);
    expect_same_program(program, compiled.with_serial(program.serial()), text);
  }
  std::thread([moved = std::move(kept)]() mutable { moved.clear(); }).join();
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
