#include "issues/issue_code.hpp"

#include <array>

#include "util/fault.hpp"

namespace brisklume {

namespace {

constexpr std::array<std::string_view, kIssueCodeCount> kIssueCodeNames = {
#define BRISKLUME_ISSUE_CODE_NAME(name) #name,
    BRISKLUME_ISSUE_CODES(BRISKLUME_ISSUE_CODE_NAME)
#undef BRISKLUME_ISSUE_CODE_NAME
};

// The enumerators and the name table come from the same list; this holds them to the count
// that the report format promises.
#define BRISKLUME_ISSUE_CODE_ONE(name) +1
static_assert(0 BRISKLUME_ISSUE_CODES(BRISKLUME_ISSUE_CODE_ONE) == kIssueCodeCount);
#undef BRISKLUME_ISSUE_CODE_ONE
static_assert(static_cast<std::size_t>(IssueCode::emote_main_unnamed) + 1 == kIssueCodeCount);

}  // namespace

std::string_view issue_code_name(IssueCode code) {
  return checked_at(kIssueCodeNames, static_cast<std::size_t>(code));
}

std::optional<IssueCode> issue_code_from_number(unsigned number) {
  if (number >= kIssueCodeCount) return std::nullopt;
  return static_cast<IssueCode>(number);
}

std::optional<IssueCode> issue_code_from_name(std::string_view name) {
  for (std::size_t i = 0; i < kIssueCodeNames.size(); ++i) {
    if (kIssueCodeNames[i] == name) return static_cast<IssueCode>(i);
  }
  return std::nullopt;
}

}  // namespace brisklume
