/*
 * Exercises the scene graph's search, component lookup and ancestry queries on a small tree held
 * in a pool. ToyNode supplies the parent, child and component access that the graph template
 * needs, and ToyGraph resolves handles by passing them on to its pool. Each test builds its own
 * six-node Tree, so markers set or nodes freed in one test do not reach the next. Nodes must be
 * added parent first, because adding a child also writes to the parent's node.
 */
#include "torvu-graph/scene_graph.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "torvu-core/pool/pool.hpp"

namespace torvu::scene_graph_test {
namespace {

struct Marker {
  int value = 0;
};

// A node that offers a `Marker` when it has one, and answers a request for `float` with a part
// of another type.
struct ToyNode {
  std::string label;
  Handle<ToyNode> parent_handle;
  std::vector<Handle<ToyNode>> child_handles;
  std::optional<Marker> marker;
  double not_a_float = 0.0;

  Handle<ToyNode> parent() const { return parent_handle; }
  std::span<const Handle<ToyNode>> children() const { return child_handles; }
  std::optional<AnyRef> query_component_ref(TypeId type) const {
    if (type == TypeId::of<Marker>() && marker) return AnyRef{&*marker, TypeId::of<Marker>()};
    // The address and the type tag agree with each other (a double) but not with the request, so a
    // lookup for float finds a part and still cannot use it.
    if (type == TypeId::of<float>()) return AnyRef{&not_a_float, TypeId::of<double>()};
    return std::nullopt;
  }
};
static_assert(SceneGraphNode<ToyNode>);

class ToyGraph final : public SceneGraph<ToyNode> {
 public:
  Pool<ToyNode> pool;

  Handle<ToyNode> add(std::string label, Handle<ToyNode> parent = {}) {
    // The parent is borrowed after the spawn, so no reference into the pool is held while the pool
    // may grow. Both directions get recorded: the parent handle in the new node, and the new
    // handle at the end of the parent's child list.
    const Handle<ToyNode> handle = pool.spawn(ToyNode{std::move(label), parent, {}, {}, 0.0});
    if (parent.is_some()) pool.borrow_mut(parent).child_handles.push_back(handle);
    return handle;
  }

