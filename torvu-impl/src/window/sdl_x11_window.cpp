#include "window/sdl_x11_window.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

namespace torvu {

std::optional<u64> sdl_x11_window_id(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return std::nullopt;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return static_cast<u64>(info.info.x11.window);
#endif
  return std::nullopt;
}

}  // namespace torvu
