/*
 * Builds small prefab graphs, wraps them in model resources and instantiates those into a fresh
 * scene, then checks what the copies keep and what is rewritten: parentage, ids, links back to the
 * prefab nodes, the handles between nodes and the logged messages. Handles into a prefab are noted
 * before its scene is moved into the resource, and serve afterwards as keys to match a copy with
 * its source. Several tests share one four-node prefab. The broadest one walks nodes by reflection
 * and compares the handles of copy and source position by position. The last tests cover slot
 * reuse, a pending resource and the model's own reflection and cloning.
 */
#include "torvu-impl/scene/model.hpp"

#include <gtest/gtest.h>

#include "scene/scene_test_support.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"

namespace torvu::model_test {
namespace {

using namespace scene_testing;

TEST(InstantiateModel, PlacesTheInstanceRootAndDrawsIds) {
  Model model(Scene::make_new(), NodeMapping::UseNames);
  // Both prefab handles are read here because the model is moved into the resource below; they are
  // compared later as plain values.
  const Handle<Node> prefab_root = model.scene.graph.root();
  const Handle<Node> part = add_pivot(model.scene.graph, "Part");
  const SceneNodeId fixed{uuid_literal("00000000-0000-4000-8000-0000000000dd")};
  const ModelResource resource =
      ModelResource::new_ok(uuid_literal("00000000-0000-4000-8000-0000000000ee"), ResourceKind::External, std::move(model));

  Scene scene = Scene::make_new();
  InstantiationOptions options;
  options.local_transform = TransformBuilder().with_local_position({4, 0, 0}).build();
  // The map is keyed by prefab handle, not by the handle of the copy. Only the root gets an entry,
  // so the other node, Part, has to fall back to a random id.
  options.ids = std::unordered_map<Handle<Node>, SceneNodeId>{{prefab_root, fixed}};
  Handle<Node> root;
  std::vector<Logged> logged;
  logged = logged_during([&] { root = instantiate_model(resource, scene, options); });
  ASSERT_TRUE(root.is_some());
  // This reference into the graph is last used before the second instantiation adds more nodes, so
  // it does not have to survive that growth.
  const Base& base = scene.graph.node(root).base();
  EXPECT_TRUE(base.is_resource_instance_root());
  EXPECT_EQ(base.instance_id(), fixed);
  EXPECT_EQ(scene.graph.find_by_instance_id(fixed), root);
  EXPECT_EQ(base.parent(), scene.graph.root());
  // Column 3 of the matrix holds the translation, so the local offset (4, 0, 0) also has to show
  // up in the global transform right after instantiation.
  EXPECT_EQ(glm::vec3(base.global_transform()[3]), glm::vec3(4, 0, 0));
  // Exactly one warning is expected: the root's id came from the map, and Part is reported by its
  // prefab handle rather than the handle of its copy.
  EXPECT_EQ(texts_at(logged, LogLevel::Warning),
            (std::vector<std::string>{fmt::format("No id specified for node {}! Random id will be used.", part)}));
  const Handle<Node> part_copy = scene.graph.node(root).children()[0];
  EXPECT_EQ(scene.graph.node(part_copy).base().original_handle_in_resource(), part);
  EXPECT_FALSE(scene.graph.node(part_copy).base().is_resource_instance_root());
  EXPECT_TRUE(scene.graph.node(part_copy).base().resource() == resource);

  // Without options no id is requested, so the fixed id stays with the first instance and is not
  // used twice in the scene.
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

  // The default handle has index 57 and generation 3. The graph holds only four nodes, so it
  // resolves to none of them, and its text 57:3 is what the remap warning prints.
  explicit Prefab(Handle<Node> outside = Handle<Node>(57, 3)) {
    Model model(Scene::make_new(), NodeMapping::UseHandles);
    Graph& graph = model.scene.graph;
    root = graph.root();
    body = add_pivot(graph, "Body");
    arm = add_linker(graph, "Arm", body);
    hand = add_pivot(graph, "Hand", body);
    // All nodes are added before this reference is taken, so no insertion happens while it is in
    // use.
    Linker& linker = *graph.try_get_as_mut<Linker>(arm);
    linker.target = hand;
    // Sets the value and also marks it as modified, which gives the later check that a copy's
    // variable is unmodified something to prove.
    linker.inherited_target.replace_and_mark(hand);
    // One entry for each outcome of the remap: a node with a copy, an empty handle that must stay
    // empty without a warning, and a handle that cannot be mapped and is cleared with one.
    linker.targets = {hand, Handle<Node>::NONE, outside};
    resource = ModelResource::new_ok(uuid_literal("00000000-0000-4000-8000-0000000000ef"), ResourceKind::External,
                                     std::move(model));
  }
};

// Looks at direct children only and returns the first match, or the empty handle if no child has
// the name.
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
  // The order of children counts here: Arm was added before Hand in the prefab, and the copies
  // must keep that order.
  EXPECT_EQ(names_of(graph, graph.node(body).children()), (std::vector<std::string>{"Arm", "Hand"}));
  const Handle<Node> arm = child_named(graph, body, "Arm");
  const Handle<Node> hand = child_named(graph, body, "Hand");
  const std::pair<Handle<Node>, Handle<Node>> ties[] = {
      {root, prefab.root}, {body, prefab.body}, {arm, prefab.arm}, {hand, prefab.hand}};
  for (const auto& [copy, original] : ties) {
    const Base& base = graph.node(copy).base();
    EXPECT_EQ(base.original_handle_in_resource(), original);
    EXPECT_TRUE(base.resource() == prefab.resource);
    // True for the first pair only; the three nodes below the root carry the resource but are not
    // instance roots.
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
  // The prefab handles are the same for both instances, so a remap that leaked state from the
  // first one would show as the second Arm pointing at the first Hand.
  EXPECT_NE(second, root);
  const Handle<Node> second_body = child_named(graph, second, "Body");
  EXPECT_NE(second_body, body);
  EXPECT_EQ(graph.node(second_body).base().original_handle_in_resource(), prefab.body);
  EXPECT_EQ(graph.try_get_as<Linker>(child_named(graph, second_body, "Arm"))->target,
            child_named(graph, second_body, "Hand"));
}

// One handle reached in a node, as a walk that asks every value for every view finds it.
struct FoundHandle {
  // Index and generation stay 0 while `some` is false, so an empty handle compares equal to
  // Handle(0, 0).
  TypeId type;
  bool names_node = false;
  bool some = false;
  u32 index = 0, generation = 0;
};

// The handles of `value` in the remap's order (a handle, else a variable's inner value, else
// array elements, map values or fields), each view asked by a call whatever the type's table
// holds: the plain walk to hold instances against.
void collect_handles(ReflectMut value, std::vector<FoundHandle>& out) {
  // The walk stops at resources and transforms, so nothing inside them is collected or counted.
  if (value.type_id() == TypeId::of<UntypedResource>() || value.type_id() == TypeId::of<Transform>()) return;
  // A return inside a callback leaves only that callback, so this flag tells the outer function
  // that a view matched and the later views must not be tried. Without it a value with two views
  // would be collected twice.
  bool done = false;
  value.as_handle_mut([&](std::optional<ReflectHandleMut> handle) {
    if (!handle) return;
    done = true;
    const std::span<const TypeId> derived = value.query_derived_types();
    FoundHandle found{value.type_id()};
    // A handle counts as naming a node if its type is the plain node handle or if Node is among
    // the derived types it reports, which also takes in handles typed to something more specific
    // or more general.
    found.names_node = value.type_id() == TypeId::of<Handle<Node>>() ||
                       std::find(derived.begin(), derived.end(), TypeId::of<Node>()) != derived.end();
    found.some = handle->reflect_is_some();
    if (found.some) {
      found.index = handle->reflect_as_erased().index();
      found.generation = handle->reflect_as_erased().generation();
    }
    out.push_back(found);
  });
  if (done) return;
  value.as_inheritable_variable_mut([&](std::optional<ReflectInheritableVariableMut> variable) {
    if (!variable) return;
    done = true;
    // Goes straight to the inner value, so a handle inside a variable is recorded like one in a
    // plain field and the modified flag plays no part.
    collect_handles(variable->inner_value_mut(), out);
  });
  if (done) return;
  value.as_array_mut([&](std::optional<ReflectArrayMut> array) {
    if (!array) return;
    done = true;
    for (usize i = 0; i < array->reflect_len(); ++i)
      if (auto element = array->reflect_index_mut(i)) collect_handles(*element, out);
  });
  if (done) return;
  value.as_hash_map_mut([&](std::optional<ReflectHashMapMut> map) {
    if (!map) return;
    done = true;
    // Only the values of a map are visited; a handle used as a key would not be found.
    for (usize i = 0; i < map->reflect_len(); ++i)
      if (auto element = map->reflect_get_nth_value_mut(i)) collect_handles(*element, out);
  });
  if (done) return;
  value.fields_mut([&](std::span<FieldMut> fields) {
    for (const FieldMut& field : fields) collect_handles(field.value.field_value_as_reflect_mut(), out);
  });
}

// Takes a mutable node because the walk uses the mutable views, though it only reads. Two results
// can be compared by index only if both nodes are walked in the same order.
std::vector<FoundHandle> handles_of(Node& node) {
  std::vector<FoundHandle> out;
  collect_handles(ReflectMut::of(node), out);
  return out;
}

TEST(InstantiateModel, EveryHandleInACopyNamesTheCopyOfWhatItsPrefabNodeNamed) {
  // Handles in plain fields, in inheritable properties, in lists and in the values of an
  // animation's map of track bindings, across several nodes.
  Scene prefab = Scene::make_new();
  Graph& graph = prefab.graph;
  const Handle<Node> body = add_pivot(graph, "Body");
  const Handle<Node> arm = add_linker(graph, "Arm", body);
  const Handle<Node> hand = add_pivot(graph, "Hand", arm);
  const Handle<Node> door = add_linker(graph, "Door", body);
  Linker& arm_linker = *graph.try_get_as_mut<Linker>(arm);
  arm_linker.target = hand;
  arm_linker.inherited_target.replace_and_mark(door);
  // Three of these four handles are set. Hand and Body have copies, while 91:4 lies outside the
  // prefab and must come out cleared.
  arm_linker.targets = {hand, Handle<Node>::NONE, body, Handle<Node>(91, 4)};
  graph.try_get_as_mut<Linker>(door)->targets = {arm, arm, hand};
  NodeAnimationContainer animations;
  for (const char* name : {"Swing", "Open"}) {
    NodeAnimation animation;
    animation.set_name(name);
    // Two animations with four tracks each give the 8 bindings counted at the end of the test.
    for (const Handle<Node> target : {arm, hand, door, body})
      animation.add_track_with_binding(TrackBinding<Handle<Node>>(target),
                                       Track(TrackDataContainer(TrackValueKind::Vector3), ValueBinding::position()));
    animations.add(std::move(animation));
  }
  const Handle<Node> player = AnimationPlayerBuilder(BaseBuilder().with_name("AnimationPlayer"))
                                  .with_animations(std::move(animations))
                                  .build(graph);
  ASSERT_TRUE(graph.link_nodes(player, body));
  // The prefab as the walk reads it: a copy at the same handles (whose copying clears the handle
  // to a node outside the tree, put back).
  Scene reference = std::move(prefab.clone_one_to_one().first);
  // Has to run before the prefab is moved into the model on the next statement, since `graph`
  // refers into that scene.
  reference.graph.try_get_as_mut<Linker>(arm)->targets = graph.try_get_as<Linker>(arm)->targets;
  const ModelResource model = ModelResource::new_embedded(Model(std::move(prefab), NodeMapping::UseNames));

  Scene scene = Scene::make_new();
  add_pivot(scene.graph, "Elsewhere");  // the copies land at other handles than their prefab nodes
  std::vector<Handle<Node>> copies;
  (void)logged_during([&] {
    // The first instance is made only to be a wrong answer: its nodes descend from the same prefab
    // nodes, so a handle that strays to it fails the comparison below.
    instantiate_model(model, scene);
    const Handle<Node> second = instantiate_model(model, scene);
    // The second instance's nodes: they must name each other, not the first instance's.
    std::vector<Handle<Node>> stack{second};
    // Walks the subtree depth first with an explicit stack. The visiting order does not matter,
    // because the copies are then looked up by their prefab handle.
    while (!stack.empty()) {
      const Handle<Node> at = stack.back();
      stack.pop_back();
      copies.push_back(at);
      for (const Handle<Node> child : scene.graph.node(at).children()) stack.push_back(child);
    }
  });
  std::unordered_map<Handle<Node>, Handle<Node>> copy_of;
  for (const Handle<Node> copy : copies) copy_of[scene.graph.node(copy).base().original_handle_in_resource()] = copy;
  // Six entries are expected: the root, Body, Arm, Hand, Door and the player. A missing copy, or
  // two copies naming the same prefab node, would make the map smaller.
  ASSERT_EQ(copy_of.size(), reference.graph.node_count());

  usize node_handles = 0;
  for (const Handle<Node> copy : copies) {
    const Handle<Node> original = scene.graph.node(copy).base().original_handle_in_resource();
    Node& copied = scene.graph.node_mut(copy);
    const std::vector<FoundHandle> got = handles_of(copied);
    const std::vector<FoundHandle> was = handles_of(reference.graph.node_mut(original));
    // Stops the test on a mismatch, because the loop below indexes both lists with the same i.
    ASSERT_EQ(got.size(), was.size()) << copied.name();
    for (usize i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(fmt::format("{} handle {}", copied.name(), i));
      EXPECT_EQ(got[i].type, was[i].type);
      // Empty handles and handles to other things than nodes are not remapped, so they must match
      // the prefab's exactly.
      if (!was[i].names_node || !was[i].some) {
        EXPECT_EQ(std::tie(got[i].some, got[i].index, got[i].generation),
                  std::tie(was[i].some, was[i].index, was[i].generation));
        continue;
      }
      ++node_handles;
      const auto it = copy_of.find(Handle<Node>(was[i].index, was[i].generation));
      // A node outside the prefab: cleared.
      const Handle<Node> expected = it == copy_of.end() ? Handle<Node>(0, 0) : it->second;
      EXPECT_EQ(Handle<Node>(got[i].index, got[i].generation), expected);
    }
  }
  // The fields, variables, lists and bindings above.
  EXPECT_GE(node_handles, 2u + 3u + 3u + 8u);
}

TEST(InstantiateModel, CopiesTakeFreedSlotsNewestFirst) {
  const Prefab prefab;
  Scene scene = Scene::make_new();
  const Handle<Node> a = add_pivot(scene.graph, "A");
  const Handle<Node> b = add_pivot(scene.graph, "B");
  // A is freed before B, so B's slot is the newest. The instance root is placed first and takes
  // it, then Body takes A's, each with the generation raised by one so that old handles to A and B
  // do not match the new nodes.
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
  // The one node is the scene's own root: the failed call leaves nothing half built behind.
  EXPECT_EQ(scene.graph.node_count(), 1u);
  const auto errors = texts_at(logged, LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  // The resource's uuid is drawn anew on each run, so only the fixed start of the message is
  // compared.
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
  // The clone comes back through a general interface, and the cast relies on its being a Model, as
  // the source is.
  const Model& copied = static_cast<const Model&>(*copy);
  EXPECT_EQ(copied.mapping, NodeMapping::UseHandles);
  // Looking up the prefab's own handle in the clone works only because cloning keeps every node at
  // its index and generation, unlike instantiation, which assigns new ones.
  EXPECT_EQ(copied.scene.graph.node(prefab.hand).name(), "Hand");
  EXPECT_TRUE(data->can_be_saved());
}

}  // namespace
}  // namespace torvu::model_test
