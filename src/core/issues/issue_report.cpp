/*
 * Counts errors apart from the bounded list, so the totals hold whatever the list keeps.
 */
#include "issues/issue_report.hpp"

#include <utility>

namespace brisklume {

void IssueReport::push(Issue issue) {
  if (issue.level == Severity::error) {
    ++errors_;
  } else if (!keep_all_) {
    return;
  }
  list_.add(std::move(issue));
}

void IssueReport::push_full_only(Issue issue) {
  if (!keep_all_) return;
  // push raises errors_ for the same issue, so plain_error_count() stays unchanged and its
  // unsigned subtraction cannot wrap.
  if (issue.level == Severity::error) ++full_only_errors_;
  push(std::move(issue));
}

void IssueReport::count_left_out(const SeverityCounts& counts) {
  errors_ += counts.errors;
  list_.left_out.add(counts);
}

IssueList IssueReport::take_issues() {
  errors_ = 0;
  full_only_errors_ = 0;
  return std::exchange(list_, {});
}

}  // namespace brisklume
