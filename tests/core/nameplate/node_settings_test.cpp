/*
 * Checks how the settings of a material node are read: which values are accepted, which issue a
 * refused one raises and what the node then holds. Node texts are built as JSON, wrapped in a
 * small document and passed through read_material_object and read_material_nodes with a test
 * bundle that supplies slots, parameters, textures and sprites. ReadNode does this for ordinary
 * settings. Expressions go through read_expr, which returns the issues and leaves the rest of its
 * result in two shared variables that the next call overwrites. The last tests look at the
 * programs that expressions add to the bundle.
 */
#include "nameplate/material/node_settings_reader.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/material_test_support.hpp"
#include "molang/compile.hpp"
#include "nameplate/material/material_expression.hpp"
#include "support/issue_matchers.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::ExpectedIssue;
using testing::kError;
using testing::MaterialBundle;

const std::string kFile = testing::kMaterialFile;

// One node read by the node pass against the test bundle; the issues it raised.
struct ReadNode {
  // The order of the members matters: they are built from top to bottom, the lookup from the
  // bundle and the context from the lookup and the report.
  MaterialBundle bundle;
  MaterialLookup lookup = bundle.lookup();
  IssueReport report;
  MaterialContext context{kFile, lookup, report};
  JsonDocument document;

  ReadNode(const std::string& node, bool keep_all = false)
      : report(keep_all), document(testing::parse_material(R"({"nodes":[)" + node + "]}")) {
    // The object is used without a check, so the node text must be valid JSON; a broken one is a
    // mistake in the test, not a case it can examine.
    const std::optional<MaterialObject> object = read_material_object(context, document.root());
    (void)read_material_nodes(context, *object->nodes);
  }
  // Throws when the pass kept no node, so a case that expects the node to be dropped must not ask
  // for it.
  const MaterialNode& node() const { return context.nodes.at(0); }
};

// The path contains the id "n", so every node text used with this helper must carry that id.
ExpectedIssue setting(IssueCode code, const std::string& key, std::vector<IssueName> names = {},
                      std::vector<IssueValue> values = {}) {
  return {code, kError, kFile + "#nodes.n.set." + key, std::move(names), std::move(values)};
}

// What the last read_expr left in its node.
std::optional<std::uint32_t> last_expression;
// Both are written by each read_expr call, so a test has to look at them before it reads the next
// expression.
bool last_varies = false;

// Both texts go in unescaped: the set must already be a complete JSON object.
std::string node(const std::string& type, const std::string& set) {
  return R"({"id":"n","type":")" + type + R"(","set":)" + set + "}";
}

struct SettingCase {
  const char* what;
  std::string node;
  // An empty list means that the setting is accepted without any issue.
  std::vector<ExpectedIssue> issues;
  // Checks the node's fields.
  std::function<bool(const MaterialNode&)> fields;
  // Makes the report also name keys the kind does not have; otherwise they are passed over in
  // silence, as the two cases with octaves on Noise show.
  bool keep_all = false;
};

