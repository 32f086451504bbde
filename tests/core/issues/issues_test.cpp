/*
 * Pins how issues are named, collected, bounded, located and given details. Issues go into an
 * IssueReport, which filters them by severity, keeps them up to kMaxKeptIssues and counts the rest
 * in SeverityCounts. Its content leaves either as an IssueList or, from a mark onwards, as
 * RecordedIssues that can be repeated into another report. The error counts must cover kept and
 * left out issues alike at each of these steps. The remaining tests cover the path text built from
 * a file name and a pointer, and the cleaning of detail texts.
 */
#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "issues/issue.hpp"
#include "issues/issue_code.hpp"
#include "issues/issue_list.hpp"
#include "issues/issue_location.hpp"
#include "issues/issue_report.hpp"
#include "issues/recorded_issues.hpp"
#include "util/fault.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The names by number as the report format fixes them; a reorder or rename breaks callers.
TEST(IssueCode, NamesByNumberAreTheReportFormat) {
  // A word's position, counted from zero, is its code's number: zip_invalid is 0 and
  // texture_too_large is 23. The literals are joined before they are split, so each line but the
  // last must end in a space or two names fuse into one.
  const std::string golden =
      "zip_invalid download_too_large too_many_entries unpacked_too_large file_too_large "
      "unsafe_entry_name entry_unreadable json_too_large json_too_deep json_invalid "
      "manifest_not_object format_missing format_invalid requires_invalid kind_missing "
      "kind_unknown id_missing id_invalid unknown_key bad_path missing_file "
      "unreferenced_file png_invalid texture_too_large texture_not_power_of_two "
      "quads_over_budget bones_over_budget wearer_record_over_budget "
      "wearer_variables_over_budget wearer_one_shots_over_budget molang_nodes_over_budget "
      "emitter_particles_over_budget cosmetic_particles_over_budget trail_points_over_budget "
      "spring_bones_over_budget spring_chain_too_deep controller_invalid "
      "controller_unsupported controller_too_many_states controller_too_many_controllers "
      "controller_server_side controller_unknown_state controller_molang_invalid "
      "controller_missing controller_unknown_animation manifest layers layer palette "
      "colorway colorway_tones variant variant_flag_missing background_without_body text "
      "letter_program letter_owned letter_budget letter_readable badge corners corners_both "
      "flags flag_unfit sprite sprite_frames path repeat widths emitter animation key_start "
      "key_order key_range speed_range speed_trigger speed_path burst_count badge_schedule "
      "badge_channel badge_molang group reaction reduced_while reduced_choice "
      "palette_animation palette_cycle palette_molang molang molang_empty molang_unexpected "
      "molang_too_long molang_too_deep molang_too_big molang_unterminated molang_character "
      "molang_string molang_value molang_uncalled molang_unknown_name molang_not_query "
      "molang_unknown_query molang_query_place molang_assign molang_variable_name "
      "molang_variables molang_unknown_function molang_unknown_math molang_param_call "
      "molang_unknown_param molang_arguments molang_cost molang_constant molang_unknown_root "
      "molang_unsupported material material_loop material_nodes material_cost "
      "material_samples material_inputs material_outputs material_cycle material_margins "
      "node_id node_duplicate node_type node_input node_link node_output_link node_literal "
      "node_required node_setting node_param node_texture node_sprite node_typing "
      "node_repeat texture layout mask body_art art_outside_window anchor follow path_timing "
      "name_target plate_channel over_cpu over_cache over_margin over_states over_fallback "
      "flash flash_unchecked readability badge_hidden badge_faded badge_covered art_coverage "
      "fixed_height translucent_overlap position_clamped plate_background fallback_cache "
      "fallback_still fallback_rebuild fallback_shots spring_invalid spring_setting_range "
      "spring_chain_broken effect_invalid effect_unsupported effect_missing effect_too_long "
      "effect_clips_too_many effect_event_unknown particle_missing particle_texture_missing "
      "sound_missing sound_not_allowed sound_unsupported sound_too_long sound_too_big "
      "vanilla_particle_not_allowed locator_missing trail_invalid reaction_invalid "
      "reaction_signal_unknown reaction_missing attach_invalid rig_unknown "
      "attach_bone_unknown replacement_unknown asset_kind_unsupported geometry_missing "
      "geometry_invalid animations_invalid pet_invalid pet_archetype_unknown pet_field_range "
      "pet_scale_range pet_interaction_unknown pet_legacy_invalid pet_plain_query "
      "role_invalid role_unknown role_duplicate roles_too_many role_animation_missing "
      "emote_rules_invalid texture_index_size texture_index_invalid "
      "texture_index_off_palette dialect_unsupported sound_rate_unsupported "
      "sound_channels_unsupported effect_runs_too_many emote_main_unnamed";
  std::istringstream words(golden);
  std::vector<std::string> expected;
  for (std::string word; words >> word;) expected.push_back(word);
  // This has to stop the test on a mismatch, because the loop below indexes the expected names by
  // every number up to the count.
  ASSERT_EQ(expected.size(), kIssueCodeCount);
  std::set<std::string_view> seen;
  for (unsigned number = 0; number < kIssueCodeCount; ++number) {
    const std::optional<IssueCode> code = issue_code_from_number(number);
    ASSERT_TRUE(code.has_value()) << number;
    const std::string_view name = issue_code_name(*code);
    EXPECT_EQ(name, expected[number]) << number;
    // The way back from the name must reach the same code, so a name table and a lookup that
    // disagree are caught here.
    EXPECT_EQ(issue_code_from_name(name), code) << name;
    // Inserting a name a second time reports false, which exposes two codes that share a name.
    EXPECT_TRUE(seen.insert(name).second) << "duplicate " << name;
    for (char c : name) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_');
  }
}

