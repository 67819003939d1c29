/*
 * Implements the window shell's event loop and windows on SDL2 with an OpenGL context.
 * `SdlEventLoop::run` collects SDL events into a batch, `deliver` translates each for the
 * application's handler, and size changes, `AboutToWait` and redraws follow in that order at the
 * end of each turn. Windows mostly set flags, `size_check_due` and `redraw_requested`, which the
 * loop acts on later. Each window is owned by whoever asked for it while the loop keeps a plain
 * pointer, so both destructors take care to unhook the other. The free functions at the end start
 * the loop, post suspend and resume requests into SDL's queue and reach the clipboard without a
 * loop object.
 */
#include "torvu-impl/window/sdl_shell.hpp"

#include "window/sdl_x11_window.hpp"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>

#include "torvu-core/loaded_modules.hpp"
#include "torvu-core/log.hpp"

namespace torvu {

namespace {

// SDL hands out a new event type at each registration, so it is registered once and kept: the
// sender and the receiver of shell requests must agree on the number.
Uint32 sdl_shell_user_event_type() {
  static const Uint32 type = SDL_RegisterEvents(1);
  return type;
}

// Scancodes name a key's place, not its letter: the key that types A on a French keyboard comes
// out as `KeyQ`. A key without a counterpart gives nullopt, and `deliver` then passes on the raw
// scancode.
std::optional<KeyCode> sdl_key_code(SDL_Scancode code) {
  // The ranges are mapped by offset, so `KeyCode` must list these keys consecutively in SDL's
  // order: D is three after `SDL_SCANCODE_A` and becomes the code three after `KeyA`.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    return static_cast<KeyCode>(static_cast<u16>(KeyCode::KeyA) + (code - SDL_SCANCODE_A));
  }
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9) {
    return static_cast<KeyCode>(static_cast<u16>(KeyCode::Digit1) + (code - SDL_SCANCODE_1));
  }
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
    return static_cast<KeyCode>(static_cast<u16>(KeyCode::F1) + (code - SDL_SCANCODE_F1));
  }
  // F13 to F24 do not follow F12 in SDL's numbering, so they need a range of their own.
  if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24) {
    return static_cast<KeyCode>(static_cast<u16>(KeyCode::F13) + (code - SDL_SCANCODE_F13));
  }
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) {
    return static_cast<KeyCode>(static_cast<u16>(KeyCode::Numpad1) + (code - SDL_SCANCODE_KP_1));
  }
  switch (code) {
    // SDL puts 0 after 9, on the main row and on the keypad alike, so neither zero fits the ranges
    // above.
    case SDL_SCANCODE_0: return KeyCode::Digit0;
    case SDL_SCANCODE_KP_0: return KeyCode::Numpad0;
    case SDL_SCANCODE_RETURN: return KeyCode::Enter;
    case SDL_SCANCODE_ESCAPE: return KeyCode::Escape;
    case SDL_SCANCODE_BACKSPACE: return KeyCode::Backspace;
    case SDL_SCANCODE_TAB: return KeyCode::Tab;
    case SDL_SCANCODE_SPACE: return KeyCode::Space;
    case SDL_SCANCODE_MINUS: return KeyCode::Minus;
    case SDL_SCANCODE_EQUALS: return KeyCode::Equal;
    case SDL_SCANCODE_LEFTBRACKET: return KeyCode::BracketLeft;
    case SDL_SCANCODE_RIGHTBRACKET: return KeyCode::BracketRight;
    case SDL_SCANCODE_BACKSLASH: return KeyCode::Backslash;
    case SDL_SCANCODE_SEMICOLON: return KeyCode::Semicolon;
    case SDL_SCANCODE_APOSTROPHE: return KeyCode::Quote;
    case SDL_SCANCODE_GRAVE: return KeyCode::Backquote;
    case SDL_SCANCODE_COMMA: return KeyCode::Comma;
    case SDL_SCANCODE_PERIOD: return KeyCode::Period;
    case SDL_SCANCODE_SLASH: return KeyCode::Slash;
    case SDL_SCANCODE_CAPSLOCK: return KeyCode::CapsLock;
    case SDL_SCANCODE_PRINTSCREEN: return KeyCode::PrintScreen;
    case SDL_SCANCODE_SCROLLLOCK: return KeyCode::ScrollLock;
    case SDL_SCANCODE_PAUSE: return KeyCode::Pause;
    case SDL_SCANCODE_INSERT: return KeyCode::Insert;
    case SDL_SCANCODE_HOME: return KeyCode::Home;
    case SDL_SCANCODE_PAGEUP: return KeyCode::PageUp;
    case SDL_SCANCODE_DELETE: return KeyCode::Delete;
    case SDL_SCANCODE_END: return KeyCode::End;
    case SDL_SCANCODE_PAGEDOWN: return KeyCode::PageDown;
    case SDL_SCANCODE_RIGHT: return KeyCode::ArrowRight;
    case SDL_SCANCODE_LEFT: return KeyCode::ArrowLeft;
    case SDL_SCANCODE_DOWN: return KeyCode::ArrowDown;
    case SDL_SCANCODE_UP: return KeyCode::ArrowUp;
    case SDL_SCANCODE_NUMLOCKCLEAR: return KeyCode::NumLock;
    case SDL_SCANCODE_KP_DIVIDE: return KeyCode::NumpadDivide;
    case SDL_SCANCODE_KP_MULTIPLY: return KeyCode::NumpadMultiply;
    case SDL_SCANCODE_KP_MINUS: return KeyCode::NumpadSubtract;
    case SDL_SCANCODE_KP_PLUS: return KeyCode::NumpadAdd;
    case SDL_SCANCODE_KP_ENTER: return KeyCode::NumpadEnter;
    case SDL_SCANCODE_KP_PERIOD: return KeyCode::NumpadDecimal;
    case SDL_SCANCODE_KP_EQUALS: return KeyCode::NumpadEqual;
    case SDL_SCANCODE_NONUSBACKSLASH: return KeyCode::IntlBackslash;
    case SDL_SCANCODE_APPLICATION: return KeyCode::ContextMenu;
    case SDL_SCANCODE_LCTRL: return KeyCode::ControlLeft;
    case SDL_SCANCODE_LSHIFT: return KeyCode::ShiftLeft;
    case SDL_SCANCODE_LALT: return KeyCode::AltLeft;
    case SDL_SCANCODE_LGUI: return KeyCode::SuperLeft;
    case SDL_SCANCODE_RCTRL: return KeyCode::ControlRight;
    case SDL_SCANCODE_RSHIFT: return KeyCode::ShiftRight;
    case SDL_SCANCODE_RALT: return KeyCode::AltRight;
    case SDL_SCANCODE_RGUI: return KeyCode::SuperRight;
    case SDL_SCANCODE_AUDIONEXT: return KeyCode::MediaTrackNext;
    case SDL_SCANCODE_AUDIOPREV: return KeyCode::MediaTrackPrevious;
    case SDL_SCANCODE_AUDIOSTOP: return KeyCode::MediaStop;
    case SDL_SCANCODE_AUDIOPLAY: return KeyCode::MediaPlayPause;
    case SDL_SCANCODE_AUDIOMUTE: return KeyCode::AudioVolumeMute;
    case SDL_SCANCODE_VOLUMEUP: return KeyCode::AudioVolumeUp;
    case SDL_SCANCODE_VOLUMEDOWN: return KeyCode::AudioVolumeDown;
    case SDL_SCANCODE_HELP: return KeyCode::Help;
    case SDL_SCANCODE_COPY: return KeyCode::Copy;
    case SDL_SCANCODE_CUT: return KeyCode::Cut;
    case SDL_SCANCODE_PASTE: return KeyCode::Paste;
    case SDL_SCANCODE_UNDO: return KeyCode::Undo;
    case SDL_SCANCODE_FIND: return KeyCode::Find;
    default: return std::nullopt;
  }
}

