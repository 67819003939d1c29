#include "torvu-impl/scene/animation/animation_player.hpp"

#include <gtest/gtest.h>

#include "scene_test_support.hpp"
#include "torvu-impl/model.hpp"

namespace torvu::animation_player_test {
namespace {

using namespace scene_testing;

TEST(AnimationPlayerBuilder, BuildsUnderTheRootWithItsAnimations) {
  Scene scene = Scene::make_new();
  Graph& graph = scene.graph;
  NodeAnimationContainer animations;
  NodeAnimation walk;
  walk.set_name("Walk");
  animations.add(std::move(walk));
  const Handle<Node> expected = next_free_handle(graph.pool());
  const Handle<Node> player =
      AnimationPlayerBuilder(BaseBuilder().with_name("AnimationPlayer")).with_animations(std::move(animations)).build(graph);
  EXPECT_EQ(player, expected);
  EXPECT_EQ(graph.node(player).parent(), graph.root());
  const AnimationPlayer& node = *graph.try_get_as<AnimationPlayer>(player);
  EXPECT_TRUE(node.auto_apply);
  ASSERT_EQ(node.animations.get().len(), 1u);
  EXPECT_EQ((*node.animations.get().pool.begin()).name.as_str(), "Walk");
  EXPECT_EQ(graph.node(player)->id().to_string(), "44d1c94e-354f-4f9a-b918-9d31c28aa16a");
  EXPECT_EQ(AnimationPlayer::constructor().group, "Animation");
}

TEST(AnimationPlayer, InstanceTracksTargetTheCopiedNodes) {
  Scene prefab = Scene::make_new();
  const Handle<Node> model_root = add_pivot(prefab.graph, "Model");
  const Handle<Node> door = add_pivot(prefab.graph, "Door", model_root);
  NodeAnimationContainer animations;
  NodeAnimation open;
  open.add_track_with_binding(TrackBinding<Handle<Node>>(door),
                              Track(TrackDataContainer(TrackValueKind::Vector3), ValueBinding::position()));
  animations.add(std::move(open));
  const Handle<Node> player =
      AnimationPlayerBuilder(BaseBuilder().with_name("AnimationPlayer")).with_animations(std::move(animations)).build(prefab.graph);
  ASSERT_TRUE(prefab.graph.link_nodes(player, model_root));
  const ModelResource model = ModelResource::new_embedded(Model(std::move(prefab), NodeMapping::UseNames));

  Scene scene = Scene::make_new();
  const Handle<Node> root = instantiate_model(model, scene);
  const Graph& graph = scene.graph;
  const Handle<Node> copied_model = graph.node(root).children()[0];
  Handle<Node> copied_door, copied_player;
  for (const Handle<Node> child : graph.node(copied_model).children()) {
    (graph.node(child).name() == "Door" ? copied_door : copied_player) = child;
  }
  const NodeAnimation& animation = *(graph.try_get_as<AnimationPlayer>(copied_player)->animations.get().pool.begin());
  ASSERT_EQ(animation.track_bindings.size(), 1u);
  EXPECT_EQ(animation.track_bindings.begin()->second.target, copied_door);
}

}  // namespace
}  // namespace torvu::animation_player_test
