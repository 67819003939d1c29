/*
 * Builds scenes through the graph, copies them, saves and loads them, and resolves prefab
 * instances in them. The load tests write a scene with a visitor, edit the text where damage or an
 * older form is wanted, open it with a Reader and visit a Scene, whose pool must be empty for the
 * read to work. Resolving is a separate step after loading: it brings instance nodes in line with
 * their prefab and reports in the log, which the tests compare. Handles are index and generation
 * pairs, so those of the source scene are also used on its copy or loaded twin.
 */
#include "torvu-impl/scene/scene.hpp"

#include <gtest/gtest.h>

#include "scene/scene_test_support.hpp"
#include "torvu-impl/scene/model.hpp"
#include "torvu-resource/fs_resource_io.hpp"
#include "torvu-resource/manager.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu::scene_test {
namespace {

using namespace scene_testing;

constexpr Uuid kRootId = uuid_literal("00000000-0000-4000-8000-0000000000a0");
constexpr Uuid kChildId = uuid_literal("00000000-0000-4000-8000-0000000000a1");

// Copies the handles out of the graph's span, so that two lists compare by value.
std::vector<Handle<Node>> children_of(const Graph& graph, Handle<Node> handle) {
  const auto span = graph.node(handle).children();
  return {span.begin(), span.end()};
}

// The visitor a scene file is read with: the node registry and a resource manager on its
// blackboard.
struct Reader {
  // Declared before `manager`, whose initializer uses it; members are built in this order.
  std::shared_ptr<TaskPool> tasks = std::make_shared<TaskPool>(1);
  ResourceManager manager{std::make_shared<FsResourceIo>(), tasks};

