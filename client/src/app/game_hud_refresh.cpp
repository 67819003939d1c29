// The HUD's callers on the game record: the build and the teardown, and the per-step refresh,
// which gathers what the HUD reads of the rest of the client and runs the areas in their order.
// The parts of the step that drive other groups stay here: the scoreboard's cursor and the hidden
// weapon model while zoomed.
#include <algorithm>

#include <fmt/format.h>

#include "client/app/game_steps.hpp"
#include "client/app/game_struct.hpp"
#include "client/hud/crosshair_widgets.hpp"
#include "client/hud/game/hud_build.hpp"
#include "client/hud/game/hud_refresh.hpp"
#include "client/hud/game/match_standing.hpp"
#include "client/hud/hud_values.hpp"
#include "client/hud/hud_widgets.hpp"
#include "client/hud/map_names.hpp"
#include "client/hud/match_recap.hpp"
#include "client/hud/notices.hpp"
#include "client/net/game/match_end.hpp"
#include "client/net/network_client.hpp"
#include "client/scenario/test_input.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_widgets.hpp"
#include "game/log.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/window/window.hpp"

namespace varlen::client {

namespace game_hud_refresh_cpp {

// The official verdict on the connected server: loopback, or the fetched list. The connection's
// address is already resolved; no name is looked up here.
bool counts_as_official(Game& game) {
  game.menu.official_servers.pump();
  if (game.network) return game.menu.official_servers.is_official(game.network->server_addr());
  return game.menu.official_servers.is_official(game.config.server_addr);
}

// The cursor is free while the scoreboard or the recap is up, grabbed again after.
void scoreboard_cursor(Game& game, torvu::PluginContext& context) {
  torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized();
  if (graphics == nullptr) return;
  torvu::Window& window = *graphics->window;
  if (game.controls.tab_held || game.notices.match_recap_active) {
    if (game.controls.cursor_grabbed == game.controls.tab_cursor_unlocked) return;
    const bool release = game.controls.cursor_grabbed;
    (void)window.set_cursor_grab(release ? torvu::CursorGrabMode::None : torvu::CursorGrabMode::Locked);
    window.set_cursor_visible(release);
    game.controls.tab_cursor_unlocked = release;
  } else if (game.controls.tab_cursor_unlocked) {
    (void)window.set_cursor_grab(torvu::CursorGrabMode::Locked);
    window.set_cursor_visible(false);
    game.controls.tab_cursor_unlocked = false;
  }
}

}  // namespace game_hud_refresh_cpp

void forget_hud_widgets(Game& game) {
  // The font is loaded once, not on every rebuild.
  HudWidgetSet fresh;
  fresh.hud_font = std::move(game.hud.hud_font);
  game.hud = std::move(fresh);
  game.notices.halftime_announce_text = WidgetHandle();
  game.local_view.crosshair = CrosshairWidgets{};
}

void take_down_hud(Game& game, torvu::UserInterface& ui) {
  remove_hud_widgets(game.hud, ui);
  forget_hud_widgets(game);
}

void Game::create_hud(torvu::PluginContext& context) {
  UserInterfaceHost& host = ui_container::first_mut(context.user_interfaces);
  torvu::UserInterface& ui = host.user_interface();
  const glm::vec2 screen = host.screen_size();
  // A crosshair shown outside a game (the editor's, from the menus) goes before the HUD's own.
  if (!local_view.crosshair.root.is_none()) remove_widget(ui, local_view.crosshair.root);
  build_hud_widgets(ui, hud, notices.halftime_announce_text, screen,
                    hud_scale_factor(screen.y, settings.hud_scale), [&](f32 cx, f32 cy, f32 w, f32 h) {
                      local_view.crosshair =
                          crosshair::build(ui, current_crosshair_config(*this), local_view.crosshair_runtime,
                                           true, cx, cy, w, h);
                    });
}

void Game::update_hud_content(torvu::PluginContext& context) {
  using namespace game_hud_refresh_cpp;
  UserInterfaceHost& host = ui_container::first_mut(context.user_interfaces);
  const HudReads reads{
      .player = player,
      .match = match,
      .connection = connection,
      .remote = remote,
      .config = config,
      .settings = settings,
      .bomb_state = bomb.bomb_state,
      .local_team = roster.local_team,
      .spectator_mode = spectating.spectator_mode,
      .spectated_player_id = spectating.spectated_player_id,
      .bomb_carrier = bomb.bomb_carrier,
      .bomb_carrier_team = bomb.bomb_carrier_team,
      .observer = spectating.observer,
      .director_auto = spectating.director_auto,
      .tab_held = controls.tab_held,
      .buy_menu_open = arms.buy_menu_open,
      .is_zoomed = local_view.is_zoomed,
      .is_ready = roster.is_ready,
      .is_short_consent = roster.is_short_consent,
      .ptt_held = controls.ptt_held,
      .server_ranked = tallies.server_ranked,
      .scenario_player = harness.test_player.has_value(),
      .bot_player = harness.test_player && harness.test_player->bot_brain,
      .current_map_path = map_scene.current_map_path,
      .current_area = map_scene.current_area,
      .areas = map_scene.areas,
      .spatial_probe_status =
          showcases.spatial_audio_probe ? &showcases.spatial_audio_probe->status : nullptr,
      .pickup_target = ground.pickup_target,
      .ground_guns = ground.ground_guns,
      .smoke_clouds = effects.smoke_clouds,
      .death_cam_position = local_view.death_cam_position,
      .free_cam_position = spectating.free_cam_position,
      .local_flash_peak = local_senses.local_flash_peak,
      .local_flash_duration_remaining = local_senses.local_flash_duration_remaining,
      .my_refundable_slots = arms.my_refundable_slots,
      .my_ranks = tallies.my_ranks,
      .my_career = tallies.my_career,
      .my_score = tallies.my_score,
      .my_kills = tallies.my_kills,
      .my_assists = tallies.my_assists,
      .my_flash_assists = tallies.my_flash_assists,
      .my_team_flashes = tallies.my_team_flashes,
      .my_enemies_flashed = tallies.my_enemies_flashed,
      .my_deaths = tallies.my_deaths,
      .peer_money = roster.peer_money,
      .peer_careers = tallies.peer_careers,
      .peer_client_ids = roster.peer_client_ids,
      .peer_ready = roster.peer_ready,
      .peer_short_consent = roster.peer_short_consent,
      .reported_players = roster.reported_players,
      .kick_tallies = roster.kick_tallies,
      .cursor_screen_pos = controls.cursor_screen_pos,
      .crosshair_root = local_view.crosshair.root,
      .plant_obligation_suffix = plant_obligation_suffix(),
      .comp_roster_status = comp_roster_status(),
      .console_suggestions = hud.console_suggest_panel.is_none() ? std::vector<std::string>{}
                                                                 : console_suggestions(console.console_input),
      .team_speakers =
          [this] { return voice.voice_decoder.active_team_speakers(run_services.monotonic_clock()); },
      .counts_as_official = [this] { return counts_as_official(*this); },
  };
  HudWrites writes{
      .local_plant_progress = bomb.local_plant_progress,
      .local_defuse_progress = bomb.local_defuse_progress,
      .bomb_death_flash_timer = arms.bomb_death_flash_timer,
      .flash_effect = arms.flash_effect,
      .hide_viewmodel = {},
  };
  if (!scene.is_none())
    writes.hide_viewmodel = [this, &context] { arms.viewmodel.hide(context.scenes.pool.borrow_mut(scene).graph); };
  hud_refresh::Step step{hud,
                         chat,
                         console,
                         controls,
                         notices,
                         reads,
                         writes,
                         host.user_interface(),
                         hud_scale_factor(host.screen_size().y, settings.hud_scale),
                         context.dt};
  switch (spectating.spectator_mode) {
    case SpectatorMode::None:
      step.local = &player;
      break;
    case SpectatorMode::FollowPlayer:
      if (spectating.spectated_player_id) {
        if (const auto found = remote.remote_players.find(*spectating.spectated_player_id);
            found != remote.remote_players.end())
          step.remote = &found->second;
        if (const auto found = roster.spectator_economy.find(*spectating.spectated_player_id);
            found != roster.spectator_economy.end())
          step.economy = &found->second;
      }
      break;
    case SpectatorMode::DeathCam:
    case SpectatorMode::FreeRoam:
      break;
  }
  hud_refresh::status_lines(step);
  hud_refresh::round_lines(step);
  hud_refresh::feed_and_overlays(step);
  hud_refresh::summary_and_recap(step);
  hud_refresh::match_flow_notices(step);
  hud_refresh::zoom_overlays(step);
  hud_refresh::ready_prompt(step);
  hud_refresh::chat_and_console(step);
  hud_refresh::damage_arcs(step);
  client::recap_countdown(
      notices, tallies, match, arms, roster.local_team, config.player_name,
      [this] { return counts_as_official(*this); },
      [this]() -> std::optional<std::string> {
        const std::optional<std::string> name = current_map_name(map_scene.current_map_path);
        return name ? std::optional(prettify_map_name(*name)) : std::nullopt;
      },
      context.dt);
  if (config.permanent_scoreboard) controls.tab_held = true;
  scoreboard_cursor(*this, context);
  hud_refresh::scoreboard(step);
  hud_refresh::money_and_buy_menu(step);
  hud_refresh::teammate_color_label(step);
}

std::string Game::format_match_recap() const {
  return client::format_match_recap(notices.match_stat_rows, notices.recap_winner, notices.recap_final_red,
                                    notices.recap_final_blue);
}

std::string Game::sparkline(const std::vector<f32>& values, usize width) {
  return hud_sparkline(values, width);
}

std::string Game::plant_obligation_suffix() const {
  return client::plant_obligation_suffix(bomb, match, roster.local_team);
}

RosterStatus Game::comp_roster_status() const {
  return client::comp_roster_status(remote, match, roster.local_team);
}

std::optional<PlayerId> Game::scoreboard_hit_test() const {
  const auto [cx, cy] = controls.cursor_screen_pos;
  for (const auto& [player, x, y, w, h] : hud.scoreboard_row_hits)
    if (cx >= x && cx < x + w && cy >= y && cy < y + h) return player;
  return std::nullopt;
}

}  // namespace varlen::client
