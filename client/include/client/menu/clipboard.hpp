#pragma once

// The system clipboard as the crosshair editor uses it: open, then set or get the text; each step
// can fail with a text. Openers other than the window shell's stand in for it in tests.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace torvu {
class Clipboard;
}

namespace varlen::client {

using ClipboardOpener = std::function<std::expected<std::shared_ptr<torvu::Clipboard>, std::string>()>;

// An empty opener opens the window shell's clipboard.
std::expected<void, std::string> write_clipboard(const ClipboardOpener& open, std::string_view text);
std::expected<std::string, std::string> read_clipboard(const ClipboardOpener& open);

// Opens one in-process store, the same for every open of this opener.
ClipboardOpener memory_clipboard_opener();

}  // namespace varlen::client
