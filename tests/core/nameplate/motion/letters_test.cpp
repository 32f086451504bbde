/*
 * Checks how a program run once per glyph becomes a LetterStyle for each letter: the output
 * variables and the returned value are converted, limited and, depending on the text mode,
 * dropped. LetterFixture fills the output variables with a sentinel before a run, so the tests can
 * tell that an evaluation puts them back, even when it fails. Programs have to be added before the
 * queries are bound, because the binding is made from the names those programs brought into the
 * bundle. The last tests cover evaluation at another frame and the search for the glyph queries a
 * program reads.
 */
#include "nameplate/motion/letters.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/nameplate/motion/motion_test_programs.hpp"
#include "nameplate/format/program_names.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::add_plate_program;
using testing::long_plate_expression;
using testing::PlateEvalFixture;

constexpr TextMode kMotion = TextMode::motion;
constexpr TextMode kOwned = TextMode::owned;
constexpr const char* kOutputNames[] = {"x",       "opacity", "color",   "shadow",
                                        "outline", "scale",   "rotation"};
// No program here assigns 77 to an output, so finding it afterwards means the variable was put
// back and not merely left at a styled value.
constexpr double kSentinel = 77.0;

// Glyph floats (x = 10 i, width 6) for `count` glyphs.
std::vector<float> letter_glyphs(std::size_t count) {
  std::vector<float> glyphs;
  for (std::size_t i = 0; i < count; ++i) {
    glyphs.push_back(10.0f * static_cast<float>(i));
    glyphs.push_back(6.0f);
  }
  return glyphs;
}

// Starts from a default LetterStyle, which is the neutral one, so an expectation lists only the
// fields a program should alter and every other field is still compared.
LetterStyle neutral_with(const std::function<void(LetterStyle&)>& change) {
  LetterStyle style;
  change(style);
  return style;
}

// A bundle whose names know every output variable, each holding kSentinel before a call.
struct LetterFixture : PlateEvalFixture {
  LetterFixture() {
    std::string text;
    // Assigning each output in one compiled program is what enters its name in the bundle's
    // variable table; fill_outputs and expect_outputs_restored dereference the lookup without
    // checking and depend on this.
    for (const char* name : kOutputNames) text += std::string("v.") + name + " = 0;";
    add_plate_program(bundle, text);
  }
  std::uint32_t add(const std::string& text) { return add_plate_program(bundle, text); }
  void fill_outputs() {
    for (const char* name : kOutputNames) {
      write_variable(state.variables,
                     *bundle.expression_names.find(MolangNameTable::kVariables, name), kSentinel);
    }
  }
  void expect_outputs_restored(const std::string& what) {
    for (const char* name : kOutputNames) {
      const std::uint16_t id = *bundle.expression_names.find(MolangNameTable::kVariables, name);
      EXPECT_EQ(state.variables.read(id), kSentinel) << what << ": " << name;
    }
  }
  bool run(std::uint32_t program, TextMode mode, std::span<const float> glyphs,
           std::span<LetterStyle> out) {
    // Bound again on each run, since programs added after the last binding may have brought new
    // query names. It has to come before the host is made from the binding.
    bind();
    fill_outputs();
    // Each run starts with a full budget, so a failure for lack of steps comes from the program
    // under test and not from an earlier run.
    state.shared_steps_left = kMolangStepsPerCall;
    const NameplateQueryHost host(binding, params);
    return eval_letter_outputs(bundle, program, mode, glyphs, state, host, out);
  }
};

