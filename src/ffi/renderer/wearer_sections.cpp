/*
 * Checks the ints that describe a host's wearer records and turns them into a WearerLayout. The
 * length is tested first, because each value is then matched by position with a row of the rule
 * table. The layout is filled only once every value has passed; the first failure ends the parse
 * and is returned as a bad argument error.
 */
#include "wearer_sections.hpp"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace brisklume::ffi {
namespace {

enum class SectionRule : std::uint8_t { count, flag };

struct SectionInfo {
  std::string_view name;
  SectionRule rule;
};

// The row order is the section order: parse_wearer_layout reads the same positions by number, so a
// moved row must move there too.
constexpr std::array<SectionInfo, kMostWearerSections> kSections{{
    {"parts", SectionRule::count},
    {"queries", SectionRule::count},
    {"root", SectionRule::flag},
    {"variables", SectionRule::count},
    {"play", SectionRule::flag},
    {"role", SectionRule::flag},
    {"colorway", SectionRule::flag},
    {"part_deltas", SectionRule::flag},
    {"hold", SectionRule::flag},
}};

std::optional<FfiError> section_error(std::size_t index, std::int32_t value) {
  const SectionInfo& info = kSections[index];
  const bool fits = info.rule == SectionRule::count ? value >= 0 : (value == 0 || value == 1);
  if (fits) return std::nullopt;
  return FfiError::bad_argument(
      "section " + std::string(info.name) + " is " + std::to_string(value) +
      (info.rule == SectionRule::count ? ", not a count" : ", not 0 or 1"));
}

}  // namespace

std::optional<FfiError> check_section_count(std::size_t count) {
  if (count >= kFewestWearerSections && count <= kMostWearerSections) return std::nullopt;
  return FfiError::bad_argument("sections hold " + std::to_string(count) + " ints, not " +
                                std::to_string(kMostWearerSections));
}

FfiResult<WearerLayout> parse_wearer_layout(std::span<const std::int32_t> sections) {
  if (std::optional<FfiError> error = check_section_count(sections.size())) {
    return std::move(*error);
  }
  for (std::size_t i = 0; i < sections.size(); ++i) {
    if (std::optional<FfiError> error = section_error(i, sections[i])) return std::move(*error);
  }
  // Negative counts are already refused here; otherwise -1 would widen to 18446744073709551615.
  const auto count = [&](std::size_t i) { return static_cast<std::uint64_t>(sections[i]); };
  // The bound matters for index 8: a list of eight ints has no hold, which then reads as false.
  const auto flag = [&](std::size_t i) { return i < sections.size() && sections[i] == 1; };
  return WearerLayout{.parts = count(0),
                      .queries = count(1),
                      .variables = count(3),
                      .root = flag(2),
                      .play = flag(4),
                      .role = flag(5),
                      .colorway = flag(6),
                      .part_deltas = flag(7),
                      .hold = flag(8)};
}

}  // namespace brisklume::ffi
