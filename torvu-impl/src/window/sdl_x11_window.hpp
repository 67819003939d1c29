#pragma once

// The X11 id of an SDL window, asked in a unit of its own: SDL's window-manager header brings
// Xlib, whose macros (None, Status, Bool) must not meet the rest of the shell.
#include <optional>

#include "torvu-core/types.hpp"

struct SDL_Window;

namespace torvu {

// None when the window is not an X11 window or SDL cannot tell.
std::optional<u64> sdl_x11_window_id(SDL_Window* window);

}  // namespace torvu
