/*
 * Runs scripts through the engine's script processor and checks the order of their callbacks,
 * retries after errors, message routing and the handling of scenes that are disabled or destroyed.
 * LoggingScript writes each callback into a log shared by the whole fixture, and a hook lets a
 * test act or fail inside a callback. step() registers scenes and then handles scripts, in that
 * order. Most tests build nodes, step, and compare the log exactly, so both a missing and a
 * surplus callback fail.
 */
#include "torvu-impl/engine/script_processor.hpp"

#include "engine/engine_test_support.hpp"
#include "torvu-impl/engine/engine.hpp"

namespace torvu::script_processor_test {
namespace {

using namespace engine_testing;

struct Ping {
  int value = 0;
  // The text that ends up in the logs: note receives "message Ping(1)" for a Ping of value 1.
  std::string debug() const { return fmt::format("Ping({})", value); }
};

// A script whose callbacks are written into a shared log as "<tag>.<callback>".
class LoggingScript final : public ScriptTrait {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("a3d1c8e2-5b4f-4e61-9c3a-7d2e1f0b9a84");
  std::shared_ptr<std::vector<std::string>> log;
  std::string tag;
  // Runs after the callback has been logged, so a failing callback still leaves its entry. The
  // context is null for deinit and message callbacks, which pass none to note.
  std::function<GameResult(std::string_view, ScriptCallContext*)> hook;
  bool subscribe = false;

  LoggingScript(std::shared_ptr<std::vector<std::string>> l = nullptr, std::string t = "")
      : log(std::move(l)), tag(std::move(t)) {}

  Uuid script_type_uuid() const override { return kTypeUuid; }
  // Copies the shared pointer and not the log, so a clone would write into the same list.
  std::unique_ptr<ScriptTrait> clone_script() const override {
    return std::make_unique<LoggingScript>(*this);
  }
  VisitResult visit(std::string_view name, Visitor& visitor) override {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("Tag", tag, visitor);
  }
  std::string debug(bool) const override { return "LoggingScript"; }

  // The common end of the callbacks. It tolerates a missing log, which the endless-spawning test
  // uses, and reports success when no hook is set.
  GameResult note(std::string_view callback, ScriptCallContext* context = nullptr) {
    if (log) log->push_back(tag + "." + std::string(callback));
    return hook ? hook(callback, context) : GameResult{};
  }
  GameResult on_init(ScriptCallContext& c) override {
    // Subscribes before the hook runs, so a hook that fails or removes the script finds the
    // subscription already made. Subscriptions are per message type: this one covers Ping and
    // nothing else.
    if (subscribe) c.message_dispatcher.subscribe_to<Ping>(c.node);
    return note("init", &c);
  }
  GameResult on_start(ScriptCallContext& c) override { return note("start", &c); }
  GameResult on_update(ScriptCallContext& c) override { return note("update", &c); }
  GameResult on_deinit(ScriptDeinitCallContext&) override { return note("deinit"); }
  GameResult on_message(ScriptMessagePayload& payload, ScriptMessageCallContext&) override {
    return note("message " + payload.debug());
  }
};

class ScriptProcessorTest : public EngineTest {
 protected:
  std::unique_ptr<Engine> engine = make_engine();
  std::shared_ptr<std::vector<std::string>> log = std::make_shared<std::vector<std::string>>();
  Handle<Scene> scene_handle = engine->scenes.add(Scene::make_new());

  Graph& graph() { return engine->scenes.try_get(scene_handle)->graph; }
  // The script made most recently by script(). It is meant for setting a hook straight after that
  // call: the next call overwrites it, and it does not own what it points to.
  LoggingScript* last_script = nullptr;