TEST(NodeSettings, EachFormKeepsItsDefaultWhenRefused) {
  using C = IssueCode;
  // A refused number reports the bounds it had to keep, so these must agree with the limits in the
  // table of settings.
  const std::vector<IssueValue> octaves_bounds = {{"min", 1}, {"max", 8}};
  const std::vector<IssueValue> direction_bounds = {{"min", -16}, {"max", 16}};
  // The count covers the path after the colon only: 128 characters are the most that is accepted,
  // and one more is refused.
  const std::string path129 = "a:" + std::string(129, 'p');
  const std::string path128 = "a:" + std::string(128, 'p');
  // Grouped by the type of setting. A refused value leaves the field as if it had not been given:
  // octaves 9 raises an issue and the node keeps 3. A slot's tone must be below its tone count, so
  // with 4 tones "accent[3]" is taken and "accent[4]" refused, which leaves slot 0, tone 0 and a
  // count of 1. A whole number written as 4.0 passes for an int, but 2.5 does not.
  const std::vector<SettingCase> cases = {
      // int
      {"octaves 9",
       node("Fbm", R"({"octaves":9})"),
       {setting(C::node_setting, "octaves", {}, octaves_bounds)},
       [](const MaterialNode& n) { return n.octaves == 3; }},
      {"octaves 4.0",
       node("Fbm", R"({"octaves":4.0})"),
       {},
       [](const MaterialNode& n) { return n.octaves == 4; }},
      {"octaves 2.5 and text",
       node("Fbm", R"({"octaves":2.5,"seed":"1"})"),
       {setting(C::node_setting, "seed", {}, {{"min", 0}, {"max", 2147483647}}),
        setting(C::node_setting, "octaves", {}, octaves_bounds)},
       [](const MaterialNode& n) { return n.octaves == 3 && n.seed == 0; }},
      {"Noise keeps octaves 1",
       node("Noise", R"({"seed":2147483647})"),
       {},
       [](const MaterialNode& n) { return n.octaves == 1 && n.seed == 2147483647u; }},
      {"Stripes and Checker defaults",
       node("Stripes", "{}"),
       {},
       [](const MaterialNode& n) {
         // Stripes keeps its period in size, the same field that Checker uses for its size, but
         // the defaults differ: 2 here and 1 there.
         return n.size == 2 && n.width == 1 && n.direction == std::array<std::int64_t, 2>{1, 0};
       }},
      {"Checker default size",
       node("Checker", "{}"),
       {},
       [](const MaterialNode& n) { return n.size == 1; }},
      // pair
      {"direction of three",
       node("Stripes", R"({"direction":[1,2,3]})"),
       {setting(C::node_setting, "direction", {}, direction_bounds)},
       [](const MaterialNode& n) {
         // A pair of the wrong length is refused as a whole; its first two numbers are not used.
         return n.direction == std::array<std::int64_t, 2>{1, 0};
       }},
      {"direction 17",
       node("Stripes", R"({"direction":[17,0]})"),
       {setting(C::node_setting, "direction", {}, direction_bounds)},
       [](const MaterialNode& n) {
         // One number out of bounds refuses both, so the valid 0 does not replace the default
         // either.
         return n.direction == std::array<std::int64_t, 2>{1, 0};
       }},
      {"direction -16",
       node("Stripes", R"({"direction":[-16,16],"period":8})"),
       {},
       [](const MaterialNode& n) {
         // Both bounds themselves are allowed, here one at each end.
         return n.direction == std::array<std::int64_t, 2>{-16, 16} && n.size == 8;
       }},
      {"period pair",
       node("Noise", R"({"period":[65536,0]})"),
       {},
       [](const MaterialNode& n) {
         // The upper bound is included, and one half of the pair may be 0 while the other is not.
         return n.period == std::array<std::uint64_t, 2>{65536, 0};
       }},
      // choice
      {"reduce mean",
       node("Repeat", R"({"source":"n","count":2,"reduce":"mean"})"),
       {setting(C::node_setting, "reduce", {{"value", "mean"}})},
       [](const MaterialNode& n) { return n.reduce == 2 && n.count == 2; }},
      {"reduce 1",
       node("Repeat", R"({"source":"n","count":2,"reduce":1})"),
       {setting(C::node_setting, "reduce")},
       [](const MaterialNode& n) { return n.reduce == 2; }},
      {"count absent",
       node("Repeat", R"({"source":"n","reduce":"first"})"),
       {setting(C::node_required, "count")},
       [](const MaterialNode& n) { return n.count == 1 && n.reduce == 3; }},
      {"count 17",
       node("Repeat", R"({"source":"n","count":17})"),
       {setting(C::node_setting, "count", {}, {{"min", 1}, {"max", 16}})},
       [](const MaterialNode& n) { return n.count == 1; }},
      {"component w, edge outer",
       node("Component", R"({"component":"w"})"),
       {},
       [](const MaterialNode& n) { return n.component == 3; }},
      {"edge outer",
       node("BodyEdge", R"({"edge":"outer"})"),
       {},
       [](const MaterialNode& n) { return n.edge_outer; }},
      {"blend additive",
       R"({"id":"n","type":"Output","set":{"blend":"additive"}})",
       {},
       [](const MaterialNode& n) { return n.additive; }},
      // literal
      {"constant",
       node("Constant", R"({"value":[1,2,3]})"),
       {},
       [](const MaterialNode& n) { return n.literal && n.literal->components == 3; }},
      {"constant absent",
       node("Constant", "{}"),
       {setting(C::node_required, "value")},
       [](const MaterialNode& n) { return !n.literal; }},
      {"constant too big",
       node("Constant", R"({"value":1000001})"),
       {setting(C::node_setting, "value")},
       [](const MaterialNode& n) { return !n.literal; }},
      // slot
      {"slot with tone",
       node("Cycle", R"({"slot":"accent[3]"})"),
       {},
       [](const MaterialNode& n) { return n.slot == 0 && n.tone == 3 && n.tone_count == 4; }},
      {"slot without brackets",
       node("Slot", R"({"slot":"glow"})"),
       {},
       [](const MaterialNode& n) { return n.slot == 1 && n.tone == 0 && n.tone_count == 16; }},
      {"tone equal to the count",
       node("Slot", R"({"slot":"accent[4]"})"),
       {setting(C::node_setting, "slot", {{"slot", "accent[4]"}})},
       [](const MaterialNode& n) { return n.slot == 0 && n.tone == 0 && n.tone_count == 1; }},
      {"three tone digits",
       node("Slot", R"({"slot":"glow[001]"})"),
       {setting(C::node_setting, "slot", {{"slot", "glow[001]"}})},
       nullptr},
      {"slot not text", node("Slot", R"({"slot":3})"), {setting(C::node_setting, "slot")}, nullptr},
      // param
      {"param",
       node("Param", R"({"name":"hue"})"),
       {},
       [](const MaterialNode& n) { return n.param == 1; }},
      {"param unknown",
       node("Param", R"({"name":"Hue"})"),
       {setting(C::node_param, "name", {{"param", "Hue"}})},
       [](const MaterialNode& n) { return n.param == 0; }},
      // texture
      {"bundle texture",
       node("BundleTexture", R"({"texture":"stars"})"),
       {},
       [](const MaterialNode& n) { return n.texture == MaterialTexture{BundleTextureIndex{0}}; }},
      {"bundle texture unknown",
       node("BundleTexture", R"({"texture":"moon"})"),
       {setting(C::node_texture, "texture", {{"texture", "moon"}})},
       [](const MaterialNode& n) { return !n.texture; }},
      // vanilla
      {"vanilla",
       node("VanillaTexture", R"({"texture":"glint"})"),
       {},
       [](const MaterialNode& n) { return n.texture == MaterialTexture{VanillaTextureId{2}}; }},
      {"vanilla case",
       node("VanillaTexture", R"({"texture":"End_sky"})"),
       {setting(C::node_texture, "texture", {{"texture", "End_sky"}})},
       [](const MaterialNode& n) { return !n.texture; }},
      {"vanilla absent",
       node("VanillaTexture", "{}"),
       {setting(C::node_required, "texture")},
       nullptr},
      // atlas
      {"atlas",
       node("AtlasSprite", R"({"sprite":"minecraft:block/stone_1.x-y"})"),
       {},
       [](const MaterialNode& n) {
         // Covers the signs a path may contain besides lower-case letters: slash, underscore,
         // digit, dot and dash. The name is kept whole, with its namespace.
         return n.texture == MaterialTexture{AtlasSpriteName{"minecraft:block/stone_1.x-y"}};
       }},
      {"atlas 128-character path",
       node("AtlasSprite", R"({"sprite":")" + path128 + R"("})"),
       {},
       nullptr},
      {"atlas upper case",
       node("AtlasSprite", R"({"sprite":"minecraft:Block"})"),
       {setting(C::node_texture, "sprite", {{"texture", "minecraft:Block"}})},
       nullptr},
      {"atlas empty namespace",
       node("AtlasSprite", R"({"sprite":":block"})"),
       {setting(C::node_texture, "sprite", {{"texture", ":block"}})},
       nullptr},
      {"atlas 129-character path",
       node("AtlasSprite", R"({"sprite":")" + path129 + R"("})"),
       {setting(C::node_texture, "sprite", {{"texture", path129}})},
       nullptr},
      {"atlas second colon",
       node("AtlasSprite", R"({"sprite":"a:b:c"})"),
       {setting(C::node_texture, "sprite", {{"texture", "a:b:c"}})},
       nullptr},
      // sprite
      {"sprite",
       node("Sprite", R"({"sprite":"spark"})"),
       {},
       [](const MaterialNode& n) { return n.sprite == 0u; }},
      {"sprite unknown",
       node("Sprite", R"({"sprite":"ember"})"),
       {setting(C::node_sprite, "sprite", {{"sprite", "ember"}}, {{"limit", 4096}})},
       [](const MaterialNode& n) { return !n.sprite; }},
      // keep-all
      {"octaves on Noise, keep-all",
       node("Noise", R"({"octaves":2,"seed":1})"),
       {setting(C::node_setting, "octaves")},
       nullptr,
       true},
      {"octaves on Noise ignored", node("Noise", R"({"octaves":2})"), {}, nullptr},
      {"set on a kind without settings, keep-all",
       node("abs", R"({"x":1,"y":2})"),
       {setting(C::node_setting, "x"), setting(C::node_setting, "y")},
       nullptr,
       true},
  };
  for (const SettingCase& c : cases) {
    // Every case gets its own bundle and report, so issues from one cannot show up in the next.
    const ReadNode read(c.node, c.keep_all);
    testing::expect_issues(read.report.issues(), c.issues, c.what);
    // A case without a function checks the issues only; calling an empty std::function would
    // throw.
    if (c.fields) {
      EXPECT_TRUE(c.fields(read.node())) << c.what;
    }
  }
}

