/*
 * Builds issues by value: each with_ function takes an issue, appends one detail and hands it
 * back, so calls nest into one expression. Name texts are sanitised on the way in, while paths,
 * keys and numbers are stored as given.
 */
#include "issues/issue.hpp"

#include <array>

#include "util/control_characters.hpp"
#include "util/fault.hpp"
#include "util/utf8.hpp"

namespace brisklume {

std::string_view severity_word(Severity level) {
  static constexpr std::array<std::string_view, 3> kWords = {"error", "warning", "info"};
  return checked_at(kWords, static_cast<std::size_t>(level));
}

Issue new_issue(IssueCode code, Severity level, std::string path) {
  return Issue{code, level, std::move(path), {}, {}};
}

Issue with_name_detail(Issue issue, std::string_view key, std::string_view text) {
  issue.names.push_back(IssueName{std::string(key), sanitize_text(text)});
  return issue;
}

Issue with_value_detail(Issue issue, std::string_view key, double value) {
  issue.values.push_back(IssueValue{std::string(key), value});
  return issue;
}

std::string sanitize_text(std::string_view text) {
  std::string out;
  // Enough for any result, since a replaced sequence of one or more bytes shrinks to a single "?".
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t start = pos;
    const std::optional<char32_t> scalar = decode_utf8(text, pos);
    if (!scalar) {
      out += '?';
      ++pos;
    } else if (is_control_character(*scalar)) {
      out += '?';
    } else {
      // Copies the original bytes of the character, so it needs no encoding again.
      out.append(text, start, pos - start);
    }
  }
  return out;
}

}  // namespace brisklume
