// The slot-loading C functions, called on a renderer as a host calls them: the order of their
// checks and messages, a refused call leaving the scene as it was, the cape's texture sheet and
// the second slot of an emote.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "brisklume/brisklume.h"
#include "core/asset/asset_test_support.hpp"
#include "cosmetic/cosmetic_asset_handle.hpp"
#include "renderer/renderer_handle.hpp"
#include "scene/record/scene_slots.hpp"

namespace brisklume::ffi {
namespace BRISKLUME_TEST_FILE {

using testing::BundleFiles;

// The bytes carry no terminator of their own, so each call passes the length beside them. The
// pointer is good only while the text it views is alive.
const std::uint8_t* bytes_of(std::string_view text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

std::uint32_t length_of(std::string_view text) {
  return static_cast<std::uint32_t>(text.size());
}

// A handle record made in the test, as cosmetic_parse would make it for this bundle.
std::unique_ptr<CosmeticAsset> asset_record(SharedCosmeticBundle bundle,
                                            AssetStatus status = AssetStatus::asset) {
  // The bundle is moved in, so the record adds no reference of its own making. The use counts
  // checked below depend on that.
  auto record = std::make_unique<CosmeticAsset>();
  record->bundle = std::move(bundle);
  record->status = status;
  return record;
}

// This is a view of the record and takes no ownership: the record must stay alive for as long as a
// call uses the handle.
const BrisklumeCosmeticAsset* handle(const std::unique_ptr<CosmeticAsset>& record) {
  return reinterpret_cast<const BrisklumeCosmeticAsset*>(record.get());
}

// An emote whose model hangs a halo on the player's head, or an item with a hat, both animated.
SharedCosmeticBundle bundle_of_kind(const std::string& kind, const std::string& id) {
  // The bone and the animation both use the name `halo`, and the identifier given to the geometry,
  // `geometry.model`, is what the later tests look for in a slot.
  const std::string bone = R"({"name":"halo","parent":"head","pivot":[0,0,0],)"
                           R"("cubes":[{"origin":[0,0,0],"size":[1,1,1],"uv":[0,0]}]})";
  const BundleFiles files = {
      {"manifest.json", R"({"format":1,"kind":")" + kind + R"(","id":")" + id +
                            R"(","geometry":"model","animations":["wave"]})"},
      {"models/model.geo.json", testing::geometry(bone, "geometry.model")},
      {"animations/wave.animation.json",
       R"({"format_version":"1.8.0","animations":{"wave":{"loop":true,)"
       R"("bones":{"halo":{"rotation":[0,10,0]}}}}})"},
  };
  const BundleParseResult result = testing::parse_bundle(files, true);
  if (const auto* asset = std::get_if<ParsedAsset>(&result)) return asset->bundle;
  // A function that returns a value cannot use the fatal assertions. It records the failure and
  // returns an empty bundle, so that callers can still dereference the result.
  ADD_FAILURE() << "the test bundle did not load";
  return std::make_shared<CosmeticBundle>();
}

// The emote with more per-wearer variables than a record holds.
SharedCosmeticBundle over_the_variable_limit() {
  // The names go into a copy, so the bundle that was parsed stays as it was.
  auto over = std::make_shared<CosmeticBundle>(*bundle_of_kind("emote", "over"));
  // The limit is 64, so 65 distinct names, x0 to x64, go over it by exactly one.
  for (int v = 0; v < 65; ++v) {
    over->molang.intern(MolangNameTable::kVariables, "x" + std::to_string(v));
  }
  return over;
}

class RendererLoad : public ::testing::Test {
 protected:
  // The handle points at the fixture's own scene, so the tests can call the C functions and then
  // read the effect straight from the fields.
  BrisklumeRenderer* renderer() { return renderer_of(&scene_); }
  const std::string& error() const { return scene_.error_text; }

