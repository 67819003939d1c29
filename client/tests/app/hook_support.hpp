#pragma once

// A game record for the plugin hooks' tests: the headless engine with the client's real user
// interface in its container, a recording window when asked, a clock that moves only when the
// test says, and a working directory of its own (settings.json is written there).
#include <memory>
#include <optional>
#include <string>

#include "app_test_support.hpp"
#include "client/app/game_struct.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_host.hpp"
#include "game_fixture.hpp"
#include "torvu-impl/engine/plugin_context.hpp"

namespace varlen::client::app_test {

struct HookRig {
  Workspace workspace;
  HeadlessEngine e;
  ManualInstantClock clock;
  Game game;

  explicit HookRig(bool window = true, glm::uvec2 size = {800, 600}) {
    game.initialized = true;
    game.run_services.monotonic_clock = clock.fn();
    game.settings = GameSettings::make_default();
    e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(size)));
    if (window) e.with_window(size);
  }
  torvu::UserInterface& ui() { return ui_container::first_mut(e.engine.user_interfaces).user_interface(); }

  void send(const torvu::Event& event) {
    auto context = e.context();
    game.on_os_event(event, context);
  }
  void key(torvu::KeyCode code, bool pressed, std::optional<std::string> text = std::nullopt) {
    send(torvu::make_window_event(torvu::window_event::KeyboardInput{
        torvu::PhysicalKey::named(code), pressed ? torvu::ElementState::Pressed : torvu::ElementState::Released,
        std::move(text), false}));
  }
  void wheel_lines(float lines) { send(torvu::make_window_event(torvu::window_event::MouseWheel{glm::vec2(0.0f, lines)})); }
  void wheel_pixels(double pixels) {
    send(torvu::make_window_event(torvu::window_event::MouseWheel{glm::dvec2(0.0, pixels)}));
  }
  void cursor(double x, double y) { send(torvu::make_window_event(torvu::window_event::CursorMoved{{x, y}})); }
  void button(torvu::MouseButton::Kind kind, bool pressed) {
    send(torvu::make_window_event(torvu::window_event::MouseInput{
        {kind, 0}, pressed ? torvu::ElementState::Pressed : torvu::ElementState::Released}));
  }
  void before_rendering() {
    auto context = e.context();
    game.before_rendering(context);
  }
  void post_update(torvu::f32 dt = 1.0f / 192.0f) {
    auto context = e.context(dt);
    game.post_update(context);
  }
  void refresh_crosshair() {
    auto context = e.context();
    game.refresh_crosshair(context);
  }
};

}  // namespace varlen::client::app_test
