#pragma once
// Letter programs: a bundle's letter_expr program run once per glyph of the name line, each run
// styling its glyph through seven output variables (x, opacity, color, shadow, outline, scale,
// rotation) and its result (dy). The frame step runs it on the wearer's scope every frame; the
// raster drivers through eval_letters_at_frame.
//
//   std::array<LetterStyle, kMaxLetters> styles;
//   if (!eval_letter_outputs(bundle, program, TextMode::motion, glyphs, state, host, styles))
//     ...   // out of steps: every letter neutral, the letters target goes off
//
// The output variables hold what they held before the call once it returns; the glyph queries
// keep the last glyph's values.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "molang/eval_context.hpp"
#include "nameplate/format/nameplate_bundle.hpp"
#include "nameplate/motion/letter_style.hpp"
#include "nameplate/motion/programs.hpp"
#include "nameplate/motion/query_host.hpp"

namespace brisklume {

// Glyph floats per glyph (x, width), and the float count from which a name is too long to style.
inline constexpr std::size_t kGlyphFloats = 2;
inline constexpr std::size_t kMostLetterFloats = 50;

// The first glyph query's index among kNameplateQueryNames: glyph_index, glyph_count, glyph_x,
// glyph_width follow in that order.
inline constexpr std::size_t kGlyphIndexQuery = 16;
inline constexpr std::size_t kGlyphCountQuery = 17;
inline constexpr std::size_t kGlyphXQuery = 18;
inline constexpr std::size_t kGlyphWidthQuery = 19;

// The output variables x, opacity, color, shadow, outline, scale and rotation, by their ids in
// the bundle's names (none for one the bundle does not name).
inline constexpr std::size_t kLetterOutputCount = 7;
using LetterOutputIds = std::array<std::optional<std::uint16_t>, kLetterOutputCount>;
LetterOutputIds find_letter_output_ids(const MolangNames& names);

// The query id of the glyph query `glyph_query` (16..19) when the program reads it.
std::optional<std::uint16_t> program_uses_glyph_query(const MolangNames& names,
                                                      std::span<const std::uint16_t> used_queries,
                                                      std::size_t glyph_query);

// Styles one glyph per pair of `glyphs` into `out` (the rest of `out` neutral). All neutral and
// true for 50 floats or more or more glyphs than `out` holds; all neutral and false for an
// unknown program or a run out of steps. `state` holds the scope, the variables and the shared
// steps the runs draw on.
bool eval_letter_outputs(const NameplateBundle& bundle, std::uint32_t program, TextMode text_mode,
                         std::span<const float> glyphs, MolangEvalState& state,
                         const NameplateQueryHost& host, std::span<LetterStyle> out);
// The same with the output ids found once (find_letter_output_ids of the bundle's names) by a
// caller that styles letters every frame, sparing the name lookups.
bool eval_letter_outputs(const NameplateBundle& bundle, const LetterOutputIds& output_ids,
                         std::uint32_t program, TextMode text_mode, std::span<const float> glyphs,
                         MolangEvalState& state, const NameplateQueryHost& host,
                         std::span<LetterStyle> out);

// For the raster drivers: the runs see the frame query at `frame` and share a fresh
// kMolangStepsPerCall budget; the frame query is put back to the preview's frame afterwards.
bool eval_letters_at_frame(RasterPrograms& programs, std::uint32_t program, std::int32_t frame,
                           TextMode text_mode, std::span<const float> glyphs,
                           std::span<LetterStyle> out);

}  // namespace brisklume
