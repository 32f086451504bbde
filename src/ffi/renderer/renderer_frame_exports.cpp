// Running frames of a renderer from C: the host's own player (renderer_frame), many wearers in
// one call (renderer_frame_wearers and its shaped form), and the sizes of the wearer records.
// Every argument is checked before anything changes, in the order of the arguments, with sizes
// worked out in 64 bits; a call refused as a bad argument leaves the clock, the rows and the
// frame's events as they were.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "brisklume/brisklume.h"
#include "common/error_text.hpp"
#include "common/text_args.hpp"
#include "common/thread_buffers.hpp"
#include "frame_calls.hpp"
#include "renderer_handle.hpp"
#include "util/saturate.hpp"
#include "wearer_sections.hpp"

using namespace brisklume;
using namespace brisklume::ffi;

namespace {

// The caller's output floats; null only with a length of 0.
FfiResult<std::span<float>> check_out_arg(float* out, std::uint32_t length) {
  // The length decides before the pointer: a length of 0 gives an empty span even when out is not
  // null, so nothing can be written through it later. Past this line a null pointer has floats
  // claimed for it and is refused.
  if (length == 0) return std::span<float>();
  if (out == nullptr) return null_with_length("out", length);
  return std::span<float>(out, length);
}

// Ids, input and out of a batched frame, checked in that order.
FfiResult<WearerBuffers> check_wearer_buffers(const std::uint64_t* wearers, std::uint32_t count,
                                              const float* input, std::uint32_t input_len,
                                              float* out, std::uint32_t out_len) {
  // Each failed check returns at once, so the caller sees the error of the first bad argument
  // only. A pair with null ids and a null out, both with lengths, reports the ids.
  FfiResult<std::span<const std::uint64_t>> ids = check_array_arg(wearers, count, "wearers");
  if (!ids) return std::move(ids.error());
  FfiResult<std::span<const float>> floats = check_array_arg(input, input_len, "input");
  if (!floats) return std::move(floats.error());
  FfiResult<std::span<float>> written = check_out_arg(out, out_len);
  if (!written) return std::move(written.error());
  return WearerBuffers{ids.value(), floats.value(), written.value()};
}

// Copies as many leading words as both sides have room for. An out of 3 ints gets words 0 to 2,
// and an out longer than N keeps its tail as it was. With a length of 0 nothing is touched, so out
// may then be null; callers must refuse a null out with any other length first.
template <std::size_t N>
void write_words(const std::array<std::int32_t, N>& words, std::int32_t* out,
                 std::uint32_t length) {
  std::copy_n(words.begin(), std::min<std::size_t>(length, N), out);
}

// The bytes of one stored row. The channel share within the layout's record size is taken out and
// replaced by the table's own number of entries per row. If a record had 100 bytes, 20 of them
// channels, and rows held 3 entries, a row would be 80 bytes plus three entries.
std::uint64_t row_bytes(const WearerTable& table) {
  const WearerRecordLayout& layout = table.layout;
  return layout.record_bytes - layout.channel_bytes +
         kWearerChannelEntryBytes * table.channel_entries_per_row;
}

}  // namespace

