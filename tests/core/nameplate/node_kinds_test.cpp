/*
 * Pins down the table of material node kinds: their numbers, names, input sockets, settings and
 * costs. The describe overloads turn sockets and settings into short texts, which are compared
 * with the rows of kKinds, so a changed default, bound or order shows up as a readable difference.
 * Name lookups are checked with near misses as well as exact names. The cost tests build bare
 * operations with op_of and compare material_node_cost first over every kind and value type, then
 * over the values that act as counts.
 */
#include "nameplate/material/node_kinds.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nameplate/material/material_graph.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

// Indexed by the number of the accepted type, so the words must stay in the order of that enum.
// The lookup uses at(), so a type added without a word throws instead of reading past the end.
constexpr std::array<const char*, 6> kAcceptWords = {"number", "float",   "vec2",
                                                     "color",  "surface", "any"};
// Follows the order of the setting type enum in the same way; a swapped pair here would show up as
// wrong rows for correct settings.
constexpr std::array<const char*, 11> kSettingWords = {"int",    "pair",    "choice", "literal",
                                                       "slot",   "param",   "molang", "node",
                                                       "sprite", "texture", "atlas"};

// Whole numbers lose their decimals, so 1.0 reads "1" where std::to_string would give "1.000000".
// The value must fit a long long.
std::string number_text(double value) {
  return value == std::floor(value) ? std::to_string(static_cast<long long>(value))
                                    : std::to_string(value);
}

// A socket written the way the format tables write it: name, accepted word, then "req", "opt",
// "=c" or "<- Kind".
std::string describe(const InputSocket& socket) {
  std::string out = std::string(socket.name) + " " +
                    kAcceptWords.at(static_cast<std::size_t>(socket.accepts)) + " ";
  const SocketDefault& unconnected = socket.unconnected;
  switch (unconnected.form) {
    case DefaultForm::required:
      return out + "req";
    case DefaultForm::optional:
      return out + "opt";
    case DefaultForm::constant: {
      out += "=";
      // Brackets appear only for more than one component: Gradient's "to" reads "=(1, 0)" and
      // Hsv's "s" reads "=1".
      if (unconnected.components > 1) out += "(";
      for (std::uint8_t i = 0; i < unconnected.components; ++i) {
        out += (i ? ", " : "") + number_text(unconnected.values.at(i));
      }
      // Values past the component count stay 0.
      for (std::size_t i = unconnected.components; i < 4; ++i) {
        // The word matches no row, so a stray value that the component count would otherwise hide
        // makes the comparison fail.
        if (unconnected.values.at(i) != 0.0) out += " junk";
      }
      return out + (unconnected.components > 1 ? ")" : "");
    }
    case DefaultForm::implicit_source:
      return out + "<- " + std::string(node_kind_name(unconnected.source));
  }
  // Reached only by a form outside the enum; the question mark then fails the comparison.
  return out + "?";
}

std::string describe(std::span<const InputSocket> sockets) {
  std::string out;
  for (const InputSocket& socket : sockets) out += (out.empty() ? "" : "; ") + describe(socket);
  return out;
}

// A setting as key, type word, "yes"/"no" for required, bounds, default and choices.
std::string describe(std::span<const NodeSetting> settings) {
  std::string out;
  for (const NodeSetting& setting : settings) {
    if (!out.empty()) out += "; ";
    // Bounds and both default values are printed for every type, even where they mean nothing, so
    // a text setting reads "0..0 (0, 0)". Leftover numbers there would be noticed.
    out += std::string(setting.name) + " " +
           kSettingWords.at(static_cast<std::size_t>(setting.type)) +
           (setting.required ? " yes " : " no ") + std::to_string(setting.min) + ".." +
           std::to_string(setting.max) + " (" + std::to_string(setting.default_value[0]) + ", " +
           std::to_string(setting.default_value[1]) + ")";
    for (std::size_t i = 0; i < setting.choices.size(); ++i) {
      // The first choice follows a space and the others a bar. Their order matters, because the
      // default is given as an index: Repeat's default 2 is "max".
      out += (i ? "|" : " ") + std::string(setting.choices[i]);
    }
  }
  return out;
}

struct KindRow {
  // Written out rather than taken from the row's place, so moving an enumerator fails the test
  // even when its name still exists.
  std::uint8_t id;
  const char* name;
  const char* sockets;
  const char* settings;
};

const char* const kUnary = "x number req";
const char* const kBinary = "a number req; b number req";
const char* const kSlotSetting = "slot slot yes 0..15 (0, 0)";
const char* const kSeed = "seed int no 0..2147483647 (0, 0)";
// A macro, because the Fbm row joins it to a further literal, which the compiler can only do with
// literals and not with a const char* such as kSeed.
#define BRISKLUME_NOISE_SETTINGS "seed int no 0..2147483647 (0, 0); period pair no 0..65536 (0, 0)"

