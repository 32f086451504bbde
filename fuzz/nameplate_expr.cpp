// Any bytes as a nameplate expression, compiled in every program kind against a context with
// three params, in the report mode the first byte chooses. Each compile ends in a program index
// into the list or in at least one issue, never both, except a kept constant program whose
// molang_constant the full report records as excused; the program list and the serials grow
// together, and every issue is a valid UTF-8 error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "../tests/core/nameplate/format/nameplate_context_fixture.hpp"
#include "nameplate/format/expr_compiler.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool keep_all = (data[0] & 1) != 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  testing::NameplateContextFixture fixture(keep_all, {"speed", "hue", "glow_size"});
  NameplateLoadContext& context = fixture.context;
  const IssueLocation at{"manifest.json", "animations.loop.tracks.glow.opacity[0]"};
  for (std::uint8_t kind = 0; kind < kProgramKindCount; ++kind) {
    const std::size_t issues_before = context.report().issues().size();
    const std::size_t programs_before = context.programs.size();
    const std::uint64_t excused_before = context.excused_errors;
    const auto index = compile_param_expr(context, text, static_cast<ProgramKind>(kind), at);
    const std::size_t added = context.report().issues().size() - issues_before;
    if (index) {
      require(*index == programs_before && context.programs.size() == programs_before + 1);
      const bool excused = context.excused_errors == excused_before + 1;
      require(added == (excused ? 1u : 0u));
      require(excused ? keep_all && kind <= 1 : context.excused_errors == excused_before);
      if (excused) require(context.report().issues().back().code == IssueCode::molang_constant);
    } else {
      require(added >= 1 && context.programs.size() == programs_before);
      require(context.excused_errors == excused_before);
    }
    require(context.names().program_count() == context.programs.size());
  }
  for (const Issue& issue : context.report().issues()) {
    require(issue.level == Severity::error);
    require(is_valid_utf8(issue.path));
    for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
  }
  return 0;
}
