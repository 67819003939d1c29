/*
 * Tests how nodes with equal names are told apart by adding an ancestor's name or a nesting
 * number. A test tree is built in a real scene graph, the names are rewritten in place, and the
 * result is read back in the order of the list. Names that cannot be told apart stay as they are
 * and are logged as an error.
 */
#include "torvu-impl/import/gltf/node_names.hpp"

#include <gtest/gtest.h>

#include "import/model/model_test_support.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace torvu::gltf_node_names_test {
namespace {

using namespace model_testing;
using NodeHandle = Handle<torvu::Node>;

// Builds a tree of pivots from (name, parent position in the list; none for the graph's root).
struct Tree {
  torvu::Scene scene = torvu::Scene::make_new();
  // Kept in list order, so parent positions and expected names use the same index.
  std::vector<NodeHandle> nodes;

  Tree(std::string_view root_name, std::initializer_list<std::pair<std::string_view, int>> list) {
    scene.graph.node_mut(scene.graph.root()).base_mut().set_name(root_name);
    // Nodes are built before any is linked, because a parent may stand later in the list: "Hand"
    // at position 0 names position 4.
    for (const auto& entry : list) nodes.push_back(PivotBuilder(BaseBuilder().with_name(entry.first)).build(scene.graph));
    usize i = 0;
    for (const auto& entry : list) {
      // With -1 the node is not linked and stays where building put it.
      if (entry.second >= 0) {
        EXPECT_TRUE(scene.graph.link_nodes(nodes[i], nodes.at(entry.second)));
      }
      ++i;
    }
  }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (NodeHandle handle : nodes) out.emplace_back(scene.graph.node(handle).name());
    return out;
  }
};

TEST(ResolveNameConflicts, TellsNodesApartByNestingAndAncestors) {
  struct Case {
    std::string what;
    Tree tree;
    std::vector<std::string> names;
    usize errors;
  };
  // In "nested" the number counts the ancestors of the same name: the outermost N has none and
  // keeps its name, the next becomes N+1 and the innermost N+2.
  Case cases[] = {
      {"nested", Tree("m.glb", {{"N", -1}, {"N", 0}, {"N", 1}}), {"N", "N+1", "N+2"}, 0},
      {"different parents", Tree("m.glb", {{"A", -1}, {"B", -1}, {"N", 0}, {"N", 1}}), {"A", "B", "N+A", "N+B"}, 0},
      // Parents alike (their group comes later), grandparents differ.
      {"grandparents", Tree("m.glb", {{"Hand", 4}, {"Hand", 5}, {"L", -1}, {"R", -1}, {"Arm", 2}, {"Arm", 3}}),
       {"Hand+L", "Hand+R", "L", "R", "Arm+L", "Arm+R"}, 0},
      // Groups see the names earlier groups wrote: the parents are told apart by then.
      {"earlier group", Tree("m.glb", {{"L", -1}, {"R", -1}, {"Arm", 0}, {"Arm", 1}, {"Hand", 2}, {"Hand", 3}}),
       {"L", "R", "Arm+L", "Arm+R", "Hand+Arm+L", "Hand+Arm+R"}, 0},
      {"siblings", Tree("m.glb", {{"N", -1}, {"N", -1}}), {"N", "N"}, 1},
      {"unique", Tree("m.glb", {{"A", -1}, {"B", 0}}), {"A", "B"}, 0},
  };
  for (Case& c : cases) {
    const auto logged = log_of([&] { gltf::resolve_name_conflicts("maps/m.glb", c.tree.scene.graph); });
    EXPECT_EQ(c.tree.names(), c.names) << c.what;
    const auto errors = lines_at(logged, LogLevel::Error);
    // Two siblings named N give one error, not one for each node.
    EXPECT_EQ(errors.size(), c.errors) << c.what;
    for (const std::string& line : errors) {
      EXPECT_EQ(line,
                "A node with existing name N was found during the load of maps/m.glb resource! Do **NOT IGNORE** "
                "this message, please fix names in your model, otherwise engine won't be able to correctly restore "
                "data from your resource!");
    }
  }
}

}  // namespace
}  // namespace torvu::gltf_node_names_test
