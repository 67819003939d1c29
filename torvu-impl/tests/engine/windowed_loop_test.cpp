/*
 * Drives a WindowedLoopHandler by hand, passing it one shell event at a time, and checks what
 * reaches the plugin, the user interface, the input state and the fake window. Time moves only
 * when a test advances the manual clock, so steps and capped frames fall due at exact moments.
 * Resumed creates the graphics context and Suspended destroys it, AboutToWait runs the steps that
 * are due, and RedrawRequested draws a frame if the cap allows it. Results are read from call logs
 * that the fakes share with the tests, so the order of entries matters as much as their presence.
 */
#include <algorithm>
#include <deque>

#include "engine/engine_test_support.hpp"
#include "torvu-test/expect_panic.hpp"

namespace torvu::windowed_loop_test {
namespace {

using namespace engine_testing;

Event key(KeyCode code, ElementState state, std::optional<std::string> text = std::nullopt) {
  return make_window_event(window_event::KeyboardInput{PhysicalKey::named(code), state, std::move(text), false});
}

// A user interface that records what the engine hands it and answers with queued messages.
class RecordingUi final : public UiHost {
 public:
  // The text is also the debug output, which lets a test find a routed message in the plugin's log
  // as "on_ui_message:a".
  struct Message final : UiAppMessage {
    explicit Message(std::string t) : text(std::move(t)) {}
    std::string text;
    std::string debug() const override { return text; }
  };

  // Shared so that a test can copy the pointer before the user interface is moved into the engine
  // and still read the log afterwards.
  std::shared_ptr<std::vector<std::string>> calls = std::make_shared<std::vector<std::string>>();
  std::deque<std::string> queue;
  // A message routed makes the UI post this many more (two widgets answering each other).
  bool echo = false;
  // Differs from the fake window's 640x480, so a test can tell that the engine has set it.
  glm::vec2 size{10.0f, 10.0f};

  glm::vec2 screen_size() const override { return size; }
  void set_screen_size(glm::vec2 s) override { size = s; }
  void update(glm::vec2 s, f32) override { calls->push_back(fmt::format("update {}x{}", s.x, s.y)); }
  usize queued_message_count() const override { return queue.size(); }
  // Takes from the front and, with echo on, posts the answer at the back. From {a, b} the first
  // call leaves {b, a'} and the second leaves {a', b'}. The count never falls while echo is on, so
  // a caller that routed until the queue was empty would not finish.
  std::unique_ptr<UiAppMessage> route_next_message() override {
    if (queue.empty()) return nullptr;
    std::string text = queue.front();
    queue.pop_front();
    if (echo) queue.push_back(text + "'");
    return std::make_unique<Message>(text);
  }
  void process_input_event(const UiHostInputEvent& event) override {
    // Logs the position of the event's type in the variant, not its contents. Reordering the
    // variant's types changes the expected strings.
    calls->push_back(fmt::format("input {}", event.value.index()));
  }
  void set_drawing_elapsed_time(f32) override {}
};

// Members are initialized in the order they are declared, so shell and window must stay above
// engine, whose initializer uses both.
class WindowedLoopTest : public EngineTest {
 protected:
  std::shared_ptr<ShellLog> shell = std::make_shared<ShellLog>();
  // Points at a window this fixture does not own. Tests read it only after Resumed, and after a
  // Suspended they wait for the next Resumed before using it again.
  FakeWindow* window = nullptr;
  ManualClock clock;
  // Steps per second, so one step is due about every 16.7 ms by default. The handler shares this
  // value and the cap, which lets a test change either of them while the loop is running.
  std::shared_ptr<u32> rate = std::make_shared<u32>(60);
  // Frames per second at most, with zero meaning no limit.
  std::shared_ptr<u32> cap = std::make_shared<u32>(0);
  ScriptedEventLoop loop;

  std::unique_ptr<Engine> engine = make_engine(fake_graphics_params(shell, &window));
  RecordingPlugin* plugin = nullptr;

