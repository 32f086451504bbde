/*
 * Runs a letter program once for each glyph of the name line and turns the variables it leaves
 * behind, plus its result as the vertical offset, into that glyph's LetterStyle. Before each run
 * the glyph's queries are set, the output variables get their start values and the temps are
 * cleared, so no glyph sees another's leftovers there. The variables belong to the caller's state,
 * so they are saved before the first run and put back after the last one or an abort.
 * eval_letters_at_frame wraps this for a chosen frame and then returns the frame query to the
 * current one.
 */
#include "nameplate/motion/letters.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "molang/flat_run.hpp"
#include "nameplate/format/program_names.hpp"

namespace brisklume {
namespace {

constexpr std::int32_t kLargestLetterOffset = 32;
constexpr std::int32_t kSmallestLetterScale = 1;
constexpr std::int32_t kLargestLetterScale = 12;
constexpr double kLetterScaleQuarters = 4.0;
constexpr std::int32_t kDegreesPerTurn = 360;
constexpr double kLetterAlphaScale = 255.0;
// A shadow or outline of exactly this keeps the text style's.
constexpr double kKeepStyleColor = -1.0;
// Cannot be mistaken for a colour, because letter_rgb sets the opaque alpha bits.
constexpr std::uint32_t kNoShadowOrOutline = 1;

// The values index kLetterOutputs and LetterOutputIds, so the order here must match the rows of
// that table; the assertion below checks only the count.
enum LetterOutput : std::size_t {
  out_x,
  out_opacity,
  out_color,
  out_shadow,
  out_outline,
  out_scale,
  out_rotation,
};
static_assert(out_rotation + 1 == kLetterOutputCount);

// The start value is what a glyph's run finds in the variable, and what styles the glyph when the
// bundle does not name the output. Each start maps to the neutral field: opacity 1.0 becomes 255,
// scale 1.0 becomes 4 quarters and a colour of -1 becomes 0.
struct LetterOutputName {
  std::string_view name;
  double start;
};
constexpr std::array<LetterOutputName, kLetterOutputCount> kLetterOutputs = {{
    {"x", 0.0},
    {"opacity", 1.0},
    {"color", -1.0},
    {"shadow", -1.0},
    {"outline", -1.0},
    {"scale", 1.0},
    {"rotation", 0.0},
}};

// A program value rounded and clamped, with `otherwise` for one that is not finite.
std::int32_t letter_round_clamped(double value, std::int32_t low, std::int32_t high,
                                  std::int32_t otherwise = 0) {
  if (!std::isfinite(value)) return std::clamp(otherwise, low, high);
  return round_program_value_within(value, low, high);
}

// For a finite value of at least 0, where truncation is the floor.
std::uint32_t letter_rgb(double value) {
  // The minimum comes before the cast because converting a double too large for the integer type
  // is undefined.
  return kOpaqueBlack | static_cast<std::uint32_t>(std::min(value, double{kLargestProgramRgb}));
}

std::uint32_t letter_text_color(double value) {
  return std::isfinite(value) && value >= 0.0 ? letter_rgb(value) : 0;
}

std::uint32_t letter_shadow_color(double value) {
  // The exact -1 has to be caught before the negative test: -1 keeps the style's colour, -2 or
  // -0.5 removes the shadow or outline, and 0 is opaque black.
  if (!std::isfinite(value) || value == kKeepStyleColor) return 0;
  return value < 0.0 ? kNoShadowOrOutline : letter_rgb(value);
}

std::uint16_t letter_rotation(double value) {
  if (!std::isfinite(value)) return 0;
  // Rounding comes before the remainder, so 359.6 becomes 360 and then 0 and the result stays
  // below 360. The remainder keeps the sign, so -90 needs the added turn to become 270.
  std::int32_t degrees = round_program_value(value) % kDegreesPerTurn;
  if (degrees < 0) degrees += kDegreesPerTurn;
  return static_cast<std::uint16_t>(degrees);
}

// Whether an output styles the glyph in this text mode: colours, scale and rotation belong to
// owned text only.
bool letter_output_styles(std::size_t output, TextMode text_mode) {
  return text_mode == TextMode::owned || output == out_x || output == out_opacity;
}

// Sets the field of `style` that output `output` governs from the output's value.
void style_letter_field(LetterStyle& style, std::size_t output, double value) {
  switch (output) {
    case out_x:
      style.dx = static_cast<std::int8_t>(
          letter_round_clamped(value, -kLargestLetterOffset, kLargestLetterOffset));
      return;
    case out_opacity:
      // A value that is not finite falls back to 0 here, which makes the glyph fully transparent
      // rather than neutral.
      style.opacity =
          static_cast<std::uint8_t>(letter_round_clamped(value * kLetterAlphaScale, 0, 255));
      return;
    case out_color:
      style.argb = letter_text_color(value);
      return;
    case out_shadow:
      style.shadow = letter_shadow_color(value);
      return;
    case out_outline:
      style.outline = letter_shadow_color(value);
      return;
    case out_scale:
      // A scale of 1.5 is stored as 6 quarters and 5.0 is held at 12. A value that is not finite
      // gives the smallest scale, not the neutral 4.
      style.scale = static_cast<std::uint8_t>(
          letter_round_clamped(value * kLetterScaleQuarters, kSmallestLetterScale,
                               kLargestLetterScale, kSmallestLetterScale));
      return;
    default:
      style.rotation = letter_rotation(value);
      return;
  }
}

// The output variables the bundle names, what they held before the call, and the style the
// unnamed outputs give. An output without an id reads its start value in every glyph, so the
// fields it styles are worked out once; a glyph reads back only the named outputs of the mode.
struct LetterOutputSlots {
  struct Named {
    std::uint8_t output;
    std::uint16_t id;
  };
  std::array<Named, kLetterOutputCount> named{};
  // Parallel to named: saved[k] is the earlier value of the variable named[k].id.
  std::array<double, kLetterOutputCount> saved{};
  std::size_t named_count = 0;
  std::size_t styling_count = 0;  // the named outputs that style in this mode come first
  LetterStyle unnamed_style;

