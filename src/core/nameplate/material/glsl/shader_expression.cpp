/*
 * Turns the ops of one region into shader statements, each storing its result in a variable named
 * after its slot. append_shader_statements walks the ops in list order, takes the text from
 * emit_node_expression and converts it from expression_type to the op's value type; a Repeat
 * becomes a loop through append_repeat. Writing the text also records in the request which prelude
 * functions, sprites and screen inputs it uses, so the statements must be generated before those
 * parts of the shader are written. expression_type and emit_node_expression describe the same text
 * and have to change together.
 */
#include "nameplate/material/glsl/shader_expression.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "nameplate/material/cpu/eval_numbers.hpp"
#include "nameplate/material/glsl/shader_literals.hpp"
#include "nameplate/material/glsl/shader_prelude.hpp"
#include "nameplate/material/glsl/shader_text.hpp"

namespace brisklume {

namespace {

using enum NodeKind;

// The first lane of a body edge's run of five: the run ends at lane 15.
constexpr std::int32_t kLastBodyEdgeBase = 11;

// The codes an op keeps in values[3]. append_repeat treats a larger code as max.
enum ShaderReduce : std::uint64_t {
  shader_reduce_sum = 0,
  shader_reduce_min = 1,
  shader_reduce_max = 2,
  shader_reduce_first = 3
};

// A tone number counts as a colour where a function wants numbers.
std::uint8_t numeric_type(std::uint8_t type) {
  return type == kToneType ? kVec4Type : type;
}

// A type code is one less than its component count. A tone number counts as the four components of
// its colour.
std::size_t value_components(std::uint8_t type) {
  return type == kToneType ? 4 : std::size_t{type} + 1;
}

// The whole-number settings an op keeps in its values.
std::int32_t whole(double value) {
  // NaN and infinities become 0 before the conversion to an integer.
  return std::isfinite(value) ? eval_int32(value) : 0;
}
// A value under the floor gives the fallback, not the floor: with floor 2 and fallback 1, a
// setting of -5 gives 1.
std::int32_t at_least(double value, std::int32_t floor_value, std::int32_t fallback) {
  const std::int32_t n = whole(value);
  return n >= floor_value ? n : fallback;
}

std::string call(std::string_view name, std::initializer_list<std::string_view> args) {
  std::string out(name);
  out += '(';
  bool first = true;
  for (const std::string_view arg : args) {
    if (!first) out += ", ";
    out += arg;
    first = false;
  }
  out += ')';
  return out;
}

// The type a slot has of its own, a tone number as its colour; float when nothing writes it.
std::uint8_t own_type(const ShaderRequest& request, std::uint16_t slot) {
  return usable_slot(request, slot) ? numeric_type(request.slot_types[slot]) : kFloatType;
}

// Brings each input to the op's own numeric type, so that the arguments match one overload. The
// array limits arity to 3, and anything other than 1 or 2 is written with three arguments.
std::string function_call(ShaderRequest& request, const MaterialOp& op, std::string_view name,
                          std::size_t arity) {
  const std::uint8_t type = numeric_type(op.value_type);
  std::array<std::string, 3> args;
  for (std::size_t i = 0; i < arity; ++i) args[i] = input_expression(request, op, i, type);
  if (arity == 1) return call(name, {args[0]});
  if (arity == 2) return call(name, {args[0], args[1]});
  return call(name, {args[0], args[1], args[2]});
}

// r<slot>, the variable of an op's result. Written a character at a time into the string's own
// room: a name this short costs more to copy in one call.
std::string slot_name(std::uint16_t slot) {
  // The largest slot number, 65535, has five digits, so the conversion always fits and its error
  // code needs no test.
  std::array<char, 8> digits{};
  const std::to_chars_result written =
      std::to_chars(digits.data(), digits.data() + digits.size(), slot);
  std::string name(1, 'r');
  for (const char* c = digits.data(); c != written.ptr; ++c) name += *c;
  return name;
}

// Lets a case of the switch record a prelude function and return its text in one expression.
std::string with_prelude(ShaderRequest& request, std::uint8_t id, std::string text) {
  require_prelude(request, id);
  return text;
}

// Reads five consecutive lanes: four corner radii, then an amount by which the body is grown.
std::string body_edge_text(ShaderRequest& request, const MaterialOp& op) {
  require_prelude(request, prelude_body_edge);
  // Capped at 11 so that the fifth lane, base + 4, is at most 15. A setting below 1 starts the run
  // at lane 0.
  const std::int32_t base = std::min(at_least(op.values[0], 1, 0), kLastBodyEdgeBase);
  const std::string p = input_expression(request, op, 0, kVec2Type);
  const std::string size = "(NameplateBody.zw - NameplateBody.xy)";
  std::array<std::string, 5> lanes;
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    lanes[i] = lane_text(request.dialect, static_cast<std::uint32_t>(base) + i);
  }
  const std::string radii =
      filled("vec4({}, {}, {}, {})", {lanes[0], lanes[1], lanes[2], lanes[3]});
  // Growing by g moves the low corner out by g, so the position gains g, the size 2g and each
  // radius g. A 20 by 10 body with g = 2 is measured as 24 by 14, and its old corner (0, 0)
  // becomes (2, 2). The numbered places reuse lanes[4] and pick out the radii.
  if (op.values[1] != 0.0) {
    return filled("nBodyEdge({} + {}, {} + 2.0 * {1}, {3} + {1})", {p, lanes[4], size, radii});
  }
  return call("nBodyEdge", {p, size, radii});
}

std::string constant_text(const ShaderRequest& request, const MaterialOp& op) {
  // A tone constant is written as a whole number that depends on the order of the graph's tone
  // groups, not as a colour.
  if (op.value_type == kToneType) {
    return int_literal(tone_reference_number(op.values[0], request.graph->tone_groups));
  }
  if (op.value_type == kFloatType) return float_literal(op.values[0]);
  // Room for four short numbers: one allocation.
  constexpr std::size_t kConstantTextRoom = 48;
  std::string text;
  text.reserve(kConstantTextRoom);
  text += glsl_type_name(op.value_type);
  text += '(';
  for (std::size_t i = 0; i < value_components(op.value_type); ++i) {
    if (i != 0) text += ", ";
    append_float_literal(text, op.values[i]);
  }
  text += ')';
  return text;
}

// Takes one float input per component, in order; a float result is just its first input, with no
// constructor.
std::string combine(ShaderRequest& request, const MaterialOp& op) {
  if (op.value_type == kFloatType) return input_expression(request, op, 0, kFloatType);
  const std::uint8_t type = numeric_type(op.value_type);
  std::string list;
  for (std::size_t i = 0; i < value_components(type); ++i) {
    if (i != 0) list += ", ";
    list += input_expression(request, op, i, kFloatType);
  }
  return filled("{}({})", {glsl_type_name(type), list});
}

// Selects from the input's own type, so a tone number is first read as a colour. An index past the
// end picks the last component: index 7 on a vec2 gives its second. A float has no components to
// name and is returned whole.
std::string component(ShaderRequest& request, const MaterialOp& op) {
  const std::uint8_t type = own_type(request, op.inputs[0]);
  const std::string v = input_expression(request, op, 0, type);
  if (type == kFloatType) return v;
  const auto index = static_cast<std::size_t>(std::max(whole(op.values[0]), 0));
  return filled("{}.{}", {v, kComponentNames[std::min(index, value_components(type) - 1)]});
}

// Both sides must have the same type for dot, so the narrower one is converted to the wider.
std::string dot_product(ShaderRequest& request, const MaterialOp& op) {
  const std::uint8_t a = own_type(request, op.inputs[0]);
  const std::uint8_t b = own_type(request, op.inputs[1]);
  const std::uint8_t wider = value_components(a) >= value_components(b) ? a : b;
  return call("dot",
              {input_expression(request, op, 0, wider), input_expression(request, op, 1, wider)});
}

// Noise and Fbm both keep their x and y periods in values[1] and values[2].
std::string noise_periods(const MaterialOp& op) {
  return filled("ivec2({}, {})",
                {int_literal(whole(op.values[1])), int_literal(whole(op.values[2]))});
}

// Quantize, DitherQuantize and Cycle: their tone group's base and the tone count follow the
// inputs, or no tone when the palette slot has no group.
std::string tone_call(ShaderRequest& request, const MaterialOp& op, std::uint8_t id,
                      std::string_view name) {
  const std::int32_t slot = std::max(whole(op.values[0]), 0);
  const std::optional<std::size_t> position =
      tone_group_position(request.graph->tone_groups, static_cast<std::uint64_t>(slot));
  // -1 lies outside the tone table, so nTone turns it into transparent black. No prelude function
  // is recorded, because no call is written.
  if (!position) return "-1";
  require_prelude(request, id);
  // Groups lie 16 tone numbers apart: the group at position 2 starts at 32.
  const std::string base = int_literal(static_cast<std::int32_t>(16 * *position));
  // A count below 2 becomes 1, which leaves the base as the only possible tone.
  const std::string count = int_literal(at_least(op.values[1], 2, 1));
  const std::string first = input_expression(request, op, 0, kFloatType);
  // Quantize has a single input. The second one is a frame shift for Cycle and a pixel position
  // for DitherQuantize.
  if (op.kind == Quantize) return call(name, {first, base, count});
  const std::string second =
      input_expression(request, op, 1, op.kind == Cycle ? kFloatType : kVec2Type);
  return call(name, {first, second, base, count});
}

// Lighten, Darken and Alpha share this shape: a colour, then a float amount.
std::string shade(ShaderRequest& request, const MaterialOp& op, std::uint8_t id,
                  std::string_view name) {
  require_prelude(request, id);
  return call(name, {input_expression(request, op, 0, kVec4Type),
                     input_expression(request, op, 1, kFloatType)});
}

// Calls the body's function again at an offset position and frame; an offset that is not connected
// leaves pos or frame as it is. The current index is passed on, so a sample taken inside a Repeat
// still sees its pass number.
std::string sample_at(ShaderRequest& request, const MaterialOp& op) {
  const std::optional<std::size_t> range = find_repeat_range(request, op);
  // Every node of an empty body was hoisted before the op: the source holds the value already.
  if (!range) return slot_expression(request, op.inputs[2], expression_type(request, op));
  std::string pos = "pos";
  if (op.inputs[0] != kNoOpSlot)
    pos = filled("pos + {}", {slot_expression(request, op.inputs[0], kVec2Type)});
  std::string frame = "frame";
  if (op.inputs[1] != kNoOpSlot) {
    frame = filled("frame + {}", {slot_expression(request, op.inputs[1], kFloatType)});
  }
  return filled("nBody{}({}, {}, index)", {std::to_string(*range), pos, frame});
}

// The call refers to nSprite followed by the index, so the index is recorded to have that function
// written. An index outside the sprite list records nothing and gives -1, no tone.
std::string sprite(ShaderRequest& request, const MaterialOp& op) {
  const std::int32_t index = at_least(op.values[0], 1, 0);
  if (static_cast<std::size_t>(index) >= request.graph->sprites.size()) return "-1";
  request.sprites.insert(static_cast<std::uint64_t>(index));
  // The call above the sprite function does not name nWrap, so the need for it has to be recorded
  // here.
  require_prelude(request, prelude_wrap);
  return filled("nSprite{}({}, {})", {decimal(index), input_expression(request, op, 0, kVec2Type),
                                      input_expression(request, op, 1, kFloatType)});
}

// An entry past the texture list or past the shader's texture limit reads as transparent black,
// without naming a sampler that would not be declared.
std::string texture(ShaderRequest& request, const MaterialOp& op) {
  const auto entry = static_cast<std::size_t>(at_least(op.values[0], 1, 0));
  const std::vector<MaterialTexture>& textures = request.graph->textures;
  if (entry >= std::min(textures.size(), kShaderTextures)) return "vec4(0.0)";
  const std::string uv = input_expression(request, op, 0, kVec2Type);
  const std::string e = decimal(static_cast<std::int64_t>(entry));
  if (request.dialect == ShaderDialect::sksl) {
    require_prelude(request, prelude_wrap);
    return filled("nTexture{}({})", {e, uv});
  }
  const std::string sampler = sampler_name(request.dialect, entry);
  // The kind of op or the source of the entry can each mark an atlas sprite, so a general texture
  // op on an atlas entry also reads through the sprite's rectangle.
  const bool atlas =
      op.kind == AtlasSprite || std::holds_alternative<AtlasSpriteName>(textures[entry].source);
  if (!atlas) {
    require_prelude(request, prelude_sample);
    return call("nSample", {sampler, uv});
  }
  require_prelude(request, prelude_atlas);
  // The oldest dialect has one uniform per entry, the others an array: entry 2 is NameplateAtlas2
  // or NameplateAtlas[2].
  const std::string rect = filled(request.dialect == ShaderDialect::legacy_150 ? "{}{}" : "{}[{}]",
                                  {"NameplateAtlas", e});
  return call("nAtlas", {sampler, rect, uv});
}

// "{type} {name}", or the name alone for a slot declared outside the function.
void append_declaration(std::string& out, const ShaderRequest& request, const MaterialOp& op,
                        std::string_view name) {
  // A type in front of a crossing slot would declare a new local that hides the outer variable,
  // and the result would not leave the function.
  if (op.slot >= request.crossing_slots.size() || request.crossing_slots[op.slot] != 1) {
    out += glsl_type_name(op.value_type);
    out += ' ';
  }
  out += name;
}

// One line of a function body: indented, the pattern filled, and ended.
void append_body_line(std::string& out, std::string_view pattern,
                      std::initializer_list<std::string_view> args = {}) {
  out += "    ";
  append_filled(out, pattern, args);
  out += '\n';
}

// Writes a loop that computes each pass into a variable with the suffix r and folds it into the
// result. For slot 5 and a sum this is r5 = zero, then r5 += r5r in each pass. The result is
// declared before the loop so that it outlives it, and a count of 0 leaves it at zero.
void append_repeat(ShaderRequest& request, const MaterialOp& op, std::string_view name,
                   std::string& out) {
  const std::uint8_t type = op.value_type;
  std::string declared;
  append_declaration(declared, request, op, name);
  const std::optional<std::size_t> range = find_repeat_range(request, op);
  std::string body;
  if (range) {
    const std::uint8_t from = expression_type(request, op);
    // Reading a tone number as another type goes through nTone, which therefore has to be in the
    // prelude.
    if (from == kToneType && type != kToneType) require_prelude(request, prelude_tone);
    body = convert_expression(filled("nBody{}(pos, frame, float(i))", {std::to_string(*range)}),
                              from, type);
  } else {
    // An empty body was hoisted whole: every pass reads the same hoisted result.
    body = slot_expression(request, op.inputs[0], type);
  }
  const std::int32_t count = at_least(op.values[2], 1, 0);
  const std::uint64_t reduce_code = eval_index(op.values[3]);
  // eval_index gives an unsigned code, so one comparison is enough to send anything above 3 to
  // max.
  const std::uint64_t reduce = reduce_code <= shader_reduce_first ? reduce_code : shader_reduce_max;
  append_body_line(out, "{} = {};", {declared, zero_literal(type)});
  // The variable with the suffix f remembers that a pass has been taken; only the first-hit
  // reduction needs it.
  if (reduce == shader_reduce_first) append_body_line(out, "bool {}f = false;", {name});
  append_body_line(out, "for (int i = 0; i < {}; i++) {", {int_literal(count)});
  append_body_line(out, "    {} {}r = {};", {glsl_type_name(type), name, body});
  switch (reduce) {
    case shader_reduce_sum:
      append_body_line(out, "    {} += {0}r;", {name});
      break;
    case shader_reduce_min:
      // Pass 0 replaces the zero start. Without that, the minimum of 3 and 5 would come out as 0.
      append_body_line(out, "    {} = i == 0 ? {0}r : min({0}, {0}r);", {name});
      break;
    case shader_reduce_max:
      // Pass 0 replaces the zero start here too, or a maximum of only negative values would come
      // out as 0.
      append_body_line(out, "    {} = i == 0 ? {0}r : max({0}, {0}r);", {name});
      break;
    // Keeps the first pass that counts as a hit: a float above 0, a tone number that is not
    // negative, or a vector whose last component, alpha for a colour, is above 0. If no pass hits,
    // the zero start remains.
    default: {
      std::string condition;
      if (type == kFloatType) {
        condition = filled("{}r > 0.0", {name});
      } else if (type == kToneType) {
        condition = filled("{}r >= 0", {name});
      } else {
        condition = filled("{}r.{} > 0.0", {name, kComponentNames[value_components(type) - 1]});
      }
      // The flag only blocks later assignments; the loop still evaluates the body in the remaining
      // passes.
      append_body_line(out, "    if (!{}f && {}) {", {name, condition});
      append_body_line(out, "        {} = {0}r;", {name});
      append_body_line(out, "        {}f = true;", {name});
      append_body_line(out, "    }");
      break;
    }
  }
  append_body_line(out, "}");
}

}  // namespace

