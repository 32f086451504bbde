#pragma once
// The manifest's "params": named numbers that expressions read by name. A param is a bare number
// (its own minimum and maximum) or an object with "value" and optional "min" and "max".
//
//   context.params = read_manifest_params(context, manifest, IssueLocation{"manifest.json", ""});
//
// A param outside its own range is reported and kept; a bad name or value is reported and left
// out. More params than the limit are one issue, and every one is still read.
#include <vector>

#include "issues/issue_location.hpp"
#include "json/json_value.hpp"
#include "nameplate/format/load_context_fwd.hpp"
#include "nameplate/nameplate_param.hpp"

namespace brisklume {

std::vector<NameplateParam> read_manifest_params(NameplateLoadContext& context, JsonValue manifest,
                                                 const IssueLocation& location);

}  // namespace brisklume