TEST(IssueCode, SpotNamesAndNonCodes) {
  EXPECT_EQ(issue_code_name(IssueCode::zip_invalid), "zip_invalid");
  // These numbers are written out by hand, so they hold the enum itself in place without leaning
  // on the long list above.
  EXPECT_EQ(static_cast<int>(IssueCode::manifest), 45);
  EXPECT_EQ(static_cast<int>(IssueCode::molang), 88);
  EXPECT_EQ(static_cast<int>(IssueCode::texture_too_large), 23);
  EXPECT_EQ(static_cast<int>(IssueCode::emote_main_unnamed), 218);
  // The last code is 218, so 219 is the first number without one, and 255 is the largest that fits
  // a byte.
  EXPECT_EQ(issue_code_from_number(219), std::nullopt);
  EXPECT_EQ(issue_code_from_number(255), std::nullopt);
  EXPECT_EQ(issue_code_from_name("Zip_invalid"), std::nullopt);
  EXPECT_EQ(issue_code_from_name(""), std::nullopt);
  // A bad number is an ordinary miss when looked up, but asking for the name of a code outside the
  // enum is a fault of the caller and throws.
  EXPECT_THROW(issue_code_name(static_cast<IssueCode>(219)), Fault);
}

TEST(IssueReport, KeepsOnlyErrorsUnlessKeepAll) {
  const Issue error = new_issue(IssueCode::json_invalid, Severity::error, "a.json");
  const Issue warning = new_issue(IssueCode::unreferenced_file, Severity::warning, "b.png");
  const Issue info = new_issue(IssueCode::layout, Severity::info, "c.json");

  IssueReport errors_only(false);
  errors_only.push(warning);
  // The member push and the free push_issue must filter alike, so one drops the warning and the
  // other the info.
  push_issue(errors_only, info);
  EXPECT_TRUE(errors_only.issues().empty());
  EXPECT_FALSE(errors_only.has_errors());
  push_issue(errors_only, error);
  ASSERT_EQ(errors_only.issues().size(), 1u);
  EXPECT_EQ(errors_only.issues()[0].code, IssueCode::json_invalid);
  EXPECT_TRUE(errors_only.has_errors());
  EXPECT_EQ(errors_only.error_count(), 1u);

  IssueReport full(true);
  // The second error comes after an info, so the count must add up over the whole list and not
  // stop at the first error.
  for (const Issue& issue : {warning, error, info, error}) push_issue(full, issue);
  EXPECT_EQ(full.error_count(), 2u);
  // Assigning a new report clears the four issues above; otherwise the size and order checked
  // below would be off.
  full = IssueReport(true);
  for (const Issue& issue : {warning, error, info}) push_issue(full, issue);
  ASSERT_EQ(full.issues().size(), 3u);
  EXPECT_EQ(full.issues()[0].level, Severity::warning);
  EXPECT_EQ(full.issues()[1].level, Severity::error);
  EXPECT_EQ(full.issues()[2].level, Severity::info);
  // Taking the issues empties the report, so they can be taken only once.
  const std::vector<Issue> taken = full.take_issues().kept;
  EXPECT_EQ(taken.size(), 3u);
  EXPECT_TRUE(full.issues().empty());
}

