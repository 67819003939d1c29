/*
 * Lets a test act as the user of a program in another process, over its own connection to the X
 * server. A window is found by title and process id, and its id is then passed to the calls that
 * resize it, close it, send it keys or read its pixels. Those calls share one display connection,
 * which has to have opened before they are used. Keys missing from the server's map can be added
 * first; they are remembered for lookup and removed again on destruction.
 */
#include "x11_client.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace varlen::client::app_test {

namespace {
Display* dpy(void* d) { return static_cast<Display*>(d); }

// Windows of other processes come and go while the tree is searched: a window gone between
// listing and reading answers BadWindow, which Xlib's default handler turns into an exit.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }
}  // namespace

// The error handler belongs to the whole process, not to this connection. With it in place a
// failed request shows only in return values, which the methods below check where they depend on
// them.
X11Client::X11Client() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler(&ignore_x_error); }
// The keyboard map lives in the server and outlasts this client, so the added codes are cleared
// while the connection is still open.
X11Client::~X11Client() {
  if (!display_) return;
  for (const auto& [symbol, code] : added_keys_) {
    KeySym none = NoSymbol;
    XChangeKeyboardMapping(dpy(display_), static_cast<int>(code), 1, &none, 1);
  }
  XCloseDisplay(dpy(display_));
}

// Binds the key to an unused keycode, searching from the highest down. Returns false for an
// unknown name or when no code is free.
bool X11Client::add_key(const char* key_name) {
  Display* d = dpy(display_);
  const KeySym symbol = XStringToKeysym(key_name);
  if (symbol == NoSymbol) return false;
  int low = 0, high = 0, per_code = 0;
  XDisplayKeycodes(d, &low, &high);
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(low), high - low + 1, &per_code);
  if (map == nullptr) return false;
  int free_code = 0;
  for (int code = high; code >= low && free_code == 0; --code) {
    bool empty = true;
    // The map is a flat table with per_code entries for each code, starting at low. With low 8 and
    // per_code 7, code 10 occupies entries 14 to 20, and all must be empty.
    for (int i = 0; i < per_code; ++i) empty = empty && map[(code - low) * per_code + i] == NoSymbol;
    if (empty) free_code = code;
  }
  XFree(map);
  if (free_code == 0) return false;
  // The same symbol goes in the plain and the shifted position, so Shift does not change the key.
  KeySym both[2] = {symbol, symbol};
  XChangeKeyboardMapping(d, free_code, 2, both, 1);
  // Waits until the server has handled the change, so that a key event sent next does not overtake
  // it.
  XSync(d, False);
  added_keys_.emplace_back(symbol, static_cast<unsigned>(free_code));
  return true;
}

// This client's own copy of the key map is not told of the keys it added.
unsigned X11Client::keycode(const char* key_name) {
  // Added keys are looked up first for that reason; for the others Xlib answers 0 when no key
  // carries the symbol.
  const KeySym symbol = XStringToKeysym(key_name);
  for (const auto& [added, code] : added_keys_)
    if (added == symbol) return code;
  return XKeysymToKeycode(dpy(display_), symbol);
}

// Searches the whole tree afresh every 20 ms, since the window may not exist or have its title
// yet. A timeout of zero or less returns nothing without searching.
std::optional<X11Client::WindowId> X11Client::find(std::string_view title, long pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto w = search(DefaultRootWindow(dpy(display_)), title, pid)) return w;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

glm::uvec2 X11Client::size(WindowId window) {
  // Zeroed first, so a window that is already gone reads as 0 by 0.
  XWindowAttributes a{};
  XGetWindowAttributes(dpy(display_), window, &a);
  return glm::uvec2(static_cast<torvu::u32>(a.width), static_cast<torvu::u32>(a.height));
}

bool X11Client::viewable(WindowId window) {
  XWindowAttributes a{};
  // IsViewable also requires every ancestor to be mapped; a mapped window inside an unmapped one
  // does not count.
  return XGetWindowAttributes(dpy(display_), window, &a) != 0 && a.map_state == IsViewable;
}

void X11Client::resize(WindowId window, glm::uvec2 size) {
  XResizeWindow(dpy(display_), window, size.x, size.y);
  // Flushing sends the request but does not wait for it, so size() may still give the old value
  // for a while.
  XFlush(dpy(display_));
}

