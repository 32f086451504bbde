#pragma once
// Why a parse ended the way it did: the asset's status, why it was skipped, the loose files of a
// legacy bundle and every issue the parse kept, in its order.
//
//   const std::string text = write_cosmetic_issues_json(asset);
//   // {"status":"skipped","skip":{"format":2},"legacy":null,"issues":[]}
//
// A parse that recorded more issues than a list keeps (kMaxKeptIssues) adds one last member,
// "issues_left_out", with the number left out by level (json/issues_json.hpp):
//   ...,"issues":[...],"issues_left_out":{"error":120000,"warning":0,"info":0}}
//
// Written for any status; it cannot fail.
#include <string>

#include "asset/cosmetic_asset.hpp"

namespace brisklume {

std::string write_cosmetic_issues_json(const CosmeticAsset& asset);

}  // namespace brisklume
