#pragma once
// The issues a parse hands back: those it kept, in the order pushed, and how many more it
// recorded once the list was full, by severity. A hostile bundle can raise an issue per array
// element, millions of them from a small zip; keeping each would cost gigabytes, so a list keeps
// at most kMaxKeptIssues and counts the rest. Whether a list holds errors is answered from both,
// so that leaving issues out never changes whether a bundle is usable.
//
//   IssueList issues = close_load_context(std::move(container));
//   issues.append(sections.take_issues());   // still at most kMaxKeptIssues kept
//   if (issues.has_errors()) ...
#include <cstddef>
#include <vector>

#include "issues/issue.hpp"

namespace brisklume {

// Far beyond what any real bundle raises (a bundle of the largest size, every member wrong, stays
// in the thousands), and small enough that a full list costs a few megabytes. Published as
// "issues_kept".
inline constexpr std::size_t kMaxKeptIssues = 65536;

struct SeverityCounts {
  std::size_t errors = 0;
  std::size_t warnings = 0;
  std::size_t infos = 0;

  void add(Severity level);
  void add(const SeverityCounts& more);
  // What was counted since `earlier`, a copy of these counts taken before.
  SeverityCounts since(const SeverityCounts& earlier) const;
  std::size_t total() const { return errors + warnings + infos; }
  bool operator==(const SeverityCounts&) const = default;
};

struct IssueList {
  std::vector<Issue> kept;  // in push order, at most kMaxKeptIssues
  SeverityCounts left_out;  // recorded after `kept` was full

  // Keeps the issue while there is room, else counts it as left out.
  void add(Issue issue);
  // Adds every issue of `more` after this list's own, and its left-out counts.
  void append(IssueList more);
  // An error kept or left out.
  bool has_errors() const;
};

}  // namespace brisklume
