#include "torvu-impl/scene/model.hpp"

#include <gtest/gtest.h>

#include "scene/scene_test_support.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"

namespace torvu::model_test {
namespace {

using namespace scene_testing;

TEST(InstantiateModel, PlacesTheInstanceRootAndDrawsIds) {
  Model model(Scene::make_new(), NodeMapping::UseNames);
  const Handle<Node> prefab_root = model.scene.graph.root();
  const Handle<Node> part = add_pivot(model.scene.graph, "Part");
  const SceneNodeId fixed{uuid_literal("00000000-0000-4000-8000-0000000000dd")};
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
  EXPECT_EQ(glm::vec3(base.global_transform()[3]), glm::vec3(4, 0, 0));
  EXPECT_EQ(texts_at(logged, LogLevel::Warning),
            (std::vector<std::string>{fmt::format("No id specified for node {}! Random id will be used.", part)}));
  const Handle<Node> part_copy = scene.graph.node(root).children()[0];
  EXPECT_EQ(scene.graph.node(part_copy).base().original_handle_in_resource(), part);
  EXPECT_FALSE(scene.graph.node(part_copy).base().is_resource_instance_root());
  EXPECT_TRUE(scene.graph.node(part_copy).base().resource() == resource);

  const Handle<Node> second = instantiate_model(resource, scene);
  EXPECT_NE(scene.graph.node(second).base().instance_id(), fixed);
}


// Body { Arm, Hand } below the prefab root; Arm names Hand, no node and a node outside the tree.
struct Prefab {
  ModelResource resource;
  Handle<Node> root;
  Handle<Node> body;
  Handle<Node> arm;
  Handle<Node> hand;

  explicit Prefab(Handle<Node> outside = Handle<Node>(57, 3)) {
    Model model(Scene::make_new(), NodeMapping::UseHandles);
    Graph& graph = model.scene.graph;
    root = graph.root();
    body = add_pivot(graph, "Body");
    arm = add_linker(graph, "Arm", body);
    hand = add_pivot(graph, "Hand", body);
    Linker& linker = *graph.try_get_as_mut<Linker>(arm);
    linker.target = hand;
    linker.inherited_target.replace_and_mark(hand);
    linker.targets = {hand, Handle<Node>::NONE, outside};
    resource = ModelResource::new_ok(uuid_literal("00000000-0000-4000-8000-0000000000ef"), ResourceKind::External,
                                     std::move(model));
  }
};

Handle<Node> child_named(const Graph& graph, Handle<Node> parent, std::string_view name) {
  for (const Handle<Node> child : graph.node(parent).children()) {
    if (graph.node(child).name() == name) return child;
  }
  return Handle<Node>::NONE;
}

TEST(InstantiateModel, CopiesAreTiedToTheirPrefabNodesAndNameEachOther) {
  const Prefab prefab;
  Scene scene = Scene::make_new();
  std::vector<Logged> logged;
  Handle<Node> root;
  logged = logged_during([&] { root = instantiate_model(prefab.resource, scene); });
  const Graph& graph = scene.graph;
  EXPECT_EQ(graph.node(root).parent(), graph.root());
  const Handle<Node> body = child_named(graph, root, "Body");
  ASSERT_TRUE(body.is_some());
  EXPECT_EQ(names_of(graph, graph.node(body).children()), (std::vector<std::string>{"Arm", "Hand"}));
  const Handle<Node> arm = child_named(graph, body, "Arm");
  const Handle<Node> hand = child_named(graph, body, "Hand");
  const std::pair<Handle<Node>, Handle<Node>> ties[] = {
      {root, prefab.root}, {body, prefab.body}, {arm, prefab.arm}, {hand, prefab.hand}};
  for (const auto& [copy, original] : ties) {
    const Base& base = graph.node(copy).base();
    EXPECT_EQ(base.original_handle_in_resource(), original);
    EXPECT_TRUE(base.resource() == prefab.resource);
    EXPECT_EQ(base.is_resource_instance_root(), copy == root);
    EXPECT_FALSE(base.visibility_variable().is_modified()) << graph.node(copy).name();
  }
  const Linker& linker = *graph.try_get_as<Linker>(arm);
  EXPECT_EQ(linker.target, hand);
  EXPECT_EQ(linker.inherited_target.get(), hand);
  EXPECT_FALSE(linker.inherited_target.is_modified());
  // A handle to nothing stays empty; one to a node outside the prefab's tree is cleared.
  EXPECT_EQ(linker.targets, (std::vector<Handle<Node>>{hand, Handle<Node>::NONE, Handle<Node>::NONE}));
  EXPECT_EQ(texts_at(logged, LogLevel::Warning),
            std::vector<std::string>{"Failed to remap handle 57:3 of node Arm! The handle is set to none."});

  // A second instance is a subtree of its own whose copies name the same prefab nodes.
  const Handle<Node> second = instantiate_model(prefab.resource, scene);
  EXPECT_NE(second, root);
  const Handle<Node> second_body = child_named(graph, second, "Body");
  EXPECT_NE(second_body, body);
  EXPECT_EQ(graph.node(second_body).base().original_handle_in_resource(), prefab.body);
  EXPECT_EQ(graph.try_get_as<Linker>(child_named(graph, second_body, "Arm"))->target,
            child_named(graph, second_body, "Hand"));
}

TEST(InstantiateModel, CopiesTakeFreedSlotsNewestFirst) {
  const Prefab prefab;
  Scene scene = Scene::make_new();
  const Handle<Node> a = add_pivot(scene.graph, "A");
  const Handle<Node> b = add_pivot(scene.graph, "B");
  scene.graph.remove_node(a);
  scene.graph.remove_node(b);
  const Handle<Node> root = instantiate_model(prefab.resource, scene);
  EXPECT_EQ(root, Handle<Node>(b.index(), b.generation() + 1));
  EXPECT_EQ(child_named(scene.graph, root, "Body"), Handle<Node>(a.index(), a.generation() + 1));
}

TEST(InstantiateModel, APrefabThatIsNotLoadedGivesNoInstanceAndAnError) {
  const ModelResource pending(UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External));
  Scene scene = Scene::make_new();
  Handle<Node> root;
  const auto logged = logged_during([&] { root = instantiate_model(pending, scene); });
  EXPECT_TRUE(root.is_none());
  EXPECT_EQ(scene.graph.node_count(), 1u);
  const auto errors = texts_at(logged, LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("Instantiating a model from a resource that is not loaded: Resource<")) << errors[0];
}

TEST(Model, ReflectsItsMappingAndSceneAndCopiesKeepHandles) {
  const Prefab prefab;
  const auto data = prefab.resource.data_ref();
  const ReflectRef model = ReflectRef::of(*data);
  EXPECT_EQ(model.type_name(), "torvu_impl::resource::model::Model");
  std::vector<std::string> fields;
  model.fields_ref([&](std::span<const FieldRef> list) {
    for (const FieldRef& field : list) fields.emplace_back(field.name());
  });
  EXPECT_EQ(fields, (std::vector<std::string>{"mapping", "scene"}));
  const auto copy = data->try_clone_box();
  const Model& copied = static_cast<const Model&>(*copy);
  EXPECT_EQ(copied.mapping, NodeMapping::UseHandles);
  EXPECT_EQ(copied.scene.graph.node(prefab.hand).name(), "Hand");
  EXPECT_TRUE(data->can_be_saved());
}

}  // namespace
}  // namespace torvu::model_test
