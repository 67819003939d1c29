/*
 * Builds the menu's widgets once for a screen size, then on each refresh decides which are visible
 * and what text the page carries. construct_menu_user_interface creates them all, the career
 * dashboard included, and records the new root widgets in menu_handles, which remove_menu later
 * uses to take them down. refresh_menu_page is the recurring path: it sets visibility, updates the
 * data the current screen needs, generates that screen's lines and passes them to show_menu_page.
 * That last step also stores the text and actions that cursor lookups read, so display and hit
 * testing stay in step.
 */
#include "client/menu/game/menu_update.hpp"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include <fmt/format.h>

#include "client/config/display_mode.hpp"
#include "client/config/local_stats.hpp"
#include "client/config/settings.hpp"
#include "client/menu/career_text.hpp"
#include "client/menu/game/crosshair_editor_input.hpp"
#include "client/menu/game/server_browser_game.hpp"
#include "client/menu/game/settings_input.hpp"
#include "client/menu/menu_lines.hpp"
#include "client/menu/menu_widgets.hpp"
#include "client/menu/settings_page.hpp"
#include "game/log.hpp"
#include "torvu-impl/engine/graphics_context.hpp"

namespace varlen::client {

namespace menu_update_cpp {

using game::f32;
using game::u32;
using game::u8;
using game::usize;
using WidgetHandle = MenuState::WidgetHandle;

constexpr std::string_view kTarget = "client::ui::main_menu";
constexpr std::string_view kVersionLabel = "v0.1.0";
constexpr torvu::Color kMenuBackground{15, 15, 25, 255};
constexpr torvu::Color kChartHeading{120, 190, 150, 255};
constexpr torvu::Color kDim{180, 180, 190, 255};
constexpr torvu::Color kBlock{235, 235, 240, 255};

// The single-widget handles that remove_menu resets in a loop. A new field of this kind has to be
// listed here, or it keeps referring to a widget that has been removed.
constexpr WidgetHandle MenuState::* kMenuWidgetFields[] = {
    &MenuState::menu_text,    &MenuState::menu_background, &MenuState::menu_title,      &MenuState::menu_rank_toggle,
    &MenuState::menu_version, &MenuState::menu_stats_text, &MenuState::menu_chart_label,
};

}  // namespace menu_update_cpp

bool is_menu_screen(GameState state) {
  return state == GameState::MainMenu || state == GameState::SettingsMenu ||
         state == GameState::CrosshairEditor || state == GameState::ServerBrowser;
}

// The menu screens except the main menu. They start their text higher and further left, and take
// their type size from the list variant of menu_type_size.
bool is_list_screen(GameState state) {
  return state == GameState::SettingsMenu || state == GameState::CrosshairEditor ||
         state == GameState::ServerBrowser;
}

void remove_menu(MenuState& menu, torvu::UserInterface& ui) {
  using namespace menu_update_cpp;
  // std::exchange empties the list as it hands it over, so calling this again sends no second
  // removal. The chart bar and dashboard vectors are only cleared, as the removals go through
  // menu_handles alone.
  for (const WidgetHandle widget : std::exchange(menu.menu_handles, {})) menu_send_remove(ui, widget);
  menu.menu_chart_bars.clear();
  menu.menu_dashboard.clear();
  menu.menu_created = false;
  for (WidgetHandle MenuState::* field : kMenuWidgetFields) menu.*field = WidgetHandle();
}

void construct_menu_user_interface(MenuState& menu, torvu::UserInterface& ui, const LocalStats& local_stats,
                                   const GameSettings& settings,
                                   const torvu::Resource<torvu::Font>* columns) {
  using namespace menu_update_cpp;
  // Taken before the first widget is built. The difference between this set and the root's
  // children at the end is what belongs to the menu, so a widget built earlier than this line
  // would never be removed with it.
  const std::vector<WidgetHandle> before_list = menu_root_children(ui);
  const std::unordered_set<WidgetHandle> before(before_list.begin(), before_list.end());
  const glm::vec2 screen = menu_screen_size(ui);
  menu.menu_built_size = screen;
  // Sizes and some offsets are written for a screen 720 high and scaled by s, while most anchors
  // are fractions of W and H. At 1080 high s is 1.5, so the title's 72 becomes 108.
  const f32 W = screen.x, H = screen.y, s = H / 720.0f;

  menu.menu_background = build_menu_border(ui, {0.0f, 0.0f}, {W, H}, kMenuBackground, std::nullopt);
  menu.menu_title = build_menu_text(ui, "VARLEN", {0.5f * W - 180.0f * s, 0.2f * H}, 72.0f * s, {255, 80, 80, 255});
  menu.menu_version = build_menu_text(ui, kVersionLabel, {W - 100.0f * s, H - 30.0f * s}, 14.0f * s, {100, 100, 100, 255});
  // Built empty: show_menu_page fills in the text and font size, and show_menu_widgets moves it to
  // the place the current screen wants.
  menu.menu_text = build_menu_text(ui, "", {0.5f * W - 80.0f * s, 0.45f * H}, 22.0f * s, {255, 255, 255, 255});
  menu.menu_stats_text = build_menu_text(ui, career_summary_text(local_stats, settings.home_rank_mode),
                                    {0.05f * W, 0.15f * H}, 14.0f * s, {205, 205, 215, 255});
  menu.menu_rank_toggle = build_menu_text(ui, rank_toggle_text(local_stats.ranks, settings.home_rank_mode),
                                     {0.05f * W, 0.6f * H}, 14.0f * s, {120, 190, 235, 255});
  menu.menu_chart_label =
      build_menu_text(ui, "SKILL PROGRESSION", {0.115f * W - 44.0f * s, 0.72f * H}, 14.0f * s, kChartHeading);

  menu.menu_chart_bars.clear();
  build_chart_widgets(ui,
                      plan_progression_chart(rating_chart_points(local_stats.rating_history),
                                             {0.115f * W, 0.76f * H, 0.255f * W, 0.145f * H}, s),
                      screen, s, menu.menu_chart_bars);
  // build_career_dashboard only appends, so the list has to be emptied before it runs.
  menu.menu_dashboard.clear();
  build_career_dashboard(menu, ui, local_stats, settings, columns, W, H, s);

  menu.menu_handles.clear();
  // Collects root-level widgets only, whichever builder made them, so the helpers need not report
  // what they add to the root.
  for (const WidgetHandle child : menu_root_children(ui))
    if (!before.contains(child)) menu.menu_handles.push_back(child);
  VLOG_INFO(menu_update_cpp::kTarget, "Menu UI created ({} widgets)", menu.menu_handles.size());
}

void build_career_dashboard(MenuState& menu, torvu::UserInterface& ui, const LocalStats& local_stats,
                            const GameSettings& settings, const torvu::Resource<torvu::Font>* columns,
                            game::f32 W, game::f32 H, game::f32 s) {
  using namespace menu_update_cpp;
  // The helper scales the font size by s but takes the position as it is, so callers scale their
  // own offsets.
  const auto text = [&](std::string_view value, torvu::Color color, f32 size, glm::vec2 at) {
    menu.menu_dashboard.push_back(build_menu_text(ui, value, at, size * s, color));
  };
  // The overview and the two tables pad their columns with spaces: a monospaced face lines them up.
  const auto table = [&](std::string_view value, f32 size, glm::vec2 at) {
    menu.menu_dashboard.push_back(build_menu_text(ui, value, at, size * s, kBlock, columns));
  };
  const HomeRankMode mode = settings.home_rank_mode;
  text("CAREER STATS", {255, 90, 90, 255}, 34.0f, {0.5f * W - 110.0f * s, 0.035f * H});
  text("[Esc] Back", kDim, 14.0f, {0.05f * W, 0.04f * H});
  table(career_overview_text(local_stats, mode), 15.0f, {0.05f * W, 0.12f * H});
  text("SKILL PROGRESSION", kChartHeading, 14.0f, {0.4f * W - 44.0f * s, 0.11f * H});
  build_chart_widgets(ui,
                      plan_progression_chart(rating_chart_points(local_stats.rating_history),
                                             {0.4f * W, 0.16f * H, 0.32f * W, 0.2f * H}, s),
                      {W, H}, s, menu.menu_dashboard);
  text("CLUTCHES", kChartHeading, 14.0f, {0.4f * W - 44.0f * s, 0.47f * H});
  // At 1280x720 the track starts at 582.4 and is 204.8 wide and 15.84 high.
  const f32 track_x = 0.4f * W + 0.055f * W, track_w = 0.16f * W, track_h = 0.022f * H;
  // k is the number in the label and k - 1 the array index, so both clutch arrays need at least
  // five entries. Rows are 0.036 of the height apart: at 720 high the first top is 367.2 and the
  // third 419.04.
  for (usize k = 1; k <= 5; ++k) {
    const u32 attempts = local_stats.career.clutch_att_by[k - 1];
    const u32 wins = local_stats.career.clutch_won_by[k - 1];
    const f32 top = 0.51f * H + static_cast<f32>(k - 1) * 0.036f * H;
    text(fmt::format("1v{}", k), kDim, 13.0f, {0.4f * W - 44.0f * s, top - 2.0f * s});
    menu.menu_dashboard.push_back(build_menu_border(ui, {track_x, top}, {track_w, track_h}, {50, 50, 62, 255}, 1.0f));
    // No attempts leaves the track empty and avoids dividing by zero. Otherwise 3 wins of 4 fill
    // 0.75 of the track, 153.6 of 204.8. The share is capped at 1 so the fill cannot outgrow its
    // track, and a row with attempts but no wins still gets a fill one unit wide.
    if (attempts > 0) {
      const f32 share = std::min(1.0f, static_cast<f32>(wins) / static_cast<f32>(attempts));
      menu.menu_dashboard.push_back(build_menu_border(ui, {track_x, top}, {std::max(1.0f, share * track_w), track_h},
                                                 {80, 210, 130, 255}, 1.0f));
    }
    text(fmt::format("{}/{}", wins, attempts), kDim, 13.0f, {track_x + track_w + 8.0f * s, top - 2.0f * s});
  }
  table(weapon_usage_text(local_stats.weapons), 13.0f, {0.74f * W, 0.12f * H});
  table(map_performance_text(local_stats.maps), 13.0f, {0.05f * W, 0.6f * H});
}

// Sets the visibility of every menu widget from the state alone, without remembering the last
// call, so a change of screen needs no separate hide step. It also sets the backdrop's opacity and
// the text position.
void show_menu_widgets(const MenuState& menu, torvu::UserInterface& ui, GameState S, bool connected,
                       bool career_empty) {
  using namespace menu_update_cpp;
  const bool menu_screen = is_menu_screen(S);
  const bool career = S == GameState::MainMenu && menu.stats_page_open;
  // The short career summary shares the main menu with the title, so it gives way to the full
  // career page, to a running match and to a career with nothing in it.
  const bool summary = S == GameState::MainMenu && !career && !connected && !career_empty;
  // Handles may be none, so each one is checked before a message is sent for it.
  const auto visible = [&](WidgetHandle widget, bool value) {
    if (!widget.is_none()) menu_send_visibility(ui, widget, value);
  };

  // Opened over a match, the menu goes above the HUD, which was built after it: the crosshair
  // and the HUD's notices stay under its backdrop instead of crossing its lines.
  if (menu_screen && connected) menu_raise_over_root(ui, menu.menu_handles);
  visible(menu.menu_text, menu_screen && !career);
  visible(menu.menu_background, menu_screen);
  if (!menu.menu_background.is_none()) {
    // The loading screens are opaque: behind them lie the last match's weapon on a rejoin and
    // the map while it is still being put together.
    const bool joining =
        S == GameState::Handshaking || S == GameState::LoadingMap || S == GameState::JoiningGame;
    // The first condition that holds wins: the career page over a match gets 240, not the 180 of a
    // connected menu. Full transparency is left for a disconnected menu whose scene is built;
    // until then the backdrop is opaque.
    const u8 alpha = career ? 240 : joining ? 255 : connected ? 180 : menu.menu_scene_built ? 0 : 255;
    menu_send_background(ui, menu.menu_background, {15, 15, 25, alpha});
  }
  visible(menu.menu_title, S == GameState::MainMenu && !career);
  visible(menu.menu_version, menu_screen);
  for (const WidgetHandle widget : {menu.menu_stats_text, menu.menu_rank_toggle, menu.menu_chart_label}) visible(widget, summary);
  for (const WidgetHandle widget : menu.menu_chart_bars) visible(widget, summary);
  for (const WidgetHandle widget : menu.menu_dashboard) visible(widget, career);

  const glm::vec2 screen = menu_screen_size(ui);
  const f32 W = screen.x, H = screen.y;
  const bool list = is_list_screen(S);
  // Sent on every call because all pages share one text widget. At 1280x720 a list page starts at
  // (340, 57.6) and the main menu at (560, 324).
  menu_send_position(ui, menu.menu_text, {menu_text_left(W, H, list), (list ? 0.08f : 0.45f) * H});
}

// The offset from the centre scales with the height, not the width, to match the type size. At
// 1920x1080 a list page starts at 960 - 1.5 * 300 = 510. The line width calculations use this same
// function, so they agree with where the text is really placed.
f32 menu_text_left(f32 W, f32 H, bool list_page) { return 0.5f * W - (H / 720.0f) * (list_page ? 300.0f : 80.0f); }

void show_menu_page(MenuState& menu, torvu::UserInterface& ui, GameState S, const std::vector<MenuLine>& lines,
                    const torvu::Resource<torvu::Font>* columns) {
  using namespace menu_update_cpp;
  const f32 H = menu_screen_size(ui).y;
  // The settings page keeps one size because its lines have already been through
  // window_settings_page with the screen height; other pages derive the size from how many lines
  // they have.
  const f32 size = S == GameState::SettingsMenu ? 22.0f : menu_type_size(H, is_list_screen(S), lines.size());
  DisplayedPage page = display_page(lines);
  // Actions and text must come from the same page. menu_action_under_cursor counts line breaks in
  // menu_display_text to index menu_line_actions, so replacing one without the other would send
  // clicks to the wrong row.
  menu.menu_line_actions = std::move(page.actions);
  menu.menu_display_text = std::move(page.text);
  menu_send_font_size(ui, menu.menu_text, size);
  menu_send_text(ui, menu.menu_text, menu.menu_display_text);
  // Spaces pad the key names to one width: only a face whose characters share one width lines
  // the bindings up behind them, as the career tables are.
  if (columns != nullptr) menu_send_font_runs(ui, menu.menu_text, page.padded, *columns);
}

void refresh_menu_page(MenuState& menu, GameSettings& settings, torvu::UserInterface& ui, GameState screen,
                       bool connected, const LocalStats& local_stats,
                       const updater::Updater& updater, const std::string& ca_file, std::string_view base_url,
                       DeviceCatalog& output_devices, DeviceCatalog& input_devices,
                       const std::function<std::chrono::steady_clock::time_point()>& monotonic_clock,
                       game::f32 elapsed_time, torvu::GraphicsContext& graphics,
                       const torvu::Resource<torvu::Font>* columns) {
  // Without the text widget there is nothing to show, which is the case before the menu is built
  // and after remove_menu.
  if (menu.menu_text.is_none()) return;
  const GameState S = screen;
  show_menu_widgets(menu, ui, S, connected, career_is_empty(local_stats));

  // The certificate file is set before the fetch is started. This runs ahead of the line
  // generation below, so addresses that have arrived by now are in the list built in this same
  // call.
  if (S == GameState::ServerBrowser) {
    menu.official_servers.ca_file = ca_file;
    menu.official_servers.start_fetch(base_url);
    menu.official_servers.pump();
  }
  // Monitors are listed again on each refresh of the settings page, and both the page text and
  // cycle_monitor_index read this cache. While graphics are not initialized the previous list
  // stays.
  if (S == GameState::SettingsMenu)
    if (torvu::InitializedGraphicsContext* initialized = graphics.as_initialized())
      menu.monitors_cache = monitor_list(WindowMonitors(*initialized->window));

  const glm::vec2 size = menu_screen_size(ui);
  const game::f32 W = size.x, H = size.y;
  std::vector<MenuLine> lines;
  if (S == GameState::MainMenu) {
    // Name entry replaces the whole main page, so none of its options can be clicked until a name
    // is given.
    if (menu.force_name_entry)
      lines = name_entry_lines(menu.text_input_buffer);
    else {
      // The page is generated twice. The first pass has no line width and only counts lines; the
      // count gives the type size, the size gives how many characters fit, and the second pass
      // uses that width.
      MainPageInput input{connected, &menu.disconnect_notice, menu.main_menu_selection,
                          menu.main_menu_confirm, &updater};
      // The type size follows the number of lines, which no label's length changes.
      const game::usize count = main_page_lines(input).size();
      input.line_chars = menu_line_chars(W, menu_text_left(W, H, false), menu_type_size(H, false, count));
      lines = main_page_lines(input);
    }
  } else if (S == GameState::SettingsMenu) {
    lines = window_settings_page(
        generate_settings_menu_lines(menu, settings, output_devices, input_devices, monotonic_clock), H,
        menu.settings_selection, menu.pending_display_change.has_value());
  } else if (S == GameState::CrosshairEditor) {
    lines = crosshair_editor_lines(menu, settings);
  }
  if (S == GameState::ServerBrowser) {
    // Runs before the lines are generated so that answers read in this call already show on the
    // page.
    refresh_server_status(menu, settings, elapsed_time);
    // The notice's rows follow the type size, which the page's length sets; wrapping only
    // lengthens the page, so the size of the unwrapped page leaves every row room.
    const game::usize count =
        generate_server_browser_lines(menu, settings, elapsed_time, std::nullopt).size();
    lines = generate_server_browser_lines(
        menu, settings, elapsed_time,
        menu_line_chars(W, menu_text_left(W, H, true), menu_type_size(H, true, count)));
  }
  // The menu's build loaded the monospaced face, when it could.
  show_menu_page(menu, ui, S, lines, columns);
}

}  // namespace varlen::client