  // Must be constructed before the first write_starts, since it records the variables as the
  // caller left them.
  LetterOutputSlots(const LetterOutputIds& ids, const MolangVariableView& variables,
                    TextMode text_mode) {
    // Two passes put the styling outputs first. With all seven named and text that is not owned, x
    // and opacity fill places 0 and 1, styling_count is 2, and the other five follow; those are
    // still started and restored, because the program can write them.
    for (const bool styling : {true, false}) {
      for (std::size_t i = 0; i < kLetterOutputCount; ++i) {
        if (ids[i] && letter_output_styles(i, text_mode) == styling) {
          named[named_count] = {static_cast<std::uint8_t>(i), *ids[i]};
          saved[named_count] = variables.read(*ids[i]);
          ++named_count;
        }
      }
      if (styling) styling_count = named_count;
    }
    for (std::size_t i = 0; i < kLetterOutputCount; ++i) {
      if (!ids[i] && letter_output_styles(i, text_mode)) {
        style_letter_field(unnamed_style, i, kLetterOutputs[i].start);
      }
    }
  }
  // Covers every named output, including those that do not style in this mode, so a program reads
  // the same starts in either case.
  void write_starts(MolangVariableView& variables) const {
    for (std::size_t k = 0; k < named_count; ++k) {
      write_variable(variables, named[k].id, kLetterOutputs[named[k].output].start);
    }
  }
  LetterStyle style_from(const MolangVariableView& variables, double result) const {
    LetterStyle style = unnamed_style;
    for (std::size_t k = 0; k < styling_count; ++k) {
      style_letter_field(style, named[k].output, variables.read(named[k].id));
    }
    // The vertical offset has no output variable and applies in every text mode; a result that is
    // not finite gives 0.
    style.dy = static_cast<std::int8_t>(
        letter_round_clamped(result, -kLargestLetterOffset, kLargestLetterOffset));
    return style;
  }
  void restore(MolangVariableView& variables) const {
    for (std::size_t k = 0; k < named_count; ++k) {
      write_variable(variables, named[k].id, saved[k]);
    }
  }
};

// An empty id means the program does not use that query or the binding has none, and set_if_used
// then skips it.
struct GlyphQueryIds {
  std::optional<std::uint16_t> index, count, x, width;
};

std::optional<std::uint16_t> bound_glyph_query(const QueryBindings& binding,
                                               std::span<const std::uint16_t> used_queries,
                                               std::size_t glyph_query) {
  const std::optional<std::uint16_t> id = binding.layout[glyph_query];
  // The binary search needs used_queries in ascending order.
  if (!id || !std::binary_search(used_queries.begin(), used_queries.end(), *id)) {
    return std::nullopt;
  }
  return id;
}

void set_if_used(MolangScope& scope, const std::optional<std::uint16_t>& id, double value) {
  if (id) set_plate_query(scope, *id, value);
}

}  // namespace

std::optional<std::uint16_t> program_uses_glyph_query(const MolangNames& names,
                                                      std::span<const std::uint16_t> used_queries,
                                                      std::size_t glyph_query) {
  // Rejects anything but the glyph queries, whose indices are taken to be contiguous from
  // kGlyphIndexQuery to kGlyphWidthQuery.
  if (glyph_query < kGlyphIndexQuery || glyph_query > kGlyphWidthQuery) return std::nullopt;
  const std::optional<std::uint16_t> id =
      names.find(MolangNameTable::kQueries, kNameplateQueryNames[glyph_query]);
  if (!id || !std::binary_search(used_queries.begin(), used_queries.end(), *id)) {
    return std::nullopt;
  }
  return id;
}

// The ids depend only on the name table, so a caller can look them up once per bundle and use the
// overload that takes them. An output whose name is absent stays empty.
LetterOutputIds find_letter_output_ids(const MolangNames& names) {
  LetterOutputIds ids;
  for (std::size_t i = 0; i < kLetterOutputCount; ++i) {
    ids[i] = names.find(MolangNameTable::kVariables, kLetterOutputs[i].name);
  }
  return ids;
}

bool eval_letter_outputs(const NameplateBundle& bundle, std::uint32_t program, TextMode text_mode,
                         std::span<const float> glyphs, MolangEvalState& state,
                         const NameplateQueryHost& host, std::span<LetterStyle> out) {
  return eval_letter_outputs(bundle, find_letter_output_ids(bundle.expression_names), program,
                             text_mode, glyphs, state, host, out);
}

bool eval_letter_outputs(const NameplateBundle& bundle, const LetterOutputIds& output_ids,
                         std::uint32_t program, TextMode text_mode, std::span<const float> glyphs,
                         MolangEvalState& state, const NameplateQueryHost& host,
                         std::span<LetterStyle> out) {
  // Reset first, so every early return leaves neutral styles, as do entries past the last glyph.
  std::fill(out.begin(), out.end(), LetterStyle{});
  const std::size_t glyph_count = glyphs.size() / kGlyphFloats;
  // A line that is too long or does not fit in out counts as success with neutral glyphs. This is
  // tested before the program index, so such a line returns true even for an index out of range.
  if (glyphs.size() >= kMostLetterFloats || glyph_count > out.size()) return true;
  if (program >= bundle.expression_programs.size()) return false;
  const MolangProgram& code = bundle.expression_programs[program].program;

  MolangScope& scope = state.scope;
  // The host's binding holds the glyph queries' ids, found by name in the same table once.
  const std::span<const std::uint16_t> used = code.query_ids();
  const QueryBindings& binding = host.binding();
  const GlyphQueryIds glyph_ids{bound_glyph_query(binding, used, kGlyphIndexQuery),
                                bound_glyph_query(binding, used, kGlyphCountQuery),
                                bound_glyph_query(binding, used, kGlyphXQuery),
                                bound_glyph_query(binding, used, kGlyphWidthQuery)};
  // The count is the same for every glyph, so it is set once outside the loop.
  set_if_used(scope, glyph_ids.count, static_cast<double>(glyph_count));

  const LetterOutputSlots slots(output_ids, state.variables, text_mode);
  for (std::size_t glyph = 0; glyph < glyph_count; ++glyph) {
    set_if_used(scope, glyph_ids.index, static_cast<double>(glyph));
    // A glyph's first two floats are its x and its width.
    set_if_used(scope, glyph_ids.x, glyphs[glyph * kGlyphFloats]);
    set_if_used(scope, glyph_ids.width, glyphs[glyph * kGlyphFloats + 1]);
    slots.write_starts(state.variables);
    std::fill(scope.temps.begin(), scope.temps.end(), 0.0);

    const MolangRunResult run = run_program(state, host, code);
    if (run.aborted) {
      slots.restore(state.variables);
      // An abort also discards the glyphs already styled, so the line is never left half styled.
      std::fill(out.begin(), out.end(), LetterStyle{});
      return false;
    }
    // The outputs are read before the next glyph's starts or the final restore overwrite them.
    out[glyph] = slots.style_from(state.variables, run.value);
  }
  slots.restore(state.variables);
  return true;
}

bool eval_letters_at_frame(RasterPrograms& programs, std::uint32_t program, std::int32_t frame,
                           TextMode text_mode, std::span<const float> glyphs,
                           std::span<LetterStyle> out) {
  MolangScope& scope = programs.state.scope;
  set_plate_frame_query(programs.host.binding(), scope, frame);
  std::fill(scope.temps.begin(), scope.temps.end(), 0.0);
  // The run uses the caller's scope, variables and seed words, but gets its own step count of
  // kMolangStepsPerCall.
  MolangEvalState fresh{scope, programs.state.variables, programs.state.seed_word1,
                        programs.state.seed_word2, kMolangStepsPerCall};
  const bool done =
      eval_letter_outputs(programs.bundle, program, text_mode, glyphs, fresh, programs.host, out);
  // Done after an abort as well, so programs run later through the same scope read the current
  // frame again.
  set_plate_frame_query(programs.host.binding(), scope, programs.current_frame);
  return done;
}

}  // namespace brisklume
