#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "issues/issue_location.hpp"
#include "issues/lazy_location.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// One step below a place: a member key or an array position.
using Step = std::variant<std::string, std::size_t>;

struct SpellCase {
  const char* name;
  IssueLocation root;
  std::vector<Step> steps;
};

IssueLocation eager_location(const IssueLocation& root, const std::vector<Step>& steps) {
  IssueLocation at = root;
  for (const Step& step : steps) {
    at = std::holds_alternative<std::string>(step)
             ? child_location(at, std::get<std::string>(step))
             : element_location(at, std::get<std::size_t>(step));
  }
  return at;
}

// Spells the lazy chain of `steps` below `root` with each step a named local, as readers make
// them, and hands the spelled place and its path text to `check`.
template <class Check>
void spell_lazily(const LazyLocation& at, const std::vector<Step>& steps, std::size_t next,
                  Check&& check) {
  if (next == steps.size()) {
    check(at.spelled(), at.path());
    return;
  }
  const Step& step = steps[next];
  const LazyLocation below = std::holds_alternative<std::string>(step)
                                 ? at.member(std::get<std::string>(step))
                                 : at.element(std::get<std::size_t>(step));
  spell_lazily(below, steps, next + 1, check);
}

// A lazy place spells exactly what the eager builders build, for every shape of path.
TEST(LazyLocation, SpellsAsTheEagerBuildersDo) {
  const std::vector<SpellCase> cases = {
      {"root alone", {"manifest.json", ""}, {}},
      {"root with a pointer", {"manifest.json", "text"}, {}},
      {"key under an empty pointer", {"layers/a.json", ""}, {std::string("path")}},
      {"key under a pointer", {"manifest.json", "animations"}, {std::string("blink")}},
      {"element under an empty pointer", {"sprites/s.json", ""}, {std::size_t{3}}},
      {"element of a member", {"layers/a.json", ""}, {std::string("sprites"), std::size_t{12}}},
      {"member of an element", {"manifest.json", "layers"}, {std::size_t{0}, std::string("id")}},
      {"nested elements", {"flags.json", "bands"}, {std::size_t{1}, std::size_t{20}}},
      {"empty key", {"manifest.json", "a"}, {std::string("")}},
      {"empty key under an empty pointer", {"manifest.json", ""}, {std::string("")}},
      {"deep mixed path",
       {"manifest.json", ""},
       {std::string("animations"), std::string("blink"), std::string("tracks"), std::string("glow"),
        std::string("opacity"), std::size_t{2}}},
  };
  for (const SpellCase& c : cases) {
    SCOPED_TRACE(c.name);
    const IssueLocation eager = eager_location(c.root, c.steps);
    spell_lazily(c.root, c.steps, 0, [&](const IssueLocation& spelled, const std::string& path) {
      EXPECT_EQ(spelled.file_name, eager.file_name);
      EXPECT_EQ(spelled.pointer, eager.pointer);
      EXPECT_EQ(path, path_text(eager));
    });
    EXPECT_EQ(LazyLocation(c.root).file_name(), c.root.file_name);
  }
}

// A step right below a bare root refers to the spelled root alone, not to the lazy location it
// was made from, so it may be made from a temporary (AddressSanitizer reports it otherwise).
TEST(LazyLocation, AStepBelowABareRootOutlivesTheLocationItWasMadeFrom) {
  const IssueLocation file{"sprites/s.json", ""};
  const LazyLocation rows = LazyLocation(file).member("rows");
  const LazyLocation row = rows.element(2);
  EXPECT_EQ(rows.path(), "sprites/s.json#rows");
  EXPECT_EQ(row.path(), "sprites/s.json#rows[2]");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
