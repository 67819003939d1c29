#pragma once

// The window of a test that runs a real SDL loop under the virtual X server: opened on the
// loop's first turn and handed to the engine, as the client's start does.
#include <string>

#include "app/game_fixture.hpp"
#include "torvu-impl/window/sdl_shell.hpp"

namespace varlen::client::app_test {

// The new window, or null when SDL refused one: the reason goes to `failure` and the loop is
// asked to end.
inline torvu::Window* open_engine_window(torvu::ActiveEventLoop& active, HeadlessEngine& e, glm::uvec2 size,
                                         std::string title, std::string& failure) {
  torvu::WindowAttributes attributes;
  attributes.inner_size = size;
  attributes.title = std::move(title);
  auto made = active.create_window(attributes, torvu::GlContextRequest{torvu::VSyncMode::Off, {}, false});
  if (!made) {
    failure = made.error();
    active.exit();
    return nullptr;
  }
  torvu::Window* window = made->get();
  e.engine.graphics_context.set(torvu::InitializedGraphicsContext{std::move(*made), nullptr, {}});
  return window;
}

}  // namespace varlen::client::app_test
