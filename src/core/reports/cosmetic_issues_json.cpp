/*
 * Writes a parse result as one JSON object with its members in a fixed order: status, skip,
 * legacy, then the issue members. The skip and legacy members are present even when they do not
 * apply, as null, so a reader can tell "not skipped" from a missing member.
 */
#include "reports/cosmetic_issues_json.hpp"

#include <cstdint>
#include <limits>
#include <variant>

#include "json/issues_json.hpp"
#include "json/json_writer.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

void write_skip(JsonWriter& out, const std::optional<SkipReason>& skip) {
  if (!skip) {
    out.write_null_member("skip");
    return;
  }
  out.write_object_member("skip", [&skip](JsonWriter& members) {
    if (const auto* format = std::get_if<UnsupportedFormat>(&*skip)) {
      members.write_int_member("format", saturate_cast<std::int64_t>(format->format));
      return;
    }
    members.write_array_member("requires", [&skip](JsonArrayWriter& list) {
      // std::get throws when the variant holds another alternative, so a new kind of SkipReason
      // needs its own branch above.
      for (const std::string& name : std::get<MissingCapabilities>(*skip).names) {
        list.write_string(name);
      }
    });
  });
}

}  // namespace

std::string write_cosmetic_issues_json(const CosmeticAsset& asset) {
  std::string text;
  write_json_object(text, [&asset](JsonWriter& out) {
    out.write_string_member("status", asset_status_name(asset.status));
    write_skip(out, asset.skip_reason);
    if (asset.status == AssetStatus::legacy) {
      out.write_object_member("legacy", [&asset](JsonWriter& members) {
        members.write_array_member("files", [&asset](JsonArrayWriter& list) {
          for (const std::string& name : asset.legacy_files) list.write_string(name);
        });
      });
    } else {
      // The status decides here, whatever legacy_files holds.
      out.write_null_member("legacy");
    }
    write_issue_list_members(out, asset.issues);
  });
  return text;
}

}  // namespace brisklume
