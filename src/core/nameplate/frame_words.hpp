/*
 * Fixes, as compile-time constants, the numbers by which the host and the frame code find their
 * way in flat arrays of words. Three kinds stand side by side: sizes such as tag_ints and
 * op_words, indices counted from the start of a row or record such as tag_align and op_x0, and
 * bits or codes stored inside a word such as flag_own and status_ok. They share one type, so the
 * compiler does not notice an index used as a bit. kFrameWords repeats the names and values, so a
 * new or renamed constant needs a change there too.
 */
#pragma once
// The words a nameplate frame reads and writes: the host's TagRow of each tag, the word array of
// the frame (header, directory, one block per tag) and the raster info block of a CPU raster,
// with the bits and codes inside them. The host finds the same numbers by name in the
// constants report, which publishes kFrameWords in its order.
#include <array>
#include <cstdint>
#include <string_view>

namespace brisklume::frame_words {

// The TagRow: one tag of a frame, tag_ints signed 32-bit words, and the bits of its tag_flags word.
inline constexpr std::int32_t tag_ints = 24;
// The indices from here to tag_reserved run from 0 to 23 without a gap, which is what makes
// tag_ints 24. With rows laid end to end, word w of row n is at n * tag_ints + w: tag_flags of the
// third row is at 2 * 24 + 2 = 50.
inline constexpr std::int32_t tag_asset = 0;
inline constexpr std::int32_t tag_variant = 1;
inline constexpr std::int32_t tag_flags = 2;
inline constexpr std::int32_t tag_detail = 3;
// At most max_lines, since the row has just three line width words.
inline constexpr std::int32_t tag_line_count = 4;
inline constexpr std::int32_t tag_name_line = 5;
inline constexpr std::int32_t tag_align = 6;
inline constexpr std::int32_t tag_name_x = 7;
inline constexpr std::int32_t tag_name_width = 8;
inline constexpr std::int32_t tag_prefix_width = 9;
// The three widths must stay next to each other and in order, so that line n is at
// tag_line_width_0 + n; n = 2 gives 12, tag_line_width_2.
inline constexpr std::int32_t tag_line_width_0 = 10;
inline constexpr std::int32_t tag_line_width_1 = 11;
inline constexpr std::int32_t tag_line_width_2 = 12;
// Corners come as x0, y0, x1, y1, the same order as in an op and in a material's area.
inline constexpr std::int32_t tag_bg_x0 = 13;
inline constexpr std::int32_t tag_bg_y0 = 14;
inline constexpr std::int32_t tag_bg_x1 = 15;
inline constexpr std::int32_t tag_bg_y1 = 16;
// This is the index of a word, 17, while flag_external_color is a bit of the tag_flags word, 32.
inline constexpr std::int32_t tag_external_color = 17;
inline constexpr std::int32_t tag_sneak_alpha = 18;
// Two pairs of offset and count follow, one for glyphs and one for colours, each with the offset
// first.
inline constexpr std::int32_t tag_glyph_offset = 19;
inline constexpr std::int32_t tag_glyph_count = 20;
inline constexpr std::int32_t tag_color_offset = 21;
inline constexpr std::int32_t tag_color_count = 22;
inline constexpr std::int32_t tag_reserved = 23;
// Each flag is a power of two, so flags combine with | and are tested with &: a displayed, own tag
// with a badge has 1 + 2 + 64 = 67. The next free bit is 128.
inline constexpr std::int32_t flag_display = 1;
inline constexpr std::int32_t flag_own = 2;
inline constexpr std::int32_t flag_animated_names_off = 4;
inline constexpr std::int32_t flag_effects_cpu = 8;
inline constexpr std::int32_t flag_effects_off = 16;
inline constexpr std::int32_t flag_external_color = 32;
inline constexpr std::int32_t flag_badge = 64;

// The glyph and signal floats of a frame call.
inline constexpr std::int32_t glyph_floats = 2;
// Glyph i has its x at i * glyph_floats and its width one further on: the width of glyph 3 is at 3
// * 2 + 1 = 7.
inline constexpr std::int32_t glyph_x = 0;
inline constexpr std::int32_t glyph_width = 1;
inline constexpr std::int32_t signal_floats = 24;
// The last of the signal_floats, at index 24 - 1; a larger signal_floats would leave this one in
// the middle.
inline constexpr std::int32_t signal_events = 23;

// The word array: its header, one directory entry per tag, and the statuses of the entries.
inline constexpr std::int32_t out_tags = 0;
inline constexpr std::int32_t out_words = 1;
inline constexpr std::int32_t out_strip_layout = 2;
// The size of the header and so the index at which the directory starts. The entry of tag t begins
// at out_header + t * dir_words: for tag 2 that is 3 + 2 * 3 = 9, with its status at 9 +
// dir_status = 11. With 4 tags the directory ends before word 3 + 4 * 3 = 15.
inline constexpr std::int32_t out_header = 3;
inline constexpr std::int32_t dir_words = 3;
inline constexpr std::int32_t dir_offset = 0;
inline constexpr std::int32_t dir_len = 1;
inline constexpr std::int32_t dir_status = 2;
// Statuses are codes and not bits, so compare them for equality: status_bad_row, 3, would pass a
// bit test for both status_vanilla and status_unknown_asset.
inline constexpr std::int32_t status_ok = 0;
inline constexpr std::int32_t status_vanilla = 1;
inline constexpr std::int32_t status_unknown_asset = 2;
inline constexpr std::int32_t status_bad_row = 3;
inline constexpr std::int32_t status_disabled = 4;
inline constexpr std::int32_t status_no_room = 5;

// A tag block: its head words and text modes.
inline constexpr std::int32_t tag_head = 8;
// The head indices fill 0 to 7, which makes tag_head 8; a further head word must raise tag_head,
// or it would overlap what follows the head.
inline constexpr std::int32_t head_plate_dx = 0;
inline constexpr std::int32_t head_plate_dy = 1;
inline constexpr std::int32_t head_owns_background = 2;
inline constexpr std::int32_t head_text_mode = 3;
inline constexpr std::int32_t head_ops = 4;
inline constexpr std::int32_t head_materials = 5;
inline constexpr std::int32_t head_material_words = 6;
inline constexpr std::int32_t head_events = 7;
// The codes for the head_text_mode word. Zero means vanilla, so a head filled with zeros has that
// mode.
inline constexpr std::int32_t text_mode_vanilla = 0;
inline constexpr std::int32_t text_mode_motion = 1;
inline constexpr std::int32_t text_mode_owned = 2;

// Ops: rectangles, strips and images, and the bits of their aux words and bands.
inline constexpr std::int32_t op_words = 8;
// Ops have a fixed size, so op n starts n * op_words after the first: the colour of op 3 is at 3 *
// 8 + 4 = 28.
inline constexpr std::int32_t op_x0 = 0;
inline constexpr std::int32_t op_y0 = 1;
inline constexpr std::int32_t op_x1 = 2;
inline constexpr std::int32_t op_y1 = 3;
// An ARGB colour with an alpha of 128 or more is negative when its word is read as a signed 32-bit
// integer, so take the channels apart with masks and not by comparing sizes.
inline constexpr std::int32_t op_argb = 4;
// One word for three values, the band, the layer and the kind, so it has to be unpacked before it
// is compared with a band_ or op_kind_ code.
inline constexpr std::int32_t op_band_layer_kind = 5;
inline constexpr std::int32_t op_aux0 = 6;
inline constexpr std::int32_t op_aux1 = 7;
inline constexpr std::int32_t op_kind_rect = 0;
inline constexpr std::int32_t op_kind_strip = 1;
inline constexpr std::int32_t op_kind_image = 2;
// The mask 0xFFFF for the low 16 bits. The three flags after it are bits 16, 17 and 18, so they
// never touch the number below: 327685 is 65536 + 262144 + 5, which is the number 5 with
// aux_axis_y and aux_additive set and aux_mirror clear.
inline constexpr std::int32_t aux_low = 65535;
inline constexpr std::int32_t aux_axis_y = 65536;
inline constexpr std::int32_t aux_mirror = 131072;
inline constexpr std::int32_t aux_additive = 262144;
// The bands are numbered from back to front around the background and the text, with the badge
// last; a new band in between would renumber those after it.
inline constexpr std::int32_t band_behind = 0;
inline constexpr std::int32_t band_background = 1;
inline constexpr std::int32_t band_over_background = 2;
inline constexpr std::int32_t band_over_text = 3;
inline constexpr std::int32_t band_badge = 4;

// Material records.
inline constexpr std::int32_t mat_shader = 0;
inline constexpr std::int32_t mat_band_layer = 1;
inline constexpr std::int32_t mat_run = 2;
inline constexpr std::int32_t mat_area_x0 = 3;
inline constexpr std::int32_t mat_area_y0 = 4;
inline constexpr std::int32_t mat_area_x1 = 5;
inline constexpr std::int32_t mat_area_y1 = 6;
// The clip count and the uniform word count differ between records, so unlike ops, materials
// cannot be stepped over with one constant size.
inline constexpr std::int32_t mat_clip_count = 7;
inline constexpr std::int32_t mat_uniform_words = 8;
// One past mat_uniform_words, so it is the size of the part with indices 0 to 8. Clips are counted
// apart from it at clip_words each: 2 clips take 2 * 4 = 8 words.
inline constexpr std::int32_t mat_fixed = 9;
inline constexpr std::int32_t clip_words = 4;
// Bit 16, just above a 16-bit number, so the two can share a word.
inline constexpr std::int32_t mat_mirrored = 65536;
// A value shifted by this fills the top 8 bits of a 32-bit word. Mask after shifting back: 255 <<
// 24 read as a signed integer is negative, and >> 24 then gives -1 instead of 255.
inline constexpr std::int32_t mat_opacity_shift = 24;

// The text words and the shadow choices.
inline constexpr std::int32_t text_color = 0;
inline constexpr std::int32_t text_shadow = 1;
inline constexpr std::int32_t text_shadow_use = 2;
inline constexpr std::int32_t text_outline = 3;
// The last of the text_fixed words. With letter_words for each letter, the largest text part is 5
// + 24 * 7 = 173 words.
inline constexpr std::int32_t text_letter_count = 4;
inline constexpr std::int32_t text_fixed = 5;
// Choices and not bits: shadow_with_drop, 3, is a value of its own and does not mean shadow_remove
// together with shadow_always.
inline constexpr std::int32_t shadow_leave = 0;
inline constexpr std::int32_t shadow_remove = 1;
inline constexpr std::int32_t shadow_always = 2;
inline constexpr std::int32_t shadow_with_drop = 3;

// Letter words.
inline constexpr std::int32_t letter_words = 7;
// Word w of letter i is i * letter_words + w into the letters: letter_argb of letter 2 is at 2 * 7
// + 2 = 16.
inline constexpr std::int32_t letter_dx = 0;
inline constexpr std::int32_t letter_dy = 1;
inline constexpr std::int32_t letter_argb = 2;
inline constexpr std::int32_t letter_shadow = 3;
inline constexpr std::int32_t letter_opacity = 4;
// Scale and rotation share this one word, so neither can be written without keeping the other.
inline constexpr std::int32_t letter_scale_rot = 5;
inline constexpr std::int32_t letter_outline = 6;

// Badge words and decorations.
inline constexpr std::int32_t badge_words = 5;
inline constexpr std::int32_t badge_x = 0;
inline constexpr std::int32_t badge_y = 1;
inline constexpr std::int32_t badge_opacity = 2;
inline constexpr std::int32_t badge_tint = 3;
// The decoration kind sits above decoration_kind_shift and leaves the 24 bits below it to other
// data: an outline is 2 << 24 = 33554432. Shift down before comparing with a decoration_ code.
inline constexpr std::int32_t badge_decoration = 4;
inline constexpr std::int32_t decoration_none = 0;
inline constexpr std::int32_t decoration_shadow = 1;
inline constexpr std::int32_t decoration_outline = 2;
inline constexpr std::int32_t decoration_kind_shift = 24;

// Event words, their codes and targets.
inline constexpr std::int32_t event_words = 2;
inline constexpr std::int32_t event_code = 0;
// Holds a layer index or one of the event_target_ values, so test for the targets before using it
// as an index.
inline constexpr std::int32_t event_layer = 1;
// Codes start at 1, so a zeroed event word matches none of them.
inline constexpr std::int32_t event_layer_disabled = 1;
inline constexpr std::int32_t event_molang_over_budget = 2;
inline constexpr std::int32_t event_asset_disabled = 3;
inline constexpr std::int32_t event_target_tag = -1;
// Layer indices end at max_layers - 1 = 31, and these targets start right after them. If
// max_layers grew to 33, layer 32 would read as the palette, so the targets would have to move
// with it.
inline constexpr std::int32_t event_target_palette = 32;
inline constexpr std::int32_t event_target_letters = 33;
inline constexpr std::int32_t event_target_badge = 34;
inline constexpr std::int32_t event_target_plate = 35;

// Limits and the measures of the plate.
inline constexpr std::int32_t max_layers = 32;
// Also sizes the raster info block: 12 words before the letters plus 24 * 7 letter words give
// raster_info_words, 180. Change this or letter_words and that number must change with it.
inline constexpr std::int32_t max_letters = 24;
// Tied to the three tag_line_width_ words of the TagRow; a fourth line would need a fourth word
// there.
inline constexpr std::int32_t max_lines = 3;
inline constexpr std::int32_t palette_tones = 512;
inline constexpr std::int32_t glyph_height = 8;
// From the top of one line to the top of the next, which leaves 10 - 8 = 2 between glyphs; three
// lines span 2 * 10 + 8 = 28.
inline constexpr std::int32_t line_pitch = 10;
inline constexpr std::int32_t badge_width = 9;
inline constexpr std::int32_t badge_height = 8;
// The badge_width of 9 and a gap of 2.
inline constexpr std::int32_t badge_advance = 11;
inline constexpr std::int32_t uniform_lanes = 16;
inline constexpr std::int32_t uniform_atlas = 28;
inline constexpr std::int32_t uniform_tones = 44;

// The raster info block of a CPU raster.
inline constexpr std::int32_t raster_info_words = 180;
inline constexpr std::int32_t raster_info_width = 0;
inline constexpr std::int32_t raster_info_height = 1;
inline constexpr std::int32_t raster_info_x = 2;
inline constexpr std::int32_t raster_info_y = 3;
inline constexpr std::int32_t raster_info_plate_dx = 4;
inline constexpr std::int32_t raster_info_plate_dy = 5;
// The block has its own badge words in its own order, so the badge_ indices do not fit here: the
// opacity is word 9, not badge_opacity, 2.
inline constexpr std::int32_t raster_info_badge_shown = 6;
inline constexpr std::int32_t raster_info_badge_x = 7;
inline constexpr std::int32_t raster_info_badge_y = 8;
inline constexpr std::int32_t raster_info_badge_opacity = 9;
inline constexpr std::int32_t raster_info_text_mode = 10;
inline constexpr std::int32_t raster_info_letter_count = 11;
// The start of the letters, one past raster_info_letter_count. The room after it is 180 - 12 = 168
// words, exactly max_letters letters.
inline constexpr std::int32_t raster_info_letters = 12;

// One named constant for the report. The size of the table below is written by hand: an entry too
// many does not compile, but an entry too few leaves a last one with an empty name and the value
// 0.
struct FrameWord {
  std::string_view name;
  std::int32_t value = 0;
};

// Every constant above with its name, in the order the constants report writes them.
inline constexpr std::array<FrameWord, 162> kFrameWords = {{
    {"tag_ints", tag_ints},
    {"tag_asset", tag_asset},
    {"tag_variant", tag_variant},
    {"tag_flags", tag_flags},
    {"tag_detail", tag_detail},
    {"tag_line_count", tag_line_count},
    {"tag_name_line", tag_name_line},
    {"tag_align", tag_align},
    {"tag_name_x", tag_name_x},
    {"tag_name_width", tag_name_width},
    {"tag_prefix_width", tag_prefix_width},
    {"tag_line_width_0", tag_line_width_0},
    {"tag_line_width_1", tag_line_width_1},
    {"tag_line_width_2", tag_line_width_2},
    {"tag_bg_x0", tag_bg_x0},
    {"tag_bg_y0", tag_bg_y0},
    {"tag_bg_x1", tag_bg_x1},
    {"tag_bg_y1", tag_bg_y1},
    {"tag_external_color", tag_external_color},
    {"tag_sneak_alpha", tag_sneak_alpha},
    {"tag_glyph_offset", tag_glyph_offset},
    {"tag_glyph_count", tag_glyph_count},
    {"tag_color_offset", tag_color_offset},
    {"tag_color_count", tag_color_count},
    {"tag_reserved", tag_reserved},
    {"flag_display", flag_display},
    {"flag_own", flag_own},
    {"flag_animated_names_off", flag_animated_names_off},
    {"flag_effects_cpu", flag_effects_cpu},
    {"flag_effects_off", flag_effects_off},
    {"flag_external_color", flag_external_color},
    {"flag_badge", flag_badge},
    {"glyph_floats", glyph_floats},
    {"glyph_x", glyph_x},
    {"glyph_width", glyph_width},
    {"signal_floats", signal_floats},
    {"signal_events", signal_events},
    {"out_tags", out_tags},
    {"out_words", out_words},
    {"out_strip_layout", out_strip_layout},
    {"out_header", out_header},
    {"dir_words", dir_words},
    {"dir_offset", dir_offset},
    {"dir_len", dir_len},
    {"dir_status", dir_status},
    {"status_ok", status_ok},
    {"status_vanilla", status_vanilla},
    {"status_unknown_asset", status_unknown_asset},
    {"status_bad_row", status_bad_row},
    {"status_disabled", status_disabled},
    {"status_no_room", status_no_room},
    {"tag_head", tag_head},
    {"head_plate_dx", head_plate_dx},
    {"head_plate_dy", head_plate_dy},
    {"head_owns_background", head_owns_background},
    {"head_text_mode", head_text_mode},
    {"head_ops", head_ops},
    {"head_materials", head_materials},
    {"head_material_words", head_material_words},
    {"head_events", head_events},
    {"text_mode_vanilla", text_mode_vanilla},
    {"text_mode_motion", text_mode_motion},
    {"text_mode_owned", text_mode_owned},
    {"op_words", op_words},
    {"op_x0", op_x0},
    {"op_y0", op_y0},
    {"op_x1", op_x1},
    {"op_y1", op_y1},
    {"op_argb", op_argb},
    {"op_band_layer_kind", op_band_layer_kind},
    {"op_aux0", op_aux0},
    {"op_aux1", op_aux1},
    {"op_kind_rect", op_kind_rect},
    {"op_kind_strip", op_kind_strip},
    {"op_kind_image", op_kind_image},
    {"aux_low", aux_low},
    {"aux_axis_y", aux_axis_y},
    {"aux_mirror", aux_mirror},
    {"aux_additive", aux_additive},
    {"band_behind", band_behind},
    {"band_background", band_background},
    {"band_over_background", band_over_background},
    {"band_over_text", band_over_text},
    {"band_badge", band_badge},
    {"mat_shader", mat_shader},
    {"mat_band_layer", mat_band_layer},
    {"mat_run", mat_run},
    {"mat_area_x0", mat_area_x0},
    {"mat_area_y0", mat_area_y0},
    {"mat_area_x1", mat_area_x1},
    {"mat_area_y1", mat_area_y1},
    {"mat_clip_count", mat_clip_count},
    {"mat_uniform_words", mat_uniform_words},
    {"mat_fixed", mat_fixed},
    {"clip_words", clip_words},
    {"mat_mirrored", mat_mirrored},
    {"mat_opacity_shift", mat_opacity_shift},
    {"text_color", text_color},
    {"text_shadow", text_shadow},
    {"text_shadow_use", text_shadow_use},
    {"text_outline", text_outline},
    {"text_letter_count", text_letter_count},
    {"text_fixed", text_fixed},
    {"shadow_leave", shadow_leave},
    {"shadow_remove", shadow_remove},
    {"shadow_always", shadow_always},
    {"shadow_with_drop", shadow_with_drop},
    {"letter_words", letter_words},
    {"letter_dx", letter_dx},
    {"letter_dy", letter_dy},
    {"letter_argb", letter_argb},
    {"letter_shadow", letter_shadow},
    {"letter_opacity", letter_opacity},
    {"letter_scale_rot", letter_scale_rot},
    {"letter_outline", letter_outline},
    {"badge_words", badge_words},
    {"badge_x", badge_x},
    {"badge_y", badge_y},
    {"badge_opacity", badge_opacity},
    {"badge_tint", badge_tint},
    {"badge_decoration", badge_decoration},
    {"decoration_none", decoration_none},
    {"decoration_shadow", decoration_shadow},
    {"decoration_outline", decoration_outline},
    {"decoration_kind_shift", decoration_kind_shift},
    {"event_words", event_words},
    {"event_code", event_code},
    {"event_layer", event_layer},
    {"event_layer_disabled", event_layer_disabled},
    {"event_molang_over_budget", event_molang_over_budget},
    {"event_asset_disabled", event_asset_disabled},
    {"event_target_tag", event_target_tag},
    {"event_target_palette", event_target_palette},
    {"event_target_letters", event_target_letters},
    {"event_target_badge", event_target_badge},
    {"event_target_plate", event_target_plate},
    {"max_layers", max_layers},
    {"max_letters", max_letters},
    {"max_lines", max_lines},
    {"palette_tones", palette_tones},
    {"glyph_height", glyph_height},
    {"line_pitch", line_pitch},
    {"badge_width", badge_width},
    {"badge_height", badge_height},
    {"badge_advance", badge_advance},
    {"uniform_lanes", uniform_lanes},
    {"uniform_atlas", uniform_atlas},
    {"uniform_tones", uniform_tones},
    {"raster_info_words", raster_info_words},
    {"raster_info_width", raster_info_width},
    {"raster_info_height", raster_info_height},
    {"raster_info_x", raster_info_x},
    {"raster_info_y", raster_info_y},
    {"raster_info_plate_dx", raster_info_plate_dx},
    {"raster_info_plate_dy", raster_info_plate_dy},
    {"raster_info_badge_shown", raster_info_badge_shown},
    {"raster_info_badge_x", raster_info_badge_x},
    {"raster_info_badge_y", raster_info_badge_y},
    {"raster_info_badge_opacity", raster_info_badge_opacity},
    {"raster_info_text_mode", raster_info_text_mode},
    {"raster_info_letter_count", raster_info_letter_count},
    {"raster_info_letters", raster_info_letters},
}};

}  // namespace brisklume::frame_words