// The type of the text before conversion, which can differ from op.value_type. A wrong answer here
// makes append_shader_statements convert from the wrong type.
std::uint8_t expression_type(const ShaderRequest& request, const MaterialOp& op) {
  switch (op.kind) {
    case PixelPos:
    case PixelCell:
    case TagUV:
    case AreaSize:
    case ScreenPos:
    case PixelScreenPos:
    case polar:
      return kVec2Type;
    case Slot:
      return op.inputs[0] != kNoOpSlot ? kVec4Type : kToneType;
    case BodyRect:
    case Hsv:
    case Lighten:
    case Darken:
    case Alpha:
    case BundleTexture:
    case VanillaTexture:
    case AtlasSprite:
      return kVec4Type;
    case Quantize:
    case DitherQuantize:
    case Cycle:
    case Sprite:
      return kToneType;
    case SampleAt:
    // The body function returns the type of the slot that holds the body's result, so that slot
    // decides; the op's own type is used only when the slot has none.
    case Repeat: {
      const std::uint16_t source = op.inputs[body_result_input(op.kind)];
      if (source < request.slot_types.size() && request.slot_types[source] != kNoSlotType) {
        return request.slot_types[source];
      }
      return op.value_type;
    }
    default:
      break;
  }
  const auto id = static_cast<std::uint8_t>(op.kind);
  // Relies on the order of NodeKind: the kinds from abs to smoothstep must stay contiguous and
  // contain only ops whose text has the op's own type.
  if (op.kind == Constant ||
      (id >= static_cast<std::uint8_t>(abs) && id <= static_cast<std::uint8_t>(smoothstep)) ||
      op.kind == Combine || op.kind == Select) {
    return op.value_type;
  }
  // What remains yields one number, such as length, dot, Component and the pattern functions.
  return kFloatType;
}