// Sends the message a window manager sends for its close button, so the program gets to run its
// own shutdown. The connection is not cut.
void X11Client::request_close(WindowId window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(dpy(display_), "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy(display_), "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the event goes to the client that created the window.
  XSendEvent(dpy(display_), window, False, NoEventMask, &event);
  XFlush(dpy(display_));
}

void X11Client::send_key(WindowId window, const char* key_name, bool pressed) {
  Display* d = dpy(display_);
  // The window must be viewable to take the focus; otherwise the server answers with an error that
  // the handler swallows.
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
  XEvent event{};
  event.xkey.display = d;
  event.xkey.window = window;
  event.xkey.root = DefaultRootWindow(d);
  event.xkey.same_screen = True;
  event.xkey.time = CurrentTime;
  event.xkey.keycode = keycode(key_name);
  event.xkey.type = pressed ? KeyPress : KeyRelease;
  // The mask has to match the event type, as it selects which clients receive the event.
  XSendEvent(d, window, True, pressed ? KeyPressMask : KeyReleaseMask, &event);
  XFlush(d);
}

void X11Client::tap_key(WindowId window, const char* key_name) {
  for (const bool pressed : {true, false}) {
    send_key(window, key_name, pressed);
    // Two frames apart, so the game sees the press and the release in separate updates.
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
}

std::vector<torvu::u8> X11Client::capture(WindowId window, glm::uvec2 size) {
  // Comes back null when the window is not viewable or the area reaches outside it; the empty
  // result then makes write_png return false.
  XImage* image = XGetImage(dpy(display_), window, 0, 0, size.x, size.y, AllPlanes, ZPixmap);
  if (image == nullptr) return {};
  std::vector<torvu::u8> rgba(torvu::usize{size.x} * size.y * 4);
  for (torvu::u32 y = 0; y < size.y; ++y)
    for (torvu::u32 x = 0; x < size.x; ++x) {
      // Red is expected in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x336699 becomes
      // 51, 102, 153. Alpha is set to opaque.
      const unsigned long p = XGetPixel(image, static_cast<int>(x), static_cast<int>(y));
      torvu::u8* out = &rgba[(torvu::usize{y} * size.x + x) * 4];
      out[0] = static_cast<torvu::u8>((p >> 16) & 0xff);
      out[1] = static_cast<torvu::u8>((p >> 8) & 0xff);
      out[2] = static_cast<torvu::u8>(p & 0xff);
      out[3] = 255;
    }
  XDestroyImage(image);
  return rgba;
}

// Relies on the process id that the program itself put on its window; a window without that
// property is never a match.
bool X11Client::owned_by(WindowId window, long pid) {
  const Atom property = XInternAtom(dpy(display_), "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(dpy(display_), window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                         &after, &data) != Success ||
      data == nullptr) {
    return false;
  }
  // Format 32 comes back as longs whatever the machine's word size.
  const bool same =
      type == XA_CARDINAL && format == 32 && count == 1 && *reinterpret_cast<long*>(data) == pid;
  XFree(data);
  return same;
}

// Depth first, the window before its children. A title match with another process id does not end
// the search, and a window that vanished yields nothing, so its siblings are still tried.
std::optional<X11Client::WindowId> X11Client::search(WindowId at, std::string_view title, long pid) {
  char* name = nullptr;
  if (XFetchName(dpy(display_), at, &name) && name != nullptr) {
    const bool same = title == name;
    XFree(name);
    if (same && owned_by(at, pid)) return at;
  }
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(dpy(display_), at, &root, &parent, &children, &count)) return std::nullopt;
  std::optional<WindowId> found;
  for (unsigned int i = 0; i < count && !found; ++i) found = search(children[i], title, pid);
  // Freed after the loop, which still reads the list while it recurses.
  if (children) XFree(children);
  return found;
}

bool write_png(const std::filesystem::path& path, const std::vector<torvu::u8>& rgba, glm::uvec2 size) {
  if (rgba.empty()) return false;
  // The last argument is the row stride in bytes: 640 pixels make 2560.
  return stbi_write_png(path.c_str(), static_cast<int>(size.x), static_cast<int>(size.y), 4, rgba.data(),
                        static_cast<int>(size.x * 4)) != 0;
}

std::optional<std::string> X11Client::clipboard_text(double seconds) {
  Display* d = dpy(display_);
  const Window root = DefaultRootWindow(d);
  // The clipboard owner delivers the text as a property on a window of ours, so a tiny one is
  // created for it and never mapped.
  const Window requestor = XCreateSimpleWindow(d, root, 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
  const Atom property = XInternAtom(d, "VARLEN_PASTE", False);
  XConvertSelection(d, clipboard, utf8, property, requestor, CurrentTime);
  XFlush(d);
  std::optional<std::string> text;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!text && std::chrono::steady_clock::now() < deadline) {
    XEvent event;
    if (!XCheckTypedWindowEvent(d, requestor, SelectionNotify, &event)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (event.xselection.property == None) {
      // No owner yet: the copying process may not have flushed its claim to the server. Ask again.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      XConvertSelection(d, clipboard, utf8, property, requestor, CurrentTime);
      XFlush(d);
      continue;
    }
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    // Reads up to 4 MiB, as the length counts 32-bit units, and deletes the property once it is
    // read completely. For 8-bit text the item count is the byte count, so the string needs no
    // terminator.
    if (XGetWindowProperty(d, requestor, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &items, &after,
                           &data) == Success &&
        data != nullptr) {
      text = std::string(reinterpret_cast<const char*>(data), items);
      XFree(data);
    }
  }
  XDestroyWindow(d, requestor);
  return text;
}

}  // namespace varlen::client::app_test
