/*
 * Checks that a new container already maps the pivot's type id to a constructor, and that its two
 * routes to a node differ: the variant's constructor names the node after the variant, while
 * try_create leaves the name empty.
 */
#include "torvu-impl/constructor_container.hpp"

#include <gtest/gtest.h>

#include "torvu-impl/graph.hpp"
#include "torvu-impl/pivot.hpp"

namespace constructor_container_test {

using namespace torvu;

TEST(NodeConstructorContainer, HoldsThePivot) {
  NodeConstructorContainer registry = new_node_constructor_container();
  {
    // Scoped so that the view is gone before try_create uses the same registry.
    const auto view = registry.map();
    const auto& entry = view->at(Pivot::kTypeUuid);
    EXPECT_EQ(entry.group, "");
    EXPECT_EQ(entry.assembly_name, "torvu-impl");
    // Fatal, because variants[0] is read next and an empty list has no such element.
    ASSERT_EQ(entry.variants.size(), 1u);
    EXPECT_EQ(entry.variants[0].name, "Pivot");

    Graph graph;
    VariantResult<Node> made = entry.variants[0].constructor(graph);
    ASSERT_TRUE(made.is_owned());
    EXPECT_EQ(made.as_owned()->object().id(), Pivot::kTypeUuid);
    EXPECT_EQ(made.as_owned()->object().base().name().as_str(), "Pivot");
  }

  // Blank nodes for file reading: default pivots, each with an instance id of its own.
  auto a = registry.try_create(Pivot::kTypeUuid);
  auto b = registry.try_create(Pivot::kTypeUuid);
  ASSERT_TRUE(a && b);
  EXPECT_EQ((*a)->id(), Pivot::kTypeUuid);
  EXPECT_EQ((*a)->base().name().as_str(), "");
  EXPECT_NE((*a)->base().instance_id(), (*b)->base().instance_id());
  // An id with no entry yields an empty optional, not a default node.
  EXPECT_FALSE(registry.try_create(uuid_literal("caaf9d7b-bd74-48ce-b7cc-57e9dc65c2e6")).has_value());
}

}  // namespace constructor_container_test