// The limit counts the pixels of all frames together: 4 x 32 x 32 = 4096 is just accepted, 8 x 32
// x 32 = 8192 is not. A sheet that is not loaded is refused at any size.
TEST(NodeSettings, SpriteSheetsLargerThan4096PixelsOrNotLoadedAreRefused) {
  const struct {
    const char* what;
    std::size_t frames;  // of 32 x 32
    bool loaded;
    bool taken;
  } cases[] = {
      {"4 x 32 x 32", 4, true, true},
      {"8 x 32 x 32", 8, true, false},
      {"4 x 32 x 32, not loaded", 4, false, false},
      {"8 x 32 x 32, not loaded", 8, false, false},
  };
  for (const auto& c : cases) {
    MaterialBundle bundle;
    // Taken before the sheet is added, when the size of the list equals the index the new sheet
    // will get.
    const auto big = static_cast<std::uint32_t>(bundle.sprites.size());
    // The frames hold no pixel data at all; their number and the 32 x 32 size are enough to
    // decide.
    bundle.sprites.push_back(SpriteSheet{
        "big", c.loaded, {0x11u}, std::vector<std::vector<std::uint8_t>>(c.frames), 32, 32});
    // Made after the sheet is added, because adding to a vector can move its contents and the
    // lookup has to find the new one.
    const MaterialLookup lookup = bundle.lookup();
    IssueReport report(false);
    MaterialContext context(kFile, lookup, report);
    const JsonDocument document =
        testing::parse_material(R"({"nodes":[{"id":"n","type":"Sprite","set":{"sprite":"big"}}]})");
    (void)read_material_nodes(context, *read_material_object(context, document.root())->nodes);
    std::vector<ExpectedIssue> expected;
    if (!c.taken) {
      // A sheet that is not loaded gives the same issue as one that is too large, with the limit
      // named in both cases.
      expected.push_back(
          setting(IssueCode::node_sprite, "sprite", {{"sprite", "big"}}, {{"limit", 4096}}));
    }
    testing::expect_issues(report.issues(), expected, c.what);
    // Refusing the sprite must not drop the node; it stays with an empty sprite field.
    ASSERT_EQ(context.nodes.size(), 1u) << c.what;
    EXPECT_EQ(context.nodes[0].sprite, c.taken ? std::optional<std::uint32_t>(big) : std::nullopt)
        << c.what;
  }
}