  // Adds the plugin to the current engine and builds the handler on it, so a test that replaces
  // the engine must do so before calling this. The raw pointer is taken before the move because
  // the engine owns the plugin from then on.
  std::unique_ptr<WindowedLoopHandler> handler(LoopTiming timing = {}) {
    auto p = std::make_unique<RecordingPlugin>();
    plugin = p.get();
    engine->add_plugin(std::move(p));
    return std::make_unique<WindowedLoopHandler>(*engine, std::nullopt, rate, cap, timing, clock);
  }
};

TEST_F(WindowedLoopTest, PluginsSeeEveryEventBeforeTheEngineAndUserInterfacesLast) {
  auto h = handler();
  auto ui = std::make_unique<RecordingUi>();
  auto ui_calls = ui->calls;
  engine->user_interfaces.spawn(std::move(ui));

  h->handle_event(Event{shell_event::NewEvents{}}, loop);  // switches plugins on, not given to them
  EXPECT_EQ(*plugin->calls, std::vector<std::string>{"init"});
  h->handle_event(Event{shell_event::Resumed{}}, loop);
  h->handle_event(make_window_event(window_event::CursorMoved{{3.0, 4.0}}), loop);
  h->handle_event(make_window_event(window_event::Ime{"x"}), loop);
  h->handle_event(make_window_event(window_event::CloseRequested{}), loop);
  // Resumed accounts for the second and third entries: the plugin is handed the event first, and
  // only then does the engine create its context and report "initialized". The cursor, the
  // input-method text and the close add one entry each.
  EXPECT_EQ(*plugin->calls,
            (std::vector<std::string>{"init", "on_os_event", "initialized", "on_os_event", "on_os_event", "on_os_event"}));
  EXPECT_TRUE(loop.exit_requested);
  // The user interfaces got the cursor and nothing for the input-method text or the close.
  EXPECT_EQ(*ui_calls, std::vector<std::string>{"input 1"});
  EXPECT_EQ(engine->input_state.mouse_position, glm::vec2(3.0f, 4.0f));
}

TEST_F(WindowedLoopTest, InputStateFollowsTransitionsAndResetsAfterSteps) {
  auto h = handler();
  h->handle_event(Event{shell_event::Resumed{}}, loop);
  const PhysicalKey w = PhysicalKey::named(KeyCode::KeyW);
  // Q was never down, so this release records its state but is not a transition and must not show
  // up in keys_released.
  h->handle_event(key(KeyCode::KeyQ, ElementState::Released), loop);
  h->handle_event(key(KeyCode::KeyW, ElementState::Pressed), loop);
  h->handle_event(key(KeyCode::KeyW, ElementState::Pressed), loop);  // a repeat
  h->handle_event(make_device_event(device_event::MouseMotion{{1.0, 2.0}}), loop);
  h->handle_event(make_device_event(device_event::MouseMotion{{5.0, 6.0}}), loop);
  h->handle_event(make_device_event(device_event::Button{3, ElementState::Pressed}), loop);
  const InputState& input = engine->input_state;
  // The repeated press of W adds nothing, because the key was already down.
  EXPECT_EQ(input.keys_pressed.size(), 1u);
  EXPECT_TRUE(input.keys_pressed.contains(w));
  EXPECT_TRUE(input.keys_released.empty());
  EXPECT_EQ(input.key_states.at(PhysicalKey::named(KeyCode::KeyQ)), ElementState::Released);
  // The later motion replaces the earlier one. Adding them up would give 6 and 8.
  EXPECT_EQ(input.mouse_delta, glm::vec2(5.0f, 6.0f));
  EXPECT_TRUE(input.mouse_buttons_pressed.contains(3));

  // Longer than one 16.7 ms step at the default rate, so AboutToWait has a step to run, after
  // which the per-step input is cleared.
  clock.advance(20ms);
  h->handle_event(Event{shell_event::AboutToWait{}}, loop);
  EXPECT_TRUE(input.keys_pressed.empty());
  EXPECT_EQ(input.mouse_delta, glm::vec2(0.0f));
  // Unlike the pressed keys and the mouse delta, held mouse buttons outlive the step.
  EXPECT_TRUE(input.mouse_buttons_pressed.contains(3));
  // Counts as a transition because the key's state is still Pressed, even though keys_pressed was
  // emptied by the step.
  h->handle_event(key(KeyCode::KeyW, ElementState::Released), loop);
  EXPECT_TRUE(input.keys_released.contains(w));
}

TEST_F(WindowedLoopTest, ResizeKeepsTheRendererAtLeastOnePixelAndTellsTheServerTheTruth) {
  auto h = handler();
  h->handle_event(Event{shell_event::Resumed{}}, loop);
  h->handle_event(make_window_event(window_event::Resized{0, 0}), loop);
  // The renderer's size is raised to one pixel in both directions, while the server is still told
  // 0x0.
  EXPECT_EQ(engine->graphics_context.as_initialized()->renderer->frame_size, glm::uvec2(1, 1));
  EXPECT_EQ(shell->calls.back(), "frame size 0x0");
}

TEST_F(WindowedLoopTest, FrameCapOfSixtyWithFiveMillisecondFramesGivesSixtyFrames) {
  *cap = 60;
  auto h = handler();
  h->handle_event(Event{shell_event::Resumed{}}, loop);
  usize drawn = 0;
  // One second of redraw requests every 5 ms.
  for (int i = 0; i < 200; ++i) {
    // A request held back by the cap leaves the frame number alone, so the difference is one for a
    // drawn frame and zero otherwise.
    const usize before = h->loop_state().frame_number;
    h->handle_event(make_window_event(window_event::RedrawRequested{}), loop);
    drawn += h->loop_state().frame_number - before;
    clock.advance(5ms);
  }
  EXPECT_EQ(drawn, 60u);
  EXPECT_EQ(count_of(*plugin->calls, "before_rendering"), 60u);

  *cap = 0;
  const usize before = h->loop_state().frame_number;
  // The clock stands still here, so with the cap removed even requests at the same instant are all
  // drawn.
  for (int i = 0; i < 3; ++i) h->handle_event(make_window_event(window_event::RedrawRequested{}), loop);
  EXPECT_EQ(h->loop_state().frame_number - before, 3u);
}

TEST_F(WindowedLoopTest, ARedrawWithoutContextStillCountsAndASizelessFrameIsPresented) {
  auto h = handler();
  // No Resumed has come yet, so there is no graphics context, but the plugin is still called and
  // the frame still counted.
  h->handle_event(make_window_event(window_event::RedrawRequested{}), loop);
  EXPECT_EQ(h->loop_state().frame_number, 1u);
  EXPECT_EQ(count_of(*plugin->calls, "before_rendering"), 1u);

  h->handle_event(Event{shell_event::Resumed{}}, loop);
  h->handle_event(make_window_event(window_event::RedrawRequested{}), loop);
  EXPECT_EQ(std::count(shell->calls.begin(), shell->calls.end(), "clear 640x480"), 1);
  // Set directly on the renderer, since a resize event would raise the size to one pixel.
  engine->graphics_context.as_initialized()->renderer->frame_size = glm::uvec2(0, 0);
  h->handle_event(make_window_event(window_event::RedrawRequested{}), loop);
  // Two swaps but one clear: the frame without a size skips the drawing and is still presented.
  EXPECT_EQ(std::count(shell->calls.begin(), shell->calls.end(), "swap"), 2);
  EXPECT_EQ(std::count(shell->calls.begin(), shell->calls.end(), "clear 640x480"), 1);
}

TEST_F(WindowedLoopTest, GraphicsEventsWhilePluginsAreOffAreReplayedInOrder) {
  // A registry that has not loaded keeps the plugins off.
  engine = std::make_unique<Engine>(fake_graphics_params(shell, &window), small_init());
  auto h = handler();
  h->handle_event(Event{shell_event::Resumed{}}, loop);
  h->handle_event(Event{shell_event::Suspended{}}, loop);
  h->handle_event(Event{shell_event::Resumed{}}, loop);
  EXPECT_TRUE(plugin->calls->empty());
  // One entry is held for each of the three events, including the Suspended between the two
  // Resumed, so the plugin later sees the whole sequence and not just the final state.
  EXPECT_EQ(h->pending_graphics_events().size(), 3u);
  engine->resource_manager.update_or_load_registry();
  h->handle_event(Event{shell_event::NewEvents{}}, loop);
  // "init" must come before the replayed events. There is no "on_os_event" among them, so only the
  // graphics notifications are caught up on.
  EXPECT_EQ(*plugin->calls, (std::vector<std::string>{"init", "initialized", "destroyed", "initialized"}));
  EXPECT_TRUE(h->pending_graphics_events().empty());
}

TEST_F(WindowedLoopTest, SuspendKeepsTheWindowsLookAndReleasesRendererBeforeWindow) {
  auto h = handler();
  // Replaced before the first Resumed, so the window is created with the minimum size in its
  // attributes.
  engine->graphics_context = GraphicsContext([&] {
    GraphicsContextParams params = fake_graphics_params(shell, &window);
    params.window_attributes.min_inner_size = glm::uvec2(100, 100);
    return params;
  }());
  auto ui = std::make_unique<RecordingUi>();
  RecordingUi* raw_ui = ui.get();
  engine->user_interfaces.spawn(std::move(ui));
  h->handle_event(Event{shell_event::Resumed{}}, loop);
  EXPECT_EQ(raw_ui->size, glm::vec2(640.0f, 480.0f));
  // Changes the live window directly, as a user or the system might, without sending the handler
  // an event. The new values can only survive if they are read from the window when it is
  // suspended.
  window->size = glm::uvec2(1024, 768);
  window->attributes.title = "renamed";
  window->attributes.maximized = true;
  window->attributes.position = glm::ivec2(7, 9);
  // Clears the earlier entries so that the comparison below covers the suspend alone.
  shell->calls.clear();
  h->handle_event(Event{shell_event::Suspended{}}, loop);
  EXPECT_EQ(shell->calls, (std::vector<std::string>{"server released", "window released"}));
  h->handle_event(Event{shell_event::Resumed{}}, loop);
  EXPECT_EQ(window->size, glm::uvec2(1024, 768));
  EXPECT_EQ(window->attributes.title, "renamed");
  EXPECT_TRUE(window->attributes.maximized);
  EXPECT_EQ(window->attributes.position, glm::ivec2(7, 9));
  // The minimum size came from the starting attributes and was not touched since, so it must be
  // carried over along with the values changed on the window.
  EXPECT_EQ(window->attributes.min_inner_size, glm::uvec2(100, 100));
}

// Suspended needs an existing context and Resumed needs none. The plain Resumed between the two
// checks creates the context that makes the following one an error.
TEST_F(WindowedLoopTest, ContextLifecycleOutOfOrderStopsTheProgram) {
  auto h = handler();
  EXPECT_PANIC(h->handle_event(Event{shell_event::Suspended{}}, loop),
               "Unable to destroy graphics context!: Custom(\"Graphics context is already destroyed!\")");
  h->handle_event(Event{shell_event::Resumed{}}, loop);
  EXPECT_PANIC(h->handle_event(Event{shell_event::Resumed{}}, loop),
               "Unable to initialize graphics context!: Custom(\"Graphics context is already initialized!\")");
}

TEST_F(WindowedLoopTest, MessagesPostedWhileTheQueueDrainsWaitForTheNextStep) {
  auto h = handler();
  auto ui = std::make_unique<RecordingUi>();
  ui->queue = {"a", "b"};
  ui->echo = true;
  RecordingUi* raw_ui = ui.get();
  engine->user_interfaces.spawn(std::move(ui));
  h->handle_event(Event{shell_event::Resumed{}}, loop);
  // Makes one step due, as 20 ms is more than one step of 16.7 ms and less than two.
  clock.advance(20ms);
  h->handle_event(Event{shell_event::AboutToWait{}}, loop);
  EXPECT_EQ(count_of(*plugin->calls, "on_ui_message:a"), 1u);
  EXPECT_EQ(count_of(*plugin->calls, "on_ui_message:b"), 1u);
  EXPECT_EQ(count_of(*plugin->calls, "on_ui_message:a'"), 0u);
  // Just the two messages queued at the start were routed, and their answers are left in order for
  // a later step.
  EXPECT_EQ(raw_ui->queue, (std::deque<std::string>{"a'", "b'"}));
  // A step with a window: updates at the window's size, post_update, redraw asked for.
  EXPECT_EQ(raw_ui->calls->back(), "update 640x480");
  EXPECT_EQ(count_of(*plugin->calls, "post_update"), 1u);
  EXPECT_EQ(shell->calls.back(), "request redraw");
}

// Waiting when idle: each iteration ends asking the loop to sleep until the next step or capped
// frame is due, whichever is first; with the switch off or frames uncapped the loop polls.
TEST_F(WindowedLoopTest, AnIdleLoopWaitsForTheNextStepOrCappedFrame) {
  using std::chrono::milliseconds;
  // False when there is no wait at all. The two microseconds of slack allow for rounding in the
  // time arithmetic.
  const auto near = [](std::optional<std::chrono::nanoseconds> wait, milliseconds expected) {
    return wait && std::chrono::abs(*wait - std::chrono::nanoseconds(expected)) < std::chrono::microseconds(2);
  };
  *rate = 100;  // 10 ms steps
  *cap = 50;    // 20 ms frames
  LoopTiming timing;
  timing.wait_when_idle = true;
  auto h = handler(timing);
  h->handle_event(Event{shell_event::Resumed{}}, loop);
  // Drawn at time zero, which puts the next capped frame at 20 ms, later than the step at 10 ms.
  h->handle_event(make_window_event(window_event::RedrawRequested{}), loop);  // the first frame
  EXPECT_TRUE(near(loop.wait, milliseconds(10))) << "the first step is 10 ms away";

  clock.advance(3ms);
  h->handle_event(make_device_event(device_event::MouseMotion{{1.0, 2.0}}), loop);
  EXPECT_FALSE(loop.wait) << "other events leave the loop polling";
  // At 3 ms no step is due yet, so this only works out the wait: 10 minus 3 is 7 ms.
  h->handle_event(Event{shell_event::AboutToWait{}}, loop);
  EXPECT_EQ(count_of(*plugin->calls, "update"), 0u);
  EXPECT_TRUE(near(loop.wait, milliseconds(7)));
  h->handle_event(make_window_event(window_event::RedrawRequested{}), loop);  // held back by the cap
  EXPECT_TRUE(near(loop.wait, milliseconds(7)));

  // The time is now 11 ms, so the step due at 10 ms runs once. The next one is due at 20 ms,
  // counted from the schedule and not from the late run.
  clock.advance(8ms);
  h->handle_event(Event{shell_event::AboutToWait{}}, loop);
  EXPECT_EQ(count_of(*plugin->calls, "update"), 1u);
  EXPECT_TRUE(near(loop.wait, milliseconds(9))) << "the next step and the next frame are both 9 ms away";
  // At 17 ms the frame due at 20 ms is 3 ms away. The new rate takes effect in this same
  // iteration, without a new handler.
  clock.advance(6ms);
  *rate = 20;  // 50 ms steps: the frame comes first
  h->handle_event(Event{shell_event::AboutToWait{}}, loop);
  EXPECT_TRUE(near(loop.wait, milliseconds(3)));

  *cap = 0;
  h->handle_event(Event{shell_event::AboutToWait{}}, loop);
  EXPECT_FALSE(loop.wait) << "uncapped frames are drawn every iteration";
}

TEST_F(WindowedLoopTest, WithoutWaitingWhenIdleTheLoopPolls) {
  *cap = 60;
  auto h = handler();
  h->handle_event(Event{shell_event::Resumed{}}, loop);
  for (int i = 0; i < 3; ++i) {
    // Three milliseconds in all, less than a step, so the loop is idle throughout and would have a
    // time to wait for.
    clock.advance(1ms);
    h->handle_event(Event{shell_event::AboutToWait{}}, loop);
    EXPECT_FALSE(loop.wait);
    h->handle_event(make_window_event(window_event::RedrawRequested{}), loop);
    EXPECT_FALSE(loop.wait);
  }
}

}  // namespace
}  // namespace torvu::windowed_loop_test