// Reads a slot's variable as the wanted type. An unusable slot becomes a zero of that type, so the
// statement around it stays valid.
std::string slot_expression(ShaderRequest& request, std::uint16_t slot, std::uint8_t wanted) {
  if (!usable_slot(request, slot)) return zero_literal(wanted);
  const std::uint8_t type = request.slot_types[slot];
  if (type == kToneType && wanted != kToneType) require_prelude(request, prelude_tone);
  return convert_expression(slot_name(slot), type, wanted);
}

// Gives the text of one input, with a default when it is not connected. Position inputs fall back
// to the current pixel and texture inputs to the tag's uv; where the switch names no default, the
// input is zero.
std::string input_expression(ShaderRequest& request, const MaterialOp& op, std::size_t input,
                             std::uint8_t wanted) {
  if (usable_slot(request, op.inputs[input])) {
    return slot_expression(request, op.inputs[input], wanted);
  }
  std::string_view text;
  std::uint8_t type = kVec2Type;
  switch (op.kind) {
    case BodyEdge:
      if (input == 0) text = "pos";
      break;
    case Bayer:
    case Checker:
    case Stripes:
    case Sprite:
      // Patterns default to the whole-numbered pixel cell, so one cell gets one value however many
      // fragments cover it.
      if (input == 0) text = "floor(pos)";
      break;
    case DitherQuantize:
      if (input == 1) text = "floor(pos)";
      break;
    case Gradient:
      // Together with input 0 from the tag's uv and input 1 at zero, this makes an unconnected
      // Gradient run from 0 to 1 along x. The fallthrough shares the uv default, and its test for
      // input 0 cannot overwrite the text set here.
      if (input == 2) text = "vec2(1.0, 0.0)";
      [[fallthrough]];
    case BundleTexture:
    case VanillaTexture:
    case AtlasSprite:
      if (input == 0) {
        require_prelude(request, prelude_tag_uv);
        text = "nTagUv(pos)";
      }
      break;
    case Hsv:
      // Saturation and value default to full, so a Hsv with only a hue gives the pure colour
      // instead of black.
      if (input == 1 || input == 2) {
        text = "1.0";
        type = kFloatType;
      }
      break;
    case Cycle:
      // An unconnected shift is the frame itself, so the cycle advances with the animation.
      if (input == 1) {
        text = "frame";
        type = kFloatType;
      }
      break;
    default:
      break;
  }
  if (text.empty()) return zero_literal(wanted);
  if (type == kToneType && wanted != kToneType) require_prelude(request, prelude_tone);
  return convert_expression(std::string(text), type, wanted);
}

