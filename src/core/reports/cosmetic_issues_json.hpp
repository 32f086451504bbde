#pragma once
// Why a parse ended the way it did: the asset's status, why it was skipped, the loose files of a
// legacy bundle and every issue the parse recorded, in its order.
//
//   const std::string text = write_cosmetic_issues_json(asset);
//   // {"status":"skipped","skip":{"format":2},"legacy":null,"issues":[]}
//
// Written for any status; it cannot fail.
#include <string>

#include "asset/cosmetic_asset.hpp"

namespace brisklume {

std::string write_cosmetic_issues_json(const CosmeticAsset& asset);

}  // namespace brisklume
