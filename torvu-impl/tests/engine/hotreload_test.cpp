/*
 * Reloads a plugin's code unit inside a running engine and checks that scene content made from its
 * types survives. The fixture builds a scene with a plugin node between two ordinary nodes, and a
 * host node that carries one foreign script and one plugin script. TestReloadable stands for the
 * dynamic library: its reload swaps in a fresh HotPlugin and hands it to the engine's callback, or
 * fails on request. The tests then look the nodes up under the handles taken before the reload and
 * read the plugin's call log.
 */
#include "torvu-impl/engine/hotreload.hpp"

#include "engine/engine_test_support.hpp"

namespace torvu::hotreload_test {
namespace {

using namespace engine_testing;

// A node type and a script type that belong to the plugin's code unit.
class PluginNode final : public NodeOf<PluginNode> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("c0ffee00-1234-4abc-8def-0123456789ab");
  Base base;
  u32 charge = 0;
  PluginNode() = default;
  explicit PluginNode(Base b) : base(std::move(b)) {}
  static GraphNodeConstructor<Node, Graph> constructor() { return GraphNodeConstructor<Node, Graph>::of<PluginNode>(); }
  VisitResult visit(std::string_view name, Visitor& visitor) override {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(base.visit("Base", visitor));
    return torvu::visit("Charge", charge, visitor);
  }
  TORVU_REFLECT(PluginNode, "torvu_impl::tests::PluginNode", "torvu-impl-tests", reflect_derived<Node>(),
                TORVU_FIELD(base), TORVU_FIELD(charge))
};

class PluginScript final : public ScriptTrait {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("5c417000-aaaa-4bbb-8ccc-0123456789ab");
  u32 value = 0;
  Uuid script_type_uuid() const override { return kTypeUuid; }
  std::unique_ptr<ScriptTrait> clone_script() const override { return std::make_unique<PluginScript>(*this); }
  VisitResult visit(std::string_view name, Visitor& visitor) override {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("Value", value, visitor);
  }
  std::string debug(bool) const override { return "PluginScript"; }
};

// Used twice: SetUp calls it to make the types known at the start, and HotPlugin::on_register
// calls it again after a reload, when the engine needs the constructors to rebuild saved nodes and
// scripts.
void register_plugin_types(SerializationContext& context) {
  context.node_constructors.add<PluginNode>();
  // The assembly name has to match the one HotPlugin gives to TORVU_REFLECT, because it marks the
  // script as part of the plugin's code unit. PluginNode carries the same name in its own
  // TORVU_REFLECT.
  context.script_constructors.add_with_assembly(PluginScript::kTypeUuid, "torvu-impl-tests",
                                                [] { return Script(std::make_unique<PluginScript>()); });
}

// The plugin of that code unit: registers its types, keeps one number across reloads.
class HotPlugin final : public PluginOf<HotPlugin> {
 public:
  u32 counter = 0;
  bool fail_register = false;
  // Shared rather than owned, so that the log can pass from the old plugin object to its
  // replacement and outlive both.
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();

  VisitResult visit(std::string_view name, Visitor& visitor) override {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("Counter", counter, visitor);
  }
  GameResult on_register(PluginRegistrationContext& context) override {
    calls->push_back("register");
    register_plugin_types(*context.serialization_context);
    // The error is returned after the types are registered, so a failing registration still leaves
    // the engine able to rebuild the plugin's nodes and scripts.
    if (fail_register) return std::unexpected(GameError::string("half registered"));
    return {};
  }
  GameResult on_loaded(PluginContext&) override {
    calls->push_back("on_loaded");
    return {};
  }

  TORVU_REFLECT(HotPlugin, "torvu_impl::tests::HotPlugin", "torvu-impl-tests", TORVU_FIELD(counter))
};

// "New code": a fresh plugin object on every reload, or a reload that fails.
class TestReloadable final : public ReloadablePlugin {
 public:
  std::unique_ptr<HotPlugin> plugin = std::make_unique<HotPlugin>();
  bool pending = false;
  bool fail_reload = false;
  bool fail_register = false;

