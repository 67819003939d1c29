/*
 * Drives a Game through its hooks by hand, with no event loop. The input helpers build one window
 * event apiece and pass it to send, which gives it to the game with a context made for that call;
 * the frame hooks get their context the same way. Nothing runs between calls, so the test itself
 * sets the order of input, update and rendering.
 */
#include "app/hook_support.hpp"

#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client::app_test {

// The same size goes to the user interface and the window, so cursor positions and layout agree.
// Without a window the interface still gets its size.
HookRig::HookRig(bool window, glm::uvec2 size) {
  game.initialized = true;
  game.run_services.monotonic_clock = clock.fn();
  game.settings = GameSettings::make_default();
  e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(size)));
  if (window) e.with_window(size);
}

HookRig::~HookRig() = default;

torvu::UserInterface& HookRig::ui() { return ui_container::first_mut(e.engine.user_interfaces).user_interface(); }

void HookRig::send(const torvu::Event& event) {
  auto context = e.context();
  game.on_os_event(event, context);
}

// The closing false marks a fresh press or release; repeat_key sends the same event with true.
void HookRig::key(torvu::KeyCode code, bool pressed, std::optional<std::string> text) {
  send(torvu::make_window_event(torvu::window_event::KeyboardInput{
      torvu::PhysicalKey::named(code), pressed ? torvu::ElementState::Pressed : torvu::ElementState::Released,
      std::move(text), false}));
}

void HookRig::repeat_key(torvu::KeyCode code, std::optional<std::string> text) {
  send(torvu::make_window_event(torvu::window_event::KeyboardInput{
      torvu::PhysicalKey::named(code), torvu::ElementState::Pressed, std::move(text), true}));
}

// The vector's type picks the kind of scroll: floats count lines here, doubles count pixels in
// wheel_pixels.
void HookRig::wheel_lines(float lines) {
  send(torvu::make_window_event(torvu::window_event::MouseWheel{glm::vec2(0.0f, lines)}));
}

void HookRig::wheel_pixels(double pixels) {
  send(torvu::make_window_event(torvu::window_event::MouseWheel{glm::dvec2(0.0, pixels)}));
}

void HookRig::cursor(double x, double y) { send(torvu::make_window_event(torvu::window_event::CursorMoved{{x, y}})); }

void HookRig::button(torvu::MouseButton::Kind kind, bool pressed) {
  send(torvu::make_window_event(torvu::window_event::MouseInput{
      {kind, 0}, pressed ? torvu::ElementState::Pressed : torvu::ElementState::Released}));
}

void HookRig::before_rendering() {
  auto context = e.context();
  game.before_rendering(context);
}

// The step travels in the context, not as an argument of the hook.
void HookRig::post_update(torvu::f32 dt) {
  auto context = e.context(dt);
  game.post_update(context);
}

void HookRig::refresh_crosshair() {
  auto context = e.context();
  game.refresh_crosshair(context);
}

// Only sets state and runs no hook, so the page takes effect with the next hook the test calls. A
// second call adds another scene and leaves the earlier one in the engine.
void HookRig::open_menu(GameState state) {
  game.menu.menu_scene_built = true;
  game.scene = e.engine.scenes.add(torvu::Scene::make_new());
  game.updater.base_url = "https://127.0.0.1:1";
  game.updater.status = updater::UpdateStatus::UpToDate{};
  game.game_state = state;
}

}  // namespace varlen::client::app_test
