#pragma once
// The shapes of the per-wearer records a batched frame reads and writes. A host describes its
// records with a WearerLayout; the strides and the layout words tell it where each block sits.
//
//   const std::uint64_t stride = wearer_input_stride(layout);     // floats per input record
//   const InputLayoutWords in = input_layout_words(layout);        // what the host reads back
//   const OutputRecordSizes sizes = output_record_sizes(scene, layout);
//   const std::uint64_t out_stride = wearer_output_stride(sizes);
//
// Input record: game parts (12 floats each), query values, the 23 owner-query values,
// signal bits, motion level, [root transform (12)], variables, [play (2)], [role (5)], [hold].
// Output record: bone transforms (12 floats each), sheet offsets, then in the shaped form the
// locator transforms (12 each), [colorway], [part deltas (10 per game part)], [play].
//
// Strides are 64-bit and cannot overflow for any 32-bit counts; the layout words the host reads
// are signed 32-bit and saturate at their largest value, which no buffer satisfies.
#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>

#include "scene/rig/affine.hpp"

namespace brisklume {

struct Scene;

struct WearerLayout {
  std::uint64_t parts = 0;      // game-part groups per record
  std::uint64_t queries = 0;    // host query values per record
  std::uint64_t variables = 0;  // host variable values per record
  bool root = false;            // a root transform in the input
  bool play = false;            // a clip and its age in the input, the play value in the output
  bool role = false;            // an emote role and its placement in the input
  bool colorway = false;        // the colorway in the output
  bool part_deltas = false;     // one part delta per game part in the output
  bool hold = false;            // a hold flag in the input
};

// The floats of the fixed blocks of an input record.
inline constexpr std::size_t kWearerOwnerBlockFloats = 25;  // owner queries, signals, motion
inline constexpr std::size_t kWearerRootFloats = 12;
inline constexpr std::size_t kWearerPlayFloats = 2;
inline constexpr std::size_t kWearerRoleFloats = 5;
inline constexpr std::size_t kWearerHoldFloats = 1;
// And of the blocks of an output record.
inline constexpr std::size_t kWearerMatrixFloats = std::tuple_size_v<Affine>;
inline constexpr std::size_t kWearerPartDeltaFloats = 10;

// Owner values, signal bits, motion level, root, variables, play, role, stride, hold.
inline constexpr std::size_t kInputLayoutWords = 9;
using InputLayoutWords = std::array<std::int32_t, kInputLayoutWords>;
// Bones, runs, locators, colorway flag, part deltas, then the positions of the offsets,
// locators, colorway and part deltas, the stride, the play flag and the play position.
inline constexpr std::size_t kOutputLayoutWords = 12;
using OutputLayoutWords = std::array<std::int32_t, kOutputLayoutWords>;

// Where each block of an input record starts, in floats.
struct InputRecordPlaces {
  std::uint64_t owner = 0;
  std::uint64_t root = 0;
  std::uint64_t variables = 0;
  std::uint64_t play = 0;
  std::uint64_t role = 0;
  std::uint64_t hold = 0;
  std::uint64_t stride = 0;
};

InputRecordPlaces input_record_places(const WearerLayout& layout);

// Floats per input record.
std::uint64_t wearer_input_stride(const WearerLayout& layout);

InputLayoutWords input_layout_words(const WearerLayout& layout);

// What an output record holds per wearer.
struct OutputRecordSizes {
  std::uint64_t bones = 0;
  std::uint64_t runs = 0;
  std::uint64_t locators = 0;
  std::uint64_t part_deltas = 0;  // the layout's parts when it asks for deltas, else 0
  bool colorway = false;
  bool play = false;
};

// The plain record of the scene as it is: bones and sheet offsets.
OutputRecordSizes plain_record_sizes(const Scene& scene);

// The shaped record of the scene as it is; the caller has built the skin and resolved the
// locators.
OutputRecordSizes shaped_record_sizes(const Scene& scene, const WearerLayout& layout);

// Where each block of an output record starts, in floats.
struct OutputRecordPlaces {
  std::uint64_t offsets = 0;
  std::uint64_t locators = 0;
  std::uint64_t colorway = 0;
  std::uint64_t part_deltas = 0;
  std::uint64_t play = 0;
  std::uint64_t stride = 0;
};

OutputRecordPlaces output_record_places(const OutputRecordSizes& sizes);

// Floats per output record.
std::uint64_t wearer_output_stride(const OutputRecordSizes& sizes);

OutputLayoutWords output_layout_words(const OutputRecordSizes& sizes);

}  // namespace brisklume