// Issues at one path that differ only in severity, as a flooding reader raises them.
Issue issue_of(Severity level) {
  return new_issue(IssueCode::emitter, level, "layers/e.json#sprites[0]");
}

TEST(IssueReport, KeepsABoundedListAndCountsWhatItLeavesOut) {
  IssueReport full(true);
  // Warnings fill the list to the brim, so that any error seen later can come only from the counts
  // of what was left out.
  for (std::size_t i = 0; i < kMaxKeptIssues; ++i) full.push(issue_of(Severity::warning));
  EXPECT_EQ(full.issues().size(), kMaxKeptIssues);
  EXPECT_FALSE(full.has_errors());
  // Past the bound an issue is only counted, by severity, and an error still counts as one.
  for (const Severity level :
       {Severity::error, Severity::warning, Severity::info, Severity::error, Severity::info}) {
    full.push(issue_of(level));
  }
  EXPECT_EQ(full.issues().size(), kMaxKeptIssues);
  // The five issues pushed past the bound split into two errors, one warning and two infos. None
  // of them displaces a kept issue, not even an error.
  EXPECT_EQ(full.left_out(), (SeverityCounts{.errors = 2, .warnings = 1, .infos = 2}));
  EXPECT_TRUE(full.has_errors());
  EXPECT_EQ(full.error_count(), 2u);
  // Errors left out after an ordinary push still belong to the count a plain report would have.
  EXPECT_EQ(full.plain_error_count(), 2u);

  // A plain report counts only what it would keep: its errors.
  IssueReport plain(false);
  for (std::size_t i = 0; i < kMaxKeptIssues; ++i) plain.push(issue_of(Severity::error));
  // The list is already full here, yet the warning must not show up among the left out: a plain
  // report drops it before the bound matters. Only the error that follows is counted.
  plain.push(issue_of(Severity::warning));
  plain.push(issue_of(Severity::error));
  EXPECT_EQ(plain.issues().size(), kMaxKeptIssues);
  EXPECT_EQ(plain.left_out(), (SeverityCounts{.errors = 1}));
  // The total is the kept errors plus the single one left out.
  EXPECT_EQ(plain.error_count(), kMaxKeptIssues + 1);

  const IssueList taken = full.take_issues();
  EXPECT_EQ(taken.kept.size(), kMaxKeptIssues);
  // The counts travel with the list: 2 errors, 1 warning and 2 infos make 5. The kept issues are
  // all warnings, so has_errors can be true below only through those counts.
  EXPECT_EQ(taken.left_out.total(), 5u);
  EXPECT_TRUE(taken.has_errors());
  EXPECT_TRUE(full.issues().empty());
  // The counts must be reset together with the list, or a report used again would still claim
  // errors it had handed over.
  EXPECT_EQ(full.left_out(), SeverityCounts{});
  EXPECT_FALSE(full.has_errors());
}

// Findings only a full report looks for are recorded there, but never counted among the errors a
// plain report would see, so that a decision taken from that count is the same in both modes.
TEST(IssueReport, CountsFullReportFindingsApart) {
  for (const bool keep_all : {false, true}) {
    IssueReport report(keep_all);
    // A full report keeps both findings and has one error; a plain report ignores both. The plain
    // count stays 0 either way.
    report.push_full_only(new_issue(IssueCode::unknown_key, Severity::error, "manifest.json#x"));
    report.push_full_only(new_issue(IssueCode::layout, Severity::info, "manifest.json#y"));
    EXPECT_EQ(report.issues().size(), keep_all ? 2u : 0u) << keep_all;
    EXPECT_EQ(report.error_count(), keep_all ? 1u : 0u) << keep_all;
    EXPECT_EQ(report.plain_error_count(), 0u) << keep_all;
    // An ordinary error raises both counts by one, so a full report ends at 2 errors with 1 plain,
    // and a plain report at 1 and 1.
    report.push(new_issue(IssueCode::json_invalid, Severity::error, "a.json"));
    EXPECT_EQ(report.error_count(), keep_all ? 2u : 1u) << keep_all;
    EXPECT_EQ(report.plain_error_count(), 1u) << keep_all;
  }
}

