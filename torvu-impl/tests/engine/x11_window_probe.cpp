/*
 * Asks the X server about a window over a short-lived connection of its own. Each probe opens the
 * default display, swaps Xlib's process-wide error handler for a silent one, makes one request,
 * restores the handler and closes the display. An empty result stands for no server, a failed
 * request or a build without the Xlib header.
 */
#include "engine/x11_window_probe.hpp"

#if __has_include(<X11/Xlib.h>)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#define TORVU_TEST_XLIB 1
#endif

namespace torvu::engine_testing {

#if defined(TORVU_TEST_XLIB)
namespace {
// Xlib's own handler ends the process on an error; a window that is gone is an answer here.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
}  // namespace

std::optional<glm::uvec2> x_server_window_size(u64 window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  XWindowAttributes attributes{};
  XSync(display, False);
  const auto previous = XSetErrorHandler(ignore_x_error);
  const Status got = XGetWindowAttributes(display, static_cast<::Window>(window), &attributes);
  // Waits until the server has answered, so an error raised by the request reaches the silent
  // handler before the previous one returns.
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  if (got == 0) return std::nullopt;
  return glm::uvec2(static_cast<u32>(attributes.width), static_cast<u32>(attributes.height));
}

std::optional<u32> x_server_window_pixel(u64 window, glm::uvec2 at) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return std::nullopt;
  XSync(display, False);
  const auto previous = XSetErrorHandler(ignore_x_error);
  XImage* image = XGetImage(display, static_cast<::Window>(window), static_cast<int>(at.x), static_cast<int>(at.y), 1,
                            1, AllPlanes, ZPixmap);
  XSync(display, False);
  XSetErrorHandler(previous);
  std::optional<u32> pixel;
  if (image != nullptr) {
    // Masks off whatever lies above the low 24 bits.
    pixel = static_cast<u32>(XGetPixel(image, 0, 0) & 0xFFFFFFu);
    XDestroyImage(image);
  }
  XCloseDisplay(display);
  return pixel;
}
#else
std::optional<glm::uvec2> x_server_window_size(u64) { return std::nullopt; }
std::optional<u32> x_server_window_pixel(u64, glm::uvec2) { return std::nullopt; }
#endif

}  // namespace torvu::engine_testing
