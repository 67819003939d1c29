/*
 * Checks that a change in one model is carried to the models that instantiate it, directly or
 * through others, and from there to the scenes. Models are built in memory, with instance nodes
 * pointing at their prefabs, and registered with the engine's resource manager.
 * ResourceGraphVertex then starts from a root model, and the order of its walk is read from the
 * info lines it logs. The last test sends resource events through the engine instead of building
 * the graph itself.
 */
#include "torvu-impl/engine/resource_graph.hpp"

#include "engine/engine_test_support.hpp"
#include "torvu-impl/scene/model.hpp"

namespace torvu::resource_graph_test {
namespace {

using namespace engine_testing;

class ResourceGraphTest : public EngineTest {
 protected:
  std::unique_ptr<Engine> engine = make_engine();

  // A loaded model whose scene holds one instance node of each of `prefabs`.
  UntypedResource model(const std::vector<UntypedResource>& prefabs) {
    Model data;
    data.scene = Scene::make_new();
    for (const UntypedResource& prefab : prefabs) {
      Base base = BaseBuilder().build_base();
      base.set_resource(ModelResource(prefab));
      data.scene.graph.add_node(Node(Pivot(std::move(base))));
    }
    UntypedResource resource =
        UntypedResource::new_ok(Uuid::new_v4(), ResourceKind::External, std::make_unique<Model>(std::move(data)));
    // A vertex gets just the root and the resource manager, so a model left unregistered could not
    // be found as a dependant.
    engine->resource_manager.state()->add_resource_and_notify(resource);
    return resource;
  }
  // Rebuilds the log line for one model; the UUID in it is what tells the models apart.
  static std::string resolving(const UntypedResource& r) {
    return fmt::format("Resolving {} resource from dependency graph...", r.resource_uuid().to_string());
  }
  std::vector<std::string> resolve_lines(const UntypedResource& root) {
    const auto logged = scene_testing::logged_during([&] { ResourceGraphVertex(root, engine->resource_manager).resolve(); });
    return scene_testing::texts_at(logged, LogLevel::Info);
  }
};

TEST_F(ResourceGraphTest, DependantsAreResolvedDepthFirstAfterWhatTheyInstantiate) {
  const UntypedResource a = model({});
  const UntypedResource b = model({a});
  const UntypedResource c = model({b});
  const UntypedResource unrelated = model({});
  // The walk runs from prefab to user: c instantiates b and b instantiates a, so a comes first and
  // c last. The unrelated model is registered too but must not show up.
  EXPECT_EQ(resolve_lines(a), (std::vector<std::string>{resolving(a), resolving(b), resolving(c)}));
  EXPECT_EQ(resolve_lines(unrelated), std::vector<std::string>{resolving(unrelated)});
}

TEST_F(ResourceGraphTest, ModelsThatInstantiateEachOtherEndTheWalk) {
  const UntypedResource a = model({});
  const UntypedResource b = model({a});
  // Close the cycle: a now holds an instance of b, and itself.
  {
    // The lock lives until this block closes, so it is released before resolve_lines walks the
    // same model.
    auto header = a.lock();
    auto& data = dynamic_cast<Model&>(header->state.as_ok()->data.get());
    for (const UntypedResource& prefab : {b, a}) {
      Base base = BaseBuilder().build_base();
      base.set_resource(ModelResource(prefab));
      data.scene.graph.add_node(Node(Pivot(std::move(base))));
    }
  }
  // From a the walk reaches b and a itself, and from b it reaches a again. A model already met is
  // not entered a second time, hence two lines.
  EXPECT_EQ(resolve_lines(a), (std::vector<std::string>{resolving(a), resolving(b)}));
  // The models still hold each other: they must go with the engine all the same (the leak
  // checker sees a cycle left standing).
}

TEST_F(ResourceGraphTest, OnlyReloadedModelsArePropagatedIntoTheScenes) {
  const UntypedResource a = model({});
  engine->scenes.add(Scene::make_new());
  // Empties the queue first, so that propagate_model_reloads sees nothing but the events broadcast
  // below.
  while (engine->resource_event_receiver.try_recv()) {
  }
  const auto broadcast = [&](ResourceEvent event) { engine->resource_manager.state()->event_broadcaster.broadcast(event); };
  // A first load changes no existing instance, so this event must leave the info log empty.
  broadcast(ResourceEvent::loaded(a));
  auto logged = scene_testing::logged_during([&] { engine->propagate_model_reloads(); });
  EXPECT_TRUE(scene_testing::texts_at(logged, LogLevel::Info).empty());

  broadcast(ResourceEvent::reloaded(a));
  logged = scene_testing::logged_during([&] { engine->propagate_model_reloads(); });
  const auto lines = scene_testing::texts_at(logged, LogLevel::Info);
  // Fatal on purpose: the next checks index the first three lines.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], fmt::format("A model resource {} was reloaded, propagating changes...",
                                  a.resource_uuid().to_string()));
  EXPECT_EQ(lines[1], resolving(a));
  EXPECT_EQ(lines[2], "Propagating changes to active scenes...");
  // Searched for rather than indexed, so other lines may stand between it and the first three.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Resolve succeeded!"), lines.end());
}

}  // namespace
}  // namespace torvu::resource_graph_test