// One Expr node read against `bundle`; the report keeps the issues.
std::vector<Issue> read_expr(MaterialBundle& bundle, const std::string& text) {
  const MaterialLookup lookup = bundle.lookup();
  IssueReport report(false);
  MaterialContext context(kFile, lookup, report);
  std::string escaped;
  for (const char c : text) {
    // Quotes and backslashes would end or change the JSON string. Control characters are not
    // escaped, so an expression with a line break cannot be tested this way.
    if (c == '"' || c == '\\') escaped += '\\';
    escaped += c;
  }
  const JsonDocument document = testing::parse_material(
      R"({"nodes":[{"id":"n","type":"Expr","set":{"expr":")" + escaped + R"("}}]})");
  (void)read_material_nodes(context, *read_material_object(context, document.root())->nodes);
  // A copy, because the context ends with this function. When no node was read, an empty one
  // stands in, so the shared variables never keep the result of an earlier call.
  MaterialNode node = context.nodes.empty() ? MaterialNode{} : context.nodes[0];
  last_expression = node.expression;
  last_varies = node.expression_varies;
  return report.take_issues().kept;
}

TEST(NodeSettings, ExpressionErrorsMapToTheirCodes) {
  using C = IssueCode;
  using K = MolangErrorKind;
  struct Case {
    std::string text;
    MolangErrorKind kind;
    IssueCode code;
  };
  std::string too_big = "1";
  // Gives 201 numbers and 200 additions: too many nodes, while the text stays far shorter than the
  // 5000 digits of the length case.
  for (int i = 0; i < 200; ++i) too_big += "+1";
  std::string variables;
  // Seventy different names, v.a0 to v.a69, since assigning one variable again would not add to
  // their number.
  for (int i = 0; i < 70; ++i) variables += "v.a" + std::to_string(i) + "=1;";
  // Each text is meant to raise exactly one kind of error. Kinds and codes do not pair off one to
  // one: kTooManyArguments and kArgumentCount both become molang_arguments, so the code alone does
  // not tell which was raised, and the kind is checked separately.
  const std::vector<Case> cases = {
      {std::string(5000, '1'), K::kTooLong, C::molang_too_long},
      {std::string(80, '(') + "1" + std::string(80, ')'), K::kTooDeep, C::molang_too_deep},
      {too_big, K::kTooManyNodes, C::molang_too_big},
      {variables, K::kTooManyVariables, C::molang_variables},
      {"math.min(1,2,3,4,5)", K::kTooManyArguments, C::molang_arguments},
      {"1 $ 2", K::kBadCharacter, C::molang_character},
      {"1.2.3", K::kBadNumber, C::molang_value},
      {"'abc", K::kUnterminatedString, C::molang_unterminated},
      {"1 +", K::kUnexpected, C::molang_unexpected},
      {"loop(2, {v.a = 1;})", K::kUnsupported, C::molang_unsupported},
      {"'a' + 1", K::kStringUse, C::molang_string},
      {"unknown(1)", K::kUnknownFunction, C::molang_unknown_function},
      {"math.nothing(1)", K::kUnknownMathFunction, C::molang_unknown_math},
      {"q.x", K::kNotAvailable, C::molang_unknown_query},
      {"q.dimension_time", K::kNotAvailable, C::molang_unknown_query},
      {"foo", K::kUnknownName, C::molang_unknown_name},
      {"c.x", K::kUnknownRoot, C::molang_unknown_root},
      {"math.sin(1, 2)", K::kArgumentCount, C::molang_arguments},
  };
  for (const Case& c : cases) {
    const std::string what = c.text.substr(0, 40);
    // A new bundle for each case, so that an empty program list at the end speaks for this
    // expression alone.
    MaterialBundle bundle;
    // The case really is the error kind it stands for.
    {
      // The direct compile gets a name table of its own, so it cannot fill the bundle's, but it
      // uses the bundle's options to fail for the same reason as the real read.
      MolangNames names;
      std::vector<MolangWarning> warnings;
      const MolangCompileResult direct =
          compile_molang(c.text, names, bundle.expressions.options, warnings);
      // Has to stop here on success, because there would be no error to look at in the next line.
      ASSERT_FALSE(direct.ok()) << what;
      EXPECT_EQ(static_cast<int>(direct.error().kind), static_cast<int>(c.kind)) << what;
    }
    const std::vector<Issue> issues = read_expr(bundle, c.text);
    ASSERT_EQ(issues.size(), 1u) << what;
    // Compared by name, so that a failure prints readable codes.
    EXPECT_EQ(issue_code_name(issues[0].code), issue_code_name(c.code)) << what;
    EXPECT_EQ(issues[0].path, kFile + "#nodes.n.set.expr") << what;
    ASSERT_EQ(issues[0].names.size(), 1u) << what;
    EXPECT_EQ(issues[0].names[0].key, "error") << what;
    EXPECT_FALSE(issues[0].names[0].text.empty()) << what;
    // An expression that fails must not leave a program behind, or the indices of later ones would
    // shift.
    EXPECT_TRUE(bundle.programs.empty()) << what;
  }
  // Kind 0 is never given by our compiler: only the mapping shows it.
  EXPECT_EQ(material_molang_issue_code(0), C::molang);
}

