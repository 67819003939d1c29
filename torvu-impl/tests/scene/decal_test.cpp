/*
 * Checks the decal's defaults, its saved text and its loading from both encodings. One case goes
 * through the registry constructor, as code that creates nodes by variant name would, and the
 * other through the builder. The text comparison works because a decal that was saved, loaded and
 * saved again has to give the same text.
 */
#include "torvu-impl/scene/decal.hpp"

#include <gtest/gtest.h>

#include "torvu-core/visitor/visitor.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace torvu::decal_test {

// Uses a new writer on each call, so two decals can be compared as whole texts.
std::string decal_text(Decal& decal) {
  Visitor writer;
  EXPECT_TRUE(decal.visit("Decal", writer).has_value());
  return writer.save_ascii_to_string();
}

TEST(Decal, DefaultsFromTheBuilderAndTheRegistry) {
  const GraphNodeConstructor<Node, Graph> entry = Decal::constructor();
  ASSERT_EQ(entry.variants.size(), 1u);
  EXPECT_EQ(entry.variants[0].name, "Decal");
  Graph graph;
  // The variant hands back an owned node that has not been put into the graph, so the decal
  // reference below is valid only while this result lives.
  VariantResult<Node> made = entry.variants[0].constructor(graph);
  ASSERT_TRUE(made.is_owned());
  const Decal& decal = *made.as_owned()->cast<Decal>();
  EXPECT_EQ(decal.base.name().as_str(), "Decal");
  EXPECT_FALSE(decal.diffuse_texture.get() || decal.normal_texture.get());
  EXPECT_EQ(decal.color.get(), (Color{255, 255, 255, 255}));
  EXPECT_EQ(decal.layer.get(), 0);
  // Values that came from the builder count as modified, which is also why the saved text below
  // shows Flags 1 for them.
  EXPECT_TRUE(decal.diffuse_texture.is_modified() && decal.normal_texture.is_modified() &&
              decal.color.is_modified() && decal.layer.is_modified());
  EXPECT_EQ(decal.local_bounding_box(), unit_bounding_box());
}

TEST(DecalVisit, GoldenTextAndRoundTrips) {
  Node built = DecalBuilder(BaseBuilder()).with_color(Color{200, 10, 20, 128}).with_layer(3).build_node();
  Decal& decal = *built.cast<Decal>();
  const std::string text = decal_text(decal);
  // The text is cut at the first field of the decal itself, since the base data before it is not
  // fixed by this case. Layer keeps Value and Flags together in one record, while the other three
  // nest a Value region.
  EXPECT_EQ(text.substr(text.find("\t\tDiffuseTexture[")),
            "\t\tDiffuseTexture[Flags<u8:1>]\n\t\t{\n\t\t\tValue[IsSome<u8:0>]{}\n\t\t}\n"
            "\t\tNormalTexture[Flags<u8:1>]\n\t\t{\n\t\t\tValue[IsSome<u8:0>]{}\n\t\t}\n"
            "\t\tColor[Flags<u8:1>]\n\t\t{\n\t\t\tValue[R<u8:200>G<u8:10>B<u8:20>A<u8:128>]{}\n\t\t}\n"
            "\t\tLayer[Value<u8:3>Flags<u8:1>]{}\n\t}\n}\n");

  Visitor writer;
  ASSERT_TRUE(decal.visit("Decal", writer).has_value());
  for (const bool binary : {false, true}) {
    auto reader = binary ? Visitor::load_from_memory(std::span<const u8>(*writer.save_binary_to_vec()))
                         : Visitor::load_from_memory(writer.save_ascii_to_string());
    ASSERT_TRUE(reader.has_value());
    Decal read;
    ASSERT_TRUE(read.visit("Decal", *reader).has_value());
    EXPECT_EQ(read.color.get(), (Color{200, 10, 20, 128})) << binary;
    EXPECT_EQ(read.layer.get(), 3) << binary;
    EXPECT_EQ(decal_text(read), text) << binary;
  }
}

}  // namespace torvu::decal_test
