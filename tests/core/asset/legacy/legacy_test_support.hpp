/*
 * Turns name and text pairs into NamedFile records holding bytes, and reads the text of one
 * record, or the names of a conversion's files, back as strings.
 */
#pragma once
// Files of legacy bundles for the conversion tests, and the pieces of a conversion.
#include <string>
#include <vector>

#include "asset/legacy/legacy_emote.hpp"
#include "asset/legacy/legacy_files.hpp"
#include "asset/legacy/legacy_pet.hpp"
#include "core/asset/asset_test_support.hpp"

namespace brisklume::testing {

inline std::vector<NamedFile> named(const BundleFiles& files) {
  std::vector<NamedFile> out;
  for (const auto& [name, text] : files) {
    out.push_back(NamedFile{.name = name, .bytes = {text.begin(), text.end()}});
  }
  return out;
}

inline std::string text_of(const NamedFile& file) {
  return std::string(file.bytes.begin(), file.bytes.end());
}

// Keeps the order of the files and repeated names, so comparing the result with a list checks
// both.
inline std::vector<std::string> names_of(const LegacyConversion& conversion) {
  std::vector<std::string> names;
  for (const NamedFile& file : conversion.files) names.push_back(file.name);
  return names;
}

}  // namespace brisklume::testing
