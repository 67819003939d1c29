#pragma once

// The engine's window shell: a window with its GL context, the event loop that owns the main
// thread, and the clipboard. The engine and the game see only these interfaces; the SDL
// implementation lives in sdl_shell.hpp and keeps SDL's headers to its own source file.
#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/vec2.hpp>

#include "torvu-core/function_ref.hpp"
#include "torvu-impl/window/event.hpp"

namespace torvu {

// One mode a monitor can be switched to for exclusive fullscreen.
struct VideoMode {
  glm::uvec2 size{0};  // physical pixels
  u32 refresh_rate_millihertz = 0;
  u16 bit_depth = 0;
  u32 monitor = 0;  // the monitor's position in the shell's list
  // Opaque to callers: what the shell needs to find the mode again.
  u64 native = 0;

  friend bool operator==(const VideoMode&, const VideoMode&) = default;
};

// A monitor as the shell reports it, read when asked: the shell's monitor list is walked afresh
// each time, so a handle names the monitor by its position and keeps what was read then.
struct MonitorHandle {
  u32 index = 0;                    // position in the shell's monitor list
  std::optional<std::string> name;  // none when the shell reports no name
  std::optional<glm::uvec2> size;   // the current mode's size, physical pixels
  std::optional<glm::ivec2> position;
  std::optional<u32> refresh_rate_millihertz;  // of the current mode
  std::vector<VideoMode> video_modes;          // in the shell's order

  friend bool operator==(const MonitorHandle&, const MonitorHandle&) = default;
};

// A fullscreen request: exclusive with one video mode, or borderless covering a monitor (none:
// the monitor the window is on).
struct Fullscreen {
  struct Exclusive {
    VideoMode mode;
    friend bool operator==(const Exclusive&, const Exclusive&) = default;
  };
  struct Borderless {
    std::optional<MonitorHandle> monitor;
    friend bool operator==(const Borderless&, const Borderless&) = default;
  };
  std::variant<Exclusive, Borderless> value;

  friend bool operator==(const Fullscreen&, const Fullscreen&) = default;
};

// The X11 window type a window announces to the window manager (_NET_WM_WINDOW_TYPE).
enum class X11WindowType : u8 { Normal, Utility };

enum class CursorGrabMode : u8 {
  None,
  // The pointer cannot leave the window.
  Confined,
  // The pointer stays where it is and only relative motion is reported.
  Locked,
};

// What a window is made with, and what is kept to make an equal one again after a suspend.
struct WindowAttributes {
  std::optional<glm::uvec2> inner_size;  // physical pixels; none: the shell's default
  std::optional<glm::uvec2> min_inner_size;
  std::optional<glm::uvec2> max_inner_size;
  std::optional<glm::ivec2> position;  // outer position; none: the shell places it
  bool resizable = true;
  std::string title = "torvu window";
  bool maximized = false;
  bool visible = true;
  bool transparent = false;
  bool decorations = true;
  std::optional<glm::uvec2> resize_increments;
  // Whether the window asks for the input focus when it is shown.
  bool active = true;
  std::optional<Fullscreen> fullscreen;
  X11WindowType x11_window_type = X11WindowType::Normal;

  friend bool operator==(const WindowAttributes&, const WindowAttributes&) = default;
};

enum class VSyncMode : u8 { Off = 0, On = 1, Adaptive = 2 };

// The GL context a window is created with. A request the driver cannot meet (a sample count it
// does not offer, a refused swap interval) is lowered with a warning rather than refused.
struct GlContextRequest {
  VSyncMode vsync = VSyncMode::On;
  std::optional<u8> msaa_sample_count;
  bool debug = false;
};

// Looks a GL entry point up by name in the window's context; null when it is missing.
using GlProcAddressLoader = void* (*)(const char* name);

class Window {
 public:
  virtual ~Window() = default;

