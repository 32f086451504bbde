// Any bytes as sprites/s.json, read through read_sprite_sheet in both report modes over two
// palette slots. The name always takes index 0; a loaded sheet has 1 to 120 frames of exactly
// width x height cells (1..64 each), each cell a colour index below the colour count or
// transparent; a failed sheet keeps an empty entry; every issue is a valid UTF-8 error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "../tests/core/nameplate/format/nameplate_context_fixture.hpp"
#include "nameplate/format/sprite_sheet_reader.hpp"
#include "util/utf8.hpp"

namespace {

using namespace brisklume;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_sheet(const NameplateLoadContext& context, SpriteSheetRef ref) {
  require(ref.index == 0 && context.sprites.size() == 1 && context.sprite_names.size() == 1);
  const SpriteSheet& sheet = context.sprites[0];
  require(sheet.loaded == ref.loaded && sheet.name == "s");
  if (!sheet.loaded) {
    require(sheet == SpriteSheet{.name = "s"});
    return;
  }
  require(sheet.colors.size() <= kSpriteMaxColors);
  require(sheet.frame_width >= 1 && sheet.frame_width <= kSpriteMaxSize);
  require(sheet.frame_height >= 1 && sheet.frame_height <= kSpriteMaxSize);
  require(!sheet.frames.empty() && sheet.frames.size() <= kSpriteMaxFrames);
  for (const std::vector<std::uint8_t>& frame : sheet.frames) {
    require(frame.size() == std::size_t{sheet.frame_width} * sheet.frame_height);
    for (const std::uint8_t cell : frame) {
      require(cell == kSpriteCellTransparent || cell < sheet.colors.size());
    }
  }
  for (const ColorRef color : sheet.colors) require(color < 2 * kTonesPerSlot);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  for (const bool keep_all : {false, true}) {
    testing::NameplateContextFixture fixture(keep_all, {}, {{"sprites/s.json", file}});
    NameplateLoadContext& context = fixture.context;
    testing::add_palette_slot(context, "a", 3);
    testing::add_palette_slot(context, "primary", 16);
    const IssueLocation at{"layers/l.json", "sprite"};
    const SpriteSheetRef ref = read_sprite_sheet(context, "s", at);
    check_sheet(context, ref);
    // A second reference reads nothing again.
    const std::size_t issues = context.report().issues().size();
    require(read_sprite_sheet(context, "s", at) == ref);
    require(context.report().issues().size() == issues);
    require(context.literal_colors.empty());
    for (const Issue& issue : context.report().issues()) {
      require(issue.level == Severity::error);
      require(is_valid_utf8(issue.path));
      for (const IssueName& name : issue.names) require(is_valid_utf8(name.text));
    }
  }
  return 0;
}
