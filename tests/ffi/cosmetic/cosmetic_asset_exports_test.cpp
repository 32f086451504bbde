// The cosmetic asset C functions, called as a host calls them: parse a bundle into a handle, ask
// it for its textures, sounds and effect textures, and free it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "brisklume/brisklume.h"
#include "common/thread_buffers.hpp"
#include "core/asset/asset_test_support.hpp"
#include "cosmetic/cosmetic_asset_handle.hpp"
#include "ffi/cosmetic_asset_fixture.hpp"

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

using Names = std::vector<std::string>;

// Each texture has its own size, 16, 32 and 128 bytes as RGBA, so a lookup that mixes up indices
// gives a visibly wrong result.
BundleFiles three_textures() {
  return {{"manifest.json", testing::manifest("effect", R"("textures":["a","b","c"])")},
          {"textures/a.png", rgba_png(2, 2)},
          {"textures/b.png", rgba_png(4, 2)},
          {"textures/c.png", rgba_png(8, 4)}};
}

// The names go into the manifest as they are, so the argument must be a whole JSON array, brackets
// and quotes included.
BundleFiles requiring(std::string_view names) {
  return {{"manifest.json", testing::manifest("effect", R"("requires":)" + std::string(names))}};
}

// The capability names a skipped record keeps, "(format N)" for a newer manifest format.
Names missing_capabilities(const CosmeticAsset& asset) {
  // A marker instead of an empty list, so that a record that was not skipped can't be mistaken for
  // one skipped with no names.
  if (!asset.skip_reason) return {"(not skipped)"};
  if (const auto* format = std::get_if<UnsupportedFormat>(&*asset.skip_reason)) {
    return {"(format " + std::to_string(format->format) + ")"};
  }
  // std::get throws if the reason holds neither of the two kinds handled here, which fails the
  // test instead of giving a misleading list.
  return std::get<MissingCapabilities>(*asset.skip_reason).names;
}

TEST(CosmeticParse, RefusesBadArgumentsInOrderWithNoHandle) {
  const std::string bundle = "PK";
  const struct {
    const char* label;
    const std::uint8_t* bundle;
    std::uint32_t bundle_len;
    std::uint32_t mode;
    const std::uint8_t* capabilities;
    std::uint32_t capabilities_len;
    const char* message;
  } cases[] = {
      {"mode 2", text_ptr(bundle), 2, 2, nullptr, 0, "no mode 2"},
      {"largest mode", text_ptr(bundle), 2, 4294967295u, nullptr, 0, "no mode 4294967295"},
      {"null capabilities", text_ptr(bundle), 2, 0, nullptr, 3,
       "capabilities is null with a length of 3"},
      {"capabilities not utf-8", text_ptr(bundle), 2, 0, text_ptr("a\xC3"), 2,
       "capabilities are not utf-8"},
      {"null bundle", nullptr, 5, 0, nullptr, 0, "bundle is null with a length of 5"},
      // Capabilities first, then the bundle, then the mode.
      {"capabilities before bundle", nullptr, 5, 9, nullptr, 3,
       "capabilities is null with a length of 3"},
      {"bundle before mode", nullptr, 5, 9, nullptr, 0, "bundle is null with a length of 5"},
  };
  // The last two cases carry several faults at once, and the message shows which check came first.
  // The largest mode must be printed as an unsigned number, not as -1.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(cosmetic_parse(c.bundle, c.bundle_len, c.mode, c.capabilities, c.capabilities_len, 0),
              nullptr);
    EXPECT_EQ(last_error(), c.message);
  }
}

