#pragma once

// The engine's window shell: a window with its GL context, the event loop that owns the main
// thread, and the clipboard. The engine and the game see only these interfaces; the SDL
// implementation lives in sdl_shell.hpp and keeps SDL's headers to its own source file.
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>

#include "torvu-core/function_ref.hpp"
#include "torvu-impl/window/event.hpp"

namespace torvu {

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
  bool active = true;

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
  // The shell delivers one redraw-requested event for the window at its next opportunity.
  virtual void request_redraw() = 0;
  // Called right before the frame is presented; shells that need nothing do nothing.
  virtual void pre_present_notify() {}
  virtual void swap_buffers() = 0;
  virtual GlProcAddressLoader gl_proc_address_loader() const = 0;
  // The GL version the context got, as "major.minor" with " ES" for an embedded profile.
  virtual std::string gl_context_version() const = 0;
};

// The event loop while it runs: what an event handler may ask of it.
class ActiveEventLoop {
 public:
  virtual ~ActiveEventLoop() = default;

  // Run again at once after the current event instead of sleeping until the next one.
  virtual void set_poll() = 0;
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