// Gives the expression for one op in the type that expression_type reports, and records what that
// expression needs. Inputs are read as slot variables, so the ops that write them must already
// have been emitted.
std::string emit_node_expression(ShaderRequest& request, const MaterialOp& op) {
  const std::uint8_t type = numeric_type(op.value_type);
  switch (op.kind) {
    case PixelPos:
      return "pos";
    case PixelCell:
      return "floor(pos)";
    case TagUV:
      return with_prelude(request, prelude_tag_uv, "nTagUv(pos)");
    case AreaSize:
      return "(NameplateArea.zw - NameplateArea.xy)";
    case BodyRect:
      return "NameplateBody";
    case Frame:
      return "frame";
    case SteppedTime:
      return with_prelude(request, prelude_seconds, "nSeconds(frame)");
    case ScreenPos:
      // Marks the shader as needing its screen inputs, in addition to the nScreen function itself.
      request.screen = true;
      return with_prelude(request, prelude_screen, "nScreen(pos)");
    case PixelScreenPos:
      request.screen = true;
      // Moves to the centre of the pixel cell: pos (3.2, 7.9) becomes (3.5, 7.5), so the whole
      // cell shares one screen position.
      return with_prelude(request, prelude_screen, "nScreen(floor(pos) + 0.5)");
    case Slot:
      // A connected input holds a tone number that is known only at run time, so its colour is
      // looked up; otherwise the palette slot gives a number fixed at generation.
      if (usable_slot(request, op.inputs[0])) {
        require_prelude(request, prelude_tone);
        return call("nTone", {input_expression(request, op, 0, kToneType)});
      }
      return int_literal(tone_reference_number(op.values[0], request.graph->tone_groups));
    case Constant:
      return constant_text(request, op);
    case Param:
    case Expr:
      return lane_expression(request.dialect, op.values[0]);
    case BodyEdge:
      return body_edge_text(request, op);
    case abs:
      return function_call(request, op, "abs", 1);
    case floor:
      return function_call(request, op, "floor", 1);
    case frac:
      return function_call(request, op, "fract", 1);
    case sin:
      return function_call(request, op, "sin", 1);
    case cos:
      return function_call(request, op, "cos", 1);
    case exp:
      return function_call(request, op, "exp", 1);
    case add:
    case sub:
    case mul: {
      // "({a} {sign} {b})"
      const char sign = op.kind == add ? '+' : op.kind == sub ? '-' : '*';
      const std::string a = input_expression(request, op, 0, type);
      const std::string b = input_expression(request, op, 1, type);
      std::string text;
      // The 5 covers two brackets, two spaces and the sign.
      text.reserve(a.size() + b.size() + 5);
      text += '(';
      text += a;
      text += ' ';
      text += sign;
      text += ' ';
      text += b;
      // The brackets keep the grouping when this text is placed inside a larger expression.
      text += ')';
      return text;
    }
    // Goes through nDiv instead of a plain slash so that a zero divisor gives 0.
    case div:
      require_prelude(request, prelude_div);
      return function_call(request, op, "nDiv", 2);
    case mod:
      require_prelude(request, prelude_mod);
      return function_call(request, op, "nMod", 2);
    case min:
      return function_call(request, op, "min", 2);
    case max:
      return function_call(request, op, "max", 2);
    case step:
      return function_call(request, op, "step", 2);
    case pow:
      require_prelude(request, prelude_pow);
      return function_call(request, op, "nPow", 2);
    case atan2:
      require_prelude(request, prelude_atan2);
      return function_call(request, op, "nAtan2", 2);
    case clamp:
      require_prelude(request, prelude_clamp);
      return function_call(request, op, "nClamp", 3);
    case mix:
      require_prelude(request, prelude_mix);
      return function_call(request, op, "nMix", 3);
    case smoothstep:
      require_prelude(request, prelude_smooth);
      return function_call(request, op, "nSmooth", 3);
    case length:
      return call("length", {input_expression(request, op, 0, own_type(request, op.inputs[0]))});
    case dot:
      return dot_product(request, op);
    case polar:
      require_prelude(request, prelude_polar);
      return call("nPolar", {input_expression(request, op, 0, kVec2Type)});
    case Combine:
      return combine(request, op);
    case Component:
      return component(request, op);
    case Select:
      // Input 2 is the result when the condition is above 0 and input 1 when it is not, so the
      // inputs appear out of order. A condition of exactly 0 picks input 1.
      return filled("({} > 0.0 ? {} : {})", {input_expression(request, op, 0, kFloatType),
                                             input_expression(request, op, 2, op.value_type),
                                             input_expression(request, op, 1, op.value_type)});
    case Noise:
      require_prelude(request, prelude_noise);
      return call("nNoise", {input_expression(request, op, 0, kVec2Type), noise_periods(op),
                             int_literal(whole(op.values[0]))});
    case Fbm:
      require_prelude(request, prelude_fbm);
      // An octave setting below 2 means a single octave, so nFbm never gets a count of 0 from
      // here.
      return call("nFbm", {input_expression(request, op, 0, kVec2Type),
                           int_literal(at_least(op.values[3], 2, 1)), noise_periods(op),
                           int_literal(whole(op.values[0]))});
    case Hash:
      require_prelude(request, prelude_hash);
      return call("nHashAt",
                  {input_expression(request, op, 0, kVec2Type), int_literal(whole(op.values[0]))});
    case Bayer:
      require_prelude(request, prelude_bayer);
      return call("nBayer", {input_expression(request, op, 0, kVec2Type)});
    case Checker:
      require_prelude(request, prelude_checker);
      // A cell size of at least 1 keeps nChecker from dividing by zero.
      return call("nChecker", {input_expression(request, op, 0, kVec2Type),
                               int_literal(at_least(op.values[0], 2, 1))});
    case Stripes:
      require_prelude(request, prelude_stripes);
      // The settings are period, stripe width and the x and y steps of the direction; a period
      // below 2 becomes 1.
      return call("nStripes",
                  {input_expression(request, op, 0, kVec2Type),
                   int_literal(at_least(op.values[0], 2, 1)), int_literal(whole(op.values[1])),
                   filled("ivec2({}, {})",
                          {int_literal(whole(op.values[2])), int_literal(whole(op.values[3]))})});
    case Gradient:
      require_prelude(request, prelude_gradient);
      return call("nGradient", {input_expression(request, op, 0, kVec2Type),
                                input_expression(request, op, 1, kVec2Type),
                                input_expression(request, op, 2, kVec2Type)});
    case Hsv:
      require_prelude(request, prelude_hsv);
      return call("nHsv", {input_expression(request, op, 0, kFloatType),
                           input_expression(request, op, 1, kFloatType),
                           input_expression(request, op, 2, kFloatType)});
    case Quantize:
      return tone_call(request, op, prelude_quantize, "nQuantize");
    case DitherQuantize:
      return tone_call(request, op, prelude_dither, "nDither");
    case Cycle:
      return tone_call(request, op, prelude_cycle, "nCycle");
    case Lighten:
      return shade(request, op, prelude_lighten, "nLighten");
    case Darken:
      return shade(request, op, prelude_darken, "nDarken");
    case Alpha:
      return shade(request, op, prelude_alpha, "nAlpha");
    case SampleAt:
      return sample_at(request, op);
    case Repeat:
      // A Repeat needs a loop and cannot be one expression; append_shader_statements sends it to
      // append_repeat before it gets here.
      return zero_literal(op.value_type);
    case RepeatIndex:
      return "index";
    case Sprite:
      return sprite(request, op);
    case BundleTexture:
    case VanillaTexture:
    case AtlasSprite:
      return texture(request, op);
  }
  return zero_literal(op.value_type);
}

