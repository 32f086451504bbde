#include "nameplate/format/texture_refs.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"
#include "json/json_reader.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

using testing::parse_document;
using Names = std::vector<std::string>;

TEST(CollectNameMember, AppendsNewTextOnly) {
  const JsonDocument document = parse_document(R"({"a":"x","b":"y","n":3})");
  FirstSeenNames names;
  names.add("x");
  for (const char* key : {"a", "b", "n", "missing", "b"}) {
    collect_name_member(document.root(), names, key);
  }
  EXPECT_EQ(names.list(), (Names{"x", "y"}));
}

TEST(ReadTextureRef, CollectsEachNameOnceInTheOrderADepthFirstWalkMeetsIt) {
  // The object's own set comes before its members; nested nodes count wherever they sit.
  const JsonDocument document = parse_document(R"({"nodes":[
      {"type":"BundleTexture","set":{"texture":"b"},
       "inner":{"type":"BundleTexture","set":{"texture":"a"}}},
      [[{"type":"Sprite","set":{"sprite":"s2"}}]],
      {"type":"Sprite","set":{"sprite":"s1"}},
      {"type":"BundleTexture","set":{"texture":"b"}},
      {"type":"BundleTexture","set":"c"},
      {"type":"Texture","set":{"texture":"d"}},
      {"type":"Sprite","set":{"texture":"e","sprite":"s2"}},
      {"set":{"type":"BundleTexture","set":{"texture":"c"}}}],
    "type":"BundleTexture","set":{"texture":"z"}})");
  FirstSeenNames textures;
  FirstSeenNames sprites;
  read_texture_ref(document.root(), textures, sprites);
  EXPECT_EQ(textures.list(), (Names{"z", "b", "a", "c"}));
  EXPECT_EQ(sprites.list(), (Names{"s2", "s1"}));
}

// The JSON reader stops at kJsonReaderMaxDepth levels, so the deepest document a walk can meet
// is that deep; the walk's own stack is what keeps it from depending on the depth at all.
TEST(ReadTextureRef, WalksTheDeepestAndAVeryWideDocumentInOnePass) {
  const std::size_t depth = kJsonReaderMaxDepth - 2;  // and the node and its set
  const std::string deep = std::string(depth, '[') +
                           R"({"type":"Sprite","set":{"sprite":"deep"}})" + std::string(depth, ']');
  JsonParseResult parsed = parse_json(deep);
  ASSERT_TRUE(parsed.document);
  FirstSeenNames textures;
  FirstSeenNames sprites;
  read_texture_ref(parsed.document->root(), textures, sprites);
  EXPECT_TRUE(textures.list().empty());
  EXPECT_EQ(sprites.list(), (Names{"deep"}));

  constexpr std::size_t kWide = 10000;
  std::string wide = "[";
  Names expected;
  for (std::size_t i = 0; i < kWide; ++i) {
    const std::string name = "t" + std::to_string(i % 100);
    if (i < 100) expected.push_back(name);
    wide += (i ? "," : "") + std::string(R"([{"type":"BundleTexture","set":{"texture":")") + name +
            R"("}}])";
  }
  const JsonDocument document = parse_document(wide + "]");
  FirstSeenNames wide_textures;
  read_texture_ref(document.root(), wide_textures, sprites);
  EXPECT_EQ(wide_textures.list(), expected);
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
