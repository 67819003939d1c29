/*
 * Puts one clipboard interface in front of either the SDL clipboard or one supplied by the caller.
 * Reads and writes both resolve the clipboard through opened on each call, and a failed open comes
 * back as an error string in the result.
 */
#include "client/menu/clipboard.hpp"

#include "torvu-impl/window/sdl_clipboard.hpp"
#include "torvu-ui/user_interface.hpp"

namespace varlen::client {

namespace clipboard_cpp {

class ShellClipboard final : public torvu::Clipboard {
 public:
  std::expected<std::string, std::string> get_text() override { return torvu::sdl_clipboard_text(); }
  std::expected<void, std::string> set_text(std::string text) override { return torvu::sdl_set_clipboard_text(text); }
};

std::expected<std::shared_ptr<torvu::Clipboard>, std::string> opened(const ClipboardOpener& open) {
  if (open) return open();
  return std::make_shared<ShellClipboard>();
}

}  // namespace clipboard_cpp

std::expected<void, std::string> write_clipboard(const ClipboardOpener& open, std::string_view text) {
  auto clipboard = clipboard_cpp::opened(open);
  if (!clipboard) return std::unexpected(std::move(clipboard.error()));
  return (*clipboard)->set_text(std::string(text));
}

std::expected<std::string, std::string> read_clipboard(const ClipboardOpener& open) {
  auto clipboard = clipboard_cpp::opened(open);
  if (!clipboard) return std::unexpected(std::move(clipboard.error()));
  return (*clipboard)->get_text();
}

// The lambda holds a shared pointer to one store, so text written through this opener can be read
// back by a later call, also through a copy of the opener.
ClipboardOpener memory_clipboard_opener() {
  std::shared_ptr<torvu::Clipboard> store = torvu::make_memory_clipboard();
  return [store]() -> std::expected<std::shared_ptr<torvu::Clipboard>, std::string> { return store; };
}

}  // namespace varlen::client
