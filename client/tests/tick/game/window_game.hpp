#pragma once

// A playing client's record on a real SDL window under the virtual X server: the window opens on
// the loop's first turn and is handed to the engine, as the client's start does, and every later
// event the loop hands out goes to the game's event hook before the test's step sees it.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "app/x11_client.hpp"
#include "tick/game/tick_support.hpp"

namespace varlen::client::tick_test {

class WindowGame {
 public:
  // A client with its user interface; a connected one (to `t.server`) has had one update.
  explicit WindowGame(std::string title, glm::uvec2 size = {640, 360}, bool connected = true);

  TickGame t;
  app_test::X11Client x;
  torvu::Window* window = nullptr;
  // The window on the X server, found on the turn after it opened.
  std::optional<app_test::X11Client::WindowId> id;

  // Presses and releases a key of that X key name on the window, without waiting.
  void tap(const char* key);

  // Turns the loop until `step` returns true. Ends early with a failure when SDL or the X server
  // fails, or, once `limit` has passed, with what `stuck` says. Returns the failure, "" if none.
  std::string run(std::chrono::seconds limit, const std::function<bool()>& step,
                  const std::function<std::string()>& stuck);

 private:
  std::string title_;
  glm::uvec2 size_;
};

}  // namespace varlen::client::tick_test
