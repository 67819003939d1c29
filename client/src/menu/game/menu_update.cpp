// The menus outside play: the per-update upkeep, the widgets of the front end and the page that
// the one menu text shows.
#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>

#include "client/app/game_display.hpp"
#include "client/app/game_struct.hpp"
#include "client/hud/game/game_hud.hpp"
#include "client/menu/career_text.hpp"
#include "client/menu/game/home_scene.hpp"
#include "client/menu/menu_lines.hpp"
#include "client/menu/menu_widgets.hpp"
#include "client/menu/settings.hpp"
#include "client/ui/ui_container.hpp"
#include "game/log.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"

namespace varlen::client {

namespace menu_update_cpp {

constexpr std::string_view kTarget = "client::ui::main_menu";
constexpr std::string_view kVersionLabel = "v0.1.0";
constexpr torvu::Color kMenuBackground{15, 15, 25, 255};
constexpr torvu::Color kChartHeading{120, 190, 150, 255};
constexpr torvu::Color kDim{180, 180, 190, 255};
constexpr torvu::Color kBlock{235, 235, 240, 255};

bool is_menu_screen(GameState state) {
  return state == GameState::MainMenu || state == GameState::SettingsMenu ||
         state == GameState::CrosshairEditor || state == GameState::ServerBrowser;
}

bool is_list_screen(GameState state) {
  return state == GameState::SettingsMenu || state == GameState::CrosshairEditor ||
         state == GameState::ServerBrowser;
}

constexpr WidgetHandle Game::* kMenuWidgetFields[] = {
    &Game::menu_text,        &Game::menu_background, &Game::menu_title,      &Game::menu_rank_toggle,
    &Game::menu_version,     &Game::menu_stats_text, &Game::menu_chart_label,
};

void remove_menu(Game& game, torvu::UserInterface& ui) {
  for (const WidgetHandle widget : std::exchange(game.menu_handles, {})) menu_send_remove(ui, widget);
  game.menu_chart_bars.clear();
  game.menu_dashboard.clear();
  game.menu_created = false;
  for (WidgetHandle Game::* field : kMenuWidgetFields) game.*field = WidgetHandle();
}

// The updater's waiting messages, taken without blocking and applied in arrival order.
void drain_update_messages(updater::Updater& updater) {
  if (!updater.rx) return;
  std::vector<updater::UpdateMsg> batch;
  while (std::optional<updater::UpdateMsg> message = updater.rx->try_recv()) batch.push_back(std::move(*message));
  for (const updater::UpdateMsg& message : batch) updater.apply(message);
}

}  // namespace menu_update_cpp

void Game::update_menu_state_and_display(torvu::PluginContext& context) {
  using namespace menu_update_cpp;
  keep_home_menu_scene(*this, context.scenes);

  updater.start_check();
  drain_update_messages(updater);

  if (config.screenshot_interval > 0.0f && menu_scene_built) {
    last_screenshot_time += context.dt;
    if (last_screenshot_time >= config.screenshot_interval) {
      last_screenshot_time = 0.0f;
      capture_screenshot(context.graphics_context, std::string("home_menu"));
    }
  }

  UserInterfaceHost& host = ui_container::first_mut(context.user_interfaces);
  torvu::UserInterface& ui = host.user_interface();
  if (torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized()) {
    const glm::uvec2 inner = graphics->window->inner_size();
    // A minimised window reports no size: nothing follows it, and a rebuild request is dropped.
    if (inner.x != 0 && inner.y != 0) {
      const glm::vec2 size(static_cast<f32>(inner.x), static_cast<f32>(inner.y));
      if (host.screen_size() != size) host.set_screen_size(size);
      if (menu_created && (menu_built_size != size || stats_panel_dirty)) remove_menu(*this, ui);
    }
  }
  if (!menu_created) {
    construct_menu_user_interface(ui);
    menu_created = true;
  }
  stats_panel_dirty = false;

  if (pending_settings_apply) apply_display_settings(context.graphics_context);
  follow_windowed_resize(context.graphics_context);

  refresh_menu_display_text(ui, context.graphics_context);
}

void Game::construct_menu_user_interface(torvu::UserInterface& ui) {
  using namespace menu_update_cpp;
  // The menus' arrows and marks are in no built-in face.
  ensure_fallback_font();
  const std::vector<WidgetHandle> before_list = menu_root_children(ui);
  const std::unordered_set<WidgetHandle> before(before_list.begin(), before_list.end());
  const glm::vec2 screen = menu_screen_size(ui);
  menu_built_size = screen;
  const f32 W = screen.x, H = screen.y, s = H / 720.0f;

  menu_background = build_menu_border(ui, {0.0f, 0.0f}, {W, H}, kMenuBackground, std::nullopt);
  menu_title = build_menu_text(ui, "VARLEN", {0.5f * W - 180.0f * s, 0.2f * H}, 72.0f * s, {255, 80, 80, 255});
  menu_version = build_menu_text(ui, kVersionLabel, {W - 100.0f * s, H - 30.0f * s}, 14.0f * s, {100, 100, 100, 255});
  menu_text = build_menu_text(ui, "", {0.5f * W - 80.0f * s, 0.45f * H}, 22.0f * s, {255, 255, 255, 255});
  menu_stats_text = build_menu_text(ui, career_summary_text(local_stats, settings.home_rank_mode),
                                    {0.05f * W, 0.15f * H}, 14.0f * s, {205, 205, 215, 255});
  menu_rank_toggle = build_menu_text(ui, rank_toggle_text(local_stats.ranks, settings.home_rank_mode),
                                     {0.05f * W, 0.6f * H}, 14.0f * s, {120, 190, 235, 255});
  menu_chart_label =
      build_menu_text(ui, "SKILL PROGRESSION", {0.115f * W - 44.0f * s, 0.72f * H}, 14.0f * s, kChartHeading);

  menu_chart_bars.clear();
  build_chart_widgets(ui,
                      plan_progression_chart(rating_chart_points(local_stats.rating_history),
                                             {0.115f * W, 0.76f * H, 0.255f * W, 0.145f * H}, s),
                      screen, s, menu_chart_bars);
  menu_dashboard.clear();
  build_career_dashboard(ui, W, H, s);

  menu_handles.clear();
  for (const WidgetHandle child : menu_root_children(ui))
    if (!before.contains(child)) menu_handles.push_back(child);
  VLOG_INFO(menu_update_cpp::kTarget, "Menu UI created ({} widgets)", menu_handles.size());
}

void Game::build_career_dashboard(torvu::UserInterface& ui, f32 W, f32 H, f32 s) {
  using namespace menu_update_cpp;
  const auto text = [&](std::string_view value, torvu::Color color, f32 size, glm::vec2 at) {
    menu_dashboard.push_back(build_menu_text(ui, value, at, size * s, color));
  };
  // The overview and the two tables pad their columns with spaces: a monospaced face lines them up.
  const std::optional<torvu::Resource<torvu::Font>>& columns = ensure_hud_font(hud, ensure_fallback_font());
  const auto table = [&](std::string_view value, f32 size, glm::vec2 at) {
    menu_dashboard.push_back(build_menu_text(ui, value, at, size * s, kBlock, columns ? &*columns : nullptr));
  };
  const HomeRankMode mode = settings.home_rank_mode;
  text("CAREER STATS", {255, 90, 90, 255}, 34.0f, {0.5f * W - 110.0f * s, 0.035f * H});
  text("[Esc] Back", kDim, 14.0f, {0.05f * W, 0.04f * H});
  table(career_overview_text(local_stats, mode), 15.0f, {0.05f * W, 0.12f * H});
  text("SKILL PROGRESSION", kChartHeading, 14.0f, {0.4f * W - 44.0f * s, 0.11f * H});
  build_chart_widgets(ui,
                      plan_progression_chart(rating_chart_points(local_stats.rating_history),
                                             {0.4f * W, 0.16f * H, 0.32f * W, 0.2f * H}, s),
                      {W, H}, s, menu_dashboard);
  text("CLUTCHES", kChartHeading, 14.0f, {0.4f * W - 44.0f * s, 0.47f * H});
  const f32 track_x = 0.4f * W + 0.055f * W, track_w = 0.16f * W, track_h = 0.022f * H;
  for (usize k = 1; k <= 5; ++k) {
    const u32 attempts = local_stats.career.clutch_att_by[k - 1];
    const u32 wins = local_stats.career.clutch_won_by[k - 1];
    const f32 top = 0.51f * H + static_cast<f32>(k - 1) * 0.036f * H;
    text(fmt::format("1v{}", k), kDim, 13.0f, {0.4f * W - 44.0f * s, top - 2.0f * s});
    menu_dashboard.push_back(build_menu_border(ui, {track_x, top}, {track_w, track_h}, {50, 50, 62, 255}, 1.0f));
    if (attempts > 0) {
      const f32 share = std::min(1.0f, static_cast<f32>(wins) / static_cast<f32>(attempts));
      menu_dashboard.push_back(build_menu_border(ui, {track_x, top}, {std::max(1.0f, share * track_w), track_h},
                                                 {80, 210, 130, 255}, 1.0f));
    }
    text(fmt::format("{}/{}", wins, attempts), kDim, 13.0f, {track_x + track_w + 8.0f * s, top - 2.0f * s});
  }
  table(weapon_usage_text(local_stats.weapons), 13.0f, {0.74f * W, 0.12f * H});
  table(map_performance_text(local_stats.maps), 13.0f, {0.05f * W, 0.6f * H});
}

void Game::refresh_menu_display_text(torvu::UserInterface& ui, torvu::GraphicsContext& graphics) {
  using namespace menu_update_cpp;
  if (menu_text.is_none()) return;
  const GameState S = game_state;
  const bool menu = is_menu_screen(S);
  const bool career = S == GameState::MainMenu && stats_page_open;
  const bool connected = network != nullptr;
  const bool summary = S == GameState::MainMenu && !career && !connected && !career_is_empty(local_stats);
  const auto visible = [&](WidgetHandle widget, bool value) {
    if (!widget.is_none()) menu_send_visibility(ui, widget, value);
  };

  visible(menu_text, menu && !career);
  visible(menu_background, menu);
  if (!menu_background.is_none()) {
    const u8 alpha = career ? 240 : connected ? 180 : menu_scene_built ? 0 : 255;
    menu_send_background(ui, menu_background, {15, 15, 25, alpha});
  }
  visible(menu_title, S == GameState::MainMenu && !career);
  visible(menu_version, menu);
  for (const WidgetHandle widget : {menu_stats_text, menu_rank_toggle, menu_chart_label}) visible(widget, summary);
  for (const WidgetHandle widget : menu_chart_bars) visible(widget, summary);
  for (const WidgetHandle widget : menu_dashboard) visible(widget, career);

  const glm::vec2 screen = menu_screen_size(ui);
  const f32 W = screen.x, H = screen.y;
  const bool list = is_list_screen(S);
  const f32 K = list ? 300.0f : 80.0f, F = list ? 0.08f : 0.45f;
  menu_send_position(ui, menu_text, {0.5f * W - (H / 720.0f) * K, F * H});

  if (S == GameState::ServerBrowser) {
    official_servers.ca_file = updater.setup.transport.ca_file;
    official_servers.start_fetch(updater.base_url);
    official_servers.pump();
  }
  if (S == GameState::SettingsMenu)
    if (torvu::InitializedGraphicsContext* initialized = graphics.as_initialized())
      monitors_cache = monitor_list(WindowMonitors(*initialized->window));

  std::vector<MenuLine> lines;
  if (S == GameState::MainMenu) {
    if (force_name_entry)
      lines = name_entry_lines(text_input_buffer);
    else {
      MainPageInput input{connected, &notices.disconnect_notice, main_menu_selection, main_menu_confirm,
                          &updater};
      // The type size follows the number of lines, which no label's length changes.
      const usize count = main_page_lines(input).size();
      input.line_chars = menu_line_chars(W, 0.5f * W - (H / 720.0f) * K, menu_type_size(H, list, count));
      lines = main_page_lines(input);
    }
  } else if (S == GameState::SettingsMenu) {
    lines = window_settings_page(generate_settings_menu_lines(), H, settings_selection,
                                 pending_display_change.has_value());
  } else if (S == GameState::CrosshairEditor) {
    lines = crosshair_editor_lines();
  }
  if (S == GameState::ServerBrowser) {
    refresh_server_status();
    lines = generate_server_browser_lines();
  }
  const f32 size = S == GameState::SettingsMenu ? 22.0f : menu_type_size(H, list, lines.size());

  DisplayedPage page = display_page(lines);
  menu_line_actions = std::move(page.actions);
  menu_display_text = std::move(page.text);
  menu_send_font_size(ui, menu_text, size);
  menu_send_text(ui, menu_text, menu_display_text);
}

void Game::cycle_monitor_index(i32 step) {
  settings.monitor_index = cycled_monitor_index(settings.monitor_index, monitors_cache.size(), step);
}

}  // namespace varlen::client
