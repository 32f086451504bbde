#pragma once
// The expression of an Expr node: compiled strictly against the nameplate's names with the
// material query filter, appended to the nameplate's programs, and judged whether it changes
// from frame to frame (which the loop analysis needs).
#include <string_view>

#include "issues/issue_code.hpp"
#include "molang/diagnostics.hpp"
#include "molang/names.hpp"
#include "molang/program.hpp"
#include "nameplate/material/node_settings_reader.hpp"

namespace brisklume {

// The issue code of a compile error of a material expression, by the error's kind (0..18).
IssueCode material_molang_issue_code(std::uint8_t error_kind);

// True when the program reads the frame or the timer of an owner query, calls a random function,
// or its text holds "random" or "die_roll" anywhere (inside a string too).
bool expression_varies(std::string_view text, const MolangProgram& program,
                       const MolangNames& names);

// Compiles the "expr" text of `node`; on success the node's expression is the program's index in
// the nameplate's list. A compile error is one issue at nodes.<id>.set.expr with the name detail
// "error" = the compiler's message.
void read_expression(NodeSettingsReader& reader, MaterialNode& node, std::string_view text);

}  // namespace brisklume
