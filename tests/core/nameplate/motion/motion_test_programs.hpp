#pragma once
// Nameplate programs and evaluation state made by hand for the motion tests: programs compiled
// leniently into a bundle's shared names (so that a test can write programs longer than the
// strict limits allow, to run past the step budget), and the scope, variables and lists one
// wearer's evaluations use.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "molang/compile.hpp"
#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/motion/programs.hpp"
#include "scene/record/owner_query_binding.hpp"

namespace brisklume::testing {

// Appends the program compiled from `text` to the bundle's list and answers its index.
inline std::uint32_t add_plate_program(NameplateBundle& bundle, std::string_view text) {
  std::vector<MolangWarning> warnings;
  MolangCompileResult compiled =
      compile_molang_keeping_serial(text, bundle.expression_names, MolangOptions{}, warnings);
  EXPECT_TRUE(compiled.ok()) << text;
  if (!compiled.ok()) return 0xFFFFFFFFu;
  bundle.expression_programs.push_back({compiled.take_program(), std::string(text), 0});
  bundle.expression_names.take_serial();
  return static_cast<std::uint32_t>(bundle.expression_programs.size() - 1);
}

// An expression of `reads` query reads added up: 2 * reads - 1 steps, none of them foldable.
inline std::string long_plate_expression(int reads) {
  std::string text = "q.width";
  for (int i = 1; i < reads; ++i) text += " + q.width";
  return text;
}

// One wearer's evaluation storage over a bundle; bind() once the programs are in.
struct PlateEvalFixture {
  NameplateBundle bundle{};
  std::vector<std::string> param_names{};
  std::vector<double> params{};
  QueryBindings binding{};
  MolangScope scope{};
  std::vector<double> variables{};
  MolangEvalState state{scope, MolangVariableView(variables)};
  std::vector<std::uint32_t> over_budget{};

  void bind() { binding = bind_owner_queries(bundle.expression_names, param_names); }
  WearerPrograms wearer() { return WearerPrograms(bundle, binding, params, state, over_budget); }
  RasterPrograms raster(std::int32_t current_frame) {
    return RasterPrograms(bundle, binding, params, state, current_frame);
  }
};

}  // namespace brisklume::testing
