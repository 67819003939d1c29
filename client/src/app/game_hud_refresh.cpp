// The HUD's callers on the game record: the build and the teardown, and the per-step refresh
// (hud/game/hud_update) with what only the record reaches: the connection's address for the
// official check, the voice streams' clock, the recap's countdown (net/game) and the window's
// pointer the scoreboard frees.
#include "client/app/game_steps.hpp"
#include "client/app/game_struct.hpp"
#include "client/hud/crosshair_widgets.hpp"
#include "client/hud/game/hud_build.hpp"
#include "client/hud/game/hud_refresh.hpp"
#include "client/hud/game/hud_update.hpp"
#include "client/hud/game/match_standing.hpp"
#include "client/hud/hud_values.hpp"
#include "client/hud/hud_widgets.hpp"
#include "client/hud/map_names.hpp"
#include "client/hud/match_recap.hpp"
#include "client/hud/notices.hpp"
#include "client/net/game/match_end.hpp"
#include "client/net/network_client.hpp"
#include "client/tick/game/input_events.hpp"
#include "client/ui/ui_container.hpp"
#include "client/ui/ui_widgets.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/window/window.hpp"

namespace varlen::client {

namespace game_hud_refresh_cpp {

// The official verdict on the connected server: loopback, or the fetched list. The connection's
// address is already resolved; no name is looked up here.
bool counts_as_official(Game& game) {
  // Pumped on every call before the verdict is read, so the answer rests on whatever the list has
  // taken in by then. This is why the function needs a mutable game.
  game.menu.official_servers.pump();
  // With no connection open, the address in the config is judged instead.
  if (game.network) return game.menu.official_servers.is_official(game.network->server_addr());
  return game.menu.official_servers.is_official(game.config.server_addr);
}

}  // namespace game_hud_refresh_cpp

// Drops the handles only; no widget is removed from the interface here. The crosshair's handles
// live in their own record and are cleared separately, while its runtime state stays.
void forget_hud_widgets(Game& game) {
  // The font is loaded once, not on every rebuild.
  HudWidgetSet fresh;
  // The font must be moved out before the next line overwrites the old set, or it would be lost
  // with it.
  fresh.hud_font = std::move(game.hud.hud_font);
  game.hud = std::move(fresh);
  game.crosshair_view.crosshair = CrosshairWidgets{};
}

// The widgets are removed first because the removal finds them through the handles. Forgetting the
// handles first would leave the widgets in the interface with nothing to reach them by.
void take_down_hud(Game& game, torvu::UserInterface& ui) {
  remove_hud_widgets(game.hud, ui);
  forget_hud_widgets(game);
}

void Game::create_hud(torvu::PluginContext& context) {
  UserInterfaceHost& host = ui_container::first_mut(context.user_interfaces);
  torvu::UserInterface& ui = host.user_interface();
  const glm::vec2 screen = host.screen_size();
  // A crosshair shown outside a game (the editor's, from the menus) goes before the HUD's own.
  if (!crosshair_view.crosshair.root.is_none()) remove_widget(ui, crosshair_view.crosshair.root);
  // The crosshair is built through a callback because its centre and size come from the HUD's
  // layout. Its handles go into crosshair_view and not into the HUD's set.
  build_hud_widgets(ui, hud, screen,
                    hud_scale_factor(screen.y, settings.hud_scale), [&](f32 cx, f32 cy, f32 w, f32 h) {
                      crosshair_view.crosshair =
                          crosshair::build(ui, current_crosshair_config(*this), crosshair_view.crosshair_runtime,
                                           true, cx, cy, w, h);
                    });
}

// Gathers what the refresh reads into one record and hands over the parts that need the whole game
// as callables, so the HUD code itself never has to know the Game type.
void Game::update_hud_content(torvu::PluginContext& context) {
  using namespace game_hud_refresh_cpp;
  std::vector<std::string> suggestions;
  // Suggestions are worked out only while their panel exists; otherwise an empty list is passed
  // on.
  if (!hud.console_suggest_panel.is_none()) suggestions = console_suggestions(console.console_input);
  // Null while there is no scene, so the refresh has to cope without a graph.
  torvu::Graph* graph = scene.is_none() ? nullptr : &context.scenes.pool.borrow_mut(scene).graph;
  const HudSources sources{
      .bomb = bomb,
      .arms = arms,
      .local_inventory = local_inventory,
      .tallies = tallies,
      .match = match,
      .local_senses = local_senses,
      .console = console,
      .controls = controls,
      .player = player,
      .connection = connection,
      .remote = remote,
      .roster = roster,
      .spectating = spectating,
      .local_view = local_view,
      .crosshair_view = crosshair_view,
      .map_scene = map_scene,
      .areas_shown = area_display,
      .ground = ground,
      .effects = effects,
      .showcases = showcases,
      .harness = harness,
      .config = config,
      .settings = settings,
  };
  // The speakers and the official check are callables, so each is worked out only when the refresh
  // asks for it. The third runs the recap's countdown and then settles the scoreboard's key and
  // pointer, at the point the refresh chooses.
  refresh_hud(
      hud, chat, notices, bomb_bars, flashes, sources, std::move(suggestions),
      [this] { return voice_streams.voice_decoder.active_team_speakers(run_services.monotonic_clock()); },
      [this] { return counts_as_official(*this); },
      [&] {
        client::recap_countdown(
            notices, tallies, match, local_inventory, roster.local_team, config.player_name,
            [this] { return counts_as_official(*this); },
            [this]() -> std::optional<std::string> {
              // No map name gives nullopt and not an empty string, so the recap can tell the two
              // apart.
              const std::optional<std::string> name = current_map_name(map_scene.current_map_path);
              return name ? std::optional(prettify_map_name(*name)) : std::nullopt;
            },
            context.dt);
        // Set again each time this runs, so letting go of the key cannot hide a permanent
        // scoreboard. It comes before the pointer call, which is given the same controls.
        if (config.permanent_scoreboard) controls.tab_held = true;
        if (torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized())
          free_pointer_for_scoreboard(controls, notices.match_recap_active, *graphics->window);
      },
      graph, ui_container::first_mut(context.user_interfaces), context.dt);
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

// Finds the row under the cursor among the rectangles kept in the HUD's set; with no rows the
// answer is nullopt. The left and top edges count and the right and bottom do not: with rows 20
// high at y 100 and 120, a cursor at 120 hits only the second. If rectangles overlap, the first in
// the list wins.
std::optional<PlayerId> Game::scoreboard_hit_test() const {
  const auto [cx, cy] = controls.cursor_screen_pos;
  for (const auto& [player, x, y, w, h] : hud.scoreboard_row_hits)
    if (cx >= x && cx < x + w && cy >= y && cy < y + h) return player;
  return std::nullopt;
}

}  // namespace varlen::client