TEST(EvalLetterOutputs, StylesTheFirstGlyphFromEachOutput) {
  // Offsets drop their fraction and stay within -32 to 32, so -0.5 gives 0 and -40 gives -32.
  // Scale is stored in quarters from 1 to 12: 0.5 gives 2, while 10 would be 40 and gives 12.
  // Rotation is wrapped into 0 to 359, so -90 gives 270; a huge angle is first limited to
  // 2147483647, which leaves 127. Colours lose their fraction and gain full alpha. A negative
  // colour stays neutral, but a negative shadow or outline other than -1 gives 1.
  const struct {
    const char* program;
    TextMode mode;
    std::function<void(LetterStyle&)> expected;
  } cases[] = {
      {"v.color = 16777215", kOwned, [](LetterStyle& s) { s.argb = 0xFFFFFFFF; }},
      {"v.color = 4660.9", kOwned, [](LetterStyle& s) { s.argb = 0xFF001234; }},
      {"v.color = -1", kOwned, [](LetterStyle&) {}},
      {"v.color = -5", kOwned, [](LetterStyle&) {}},
      {"v.color = math.sqrt(-1)", kOwned, [](LetterStyle&) {}},
      {"v.color = 16777215", kMotion, [](LetterStyle&) {}},
      {"v.shadow = -1", kOwned, [](LetterStyle&) {}},
      {"v.shadow = -2", kOwned, [](LetterStyle& s) { s.shadow = 1; }},
      {"v.shadow = 255", kOwned, [](LetterStyle& s) { s.shadow = 0xFF0000FF; }},
      {"v.shadow = math.pow(10, 12)", kOwned, [](LetterStyle& s) { s.shadow = 0xFFFFFFFF; }},
      {"v.outline = -0.5", kOwned, [](LetterStyle& s) { s.outline = 1; }},
      {"v.outline = math.sqrt(-1)", kOwned, [](LetterStyle&) {}},
      {"v.rotation = -90", kOwned, [](LetterStyle& s) { s.rotation = 270; }},
      {"v.rotation = 725", kOwned, [](LetterStyle& s) { s.rotation = 5; }},
      {"v.rotation = -720", kOwned, [](LetterStyle&) {}},
      {"v.rotation = math.pow(10, 300)", kOwned,
       [](LetterStyle& s) { s.rotation = 2147483647 % 360; }},
      {"v.rotation = 90", kMotion, [](LetterStyle&) {}},
      {"v.scale = 0", kOwned, [](LetterStyle& s) { s.scale = 1; }},
      {"v.scale = 10", kOwned, [](LetterStyle& s) { s.scale = 12; }},
      {"v.scale = 0.5", kOwned, [](LetterStyle& s) { s.scale = 2; }},
      {"v.scale = math.sqrt(-1)", kOwned, [](LetterStyle& s) { s.scale = 1; }},
      {"v.scale = 10", kMotion, [](LetterStyle&) {}},
      {"v.opacity = 0.5", kMotion, [](LetterStyle& s) { s.opacity = 128; }},
      {"v.opacity = 2", kMotion, [](LetterStyle&) {}},
      {"v.opacity = math.sqrt(-1)", kMotion, [](LetterStyle& s) { s.opacity = 0; }},
      {"v.x = -40", kMotion, [](LetterStyle& s) { s.dx = -32; }},
      {"v.x = -0.5", kMotion, [](LetterStyle&) {}},
      {"v.x = math.pow(10, 300)", kMotion, [](LetterStyle& s) { s.dx = 32; }},
      {"return 40", kMotion, [](LetterStyle& s) { s.dy = 32; }},
      {"v.x = 3; return -4.5", kMotion, [](LetterStyle& s) { s.dx = 3, s.dy = -4; }},
      {"7", kOwned, [](LetterStyle& s) { s.dy = 7; }},
      {"return math.sqrt(-1)", kMotion, [](LetterStyle&) {}},
  };
  const std::vector<float> glyphs = letter_glyphs(2);
  for (const auto& c : cases) {
    LetterFixture f;
    // An assignment alone would be a single expression whose value is the result (dy).
    const std::string text = std::string(c.program);
    // Programs that already return, and a plain expression such as "7", go in unchanged, because
    // there the result is what the case tests. The others get "; return 0" so that dy stays
    // neutral. Searching the text is enough for the programs in this table.
    const bool assigns_only =
        text.find("return") == std::string::npos && text.find('=') != std::string::npos;
    const std::uint32_t program = f.add(assigns_only ? text + "; return 0" : text);
    std::array<LetterStyle, kMaxLetters> out;
    // Filled with 9s so that the entry past the two glyphs passes only if the call resets it; a
    // default-made array would hide an entry left untouched.
    out.fill(LetterStyle{9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_TRUE(f.run(program, c.mode, glyphs, out)) << c.program;
    EXPECT_EQ(out[0], neutral_with(c.expected)) << c.program;
    EXPECT_EQ(out[1], neutral_with(c.expected)) << c.program;
    EXPECT_EQ(out[2], LetterStyle{}) << c.program;
    f.expect_outputs_restored(c.program);
    // With the output ids found beforehand, as a caller styling every frame passes them.
    std::array<LetterStyle, kMaxLetters> again;
    const NameplateQueryHost host(f.binding, f.params);
    f.fill_outputs();
    // The binding made by run() still holds, as no program was added since, but the sentinels are
    // written again so that this second form is checked for restoring them on its own.
    EXPECT_TRUE(eval_letter_outputs(f.bundle, find_letter_output_ids(f.bundle.expression_names),
                                    program, c.mode, glyphs, f.state, host, again));
    EXPECT_EQ(again, out) << c.program;
    f.expect_outputs_restored(c.program);
  }
}

TEST(EvalLetterOutputs, ReadsTheGlyphQueriesOfEachGlyph) {
  LetterFixture f;
  // Glyph i asks for 2 i, which the limit of 32 cuts from glyph 17 on: 34 becomes 32.
  const std::uint32_t by_index = f.add("v.x = q.glyph_index * 2; return 0");
  // The glyphs sit at x = 10 i with width 6, so dx is i - 6, from -6 to 13, and dy is the glyph
  // count, 20. A value kept from the previous glyph would show as a repeated dx.
  const std::uint32_t by_place =
      f.add("v.x = q.glyph_x / 10 - q.glyph_width; return q.glyph_count");
  const std::vector<float> glyphs = letter_glyphs(20);
  std::array<LetterStyle, kMaxLetters> out;
  ASSERT_TRUE(f.run(by_index, kMotion, glyphs, out));
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(out[i], neutral_with([&](LetterStyle& s) {
                s.dx = static_cast<std::int8_t>(std::min<std::size_t>(2 * i, 32));
              }))
        << "glyph " << i;
  }
  ASSERT_TRUE(f.run(by_place, kMotion, glyphs, out));
  for (std::size_t i = 0; i < 20; ++i) {
    EXPECT_EQ(out[i].dx, static_cast<std::int8_t>(i) - 6) << "glyph " << i;
    EXPECT_EQ(out[i].dy, 20) << "glyph " << i;
  }
  EXPECT_EQ(out[20], LetterStyle{});
}

TEST(EvalLetterOutputs, KeepsTheOutputsABundleDoesNotNameNeutral) {
  // Each bundle names only the outputs its one program assigns.
  const struct {
    const char* program;
    TextMode mode;
    std::function<void(LetterStyle&, std::int32_t)> expected;  // for glyph i
  } cases[] = {
      {"v.x = q.glyph_index; v.color = 255; return 0", kOwned,
       [](LetterStyle& s, std::int32_t i) {
         s.dx = static_cast<std::int8_t>(i);
         s.argb = 0xFF0000FF;
       }},
      {"v.x = q.glyph_index; v.color = 255; return 0", kMotion,
       [](LetterStyle& s, std::int32_t i) { s.dx = static_cast<std::int8_t>(i); }},
      {"v.rotation = 90 * q.glyph_index; v.scale = 2; return 1", kOwned,
       [](LetterStyle& s, std::int32_t i) {
         s.rotation = static_cast<std::uint16_t>(90 * i);
         s.scale = 8;
         s.dy = 1;
       }},
      {"v.rotation = 90 * q.glyph_index; v.scale = 2; return 1", kMotion,
       [](LetterStyle& s, std::int32_t) { s.dy = 1; }},
  };
  const std::vector<float> glyphs = letter_glyphs(3);
  for (const auto& c : cases) {
    // The plain fixture is needed here: LetterFixture names every output in its constructor, and
    // then no output would be missing from the bundle.
    PlateEvalFixture f;
    const std::uint32_t program = add_plate_program(f.bundle, c.program);
    f.bind();
    const NameplateQueryHost host(f.binding, f.params);
    std::array<LetterStyle, kMaxLetters> out;
    ASSERT_TRUE(eval_letter_outputs(f.bundle, program, c.mode, glyphs, f.state, host, out));
    for (std::int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(out[i], neutral_with([&](LetterStyle& s) { c.expected(s, i); }))
          << c.program << ", glyph " << i;
    }
  }
}

TEST(EvalLetterOutputs, LeavesEveryLetterNeutralWhenItCannotStyleThem) {
  LetterFixture f;
  const std::uint32_t moving = f.add("v.x = 5; return 0");
  // The first two glyphs take the cheap branch and get dx 5. The third, at index 2, adds up 1001
  // reads in 2 * 1001 - 1 = 2001 steps and runs out, so the two letters already styled must become
  // neutral again.
  const std::uint32_t long_on_third =
      f.add("v.x = 5; return q.glyph_index < 1.5 ? 0 : (" + long_plate_expression(1001) + ")");
  const struct {
    const char* what;
    std::uint32_t program;
    std::size_t glyphs;
    std::size_t out_size;
    // Too many glyphs, for the limit or for the styles given, still answers true with neutral
    // letters; false is for a program that is unknown or fails.
    bool result;
  } cases[] = {
      {"24 glyphs are styled", moving, 24, kMaxLetters, true},
      {"25 glyphs are too many", moving, 25, kMaxLetters, true},
      {"more glyphs than styles", moving, 5, 4, true},
      {"an unknown program", 999, 2, kMaxLetters, false},
      {"out of steps on the third glyph", long_on_third, 3, kMaxLetters, false},
  };
  for (const auto& c : cases) {
    const std::vector<float> glyphs = letter_glyphs(c.glyphs);
    std::vector<LetterStyle> out(c.out_size, LetterStyle{9, 9, 9, 9, 9, 9, 9, 9});
    EXPECT_EQ(f.run(c.program, kMotion, glyphs, out), c.result) << c.what;
    // Only the 24-glyph case styles anything, and it expects dx 5 in every entry, which relies on
    // kMaxLetters being 24.
    const bool styled = c.glyphs == 24;
    for (std::size_t i = 0; i < out.size(); ++i) {
      EXPECT_EQ(out[i].dx, styled ? 5 : 0) << c.what << ", glyph " << i;
      // Takes dx from the result, as the line before has checked it, so this compares the
      // remaining fields with neutral.
      EXPECT_EQ(out[i], neutral_with([&](LetterStyle& s) { s.dx = out[i].dx; })) << c.what;
    }
    f.expect_outputs_restored(c.what);
  }
}

TEST(EvalLettersAtFrame, SeesTheFrameWithFreshStepsAndPutsItBack) {
  LetterFixture f;
  // A lone assignment is also the program's result, so dy is affected too; the test looks only at
  // dx.
  const std::uint32_t by_frame = f.add("v.x = q.frame");
  f.bind();
  RasterPrograms programs = f.raster(/*current_frame=*/3);
  f.state.shared_steps_left = 0;  // a raster evaluation does not draw on the state's steps
  const std::vector<float> glyphs = letter_glyphs(2);
  std::array<LetterStyle, kMaxLetters> out;
  ASSERT_TRUE(eval_letters_at_frame(programs, by_frame, 9, kMotion, glyphs, out));
  EXPECT_EQ(out[0].dx, 9);
  EXPECT_EQ(out[1].dx, 9);
  // Entry 3 of the layout is the frame query. It must hold the raster's own frame, 3, again after
  // the letters were evaluated at frame 9.
  EXPECT_EQ(f.scope.query_values[*f.binding.layout[3]], 3.0);
}

TEST(ProgramUsesGlyphQuery, FindsOnlyTheGlyphQueriesTheProgramReads) {
  PlateEvalFixture f;
  const std::uint32_t program = add_plate_program(f.bundle, "q.glyph_x + q.frame");
  add_plate_program(f.bundle, "q.glyph_index");  // known to the names, not read by `program`
  const MolangNames& names = f.bundle.expression_names;
  // This is a view into the program's own ids, taken after the second program was added, because
  // growing the list may move its elements.
  const std::span<const std::uint16_t> used =
      f.bundle.expression_programs[program].program.query_ids();
  EXPECT_EQ(program_uses_glyph_query(names, used, kGlyphXQuery),
            names.find(MolangNameTable::kQueries, "glyph_x"));
  // The names do know glyph_index, through the second program, so looking the name up is not
  // enough: its id must also be among those the program reads. glyph_width fails earlier, as
  // neither program mentions it.
  EXPECT_EQ(program_uses_glyph_query(names, used, kGlyphIndexQuery), std::nullopt);
  EXPECT_EQ(program_uses_glyph_query(names, used, kGlyphWidthQuery), std::nullopt);
  EXPECT_EQ(program_uses_glyph_query(names, used, 3), std::nullopt);  // frame is no glyph query
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
