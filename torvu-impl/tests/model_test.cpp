/*
 * Instantiates a two-node model and checks what the copy carries: its placement, its instance ids
 * and its links back to the resource and the original nodes. One id is given and the other
 * withheld, so the fixed and the random path both run, the latter seen through its warning.
 */
#include "torvu-impl/model.hpp"

#include <gtest/gtest.h>

#include "scene_test_support.hpp"

namespace torvu::model_test {
namespace {

using namespace scene_testing;

TEST(InstantiateModel, PlacesTheInstanceRootAndDrawsIds) {
  Model model(Scene::make_new(), NodeMapping::UseNames);
  const Handle<Node> prefab_root = model.scene.graph.root();
  const Handle<Node> part = add_pivot(model.scene.graph, "Part");
  const SceneNodeId fixed{uuid_literal("00000000-0000-4000-8000-0000000000dd")};
  // Both handles are taken before the model is moved away; they still name the prefab's nodes, as
  // keys of the ids and in the checks below.
  const ModelResource resource =
      ModelResource::new_ok(uuid_literal("00000000-0000-4000-8000-0000000000ee"), ResourceKind::External, std::move(model));

  Scene scene = Scene::make_new();
  InstantiationOptions options;
  options.local_transform = TransformBuilder().with_local_position({4, 0, 0}).build();
  options.ids = std::unordered_map<Handle<Node>, SceneNodeId>{{prefab_root, fixed}};
  Handle<Node> root;
  std::vector<Logged> logged;
  logged = logged_during([&] { root = instantiate_model(resource, scene, options); });
  ASSERT_TRUE(root.is_some());
  const Base& base = scene.graph.node(root).base();
  EXPECT_TRUE(base.is_resource_instance_root());
  EXPECT_EQ(base.instance_id(), fixed);
  EXPECT_EQ(scene.graph.find_by_instance_id(fixed), root);
  EXPECT_EQ(base.parent(), scene.graph.root());
  // Column 3 holds the translation, already current here without a scene update.
  EXPECT_EQ(glm::vec3(base.global_transform()[3]), glm::vec3(4, 0, 0));
  EXPECT_EQ(texts_at(logged, LogLevel::Warning),
            (std::vector<std::string>{fmt::format("No id specified for node {}! Random id will be used.", part)}));
  const Handle<Node> part_copy = scene.graph.node(root).children()[0];
  EXPECT_EQ(scene.graph.node(part_copy).base().original_handle_in_resource(), part);
  EXPECT_FALSE(scene.graph.node(part_copy).base().is_resource_instance_root());
  EXPECT_TRUE(scene.graph.node(part_copy).base().resource() == resource);

  // With no options the root's id is not fixed, so two instances can share a scene.
  const Handle<Node> second = instantiate_model(resource, scene);
  EXPECT_NE(scene.graph.node(second).base().instance_id(), fixed);
}

}  // namespace
}  // namespace torvu::model_test
