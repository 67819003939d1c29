// The scoreboard key on a real SDL window under the virtual X server: holding it frees the
// pointer a player had captured, releasing it captures the pointer again, as SDL itself reports.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "app/sdl_window_support.hpp"
#include "hud/game/hud_support.hpp"

namespace varlen::client {
namespace {

struct PointerState {
  bool relative = false;
  bool shown = false;
  bool operator==(const PointerState&) const = default;
};

PointerState sdl_pointer() { return {SDL_GetRelativeMouseMode() == SDL_TRUE, SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE}; }

TEST(VarlenWindowHud, TheScoreboardKeyFreesAndRecapturesTheRealPointer) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display (CTest runs this suite under xvfb-run)";
  hud_test::HudRig t;
  auto loop = torvu::make_sdl_event_loop();
  ASSERT_TRUE(loop) << loop.error();
  torvu::Window* window = nullptr;
  std::string failure;
  std::vector<PointerState> seen;
  int turn = 0;
  auto handler = [&](const torvu::Event&, torvu::ActiveEventLoop& active) {
    active.set_poll();
    if (window == nullptr) {
      window = app_test::open_engine_window(active, t.e, {640, 360}, "VarLen scoreboard", failure);
      if (window == nullptr) return;
      // Captured as play leaves it.
      if (auto grabbed = window->set_cursor_grab(torvu::CursorGrabMode::Locked); !grabbed) failure = grabbed.error();
      window->set_cursor_visible(false);
      t.game.controls.cursor_grabbed = true;
      return;
    }
    switch (turn++) {
      case 0:
        seen.push_back(sdl_pointer());
        t.game.controls.tab_held = true;
        t.step();
        seen.push_back(sdl_pointer());
        return;
      case 1:
        t.game.controls.tab_held = false;
        t.step();
        seen.push_back(sdl_pointer());
        return;
      default:
        return active.exit();
    }
  };
  ASSERT_TRUE((*loop)->run(handler));
  ASSERT_EQ(failure, "");
  EXPECT_EQ(seen, (std::vector<PointerState>{{true, false}, {false, true}, {true, false}}));
  EXPECT_FALSE(t.game.controls.tab_cursor_unlocked);
}

}  // namespace
}  // namespace varlen::client