// Emits the ops in list order, which must therefore place each writer before its readers.
// op_regions runs parallel to the op list; ops of other regions and ops without a result slot are
// skipped.
void append_shader_statements(ShaderRequest& request, std::uint64_t region, std::string& out) {
  const std::vector<MaterialOp>& ops = request.graph->ops;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const MaterialOp& op = ops[i];
    if (op.slot == kNoOpSlot || request.op_regions[i] != region) continue;
    const std::string name = slot_name(op.slot);
    if (op.kind == Repeat) {
      append_repeat(request, op, name, out);
      continue;
    }
    const std::uint8_t from = expression_type(request, op);
    // The conversion below may write a call to nTone, which emit_node_expression does not record
    // for this op.
    if (from == kToneType && op.value_type != kToneType) require_prelude(request, prelude_tone);
    const std::string expression =
        convert_expression(emit_node_expression(request, op), from, op.value_type);
    // "    {declaration} = {expression};\n"
    out += "    ";
    append_declaration(out, request, op, name);
    out += " = ";
    out += expression;
    out += ";\n";
  }
}

// Splits the region's text into lines without their first four spaces; lines inside a loop keep
// their extra indent. It depends on each line having that indent and ending in a newline. For "
// vec2 r1 = pos;" the newline is at 18, so 18 - 0 - 4 = 14 characters are kept.
std::vector<std::string> emit_shader_statement(ShaderRequest& request, std::uint64_t region) {
  std::string text;
  append_shader_statements(request, region, text);
  std::vector<std::string> lines;
  constexpr std::size_t kIndent = 4;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text, start + kIndent, end - start - kIndent);
    start = end + 1;
  }
  return lines;
}

}  // namespace brisklume
