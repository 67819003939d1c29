/*
 * Tests the check that a glTF document's nodes form a forest, and the parent list and visiting
 * order computed from such documents. Documents are built from child lists alone, since nothing
 * else in a node matters here. The order function is also run on a document the check would
 * refuse, because it has to end there as well.
 */
#include "torvu-impl/import/gltf/node_hierarchy.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>

namespace gltf_node_hierarchy_test {

using namespace torvu;
using namespace torvu::gltf;
// Names the scene graph also has.
using torvu::gltf::Animation;
using torvu::gltf::Mesh;
using torvu::gltf::Node;
using torvu::gltf::Scene;

// A list's position is its node's index: {{2}, {}, {}} makes node 2 a child of node 0.
Document with_children(std::vector<std::vector<usize>> children) {
  Document doc;
  for (auto& list : children) {
    Node node;
    node.children = std::move(list);
    doc.nodes.push_back(std::move(node));
  }
  return doc;
}

TEST(GltfNodeHierarchy, RefusesWhatIsNotAForest) {
  struct Case {
    const char* name;
    std::vector<std::vector<usize>> children;
    const char* message;
  };
  const Case cases[] = {
      {"own child", {{0}}, "node 0 is its own child"},
      {"two parents", {{2}, {2}, {}}, "node 2 already has the parent 0"},
      {"cycle of two", {{1}, {0}}, "node 0 is its own ancestor"},
      {"cycle beside a root", {{}, {2}, {3}, {1}}, "node 1 is its own ancestor"},
  };
  // In the last case nodes 1, 2 and 3 have one parent each, so counting parents cannot reveal the
  // cycle.
  for (const Case& c : cases) {
    const auto checked = check_node_hierarchy(with_children(c.children));
    ASSERT_FALSE(checked) << c.name;
    EXPECT_EQ(checked.error().kind, DocumentError::Kind::Graph) << c.name;
    EXPECT_EQ(checked.error().message, c.message) << c.name;
  }
  Document scene = with_children({{1}, {}});
  // Node 1 is a child of node 0 and so may not be listed as a scene root. The pointer names its
  // position in the scene's list.
  scene.scenes.push_back(Scene{std::nullopt, {0, 1}});
  const auto checked = check_node_hierarchy(scene);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().pointer, "/scenes/0/nodes/1");
}

// Long chains are walked without recursion, and the depth limit holds exactly.
TEST(GltfNodeHierarchy, ChainsUpToTheDepthLimit) {
  auto chain = [](usize length) {
    std::vector<std::vector<usize>> children(length);
    for (usize i = 0; i + 1 < length; ++i) children[i] = {i + 1};
    return with_children(std::move(children));
  };
  // The limit counts steps below the root, so a chain may have one node more than `kMaxNodeDepth`.
  EXPECT_TRUE(check_node_hierarchy(chain(kMaxNodeDepth + 1)));
  const auto deep = check_node_hierarchy(chain(kMaxNodeDepth + 2));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().message, fmt::format("the node hierarchy is deeper than {} levels", kMaxNodeDepth));
  // A cycle hanging off a very long chain is found as well.
  auto looped = chain(100000);
  // Node 99999 now leads back to 50000, which already has the parent 49999. Just the refusal is
  // checked, not its message.
  looped.nodes.back().children = {50000};
  EXPECT_FALSE(check_node_hierarchy(looped));
}

TEST(GltfNodeHierarchy, ParentsAndParentFirstOrder) {
  const Document doc = with_children({{2}, {}, {3, 4}, {}, {}});
  ASSERT_TRUE(check_node_hierarchy(doc));
  EXPECT_EQ(node_parents(doc), (std::vector<std::optional<usize>>{std::nullopt, std::nullopt, 0, 2, 2}));
  // The whole tree under node 0 comes before the next root, node 1.
  EXPECT_EQ(nodes_parents_first(doc), (std::vector<usize>{0, 2, 3, 4, 1}));
  // Unchecked documents give each node at most once and never loop.
  EXPECT_EQ(nodes_parents_first(with_children({{1}, {2}, {1}})), (std::vector<usize>{0, 1, 2}));
}

}  // namespace gltf_node_hierarchy_test
