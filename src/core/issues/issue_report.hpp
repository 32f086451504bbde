#pragma once
// The issues of one parse, in the order pushed. Without keep_all only errors are kept (the parse
// only needs to know whether the bundle is usable) and readers skip looking for unknown keys;
// with it warnings and infos are kept too. A report belongs to one parse on one thread.
#include <cstddef>
#include <utility>
#include <vector>

#include "issues/issue.hpp"

namespace brisklume {

class IssueReport {
 public:
  explicit IssueReport(bool keep_all) : keep_all_(keep_all) {}

  bool keep_all() const { return keep_all_; }
  const std::vector<Issue>& issues() const { return issues_; }
  bool has_errors() const;
  // Errors pushed so far. A reader compares it with the count when a stage began to tell whether
  // the stage added an error.
  std::size_t error_count() const;

  // Keeps the issue when keep_all is set or it is an error; drops it otherwise.
  void push(Issue issue);

  // Hands the issues over at the end of the parse; the report is left empty.
  std::vector<Issue> take_issues() { return std::exchange(issues_, {}); }

 private:
  std::vector<Issue> issues_;
  bool keep_all_;
};

inline void push_issue(IssueReport& report, Issue issue) {
  report.push(std::move(issue));
}

}  // namespace brisklume