  // The editing overrides do nothing: the tests build trees through add and change nodes through
  // the pool.
  void add_node_at_handle(ToyNode, Handle<ToyNode>) override {}
  void remove_node(Handle<ToyNode>) override {}
  LinkResult link_nodes(Handle<ToyNode>, Handle<ToyNode>) override { return {}; }
  void isolate_node(Handle<ToyNode>) override {}
  std::expected<const ToyNode*, PoolError> try_get_node(Handle<ToyNode> handle) const override {
    return pool.try_borrow(handle);
  }
  std::expected<ToyNode*, PoolError> try_get_node_mut(Handle<ToyNode> handle) override {
    return pool.try_borrow_mut(handle);
  }
};

// root { a { a1, a2 }, b { b1 } }
struct Tree {
  ToyGraph graph;
  // Members are initialised in declaration order, so graph must stay above the handles and each
  // parent above its children.
  Handle<ToyNode> root = graph.add("root");
  Handle<ToyNode> a = graph.add("a", root);
  Handle<ToyNode> a1 = graph.add("a1", a);
  Handle<ToyNode> a2 = graph.add("a2", a);
  Handle<ToyNode> b = graph.add("b", root);
  Handle<ToyNode> b1 = graph.add("b1", b);
};

TEST(SceneGraphFind, WalksDepthFirstInPreOrderAndTheFirstMatchWins) {
  Tree tree;
  std::vector<std::string> visited;
  const auto none = tree.graph.find(tree.root, [&](const ToyNode& node) {
    visited.push_back(node.label);
    return false;
  });
  EXPECT_FALSE(none);
  EXPECT_EQ(visited, (std::vector<std::string>{"root", "a", "a1", "a2", "b", "b1"}));

  // Three labels have two letters (a1, a2, b1); pre-order reaches a1 first.
  const auto second_level = tree.graph.find(tree.root, [](const ToyNode& n) { return n.label.size() == 2; });
  ASSERT_TRUE(second_level);
  EXPECT_EQ(second_level->first, tree.a1);
  EXPECT_EQ(tree.graph.find(tree.a, [](const ToyNode&) { return true; })->first, tree.a);
  // Index 40 lies outside the six nodes, so even a predicate that accepts everything finds
  // nothing.
  EXPECT_FALSE(tree.graph.find(Handle<ToyNode>(40, 1), [](const ToyNode&) { return true; }));
}

TEST(SceneGraphFindComponentUp, StartsAtTheNodeAndStopsAtTheFirstProvider) {
  Tree tree;
  tree.graph.pool.borrow_mut(tree.a).marker = Marker{1};
  tree.graph.pool.borrow_mut(tree.root).marker = Marker{2};

  const auto from_leaf = tree.graph.find_component_up<Marker>(tree.a2);
  ASSERT_TRUE(from_leaf);
  EXPECT_EQ(from_leaf->first, tree.a);
  EXPECT_EQ(from_leaf->second->value, 1);
  EXPECT_EQ(tree.graph.find_component_up<Marker>(tree.a)->first, tree.a);
  // Neither b1 nor b has a marker, so the climb goes on to root.
  EXPECT_EQ(tree.graph.find_component_up<Marker>(tree.b1)->first, tree.root);

  tree.graph.pool.borrow_mut(tree.root).marker.reset();
  EXPECT_FALSE(tree.graph.find_component_up<Marker>(tree.b1));
  // A provided part of the wrong type ends the search.
  EXPECT_FALSE(tree.graph.find_component_up<float>(tree.a1));
  EXPECT_FALSE(tree.graph.find_component_up<Marker>(Handle<ToyNode>::NONE));
}

TEST(SceneGraphTryGetOfType, ReportsWhyThereIsNoComponent) {
  Tree tree;
  tree.graph.pool.borrow_mut(tree.a).marker = Marker{7};
  ASSERT_TRUE(tree.graph.try_get_of_type<Marker>(tree.a));
  EXPECT_EQ((*tree.graph.try_get_of_type<Marker>(tree.a))->value, 7);

  struct Case {
    Handle<ToyNode> handle;
    bool ask_float;
    PoolError expected;
  };
  // Same slot as b but one generation ahead, so the index is in range and the generation is what
  // fails.
  const Handle<ToyNode> stale(tree.b.index(), tree.b.generation() + 1);
  const Case cases[] = {
      {Handle<ToyNode>(99, 1), false, PoolError::invalid_index(99)},
      {stale, false, PoolError::invalid_generation(stale.generation())},
      {tree.b, false, PoolError::no_such_component(tree.b)},
      {tree.b, true, PoolError::wrong_type(tree.b)},
  };
  for (const Case& c : cases) {
    const PoolError error = c.ask_float ? tree.graph.try_get_of_type<float>(c.handle).error()
                                        : tree.graph.try_get_of_type<Marker>(c.handle).error();
    EXPECT_EQ(error, c.expected) << error.to_string();
  }
  (void)tree.graph.pool.free(tree.b1);
  // Freeing b1 leaves its slot in range but empty, which is reported apart from a generation
  // mismatch.
  EXPECT_EQ(tree.graph.try_get_of_type<Marker>(tree.b1).error(), PoolError::no_object(tree.b1));
}

TEST(SceneGraph, SameOrAncestorFollowsTheParentChain) {
  Tree tree;
  EXPECT_TRUE(tree.graph.is_same_or_ancestor(tree.a, tree.a));
  EXPECT_TRUE(tree.graph.is_same_or_ancestor(tree.root, tree.a2));
  EXPECT_FALSE(tree.graph.is_same_or_ancestor(tree.b, tree.a2));
  EXPECT_FALSE(tree.graph.is_same_or_ancestor(tree.a2, tree.a));
}

}  // namespace
}  // namespace torvu::scene_graph_test