// Buttons beyond the five named ones keep their SDL number: button 8 becomes `Other` with 8. Every
// path returns a value.
std::optional<MouseButton> sdl_mouse_button(Uint8 button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return MouseButton{MouseButton::Kind::Left, 0};
    case SDL_BUTTON_RIGHT: return MouseButton{MouseButton::Kind::Right, 0};
    case SDL_BUTTON_MIDDLE: return MouseButton{MouseButton::Kind::Middle, 0};
    case SDL_BUTTON_X1: return MouseButton{MouseButton::Kind::Back, 0};
    case SDL_BUTTON_X2: return MouseButton{MouseButton::Kind::Forward, 0};
    default: return MouseButton{MouseButton::Kind::Other, button};
  }
}

// SDL reports whole hertz; the shell's interface counts millihertz.
u32 sdl_millihertz(int hertz) { return hertz > 0 ? static_cast<u32>(hertz) * 1000u : 0u; }

// A snapshot of one display. Each query may fail on its own, and then the fields it would have
// filled keep their defaults.
MonitorHandle sdl_monitor(int index) {
  MonitorHandle monitor;
  monitor.index = static_cast<u32>(index);
  if (const char* name = SDL_GetDisplayName(index); name != nullptr && name[0] != '\0') monitor.name = name;
  SDL_DisplayMode current{};
  if (SDL_GetCurrentDisplayMode(index, &current) == 0) {
    monitor.size = glm::uvec2(static_cast<u32>(std::max(current.w, 0)), static_cast<u32>(std::max(current.h, 0)));
    // SDL gives 0 for a rate it does not know; the field is then left alone rather than set to
    // zero.
    if (current.refresh_rate > 0) monitor.refresh_rate_millihertz = sdl_millihertz(current.refresh_rate);
  }
  SDL_Rect bounds{};
  if (SDL_GetDisplayBounds(index, &bounds) == 0) monitor.position = glm::ivec2(bounds.x, bounds.y);
  // Some X servers list modes whose pixel format SDL cannot name; such a mode runs at the
  // desktop's depth, which comes from the screen's visual.
  SDL_DisplayMode desktop{};
  const u16 desktop_bits =
      SDL_GetDesktopDisplayMode(index, &desktop) == 0 ? static_cast<u16>(SDL_BITSPERPIXEL(desktop.format)) : 0;
  const int modes = SDL_GetNumDisplayModes(index);
  // A failed count is negative and gives an empty list. The stored `i` is SDL's own mode index,
  // which `set_fullscreen` and `create_window` use to fetch the mode again, so a skipped mode must
  // not shift the later numbers.
  for (int i = 0; i < modes; ++i) {
    SDL_DisplayMode mode{};
    if (SDL_GetDisplayMode(index, i, &mode) != 0) continue;
    const u16 bits = static_cast<u16>(SDL_BITSPERPIXEL(mode.format));
    monitor.video_modes.push_back(VideoMode{
        glm::uvec2(static_cast<u32>(std::max(mode.w, 0)), static_cast<u32>(std::max(mode.h, 0))),
        sdl_millihertz(mode.refresh_rate), bits != 0 ? bits : desktop_bits, static_cast<u32>(index),
        static_cast<u64>(i)});
  }
  return monitor;
}