  bool reload_pending() const override { return pending; }
  const Plugin& loaded_plugin() const override { return *plugin; }
  Plugin& loaded_plugin_mut() override { return *plugin; }
  bool is_loaded() const override { return true; }
  void prepare_reload() override {}
  // Clears the request first, so a failed reload is not asked for again by the next step. On
  // fail_reload it returns before the callback and before the swap: the old plugin object, with
  // its counter, stays in place.
  std::expected<void, std::string> reload(ReloadCallback callback) override {
    pending = false;
    if (fail_reload) return std::unexpected("the new code would not load");
    auto fresh = std::make_unique<HotPlugin>();
    // Must happen before the assignment to plugin below, which destroys the old object. The
    // counter is deliberately absent here: the fresh one starts at 0, and the engine has to carry
    // the number over through visit.
    fresh->calls = plugin->calls;
    fresh->fail_register = fail_register;
    plugin = std::move(fresh);
    return callback(*plugin);
  }
};

class HotReloadTest : public EngineTest {
 protected:
  std::unique_ptr<Engine> engine;
  TestReloadable* reloadable = nullptr;
  Handle<Scene> scene_handle;
  Handle<Node> parent, plugin_node, child, host;
  bool running = true;
  f32 lag = 0.0f;

  void SetUp() override {
    engine = make_engine();
    scene_handle = engine->scenes.add(Scene::make_new());
    // Needed because the container is pushed straight into engine->plugins further down, so
    // on_register does not run during set-up. That is also why the log holds a single "register"
    // after one reload.
    register_plugin_types(*engine->serialization_context);
    // Added without an assembly name, unlike PluginScript: this script type is not part of the
    // plugin's code unit.
    engine->serialization_context->script_constructors.add(scene_testing::CounterScript::kTypeUuid,
                                                           [] { return scene_testing::counter_script(); });
    auto holder = std::make_unique<TestReloadable>();
    // Taken before the holder is moved into the container. The pointer does not own the object and
    // is valid as long as the engine keeps that container, hence not after TearDown.
    reloadable = holder.get();
    reloadable->plugin->counter = 41;
    engine->plugins.push_back(PluginContainer::make_reloadable(std::move(holder)));
    Graph& g = graph();
    parent = g.add_node(Node(Pivot(BaseBuilder().with_name("Parent").build_base())));
    PluginNode node(BaseBuilder().with_name("Mine").build_base());
    node.charge = 9;
    plugin_node = g.add_node(Node(std::move(node)));
    (void)g.link_nodes(plugin_node, parent);
    child = g.add_node(Node(Pivot(BaseBuilder().with_name("Child").build_base())));
    (void)g.link_nodes(child, plugin_node);
    auto script = std::make_unique<PluginScript>();
    script->value = 5;
    // Slot 0 holds a script from outside the plugin (count 3) and slot 1 one of the plugin's
    // (value 5). A reload has to restore slot 1 without disturbing slot 0 or swapping the two.
    host = g.add_node(Node(Pivot(BaseBuilder()
                                     .with_name("Host")
                                     .with_script(scene_testing::counter_script(3))
                                     .with_script(Script(std::move(script)))
                                     .build_base())));
  }
  void TearDown() override { engine.reset(); }
  // Looks the scene up again at each call, so the tests need not keep a graph reference across a
  // reload.
  Graph& graph() { return engine->scenes.try_get(scene_handle)->graph; }
  // Index 0 is the reloadable container, the first plugin SetUp puts in the list.
  std::expected<void, std::string> reload() {
    return engine->reload_plugin(0, LoopController::running_flag(running), lag, 1.0f / 60);
  }
  // Holds after a successful reload and after a failed one alike, so it leaves out the plugin
  // node's own parent, which differs between the two. An ASSERT in here ends this helper but not
  // the calling test.
  void expect_content_in_place() {
    Graph& g = graph();
    const auto* mine = g.try_get_as<PluginNode>(plugin_node);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->charge, 9u);
    EXPECT_EQ(mine->base.name_str(), "Mine");
    EXPECT_EQ(g.node(child).parent(), plugin_node);
    const auto scripts = g.node(host).base().scripts();
    ASSERT_EQ(scripts.size(), 2u);
    ASSERT_TRUE(scripts[1].script.has_value());
    EXPECT_EQ(scripts[1].script->script_type_uuid(), PluginScript::kTypeUuid);
    // The reference form of dynamic_cast throws std::bad_cast when the slot holds another type, so
    // a mix-up cannot pass unnoticed.
    EXPECT_EQ(dynamic_cast<const PluginScript&>(scripts[1].script->instance()).value, 5u);
    EXPECT_EQ(dynamic_cast<const scene_testing::CounterScript&>(scripts[0].script->instance()).count, 3u);
  }
};