  virtual glm::uvec2 inner_size() const = 0;
  virtual std::optional<glm::ivec2> outer_position() const = 0;
  virtual std::string title() const = 0;
  virtual bool is_resizable() const = 0;
  virtual bool is_maximized() const = 0;
  virtual bool is_decorated() const = 0;
  // None when the window cannot tell.
  virtual std::optional<bool> is_visible() const = 0;
  virtual std::optional<glm::uvec2> resize_increments() const { return std::nullopt; }

  // Asks for a new inner size; a resized event follows when the system grants it.
  virtual void request_inner_size(glm::uvec2 size) { (void)size; }
  // Leaves the maximised state, back to the window's own size.
  virtual void unmaximize() {}
  // The shell delivers one redraw-requested event for the window at its next opportunity.
  virtual void request_redraw() = 0;
  // Called right before the frame is presented; shells that need nothing do nothing.
  virtual void pre_present_notify() {}
  virtual void swap_buffers() = 0;
  virtual GlProcAddressLoader gl_proc_address_loader() const = 0;
  // The GL version the context got, as "major.minor" with " ES" for an embedded profile.
  virtual std::string gl_context_version() const = 0;
  // Sets the swap interval of the window's context: 0 does not wait, 1 waits for a vertical
  // blank, -1 waits unless the frame is late. The driver's refusal comes back as its text.
  virtual std::expected<void, std::string> set_swap_interval(i32 interval) {
    (void)interval;
    return std::unexpected(std::string(kNotSupported));
  }

  // ---- Pointer, fullscreen and monitors. A shell that cannot do one of these says so: the
  // requests fail with "not supported", the queries answer nothing.
  virtual std::expected<void, std::string> set_cursor_grab(CursorGrabMode mode) {
    (void)mode;
    return std::unexpected(std::string(kNotSupported));
  }
  virtual void set_cursor_visible(bool visible) { (void)visible; }
  // Moves the pointer to a position inside the window, in physical pixels.
  virtual std::expected<void, std::string> set_cursor_position(glm::dvec2 position) {
    (void)position;
    return std::unexpected(std::string(kNotSupported));
  }
  virtual void set_fullscreen(std::optional<Fullscreen> fullscreen) { (void)fullscreen; }
  virtual std::optional<Fullscreen> fullscreen() const { return std::nullopt; }
  // In the shell's order; the same order `MonitorHandle::index` and `VideoMode::monitor` count in.
  virtual std::vector<MonitorHandle> available_monitors() const { return {}; }
  virtual std::optional<MonitorHandle> current_monitor() const { return std::nullopt; }
  virtual std::optional<MonitorHandle> primary_monitor() const { return std::nullopt; }
  // The native window id of an X11 window; none for a window of another system (Wayland).
  virtual std::optional<u64> x11_window_id() const { return std::nullopt; }

  static constexpr std::string_view kNotSupported = "not supported";
};

// The event loop while it runs: what an event handler may ask of it.
class ActiveEventLoop {
 public:
  virtual ~ActiveEventLoop() = default;

  // Run again at once after the current event instead of sleeping until the next one.
  virtual void set_poll() = 0;
  // Run again after the next event or `timeout`, whichever comes first; the next `set_poll`
  // cancels it. A loop that cannot wait polls.
  virtual void set_wait(std::chrono::nanoseconds timeout) {
    (void)timeout;
    set_poll();
  }
  // Ends the loop after the current event.
  virtual void exit() = 0;
  virtual bool exiting() const = 0;
  virtual std::expected<std::unique_ptr<Window>, std::string> create_window(const WindowAttributes& attributes,
                                                                            const GlContextRequest& context) = 0;
  virtual std::optional<std::string> clipboard_text() const { return std::nullopt; }
  virtual void set_clipboard_text(std::string_view) {}
};

using EventHandler = FunctionRef<void(const Event&, ActiveEventLoop&)>;

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Delivers events to `handler` until it asks to exit; an error when the loop itself fails.
  virtual std::expected<void, std::string> run(EventHandler handler) = 0;
};

}  // namespace torvu