extern "C" {

// Returns the frame's bone count, or a status when the call is refused or the frame fails.
// part_count counts whole parts of kGamePartInputFloats floats each, while query_count counts
// single floats. space is handed on to run_single_frame as it came.
BRISKLUME_API std::int32_t renderer_frame_f64(BrisklumeRenderer* renderer, double time,
                                              const float* parts, std::uint32_t part_count,
                                              const float* queries, std::uint32_t query_count,
                                              std::uint32_t space) noexcept {
  Scene& scene = *scene_of(renderer);
  // The count is widened before the multiplication, so a huge part_count cannot wrap in 32 bits to
  // a small length that would pass the check below.
  const std::uint64_t part_floats = kGamePartInputFloats * std::uint64_t{part_count};
  const FfiResult<std::span<const float>> part_span = check_array_arg(parts, part_floats, "parts");
  if (!part_span) return refuse_error(scene, part_span.error());
  const FfiResult<std::span<const float>> query_span =
      check_array_arg(queries, query_count, "queries");
  if (!query_span) return refuse_error(scene, query_span.error());
  const std::optional<std::uint32_t> bones =
      run_single_frame(scene, time, part_span.value(), query_span.value(), space);
  // A failed frame leaves the error text as it was: the host learns of it from the status and
  // the line on the standard error stream.
  if (!bones) return BRISKLUME_STATUS_BAD_ARGUMENT;
  // A count above 2147483647 is returned as 2147483647; a plain cast would turn it negative.
  return saturate_cast<std::int32_t>(*bones);
}

// The float time widens to double without loss, so both forms run the same frame for the same
// value. A float cannot hold every whole number above 16777216, so a clock that runs high keeps
// finer steps through renderer_frame_f64.
BRISKLUME_API std::int32_t renderer_frame(BrisklumeRenderer* renderer, float time,
                                          const float* parts, std::uint32_t part_count,
                                          const float* queries, std::uint32_t query_count,
                                          std::uint32_t space) noexcept {
  return renderer_frame_f64(renderer, time, parts, part_count, queries, query_count, space);
}

// Here each pointer is only checked against its own length. The spans carry those lengths on to
// frame_wearers_plain together with the layout, and an error from either stage is recorded on the
// renderer by refuse_error.
BRISKLUME_API std::int32_t renderer_frame_wearers(BrisklumeRenderer* renderer, double time,
                                                  const std::uint64_t* wearers, std::uint32_t count,
                                                  const float* input, std::uint32_t input_len,
                                                  std::uint32_t parts, std::uint32_t queries,
                                                  std::uint32_t space, float* out,
                                                  std::uint32_t out_len) noexcept {
  Scene& scene = *scene_of(renderer);
  const FfiResult<WearerBuffers> buffers =
      check_wearer_buffers(wearers, count, input, input_len, out, out_len);
  if (!buffers) return refuse_error(scene, buffers.error());
  const WearerLayout layout{.parts = parts, .queries = queries};
  const FfiResult<std::int32_t> status =
      frame_wearers_plain(scene, time, layout, buffers.value(), space);
  return status ? status.value() : refuse_error(scene, status.error());
}

// The sections come before the ids, input and out, and are both checked and parsed first, so a
// malformed section list is reported even when wearers is null as well. The parsed layout then
// takes the place of the parts and queries of the plain form.
BRISKLUME_API std::int32_t renderer_frame_wearers_shaped(
    BrisklumeRenderer* renderer, double time, const std::uint64_t* wearers, std::uint32_t count,
    const std::int32_t* sections, std::uint32_t section_count, const float* input,
    std::uint32_t input_len, std::uint32_t space, float* out, std::uint32_t out_len) noexcept {
  Scene& scene = *scene_of(renderer);
  const FfiResult<std::span<const std::int32_t>> section_span =
      check_array_arg(sections, section_count, "sections");
  if (!section_span) return refuse_error(scene, section_span.error());
  const FfiResult<WearerLayout> layout = parse_wearer_layout(section_span.value());
  if (!layout) return refuse_error(scene, layout.error());
  const FfiResult<WearerBuffers> buffers =
      check_wearer_buffers(wearers, count, input, input_len, out, out_len);
  if (!buffers) return refuse_error(scene, buffers.error());
  const FfiResult<std::int32_t> status =
      frame_wearers_shaped(scene, time, layout.value(), buffers.value(), space);
  return status ? status.value() : refuse_error(scene, status.error());
}

// Takes no renderer, so its errors go to store_cosmetic_error instead of a scene. The result is
// word 7 whether or not it fits into out: an out_len of 4 receives words 0 to 3 and the call still
// returns word 7, and a null out with a length of 0 asks for that word alone.
BRISKLUME_API std::int32_t cosmetic_input_layout(const std::int32_t* sections,
                                                 std::uint32_t section_count, std::int32_t* out,
                                                 std::uint32_t out_len) noexcept {
  const FfiResult<std::span<const std::int32_t>> section_span =
      check_array_arg(sections, section_count, "sections");
  if (!section_span) return store_cosmetic_error(section_span.error());
  // write_words copies without looking at the pointer, so this must come before it. It also comes
  // before the parse, so a null out is reported ahead of bad section values.
  if (out == nullptr && out_len != 0) return store_cosmetic_error(null_with_length("out", out_len));
  const FfiResult<WearerLayout> layout = parse_wearer_layout(section_span.value());
  if (!layout) return store_cosmetic_error(layout.error());
  const InputLayoutWords words = input_layout_words(layout.value());
  write_words(words, out, out_len);
  return words[7];
}

// The output sizes depend on the renderer's skin as well as on the sections, which is why this
// needs a renderer that is not const while cosmetic_input_layout needs none. Word 9 is returned
// even when out is too short to hold it.
BRISKLUME_API std::int32_t renderer_output_layout(BrisklumeRenderer* renderer,
                                                  const std::int32_t* sections,
                                                  std::uint32_t section_count, std::int32_t* out,
                                                  std::uint32_t out_len) noexcept {
  Scene& scene = *scene_of(renderer);
  const FfiResult<std::span<const std::int32_t>> section_span =
      check_array_arg(sections, section_count, "sections");
  if (!section_span) return refuse_error(scene, section_span.error());
  if (out == nullptr && out_len != 0) return refuse_error(scene, null_with_length("out", out_len));
  const FfiResult<WearerLayout> layout = parse_wearer_layout(section_span.value());
  if (!layout) return refuse_error(scene, layout.error());
  // Building the skin works on the scene itself, so it waits until the pointers and the sections
  // have passed.
  const FfiResult<OutputRecordSizes> sizes = build_skin_for_layout(scene, layout.value());
  if (!sizes) return refuse_error(scene, sizes.error());
  const OutputLayoutWords words = output_layout_words(sizes.value());
  write_words(words, out, out_len);
  return words[9];
}

// Wraps like the host's own 32-bit arithmetic; every frame checks its input length itself, so a
// wrapped stride is refused there.
BRISKLUME_API std::uint32_t renderer_wearer_input_stride(std::uint32_t parts,
                                                         std::uint32_t queries) noexcept {
  // The sum is taken modulo 2 to the power of 32. With no parts and 4294967295 queries it comes
  // out as one less than kWearerOwnerBlockFloats.
  return queries + static_cast<std::uint32_t>(kGamePartInputFloats) * parts +
         static_cast<std::uint32_t>(kWearerOwnerBlockFloats);
}

// The output floats of one wearer in the plain form; records shaped by sections are measured by
// renderer_output_layout. The plain skin is built first because the sizes come from it, so this
// call can fail and return a status where a stride is expected.
BRISKLUME_API std::int32_t renderer_wearer_output_stride(BrisklumeRenderer* renderer) noexcept {
  Scene& scene = *scene_of(renderer);
  const FfiResult<OutputRecordSizes> sizes = build_plain_skin(scene);
  if (!sizes) return refuse_error(scene, sizes.error());
  return saturate_cast<std::int32_t>(wearer_output_stride(sizes.value()));
}

// Adds up row size times rows in use for each table. It covers the rows alone: the index and any
// spare capacity of a table are not counted. It only reads the renderer and builds nothing.
BRISKLUME_API std::uint64_t renderer_wearer_bytes(const BrisklumeRenderer* renderer) noexcept {
  std::uint64_t bytes = 0;
  for (const auto& table : scene_of(renderer)->wearers.tables) {
    // A slot without a table adds nothing, so a renderer with no tables reports 0.
    if (table) bytes += row_bytes(*table) * table->index.size();
  }
  return bytes;
}

// Counts rows, not distinct ids: each table adds the size of its own index, so an id with a row in
// two tables would count twice.
BRISKLUME_API std::uint64_t renderer_wearer_count(const BrisklumeRenderer* renderer) noexcept {
  std::uint64_t rows = 0;
  for (const auto& table : scene_of(renderer)->wearers.tables) {
    if (table) rows += table->index.size();
  }
  return rows;
}

}  // extern "C"
