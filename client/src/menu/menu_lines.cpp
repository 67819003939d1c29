#include "client/menu/menu_lines.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "client/menu/settings_page.hpp"
#include "torvu-core/utf8.hpp"

namespace varlen::client {

namespace menu_lines_cpp {

bool is_line_breaking(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// The characters of `text` up to `limit`, control characters as spaces.
std::string single(std::string_view text, game::usize limit) {
  std::string out;
  out.reserve(std::min(text.size(), limit * 4));
  game::usize count = 0;
  for (game::usize at = 0; at < text.size() && count < limit; ++count) {
    char32_t c = 0;
    const game::usize length = torvu::utf8::decode(text, at, c);
    if (length == 0) {
      torvu::utf8::append(out, U'\uFFFD');
      at += torvu::utf8::invalid_run(text, at);
      continue;
    }
    if (is_line_breaking(c)) {
      out += ' ';
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

void push_blank(std::vector<MenuLine>& lines) { lines.push_back({std::nullopt, std::string()}); }

// Characters of well-formed UTF-8: the bytes that start one.
game::usize char_count(std::string_view text) {
  return static_cast<game::usize>(
      std::ranges::count_if(text, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace menu_lines_cpp

std::string single_line(std::string_view text) { return menu_lines_cpp::single(text, text.size()); }

std::string single_line(std::string_view text, game::usize limit) { return menu_lines_cpp::single(text, limit); }

std::string outside_text_line(std::string_view text) { return menu_lines_cpp::single(text, kOutsideTextMaxChars); }

std::vector<std::string> wrapped_rows(std::string_view text, game::usize chars) {
  // The byte offset where each character starts, and the end.
  std::vector<game::usize> starts;
  for (game::usize at = 0; at < text.size();) {
    starts.push_back(at);
    const game::usize length = torvu::utf8::sequence_length(text, at);
    at += length == 0 ? 1 : length;
  }
  starts.push_back(text.size());
  const game::usize count = starts.size() - 1;
  const game::usize room = std::max<game::usize>(chars, 1);
  std::vector<std::string> rows;
  game::usize first = 0;
  while (count - first > room) {
    game::usize cut = first + room;
    // The last space within the row ends it; the next row starts after it.
    game::usize space = cut;
    while (space > first && text[starts[space]] != ' ') --space;
    if (space > first) {
      rows.emplace_back(text.substr(starts[first], starts[space] - starts[first]));
      first = space + 1;
    } else {
      rows.emplace_back(text.substr(starts[first], starts[cut] - starts[first]));
      first = cut;
    }
  }
  rows.emplace_back(text.substr(starts[first], starts[count] - starts[first]));
  return rows;
}

std::vector<MenuLine> main_page_lines(const MainPageInput& input) {
  using menu_lines_cpp::push_blank;
  static const updater::Updater kNoUpdater;
  const updater::Updater& updater = input.updater != nullptr ? *input.updater : kNoUpdater;
  std::vector<MenuLine> lines;
  if (input.disconnect_notice != nullptr && input.disconnect_notice->has_value()) {
    lines.push_back({std::nullopt, outside_text_line(**input.disconnect_notice)});
    push_blank(lines);
  }
  for (const MainMenuOption option : shown_main_options(input.connected, update_is_offered(updater))) {
    if (!lines.empty() && !lines.back().text.empty()) push_blank(lines);
    // The label's room is the line's less the two characters of the selection mark.
    const game::usize label_chars = input.line_chars == kUnlimitedLabel ? kUnlimitedLabel
                                    : input.line_chars > 2              ? input.line_chars - 2
                                                                        : 0;
    lines.push_back({MenuAction{MenuAction::Main{option}},
                     fmt::format("{}{}", option == input.selection ? "> " : " ",
                                 main_option_label(option, input.confirm, updater, label_chars))});
  }
  push_blank(lines);
  if (input.confirm)
    lines.push_back({std::nullopt, "[Enter] Confirm [ESC] Cancel"});
  else if (input.connected)
    lines.push_back({std::nullopt, "[Up/Down] Navigate [Enter] Select [ESC] Resume"});
  else
    lines.push_back({std::nullopt, "[Up/Down] Navigate [Enter] Select"});
  return lines;
}

std::vector<MenuLine> name_entry_lines(std::string_view buffer) {
  std::vector<MenuLine> lines;
  for (std::string text : {std::string("WELCOME"), std::string(), std::string("Enter player name:"), std::string(),
                           fmt::format(" {}_", buffer), std::string(), std::string(), std::string("[Enter] Confirm")})
    lines.push_back({std::nullopt, std::move(text)});
  return lines;
}

game::f32 menu_type_size(game::f32 height, bool list_page, game::usize lines) {
  const game::f32 reserved = list_page ? 40.0f : 0.45f * height;
  const game::f32 avail = std::max(height - reserved - 20.0f, 100.0f);
  const game::f32 size = avail / (static_cast<game::f32>(std::max<game::usize>(lines, 1)) * 1.3f);
  // NaN (a screen height that is not a number) takes the largest size.
  return std::isnan(size) ? 22.0f : std::clamp(size, 10.0f, 22.0f);
}

game::usize menu_line_chars(game::f32 screen_width, game::f32 text_left, game::f32 size) {
  // The built-in font's advance, in type sizes, is at most this for the letters, digits and
  // punctuation of the messages shown.
  constexpr game::f32 kAdvance = 0.62f;
  const game::f32 room = screen_width * 0.98f - text_left;
  const game::f32 chars = room / (std::max(size, 1.0f) * kAdvance);
  // NaN (an unknown screen) and a text left of nothing give no limit and no room.
  if (std::isnan(chars)) return kUnlimitedLabel;
  return chars < 1.0f ? 0 : static_cast<game::usize>(std::min(chars, 100000.0f));
}

DisplayedPage display_page(const std::vector<MenuLine>& lines) {
  DisplayedPage page;
  page.actions.reserve(lines.size());
  const auto padded_option = [](const MenuLine& line) {
    const auto* settings = line.action ? std::get_if<MenuAction::Settings>(&line.action->value) : nullptr;
    return settings != nullptr && is_key_option(settings->option) ? settings : nullptr;
  };
  // Once a page has runs of another face the layout gives a line without characters no height:
  // its blank lines keep one space so that they still part the sections.
  const bool keep_blanks = std::ranges::any_of(lines, [&](const MenuLine& line) { return padded_option(line) != nullptr; });
  game::usize chars = 0;
  for (const MenuLine& line : lines) {
    if (!page.actions.empty()) {
      page.text += '\n';
      ++chars;
    }
    std::string shown = single_line(line.text);
    if (keep_blanks && shown.empty()) shown = " ";
    const game::usize length = menu_lines_cpp::char_count(shown);
    const auto* settings = padded_option(line);
    // The cursor column ("> " or two spaces) keeps the page's face, so that the names start
    // where the other entries' do.
    constexpr game::usize kCursor = 2;
    if (settings != nullptr && length > kCursor)
      page.padded.emplace_back(chars + kCursor, chars + length);
    page.text += shown;
    chars += length;
    page.actions.push_back(line.action);
  }
  return page;
}

game::usize page_line_of_char(std::string_view text, game::usize first_char) {
  game::usize breaks = 0;
  game::usize at = 0;
  for (game::usize count = 0; count < first_char && at < text.size(); ++count) {
    if (text[at] == '\n') ++breaks;
    const game::usize length = torvu::utf8::sequence_length(text, at);
    at += length == 0 ? 1 : length;
  }
  return breaks;
}

}  // namespace varlen::client