  Script script(std::string tag, bool subscribe = false) {
    auto s = std::make_unique<LoggingScript>(log, std::move(tag));
    s->subscribe = subscribe;
    last_script = s.get();
    return Script(std::move(s));
  }
  // Puts the scripts into slots in the order given and, if a parent is passed, links the node
  // below it. Children linked later come later in the parent's list, which the routing test
  // depends on.
  Handle<Node> add(std::vector<Script> scripts, Handle<Node> parent = {}) {
    BaseBuilder builder;
    for (Script& s : scripts) builder.with_script(std::move(s));
    const Handle<Node> node = graph().add_node(Node(Pivot(std::move(builder).build_base())));
    if (parent.is_some()) (void)graph().link_nodes(node, parent);
    return node;
  }
  void step() {
    // Has to come first: the processor handles scripts of scenes it has registered.
    engine->register_scripted_scenes();
    engine->handle_scripts(1.0f / 60);
  }
};

TEST_F(ScriptProcessorTest, NewScriptsAreInitialisedStartedAndUpdatedInTheirFirstStep) {
  add({script("a"), script("b")});
  step();
  // The phases go across scripts: both are initialised before either starts, and both have started
  // before either updates. In the second step just the updates remain.
  EXPECT_EQ(*log, (std::vector<std::string>{"a.init", "b.init", "a.start", "b.start", "a.update", "b.update"}));
  log->clear();
  step();
  EXPECT_EQ(*log, (std::vector<std::string>{"a.update", "b.update"}));
}

TEST_F(ScriptProcessorTest, ScriptsMadeDuringStartRunInTheSameStep) {
  Script spawner = script("spawner");
  // The inner script("child") call moves last_script on to the child, which is harmless because
  // the hook already sits on the spawner. The child has no hook, so the spawning ends with it.
  last_script->hook = [&](std::string_view callback, ScriptCallContext* context) -> GameResult {
    if (callback == "start") {
      BaseBuilder builder;
      builder.with_script(script("child"));
      context->scene.graph.add_node(Node(Pivot(std::move(builder).build_base())));
    }
    return {};
  };
  add({std::move(spawner)});
  step();
  // The child goes through init and start before the updates begin, so it misses no update in the
  // step that created it.
  EXPECT_EQ(*log, (std::vector<std::string>{"spawner.init", "spawner.start", "child.init", "child.start",
                                            "spawner.update", "child.update"}));
}

TEST_F(ScriptProcessorTest, FailedCallbacksAreQueuedAndRetried) {
  Script failing = script("f");
  int inits = 0;
  last_script->hook = [&](std::string_view callback, ScriptCallContext*) -> GameResult {
    // A node added to a scene is announced twice in its first step (by the graph and by the
    // scan), so a failing first initialisation is tried twice there.
    if (callback == "init" && ++inits <= 2) return std::unexpected(GameError::string("not yet"));
    // Fails every time, unlike init, which succeeds from the third attempt on.
    if (callback == "start") return std::unexpected(GameError::string("no start"));
    return {};
  };
  const Handle<Node> node = add({std::move(failing)});
  step();
  // Attempts 1 and 2 both fail here. A script that is not initialised gets neither start nor
  // update, so the step logs nothing more.
  EXPECT_EQ(*log, (std::vector<std::string>{"f.init", "f.init"}));
  ASSERT_EQ(engine->game_errors.size(), 2u);
  const auto& origin = std::get<GameErrorOrigin::Script>(engine->game_errors.front().origin.value);
  EXPECT_EQ(origin.method, "on_init");
  EXPECT_EQ(origin.node, node);
  EXPECT_EQ(origin.scene, scene_handle);
  log->clear();
  // Attempt 3 succeeds, so start is reached for the first time and fails.
  step();
  // A failed start still updates, and is tried again next step.
  EXPECT_EQ(*log, (std::vector<std::string>{"f.init", "f.start", "f.update"}));
  log->clear();
  step();
  EXPECT_EQ(*log, (std::vector<std::string>{"f.start", "f.update"}));
}

TEST_F(ScriptProcessorTest, RemovedScriptsAreDeinitialisedAfterMessagesAndTheirRecordsDisappear) {
  Script self_removing = script("r", true);
  int updates = 0;
  last_script->hook = [&](std::string_view callback, ScriptCallContext* context) -> GameResult {
    // The first step brings updates to 1; the second brings it to 2 and triggers the removal.
    if (callback == "update" && ++updates == 2) {
      // The script removes itself from inside its own callback, so its instance has to stay alive
      // past this line: the hook still uses it, and deinit is called on it later.
      context->scene.graph.node_mut(context->node).base_mut().remove_script(context->slot_index);
      context->message_sender.send_global(Ping{1});
    }
    return {};
  };
  const Handle<Node> leaving = add({std::move(self_removing)});
  add({script("other", true)});
  step();
  log->clear();
  step();
  // Both scripts subscribed to Ping, but r is out of its slot by the time messages are delivered,
  // so other alone receives it. The deinit follows the message.
  EXPECT_EQ(*log, (std::vector<std::string>{"r.update", "other.update", "other.message Ping(1)", "r.deinit"}));
  log->clear();
  step();
  EXPECT_EQ(*log, std::vector<std::string>{"other.update"});
  EXPECT_TRUE(graph().node(leaving).base().scripts().empty());
}

TEST_F(ScriptProcessorTest, MessagesFollowTheirRoutingToSubscribersOnly) {
  // The tree is root with children a, b and deaf, in that order, and a1 below a.
  const Handle<Node> root = add({script("root", true)});
  const Handle<Node> a = add({script("a", true)}, root);
  add({script("a1", true)}, a);
  add({script("b", true)}, root);
  add({script("deaf")}, root);
  // Subscriptions are made in on_init, so this step has to run before a message is sent.
  step();
  // Points into the processor's own records. The scene has to stay registered for as long as the
  // pointer is used below.
  ScriptedScene* scripted = engine->script_processor.find_scripted_scene(scene_handle);
  ASSERT_NE(scripted, nullptr);

  struct Case {
    const char* name;
    std::function<void()> send;
    std::vector<std::string> expected;
  };
  // Going up starts at the sender's node itself: a1, a, root. Going down visits children in
  // reverse link order and finishes a subtree before the next: root, deaf (silent), b, a, a1.
  const Case cases[] = {
      {"targeted", [&] { scripted->message_sender.send_to_target(a, Ping{1}); }, {"a.message Ping(1)"}},
      {"up from a leaf",
       [&] { scripted->message_sender.send_hierarchical(graph().node(a).children()[0], RoutingDirection::Up, Ping{2}); },
       {"a1.message Ping(2)", "a.message Ping(2)", "root.message Ping(2)"}},
      {"down, last child first",
       [&] { scripted->message_sender.send_hierarchical(root, RoutingDirection::Down, Ping{3}); },
       {"root.message Ping(3)", "b.message Ping(3)", "a.message Ping(3)", "a1.message Ping(3)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.send();
    // Cleared after sending, which shows that sending merely queues: delivery happens in
    // handle_scripts.
    log->clear();
    engine->handle_scripts(1.0f / 60);
    std::vector<std::string> messages;
    // The same call also runs the updates, so their entries are filtered out before comparing.
    for (const std::string& entry : *log)
      if (entry.find("message") != std::string::npos) messages.push_back(entry);
    EXPECT_EQ(messages, c.expected);
  }

  struct Unheard {
    std::string debug() const { return "Unheard"; }
  };
  // A type nobody subscribed to. Its debug() text appears as the payload in the warning.
  scripted->message_sender.send_global(Unheard{});
  const auto logged = scene_testing::logged_during([&] { engine->handle_scripts(1.0f / 60); });
  EXPECT_EQ(scene_testing::texts_at(logged, LogLevel::Warning),
            std::vector<std::string>{"Script message ScriptMessage { payload: Unheard, kind: Global } was sent, but "
                                     "there's no receivers. Did you forgot to subscribe your script to the message?"});
}

TEST_F(ScriptProcessorTest, NothingRunsWhileResourcesKnownAtRegistrationStillLoad) {
  add({script("a")});
  const UntypedResource pending = UntypedResource::new_pending(Uuid::new_v4(), ResourceKind::External);
  // Must precede step(), because the processor takes note of loading resources when it registers
  // the scene.
  engine->resource_manager.state()->add_resource_and_notify(pending);
  step();
  EXPECT_TRUE(log->empty());
  // A failed resource is no longer loading, so an error releases the waiting scripts just as a
  // success would.
  pending.commit_error("x.png", "gone");
  step();
  EXPECT_EQ(*log, (std::vector<std::string>{"a.init", "a.start", "a.update"}));
}

TEST_F(ScriptProcessorTest, DisabledScenesWaitAndDestroyedScenesDeinitialiseOnlyInitialisedScripts) {
  add({script("a")});
  step();
  engine->scenes.try_get(scene_handle)->enabled.replace_and_mark(false);
  log->clear();
  step();
  EXPECT_TRUE(log->empty());
  // Added while the scene is disabled, so it is never initialised and must get no deinit when the
  // scene goes.
  add({script("late")});
  engine->scenes.remove(scene_handle);
  step();
  EXPECT_EQ(*log, std::vector<std::string>{"a.deinit"});
  // The record of the destroyed scene is dropped in the same step that deinitialises its scripts.
  EXPECT_TRUE(engine->script_processor.scripted_scenes.empty());
}

TEST_F(ScriptProcessorTest, EndlessSpawningStopsAtThePassLimitWithWarnings) {
  // Every start makes another scripted node, forever.
  std::function<Script()> make_spawner;
  // Captures itself by reference, which is why it is declared first and assigned afterwards. A new
  // spawner is made when its predecessor starts, so building the first one does not recurse.
  make_spawner = [&]() -> Script {
    // No log is passed, since the entries would pile up without being read.
    auto s = std::make_unique<LoggingScript>(nullptr, "s");
    s->hook = [&](std::string_view callback, ScriptCallContext* context) -> GameResult {
      if (callback == "start") {
        BaseBuilder builder;
        builder.with_script(make_spawner());
        context->scene.graph.add_node(Node(Pivot(std::move(builder).build_base())));
      }
      return {};
    };
    return Script(std::move(s));
  };
  add({make_spawner()});
  engine->register_scripted_scenes();
  // Registration happens outside the capture, so the warnings counted below come from one
  // handle_scripts call.
  const auto logged = scene_testing::logged_during([&] { engine->handle_scripts(1.0f / 60); });
  const auto warnings = scene_testing::texts_at(logged, LogLevel::Warning);
  ASSERT_FALSE(warnings.empty());
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                       "Infinite update loop detected! Most likely some of your scripts causing infinite prefab "
                       "instantiation!"),
            1);
  // Within that single call the init loop gives up 64 times while the update loop gives up once.
  // Changing either pass limit in the processor may change this count.
  EXPECT_EQ(std::count(warnings.begin(), warnings.end(),
                       "Infinite init loop detected! Most likely some of your scripts causing infinite prefab "
                       "instantiation!"),
            64);
}

}  // namespace
}  // namespace torvu::script_processor_test