  // The slot's part model identifier, "" when it holds none or does not exist.
  std::string model_in(std::size_t slot) const {
    // The bound is checked first, since many tests ask about slots that a refused call must not
    // have created.
    if (slot >= scene_.slots.size() || !scene_.slots[slot].part_model) return "";
    return scene_.slots[slot].part_model->identifier;
  }

  Scene scene_;
};

TEST_F(RendererLoad, AssetChecksTheHandleThenTheSlotThenTheBundle) {
  const auto emote = asset_record(bundle_of_kind("emote", "wave"));
  const auto skipped = asset_record(nullptr, AssetStatus::skipped);
  // Most rows break more than one argument, and the message shows which check came first. The
  // out-of-range slots differ, so `no slot 256` and `no slot 400` tell the first slot from the
  // second. Rows for the plain load leave the second slot at -1, which that call does not take.
  const struct {
    const char* label;
    bool emote_call;
    std::uint32_t slot;
    std::int32_t second;
    const BrisklumeCosmeticAsset* asset;
    const char* message;
  } cases[] = {
      {"null handle before slot 300", false, 300, -1, nullptr, "the asset handle is null"},
      {"slot 300", false, 300, -1, handle(emote), "no slot 300, the last is 255"},
      {"skipped", false, 1, -1, handle(skipped), "the bundle did not load: it is skipped"},
      {"emote null handle", true, 300, 400, nullptr, "the asset handle is null"},
      {"emote first slot", true, 256, 400, handle(emote), "no slot 256, the last is 255"},
      {"emote second slot", true, 1, 256, handle(emote), "no slot 256, the last is 255"},
      {"emote second slot before bundle", true, 1, 400, handle(skipped),
       "no slot 400, the last is 255"},
      {"emote skipped", true, 1, 2, handle(skipped), "the bundle did not load: it is skipped"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::int32_t status = c.emote_call
                                    ? renderer_load_emote(renderer(), c.slot, c.second, c.asset)
                                    : renderer_load_asset(renderer(), c.slot, c.asset);
    EXPECT_EQ(status, BRISKLUME_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(error(), c.message);
    // Some rows name a valid slot and fail only on the bundle. The list stays empty even then, so
    // slots are not grown until every check has passed.
    EXPECT_TRUE(scene_.slots.empty());
    EXPECT_EQ(scene_.layout_stamp, 0u);
  }
}

TEST_F(RendererLoad, APlanOverTheLimitsLeavesTheSlotAndTheHandleOutlivesNothing) {
  auto kept = asset_record(bundle_of_kind("item", "hat"));
  ASSERT_EQ(renderer_load_asset(renderer(), 3, handle(kept)), 0);
  // This copy keeps the bundle comparable after the record is gone, and it counts as one
  // reference.
  const SharedCosmeticBundle installed = kept->bundle;
  kept.reset();  // the host frees its handle: the slot holds the bundle on its own
  EXPECT_EQ(scene_.slots.at(3).asset->shared_bundle, installed);
  // The two references are the slot's and the local copy above. A third would mean that something
  // still held on to the freed handle.
  EXPECT_EQ(installed.use_count(), 2);

  const auto over = asset_record(over_the_variable_limit());
  // The stamp is read after the first load, so the comparison below covers the refused load alone.
  const std::uint32_t layout = scene_.layout_stamp;
  EXPECT_EQ(renderer_load_asset(renderer(), 3, handle(over)), BRISKLUME_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(error(), "the asset declares 65 variables, the limit is 64");
  EXPECT_EQ(scene_.slots.at(3).asset->shared_bundle, installed);
  EXPECT_EQ(over->bundle.use_count(), 1);  // the load's reference went with the failure
  EXPECT_EQ(scene_.layout_stamp, layout);
}

TEST_F(RendererLoad, AnEmoteIntoThePlayersSlotKeepsThePlayer) {
  // The last argument picks the body: 0 gives the wide model here, and 1 gives the slim one in the
  // second-slot test.
  renderer_load_player(renderer(), 2, 0);
  ASSERT_EQ(model_in(2), "geometry.player.wide");
  const auto emote = asset_record(bundle_of_kind("emote", "wave"));
  ASSERT_EQ(renderer_load_asset(renderer(), 2, handle(emote)), 0);
  EXPECT_EQ(model_in(2), "geometry.player.wide");
  // The player keeps the part model, so the emote's own model, with its halo, is stored beside it
  // in asset_model.
  ASSERT_TRUE(scene_.slots[2].asset_model.has_value());
  EXPECT_EQ(scene_.slots[2].asset_model->bones.bones.at(0).name, "halo");

  // Elsewhere the emote brings its own model.
  ASSERT_EQ(renderer_load_asset(renderer(), 4, handle(emote)), 0);
  EXPECT_EQ(model_in(4), "geometry.model");
  EXPECT_FALSE(scene_.slots[4].asset_model.has_value());
}

TEST_F(RendererLoad, EmoteSecondSlot) {
  const auto emote = asset_record(bundle_of_kind("emote", "wave"));
  const auto item = asset_record(bundle_of_kind("item", "hat"));
  const auto over = asset_record(over_the_variable_limit());
  // The cape in slot 5 is a marker. If it is still there, the second slot was not touched; an
  // empty model means it was reset; `geometry.model` means the emote is shown there. The last row
  // fails in the first slot, before the second is reached.
  const struct {
    const char* label;
    const BrisklumeCosmeticAsset* asset;
    std::int32_t second;
    std::int32_t status;
    const char* second_model;  // what slot 5 shows afterwards
    bool driven;
  } cases[] = {
      // Slot 5 holds a cape before each call.
      {"shown on the second slot, driven by the first", handle(emote), 5, 0, "geometry.model",
       true},
      {"the same slot is no second slot", handle(emote), 1, 0, "geometry.cape", false},
      {"a negative slot is none", handle(emote), -1, 0, "geometry.cape", false},
      {"an item empties the second slot", handle(item), 5, 0, "", false},
      {"a failed install leaves the second slot", handle(over), 5, BRISKLUME_STATUS_BAD_ARGUMENT,
       "geometry.cape", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each row starts from a new scene, since the one before may have replaced the cape or the
    // player.
    scene_ = Scene();
    // A texture of 64 x 32 with frames of 64 x 32 is a single frame, and that count is the result.
    ASSERT_EQ(renderer_load_cape(renderer(), 5, 64, 32, 64, 32, nullptr, 0), 1);
    renderer_load_player(renderer(), 1, 1);
    EXPECT_EQ(renderer_load_emote(renderer(), 1, c.second, c.asset), c.status);
    EXPECT_EQ(model_in(5), c.second_model);
    EXPECT_EQ(scene_.slots.at(5).driver_slot.has_value(), c.driven);
    if (c.driven) {
      // The link is stored on the second slot and names the first, so the shown emote follows the
      // slot it was loaded into.
      EXPECT_EQ(*scene_.slots[5].driver_slot, 1u);
    }
    // An emote drives the player in the first slot; any other asset brings its own model.
    EXPECT_EQ(model_in(1), c.asset == handle(item) ? "geometry.model" : "geometry.player.slim");
  }

  // A second slot past the list before the call is not reset, but still shows the emote.
  scene_ = Scene();
  ASSERT_EQ(renderer_load_emote(renderer(), 9, 7, handle(emote)), 0);
  EXPECT_EQ(model_in(7), "geometry.model");
  ASSERT_TRUE(scene_.slots.at(7).driver_slot.has_value());
  EXPECT_EQ(*scene_.slots[7].driver_slot, 9u);
}

TEST_F(RendererLoad, CapeAndElytraSheets) {
  // The frame count is the texture height over the frame height when that divides evenly: 160 / 32
  // = 5. A height of 100 does not, and a texture of 0 x 0 has no frames to count, so both give 1.
  // The time is read from a dotted part of the name, in either case of letters, so `.120ms.` gives
  // 0.12 s. With `_120ms`, with 40 ms or with no texture size it is 0.1 s.
  const struct {
    bool elytra;
    std::uint32_t frame_width, frame_height, texture_width, texture_height;
    std::string_view name;
    std::int32_t frames;
    float frame_time;
  } cases[] = {
      {false, 64, 32, 64, 160, "cape.120ms.sheet", 5, 0.12f},
      {false, 64, 32, 64, 64, "cape.120ms.sheet", 2, 0.12f},
      {false, 64, 32, 0, 0, "x.120ms.sheet", 1, 0.1f},
      {false, 64, 32, 64, 160, "x.40ms.sheet", 5, 0.1f},
      {false, 64, 32, 64, 160, "cape_120ms.sheet", 5, 0.1f},
      {false, 64, 32, 64, 100, "CAPE.250MS.SHEET", 1, 0.25f},
      {true, 64, 32, 64, 96, "elytra.2000ms.sheet", 3, 2.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both loaders have the same signature, so one call below serves every row.
    auto load = c.elytra ? renderer_load_elytra : renderer_load_cape;
    EXPECT_EQ(load(renderer(), 6, c.frame_width, c.frame_height, c.texture_width, c.texture_height,
                   bytes_of(c.name), length_of(c.name)),
              c.frames);
    const AssetSlot& slot = scene_.slots.at(6);
    EXPECT_EQ(slot.sheet_frames, static_cast<std::uint32_t>(c.frames));
    EXPECT_EQ(slot.sheet_frame_time, c.frame_time);
    EXPECT_EQ(slot.built_in, 1u);
    EXPECT_EQ(model_in(6), c.elytra ? "geometry.elytra" : "geometry.cape");
  }
  // A name that is not UTF-8 is no name.
  EXPECT_EQ(renderer_load_cape(renderer(), 6, 64, 32, 64, 160, bytes_of("x.120ms.sheet\xff"), 14),
            5);
  // Without its last byte this name would give 0.12 s. The 0.1 s shows that the whole name was
  // dropped, while the 5 frames still come from the sizes.
  EXPECT_EQ(scene_.slots[6].sheet_frame_time, 0.1f);

  EXPECT_EQ(renderer_load_cape(renderer(), 256, 64, 32, 64, 160, nullptr, 0),
            BRISKLUME_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(error(), "no slot 256, the last is 255");
  // The player load is judged by its message alone, and the refused cape left the very same text.
  // Without clearing it first, the check would pass even if the player load reported nothing.
  scene_.error_text.clear();
  renderer_load_player(renderer(), 256, 0);
  EXPECT_EQ(error(), "no slot 256, the last is 255");
  // Slot 6 made the list 7 long, and neither refused call for slot 256 added to it.
  EXPECT_EQ(scene_.slots.size(), 7u);
}

TEST_F(RendererLoad, CosmeticChecksItsTextsInOrder) {
  const std::string geometry = testing::geometry(
      R"({"name":"brim","pivot":[0,0,0],"cubes":[{"origin":[0,0,0],"size":[1,1,1],"uv":[0,0]}]})",
      "geometry.hat");
  // Each row mends the argument that the row before was refused for and leaves the later ones
  // broken, which fixes the order: slot, body slot as text, body slot as a known name, geometry as
  // text, geometry content. The byte 0xff cannot occur in UTF-8.
  const struct {
    const char* label;
    std::uint32_t slot;
    std::string_view geometry;
    std::string_view body_slot;
    std::int32_t status;
    const char* message;
  } cases[] = {
      {"slot first", 256, "\xff", "\xff", -1, "no slot 256, the last is 255"},
      {"body slot not utf-8", 0, "\xff", "\xff", -1, "body slot is not utf-8"},
      {"case-sensitive names", 0, "\xff", "Hat", -1, "unknown body slot `Hat`"},
      {"geometry not utf-8", 0, "\xff", "hat", -1, "geometry is not utf-8"},
      {"no geometry", 0, "{}", "hat", -1, "no geometry found in file"},
      {"worn", 0, geometry, "hat", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A successful load leaves the last message standing, so without this the final row would
    // still see the text of the row before.
    scene_.error_text.clear();
    EXPECT_EQ(
        renderer_load_cosmetic(renderer(), c.slot, bytes_of(c.geometry), length_of(c.geometry),
                               bytes_of(c.body_slot), length_of(c.body_slot), nullptr, 0, 0, 0),
        c.status);
    EXPECT_EQ(error(), c.message);
  }
  EXPECT_EQ(model_in(0), "geometry.hat");
  // The cape and elytra loaders set this mark to 1, whereas a model supplied by the host leaves it
  // at 0.
  EXPECT_EQ(scene_.slots[0].built_in, 0u);
}

TEST_F(RendererLoad, ControllersCheckTheirArgumentsInOrder) {
  const std::string animation = R"({"format_version":"1.8.0","animations":{}})";
  // The sizes add up to 5, so the row that passes 4 bytes of data is refused for the difference.
  const std::uint32_t two[] = {3, 2};
  // Null names with a length of 4 are reported as not UTF-8, whereas null sizes and data get the
  // message about null. Names are split at line feeds, so a final one adds an empty third name.
  // With no files the names are not looked at: the row with a null name pointer and a length of 9
  // fails on its data instead.
  const struct {
    const char* label;
    std::string_view animation;
    const char* names;
    std::uint32_t names_len;
    const char* data;
    std::uint32_t data_len;
    const std::uint32_t* sizes;
    std::uint32_t count;
    const char* message;
  } cases[] = {
      {"animation not utf-8", "\xff", nullptr, 4, nullptr, 4, nullptr, 2, "animation is not utf-8"},
      {"names not utf-8", animation, nullptr, 4, nullptr, 4, nullptr, 2,
       "controller file names are not utf-8"},
      {"a final line feed names a third file", animation, "a.json\nb.json\n", 14, nullptr, 4,
       nullptr, 2, "3 controller file names for 2 files"},
      {"sizes", animation, "a\nb", 3, nullptr, 4, nullptr, 2, "sizes is null with a length of 2"},
      {"data", animation, "a\nb", 3, nullptr, 4, two, 2, "data is null with a length of 4"},
      {"short data", animation, "a\nb", 3, "abcd", 4, two, 2,
       "controller files hold 4 bytes, their sizes add up to 5"},
      {"no files but data", animation, nullptr, 9, "abcde", 5, nullptr, 0,
       "controller files hold 5 bytes, their sizes add up to 0"},
      {"a document without animations", "{}", nullptr, 0, nullptr, 0, nullptr, 0,
       "no `animations` object"},
  };
  // A null names pointer is passed on as it is, because a string_view must not be built from a
  // null character pointer.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(
        renderer_load_controllers(renderer(), 0, bytes_of(c.animation), length_of(c.animation),
                                  c.names ? bytes_of(c.names) : nullptr, c.names_len,
                                  reinterpret_cast<const std::uint8_t*>(c.data), c.data_len,
                                  c.sizes, c.count, nullptr, 0),
        BRISKLUME_STATUS_BAD_ARGUMENT);
    EXPECT_EQ(error(), c.message);
    EXPECT_TRUE(scene_.slots.empty());
  }
  // Null pointers with lengths of 0 are fine, and an `animations` object may be empty. It only has
  // to be there.
  EXPECT_EQ(renderer_load_controllers(renderer(), 0, bytes_of(animation), length_of(animation),
                                      nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0),
            0);
  // The byte 0xc3 opens a two-byte UTF-8 sequence, so on its own it is cut short and gets refused.
  EXPECT_EQ(renderer_load_animation(renderer(), 1, bytes_of("\xc3"), 1),
            BRISKLUME_STATUS_BAD_ARGUMENT);
  EXPECT_EQ(error(), "animation is not utf-8");
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume::ffi