// A failed display count is negative, and the list then comes back empty.
std::vector<MonitorHandle> sdl_monitors() {
  std::vector<MonitorHandle> monitors;
  const int count = SDL_GetNumVideoDisplays();
  for (int i = 0; i < count; ++i) monitors.push_back(sdl_monitor(i));
  return monitors;
}

// The display a fullscreen request puts the window on; none: where it is.
std::optional<int> sdl_fullscreen_display(const Fullscreen& fullscreen) {
  // An exclusive request always names a display, through its mode; a borderless one may leave it
  // open.
  if (const auto* exclusive = std::get_if<Fullscreen::Exclusive>(&fullscreen.value))
    return static_cast<int>(exclusive->mode.monitor);
  const auto& borderless = std::get<Fullscreen::Borderless>(fullscreen.value);
  if (borderless.monitor) return static_cast<int>(borderless.monitor->index);
  return std::nullopt;
}

class SdlEventLoop;

// Owns an SDL window and its GL context. The constructor enters the object in its loop's list and
// the destructor takes it out, so the object must stay at one address for its whole life.
class SdlWindow final : public Window {
 public:
  SdlWindow(SdlEventLoop& loop, SDL_Window* window, SDL_GLContext context);
  ~SdlWindow() override;

  // What the loop last read (`refresh_size`), which it also told the handler.
  glm::uvec2 inner_size() const override { return size_; }
  std::optional<glm::ivec2> outer_position() const override {
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    return glm::ivec2(x, y);
  }
  std::string title() const override { return SDL_GetWindowTitle(window_); }
  bool is_resizable() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_RESIZABLE) != 0; }
  bool is_maximized() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) != 0; }
  bool is_decorated() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_BORDERLESS) == 0; }
  std::optional<bool> is_visible() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_SHOWN) != 0; }
  // The new size is not visible at once: `inner_size` keeps the old value until the loop measures
  // the window and sends `Resized`.
  void request_inner_size(glm::uvec2 size) override {
    SDL_SetWindowSize(window_, static_cast<int>(size.x), static_cast<int>(size.y));
    size_check_due = true;
  }
  void unmaximize() override { SDL_RestoreWindow(window_); }
  // Only a flag, so several requests before the loop gets to it lead to one `RedrawRequested`.
  void request_redraw() override { redraw_requested = true; }
  std::optional<u64> x11_window_id() const override { return sdl_x11_window_id(window_); }
  void swap_buffers() override { SDL_GL_SwapWindow(window_); }
  GlProcAddressLoader gl_proc_address_loader() const override { return &SDL_GL_GetProcAddress; }
  // The window's context is the current one on the main thread, where every call comes from.
  std::expected<void, std::string> set_swap_interval(i32 interval) override {
    if (SDL_GL_SetSwapInterval(interval) != 0) return std::unexpected(std::string(SDL_GetError()));
    return {};
  }
  // Gives "3.3" for a core context and "3.0 ES" for the fallback that `create_window` tries
  // second.
  std::string gl_context_version() const override {
    int major = 0;
    int minor = 0;
    int profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, &minor);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    return fmt::format("{}.{}{}", major, minor, profile == SDL_GL_CONTEXT_PROFILE_ES ? " ES" : "");
  }

  std::expected<void, std::string> set_cursor_grab(CursorGrabMode mode) override {
    // Locked uses SDL's relative mode, where the pointer stays put and only the motion deltas
    // carry meaning. The plain grab is released first, so the two are not left on together.
    if (mode == CursorGrabMode::Locked) {
      SDL_SetWindowMouseGrab(window_, SDL_FALSE);
      if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return std::unexpected(std::string(SDL_GetError()));
      return {};
    }
    // Relative mode ends before the grab is set, whichever of the other modes is asked for.
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_SetWindowMouseGrab(window_, mode == CursorGrabMode::Confined ? SDL_TRUE : SDL_FALSE);
    // Setting the grab returns no result, so it is read back to find out whether it took hold.
    if (mode == CursorGrabMode::Confined && SDL_GetWindowMouseGrab(window_) != SDL_TRUE)
      return std::unexpected(fmt::format("the pointer could not be confined: {}", SDL_GetError()));
    return {};
  }
  void set_cursor_visible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
  std::expected<void, std::string> set_cursor_position(glm::dvec2 position) override {
    // SDL warps in window coordinates, which differ from pixels on high-density displays.
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GL_GetDrawableSize(window_, &pw, &ph);
    // The ratio turns pixels into window units: a window 800 units wide with 1600 pixels has sx =
    // 0.5, so pixel 1000 becomes 500. A drawable without extent uses 1 to avoid dividing by zero.
    const f64 sx = pw > 0 ? static_cast<f64>(w) / pw : 1.0;
    const f64 sy = ph > 0 ? static_cast<f64>(h) / ph : 1.0;
    SDL_WarpMouseInWindow(window_, static_cast<int>(position.x * sx), static_cast<int>(position.y * sy));
    return {};
  }
  // `fullscreen_` is written only after SDL accepts the request; on a refusal the function warns
  // and keeps the earlier record. The size check is asked for up front, so it covers every way
  // out.
  void set_fullscreen(std::optional<Fullscreen> fullscreen) override {
    size_check_due = true;
    if (!fullscreen) {
      // SDL must leave fullscreen before `place_where_unmanaged` runs, because that function
      // decides from SDL's flags whether to cover the monitor or restore the window.
      SDL_SetWindowFullscreen(window_, 0);
      fullscreen_.reset();
      place_where_unmanaged();
      return;
    }
    if (const std::optional<int> display = sdl_fullscreen_display(*fullscreen);
        display && *display != SDL_GetWindowDisplayIndex(window_)) {
      // SDL takes a window fullscreen on the display it is on: move it there first.
      SDL_SetWindowFullscreen(window_, 0);
      // The macro packs the display number into a position value, so the same expression serves
      // for x and y.
      SDL_SetWindowPosition(window_, static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(*display)),
                            static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(*display)));
    }
    if (const auto* exclusive = std::get_if<Fullscreen::Exclusive>(&fullscreen->value)) {
      SDL_DisplayMode mode{};
      // If the mode can no longer be fetched, the window goes fullscreen with whatever display
      // mode SDL already has for it.
      if (SDL_GetDisplayMode(static_cast<int>(exclusive->mode.monitor), static_cast<int>(exclusive->mode.native),
                             &mode) == 0)
        SDL_SetWindowDisplayMode(window_, &mode);
      if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN) != 0) {
        Log::warn(fmt::format("Exclusive fullscreen was refused: {}", SDL_GetError()));
        return;
      }
    } else if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
      Log::warn(fmt::format("Borderless fullscreen was refused: {}", SDL_GetError()));
      return;
    }
    fullscreen_ = std::move(fullscreen);
    place_where_unmanaged();
  }
  // SDL's flags decide first, so a record left from an earlier request is not reported for a
  // window that is no longer fullscreen.
  std::optional<Fullscreen> fullscreen() const override {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if ((flags & SDL_WINDOW_FULLSCREEN) == 0) return std::nullopt;
    if (fullscreen_) return fullscreen_;
    // The desktop flag contains the plain fullscreen bit, hence the comparison with the whole
    // mask. Without a record, borderless can be described from the current monitor; an exclusive
    // mode cannot, and gives nullopt.
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP)
      return Fullscreen{Fullscreen::Borderless{current_monitor()}};
    return std::nullopt;
  }
  std::vector<MonitorHandle> available_monitors() const override { return sdl_monitors(); }
  std::optional<MonitorHandle> current_monitor() const override {
    const int index = SDL_GetWindowDisplayIndex(window_);
    if (index < 0) return std::nullopt;
    return sdl_monitor(index);
  }
  std::optional<MonitorHandle> primary_monitor() const override {
    if (SDL_GetNumVideoDisplays() < 1) return std::nullopt;
    return sdl_monitor(0);
  }

  Uint32 id() const { return SDL_GetWindowID(window_); }
  // Kept from creation, so `deliver` can match X server messages to windows without asking SDL
  // again.
  std::optional<u64> x11_id() const { return x11_id_; }

  // Reads the size GL draws into: the X server's for an X11 window, whose size SDL can get wrong;
  // true when it changed.
  bool refresh_size() {
    // Cleared before reading; whatever raises it again later leads to another check.
    size_check_due = false;
    glm::uvec2 size(0);
    if (const std::optional<X11Geometry> geometry = sdl_x11_window_geometry(window_)) {
      size = geometry->size;
    } else {
      int w = 0;
      int h = 0;
      SDL_GL_GetDrawableSize(window_, &w, &h);
      size = glm::uvec2(static_cast<u32>(std::max(w, 0)), static_cast<u32>(std::max(h, 0)));
    }
    // Stores the new size and compares it with the one it replaced: going from 800x600 to 1024x768
    // gives true, and a second call with nothing changed gives false.
    return std::exchange(size_, size) != size;
  }

  // Without a window manager nobody carries out a fullscreen request on X11: SDL believes the
  // window covers its monitor while it keeps its old size. The shell then covers the monitor
  // itself, and gives the window its place back when it leaves fullscreen.
  // True when it moved the window.
  bool place_where_unmanaged() {
    if (!sdl_x11_unmanaged(window_)) return false;
    if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
      // Taking the saved place out of `windowed_` means it is restored once; later calls for a
      // windowed window find nothing and leave it where it is.
      if (const std::optional<X11Geometry> windowed = std::exchange(windowed_, std::nullopt))
        return sdl_x11_place(window_, windowed->position, windowed->size);
      return false;
    }
    SDL_Rect bounds{};
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0 || bounds.w <= 0 || bounds.h <= 0) return false;
    // Saved only when nothing is saved yet. Going from one fullscreen monitor to another must keep
    // the windowed place, not record the covering one.
    if (!windowed_) windowed_ = sdl_x11_window_geometry(window_);
    return sdl_x11_place(window_, glm::ivec2(bounds.x, bounds.y),
                         glm::uvec2(static_cast<u32>(bounds.w), static_cast<u32>(bounds.h)));
  }

  // Its loop is going first: the window and its context are destroyed now, while SDL still runs,
  // and the window's own destructor has nothing left to do. What it is asked later goes to SDL
  // as a null window, which SDL refuses.
  void close_before_loop() {
    // The context goes before the window it was made for. The null `loop_` at the end is what
    // tells the destructor that all this has been done.
    SDL_GL_DeleteContext(context_);
    SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    loop_ = nullptr;
  }

  bool redraw_requested = false;
  // Something may have changed the size: the loop reads it at its next turn.
  bool size_check_due = false;
  // What was last asked of `set_fullscreen` (or at creation), while SDL reports it in effect.
  std::optional<Fullscreen> fullscreen_;

 private:
  // Not owned; null once `close_before_loop` has run.
  SdlEventLoop* loop_;
  SDL_Window* window_;
  SDL_GLContext context_;
  std::optional<u64> x11_id_;
  // Zero until `create_window` measures the window for the first time.
  glm::uvec2 size_{0};
  // Where the shell took the window from to cover its monitor itself.
  std::optional<X11Geometry> windowed_;
};

