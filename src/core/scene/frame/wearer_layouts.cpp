/*
 * Computes where each block of a wearer's input and output record starts, as running sums in which
 * a block begins where the one before it ends. The strides and the layout words come from the same
 * two place functions, so what the host is told matches what the frame reads and writes. A new
 * block has to be added to the sum, to the words and to the code that reads or writes it.
 */
#include "scene/frame/wearer_layouts.hpp"

#include "scene/scene.hpp"
#include "util/owner_query.hpp"
#include "util/saturate.hpp"

namespace brisklume {
namespace {

// Of the signal bits and the motion level, from the start of the owner block.
constexpr std::uint64_t kSignalPlace = kOwnerQueryCount;
constexpr std::uint64_t kMotionPlace = kOwnerQueryCount + 1;
// Ties the block size to the owner-query count: adding a query without enlarging the block stops
// the build.
static_assert(kMotionPlace + 1 == kWearerOwnerBlockFloats);

std::uint64_t add(std::uint64_t a, std::uint64_t b) {
  return saturating_add(a, b);
}

std::uint64_t times(std::uint64_t count, std::size_t floats) {
  return saturating_mul(count, static_cast<std::uint64_t>(floats));
}

// A block that is switched off takes no floats, so its place equals that of the next block.
// Callers must test the flag before using the place.
std::uint64_t flag(bool on, std::size_t floats) {
  return on ? floats : 0;
}

std::int32_t word(std::uint64_t value) {
  return saturate_cast<std::int32_t>(value);
}

}  // namespace

// With 6 parts, 2 queries, 3 variables and every flag on, owner is 6 * 12 + 2 = 74, root 99,
// variables 111, play 114, role 116, hold 121 and the stride 122.
InputRecordPlaces input_record_places(const WearerLayout& layout) {
  InputRecordPlaces places;
  places.owner = add(times(layout.parts, kGamePartInputFloats), layout.queries);
  places.root = add(places.owner, kWearerOwnerBlockFloats);
  places.variables = add(places.root, flag(layout.root, kWearerRootFloats));
  places.play = add(places.variables, layout.variables);
  places.role = add(places.play, flag(layout.play, kWearerPlayFloats));
  places.hold = add(places.role, flag(layout.role, kWearerRoleFloats));
  places.stride = add(places.hold, flag(layout.hold, kWearerHoldFloats));
  return places;
}

std::uint64_t wearer_input_stride(const WearerLayout& layout) {
  return input_record_places(layout).stride;
}

// The host finds these by index, so their order must stay fixed. It is not the record's order:
// hold follows the stride here but precedes it in the record.
InputLayoutWords input_layout_words(const WearerLayout& layout) {
  const InputRecordPlaces places = input_record_places(layout);
  return {word(places.owner),
          word(add(places.owner, kSignalPlace)),
          word(add(places.owner, kMotionPlace)),
          word(places.root),
          word(places.variables),
          word(places.play),
          word(places.role),
          word(places.stride),
          word(places.hold)};
}

OutputRecordSizes plain_record_sizes(const Scene& scene) {
  OutputRecordSizes sizes;
  sizes.bones = scene.skin.bone_count;
  sizes.runs = scene.skin.runs.size();
  return sizes;
}

OutputRecordSizes shaped_record_sizes(const Scene& scene, const WearerLayout& layout) {
  OutputRecordSizes sizes = plain_record_sizes(scene);
  sizes.locators = scene.locators.size();
  // Counts the layout's parts, not the scene's registered ones, so the stride follows what the
  // host declared.
  sizes.part_deltas = layout.part_deltas ? layout.parts : 0;
  sizes.colorway = layout.colorway;
  sizes.play = layout.play;
  return sizes;
}

// With 20 bones, 2 runs, 1 locator, a colorway, 6 part deltas and play, the offsets start at 240,
// locators at 242, colorway at 254, deltas at 255 and play at 315, for a stride of 316.
OutputRecordPlaces output_record_places(const OutputRecordSizes& sizes) {
  OutputRecordPlaces places;
  places.offsets = times(sizes.bones, kWearerMatrixFloats);
  places.locators = add(places.offsets, sizes.runs);
  places.colorway = add(places.locators, times(sizes.locators, kWearerMatrixFloats));
  places.part_deltas = add(places.colorway, flag(sizes.colorway, 1));
  places.play = add(places.part_deltas, times(sizes.part_deltas, kWearerPartDeltaFloats));
  places.stride = add(places.play, flag(sizes.play, 1));
  return places;
}

std::uint64_t wearer_output_stride(const OutputRecordSizes& sizes) {
  return output_record_places(sizes).stride;
}

OutputLayoutWords output_layout_words(const OutputRecordSizes& sizes) {
  const OutputRecordPlaces places = output_record_places(sizes);
  return {word(sizes.bones),     word(sizes.runs),        word(sizes.locators),
          word(sizes.colorway),  word(sizes.part_deltas), word(places.offsets),
          word(places.locators), word(places.colorway),   word(places.part_deltas),
          word(places.stride),   word(sizes.play),        word(places.play)};
}

}  // namespace brisklume
