#pragma once
// The Molang values of animation documents: a JSON value that is a number, boolean, null or
// Molang text becomes a MolangProgram. Texts are compiled into the caller's MolangNames with no
// query filter and the caller's strict flag; the compiler's warnings are dropped. Everything
// else becomes a literal program (literal_program.hpp), which listings tell apart from compiled
// text by its node count of 0.
#include <optional>
#include <string_view>
#include <vector>

#include "animation/animation.hpp"
#include "animation/animation_read_error.hpp"
#include "json/json_value.hpp"
#include "molang/names.hpp"
#include "molang/program.hpp"

namespace brisklume {

// Compiles one text as written; a compile error gives kMolang with the compiler's message.
AnimationReadResult<MolangProgram> compile_molang_string(std::string_view text, MolangNames& names,
                                                         bool strict);

// Absent or null: the default; a boolean: 1 or 0; a number: rounded to 32 bits first; a text:
// compiled; an array or object: kBadValue with the value as compact JSON.
AnimationReadResult<MolangProgram> compile_molang_value(std::optional<JsonValue> value,
                                                        float default_value, MolangNames& names,
                                                        bool strict);

// The last text compile_repeated_molang_value compiled, and its program. A document may give
// hundreds of thousands of clips one text (a blend weight, say): each compile of it after the
// first is its program with a serial of its own (MolangProgram::with_serial). The text must
// stay readable while this is in use, and every compile through it goes to the same names
// with the same strict flag.
struct RepeatedMolangText {
  std::string_view text;
  std::optional<MolangProgram> program;
};

// What compile_molang_value gives, taking a text that `last` holds from it.
AnimationReadResult<MolangProgram> compile_repeated_molang_value(std::optional<JsonValue> value,
                                                                 float default_value,
                                                                 MolangNames& names, bool strict,
                                                                 RepeatedMolangText& last);

// "initialize" and "pre_animation": a text gives one entry without index; an array one entry
// per text element with its position (other elements are skipped); anything else none. The
// first compile error ends the list.
AnimationReadResult<std::vector<ScriptEntry>> compile_statement_list(std::optional<JsonValue> value,
                                                                     MolangNames& names,
                                                                     bool strict);

}  // namespace brisklume