// Only the line feed separates names. A carriage return or a space stays part of the name, and
// order and duplicates are kept, so "a\na" gives two entries.
TEST(SplitCapabilityText, DropsEmptyLinesAndKeepsTheRestAsWritten) {
  const struct {
    const char* text;
    Names names;
  } cases[] = {
      {"a\n\nb\n", {"a", "b"}},         {"a\r\n", {"a\r"}},   {"", {}}, {"\n\n", {}},
      {" b \na\nb", {" b ", "a", "b"}}, {"a\na", {"a", "a"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(split_capability_text(c.text), c.names);
  }
}

// An absent list and an empty one differ: without a list the default applies and palettes are
// supported, while an empty text supports nothing and the same requirement is skipped. Names must
// match exactly, so "controllers\r" does not satisfy "controllers". The missing names leave out
// what is supported: with only effects given, sounds and palettes remain.
TEST(CosmeticParse, CapabilityTextDecidesWhatIsSkipped) {
  const std::string empty;
  const struct {
    const char* label;
    std::optional<std::string> capabilities;
    const char* requires_names;
    AssetStatus status;
    Names missing;
  } cases[] = {
      // The default list names palettes and reactions but not the cosmetic features.
      {"default lacks controllers",
       std::nullopt,
       R"(["controllers"])",
       AssetStatus::skipped,
       {"controllers"}},
      {"default has palettes",
       std::nullopt,
       R"(["palettes","reactions"])",
       AssetStatus::asset,
       {"(not skipped)"}},
      {"empty text replaces the default",
       empty,
       R"(["palettes"])",
       AssetStatus::skipped,
       {"palettes"}},
      {"empty text, nothing required", empty, "[]", AssetStatus::asset, {"(not skipped)"}},
      {"given list",
       "sounds\n\ncontrollers\n",
       R"(["controllers","sounds"])",
       AssetStatus::asset,
       {"(not skipped)"}},
      {"carriage return stays in the name",
       "controllers\r\n",
       R"(["controllers"])",
       AssetStatus::skipped,
       {"controllers"}},
      {"missing names in requires order",
       "effects",
       R"(["sounds","effects","palettes"])",
       AssetStatus::skipped,
       {"sounds", "palettes"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Parsed parsed(requiring(c.requires_names), 0, c.capabilities);
    // The lines below read the record through this handle, so a failed parse has to stop the test
    // here; the thread's error says why it failed.
    ASSERT_NE(parsed.handle(), nullptr) << last_error();
    EXPECT_EQ(cosmetic_asset_status(parsed.handle()), static_cast<std::uint32_t>(c.status));
    EXPECT_EQ(missing_capabilities(parsed.record()), c.missing);
  }
}

// Each status keeps what the host may still ask about, and only asset and draft hold a bundle.
TEST(CosmeticParse, EachStatusKeepsItsPartOfTheResult) {
  // The manifest names a texture that has no file. The same input is used in both modes: mode 0
  // makes it invalid without a bundle, and mode 1 a draft that keeps both the bundle and its
  // issues.
  const BundleFiles missing_texture = {
      {"manifest.json", testing::manifest("effect", R"("textures":["gone"])")}};
  const struct {
    const char* label;
    BundleFiles files;
    std::uint32_t mode;
    AssetStatus status;
    bool bundle;
    bool issues;
    Names legacy_files;
  } cases[] = {
      {"asset", three_textures(), 0, AssetStatus::asset, true, false, {}},
      {"draft in mode 1", missing_texture, 1, AssetStatus::draft, true, true, {}},
      {"invalid in mode 0", missing_texture, 0, AssetStatus::invalid, false, true, {}},
      {"skipped",
       {{"manifest.json", R"({"format":2})"}},
       1,
       AssetStatus::skipped,
       false,
       false,
       {}},
      {"legacy",
       {{"notes.txt", "hello"}, {"hat.png", rgba_png(1, 1)}},
       1,
       AssetStatus::legacy,
       false,
       false,
       {"hat.png", "notes.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The identity is given by the caller and must come back unchanged in the bundle. It uses the
    // upper 32 bits too, so a cut to 32 bits would show.
    const Parsed parsed(c.files, c.mode, std::nullopt, 0x1234'5678'9ABC'DEF0u);
    ASSERT_NE(parsed.handle(), nullptr) << last_error();
    const CosmeticAsset& record = parsed.record();
    EXPECT_EQ(cosmetic_asset_status(parsed.handle()), static_cast<std::uint32_t>(c.status));
    EXPECT_EQ(record.bundle != nullptr, c.bundle);
    EXPECT_EQ(!record.issues.kept.empty(), c.issues);
    EXPECT_EQ(missing_capabilities(record),
              c.status == AssetStatus::skipped ? Names{"(format 2)"} : Names{"(not skipped)"});
    // A sorted copy is compared, so the test does not depend on the order in which the record
    // lists the files.
    Names legacy = record.legacy_files;
    std::sort(legacy.begin(), legacy.end());
    EXPECT_EQ(legacy, c.legacy_files);
    // Asset and draft are the cases that reach this; the other statuses have no bundle to carry an
    // identity.
    if (record.bundle) {
      EXPECT_EQ(record.bundle->identity, 0x1234'5678'9ABC'DEF0u);
    }
  }
}

// Returns a non-void type, so it can't use a fatal ASSERT. A missing name marks the test as
// failed, and the test goes on with an empty string.
std::string file_of(const BundleFiles& files, const std::string& name) {
  for (const auto& [file, data] : files) {
    if (file == name) return data;
  }
  ADD_FAILURE() << "no file " << name;
  return {};
}

// Fills the info arrays before a call, so that a refused lookup can be seen to leave them as they
// were.
constexpr std::uint32_t kUntouched = 0xDEADBEEFu;

// The three bundles reach their statuses in different ways: no manifest at all is legacy, broken
// JSON is invalid, and a capability outside the default list is skipped.
TEST(CosmeticAssetLookups, AHandleWithoutABundleRefusesEveryLookupWithItsStatus) {
  const struct {
    const char* status;
    BundleFiles files;
    std::uint32_t mode;
  } cases[] = {
      {"legacy", {{"notes.txt", "hello"}}, 1},
      {"invalid", {{"manifest.json", "{"}}, 0},
      {"skipped", requiring(R"(["controllers"])"), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const Parsed parsed(c.files, c.mode, std::nullopt);
    ASSERT_NE(parsed.handle(), nullptr);
    const std::string message = std::string("the bundle did not load: it is ") + c.status;
    std::uint32_t info[3] = {kUntouched, kUntouched, kUntouched};
    std::uint8_t out[4] = {7, 7, 7, 7};
    const BrisklumeCosmeticAsset* handle = parsed.handle();
    // The lookups are wrapped so that each one goes through the same checks. They share info and
    // out, which are inspected once after the loop, since a write by one of them would still be
    // there.
    const std::function<std::int32_t()> calls[] = {
        [&] { return cosmetic_texture_count(handle); },
        [&] { return cosmetic_texture_info(handle, 0, info); },
        [&] { return cosmetic_sound_count(handle); },
        [&] { return cosmetic_sound(handle, 0, out, 4); },
        [&] { return cosmetic_effect_texture_count(handle); },
        [&] { return cosmetic_effect_texture_info(handle, 0, info); },
        [&] { return cosmetic_effect_texture(handle, 0, out, 4); },
    };
    for (const auto& call : calls) {
      // Without this, the message left by the previous call would satisfy the comparison even if
      // the current call set none.
      thread_error_buffer().text.clear();
      EXPECT_EQ(call(), -1);
      EXPECT_EQ(last_error(), message);
    }
    EXPECT_EQ(info[0], kUntouched);
    EXPECT_EQ(out[0], 7);
  }
}

TEST(CosmeticTextures, InfoGivesTheSidesTheIndexedFlagAndTheResolvedSize) {
  const BundleFiles item = testing::full_bundle_files("item");
  const Parsed scarf(item, 0, kItemCapabilities);
  const Parsed three(three_textures(), 0, std::nullopt);
  ASSERT_EQ(cosmetic_asset_status(scarf.handle()), 0u) << last_error();
  EXPECT_EQ(cosmetic_texture_count(scarf.handle()), 1);
  EXPECT_EQ(cosmetic_texture_count(three.handle()), 3);

  const struct {
    const char* label;
    // Held by reference: scarf and three are declared before the table and so outlive it, and
    // their handles are used by several cases.
    const Parsed& parsed;
    std::uint32_t index;
    std::int32_t result;
    std::array<std::uint32_t, 3> info;
    const char* message;
  } cases[] = {
      {"indexed scarf", scarf, 0, 4 * 32 * 16, {32, 16, 1}, ""},
      {"first of three", three, 0, 4 * 2 * 2, {2, 2, 0}, ""},
      {"last of three", three, 2, 4 * 8 * 4, {8, 4, 0}, ""},
      {"texture 3 of 3",
       three,
       3,
       -1,
       {kUntouched, kUntouched, kUntouched},
       "no texture 3, the bundle has 3"},
      {"texture 1 of 1",
       scarf,
       1,
       -1,
       {kUntouched, kUntouched, kUntouched},
       "no texture 1, the bundle has 1"},
      {"largest index",
       three,
       4294967295u,
       -1,
       {kUntouched, kUntouched, kUntouched},
       "no texture 4294967295, the bundle has 3"},
  };
  // The size is that of the resolved RGBA pixels, four bytes each, even for an indexed texture:
  // the 32 by 16 scarf gives 4 * 32 * 16 = 2048. The third info value tells the two kinds apart.
  // Valid indices end at the count minus one, so index 3 of three is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::array<std::uint32_t, 3> info = {kUntouched, kUntouched, kUntouched};
    EXPECT_EQ(cosmetic_texture_info(c.parsed.handle(), c.index, info.data()), c.result);
    EXPECT_EQ(info, c.info);
    // Checked for failures only: a success leaves an earlier error in place, so the text says
    // nothing about a call that worked.
    if (c.result < 0) {
      EXPECT_EQ(last_error(), c.message);
    }
    // The info array is optional; the size comes back without it.
    EXPECT_EQ(cosmetic_texture_info(c.parsed.handle(), c.index, nullptr), c.result);
  }
}

TEST(CosmeticSounds, CopyTheStoredFileOrGiveItsLength) {
  const BundleFiles item = testing::full_bundle_files("item");
  const std::string jingle = file_of(item, "sounds/jingle.ogg");
  const auto length = static_cast<std::int32_t>(jingle.size());
  const Parsed scarf(item, 0, kItemCapabilities);
  const BrisklumeCosmeticAsset* handle = scarf.handle();
  // jingle has a file; chime names a vanilla sound and has none.
  ASSERT_EQ(cosmetic_sound_count(handle), 2);

  // The first of the two calls a host makes: a null buffer gives the length, and the host then
  // allocates that much and calls again.
  EXPECT_EQ(cosmetic_sound(handle, 0, nullptr, 0), length);

  std::vector<std::uint8_t> exact(jingle.size(), 0);
  EXPECT_EQ(cosmetic_sound(handle, 0, exact.data(), static_cast<std::uint32_t>(exact.size())),
            length);
  EXPECT_EQ(std::string(exact.begin(), exact.end()), jingle);

  // One byte too few must copy nothing, not a cut-off file. The zeros checked below prove that no
  // part of the sound was written.
  std::vector<std::uint8_t> short_by_one(jingle.size() - 1, 0);
  EXPECT_EQ(cosmetic_sound(handle, 0, short_by_one.data(),
                           static_cast<std::uint32_t>(short_by_one.size())),
            -1);
  EXPECT_EQ(last_error(), "out holds " + std::to_string(length - 1) + " bytes, the file needs " +
                              std::to_string(length));
  EXPECT_TRUE(std::all_of(short_by_one.begin(), short_by_one.end(),
                          [](std::uint8_t byte) { return byte == 0; }));

  // A sound without a file is a valid index with 0 bytes, so 0 is not a failure. Index 2 is past
  // the end and gives -1 with a message.
  EXPECT_EQ(cosmetic_sound(handle, 1, nullptr, 0), 0);
  EXPECT_EQ(cosmetic_sound(handle, 2, exact.data(), 1), -1);
  EXPECT_EQ(last_error(), "no sound 2, the bundle has 2");
}

TEST(CosmeticEffectTextures, GiveThePixelsExactlyAsStored) {
  const Parsed scarf(testing::full_bundle_files("item"), 0, kItemCapabilities);
  const BrisklumeCosmeticAsset* handle = scarf.handle();
  // Borrowed from the record that scarf holds, so it is valid only while scarf lives. The pixels
  // the C functions give are compared with it directly.
  const std::vector<EffectTexture>& stored = scarf.record().bundle->effect_textures;
  // The snowflake particle, then the frost trail.
  ASSERT_EQ(stored.size(), 2u);
  ASSERT_EQ(cosmetic_effect_texture_count(handle), 2);

  for (std::uint32_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(stored[i].path);
    const std::vector<std::uint8_t>& pixels = *stored[i].pixels;
    // Also protects the call further down that passes the size minus one: with no pixels that
    // would wrap around to a huge capacity.
    ASSERT_FALSE(pixels.empty());
    const auto length = static_cast<std::int32_t>(pixels.size());
    std::array<std::uint32_t, 3> info = {kUntouched, kUntouched, kUntouched};
    EXPECT_EQ(cosmetic_effect_texture_info(handle, i, info.data()), length);
    // The third value is 0 for both effect textures, unlike the 1 of the indexed scarf texture.
    EXPECT_EQ(info, (std::array<std::uint32_t, 3>{stored[i].width, stored[i].height, 0}));
    // Multiplied in 64 bits, so large sides can't wrap and match the byte count by accident.
    EXPECT_EQ(std::uint64_t{4} * stored[i].width * stored[i].height, pixels.size());

    EXPECT_EQ(cosmetic_effect_texture(handle, i, nullptr, 0), length);
    // Three spare bytes with a filler show that the copy stops at the end of the pixels and that
    // the result is the length copied, not the capacity.
    std::vector<std::uint8_t> out(pixels.size() + 3, 0xAA);
    EXPECT_EQ(
        cosmetic_effect_texture(handle, i, out.data(), static_cast<std::uint32_t>(out.size())),
        length);
    EXPECT_TRUE(std::equal(pixels.begin(), pixels.end(), out.begin()));
    EXPECT_EQ(out.back(), 0xAA);

    EXPECT_EQ(cosmetic_effect_texture(handle, i, out.data(), pixels.size() - 1), -1);
    EXPECT_EQ(last_error(), "rgba_out holds " + std::to_string(length - 1) +
                                " bytes, the file needs " + std::to_string(length));
  }
  std::uint32_t info[3] = {kUntouched, kUntouched, kUntouched};
  // Two textures are stored, so 2 is the first index out of range. Both the info and the pixel
  // call name the index they were given.
  EXPECT_EQ(cosmetic_effect_texture_info(handle, 2, info), -1);
  EXPECT_EQ(last_error(), "no effect texture 2, the bundle has 2");
  EXPECT_EQ(info[0], kUntouched);
  EXPECT_EQ(cosmetic_effect_texture(handle, 5, nullptr, 0), -1);
  EXPECT_EQ(last_error(), "no effect texture 5, the bundle has 2");
}

TEST(CosmeticAssetFree, ReleasesOneReferenceAndLeavesTheBundleToItsOtherHolders) {
  // Freeing a null handle is allowed and does nothing, so a host can free the result of a failed
  // parse.
  cosmetic_asset_free(nullptr);

  const std::vector<std::uint8_t> archive = testing::zip_of(three_textures());
  // Called directly, because this test gives up the references itself, one call at a time.
  BrisklumeCosmeticAsset* handle =
      cosmetic_parse(archive.data(), static_cast<std::uint32_t>(archive.size()), 0, nullptr, 0, 0);
  ASSERT_NE(handle, nullptr);
  // A second holder of the record, and one of the bundle alone (as an installing renderer).
  retain_cosmetic_asset(*asset_of(handle));
  // A shared reference to the bundle alone. It does not keep the record alive, so the checks at
  // the end still work after the handle is gone.
  const SharedCosmeticBundle bundle = asset_of(handle)->bundle;

  // The record has two references at this point, one from the parse and one from the retain above,
  // so this call leaves one.
  cosmetic_asset_free(handle);
  EXPECT_EQ(cosmetic_texture_count(handle), 3);  // the second reference keeps the record
  // Gives up the last reference. The handle must not be used after this line, which is why the
  // checks below go through bundle.
  cosmetic_asset_free(handle);
  // The record is gone (AddressSanitizer would see a use); the bundle is not.
  ASSERT_EQ(bundle->textures.size(), 3u);
  EXPECT_EQ(bundle->textures[2].width, 8u);
}

// Any number of threads may read one handle; each sees only its own failures. Run under
// ThreadSanitizer too.
TEST(CosmeticAssetThreads, FourThreadsReadOneHandle) {
  const BundleFiles item = testing::full_bundle_files("item");
  const Parsed scarf(item, 0, kItemCapabilities);
  const BrisklumeCosmeticAsset* handle = scarf.handle();
  const std::string jingle = file_of(item, "sounds/jingle.ogg");
  // Index 1 is the frost trail. The size is read before the threads start, so each can allocate
  // its own buffer of exactly that many bytes.
  const auto trail_bytes =
      static_cast<std::uint32_t>(scarf.record().bundle->effect_textures.at(1).pixels->size());

  // Sized in full before the threads start and never resized, so each thread can hold a reference
  // to its own element and write it without a lock.
  std::vector<std::string> failures(4);
  std::vector<std::thread> threads;
  for (std::uint32_t t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      std::string& failure = failures[t];
      std::vector<std::uint8_t> sound(jingle.size());
      std::vector<std::uint8_t> rgba(trail_bytes);
      // Stops at the first failure, so the text keeps the round where things first went wrong.
      for (int round = 0; round < 50 && failure.empty(); ++round) {
        std::uint32_t info[3] = {};
        // Each thread copies into its own buffers, so the handle is the only thing they share. The
        // 2048 is the scarf texture's 4 * 32 * 16.
        const bool good =
            cosmetic_asset_status(handle) == 0 && cosmetic_texture_count(handle) == 1 &&
            cosmetic_texture_info(handle, 0, info) == 2048 && info[0] == 32 &&
            cosmetic_sound(handle, 0, sound.data(), static_cast<std::uint32_t>(sound.size())) ==
                static_cast<std::int32_t>(jingle.size()) &&
            std::string(sound.begin(), sound.end()) == jingle &&
            cosmetic_effect_texture(handle, 1, rgba.data(), trail_bytes) ==
                static_cast<std::int32_t>(trail_bytes);
        // A failure names this thread's index, and no other thread's call replaces it.
        const std::int32_t refused = cosmetic_sound(handle, 10 + t, nullptr, 0);
        // The index differs per thread: thread 3 asks for sound 13 and must read "no sound 13, the
        // bundle has 2". An error buffer shared between threads would sooner or later show another
        // number.
        const std::string expected = "no sound " + std::to_string(10 + t) + ", the bundle has 2";
        if (!good || refused != -1 || last_error() != expected) {
          failure = "round " + std::to_string(round) + ": " + last_error();
        }
      }
    });
  }
  // The failures are read only after all threads have ended. Joining also keeps the locals they
  // captured by reference, and the handle, alive long enough.
  for (std::thread& thread : threads) thread.join();
  for (std::uint32_t t = 0; t < 4; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
