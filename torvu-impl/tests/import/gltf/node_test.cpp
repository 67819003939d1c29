/*
 * Calls the node import steps one at a time on a parsed document, so a valid file can be paired
 * with lists that are too short or an index that is out of range. import_nodes gives one family
 * per document node, and link_child_nodes then uses that list to set the parents, so the two must
 * run in that order with the same document and graph.
 */
#include "torvu-impl/import/gltf/node.hpp"

#include <gtest/gtest.h>

#include "import/gltf/pipeline_test_support.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu::gltf_node_test {
namespace {

using namespace gltf;

// Records that do not fit the document (which the reader's checks otherwise rule out) are
// index errors, not crashes.
TEST(GltfNodes, RecordsThatDoNotFitTheDocumentAreIndexErrors) {
  gltf_test::GltfBuilder b;
  b.add("meshes", fmt::format(R"({{"primitives":[{{"attributes":{{"POSITION":{}}}}}]}})",
                              b.floats(gltf_test::kTrianglePositions, "VEC3")));
  b.add("nodes", R"({"name":"A","mesh":0,"children":[1]})");
  b.add("nodes", R"({"name":"B"})");
  auto file = read_gltf(b.glb());
  ASSERT_TRUE(file) << file.error().to_string();
  const Document& document = file->document;

  // Node 0 names mesh 0 but gets an empty list, and index 7 is past the two nodes of the document.
  EXPECT_EQ(import_node(document, 0, glm::mat4(1.0f), {}).error().kind(), GltfLoadError::Kind::InvalidIndex);
  EXPECT_EQ(import_node(document, 7, glm::mat4(1.0f), {}).error().kind(), GltfLoadError::Kind::InvalidIndex);

  torvu::Scene scene = torvu::Scene::make_new();
  const std::vector<MeshData> meshes(1);
  auto families = import_nodes(document, scene.graph, {}, meshes);
  ASSERT_TRUE(families) << families.error().to_string();
  ASSERT_EQ(families->size(), 2u);
  // Holds the family of node 0 only, while node 0 names node 1 as its child, so the lookup of the
  // child falls past the end.
  const std::span<const NodeFamily> short_list(families->data(), 1);
  EXPECT_EQ(link_child_nodes(document, scene.graph, short_list).error().kind(), GltfLoadError::Kind::InvalidIndex);
  ASSERT_TRUE(link_child_nodes(document, scene.graph, *families));
  EXPECT_EQ(scene.graph.node((*families)[1].node).parent(), (*families)[0].node);
  EXPECT_EQ(main_node_handles(*families), (std::vector<Handle<torvu::Node>>{(*families)[0].node, (*families)[1].node}));
}

}  // namespace
}  // namespace torvu::gltf_node_test
