#include "client/hud/game/hud_update.hpp"

#include <utility>

#include "client/config/client_config.hpp"
#include "client/config/settings.hpp"
#include "client/hud/game/hud_refresh.hpp"
#include "client/hud/game/match_standing.hpp"
#include "client/hud/hud_values.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/local/local_view.hpp"
#include "client/state/local/spectating.hpp"
#include "client/state/match/player_tallies.hpp"
#include "client/state/received/local_inventory.hpp"
#include "client/state/received/local_senses.hpp"
#include "client/state/received/bomb_tracking.hpp"
#include "client/state/received/ground_weapons.hpp"
#include "client/state/run/scenario_harness.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/run/showcase_state.hpp"
#include "client/state/shown/area_display.hpp"
#include "client/state/shown/bomb_bars.hpp"
#include "client/state/shown/crosshair_view.hpp"
#include "client/state/shown/screen_flashes.hpp"
#include "client/ui/ui_host.hpp"

namespace varlen::client {

namespace {

// Whose state the status lines show: the local player, a followed player (with the economy the
// server sent of him), or neither.
void aim_at_view_target(hud_refresh::Step& step, const PlayerController& player, const Spectating& spectating,
                        const RemotePlayers& remote, const PeerRoster& roster) {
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
}

// What the HUD reads this frame, gathered from the records that hold it.
HudReads hud_reads(const BombTracking& bomb, const LocalInventory& local_inventory, const PlayerTallies& tallies,
                   const MatchStatus& match, const LocalSenses& local_senses, const LocalControls& controls,
                   const PlayerController& player, const ConnectionState& connection, const RemotePlayers& remote,
                   const PeerRoster& roster, const Spectating& spectating, const LocalView& local_view,
                   const CrosshairView& crosshair_view, const MapScene& map_scene, const AreaDisplay& areas_shown,
                   const GroundWeapons& ground, const EffectsState& effects, const ShowcaseState& showcases,
                   const ScenarioHarness& harness, const ClientConfig& config, const GameSettings& settings,
                   std::vector<std::string> console_suggestions,
                   const std::function<std::vector<game::PlayerId>()>& team_speakers,
                   const std::function<bool()>& counts_as_official) {
  return HudReads{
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
      .buy_menu_open = controls.buy_menu_open,
      .is_zoomed = local_view.is_zoomed,
      .is_ready = roster.is_ready,
      .is_short_consent = roster.is_short_consent,
      .ptt_held = controls.ptt_held,
      .server_ranked = tallies.server_ranked,
      .scenario_player = harness.test_player.has_value(),
      .bot_player = is_bot_scenario(harness),
      .current_map_path = map_scene.current_map_path,
      .current_area = areas_shown.current_area,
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
      .my_refundable_slots = local_inventory.my_refundable_slots,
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
      .my_map_vote = roster.my_map_vote,
      .peer_short_consent = roster.peer_short_consent,
      .reported_players = roster.reported_players,
      .kick_tallies = roster.kick_tallies,
      .cursor_screen_pos = controls.cursor_screen_pos,
      .crosshair_root = crosshair_view.crosshair.root,
      .plant_obligation_suffix = plant_obligation_suffix(bomb, match, roster.local_team),
      .comp_roster_status = comp_roster_status(remote, match, roster.local_team),
      .console_suggestions = std::move(console_suggestions),
      .team_speakers = team_speakers,
      .counts_as_official = counts_as_official,
  };
}

}  // namespace

void refresh_hud(HudWidgetSet& hud, ChatState& chat, MatchNotices& notices, const BombTracking& bomb,
                 BombBars& bars, const LocalArms& arms, const LocalInventory& local_inventory,
                 ScreenFlashes& flashes,
                 const PlayerTallies& tallies, const MatchStatus& match, const LocalSenses& local_senses,
                 const ConsoleState& console, const LocalControls& controls, const PlayerController& player,
                 const ConnectionState& connection, const RemotePlayers& remote, const PeerRoster& roster,
                 const Spectating& spectating, const LocalView& local_view, const CrosshairView& crosshair_view,
                 const MapScene& map_scene, const AreaDisplay& areas_shown, const GroundWeapons& ground,
                 const EffectsState& effects, const ShowcaseState& showcases,
                 const ScenarioHarness& harness, const ClientConfig& config, const GameSettings& settings,
                 std::vector<std::string> console_suggestions,
                 const std::function<std::vector<game::PlayerId>()>& team_speakers,
                 const std::function<bool()>& counts_as_official,
                 const std::function<void()>& before_scoreboard, torvu::Graph* scene, UserInterfaceHost& host,
                 game::f32 dt) {
  const HudReads reads = hud_reads(bomb, local_inventory, tallies, match, local_senses, controls, player, connection,
                                   remote, roster, spectating, local_view, crosshair_view, map_scene, areas_shown,
                                   ground, effects, showcases, harness, config, settings,
                                   std::move(console_suggestions), team_speakers, counts_as_official);
  HudWrites writes{
      .local_plant_progress = bars.local_plant_progress,
      .local_defuse_progress = bars.local_defuse_progress,
      .bomb_death_flash_timer = flashes.bomb_death_flash_timer,
      .flash_effect = flashes.flash_effect,
      .hide_viewmodel = {},
  };
  if (scene != nullptr) writes.hide_viewmodel = [&arms, scene] { arms.viewmodel.hide(*scene); };
  hud_refresh::Step step{hud,
                         chat,
                         console,
                         controls,
                         notices,
                         reads,
                         writes,
                         host.user_interface(),
                         hud_scale_factor(host.screen_size().y, settings.hud_scale),
                         dt};
  aim_at_view_target(step, player, spectating, remote, roster);
  hud_refresh::status_lines(step);
  hud_refresh::round_lines(step);
  hud_refresh::feed_and_overlays(step);
  hud_refresh::summary_and_recap(step);
  hud_refresh::match_flow_notices(step);
  hud_refresh::zoom_overlays(step);
  hud_refresh::ready_prompt(step);
  hud_refresh::chat_and_console(step);
  hud_refresh::damage_arcs(step);
  before_scoreboard();
  hud_refresh::scoreboard(step);
  hud_refresh::money_and_buy_menu(step);
  hud_refresh::teammate_color_label(step);
}

}  // namespace varlen::client
