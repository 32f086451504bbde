#pragma once
// The issues of one parse, in the order pushed. Without keep_all only errors are kept (the parse
// only needs to know whether the bundle is usable) and readers skip looking for unknown keys;
// with it warnings and infos are kept too. A report belongs to one parse on one thread.
//
// The list is bounded (issues/issue_list.hpp): past kMaxKeptIssues an issue is only counted. The
// counts below take every issue pushed, kept or not, and cost nothing to read, so that a reader
// may ask them after every stage.
//
// Full-report findings: some errors are looked for only when keep_all is set (unknown keys, and
// findings a reader excuses). They are pushed with push_full_only and counted apart, so that a
// decision taken from plain_error_count() is the same in both modes: asking for the full report
// changes what is recorded, never what is built.
#include <cstddef>
#include <utility>
#include <vector>

#include "issues/issue.hpp"
#include "issues/issue_list.hpp"

namespace brisklume {

class IssueReport {
 public:
  explicit IssueReport(bool keep_all) : keep_all_(keep_all) {}

  bool keep_all() const { return keep_all_; }
  // The issues kept so far.
  const std::vector<Issue>& issues() const { return list_.kept; }
  // The issues recorded after the list was full, by severity.
  const SeverityCounts& left_out() const { return list_.left_out; }

  bool has_errors() const { return errors_ > 0; }
  // Errors recorded so far, kept or left out.
  std::size_t error_count() const { return errors_; }
  // The errors a plain report records too: error_count() without the full-report findings. A
  // reader compares it with the count when a stage began to tell whether the stage failed.
  std::size_t plain_error_count() const { return errors_ - full_only_errors_; }

  // Records the issue when keep_all is set or it is an error; drops it otherwise.
  void push(Issue issue);
  // Records a finding only a full report looks for: with keep_all as push does, counted apart
  // from plain_error_count(); without keep_all it is dropped.
  void push_full_only(Issue issue);

  // Records again issues that an earlier step recorded and the full list left out, known only by
  // their severities: a step that repeats that step's outcome (one image read for many trails)
  // repeats them through this, beside pushing the ones that were kept.
  void count_left_out(const SeverityCounts& counts);

  // Hands the issues over at the end of the parse; the report is left empty.
  IssueList take_issues();

 private:
  IssueList list_;
  std::size_t errors_ = 0;
  std::size_t full_only_errors_ = 0;
  bool keep_all_;
};

inline void push_issue(IssueReport& report, Issue issue) {
  report.push(std::move(issue));
}

}  // namespace brisklume