TEST(IssueReport, RepeatsLeftOutIssuesByTheirCounts) {
  IssueReport report(true);
  const SeverityCounts repeated{.errors = 2, .warnings = 1};
  // Only counts are added here and no issue is kept, so both error counts must read the 2 from the
  // left out side alone.
  report.count_left_out(repeated);
  EXPECT_EQ(report.left_out(), repeated);
  EXPECT_EQ(report.error_count(), 2u);
  EXPECT_EQ(report.plain_error_count(), 2u);
  // The difference is taken severity by severity: 5 - 2 = 3 errors, 1 - 1 = 0 warnings and 4 - 0 =
  // 4 infos.
  EXPECT_EQ((SeverityCounts{.errors = 5, .warnings = 1, .infos = 4}.since(repeated)),
            (SeverityCounts{.errors = 3, .warnings = 0, .infos = 4}));
  // An earlier count can't exceed a later one. Here 0 infos minus 1 would fall below zero, so it
  // throws instead of wrapping round.
  EXPECT_THROW(repeated.since(SeverityCounts{.infos = 1}), Fault);
}

// A read that straddles the bound is repeated as it went: the issues kept as issues, moved to
// the new place when they were about the place that asked, and those left out as counts.
TEST(RecordedIssues, RepeatAReadAcrossTheBoundAsItWent) {
  IssueReport report(true);
  // Stops one short of the bound, leaving a single free place for the read that follows.
  for (std::size_t i = 0; i + 1 < kMaxKeptIssues; ++i) report.push(issue_of(Severity::info));
  // The mark must be taken before the read raises anything, since issues_since returns only what
  // came after it.
  const IssueMark mark = issue_mark(report);
  // This error takes the last free place. The next error and the warning find the list full and
  // survive only as counts.
  report.push(new_issue(IssueCode::missing_file, Severity::error, "layers/a.json#texture"));
  report.push(new_issue(IssueCode::png_invalid, Severity::error, "textures/t.png"));
  report.push(issue_of(Severity::warning));
  const RecordedIssues read = issues_since(report, mark, "layers/a.json#texture");
  ASSERT_EQ(read.issues.size(), 1u);
  EXPECT_EQ(read.left_out, (SeverityCounts{.errors = 1, .warnings = 1}));

  IssueReport later(true);
  repeat_recorded_issues(later, read, "layers/b.json#texture");
  ASSERT_EQ(later.issues().size(), 1u);
  EXPECT_EQ(later.issues()[0].path, "layers/b.json#texture");
  EXPECT_EQ(later.left_out(), read.left_out);
  // One error comes from the repeated issue and one from the repeated counts, though the new
  // report has plenty of room.
  EXPECT_EQ(later.error_count(), 2u);
}

TEST(IssueList, AppendsUpToTheBoundAndKnowsOfLeftOutErrors) {
  IssueList first;
  // One place stays free, so the append below has to split the second list: its info fits and its
  // error does not.
  for (std::size_t i = 0; i + 1 < kMaxKeptIssues; ++i) first.add(issue_of(Severity::warning));
  IssueList second;
  second.add(issue_of(Severity::info));
  second.add(issue_of(Severity::error));
  second.left_out.add(Severity::warning);
  EXPECT_TRUE(second.has_errors());
  first.append(std::move(second));
  ASSERT_EQ(first.kept.size(), kMaxKeptIssues);
  EXPECT_EQ(first.kept.back().level, Severity::info);
  // The error is the one that no longer fitted, and the warning was already left out of the second
  // list. Append must add up both sources.
  EXPECT_EQ(first.left_out, (SeverityCounts{.errors = 1, .warnings = 1}));
  // The only error was left out: the list still holds errors.
  EXPECT_TRUE(first.has_errors());
  EXPECT_FALSE(IssueList{}.has_errors());
}

