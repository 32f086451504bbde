/*
 * Pins the exact JSON text that write_issues_json produces for a list of issues, down to member
 * order, number spelling and escaping. The writer appends to a string owned by the caller, so the
 * array can stand alone or become the value of a key in a larger report. Both detail objects are
 * written even when they are empty.
 */
#include "json/issues_json.hpp"

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "issues/issue.hpp"
#include "issues/issue_code.hpp"
#include "json/json_writer.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

std::string issues_json(const std::vector<Issue>& issues) {
  std::string out;
  JsonWriter writer(out);
  write_issues_json(writer, issues);
  return out;
}

TEST(IssuesJson, WritesTheTextureExampleExactly) {
  const Issue issue = with_value_detail(
      with_value_detail(with_value_detail(new_issue(IssueCode::texture_too_large, Severity::error,
                                                    "textures/cape.png"),
                                          "width", 2048),
                        "height", 1024),
      "limit", 1024);
  // The values appear in the order they were added, width, height, limit, and not sorted by key.
  EXPECT_EQ(issues_json({issue}),
            R"([{"code":"texture_too_large","level":"error","path":"textures/cape.png",)"
            R"("values":{"width":2048,"height":1024,"limit":1024},"names":{}}])");
}

TEST(IssuesJson, EmptyListAndEmbeddingInAReport) {
  EXPECT_EQ(issues_json({}), "[]");
  std::string out = "{";
  JsonWriter report(out);
  report.write_int_member("count", 0);
  // The key is written first and the array becomes its value. The comma before "ok" shows that the
  // writer's state is still right after an empty array.
  report.key("issues");
  write_issues_json(report, {});
  report.write_bool_member("ok", true);
  out += '}';
  EXPECT_EQ(out, R"({"count":0,"issues":[],"ok":true})");
}

TEST(IssuesJson, NumbersNamesOrderAndEscaping) {
  Issue first = new_issue(IssueCode::unknown_key, Severity::warning, "a\"b.json#x");
  // JSON has no spelling for NaN or the infinities, so they become null, while negative zero keeps
  // its sign. The key "bytes" occurs twice on purpose: both entries must be written, which a map
  // would not do.
  for (const auto& [key, value] : std::vector<std::pair<std::string, double>>{{"nan", kNaN},
                                                                              {"inf", kInf},
                                                                              {"ninf", -kInf},
                                                                              {"nzero", -0.0},
                                                                              {"tenth", 0.1},
                                                                              {"bytes", 262144.0},
                                                                              {"big", 1e21},
                                                                              {"bytes", -3}}) {
    first = with_value_detail(std::move(first), key, value);
  }
  first = with_name_detail(std::move(first), "key", "q\"b\\s");
  first = with_name_detail(std::move(first), "key", "\x01");
  const Issue second = new_issue(IssueCode::zip_invalid, Severity::info, "");
  EXPECT_EQ(issues_json({first, second}),
            R"([{"code":"unknown_key","level":"warning","path":"a\"b.json#x","values":{)"
            R"("nan":null,"inf":null,"ninf":null,"nzero":-0,"tenth":0.1,"bytes":262144,)"
            R"("big":1000000000000000000000,"bytes":-3},"names":{"key":"q\"b\\s","key":"?"}},)"
            R"({"code":"zip_invalid","level":"info","path":"","values":{},"names":{}}])");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
