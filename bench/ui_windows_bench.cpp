// Popups and windows in a busy interface: a popup opened and closed until no message is left, a
// header drag step and a grip resize step of a window, against routing one plain pointer move.
#include <benchmark/benchmark.h>

#include "torvu-ui/border.hpp"
#include "torvu-ui/popup.hpp"
#include "torvu-ui/stack_panel.hpp"
#include "torvu-ui/user_interface.hpp"
#include "torvu-ui/window.hpp"

namespace torvu {
namespace ui_windows_bench {

// The count includes messages raised while earlier ones are being polled, because the loop ends
// only when a poll returns nothing. An empty queue gives 0.
usize drain(UserInterface& ui) {
  usize count = 0;
  while (ui.poll_message()) ++count;
  return count;
}

// Each round drains fully before the next update, so what one pass raises is handled before the
// next runs. Layout and start-up messages therefore stay out of the timed loops, as long as this
// is called before them.
void settle(UserInterface& ui) {
  for (int i = 0; i < 3; ++i) {
    ui.update(ui.screen_size, 0.016f);
    drain(ui);
  }
}

// About 1 000 widgets: a stack of bordered rows under the root canvas.
Handle<UiNode> add_rows(UserInterface& ui) {
  const BuildContext ctx(ui);
  const Handle<UiNode> stack = StackPanelBuilder(WidgetBuilder()).build(ctx);
  for (int i = 0; i < 1000; ++i) {
    (void)ui.link_nodes(BorderBuilder(WidgetBuilder().with_width(200.0f).with_height(10.0f)).build(ctx),
                        stack);
  }
  (void)ui.link_nodes(stack, ui.root_canvas);
  return stack;
}

// `ui` is declared first, so it exists before the constructor body builds into it. The content
// comes before the window because the window's builder takes its handle.
struct WindowScene {
  UserInterface ui{glm::vec2(1920.0f, 1080.0f)};
  Handle<UiNode> rows;
  Handle<UiNode> content;
  Handle<UiNode> window;
  WindowScene() {
    rows = add_rows(ui);
    content = BorderBuilder(WidgetBuilder().with_width(50.0f).with_height(50.0f)).build(BuildContext(ui));
    window = WindowBuilder(WidgetBuilder().with_width(300.0f).with_height(200.0f).with_desired_local_position(
                               {100, 100}))
                 .with_title(WindowTitle::text("Bench"))
                 .with_content(content)
                 .build(BuildContext(ui));
    settle(ui);
  }
  // Looks the window up again on each call and dereferences the result, so `window` must still
  // name a live Window.
  const torvu::ui::Window& get() const { return *ui.try_get_of<torvu::ui::Window>(window); }
};

void BM_PopupOpenCloseToQuiescence(benchmark::State& state) {
  UserInterface ui(glm::vec2(1920.0f, 1080.0f));
  add_rows(ui);
  const Handle<UiNode> content =
      BorderBuilder(WidgetBuilder().with_width(80.0f).with_height(40.0f)).build(BuildContext(ui));
  // Placed at x = 1900, content 80 wide would reach 1980, 60 past the right edge of the 1920
  // screen.
  const Handle<UiNode> popup = PopupBuilder(WidgetBuilder())
                                   .with_content(content)
                                   .with_placement(Placement::at({1900.0f, 500.0f}))
                                   .build(BuildContext(ui));
  settle(ui);
  // Once before: the first opening also moves the keyboard focus to the content.
  ui.send(popup, PopupMessage(PopupMessage::Open{}));
  ui.send(popup, PopupMessage(PopupMessage::Close{}));
  settle(ui);
  usize messages = 0;
  for (auto _ : state) {
    ui.send(popup, PopupMessage(PopupMessage::Open{}));
    // Open is drained before Close is sent, so the two are never in the queue together. The
    // assignment restarts the sum, which leaves the last iteration's total for the counter and the
    // limit below.
    messages = drain(ui);
    ui.send(popup, PopupMessage(PopupMessage::Close{}));
    messages += drain(ui);
  }
  state.counters["messages"] = static_cast<double>(messages);
  if (messages > 12) state.SkipWithError("popup open and close took more than 12 messages");
}
BENCHMARK(BM_PopupOpenCloseToQuiescence);

// The same pointer move over the window's content, where it starts no drag.
void BM_RoutePlainMouseMove(benchmark::State& state) {
  WindowScene s;
  f32 x = 0.0f;
  for (auto _ : state) {
    // Runs 1, 2, up to 101, then 0 and again, so the pointer is at a new position in every
    // iteration while staying between 150 and 251, over the window.
    x = x > 100.0f ? 0.0f : x + 1.0f;
    s.ui.post(s.content, WidgetMessage(WidgetMessage::MouseMove{{150.0f + x, 200.0f}, MouseState{}}));
    benchmark::DoNotOptimize(drain(s.ui));
  }
}
BENCHMARK(BM_RoutePlainMouseMove);

void BM_WindowHeaderDragMove(benchmark::State& state) {
  WindowScene s;
  // The window starts at (100, 100), so this press lands 50 right of and 10 below its corner. It
  // is drained before the loop so that every timed move finds the drag already begun.
  s.ui.post(s.get().header, WidgetMessage(WidgetMessage::MouseDown{{150.0f, 110.0f}, MouseButton::left()}));
  drain(s.ui);
  f32 x = 0.0f;
  for (auto _ : state) {
    x = x > 100.0f ? 0.0f : x + 1.0f;
    s.ui.post(s.get().header, WidgetMessage(WidgetMessage::MouseMove{{150.0f + x, 110.0f}, MouseState{}}));
    benchmark::DoNotOptimize(drain(s.ui));
  }
  // Without a drag the loop would have timed plain routing, so the result is reported as an error
  // instead.
  if (!s.get().is_dragging) state.SkipWithError("the header drag did not start");
}
BENCHMARK(BM_WindowHeaderDragMove);

void BM_WindowGripResizeMove(benchmark::State& state) {
  WindowScene s;
  // The window spans 100 to 400 across and 100 to 300 down, which puts the press 2 units inside
  // its bottom right corner. It is posted to the content, while the moves below go to the window
  // itself.
  s.ui.post(s.content, WidgetMessage(WidgetMessage::MouseDown{{398.0f, 298.0f}, MouseButton::left()}));
  drain(s.ui);
  f32 x = 0.0f;
  for (auto _ : state) {
    x = x > 100.0f ? 0.0f : x + 1.0f;
    s.ui.post(s.window, WidgetMessage(WidgetMessage::MouseMove{{398.0f + x, 298.0f}, MouseState{}}));
    benchmark::DoNotOptimize(drain(s.ui));
  }
  if (!s.get().grips[2].is_dragging) state.SkipWithError("the grip drag did not start");
}
BENCHMARK(BM_WindowGripResizeMove);

}  // namespace ui_windows_bench
}  // namespace torvu
