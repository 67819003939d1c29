#pragma once

// A game record with its HUD built in the client's real user interface, for the HUD tests: the
// generated HUD font in a working directory of its own, a screen size of the test's choosing,
// and the refresh run step by step with the UI's queue processed after each.
#include <filesystem>
#include <string>

#include "app/hook_support.hpp"
#include "client/hud/game/hud_build.hpp"
#include "game/log.hpp"
#include "hud/hud_ui_probe.hpp"

namespace varlen::client::hud_test {

// Writes the generated fonts under `root`/data (made once per test process).
void add_fonts(const std::filesystem::path& root);

struct HudRig : app_test::HookRig {
  game::log::CaptureSink log;

  explicit HudRig(glm::vec2 screen = {1920, 1080}, f32 hud_scale = 1.0f, bool fonts = true)
      : HookRig(false, glm::uvec2(screen)) {
    if (fonts) add_fonts(workspace.path());
    game.settings.hud_scale = hud_scale;
    game.player = PlayerController::local(800);
    game.connection.my_player_id = PlayerId(1);
    auto context = e.context();
    game.create_hud(context);
    game.hud.hud_created = true;
    settle(ui());
  }
  // One refresh of `dt` seconds, then the UI processes what it queued.
  void step(f32 dt = 1.0f / 60.0f) {
    auto context = e.context(dt);
    game.update_hud_content(context);
    settle(ui());
  }
  WidgetLook at(WidgetHandle widget) { return look(ui(), widget); }
  std::string text(WidgetHandle widget) { return look(ui(), widget).text; }
};

}  // namespace varlen::client::hud_test
