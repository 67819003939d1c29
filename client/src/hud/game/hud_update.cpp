/*
 * Refreshes the whole HUD for one frame. The scattered client records are first gathered into one
 * HudReads, and the few things the steps may change go into a HudWrites; both are bundled with the
 * widgets into a Step. The view target is then chosen, and the same Step passes through the
 * refresh functions one after another in a fixed order. Reads, writes and step live on the stack
 * of refresh_hud, so nothing may hold on to them after the call.
 */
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
  // Only pointers are set here, and only for the mode that needs them. What a case does not set
  // keeps the value the Step was built with, so this relies on a fresh Step each time.
  switch (spectating.spectator_mode) {
    case SpectatorMode::None:
      step.local = &player;
      break;
    case SpectatorMode::FollowPlayer:
      // An id without an entry among the remote players leaves remote unset, and the status lines
      // then go blank instead of showing someone else.
      if (spectating.spectated_player_id) {
        if (const auto found = remote.remote_players.find(*spectating.spectated_player_id);
            found != remote.remote_players.end())
          step.remote = &found->second;
        // Looked up separately from the player, so either can be found without the other. A
        // followed player without an economy entry still shows health, weapon and speed, but no
        // weight or grenade counts.
        if (const auto found = roster.spectator_economy.find(*spectating.spectated_player_id);
            found != roster.spectator_economy.end())
          step.economy = &found->second;
      }
      break;
    // These views follow nobody, so the status lines are emptied.
    case SpectatorMode::DeathCam:
    case SpectatorMode::FreeRoam:
      break;
  }
}

// What the HUD reads this frame, gathered from the records that hold it.
HudReads hud_reads(const HudSources& in, std::vector<std::string> console_suggestions,
                   const std::function<std::vector<game::PlayerId>()>& team_speakers,
                   const std::function<bool()>& counts_as_official) {
  // Designated initialisers have to follow the order in which HudReads declares its members, so a
  // new field goes at its matching place. The probe status is a pointer into the showcase record,
  // null when no probe exists. The plant suffix and the roster status are worked out here, before
  // any step runs, while team_speakers and counts_as_official are passed on as callables, not as
  // results.
  return HudReads{
      .player = in.player,
      .match = in.match,
      .connection = in.connection,
      .remote = in.remote,
      .config = in.config,
      .settings = in.settings,
      .bomb_state = in.bomb.bomb_state,
      .local_team = in.roster.local_team,
      .spectator_mode = in.spectating.spectator_mode,
      .spectated_player_id = in.spectating.spectated_player_id,
      .bomb_carrier = in.bomb.bomb_carrier,
      .bomb_carrier_team = in.bomb.bomb_carrier_team,
      .observer = in.spectating.observer,
      .director_auto = in.spectating.director_auto,
      .tab_held = in.controls.tab_held,
      .buy_menu_open = in.controls.buy_menu_open,
      .is_zoomed = in.local_view.is_zoomed,
      .is_ready = in.roster.is_ready,
      .is_short_consent = in.roster.is_short_consent,
      .ptt_held = in.controls.ptt_held,
      .server_ranked = in.tallies.server_ranked,
      .scenario_player = in.harness.test_player.has_value(),
      .bot_player = is_bot_scenario(in.harness),
      .current_map_path = in.map_scene.current_map_path,
      .current_area = in.areas_shown.current_area,
      .areas = in.map_scene.areas,
      .spatial_probe_status =
          in.showcases.spatial_audio_probe ? &in.showcases.spatial_audio_probe->status : nullptr,
      .pickup_target = in.ground.pickup_target,
      .ground_guns = in.ground.ground_guns,
      .smoke_clouds = in.effects.smoke_clouds,
      .death_cam_position = in.local_view.death_cam_position,
      .free_cam_position = in.spectating.free_cam_position,
      .local_flash_peak = in.local_senses.local_flash_peak,
      .local_flash_duration_remaining = in.local_senses.local_flash_duration_remaining,
      .my_refundable_slots = in.local_inventory.my_refundable_slots,
      .my_ranks = in.tallies.my_ranks,
      .my_career = in.tallies.my_career,
      .my_score = in.tallies.my_score,
      .my_kills = in.tallies.my_kills,
      .my_assists = in.tallies.my_assists,
      .my_flash_assists = in.tallies.my_flash_assists,
      .my_team_flashes = in.tallies.my_team_flashes,
      .my_enemies_flashed = in.tallies.my_enemies_flashed,
      .my_deaths = in.tallies.my_deaths,
      .peer_money = in.roster.peer_money,
      .peer_careers = in.tallies.peer_careers,
      .peer_client_ids = in.roster.peer_client_ids,
      .peer_ready = in.roster.peer_ready,
      .my_map_vote = in.roster.my_map_vote,
      .peer_short_consent = in.roster.peer_short_consent,
      .reported_players = in.roster.reported_players,
      .kick_tallies = in.roster.kick_tallies,
      .cursor_screen_pos = in.controls.cursor_screen_pos,
      .crosshair_root = in.crosshair_view.crosshair.root,
      .plant_obligation_suffix = plant_obligation_suffix(in.bomb, in.match, in.roster.local_team),
      .comp_roster_status = comp_roster_status(in.remote, in.match, in.roster.local_team),
      .console_suggestions = std::move(console_suggestions),
      .team_speakers = team_speakers,
      .counts_as_official = counts_as_official,
  };
}

}  // namespace

