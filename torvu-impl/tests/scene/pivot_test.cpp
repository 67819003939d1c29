/*
 * Checks pivots from three sides: building them into a graph, reading and writing them through
 * reflection, and making them from their registry entry. The graph test depends on the order of
 * its builds and removals, since each expected handle follows from the slots used before it. The
 * reflection test carries one pivot through several writes, using its name to tell which of them
 * took effect.
 */
#include "torvu-impl/scene/pivot.hpp"

#include <gtest/gtest.h>

#include "scene/scene_test_support.hpp"

namespace torvu::pivot_test {
namespace {

using namespace scene_testing;

TEST(PivotBuilder, TakesTheHandleThePoolGivesNext) {
  Graph graph;
  const Handle<Node> root = PivotBuilder(BaseBuilder().with_name("Root")).build(graph);
  EXPECT_EQ(root, Handle<Node>(0, 1));
  EXPECT_EQ(graph.root(), root);
  std::vector<Handle<Node>> added;
  for (int i = 0; i < 3; ++i) added.push_back(PivotBuilder(BaseBuilder()).build(graph));
  EXPECT_EQ(added.back(), Handle<Node>(3, 1));
  graph.remove_node(added.back());
  // Removing the node frees slot 3, and the next build takes that slot with the generation raised
  // from 1 to 2, so the old handle (3, 1) differs from the new one.
  EXPECT_EQ(PivotBuilder(BaseBuilder()).build(graph), Handle<Node>(3, 2));
  graph.remove_node(Handle<Node>(3, 2));
  EXPECT_EQ(PivotBuilder(BaseBuilder()).build(graph), Handle<Node>(3, 3));
  // No parent was given to the builder; a node built after the root ends up as the root's child.
  EXPECT_EQ(graph.node(Handle<Node>(3, 3)).parent(), root);
}

TEST(Pivot, ReflectsItsBaseAsItsOneField) {
  Pivot pivot(BaseBuilder().with_name("P").build_base());
  const ReflectRef view = ReflectRef::of(pivot);
  EXPECT_EQ(view.type_name(), "torvu_impl::scene::pivot::Pivot");
  EXPECT_EQ(view.doc(), " A simplest possible node which represents point in space.");
  EXPECT_EQ(view.assembly_name(), "torvu-impl");
  view.field("base", [](std::optional<ReflectRef> field) { EXPECT_TRUE(field); });
  view.field("name", [](std::optional<ReflectRef> field) { EXPECT_FALSE(field); });
  // Searching backwards from position 0 can match only at the very start, so this tests the prefix
  // and leaves the rest of the base's output open.
  EXPECT_EQ(ReflectRef::of(pivot).debug().rfind("Pivot { base: Base { ", 0), 0u) << ReflectRef::of(pivot).debug();

  Base replacement = BaseBuilder().with_name("Q").build_base();
  ReflectMut::of(pivot).set_field("base", make_reflect_box(std::move(replacement)),
                                  [](SetFieldResult r) { EXPECT_TRUE(r.has_value()); });
  EXPECT_EQ(pivot.base.name_str(), "Q");
  ReflectMut::of(pivot).set_field("base", make_reflect_box<f32>(1.0f), [](SetFieldResult r) {
    ASSERT_FALSE(r);
    ASSERT_TRUE(r.error().is_wrong_value_type());
    // The error names the type the field holds, not the f32 that was offered.
    EXPECT_EQ(std::get<FieldSetError::WrongValueType>(r.error().error).type_name, "torvu_impl::scene::base::Base");
  });
  auto refused = ReflectMut::of(pivot).set(make_reflect_box<f32>(2.0f));
  EXPECT_FALSE(refused);
  EXPECT_EQ(pivot.base.name_str(), "Q");
  EXPECT_TRUE(ReflectMut::of(pivot).set(make_reflect_box(Pivot(BaseBuilder().with_name("R").build_base()))));
  EXPECT_EQ(pivot.base.name_str(), "R");
}

TEST(Pivot, RegistryEntryMakesDefaultAndNamedPivots) {
  GraphNodeConstructor<Node, Graph> entry = Pivot::constructor();
  EXPECT_EQ(entry.assembly_name, "torvu-impl");
  EXPECT_EQ(entry.group, "");
  Node blank = entry.default_constructor();
  ASSERT_NE(blank.cast<Pivot>(), nullptr);
  EXPECT_EQ(blank.name(), "");
  ASSERT_EQ(entry.variants.size(), 1u);
  EXPECT_EQ(entry.variants[0].name, "Pivot");
  Graph graph;
  VariantResult<Node> made = entry.variants[0].constructor(graph);
  ASSERT_TRUE(made.is_owned());
  EXPECT_EQ(made.as_owned()->name(), "Pivot");
  // The variant constructor is given the graph but hands back an owned node without adding it, so
  // the count stays at zero.
  EXPECT_EQ(graph.node_count(), 0u);
}

}  // namespace
}  // namespace torvu::pivot_test
