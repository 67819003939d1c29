#pragma once

// Menu pages as plain lines: the main page and the first-run name entry, how their lines become
// the one text the menu widget shows, and how a laid-out line of that text maps back to a page
// line for the mouse.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client/menu/menu_page.hpp"

namespace varlen::client {

// One line of a page; no action for headings, hints and spacers.
struct MenuLine {
  std::optional<MenuAction> action;
  std::string text;
  friend bool operator==(const MenuLine&, const MenuLine&) = default;
};

// Texts from outside (a server's disconnect reason, a published version) are cut to this many
// characters before they are shown.
inline constexpr game::usize kOutsideTextMaxChars = 128;

// The line with every control character (U+0000-U+001F, U+007F-U+009F, U+2028, U+2029) replaced
// by a space: a line break inside one page line would give the widget more lines than the page
// has actions. Invalid UTF-8 becomes U+FFFD.
std::string single_line(std::string_view text);
// `single_line` of the first `limit` characters.
std::string single_line(std::string_view text, game::usize limit);
// `single_line` of the first 128 characters.
std::string outside_text_line(std::string_view text);
// `text` (one line) as rows of at most `chars` characters, each broken after the last space
// that still fits; a word longer than a row is cut at the row's end. One empty row for an empty
// text.
std::vector<std::string> wrapped_rows(std::string_view text, game::usize chars);

// What the main page shows, as read from the game state.
struct MainPageInput {
  bool connected = false;
  const std::optional<std::string>* disconnect_notice = nullptr;
  MainMenuOption selection = MainMenuOption::Play;
  std::optional<MainMenuOption> confirm;
  const updater::Updater* updater = nullptr;
  // The characters an option line has room for on the screen.
  game::usize line_chars = kUnlimitedLabel;
};
std::vector<MenuLine> main_page_lines(const MainPageInput& input);
// "WELCOME", "Enter player name:", the buffer with a cursor and the confirm hint.
std::vector<MenuLine> name_entry_lines(std::string_view buffer);

// The type size of a page of `lines` lines on a screen `height` pixels high: the room below the
// text's top shared out at 1.3 lines per size unit, within 10..22.
game::f32 menu_type_size(game::f32 height, bool list_page, game::usize lines);

// The characters a line of type `size` has room for from `text_left` to the screen's right edge
// (less a margin), by the widest advance of the menu's font.
game::usize menu_line_chars(game::f32 screen_width, game::f32 text_left, game::f32 size);

// The page as the widget shows it: every line made single and joined with "\n", and the actions
// in the same order; `padded` holds the character ranges (start, end; end exclusive) of the
// lines that pad a column with spaces, after their cursor column: the key-binding lines of the
// settings page.
struct DisplayedPage {
  std::vector<std::optional<MenuAction>> actions;
  std::string text;
  std::vector<std::pair<game::usize, game::usize>> padded;
};
DisplayedPage display_page(const std::vector<MenuLine>& lines);

// The page line that holds character `first_char` (counted in characters, not bytes) of the
// displayed text: the number of line breaks before it.
game::usize page_line_of_char(std::string_view text, game::usize first_char);

}  // namespace varlen::client
