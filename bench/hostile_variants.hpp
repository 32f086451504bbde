#pragma once
// Small nameplate bundles whose variants once multiplied the bundle's own lists: each variant
// held a copy of the text candidates and of the parameter values, and re-resolved every literal
// colour of the bundle's text through a scan of the literal table. Each manifest stays under the
// JSON limit of 256 KiB and zips to tens of kilobytes.
//
//   const std::vector<testing::BundleFile> files = candidates_in_empty_variants();
//   const std::vector<std::uint8_t> zip = testing::bundle_files_zip(files);
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "support/nameplate_zip_builder.hpp"

namespace brisklume::bench {

// A short distinct id for each number: base 36, at least one character.
inline std::string short_id(std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string id;
  do {
    id.insert(id.begin(), kDigits[n % 36]);
    n /= 36;
  } while (n != 0);
  return id;
}

// `count` members "<id>":<value>, comma-separated, ids from short_id prefixed by `prefix`.
inline std::string id_members(std::size_t count, const std::string& prefix,
                              const std::string& value) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out += ",";
    out += "\"" + prefix + short_id(i) + "\":" + value;
  }
  return out;
}

// A nameplate of one palette slot "p" whose manifest holds `members` besides its header.
inline std::vector<testing::BundleFile> nameplate_with(const std::string& members) {
  std::string manifest =
      R"({"format":1,"kind":"nameplate","id":"h","requires":["nameplate"],"fps":1,"loop":1,)";
  manifest += members + "}";
  return {{"manifest.json", manifest},
          {"palettes.json", R"({"slots":[{"id":"p","ramp":["#102030"]}]})"}};
}

// Text "candidates" of 30,000 entries and 14,500 empty variants: read, and built.
inline std::vector<testing::BundleFile> candidates_in_empty_variants() {
  std::string candidates;
  for (std::size_t i = 0; i < 30000; ++i) candidates += i == 0 ? "\"p\"" : ",\"p\"";
  return nameplate_with(R"("text":{"candidates":[)" + candidates + R"(]},"variants":{)" +
                        id_members(14500, "", "{}") + "}");
}

// 15,500 parameters and 15,500 empty variants: refused for the parameter count, after the
// variants are read.
inline std::vector<testing::BundleFile> params_in_empty_variants() {
  return nameplate_with(R"("params":{)" + id_members(15500, "", "0") + R"(},"variants":{)" +
                        id_members(15500, "", "{}") + "}");
}

// 8,000 parameters and 7,000 variants that each set the last one: refused like the above.
inline std::vector<testing::BundleFile> params_set_by_every_variant() {
  const std::string last = short_id(7999);
  return nameplate_with(R"("params":{)" + id_members(8000, "", "0") + R"(},"variants":{)" +
                        id_members(7000, "", R"({"params":{")" + last + R"(":0}})") + "}");
}

// 17,000 distinct literal colours in the text's "candidates" and 5,180 variants with an empty
// "text" object, which take every candidate over from the bundle: read, and built.
inline std::vector<testing::BundleFile> literal_candidates_in_text_variants() {
  std::string candidates;
  char color[16];
  for (unsigned i = 0; i < 17000; ++i) {
    std::snprintf(color, sizeof color, "%s\"#%06x\"", i == 0 ? "" : ",", i * 977u);
    candidates += color;
  }
  return nameplate_with(R"("text":{"candidates":[)" + candidates + R"(]},"variants":{)" +
                        id_members(5180, "", R"({"text":{}})") + "}");
}

}  // namespace brisklume::bench