// Both the loop the application runs and the `ActiveEventLoop` its handler receives: `emit` passes
// this same object, so a handler can create windows, choose how to wait or exit from inside an
// event.
class SdlEventLoop final : public EventLoop, public ActiveEventLoop {
 public:
  ~SdlEventLoop() override {
    // A window may outlive its loop (an owner that lets the loop go first): it must not reach
    // back into this loop, nor into the windows SDL frees when its video ends.
    for (SdlWindow* window : std::exchange(windows, {})) window->close_before_loop();
    // Comes after the windows are closed, since their contexts and windows need SDL's video part
    // still running.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  }

  std::expected<void, std::string> run(EventHandler handler) override;

  // The pending timeout is dropped because `run` looks at `wait_` before `poll_`, and would
  // otherwise still sleep.
  void set_poll() override {
    poll_ = true;
    wait_.reset();
  }
  // Holds for one turn: `run` clears it as it uses it. If polling was chosen earlier, the loop
  // goes back to polling afterwards.
  void set_wait(std::chrono::nanoseconds timeout) override { wait_ = timeout; }
  // Takes effect between events: `run` checks the flag after each handler call and leaves the rest
  // of the batch undelivered. Nothing clears it, so a loop that has exited stays that way.
  void exit() override { exiting_ = true; }
  bool exiting() const override { return exiting_; }
  std::expected<std::unique_ptr<Window>, std::string> create_window(const WindowAttributes& attributes,
                                                                    const GlContextRequest& context) override;
  std::optional<std::string> clipboard_text() const override {
    if (!SDL_HasClipboardText()) return std::nullopt;
    // SDL returns memory of its own that has to go back through `SDL_free`, so the text is copied
    // out first.
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
  }
  // A string_view need not end in a zero byte, which SDL's C interface requires; hence the
  // temporary string.
  void set_clipboard_text(std::string_view text) override { SDL_SetClipboardText(std::string(text).c_str()); }

  // Plain pointers in order of creation; the windows add and remove themselves.
  std::vector<SdlWindow*> windows;

 private:
  // `next` is the event that follows in the batch, or null at its end. Setting `consumed_next`
  // tells `run` that it has been used up here and must be skipped.
  void deliver(const SDL_Event& event, const SDL_Event* next, bool& consumed_next, EventHandler handler);
  void emit(Event event, EventHandler handler) { handler(event, *this); }

  bool poll_ = false;
  std::optional<std::chrono::nanoseconds> wait_;
  bool exiting_ = false;
  // The modifier state last told to the handler, kept to notice changes.
  SDL_Keymod modifiers_ = KMOD_NONE;
};

SdlWindow::SdlWindow(SdlEventLoop& loop, SDL_Window* window, SDL_GLContext context)
    : loop_(&loop), window_(window), context_(context), x11_id_(sdl_x11_window_id(window)) {
  loop_->windows.push_back(this);
}

SdlWindow::~SdlWindow() {
  // The loop went first and has already destroyed the window and its context.
  if (loop_ == nullptr) return;
  std::erase(loop_->windows, this);
  SDL_GL_DeleteContext(context_);
  SDL_DestroyWindow(window_);
}

// Builds the window in stages whose order matters: GL attributes before the window, the window
// before its context, and the swap interval, size limits and fullscreen mode after both. A failure
// to get any window and context is returned as an error; lesser refusals are logged or worked
// around.
std::expected<std::unique_ptr<Window>, std::string> SdlEventLoop::create_window(const WindowAttributes& attributes,
                                                                                const GlContextRequest& request) {
  glm::uvec2 size = attributes.inner_size.value_or(glm::uvec2(800, 600));
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
  if (attributes.resizable) flags |= SDL_WINDOW_RESIZABLE;
  flags |= attributes.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  if (attributes.maximized) flags |= SDL_WINDOW_MAXIMIZED;
  if (!attributes.decorations) flags |= SDL_WINDOW_BORDERLESS;
  // On X11 a utility window gets _NET_WM_WINDOW_TYPE_UTILITY.
  if (attributes.x11_window_type == X11WindowType::Utility) flags |= SDL_WINDOW_UTILITY;
  // Without a requested position the system chooses one. A fullscreen request that names a display
  // replaces either value below.
  int x = attributes.position ? attributes.position->x : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  int y = attributes.position ? attributes.position->y : static_cast<int>(SDL_WINDOWPOS_UNDEFINED);
  std::optional<SDL_DisplayMode> exclusive_mode;
  if (attributes.fullscreen) {
    if (const std::optional<int> display = sdl_fullscreen_display(*attributes.fullscreen)) {
      x = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(*display));
      y = x;
    }
    if (const auto* exclusive = std::get_if<Fullscreen::Exclusive>(&attributes.fullscreen->value)) {
      SDL_DisplayMode mode{};
      if (SDL_GetDisplayMode(static_cast<int>(exclusive->mode.monitor), static_cast<int>(exclusive->mode.native),
                             &mode) == 0)
        exclusive_mode = mode;
      // An exclusive window takes the mode's size in place of the requested one. The mode itself
      // can only be attached once the window exists, so it waits in `exclusive_mode`.
      size = exclusive->mode.size;
      flags |= SDL_WINDOW_FULLSCREEN;
    } else {
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
  }
  // Honoured where the platform can show a window without activating it.
  SDL_SetHint(SDL_HINT_WINDOW_NO_ACTIVATION_WHEN_SHOWN, attributes.active ? "0" : "1");

  // GL attributes are global to SDL and outlive a window; without the reset, an earlier window's
  // debug flag would carry over to this one.
  SDL_GL_ResetAttributes();
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
  if (request.debug) SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);
  const auto make_window = [&] {
    return SDL_CreateWindow(attributes.title.c_str(), x, y, static_cast<int>(size.x), static_cast<int>(size.y), flags);
  };
  // Returns a window and a context, or two nulls. The window is made anew for every attempt
  // because its pixel format is settled at creation, so different attributes need a different
  // window.
  const auto try_context = [&](int profile, int major, int minor, bool multisampled) -> std::pair<SDL_Window*, SDL_GLContext> {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    // Only called with `multisampled` set when a sample count was given, which the dereference
    // depends on.
    const int samples = multisampled ? *request.msaa_sample_count : 0;
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 1 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples > 1 ? samples : 0);
    SDL_Window* window = make_window();
    if (window == nullptr) return {nullptr, nullptr};
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (context == nullptr) {
      SDL_DestroyWindow(window);
      return {nullptr, nullptr};
    }
    return {window, context};
  };
  const bool wants_samples = request.msaa_sample_count && *request.msaa_sample_count > 1;
  // Taken before the first context is made, so that the modules a driver brings in show up as new.
  const std::vector<std::string> modules_before = loaded_modules();
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // GL 3.3 core first, GL ES 3.0 second; a sample count the driver does not offer is dropped
  // with a warning rather than failing the window.
  for (const auto& [profile, major, minor] : {std::tuple{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3},
                                             std::tuple{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}}) {
    // Samples are given up before the GL version is: a request for 4 samples tries core 3.3 with
    // 4, core 3.3 without, ES 3.0 with 4 and ES 3.0 without, and stops at the first that works.
    if (wants_samples) std::tie(window, context) = try_context(profile, major, minor, true);
    if (window == nullptr) {
      if (wants_samples) {
        Log::warn(fmt::format("{} samples of multisampling are not available ({}); the window is made without.",
                              *request.msaa_sample_count, SDL_GetError()));
      }
      std::tie(window, context) = try_context(profile, major, minor, false);
    }
    if (window != nullptr) break;
  }
  if (window == nullptr) return std::unexpected(fmt::format("Unable to create a window: {}", SDL_GetError()));
  // The GL driver came with the display's first context, and goes when the loop's end closes the
  // display (SDL's own hold on libGL does not hold the driver): kept, a later loop's window skips
  // its set-up, a part of which Mesa leaks at each unload.
  keep_loaded_since(modules_before);
  // The swap interval set next applies to the current context, so this one must be current first.
  SDL_GL_MakeCurrent(window, context);

  // 0 swaps at once, 1 waits for the display's refresh, and -1 asks for adaptive sync, which swaps
  // late frames immediately.
  const int interval = request.vsync == VSyncMode::Off ? 0 : request.vsync == VSyncMode::On ? 1 : -1;
  // A refused interval (adaptive is often missing) falls back to plain on, then off.
  if (SDL_GL_SetSwapInterval(interval) != 0) {
    if (interval == 0) {
      Log::warn(fmt::format("The swap interval 0 was refused ({}); the driver's own is kept.", SDL_GetError()));
    } else {
      // A refused -1 tries 1 and, if that fails too, 0; a refused 1 goes straight to 0.
      const int fallback = interval == -1 ? 1 : 0;
      Log::warn(fmt::format("The swap interval {} was refused ({}); using {}.", interval, SDL_GetError(), fallback));
      if (SDL_GL_SetSwapInterval(fallback) != 0 && fallback != 0) SDL_GL_SetSwapInterval(0);
    }
  }
  if (attributes.min_inner_size) {
    SDL_SetWindowMinimumSize(window, static_cast<int>(attributes.min_inner_size->x),
                             static_cast<int>(attributes.min_inner_size->y));
  }
  if (attributes.max_inner_size) {
    SDL_SetWindowMaximumSize(window, static_cast<int>(attributes.max_inner_size->x),
                             static_cast<int>(attributes.max_inner_size->y));
  }
  if (exclusive_mode) SDL_SetWindowDisplayMode(window, &*exclusive_mode);
  // A window asked to stay out of sight where the platform shows it all the same goes down to
  // the task bar: it must never lie over another program's window.
  if (!attributes.visible && (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0) SDL_MinimizeWindow(window);
  auto made = std::make_unique<SdlWindow>(*this, window, context);
  // Recorded only if SDL really made the window fullscreen, so `fullscreen_` never starts out with
  // a request that was not carried out.
  if (attributes.fullscreen && (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0) {
    made->fullscreen_ = attributes.fullscreen;
    // Mesa's software driver took the drawable's size before the window covered the monitor and
    // reads it again at a swap: one empty swap now, or the first frame would fill only the old
    // size's corner of the window.
    if (made->place_where_unmanaged()) SDL_GL_SwapWindow(window);
  }
  // Measured before the window is handed over, so `inner_size` is right from the start and no
  // `Resized` is sent for the initial size.
  made->refresh_size();
  return std::unique_ptr<Window>(std::move(made));
}

// Translates one SDL event into the handler's events: none, one or several. It does not measure
// window sizes, only marks the windows that `run` should measure once the batch is done.
void SdlEventLoop::deliver(const SDL_Event& event, const SDL_Event* next, bool& consumed_next, EventHandler handler) {
  const auto window_event = [&](auto value) { emit(make_window_event(std::move(value)), handler); };
  switch (event.type) {
    // SDL also sends this after the close event of the last window, so a handler can get
    // `CloseRequested` twice for one click.
    case SDL_QUIT:
      window_event(window_event::CloseRequested{});
      break;
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        // SDL's own figures can be wrong (see `SdlWindow::refresh_size`): the size is read anew
        // at the end of the loop's turn.
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          break;
        case SDL_WINDOWEVENT_CLOSE: window_event(window_event::CloseRequested{}); break;
        case SDL_WINDOWEVENT_MOVED: window_event(window_event::Moved{{event.window.data1, event.window.data2}}); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: window_event(window_event::Focused{true}); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: window_event(window_event::Focused{false}); break;
        case SDL_WINDOWEVENT_ENTER: window_event(window_event::CursorEntered{}); break;
        case SDL_WINDOWEVENT_LEAVE: window_event(window_event::CursorLeft{}); break;
        case SDL_WINDOWEVENT_EXPOSED:
          for (SdlWindow* window : windows) window->request_redraw();
          break;
        default: break;
      }
      // Any window event marks its window, not just those about size; measuring is harmless, since
      // `Resized` is sent only when the result differs.
      for (SdlWindow* window : windows)
        if (window->id() == event.window.windowID) window->size_check_due = true;
      break;
    case SDL_SYSWMEVENT:
      // Holds a value only for a message that tells of a reconfigured window, so windows without
      // an X11 id never match.
      if (const std::optional<u64> reconfigured = sdl_x11_reconfigured_window(event.syswm.msg)) {
        for (SdlWindow* window : windows)
          if (window->x11_id() == reconfigured) window->size_check_due = true;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const SDL_Keymod modifiers = static_cast<SDL_Keymod>(event.key.keysym.mod);
      const std::optional<KeyCode> code = sdl_key_code(event.key.keysym.scancode);
      window_event::KeyboardInput input;
      input.physical_key = code ? PhysicalKey::named(*code)
                                : PhysicalKey::native(PhysicalKey::Kind::Unidentified,
                                                      static_cast<u32>(event.key.keysym.scancode));
      input.state = event.type == SDL_KEYDOWN ? ElementState::Pressed : ElementState::Released;
      input.repeat = event.key.repeat != 0;
      // SDL reports what a key typed as a separate event right after the key.
      if (event.type == SDL_KEYDOWN && next != nullptr && next->type == SDL_TEXTINPUT) {
        // Pressing A yields a key event and then a text event "a"; they go out as one
        // `KeyboardInput` with its text. The join works only within one batch, which is why `run`
        // empties SDL's queue before delivering.
        input.text = std::string(next->text.text);
        consumed_next = true;
      }
      window_event(std::move(input));
      // Sent after the key, so a handler sees Shift pressed before the modifiers change. The
      // comparison covers all of SDL's bits, lock keys and left or right sides included, so an
      // event can repeat the same four flags.
      if (modifiers != modifiers_) {
        modifiers_ = modifiers;
        window_event(window_event::ModifiersChanged{(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0,
                                                    (modifiers & KMOD_ALT) != 0, (modifiers & KMOD_GUI) != 0});
      }
      break;
    }
    case SDL_TEXTINPUT:
      // Text that did not directly follow a key press, such as that from an input method, arrives
      // on its own.
      window_event(window_event::Ime{event.text.text});
      break;
    case SDL_MOUSEMOTION:
      // One motion gives two events: the position in the window, and the raw delta, which is what
      // counts while the pointer is locked.
      window_event(window_event::CursorMoved{glm::dvec2(event.motion.x, event.motion.y)});
      emit(make_device_event(device_event::MouseMotion{glm::dvec2(event.motion.xrel, event.motion.yrel)}), handler);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const ElementState state = event.type == SDL_MOUSEBUTTONDOWN ? ElementState::Pressed : ElementState::Released;
      emit(make_device_event(device_event::Button{event.button.button, state}), handler);
      if (auto button = sdl_mouse_button(event.button.button)) window_event(window_event::MouseInput{*button, state});
      break;
    }
    case SDL_MOUSEWHEEL:
      // The precise values keep the fractions that touchpads and smooth wheels report.
      window_event(window_event::MouseWheel{glm::vec2(event.wheel.preciseX, event.wheel.preciseY)});
      break;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      const TouchPhase phase = event.type == SDL_FINGERDOWN ? TouchPhase::Started
                               : event.type == SDL_FINGERUP ? TouchPhase::Ended
                                                            : TouchPhase::Moved;
      glm::dvec2 location(event.tfinger.x, event.tfinger.y);
      // SDL gives touches as fractions from 0 to 1; they are scaled by the first window's size, so
      // (0.5, 0.25) on 800x600 becomes (400, 150). With no window the fractions are passed on as
      // they are.
      if (!windows.empty()) location *= glm::dvec2(windows.front()->inner_size());
      window_event(window_event::Touch{phase, location, static_cast<f64>(event.tfinger.pressure),
                                       static_cast<u64>(event.tfinger.fingerId)});
      break;
    }
    case SDL_APP_WILLENTERBACKGROUND: emit(Event{shell_event::Suspended{}}, handler); break;
    case SDL_APP_DIDENTERFOREGROUND: emit(Event{shell_event::Resumed{}}, handler); break;
    case SDL_APP_LOWMEMORY: emit(Event{shell_event::MemoryWarning{}}, handler); break;
    default:
      // The type is assigned at run time, so it cannot be a case label.
      if (event.type == sdl_shell_user_event_type()) {
        if (event.user.code == static_cast<Sint32>(ShellRequest::Suspend)) {
          emit(Event{shell_event::Suspended{}}, handler);
        } else {
          emit(Event{shell_event::Resumed{}}, handler);
        }
      }
      break;
  }
}

