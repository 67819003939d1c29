#pragma once

// The widgets of the front end over the menu's record: built for the window's size, taken down
// when it changes or the career panels change, shown as the screen asks, and the one menu text
// set to the current page.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/menu/menu_lines.hpp"
#include "client/state/game_state.hpp"
#include "client/state/run/menu_state.hpp"
#include "game/scalars.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Font;
class GraphicsContext;
class UserInterface;
}  // namespace torvu

namespace varlen::client::updater {
class Updater;
}

namespace varlen::client {

class DeviceCatalog;
struct GameSettings;
struct LocalStats;

// Removes every widget the menu built and forgets their handles.
void remove_menu(MenuState& menu, torvu::UserInterface& ui);
// The title, version, page text, background, career summary, rank switch and rating chart, and
// the career page's dashboard, from the career and the settings' rank mode; every widget they add
// is the menu's to remove. The career tables line up in `columns`, the monospaced face (none when
// it did not load).
void construct_menu_user_interface(MenuState& menu, torvu::UserInterface& ui, const LocalStats& local_stats,
                                   const GameSettings& settings, const torvu::Resource<torvu::Font>* columns);
void build_career_dashboard(MenuState& menu, torvu::UserInterface& ui, const LocalStats& local_stats,
                            const GameSettings& settings, const torvu::Resource<torvu::Font>* columns,
                            game::f32 W, game::f32 H, game::f32 s);

// Whether the screen is one of the four menu screens, and one of the three list pages.
bool is_menu_screen(GameState state);
bool is_list_screen(GameState state);
// The page text's left edge on a W x H screen, for a list page or the main page.
game::f32 menu_text_left(game::f32 W, game::f32 H, bool list_page);
// The widgets shown for the screen: the page text and background on every menu screen, the
// title on the main page, the summary panels on the main page without a connection and a career,
// the dashboard on the career page; the page text placed for a list or the main page.
void show_menu_widgets(const MenuState& menu, torvu::UserInterface& ui, GameState screen, bool connected,
                       bool career_empty);
// The page's lines as the one menu text, their actions kept for the pointer; the lines that pad
// a column with spaces drawn in `columns`, the monospaced face, when it loaded.
void show_menu_page(MenuState& menu, torvu::UserInterface& ui, GameState screen, const std::vector<MenuLine>& lines,
                    const torvu::Resource<torvu::Font>* columns = nullptr);

// The menu text set to the current screen's page, with its widgets shown: the main page (or the
// name entry), the settings with the device names the catalogs cache and the monitors of the
// window, the crosshair editor, or the server browser with the official list fetched (from
// `base_url`, trusting `ca_file`) and the servers' status probed at `elapsed_time`. Nothing before
// the menu is built.
void refresh_menu_page(MenuState& menu, GameSettings& settings, torvu::UserInterface& ui, GameState screen,
                       bool connected, const LocalStats& local_stats,
                       const updater::Updater& updater, const std::string& ca_file, std::string_view base_url,
                       DeviceCatalog& output_devices, DeviceCatalog& input_devices,
                       const std::function<std::chrono::steady_clock::time_point()>& monotonic_clock,
                       game::f32 elapsed_time, torvu::GraphicsContext& graphics,
                       const torvu::Resource<torvu::Font>* columns);

}  // namespace varlen::client