TEST_F(HotReloadTest, PluginNodesAndScriptsComeBackUnderTheirHandlesWithThePluginsState) {
  ASSERT_TRUE(reload()) << "reload failed";
  expect_content_in_place();
  // Detached before it was saved, and not linked again; its own children stay with it.
  EXPECT_TRUE(graph().node(plugin_node).parent().is_none());
  const auto siblings = graph().node(parent).children();
  EXPECT_EQ(std::find(siblings.begin(), siblings.end(), plugin_node), siblings.end());
  // Was set to 41 on the old object in SetUp; a fresh HotPlugin has 0, so this proves the saved
  // state was read back.
  EXPECT_EQ(reloadable->plugin->counter, 41u);
  EXPECT_EQ(*reloadable->plugin->calls, (std::vector<std::string>{"register", "on_loaded"}));
  EXPECT_TRUE(engine->game_errors.empty());
}

TEST_F(HotReloadTest, AFailedReloadPutsEverythingBackBeforeReturning) {
  reloadable->fail_reload = true;
  EXPECT_EQ(reload(), std::unexpected(std::string("the new code would not load")));
  expect_content_in_place();
  // The node went back to where it was.
  EXPECT_EQ(graph().node(plugin_node).parent(), parent);
  // Nothing of the plugin is registered until its code comes back; the slot is not leaked.
  EXPECT_EQ(graph().pool().alive_count(), 5u);
}

TEST_F(HotReloadTest, AFailingRegistrationIsQueuedAndTheReloadGoesOn) {
  // Makes the fresh plugin's on_register fail, while the reload itself succeeds. The error belongs
  // in game_errors and not in the return value.
  reloadable->fail_register = true;
  ASSERT_TRUE(reload());
  expect_content_in_place();
  ASSERT_EQ(engine->game_errors.size(), 1u);
  EXPECT_EQ(std::get<GameErrorOrigin::Plugin>(engine->game_errors.front().origin.value).method, "register");
}

TEST_F(HotReloadTest, StaticPluginsAreRefused) {
  // Lands behind the reloadable container, at index 1, which is the index the refusal names.
  engine->add_plugin(std::make_unique<RecordingPlugin>());
  EXPECT_EQ(engine->reload_plugin(1, LoopController::running_flag(running), lag, 0.0f),
            std::unexpected(std::string("Plugin 1 is static and cannot be reloaded!")));
}

TEST_F(HotReloadTest, TheFixedStepReloadsWhenTheHolderAsks) {
  reloadable->pending = true;
  ManualClock clock;
  LoopState state{clock.now(), 0.0f, 0, 0};
  // One fixed step lasts 1/60 s, about 16.7 ms. Advancing 20 ms makes room for one step and leaves
  // about 3.3 ms, so the log below shows a single reload.
  clock.advance(20ms);
  game_loop_iteration(*engine, LoopController::running_flag(running), clock, state, LoopTiming{}, 1.0f / 60);
  EXPECT_FALSE(reloadable->pending);
  EXPECT_EQ(*reloadable->plugin->calls, (std::vector<std::string>{"register", "on_loaded"}));
}

}  // namespace
}  // namespace torvu::hotreload_test