TEST(NodeSettings, ExpressionOfAFullNameTableIsTooBig) {
  MaterialBundle bundle;
  // Fills the query table to its last place; each name must be new and accepted, otherwise room
  // would be left and the next expression would compile.
  for (std::size_t i = 0; i < kMolangNamesPerTable; ++i) {
    ASSERT_TRUE(bundle.names.intern(MolangNameTable::kQueries, "n" + std::to_string(i)));
  }
  // The query is valid and short, but its name no longer fits into the table. That is reported
  // with the same code as an expression with too many nodes.
  const std::vector<Issue> issues = read_expr(bundle, "q.width");
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].code, IssueCode::molang_too_big);
}

// An expression varies when it reads the frame or an owner timer, or is random in any spelling
// (or merely names random or die_roll, in a string too);
// programs stay in the nameplate's list in compile order.
TEST(NodeSettings, ExpressionsThatVaryFromFrameToFrame) {
  struct Case {
    const char* text;
    bool varies;
  };
  const std::vector<Case> cases = {
      {"q.frame", true},
      {"q.is_sneaking_time", true},
      {"Math.Random(0, 1)", true},
      {"MATH.DIE_ROLL(1, 0, 1)", true},
      {"q.width", false},
      {"q.is_sneaking", false},
      {"'random' == 'x' ? 1 : 0", true},
      {"'die_roll' == 'x' ? 1 : 0", true},
      {"math.sin(q.loop)", false},
  };
  // One bundle for all cases, unlike the error test: the index of each expression must then equal
  // its place in the list, which shows that programs are added at the end and not replaced.
  MaterialBundle bundle;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::vector<Issue> issues = read_expr(bundle, cases[i].text);
    EXPECT_TRUE(issues.empty()) << cases[i].text;
    EXPECT_EQ(last_varies, cases[i].varies) << cases[i].text;
    EXPECT_EQ(last_expression, std::optional<std::uint32_t>(i)) << cases[i].text;
  }
  EXPECT_EQ(bundle.programs.size(), cases.size());
}

// Expr programs join the nameplate's shared program list as material expressions, with the
// setting's path and the program's node count, so the bundle can cost and report them as it
// does every other expression.
TEST(NodeSettings, ExpressionsJoinTheSharedProgramListAsMaterialExpressions) {
  MaterialBundle bundle;
  ASSERT_TRUE(read_expr(bundle, "q.width * 2").empty());
  ASSERT_EQ(bundle.programs.size(), 1u);
  // The reference points into the vector, so no further expression may be read into this bundle
  // while it is in use.
  const NameplateProgram& filed = bundle.programs[0];
  EXPECT_EQ(filed.kind, ProgramKind::material_expr);
  EXPECT_EQ(filed.location, kFile + "#nodes.n.set.expr");
  EXPECT_EQ(filed.cost, filed.program.node_count());
  // The product needs more than one node, so a fixed cost of 1 for each program would not pass.
  EXPECT_GT(filed.cost, 1u);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
