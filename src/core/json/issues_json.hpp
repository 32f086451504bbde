#pragma once
// The JSON array form of a list of issues, shared by every report that returns issues. The
// caller writes the surrounding object and the key; this appends the array as its value:
//   [{"code":"...","level":"error","path":"...","values":{...},"names":{...}},...]
#include <span>

#include "issues/issue.hpp"
#include "json/json_writer.hpp"

namespace brisklume {

void write_issues_json(JsonWriter& writer, std::span<const Issue> issues);

}  // namespace brisklume