// Every kind, as the format publishes it.
const std::vector<KindRow> kKinds = {
    {0, "PixelPos", "", ""},
    {1, "PixelCell", "", ""},
    {2, "TagUV", "", ""},
    {3, "AreaSize", "", ""},
    {4, "BodyRect", "", ""},
    {5, "Frame", "", ""},
    {6, "SteppedTime", "", ""},
    {7, "ScreenPos", "", ""},
    {8, "PixelScreenPos", "", ""},
    {9, "Slot", "", kSlotSetting},
    {10, "Constant", "", "value literal yes -1000000..1000000 (0, 0)"},
    {11, "Param", "", "name param yes 0..0 (0, 0)"},
    {12, "Expr", "", "expr molang yes 0..0 (0, 0)"},
    {13, "BodyEdge", "p vec2 <- PixelPos", "edge choice no 0..1 (0, 0) fill|outer"},
    {14, "abs", kUnary, ""},
    {15, "floor", kUnary, ""},
    {16, "frac", kUnary, ""},
    {17, "sin", kUnary, ""},
    {18, "cos", kUnary, ""},
    {19, "exp", kUnary, ""},
    {20, "add", kBinary, ""},
    {21, "sub", kBinary, ""},
    {22, "mul", kBinary, ""},
    {23, "div", kBinary, ""},
    {24, "mod", kBinary, ""},
    {25, "min", kBinary, ""},
    {26, "max", kBinary, ""},
    {27, "step", "edge number req; x number req", ""},
    {28, "pow", "x number req; y number req", ""},
    {29, "atan2", "y number req; x number req", ""},
    {30, "clamp", "x number req; min number req; max number req", ""},
    {31, "mix", "a number req; b number req; t number req", ""},
    {32, "smoothstep", "edge0 number req; edge1 number req; x number req", ""},
    {33, "length", "v number req", ""},
    {34, "dot", kBinary, ""},
    {35, "polar", "v vec2 req", ""},
    {36, "Combine", "x float req; y float req; z float opt; w float opt", ""},
    {37, "Component", "v number req", "component choice no 0..3 (0, 0) x|y|z|w"},
    {38, "Select", "condition float req; a any req; b any req", ""},
    {39, "Noise", "p vec2 req", BRISKLUME_NOISE_SETTINGS},
    {40, "Fbm", "p vec2 req", BRISKLUME_NOISE_SETTINGS "; octaves int no 1..8 (3, 0)"},
    {41, "Hash", "p vec2 req", kSeed},
    {42, "Bayer", "p vec2 <- PixelCell", ""},
    {43, "Checker", "p vec2 <- PixelCell", "size int no 1..256 (1, 0)"},
    {44, "Stripes", "p vec2 <- PixelCell",
     "period int no 1..256 (2, 0); width int no 1..256 (1, 0); direction pair no -16..16 (1, 0)"},
    {45, "Gradient", "p vec2 <- TagUV; from vec2 =(0, 0); to vec2 =(1, 0)", ""},
    {46, "Hsv", "h float req; s float =1; v float =1", ""},
    {47, "Quantize", "level float req", kSlotSetting},
    {48, "DitherQuantize", "level float req; p vec2 <- PixelCell", kSlotSetting},
    {49, "Cycle", "index float req; shift float <- Frame", kSlotSetting},
    {50, "Lighten", "color color req; amount float req", ""},
    {51, "Darken", "color color req; amount float req", ""},
    {52, "Alpha", "color color req; alpha float req", ""},
    {53, "SampleAt", "offset vec2 =(0, 0); frameOffset float =0", "source node yes 0..0 (0, 0)"},
    {54, "Repeat", "",
     "source node yes 0..0 (0, 0); count int yes 1..16 (1, 0); "
     "reduce choice no 0..3 (2, 0) sum|min|max|first"},
    {55, "RepeatIndex", "", ""},
    {56, "Sprite", "at vec2 <- PixelCell; frame float =0", "sprite sprite yes 0..0 (0, 0)"},
    {57, "BundleTexture", "uv vec2 <- TagUV", "texture texture yes 0..0 (0, 0)"},
    {58, "VanillaTexture", "uv vec2 <- TagUV",
     "texture choice yes 0..5 (0, 0) end_sky|end_portal|glint|beacon_beam|creeper_armor|"
     "breeze_wind"},
    {59, "AtlasSprite", "uv vec2 <- TagUV", "sprite atlas yes 0..0 (0, 0)"},
};