// The scene may be null, but before_scoreboard is called without a check and has to hold a
// function, since calling an empty std::function throws.
void refresh_hud(HudWidgetSet& hud, ChatState& chat, MatchNotices& notices, BombBars& bars, ScreenFlashes& flashes,
                 const HudSources& in, std::vector<std::string> console_suggestions,
                 const std::function<std::vector<game::PlayerId>()>& team_speakers,
                 const std::function<bool()>& counts_as_official,
                 const std::function<void()>& before_scoreboard, torvu::Graph* scene, UserInterfaceHost& host,
                 game::f32 dt) {
  // Taken once, ahead of all the steps. The suggestions are moved in, so later code must get them
  // from reads and not from the parameter.
  const HudReads reads = hud_reads(in, std::move(console_suggestions), team_speakers, counts_as_official);
  HudWrites writes{
      .local_plant_progress = bars.local_plant_progress,
      .local_defuse_progress = bars.local_defuse_progress,
      .bomb_death_flash_timer = flashes.bomb_death_flash_timer,
      .flash_effect = flashes.flash_effect,
      .hide_viewmodel = {},
  };
  // Without a scene the callback stays empty, so a step has to test it before calling. The lambda
  // keeps a reference to the arms and the raw scene pointer, and is good only while both exist.
  if (scene != nullptr) writes.hide_viewmodel = [&arms = in.arms, scene] { arms.viewmodel.hide(*scene); };
  // Initialised by position, so the arguments must stay in the order of the members of Step. The
  // view target pointers are not among them; they are filled in by the next call.
  hud_refresh::Step step{hud,
                         chat,
                         in.console,
                         in.controls,
                         notices,
                         reads,
                         writes,
                         host.user_interface(),
                         hud_scale_factor(host.screen_size().y, in.settings.hud_scale),
                         dt};
  // Has to come before status_lines, which picks its source by whether local or remote is set.
  aim_at_view_target(step, in.player, in.spectating, in.remote, in.roster);
  hud_refresh::status_lines(step);
  hud_refresh::round_lines(step);
  hud_refresh::feed_and_overlays(step);
  hud_refresh::summary_and_recap(step);
  hud_refresh::match_flow_notices(step);
  hud_refresh::zoom_overlays(step);
  hud_refresh::ready_prompt(step);
  hud_refresh::chat_and_console(step);
  hud_refresh::damage_arcs(step);
  // The caller's hook sits directly in front of the scoreboard, with no other step between. Moving
  // either one changes what the scoreboard finds when it runs.
  before_scoreboard();
  hud_refresh::scoreboard(step);
  hud_refresh::money_and_buy_menu(step);
  hud_refresh::teammate_color_label(step);
}

}  // namespace varlen::client