TEST(IssueLocation, PathTextsAndChildSteps) {
  // An empty pointer means the file itself, and its path text then has no "#".
  const IssueLocation root{"manifest.json", ""};
  EXPECT_EQ(path_text(root), "manifest.json");
  const IssueLocation format = child_location(root, "format");
  EXPECT_EQ(format.file_name, "manifest.json");
  EXPECT_EQ(format.pointer, "format");
  EXPECT_EQ(path_text(format), "manifest.json#format");
  EXPECT_EQ(child_location(format, "0").pointer, "format.0");
  // A number given to child_location becomes a dotted step, "slots.0", unlike the brackets that
  // element_location writes.
  const IssueLocation ramp =
      child_location(child_location(IssueLocation{"palettes.json", ""}, "slots"), 0);
  EXPECT_EQ(path_text(child_location(ramp, "ramp")), "palettes.json#slots.0.ramp");
  // Steps are used as they come, dots and all.
  EXPECT_EQ(path_text(child_location(root, "a.b")), "manifest.json#a.b");
}

TEST(IssueLocation, ElementsInBracketsAfterTheirMember) {
  const IssueLocation file{"materials/glow.json", ""};
  const IssueLocation hint = element_location(child_location(file, "toneHint"), 12);
  EXPECT_EQ(hint.file_name, "materials/glow.json");
  EXPECT_EQ(path_text(hint), "materials/glow.json#toneHint[12]");
  EXPECT_EQ(path_text(child_location(element_location(child_location(file, "slots"), 0), "ramp")),
            "materials/glow.json#slots[0].ramp");
  // Brackets follow each other without a dot; only a member step after them brings one, as in
  // "slots[0].ramp".
  EXPECT_EQ(path_text(element_location(element_location(child_location(file, "m"), 1), 0)),
            "materials/glow.json#m[1][0]");
  // Under the file itself the bracket stands alone.
  EXPECT_EQ(path_text(element_location(file, 3)), "materials/glow.json#[3]");
}

TEST(IssueDetails, SanitiseControlCodePointsOnlyInTexts) {
  // The text with a NUL needs its length spelled out, or it would end at "x". The cat emoji
  // contains the bytes 9f and 90, which are harmless as parts of a longer sequence, so a filter
  // that works byte by byte would fail that row.
  const struct {
    std::string text;
    std::string sanitised;
  } cases[] = {
      {"a\tb", "a?b"},
      {std::string("x\0y", 3), "x?y"},
      {"\x1f\x7f", "??"},
      {"\xc2\x85\xc2\x9f", "??"},                // U+0085, U+009F
      {"\xc2\xa0\xc3\xa9", "\xc2\xa0\xc3\xa9"},  // U+00A0 and U+00E9 stay
      {"\xf0\x9f\x90\xb1 cat", "\xf0\x9f\x90\xb1 cat"},
      {"\xff\xc3", "??"},  // not UTF-8: one "?" per byte
      {"\xe2\x82", "??"},  // truncated sequence
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sanitize_text(c.text), c.sanitised) << c.text;
    // The same text goes in as a detail, which shows that with_name_detail cleans it on the way in
    // and callers need not do so.
    const Issue issue =
        with_name_detail(new_issue(IssueCode::unknown_key, Severity::error, ""), "k\tey", c.text);
    ASSERT_EQ(issue.names.size(), 1u);
    EXPECT_EQ(issue.names[0].key, "k\tey");  // keys are the raiser's own words, kept verbatim
    EXPECT_EQ(issue.names[0].text, c.sanitised);
  }
}

TEST(IssueDetails, KeepInsertionOrderAndAnyFloat) {
  Issue issue = new_issue(IssueCode::texture_too_large, Severity::error, "textures/cape.png");
  issue = with_value_detail(std::move(issue), "width", 2048);
  issue = with_value_detail(std::move(issue), "height", 1024);
  issue = with_value_detail(std::move(issue), "limit", 1024);
  issue = with_value_detail(std::move(issue), "nan", kNaN);
  issue = with_value_detail(std::move(issue), "inf", -kInf);
  ASSERT_EQ(issue.values.size(), 5u);
  EXPECT_EQ(issue.values[0], (IssueValue{"width", 2048}));
  EXPECT_EQ(issue.values[1], (IssueValue{"height", 1024}));
  EXPECT_EQ(issue.values[2], (IssueValue{"limit", 1024}));
  // NaN is unequal to itself, so this value can't be checked with EXPECT_EQ as the others are.
  EXPECT_TRUE(std::isnan(issue.values[3].value));
  EXPECT_EQ(issue.values[4].value, -kInf);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