  std::expected<Visitor, VisitError> open(std::span<const u8> bytes) {
    auto visitor = Visitor::load_from_memory(bytes);
    if (visitor) prepare(*visitor);
    return visitor;
  }
  std::expected<Visitor, VisitError> open(std::string_view text) {
    auto visitor = Visitor::load_from_memory(text);
    if (visitor) prepare(*visitor);
    return visitor;
  }
  void prepare(Visitor& visitor) {
    visitor.blackboard().register_object(make_context());
    // The visitor gets a copy of the manager made at this moment. A test that needs a resource
    // during the load registers it on `manager` before calling open.
    visitor.blackboard().register_object(std::make_shared<ResourceManager>(manager));
  }
};

std::string save_text(Scene& scene) {
  Visitor writer;
  EXPECT_TRUE(scene.visit(writer));
  return writer.save_ascii_to_string();
}

std::vector<u8> save_binary(Scene& scene) {
  Visitor writer;
  EXPECT_TRUE(scene.visit(writer));
  return *writer.save_binary_to_vec();
}

// ---- Construction and copies --------------------------------------------------------------------

TEST(Scene, ANewSceneHasItsRootAndTheDefaultSettings) {
  const Scene scene = Scene::make_new();
  EXPECT_EQ(scene.graph.root(), Handle<Node>(0, 1));
  EXPECT_EQ(scene.graph.node_count(), 1u);
  ASSERT_NE(scene.graph.try_get_as<Pivot>(scene.graph.root()), nullptr);
  EXPECT_EQ(scene.graph.node(scene.graph.root()).name(), "SceneRoot");
  EXPECT_EQ(scene.graph.find_by_instance_id(scene.graph.node(scene.graph.root()).base().instance_id()),
            scene.graph.root());
  EXPECT_TRUE(scene.enabled.get() && scene.enabled.is_modified());
  EXPECT_TRUE(scene.sky_box.get().has_value() && scene.sky_box.is_modified());
  const SceneRenderingOptions& options = scene.rendering_options.get();
  EXPECT_TRUE(scene.rendering_options.is_modified());
  EXPECT_EQ(options.polygon_rasterization_mode, PolygonFillMode::Fill);
  EXPECT_EQ(options.ambient_lighting_color, (Color{100, 100, 100, 255}));
  EXPECT_EQ(options.environment_lighting_source, EnvironmentLightingSource::SkyBox);
  EXPECT_EQ(options.environment_lighting_brightness, 1.0f);
  EXPECT_FALSE(options.render_target);
  EXPECT_FALSE(options.clear_color);

  // A default-constructed scene has not even a root. Loading needs this state, as the graph
  // refuses to read into a pool with nodes.
  const Scene empty;
  EXPECT_TRUE(empty.graph.root().is_none());
  EXPECT_EQ(empty.graph.pool().record_count(), 0u);
}

TEST(Scene, CopiedRenderingOptionsHaveNoRenderTarget) {
  SceneRenderingOptions options;
  // An empty resource is enough, since the optional then holds a value that a plain copy would
  // carry over. The clear colour shows that the rest is copied.
  options.render_target = UntypedResource();
  options.clear_color = Color{1, 2, 3, 4};
  const SceneRenderingOptions copy = options;
  EXPECT_FALSE(copy.render_target);
  EXPECT_EQ(copy.clear_color, options.clear_color);
}

TEST(Scene, OneToOneCopyKeepsHandlesOfEveryReachableNode) {
  Scene scene = Scene::make_new();
  const Handle<Node> root = scene.graph.root();
  const Handle<Node> a = add_pivot(scene.graph, "A", root);
  const Handle<Node> doomed = add_pivot(scene.graph, "Doomed", root);
  const Handle<Node> b = add_linker(scene.graph, "B", a);
  scene.graph.remove_node(doomed);
  const Handle<Node> c = add_pivot(scene.graph, "C", root);  // reuses the freed record
  const Handle<Node> loose = add_pivot(scene.graph, "Loose");
  // Isolating the node cuts it from the tree, so a walk from the root does not reach it. It stays
  // in the source pool but is dropped by the copy, which is why the map below has four entries:
  // root, A, B and C.
  scene.graph.isolate_node(loose);
  // C sits in a reused record, so a copy that renumbered nodes or reset generations would break
  // this link.
  scene.graph.try_get_as_mut<Linker>(b)->target = c;
  scene.drawing_context.add_line(Line{{0, 0, 0}, {1, 1, 1}, Color{}});
  scene.hdri_probe_blend = 0.25f;

  auto [copy, map] = scene.clone_one_to_one();
  for (const Handle<Node> h : {root, a, b, c}) {
    ASSERT_TRUE(copy.graph.is_valid_handle(h));
    EXPECT_EQ(copy.graph.node(h).parent(), scene.graph.node(h).parent());
    EXPECT_EQ(children_of(copy.graph, h), children_of(scene.graph, h));
    EXPECT_EQ(*map.get(h), h);
  }
  EXPECT_EQ(map.size(), 4u);
  EXPECT_FALSE(copy.graph.is_valid_handle(loose));
  EXPECT_EQ(copy.graph.try_get_as<Linker>(b)->target, c);
  EXPECT_EQ(copy.drawing_context.lines, scene.drawing_context.lines);
  EXPECT_EQ(copy.hdri_probe_blend, 0.25f);
}

TEST(Scene, UpdateKeepsTheGraphsTimings) {
  Scene scene = Scene::make_new();
  add_pivot(scene.graph, "A");
  scene.update({800, 600}, 1.0f / 60.0f, {});
  // The scene keeps its own copy of the graph's timings. Equal values show that the update took
  // them over after the graph had run.
  EXPECT_EQ(scene.performance_statistics.graph.sync_time, scene.graph.performance_statistics.sync_time);
  EXPECT_EQ(scene.performance_statistics.graph.hierarchical_properties_time,
            scene.graph.performance_statistics.hierarchical_properties_time);
}

TEST(SceneReflection, SettingsAreSetThroughTheirInheritableValues) {
  Scene scene = Scene::make_new();
  // Clearing the flags first proves that setting the field raises them. The caller passes a bare
  // bool, and the inheritable wrapper takes the value and marks itself modified and in need of
  // sync.
  scene.enabled.set_flags(VariableFlags::NONE);
  ReflectMut::of(scene).set_field("enabled", make_reflect_box(false), [](SetFieldResult r) { EXPECT_TRUE(r); });
  EXPECT_FALSE(scene.enabled.get());
  EXPECT_EQ(scene.enabled.flags(), VariableFlags::MODIFIED | VariableFlags::NEED_SYNC);
  ReflectMut::of(scene).set_field("nothing", make_reflect_box(false), [](SetFieldResult r) {
    ASSERT_FALSE(r);
    EXPECT_TRUE(r.error().is_missing_field());
  });
  std::vector<std::string> names;
  ReflectRef::of(scene).fields_ref([&](std::span<const FieldRef> fields) {
    for (const FieldRef& f : fields) names.emplace_back(f.descriptor->display_name);
  });
  // The list is exact and ordered, so a member such as the drawing context does not count as a
  // reflected field.
  EXPECT_EQ(names, (std::vector<std::string>{"Graph", "Rendering Options", "Sky Box", "Enabled"}));
}

// ---- Saved form ---------------------------------------------------------------------------------------

// A new scene with one child under its root, with fixed instance ids.
Scene small_scene() {
  Scene scene = Scene::make_new();
  Base& root = scene.graph.node_mut(scene.graph.root()).base_mut();
  root.set_instance_id(SceneNodeId{kRootId});
  const Handle<Node> child = add_pivot(scene.graph, "Child");
  scene.graph.node_mut(child).base_mut().set_instance_id(SceneNodeId{kChildId});
  // Empties the sky box without marking it. The layout test expects its flags at 1 with no value
  // inside.
  scene.sky_box.get_value_mut_silent().reset();
  return scene;
}

// The scene layout around the nodes; each node's data is the base layout checked in its own test.
TEST(SceneVisit, TheLayoutAroundTheNodes) {
  Scene scene = small_scene();
  const std::string text = save_text(scene);
  const std::vector<std::string_view> expected_in_order{
      "\tScene[]\n",
      "\t\tGraph[]\n",
      "\t\t\tRoot[Index<u32:0>Generation<u32:1>]{}\n",
      "\t\t\tPool[]\n",
      "\t\t\t\tRecords[Length<u32:2>]\n",
      "\t\t\t\t\tItem0[Generation<u32:1>]\n",
      "\t\t\t\t\t\tPayload[IsSome<u8:1>]\n",
      "\t\t\t\t\t\t\tData[TypeUuid<uuid:dd2ecb96-b1f4-4ee0-943b-2a4d1844e3bb>]\n",
      "\t\t\t\t\t\t\t\tNodeData[Name<str:\"SceneRoot\">",
      "\t\t\t\t\tItem1[Generation<u32:1>]\n",
      "\t\t\t\tFreeStack[Length<u32:0>]{}\n",
      "\t\t\tSoundContext[]\n",
      "\t\t\t\tNative[]\n",
      "\t\t\t\t\tState[IsSome<u8:1>]\n",
      "\t\t\tPhysicsWorld[]\n",
      "\t\t\t\tEnabled[Value<bool:true>Flags<u8:1>]{}\n",
      "\t\t\t\tIntegrationParameters[Flags<u8:1>]\n",
      "\t\t\t\t\t\tDt[IsSome<u8:0>]{}\n",
      "\t\t\t\tGravity[Value<vec3f32:0; -9.81; 0>Flags<u8:1>]{}\n",
      "\t\t\tPhysicsWorld2D[]\n",
      "\t\t\tLightmap[IsSome<u8:0>]{}\n",
      "\t\t\tUserData[TypeUuid<uuid:00000000-0000-0000-0000-000000000000>]{}\n",
      "\t\tEnabled[Value<bool:true>Flags<u8:1>]{}\n",
      "\t\tRenderingOptions[Flags<u8:1>]\n",
      "\t\t\tValue[EnvironmentLightingBrightness<f32:1>]\n",
      "\t\t\t\tRenderTarget[IsSome<u8:0>]{}\n",
      "\t\t\t\tClearColor[IsSome<u8:0>]{}\n",
      "\t\t\t\tPolygonRasterizationMode[Id<u32:2>]{}\n",
      "\t\t\t\tAmbientLightingColor[R<u8:100>G<u8:100>B<u8:100>A<u8:255>]{}\n",
      "\t\t\t\tEnvironmentLightingSource[Id<u32:0>]{}\n",
      "\t\tSkyBox[Flags<u8:1>]\n",
      "\t\t\tValue[IsSome<u8:0>]{}\n",
  };
  // Each search starts behind the previous hit, which checks the order and allows gaps. It also
  // keeps similar lines apart: the physics world's Enabled line, with four tabs, contains the
  // scene's two-tab line as its tail, and starting after UserData finds the right one.
  usize at = 0;
  for (const std::string_view line : expected_in_order) {
    const usize found = text.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << line << "\n" << text;
    at = found + line.size();
  }
}

TEST(SceneVisit, SavedAndLoadedAgainInBothEncodingsComparesEqual) {
  for (const bool binary : {false, true}) {
    Scene scene = Scene::make_new();
    const Handle<Node> root = scene.graph.root();
    const Handle<Node> a = add_linker(scene.graph, "A", root);
    const Handle<Node> gap = add_pivot(scene.graph, "Gap", root);
    const Handle<Node> b = add_pivot(scene.graph, "B", a);
    scene.graph.remove_node(gap);  // a vacant record between live ones
    scene.graph.try_get_as_mut<Linker>(a)->target = b;
    scene.graph.node_mut(b).base_mut().local_transform_mut().set_position({1, 2, 3});
    // These settings are moved away from their defaults, so a value that the reader dropped would
    // show up in `loaded` as the default.
    scene.graph.physics.gravity.replace_and_mark({0, -3, 0});
    scene.enabled.replace_and_mark(false);
    scene.rendering_options.get_mut().clear_color = Color{9, 8, 7, 6};

    Reader reader;
    auto visitor = binary ? reader.open(save_binary(scene)) : reader.open(save_text(scene));
    ASSERT_TRUE(visitor) << visitor.error().to_string();
    Scene loaded;
    ASSERT_TRUE(loaded.visit(*visitor));

    EXPECT_EQ(loaded.graph.root(), root);
    EXPECT_EQ(loaded.graph.pool().record_count(), scene.graph.pool().record_count());
    // The free stack is compared in order as well as the record count, because freed records are
    // reused and so decide which handle a node added after loading gets.
    EXPECT_EQ(std::vector<u32>(loaded.graph.pool().free_stack().begin(), loaded.graph.pool().free_stack().end()),
              std::vector<u32>(scene.graph.pool().free_stack().begin(), scene.graph.pool().free_stack().end()));
    EXPECT_FALSE(loaded.graph.is_valid_handle(gap));
    for (const Handle<Node> h : {root, a, b}) {
      ASSERT_TRUE(loaded.graph.is_valid_handle(h));
      EXPECT_EQ(loaded.graph.node(h).name(), scene.graph.node(h).name());
      EXPECT_EQ(children_of(loaded.graph, h), children_of(scene.graph, h));
      EXPECT_EQ(loaded.graph.node(h).base().instance_id(), scene.graph.node(h).base().instance_id());
      EXPECT_EQ(loaded.graph.find_by_instance_id(loaded.graph.node(h).base().instance_id()), h);
    }
    EXPECT_EQ(loaded.graph.try_get_as<Linker>(a)->target, b);
    EXPECT_EQ(loaded.graph.node(b).base().local_transform().position().get(), glm::vec3(1, 2, 3));
    EXPECT_EQ(loaded.graph.physics.gravity.get(), glm::vec3(0, -3, 0));
    EXPECT_FALSE(loaded.enabled.get());
    EXPECT_EQ(loaded.rendering_options.get().clear_color, (Color{9, 8, 7, 6}));
    // Saving the loaded scene again gives the same file.
    EXPECT_EQ(save_text(loaded), save_text(scene));
  }
}

TEST(SceneVisit, ReadingIntoAGraphWithNodesIsAProgrammingError) {
  Scene scene = small_scene();
  Reader reader;
  auto visitor = reader.open(save_text(scene));
  ASSERT_TRUE(visitor);
  // A new scene brings its root, so the pool is not empty. Unlike damaged input this gives a panic
  // and not an error result, because the caller broke the precondition.
  Scene occupied = Scene::make_new();
  EXPECT_PANIC((void)occupied.visit(*visitor), "Graph pool must be empty on load!");
}

// Changes the first match only. A pattern that is not in the text fails the test, which would
// otherwise run on unedited input. The assertion returns from this function alone, and the calling
// test goes on.
void replace_once(std::string& text, std::string_view from, std::string_view to) {
  const usize at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

TEST(SceneVisit, OlderAndIncompleteSettingsStillLoad) {
  Scene scene = small_scene();
  const std::string saved = save_text(scene);
  struct Case {
    const char* what;
    std::function<void(std::string&)> edit;
    std::function<void(const Scene&)> check;
  };
  const Case cases[] = {
      {"no rendering options",
       [](std::string& text) {
         // Cuts from the start of one setting to the start of the next, which relies on
         // RenderingOptions being saved directly before SkyBox.
         const usize begin = text.find("\t\tRenderingOptions[");
         const usize end = text.find("\t\tSkyBox[");
         text.erase(begin, end - begin);
       },
       [](const Scene& loaded) {
         // An absent setting keeps what the default-constructed scene had, including its
         // unmodified state.
         EXPECT_FALSE(loaded.rendering_options.is_modified());
         EXPECT_EQ(loaded.rendering_options.get().polygon_rasterization_mode, PolygonFillMode::Fill);
       }},
      {"older form without the wrapper",
       [](std::string& text) {
         // The leading line break pins the scene's two-tab Enabled; without it the first match
         // would be the tail of the physics world's deeper line. The value then moves into the
         // Scene region as a bare bool without flags, and reading it counts as a modification.
         replace_once(text, "\n\t\tEnabled[Value<bool:true>Flags<u8:1>]{}\n", "\n");
         replace_once(text, "Scene[]", "Scene[Enabled<bool:false>]");
       },
       [](const Scene& loaded) {
         EXPECT_FALSE(loaded.enabled.get());
         EXPECT_TRUE(loaded.enabled.is_modified());
       }},
      {"unknown polygon mode",
       [](std::string& text) { replace_once(text, "PolygonRasterizationMode[Id<u32:2>]", "PolygonRasterizationMode[Id<u32:3>]"); },
       [](const Scene& loaded) {
         // Fill is saved as id 2. The id 3 is not taken, and the mode stays at its default without
         // failing the load.
         EXPECT_EQ(loaded.rendering_options.get().polygon_rasterization_mode, PolygonFillMode::Fill);
       }},
  };
  for (const Case& c : cases) {
    std::string text = saved;
    c.edit(text);
    Reader reader;
    auto visitor = reader.open(text);
    ASSERT_TRUE(visitor) << c.what << ": " << visitor.error().to_string();
    Scene loaded;
    std::vector<Logged> logged;
    logged = logged_during([&] { ASSERT_TRUE(loaded.visit(*visitor)) << c.what; });
    c.check(loaded);
  }
}

TEST(SceneVisit, DamagedUserDataIsLoggedAndSkipped) {
  Scene scene = small_scene();
  std::string text = save_text(scene);
  // Gives the user data a type uuid that cannot be loaded. Unlike damage to the node tree, this
  // costs one logged error, and both nodes, the root and Child, are there afterwards.
  replace_once(text, "UserData[TypeUuid<uuid:00000000-0000-0000-0000-000000000000>]",
               "UserData[TypeUuid<uuid:00000000-0000-4000-8000-00000000beef>]");
  Reader reader;
  auto visitor = reader.open(text);
  ASSERT_TRUE(visitor);
  Scene loaded;
  std::vector<Logged> logged;
  logged = logged_during([&] { ASSERT_TRUE(loaded.visit(*visitor)); });
  const auto errors = texts_at(logged, LogLevel::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("Operation failed! Reason: ")) << errors[0];
  EXPECT_EQ(loaded.graph.node_count(), 2u);
}

TEST(SceneVisit, ADamagedNodeTreeIsAnErrorNotACrash) {
  Scene scene = Scene::make_new();
  const Handle<Node> a = add_pivot(scene.graph, "A");
  add_pivot(scene.graph, "B", a);
  const std::string saved = save_text(scene);
  // Item0 is the root, Item1 A (child of the root), Item2 B (child of A).
  const std::string a_parent = "Parent[Index<u32:0>Generation<u32:1>]";
  const std::string b_parent = "Parent[Index<u32:1>Generation<u32:1>]";
  struct Case {
    const char* what;
    std::function<void(std::string&)> edit;
    std::string_view error_start;
  };
  const Case cases[] = {
      {"cycle between A and B",
       [&](std::string& text) {
         // A's parent becomes B and the root no longer lists A: A and B only reach each other.
         replace_once(text, a_parent, "Parent[Index<u32:2>Generation<u32:1>]");
         // The first match is the root's list, as Item0 is written before the others.
         replace_once(text, "Children[Length<u32:1>]", "Children[Length<u32:0>]");
         const usize b_item = text.find("Item2[");
         // Searched from Item2 on, since the root's list now has length 0 as well.
         const usize b_children = text.find("Children[Length<u32:0>]", b_item);
         text.replace(b_children, std::string_view("Children[Length<u32:0>]").size(), "Children[Length<u32:1>]");
         const usize brace = text.find("{}", b_children);
         // An empty list is written as {}; it becomes a block with one entry, A at 1:1. Now A has
         // parent B and child B, and B has parent A and child A. Parent and child links agree, so
         // the damage shows only in that the root reaches neither.
         text.replace(brace, 2, "\n{\nItem0[Index<u32:1>Generation<u32:1>]{}\n}");
       },
       "user defined error: The node tree of the graph is damaged: node "},
      {"missing parent",
       [&](std::string& text) {
         const usize b_item = text.find("Item2[");
         // B alone is changed, to a parent at 9:1 that does not exist. A at 1:1 still lists 2:1 as
         // its child, and the message names this mismatch between the two ends.
         const usize parent = text.find(b_parent, b_item);
         text.replace(parent, b_parent.size(), "Parent[Index<u32:9>Generation<u32:1>]");
       },
       "user defined error: The node tree of the graph is damaged: node 1:1 lists the child 2:1, whose parent is 9:1"},
      {"unknown node type",
       [](std::string& text) {
         // The first match is the type of Item0, the root. One node that cannot be built fails the
         // whole load.
         replace_once(text, "dd2ecb96-b1f4-4ee0-943b-2a4d1844e3bb", "00000000-0000-4000-8000-0000000000ff");
       },
       "user defined error: Unknown node type uuid 00000000-0000-4000-8000-0000000000ff!"},
      {"root that is no node",
       [](std::string& text) { replace_once(text, "Root[Index<u32:0>Generation<u32:1>]", "Root[Index<u32:5>Generation<u32:1>]"); },
       "user defined error: The node tree of the graph is damaged: the root 5:1 is not a node of the graph"},
  };
  for (const Case& c : cases) {
    std::string text = saved;
    c.edit(text);
    Reader reader;
    auto visitor = reader.open(text);
    ASSERT_TRUE(visitor) << c.what << ": " << visitor.error().to_string();
    Scene loaded;
    const VisitResult result = loaded.visit(*visitor);
    ASSERT_FALSE(result) << c.what;
    // Compared by its start, since the cycle case leaves open which node the message names.
    EXPECT_TRUE(result.error().to_string().starts_with(c.error_start)) << c.what << ": " << result.error().to_string();
    // A failed load leaves no half-read tree behind.
    EXPECT_EQ(loaded.graph.node_count(), 0u) << c.what;
  }
}

// ---- Prefabs ----------------------------------------------------------------------------------------

// A prefab of two levels below its root: Body { Arm, Hand }; Arm's inherited target is Hand.
struct Prefab {
  Uuid uuid = uuid_literal("00000000-0000-4000-8000-00000000cafe");
  ModelResource resource;
  Handle<Node> body;
  Handle<Node> arm;
  Handle<Node> hand;

  // The handles are taken before the model moves into the resource. They are not pointers, so they
  // stay valid for `edit` and for comparing with the original handles of an instance. UseHandles
  // makes resolve match instance nodes to prefab nodes by handle; matching by name has its own
  // test.
  Prefab() {
    Model model(Scene::make_new(), NodeMapping::UseHandles);
    Graph& graph = model.scene.graph;
    body = add_pivot(graph, "Body");
    arm = add_linker(graph, "Arm", body);
    hand = add_pivot(graph, "Hand", body);
    graph.node_mut(body).base_mut().set_tag("prefab");
    graph.try_get_as_mut<Linker>(arm)->inherited_target.replace_and_mark(hand);
    resource = ModelResource::new_ok(uuid, ResourceKind::External, std::move(model));
  }
  template <class F>
  void edit(F&& f) {
    // Holds the data reference while `f` changes the prefab in place. Instances take the changes
    // over when their scene is resolved.
    auto data = resource.data_ref();
    f(data->scene.graph);
  }
};

// Gives the first match of the walk from `start`, or NONE. With equal names the others are not
// found this way.
Handle<Node> find_named(const Graph& graph, Handle<Node> start, std::string_view name) {
  const auto found = graph.find(start, [&](const Node& node) { return node.name() == name; });
  return found ? found->first : Handle<Node>::NONE;
}

TEST(SceneResolve, ASceneWithoutInstancesOwnsEveryProperty) {
  Scene scene = Scene::make_new();
  add_pivot(scene.graph, "A");
  // Strips the modified flags from the root, as if its values were inherited. There is no prefab
  // to inherit from here, so resolve must mark them modified again; otherwise visibility would
  // look inherited without a source.
  mark_inheritable_properties_non_modified(ReflectMut::of(scene.graph.node_mut(scene.graph.root())), {});
  std::vector<Logged> logged;
  logged = logged_during([&] { scene.resolve(); });
  EXPECT_TRUE(scene.graph.node(scene.graph.root()).base().visibility_variable().is_modified());
  EXPECT_EQ(texts_at(logged, LogLevel::Info),
            (std::vector<std::string>{"Starting resolve...", "Resolving graph...", "Original handles resolved!",
                                      "Checking integrity...",
                                      "Integrity restored for 0 instances! 0 new nodes were added!",
                                      "Graph resolved successfully!", "Resolve succeeded!"}));
}

TEST(SceneResolve, InstancesInheritWhatTheyDidNotChangeAndFollowTheirPrefab) {
  Prefab prefab;
  Scene scene = Scene::make_new();
  const Handle<Node> instance = instantiate_model(prefab.resource, scene);
  ASSERT_TRUE(instance.is_some());
  EXPECT_TRUE(scene.graph.node(instance).base().is_resource_instance_root());
  const Handle<Node> body = find_named(scene.graph, instance, "Body");
  const Handle<Node> arm = find_named(scene.graph, instance, "Arm");
  const Handle<Node> hand = find_named(scene.graph, instance, "Hand");
  // The copy's handles name the copies, and the copies follow the prefab.
  EXPECT_EQ(scene.graph.try_get_as<Linker>(arm)->inherited_target.get(), hand);
  // Unmodified means that the value still follows the prefab. The original handle ties the copy to
  // its prefab node, where resolve looks the value up.
  EXPECT_FALSE(scene.graph.node(body).base().visibility_variable().is_modified());
  EXPECT_EQ(scene.graph.node(body).base().original_handle_in_resource(), prefab.body);

  // The instance changes one property of its own; the prefab changes two and gains a node.
  scene.graph.node_mut(body).base_mut().set_tag("mine");
  prefab.edit([&](Graph& graph) {
    // Both sides change the tag, so the later check shows that the instance's own value wins. Cast
    // shadows and Hand's position change in the prefab alone and must be inherited.
    graph.node_mut(prefab.body).base_mut().set_tag("prefab v2");
    graph.node_mut(prefab.body).base_mut().set_cast_shadows(false);
    graph.node_mut(prefab.hand).base_mut().local_transform_mut().set_position({0, 5, 0});
    add_pivot(graph, "Antenna", prefab.hand);
  });

  // Saved and read again, the instance is stored as its changes only.
  Reader reader;
  // The saved scene refers to the prefab as a resource, so it is registered before open copies the
  // manager onto the blackboard.
  reader.manager.state()->add_resource_and_notify(prefab.resource.untyped);
  auto visitor = reader.open(save_text(scene));
  ASSERT_TRUE(visitor) << visitor.error().to_string();
  Scene loaded;
  ASSERT_TRUE(loaded.visit(*visitor));
  std::vector<Logged> logged;
  logged = logged_during([&] { loaded.resolve(); });

  const Base& loaded_body = loaded.graph.node(body).base();
  EXPECT_EQ(loaded_body.tag(), "mine");
  EXPECT_FALSE(loaded_body.cast_shadows());
  EXPECT_EQ(loaded.graph.node(hand).base().local_transform().position().get(), glm::vec3(0, 5, 0));
  // Resolve also has to refresh global transforms. Hand's ancestors are not moved, so its global
  // position equals the local (0, 5, 0).
  EXPECT_EQ(glm::vec3(loaded.graph.node(hand).base().global_transform()[3]), glm::vec3(0, 5, 0));
  const Handle<Node> antenna = find_named(loaded.graph, instance, "Antenna");
  ASSERT_TRUE(antenna.is_some());
  // `hand` was taken from the scene before saving and still names the node after loading. The
  // restored Antenna hangs below the instance's own Hand.
  EXPECT_EQ(loaded.graph.node(antenna).parent(), hand);
  EXPECT_EQ(loaded.graph.try_get_as<Linker>(arm)->inherited_target.get(), hand);
  EXPECT_EQ(texts_at(logged, LogLevel::Warning),
            (std::vector<std::string>{"Instance of node Antenna is missing. Restoring integrity..."}));
  EXPECT_NE(std::find(logged.begin(), logged.end(),
                      Logged{LogLevel::Info, "Integrity restored for 1 instances! 1 new nodes were added!"}),
            logged.end());
}

TEST(SceneResolve, NodesTheirPrefabLostAreDeletedAndTypesAreFixed) {
  Prefab prefab;
  Scene scene = Scene::make_new();
  const Handle<Node> instance = instantiate_model(prefab.resource, scene);
  const Handle<Node> arm = find_named(scene.graph, instance, "Arm");
  const Handle<Node> hand = find_named(scene.graph, instance, "Hand");
  prefab.edit([&](Graph& graph) {
    graph.remove_node(prefab.arm);
    // Hand becomes a node of another type in the prefab, at the same handle.
    Node replacement(Linker(BaseBuilder().with_name("Hand").build_base()));
    // Hand is taken out first, which frees its record, and the Linker then goes in at the same
    // handle and is linked below Body. The instance's Hand therefore still finds an original, but
    // one of another type.
    graph.isolate_node(prefab.hand);
    graph.remove_node(prefab.hand);
    graph.add_node_at_handle(std::move(replacement), prefab.hand);
    EXPECT_TRUE(graph.link_nodes(prefab.hand, prefab.body));
  });
  std::vector<Logged> logged;
  logged = logged_during([&] { scene.resolve(); });
  EXPECT_FALSE(scene.graph.is_valid_handle(arm));
  ASSERT_TRUE(scene.graph.is_valid_handle(hand));
  EXPECT_NE(scene.graph.try_get_as<Linker>(hand), nullptr);
  EXPECT_EQ(scene.graph.node(hand).name(), "Hand");
  const auto warnings = texts_at(logged, LogLevel::Warning);
  // The order shows the passes: originals are looked up first, then types are compared, and
  // orphans are deleted last.
  ASSERT_EQ(warnings.size(), 3u) << ::testing::PrintToString(warnings);
  EXPECT_EQ(warnings[0], "Unable to find original handle for node Arm. The node will be removed!");
  EXPECT_TRUE(warnings[1].starts_with("Node Hand(")) << warnings[1];
  EXPECT_TRUE(warnings[1].ends_with("instance have different type than in the respective parent asset External. "
                                    "The type will be fixed."))
      << warnings[1];
  EXPECT_TRUE(warnings[2].starts_with("Node Arm (")) << warnings[2];
  EXPECT_TRUE(warnings[2].ends_with(") and its children will be deleted, because it does not exist in the parent "
                                    "asset!"))
      << warnings[2];
}

TEST(SceneResolve, MatchingByNameTakesTheFirstPrefabNodeAndCopiesTheBindPose) {
  Model model(Scene::make_new(), NodeMapping::UseNames);
  const Handle<Node> first = add_pivot(model.scene.graph, "Twin");
  add_pivot(model.scene.graph, "Twin");
  const glm::mat4 bind_pose = glm::mat4(3.0f);
  model.scene.graph.node_mut(first).base_mut().set_inv_bind_pose_transform(bind_pose);
  model.scene.graph.node_mut(first).base_mut().set_tag("first");
  const ModelResource resource =
      ModelResource::new_ok(uuid_literal("00000000-0000-4000-8000-00000000babe"), ResourceKind::Embedded, std::move(model));

  Scene scene = Scene::make_new();
  const Handle<Node> instance = instantiate_model(resource, scene);
  const std::vector<Handle<Node>> twins = children_of(scene.graph, instance);
  ASSERT_EQ(twins.size(), 2u);
  // Changes the bind pose of the second twin, so that finding `bind_pose` there later proves that
  // resolve copies it from the prefab.
  scene.graph.node_mut(twins[1]).base_mut().set_inv_bind_pose_transform(glm::mat4(1.0f));
  std::vector<Logged> logged;
  logged = logged_during([&] { scene.resolve(); });
  // Both instance twins match the first prefab twin by name.
  for (const Handle<Node> twin : twins) {
    EXPECT_EQ(scene.graph.node(twin).base().original_handle_in_resource(), first);
    EXPECT_EQ(scene.graph.node(twin).base().inv_bind_pose_transform(), bind_pose);
    EXPECT_EQ(scene.graph.node(twin).base().tag(), "first");
  }
  // The second prefab twin then has no counterpart and is instantiated; the first one is named by
  // two instance nodes; the walk meets the first twin last, and it wins the remapping.
  EXPECT_EQ(texts_at(logged, LogLevel::Warning),
            (std::vector<std::string>{
                "Instance of node Twin is missing. Restoring integrity...",
                fmt::format("There are multiple original nodes for {}! Previous was {}. This can happen if a "
                            "respective node was deleted.",
                            twins[0].debug(), first.debug())}));
  // Two twins come from the first instantiation and one is restored for the second prefab twin.
  EXPECT_EQ(scene.graph.node(instance).children().size(), 3u);
}

TEST(SceneResolve, AnInstanceOfAPrefabThatFailedToLoadIsDeleted) {
  Scene scene = Scene::make_new();
  Prefab prefab;
  const Handle<Node> instance = instantiate_model(prefab.resource, scene);
  // The prefab is good when instantiated and fails afterwards, so the instance exists without data
  // to resolve against. Its whole subtree goes, and the scene root is the one node left.
  prefab.resource.untyped.commit_error("prefab.kzs", "gone");
  std::vector<Logged> logged;
  logged = logged_during([&] { scene.resolve(); });
  EXPECT_FALSE(scene.graph.is_valid_handle(instance));
  EXPECT_EQ(scene.graph.node_count(), 1u);
}

}  // namespace
}  // namespace torvu::scene_test
