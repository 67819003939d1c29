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

  explicit HookRig(bool window = true, glm::uvec2 size = {800, 600});
  ~HookRig();
  torvu::UserInterface& ui();
  void send(const torvu::Event& event);
  void key(torvu::KeyCode code, bool pressed, std::optional<std::string> text = std::nullopt);
  // The press that a held key repeats.
  void repeat_key(torvu::KeyCode code, std::optional<std::string> text = std::nullopt);
  void wheel_lines(float lines);
  void wheel_pixels(double pixels);
  void cursor(double x, double y);
  void button(torvu::MouseButton::Kind kind, bool pressed);
  void before_rendering();
  void post_update(torvu::f32 dt = 1.0f / 192.0f);
  void refresh_crosshair();
  // On `state`'s menu page with the home scene built and the update check settled (pointed at a
  // closed loopback port), so that a frame update draws only the menu.
  void open_menu(GameState state);
};

}  // namespace varlen::client::app_test
