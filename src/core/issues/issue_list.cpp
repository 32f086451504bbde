/*
 * Collects issues up to a fixed number and tallies the overflow by severity, so that questions
 * about errors are answered from both parts.
 */
#include "issues/issue_list.hpp"

#include <algorithm>
#include <utility>

#include "util/fault.hpp"

namespace brisklume {

void SeverityCounts::add(Severity level) {
  switch (level) {
    case Severity::error:
      ++errors;
      return;
    case Severity::warning:
      ++warnings;
      return;
    case Severity::info:
      ++infos;
      return;
  }
  raise_fault("an issue has one of the three severities");
}

void SeverityCounts::add(const SeverityCounts& more) {
  errors += more.errors;
  warnings += more.warnings;
  infos += more.infos;
}

SeverityCounts SeverityCounts::since(const SeverityCounts& earlier) const {
  // Without this check a smaller count would wrap around to a huge unsigned difference.
  check(errors >= earlier.errors && warnings >= earlier.warnings && infos >= earlier.infos,
        "counts only grow");
  return {errors - earlier.errors, warnings - earlier.warnings, infos - earlier.infos};
}

void IssueList::add(Issue issue) {
  if (kept.size() < kMaxKeptIssues) {
    kept.push_back(std::move(issue));
  } else {
    left_out.add(issue.level);
  }
}

void IssueList::append(IssueList more) {
  // Going through add keeps the limit across a merge: with 65530 kept and 10 arriving, 6 are
  // stored and 4 counted.
  for (Issue& issue : more.kept) add(std::move(issue));
  left_out.add(more.left_out);
}

bool IssueList::has_errors() const {
  // An error among the left-out counts settles the answer without a scan.
  return left_out.errors > 0 || std::any_of(kept.begin(), kept.end(), [](const Issue& issue) {
           return issue.level == Severity::error;
         });
}

}  // namespace brisklume
