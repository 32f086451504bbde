#pragma once
// The JSON form of issues, shared by every report that returns them. The caller writes the
// surrounding object; write_issues_json appends an array of issues as the value of a key it has
// written:
//   [{"code":"...","level":"error","path":"...","values":{...},"names":{...}},...]
// and write_issue_list_members writes a parse's list as members of that object: "issues" with
// the kept issues and, only when the list was full, "issues_left_out" with how many more were
// recorded, by level. A report of a bundle that never fills the list reads as it always has:
//   "issues":[...],"issues_left_out":{"error":3998000,"warning":0,"info":0}
#include <span>

#include "issues/issue.hpp"
#include "issues/issue_list.hpp"
#include "json/json_writer.hpp"

namespace brisklume {

void write_issues_json(JsonWriter& writer, std::span<const Issue> issues);

void write_issue_list_members(JsonWriter& writer, const IssueList& list);

}  // namespace brisklume
