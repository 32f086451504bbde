/*
 * Checks which list elements resolve_layer_refs keeps and how it passes on their mask and clip.
 */
#include "nameplate/format/layer_refs.hpp"

#include <gtest/gtest.h>

#include "core/nameplate/format/nameplate_context_fixture.hpp"

namespace brisklume {
namespace BRISKLUME_TEST_FILE {

TEST(ResolveLayerRefs, GivesObjectsWithATextIdAndTheirMaskAndClip) {
  const JsonDocument document = testing::parse_document(
      R"([{"id":"a","mask":5},"b",{"id":7},{"id":"c","mask":"a","clip":[1]},{"id":"d"}])");
  const std::vector<LayerRef> refs = resolve_layer_refs(document.root());
  // "b" and the id 7 are dropped, so positions shift: refs[1] is the fourth element.
  ASSERT_EQ(refs.size(), 3u);
  EXPECT_EQ(refs[0].id, "a");
  // A mask that is no text becomes an empty text, which keeps it apart from an absent one.
  EXPECT_EQ(refs[0].mask, std::optional<std::string>(""));
  EXPECT_FALSE(refs[0].clip);
  EXPECT_EQ(refs[1].id, "c");
  EXPECT_EQ(refs[1].mask, std::optional<std::string>("a"));
  ASSERT_TRUE(refs[1].clip);
  EXPECT_TRUE(refs[1].clip->is_array());
  EXPECT_EQ(refs[1].clip->size(), 1u);
  EXPECT_EQ(refs[2].id, "d");
  EXPECT_FALSE(refs[2].mask);
  EXPECT_FALSE(refs[2].clip);
  EXPECT_TRUE(resolve_layer_refs(testing::parse_document("{}").root()).empty());
}

}  // namespace BRISKLUME_TEST_FILE
}  // namespace brisklume