TEST(NodeKinds, EveryKindMatchesThePublishedTables) {
  // Stops at once when a kind was added or removed without its row; the loop below only visits
  // rows and would not notice a kind that has none.
  ASSERT_EQ(kKinds.size(), kNodeKindCount);
  for (const KindRow& row : kKinds) {
    const auto kind = static_cast<NodeKind>(row.id);
    SCOPED_TRACE(row.name);
    EXPECT_EQ(node_kind_name(kind), row.name);
    // The name must lead back to the same number, so two kinds cannot share a name.
    EXPECT_EQ(find_node_kind(row.name), kind);
    EXPECT_EQ(describe(node_input_sockets(kind)), row.sockets);
    EXPECT_EQ(describe(node_settings(kind)), row.settings);
  }
}

TEST(NodeKinds, OutputNodeAndNamesThatAreNoKind) {
  EXPECT_EQ(describe(output_node_sockets()), "color surface req; coverage float =1");
  EXPECT_EQ(describe(output_node_settings()), "blend choice no 0..1 (0, 0) alpha|additive");
  // Kind names match case-sensitively and whole; the output node is no kind.
  for (const char* name : {"Abs", "ABS", "output", "Output", "abs ", "", "gradient", "Gradient2"}) {
    EXPECT_EQ(find_node_kind(name), std::nullopt) << name;
  }
  EXPECT_EQ(find_node_kind("abs"), NodeKind::abs);
  // 60 is the first number after the last kind and 255 the highest the byte holds. Such numbers
  // must give empty results rather than read past the tables.
  for (const std::uint8_t number : {60, 100, 254, 255}) {
    const auto kind = static_cast<NodeKind>(number);
    EXPECT_EQ(node_kind_name(kind), "") << int{number};
    EXPECT_TRUE(node_input_sockets(kind).empty()) << int{number};
    EXPECT_TRUE(node_settings(kind).empty()) << int{number};
  }
}

TEST(CompareVanillaTextureName, OnlyTheExactNames) {
  const std::array<std::string, 6> names = {"end_sky",     "end_portal",    "glint",
                                            "beacon_beam", "creeper_armor", "breeze_wind"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    // The result is the place in this list, which is also the order of the choices in the
    // VanillaTexture row, so "glint" gives 2.
    EXPECT_EQ(compare_vanilla_texture_name(name), i) << name;
    for (std::size_t at = 0; at < name.size(); ++at) {
      // The arithmetic below turns a lower-case letter into its capital, 'e' into 'E', and makes
      // no sense for an underscore.
      if (name[at] == '_') continue;
      std::string changed = name;
      changed[at] = static_cast<char>(changed[at] - 'a' + 'A');
      EXPECT_EQ(compare_vanilla_texture_name(changed), kNoVanillaTexture) << changed;
    }
    // One character too many or too few at either end must not match, which rules out a comparison
    // by prefix or suffix.
    EXPECT_EQ(compare_vanilla_texture_name(name + "s"), kNoVanillaTexture) << name;
    EXPECT_EQ(compare_vanilla_texture_name("x" + name), kNoVanillaTexture) << name;
    EXPECT_EQ(compare_vanilla_texture_name(name.substr(1)), kNoVanillaTexture) << name;
    EXPECT_EQ(compare_vanilla_texture_name(name.substr(0, name.size() - 1)), kNoVanillaTexture)
        << name;
  }
  // Names of a length that holds two of them, and texts as long as one but different.
  for (const char* text : {"breeze_beam", "beacon_wind", "glinT", "", "end_ski"}) {
    EXPECT_EQ(compare_vanilla_texture_name(text), kNoVanillaTexture) << text;
  }
  // The explicit length keeps the final zero byte in the view; without it the text would simply be
  // "glint" and match.
  EXPECT_EQ(compare_vanilla_texture_name(std::string_view("glint\0", 6)), kNoVanillaTexture);
}

MaterialOp op_of(NodeKind kind, ValueType type, std::array<double, 4> values = {}) {
  MaterialOp op;
  op.kind = kind;
  op.value_type = static_cast<std::uint8_t>(type);
  op.values = values;
  return op;
}

