#pragma once
// One compiled nameplate expression as the bundle keeps it, in the bundle's program list; readers
// hold its 32-bit index. Every program of a bundle is compiled against the bundle's one name
// table, so query, variable and string ids are common to all of them. The material reader files
// its Expr programs here too, which is why the record sits below both readers.
#include <cstdint>
#include <string>

#include "molang/program.hpp"

namespace brisklume {

// Which names an expression may read (see nameplate/format/program_names.hpp).
enum class ProgramKind : std::uint8_t {
  number_expr = 0,    // numeric track key values
  color_expr = 1,     // palette colour key values written as expressions
  point_expr = 2,     // the only kind that reads x and y; no bundle reader compiles it
  letter_expr = 3,    // letter programs, the only kind that reads the glyph names
  material_expr = 4,  // material Expr nodes
};
inline constexpr std::uint8_t kProgramKindCount = 5;

struct NameplateProgram {
  MolangProgram program{};
  std::string location{};  // the expression's issue path: "file" or "file#pointer"
  std::uint32_t cost = 0;  // the program's node count
  ProgramKind kind = ProgramKind::number_expr;
};

}  // namespace brisklume
