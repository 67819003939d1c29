#pragma once

// A client of the X server a test runs under: finds a window by its title and owning process,
// reads its size and pixels, and asks it to close the way a window manager does. Xlib's headers
// stay in its source.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-core/types.hpp"

namespace varlen::client::app_test {

class X11Client {
 public:
  using WindowId = unsigned long;
  X11Client();
  ~X11Client();
  X11Client(const X11Client&) = delete;
  X11Client& operator=(const X11Client&) = delete;
  explicit operator bool() const { return display_ != nullptr; }

  // The window of that title whose _NET_WM_PID is `pid`: tests running side by side on one
  // display each open a window of the same title.
  std::optional<WindowId> find(std::string_view title, long pid, double seconds);
  glm::uvec2 size(WindowId window);
  // Mapped, and so drawn on the screen over what lies below it.
  bool viewable(WindowId window);
  // Sizes the window the way a window manager or its user would.
  void resize(WindowId window, glm::uvec2 size);
  // WM_PROTOCOLS / WM_DELETE_WINDOW.
  void request_close(WindowId window);
  // Gives the window the keyboard focus, then presses and releases the key of that X key name
  // ("Down", "Return") the way a keyboard would reach it.
  void tap_key(WindowId window, const char* key_name);
  // Gives the window the keyboard focus and presses or releases that key, without waiting.
  void send_key(WindowId window, const char* key_name, bool pressed);
  // Puts a key the keyboard lacks (a dead key, "dead_acute") on a free key code of the server;
  // false when none is free. The server's keys are as they were once this client goes.
  bool add_key(const char* key_name);
  // RGBA, top row first.
  std::vector<torvu::u8> capture(WindowId window, glm::uvec2 size);
  // The CLIPBOARD selection as UTF-8 text, asked of its owner the way a pasting program asks;
  // none when nobody answers in time.
  std::optional<std::string> clipboard_text(double seconds);

 private:
  std::optional<WindowId> search(WindowId at, std::string_view title, long pid);
  bool owned_by(WindowId window, long pid);
  unsigned keycode(const char* key_name);
  void* display_;
  std::vector<std::pair<unsigned long, unsigned>> added_keys_;  // key symbol, key code
};

bool write_png(const std::filesystem::path& path, const std::vector<torvu::u8>& rgba, glm::uvec2 size);

}  // namespace varlen::client::app_test
