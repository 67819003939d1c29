#pragma once

// What the shell asks of X11 itself, in a unit of its own: SDL's window-manager header brings
// Xlib, whose macros (None, Status, Bool) must not meet the rest of the shell.
#include <optional>

#include <glm/vec2.hpp>

#include "torvu-core/types.hpp"

struct SDL_Window;
struct SDL_SysWMmsg;

namespace torvu {

// None when the window is not an X11 window or SDL cannot tell.
std::optional<u64> sdl_x11_window_id(SDL_Window* window);

// The window's place and size as the X server has them; the size is that of what GL draws into.
// SDL keeps a size of its own, which a fullscreen request that no window manager carried out
// leaves at the monitor's size. None for a window of another system.
struct X11Geometry {
  glm::ivec2 position{0};  // in its parent, the root window when no window manager reparents it
  glm::uvec2 size{0};
};
std::optional<X11Geometry> sdl_x11_window_geometry(SDL_Window* window);

// An X11 window on a screen where no window manager runs (none names itself on the root
// window): nobody carries out its fullscreen requests but the shell. False for a window of
// another system.
bool sdl_x11_unmanaged(SDL_Window* window);

// Moves and sizes the window on the X server at once, as only a window manager would otherwise;
// false for a window of another system.
bool sdl_x11_place(SDL_Window* window, glm::ivec2 position, glm::uvec2 size);

// The X window whose size, position or mapping an SDL_SYSWMEVENT reports; none for any other
// message.
std::optional<u64> sdl_x11_reconfigured_window(const SDL_SysWMmsg* message);

}  // namespace torvu
