/*
 * Runs a test's step inside a real SDL event loop. The first event opens the window, and each
 * later one goes to the game, then the deadline check, the window lookup and last the step.
 */
#include "tick/game/window_game.hpp"

#include <unistd.h>

#include "app/sdl_window_support.hpp"
#include "torvu-impl/window/sdl_shell.hpp"

namespace varlen::client::tick_test {

WindowGame::WindowGame(std::string title, glm::uvec2 size, bool connected)
    : t(connected), title_(std::move(title)), size_(size) {
  t.ensure_user_interface();
  if (connected) t.update(0ns);
}

// Needs `id`, which run fills before it first calls the step.
void WindowGame::tap(const char* key) {
  x.send_key(*id, key, true);
  x.send_key(*id, key, false);
}

std::string WindowGame::run(std::chrono::seconds limit, const std::function<bool()>& step,
                            const std::function<std::string()>& stuck) {
  if (!x) return "no X server";
  auto loop = torvu::make_sdl_event_loop();
  if (!loop) return loop.error();
  std::string failure;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  auto handler = [&](const torvu::Event& event, torvu::ActiveEventLoop& active) {
    // Polling keeps the loop turning without input, so the step and the deadline still get their
    // turns.
    active.set_poll();
    if (window == nullptr) {
      window = app_test::open_engine_window(active, t.e, size_, title_, failure);
      return;
    }
    {
      auto context = t.e.context();
      t.game.on_os_event(event, context);
    }
    // Measured on the real clock, since the game's stands still unless moved. It comes before the
    // step, so a step that would finish past the limit still fails.
    if (std::chrono::steady_clock::now() > deadline) {
      failure = stuck();
      return active.exit();
    }
    if (!id) {
      id = x.find(title_, ::getpid(), 10.0);
      if (!id) {
        failure = "the window is not on the X server";
        return active.exit();
      }
    }
    if (step()) active.exit();
  };
  if (auto ran = (*loop)->run(handler); !ran) failure = ran.error();
  return failure;
}

}  // namespace varlen::client::tick_test
