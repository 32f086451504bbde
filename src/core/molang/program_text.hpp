#pragma once
// A compact text form of a compiled program, for tests and diagnostics: names appear as ids
// (v0 variable, t0 temp, q0 query, s0 string), operators in prefix form.
//   "v.a = 1; return q.x ? math.abs(-2) : 'k' == q.y"
//     -> "(v0= 1); return (? q0 (math.abs (- 2)) (s== s0 q1))"
// Statements are joined by "; ", a block is "{...}", a conditional block "if c {...} else s".
#include <string>

#include "molang/program.hpp"

namespace brisklume {

std::string describe_molang_program(const MolangProgram& program);

}  // namespace brisklume
