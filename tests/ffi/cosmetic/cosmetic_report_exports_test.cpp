// The report C functions as a host calls them: the text through cosmetic_text, the failures
// through cosmetic_error, and the thread's text left alone by a failure.
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "brisklume/brisklume.h"
#include "ffi/cosmetic_asset_fixture.hpp"
#include "reports/bundle_meta_json.hpp"
#include "reports/cosmetic_analysis_json.hpp"
#include "reports/cosmetic_constants_json.hpp"
#include "reports/cosmetic_issues_json.hpp"

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

// The text a successful call left, read as a host reads it.
std::string text_of(std::int32_t length) {
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
  // The check below must then leave by itself: a negative length cast to size_t would ask for a
  // huge string.
  EXPECT_GE(length, 0) << last_error();
  if (length < 0) return {};
  return {reinterpret_cast<const char*>(cosmetic_text()), static_cast<std::size_t>(length)};
}

TEST(CosmeticReports, ReturnTheReportsOfALoadedBundle) {
  // The identity is the largest 64-bit value. A double can't hold it exactly, so the report has to
  // carry its digits as a JSON string, which the find below looks for.
  const Parsed item(testing::full_bundle_files("item"), 1, kItemCapabilities,
                    18446744073709551615u);
  const CosmeticBundle& bundle = *item.record().bundle;
  EXPECT_EQ(text_of(cosmetic_asset_meta_json(item.handle())), write_bundle_meta_json(bundle));
  EXPECT_NE(
      text_of(cosmetic_asset_meta_json(item.handle())).find(R"("identity":"18446744073709551615")"),
      std::string::npos);
  EXPECT_EQ(text_of(cosmetic_asset_analyze_json(item.handle())),
            write_cosmetic_analysis_json(bundle));
  // The issues come from the whole record and not from the bundle, so this report also works for
  // an asset that has no bundle.
  EXPECT_EQ(text_of(cosmetic_asset_issues_json(item.handle())),
            write_cosmetic_issues_json(item.record()));
  EXPECT_EQ(text_of(cosmetic_constants_json()), write_cosmetic_constants_json());
}

TEST(CosmeticReports, AnAssetWithoutBundleStillExplainsItself) {
  const Parsed skipped({{"manifest.json", testing::manifest("effect", R"("format":2)")}}, 0,
                       std::nullopt);
  const Parsed legacy({{"notes.txt", "hello"}, {"skin.png", rgba_png(2, 2)}}, 0, std::nullopt);
  // Without a manifest.json the files parse as legacy, not as an error. The messages and the file
  // list below depend on that status.
  ASSERT_EQ(legacy.record().status, AssetStatus::legacy);
  const struct {
    const char* label;
    // Parsed can't be copied, so the table refers to the two assets above.
    const Parsed& asset;
    const char* message;
    std::string_view issues;
  } cases[] = {
      {"skipped", skipped, "the bundle did not load: it is skipped",
       R"({"status":"skipped","skip":{"format":2},"legacy":null,"issues":[]})"},
      {"legacy", legacy, "the bundle did not load: it is legacy",
       R"({"status":"legacy","skip":null,"legacy":{"files":["notes.txt","skin.png"]},)"
       R"("issues":[]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A success first puts known text in the thread's buffer, so that the failures that follow
    // have something to spoil. The 11 characters compared are the opening of the constants report.
    ASSERT_EQ(text_of(cosmetic_constants_json()).substr(0, 11), R"({"limits":{)");
    EXPECT_EQ(cosmetic_asset_meta_json(c.asset.handle()), -1);
    EXPECT_EQ(last_error(), c.message);
    EXPECT_EQ(cosmetic_asset_analyze_json(c.asset.handle()), -1);
    EXPECT_EQ(last_error(), c.message);
    // The failures left the earlier text.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(cosmetic_text()), 11),
              R"({"limits":{)");
    // Unlike the two calls above, this one succeeds without a bundle and replaces the constants
    // text.
    EXPECT_EQ(text_of(cosmetic_asset_issues_json(c.asset.handle())), c.issues);
  }
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