// Each turn waits, delivers the batch, reports new sizes, sends `AboutToWait` and then asks for
// redraws. `LoopExiting` comes last, after an exit from any of these steps.
std::expected<void, std::string> SdlEventLoop::run(EventHandler handler) {
  emit(Event{shell_event::NewEvents{}}, handler);
  // Desktop systems never send a first resume: the application starts in the foreground.
  emit(Event{shell_event::Resumed{}}, handler);
  std::vector<SDL_Event> batch;
  while (!exiting_) {
    batch.clear();
    SDL_Event event;
    if (wait_) {
      // Whole milliseconds, rounded up: waking early would only poll until the time is due.
      const auto ms = std::chrono::ceil<std::chrono::milliseconds>(*wait_).count();
      // The handler has to ask for a wait again each turn. No sleep lasts over 100 ms: a request
      // for 2.3 ms sleeps up to 3, one for 5 s only 100, after which `AboutToWait` lets the
      // handler ask anew.
      wait_.reset();
      if (SDL_WaitEventTimeout(&event, static_cast<int>(std::min<i64>(ms, 100))) != 0) batch.push_back(event);
    } else if (!poll_ && SDL_WaitEventTimeout(&event, 100) != 0) {
      batch.push_back(event);
    }
    while (SDL_PollEvent(&event) != 0) batch.push_back(event);
    // A turn that woke up without events skips this but still goes through the steps below.
    if (!batch.empty()) emit(Event{shell_event::NewEvents{}}, handler);
    for (usize i = 0; i < batch.size() && !exiting_; ++i) {
      bool consumed_next = false;
      deliver(batch[i], i + 1 < batch.size() ? &batch[i + 1] : nullptr, consumed_next, handler);
      if (consumed_next) ++i;
    }
    // Indexed rather than iterated, because a handler may create or destroy windows during the
    // call and so change the list.
    for (usize i = 0; i < windows.size() && !exiting_; ++i) {
      if (!windows[i]->size_check_due || !windows[i]->refresh_size()) continue;
      const glm::uvec2 size = windows[i]->inner_size();
      emit(make_window_event(window_event::Resized{size.x, size.y}), handler);
    }
    if (exiting_) break;
    emit(Event{shell_event::AboutToWait{}}, handler);
    // Redraws come after `AboutToWait`, so one requested there is served in the same turn.
    for (usize i = 0; i < windows.size() && !exiting_; ++i) {
      if (!windows[i]->redraw_requested) continue;
      // Cleared before the handler runs, so a redraw requested while drawing survives and is
      // served in the next turn.
      windows[i]->redraw_requested = false;
      emit(make_window_event(window_event::RedrawRequested{}), handler);
    }
  }
  emit(Event{shell_event::LoopExiting{}}, handler);
  return {};
}

}  // namespace

