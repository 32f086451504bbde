/*
 * Decides for each JSON value whether it is compiled as text or becomes a literal. Every text that
 * needs the compiler goes through compile_molang_string, which turns a compile failure into the
 * reader's own error; the other functions differ in which values they accept and what they do with
 * the program. The only state kept between calls belongs to the caller: the growing names and the
 * last repeated text.
 */
#include "animation/molang_value.hpp"

#include <bit>
#include <cstdint>

#include "animation/literal_program.hpp"
#include "json/json_value_text.hpp"
#include "molang/compile.hpp"
#include "util/float_math.hpp"

namespace brisklume {

namespace {

// The literal of `value`. The program of the empty source is the literal +0 and needs no
// allocation, which matters because keyframe arrays are full of zeros.
MolangProgram literal_value(float value) {
  // The bits are compared because -0 == 0 holds for floats: -0 has its sign bit set, so it goes on
  // to literal_program and keeps its sign.
  if (std::bit_cast<std::uint32_t>(value) == 0) return MolangProgram();
  return literal_program(value);
}

}  // namespace

AnimationReadResult<MolangProgram> compile_molang_string(std::string_view text, MolangNames& names,
                                                         bool strict) {
  std::vector<MolangWarning> warnings;
  MolangCompileResult result = compile_molang(
      text, names, MolangOptions{.query_filter = QueryFilter::all(), .strict = strict}, warnings);
  if (!result) return AnimationReadError{AnimationReadErrorKind::kMolang, result.error().message};
  return result.take_program();
}

AnimationReadResult<MolangProgram> compile_molang_value(std::optional<JsonValue> value,
                                                        float default_value, MolangNames& names,
                                                        bool strict) {
  if (!value || value->is_null()) return literal_value(default_value);
  // Each case dereferences an optional without a test, relying on the kind just matched.
  switch (value->kind()) {
    case JsonKind::boolean:
      return literal_value(*value->bool_value() ? 1.0f : 0.0f);
    case JsonKind::unsigned_integer:
    case JsonKind::negative_integer:
    case JsonKind::floating:
      return literal_value(narrow_to_float(*value->number_value()));
    case JsonKind::string:
      return compile_molang_string(*value->string_value(), names, strict);
    default:
      return AnimationReadError{AnimationReadErrorKind::kBadValue, compact_json_text(*value)};
  }
}

AnimationReadResult<MolangProgram> compile_repeated_molang_value(std::optional<JsonValue> value,
                                                                 float default_value,
                                                                 MolangNames& names, bool strict,
                                                                 RepeatedMolangText& last) {
  // Anything but text bypasses `last` and leaves it as it was, so a number between two equal texts
  // does not cost a second compile.
  const std::optional<std::string_view> text = value ? value->string_value() : std::nullopt;
  if (!text) return compile_molang_value(value, default_value, names, strict);
  // The names only grow, so the text compiles as it did before: to the same tables, and, as
  // it takes no name the tables lacked, within the same limits.
  if (last.program && last.text == *text) return last.program->with_serial(names.take_serial());
  AnimationReadResult<MolangProgram> program = compile_molang_string(*text, names, strict);
  // Only a success is stored; after a failure the earlier text stays usable. One text is held at a
  // time, so the sequence a, a, b, a compiles three times and reuses once.
  if (program) last = {*text, program.value()};
  return program;
}

AnimationReadResult<std::vector<ScriptEntry>> compile_statement_list(std::optional<JsonValue> value,
                                                                     MolangNames& names,
                                                                     bool strict) {
  std::vector<ScriptEntry> entries;
  if (!value) return entries;
  if (std::optional<std::string_view> text = value->string_value()) {
    AnimationReadResult<MolangProgram> program = compile_molang_string(*text, names, strict);
    if (!program) return program.take_error();
    entries.push_back(ScriptEntry{std::nullopt, program.take_value()});
    return entries;
  }
  std::size_t index = 0;
  for (const JsonValue element : value->elements()) {
    // The position advances before the text check, so skipped elements still count: ["a", 5, "b"]
    // gives entries at 0 and 2.
    const std::size_t position = index++;
    const std::optional<std::string_view> text = element.string_value();
    if (!text) continue;
    AnimationReadResult<MolangProgram> program = compile_molang_string(*text, names, strict);
    if (!program) return program.take_error();
    entries.push_back(ScriptEntry{position, program.take_value()});
  }
  return entries;
}

}  // namespace brisklume