TEST(MaterialNodeCost, EveryKindOverEveryValueType) {
  // Costs for float, vec2, vec3, vec4 and slot, with all values 0.
  using Costs = std::array<std::uint32_t, 5>;
  const auto flat = [](std::uint32_t c) { return Costs{c, c, c, c, c}; };
  // Cost k for each component plus a fixed part, with a slot counted as one component. Select uses
  // width(1, 1), which gives 2, 3, 4, 5 and 2.
  const auto width = [](std::uint32_t k, std::uint32_t plus = 0) {
    return Costs{k + plus, 2 * k + plus, 3 * k + plus, 4 * k + plus, k + plus};
  };
  // Entries stand in the order of the kind numbers, five to a line, so the third entry of the
  // third line is kind 12. A new kind goes at its own number, or all later costs shift.
  const std::array<Costs, kNodeKindCount> expected = {
      flat(1),  flat(1),  flat(3),  flat(1),     flat(1),
      flat(1),  flat(1),  flat(3),  flat(3),     Costs{0, 0, 0, 6, 0},
      flat(0),  flat(1),  flat(1),  flat(6),     width(1),
      width(1), width(1), width(9), width(9),    width(14),
      width(1), width(1), width(1), width(2),    width(3),
      width(1), width(1), width(1), width(70),   width(40),
      width(2), width(2), width(5), flat(7),     flat(3),
      flat(44), flat(1),  flat(1),  width(1, 1), flat(52),
      flat(52), flat(10), flat(6),  flat(5),     flat(5),
      flat(8),  flat(12), flat(3),  flat(8),     flat(4),
      flat(6),  flat(6),  flat(6),  flat(2),     flat(2),
      flat(1),  flat(6),  flat(16), flat(16),    flat(16),
  };
  for (std::size_t kind = 0; kind < kNodeKindCount; ++kind) {
    for (std::uint8_t type = 0; type < 5; ++type) {
      EXPECT_EQ(material_node_cost(op_of(static_cast<NodeKind>(kind), ValueType{type})),
                expected[kind][type])
          << node_kind_name(static_cast<NodeKind>(kind)) << " " << value_type_name(type);
    }
  }
  // A type that is none counts one component; an op of no kind costs nothing.
  MaterialOp untyped = op_of(NodeKind::pow, ValueType::scalar);
  untyped.value_type = kNoValueType;
  // 70 is the cost of pow for a single component.
  EXPECT_EQ(material_node_cost(untyped), 70u);
  EXPECT_EQ(material_node_cost(op_of(static_cast<NodeKind>(60), ValueType::vec4)), 0u);
}

TEST(MaterialNodeCost, CountsTakenFromValues) {
  // Converting an infinite, NaN or too large double to an integer is undefined in C++, so a count
  // has to be checked before it is converted.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    NodeKind kind;
    double value;  // values[0] for length and dot, values[3] for Fbm
    std::uint32_t cost;
  };
  // The value is cut to a whole number and held within a range. Length costs 5 + 2n and dot 1 + 2n
  // with n from 1 to 4, Fbm 52n with n from 1 to 8: 2.9 counts as 2 and gives 9, 7.99 gives 7 x 52
  // = 364. Infinity and NaN count as 1, while a finite 1e300 is held at the top.
  const std::vector<Case> cases = {
      {NodeKind::length, 3, 11},  {NodeKind::length, 0, 7},      {NodeKind::length, 1, 7},
      {NodeKind::length, 4, 13},  {NodeKind::length, 9, 13},     {NodeKind::length, 2.9, 9},
      {NodeKind::length, -3, 7},  {NodeKind::length, inf, 7},    {NodeKind::length, -inf, 7},
      {NodeKind::length, nan, 7}, {NodeKind::length, 1e300, 13}, {NodeKind::dot, 0, 3},
      {NodeKind::dot, 2, 5},      {NodeKind::dot, 4, 9},         {NodeKind::dot, 5e9, 9},
      {NodeKind::dot, inf, 3},    {NodeKind::dot, nan, 3},       {NodeKind::dot, -1, 3},
      {NodeKind::Fbm, 12, 416},   {NodeKind::Fbm, 3, 156},       {NodeKind::Fbm, 8, 416},
      {NodeKind::Fbm, 0, 52},     {NodeKind::Fbm, 0.5, 52},      {NodeKind::Fbm, 7.99, 364},
      {NodeKind::Fbm, -8, 52},    {NodeKind::Fbm, inf, 52},      {NodeKind::Fbm, nan, 52},
  };
  for (const Case& c : cases) {
    std::array<double, 4> values{};
    values[c.kind == NodeKind::Fbm ? 3 : 0] = c.value;
    // The type never changes these costs.
    for (const ValueType type : {ValueType::scalar, ValueType::vec4}) {
      EXPECT_EQ(material_node_cost(op_of(c.kind, type, values)), c.cost)
          << node_kind_name(c.kind) << " " << c.value;
    }
  }
  // Only the named value counts.
  EXPECT_EQ(material_node_cost(op_of(NodeKind::Fbm, ValueType::scalar, {8, 8, 8, 2})), 104u);
  EXPECT_EQ(material_node_cost(op_of(NodeKind::length, ValueType::scalar, {2, 4, 4, 4})), 9u);
  EXPECT_EQ(material_node_cost(op_of(NodeKind::pow, ValueType::vec3)), 210u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