std::expected<std::unique_ptr<EventLoop>, std::string> make_sdl_event_loop() {
  // Keeps SDL from catching interrupt and terminate signals and turning them into quit events. It
  // has to be set before SDL starts, when the handlers would be installed.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return std::unexpected(fmt::format("Unable to start the window shell: {}", SDL_GetError()));
  }
  // Registers the request type before any loop runs, so both ends use a type that is already
  // settled.
  sdl_shell_user_event_type();
  // The X server's own word on a window's size comes only through these.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
  return std::make_unique<SdlEventLoop>();
}

// SDL copies the event into its queue and lets any thread push, so this can be called away from
// the loop's thread. A loop sleeping in its wait wakes up and `deliver` turns the request into
// `Suspended` or `Resumed`.
void post_sdl_shell_request(ShellRequest request) {
  SDL_Event event{};
  event.type = sdl_shell_user_event_type();
  event.user.code = static_cast<Sint32>(request);
  SDL_PushEvent(&event);
}

// For callers without a loop at hand, hence the check that SDL's video part is running. An empty
// clipboard comes back as an empty string here, where the loop's `clipboard_text` gives nullopt.
std::expected<std::string, std::string> sdl_clipboard_text() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return std::unexpected(std::string("the window system is not running"));
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return std::unexpected(std::string(SDL_GetError()));
  std::string copy = text;
  SDL_free(text);
  return copy;
}

std::expected<void, std::string> sdl_set_clipboard_text(std::string_view text) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return std::unexpected(std::string("the window system is not running"));
  // The view is copied to give SDL the terminating zero byte it needs; a refusal is returned with
  // SDL's own message.
  if (SDL_SetClipboardText(std::string(text).c_str()) != 0) return std::unexpected(std::string(SDL_GetError()));
  return {};
}

}  // namespace torvu
