#include "window/sdl_x11_window.hpp"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(TORVU_WINDOW_XLIB)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace torvu {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
bool x11_info(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11;
}
#endif

}  // namespace

std::optional<u64> sdl_x11_window_id(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  if (x11_info(window, info)) return static_cast<u64>(info.info.x11.window);
#else
  (void)window;
#endif
  return std::nullopt;
}

#if defined(SDL_VIDEO_DRIVER_X11) && defined(TORVU_WINDOW_XLIB)

std::optional<X11Geometry> sdl_x11_window_geometry(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return std::nullopt;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) == 0)
    return std::nullopt;
  return X11Geometry{glm::ivec2(attributes.x, attributes.y),
                     glm::uvec2(static_cast<u32>(attributes.width), static_cast<u32>(attributes.height))};
}

bool sdl_x11_unmanaged(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!x11_info(window, info)) return false;
  Display* display = info.info.x11.display;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  // The root names a child window of the manager's, which names itself the same way; a stale
  // property left by a manager that has gone names a window that no longer has it.
  const auto named = [&](::Window on) -> std::optional<::Window> {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status =
        XGetWindowProperty(display, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
    std::optional<::Window> result;
    if (status == Success && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
      result = *reinterpret_cast<::Window*>(data);
    if (data != nullptr) XFree(data);
    return result;
  };
  const std::optional<::Window> child = named(DefaultRootWindow(display));
  if (!child) return true;
  // Asking a window that is gone raises BadWindow, which Xlib's default handler turns into an
  // exit: the answer is taken under a handler that only notes it.
  static bool failed = false;
  failed = false;
  XSync(display, False);
  const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) {
    failed = true;
    return 0;
  });
  const std::optional<::Window> self = named(*child);
  XSync(display, False);
  XSetErrorHandler(previous);
  return failed || self != child;
}

bool sdl_x11_place(SDL_Window* window, glm::ivec2 position, glm::uvec2 size) {
  SDL_SysWMinfo info;
  if (!x11_info(window, info) || size.x == 0 || size.y == 0) return false;
  XMoveResizeWindow(info.info.x11.display, info.info.x11.window, position.x, position.y, size.x, size.y);
  // Done before the caller reads the size back.
  XSync(info.info.x11.display, False);
  return true;
}

std::optional<u64> sdl_x11_reconfigured_window(const SDL_SysWMmsg* message) {
  if (message == nullptr || message->subsystem != SDL_SYSWM_X11) return std::nullopt;
  const XEvent& event = message->msg.x11.event;
  switch (event.type) {
    case ConfigureNotify:
      return static_cast<u64>(event.xconfigure.window);
    case MapNotify:
      return static_cast<u64>(event.xmap.window);
    default:
      return std::nullopt;
  }
}

#else

std::optional<X11Geometry> sdl_x11_window_geometry(SDL_Window*) { return std::nullopt; }
bool sdl_x11_unmanaged(SDL_Window*) { return false; }
bool sdl_x11_place(SDL_Window*, glm::ivec2, glm::uvec2) { return false; }
std::optional<u64> sdl_x11_reconfigured_window(const SDL_SysWMmsg*) { return std::nullopt; }

#endif

}  // namespace torvu
