#pragma once
// The issues one read of a bundle file pushed, kept so that a later reference to the same file
// repeats the outcome instead of reading (and decoding) the file again: a small manifest may name
// one large image tens of thousands of times. Issues at the place that asked for the file (a bad
// or missing name) move to the place of each later reference; those about the file itself stay
// at its path. Issues a full report left out are recorded and repeated as counts.
//
//   const IssueMark mark = issue_mark(report);
//   ... read the file ...
//   RecordedIssues read = issues_since(report, mark, location);
//   ...
//   repeat_recorded_issues(report, read, later_location);
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "issues/issue.hpp"
#include "issues/issue_report.hpp"

namespace brisklume {

// Where a report stood: the issues it kept and the counts of those it left out.
struct IssueMark {
  std::size_t kept = 0;
  SeverityCounts left_out{};
};

struct RecordedIssues {
  std::vector<Issue> issues{};
  SeverityCounts left_out{};  // pushed while the report's list was full
  std::string location{};     // the path text of the place that asked
};

IssueMark issue_mark(const IssueReport& report);

// The issues pushed into `report` since `mark`, asked for at `location`.
RecordedIssues issues_since(const IssueReport& report, const IssueMark& mark, std::string location);

// Pushes the recorded issues again as a read asked for at `location` would give them.
void repeat_recorded_issues(IssueReport& report, const RecordedIssues& recorded,
                            std::string_view location);

}  // namespace brisklume
