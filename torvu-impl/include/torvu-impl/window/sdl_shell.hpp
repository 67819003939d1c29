#pragma once

// The window shell on SDL2: X11 or Wayland windows with a GL 3.3 core context (GL ES 3.0 when
// the driver offers no core profile), keyboard, mouse, touch and the clipboard. SDL's headers
// stay in this layer's source file.
#include <expected>
#include <memory>
#include <string>

#include "torvu-impl/window/sdl_clipboard.hpp"
#include "torvu-impl/window/window.hpp"

namespace torvu {

// Initialises SDL's video and event parts; fails when no display can be reached.
std::expected<std::unique_ptr<EventLoop>, std::string> make_sdl_event_loop();

// Asks the running SDL loop to deliver `Suspended` or `Resumed` as if the system had sent it
// (platforms without such notifications, and tests, use this). Safe from any thread.
enum class ShellRequest : u8 { Suspend, Resume };
void post_sdl_shell_request(ShellRequest request);

}  // namespace torvu
