#pragma once

// What a click on one line of the menu text does, and the display changes that wait to be
// confirmed or applied.
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "client/config/settings.hpp"
#include "client/menu/main_menu.hpp"
#include "client/menu/server_browser.hpp"
#include "client/menu/settings_menu.hpp"

namespace varlen::client {

// The entry of one menu page that a line of the menu text stands for.
struct MenuAction {
  struct Main {
    MainMenuOption option;
    friend bool operator==(const Main&, const Main&) = default;
  };
  struct Settings {
    SettingsOption option;
    friend bool operator==(const Settings&, const Settings&) = default;
  };
  struct Browser {
    ServerBrowserOption option;
    friend bool operator==(const Browser&, const Browser&) = default;
  };
  struct Crosshair {
    CrosshairEditorOption option;
    friend bool operator==(const Crosshair&, const Crosshair&) = default;
  };
  std::variant<Main, Settings, Browser, Crosshair> value;

  friend bool operator==(const MenuAction&, const MenuAction&) = default;
  // "Main(Play)", "Settings(3)", "Browser(1)", "Crosshair(7)": the page and the entry.
  std::string debug() const {
    static constexpr const char* kPages[] = {"Main", "Settings", "Browser", "Crosshair"};
    std::string entry;
    if (const auto* main = std::get_if<Main>(&value))
      entry = std::string(main_menu_option_name(main->option));
    else if (const auto* settings = std::get_if<Settings>(&value))
      entry = std::to_string(static_cast<int>(settings->option));
    else if (const auto* browser = std::get_if<Browser>(&value))
      entry = std::to_string(browser->option.index());
    else
      entry = std::to_string(static_cast<int>(std::get<Crosshair>(value).option));
    return std::string(kPages[value.index()]) + "(" + entry + ")";
  }
};

struct PendingDisplayChange {
  std::pair<u32, u32> orig_resolution;
  WindowMode orig_window_mode = WindowMode::Windowed;
  std::optional<u32> orig_monitor_index;
};

struct PendingWindowedResize {
  std::pair<u32, u32> target;
  game::u8 frames_remaining = 0;
};

}  // namespace varlen::client
