#pragma once

// The main menu's entries, which of them the page shows, their labels and how the keys move
// between them.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "client/updater/updater.hpp"
#include "game/scalars.hpp"

namespace varlen::client {

enum class MainMenuOption : game::u8 { Play, Resume, Disconnect, CareerStats, Settings, Update, Quit };

constexpr std::string_view main_menu_option_name(MainMenuOption option) {
  constexpr std::string_view names[] = {"Play",     "Resume", "Disconnect", "CareerStats",
                                        "Settings", "Update", "Quit"};
  return names[static_cast<game::usize>(option)];
}

// The updater has something to offer: a published build, its download or install, or a failure
// with a known build to try again.
bool update_is_offered(const updater::Updater& updater);

// The options of the main page in order: connected, offering an update, or neither.
std::span<const MainMenuOption> shown_main_options(bool connected, bool update_offered);

// The option after (`down`) or before the selection among `shown`, wrapping; a selection that is
// not shown counts as the first.
MainMenuOption stepped_main_option(std::span<const MainMenuOption> shown, MainMenuOption selection, bool down);

// No limit on a label's length.
inline constexpr game::usize kUnlimitedLabel = static_cast<game::usize>(-1);

// "UPDATE AVAILABLE — 1.2.3 (45 MB)", "DOWNLOADING UPDATE — 43%", ... by the updater's state;
// the published version is an outside text, drawn as one line. A failure's text is cut, on a
// character and with "…", so that the label keeps to `max_chars` characters and its "— RETRY"
// stays on the screen.
std::string update_option_label(const updater::Updater& updater, game::usize max_chars = kUnlimitedLabel);
std::string main_option_label(MainMenuOption option, std::optional<MainMenuOption> confirm,
                              const updater::Updater& updater, game::usize max_chars = kUnlimitedLabel);

// Monitor cycling of the settings screen: position 0 is automatic (none), position k monitor
// k - 1; an index beyond the list counts as the last monitor. No monitors: none.
std::optional<game::u32> cycled_monitor_index(std::optional<game::u32> index, game::usize monitors, game::i32 step);

}  // namespace varlen::client
