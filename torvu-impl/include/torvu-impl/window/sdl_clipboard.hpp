#pragma once

// The system clipboard through SDL's video part, which runs while the shell's event loop exists.
// Apart from the shell's header, so that code speaking the UI toolkit can reach it.
#include <expected>
#include <string>
#include <string_view>

namespace torvu {

// The text, or SDL's error text ("the window system is not running" before the loop).
std::expected<std::string, std::string> sdl_clipboard_text();
std::expected<void, std::string> sdl_set_clipboard_text(std::string_view text);

}  // namespace torvu
