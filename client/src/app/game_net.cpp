// The connection's life (opened, accepted, dropped) and the passes over the server's messages:
// the handshake's, the sign-on's and the joined client's, each admitted message routed to the
// rule of its kind.
#include <fmt/format.h>

#include "client/app/game_join.hpp"
#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/fx/game/bomb_actions.hpp"
#include "client/map/game/map_load_finish.hpp"
#include "client/net/game/bomb_messages.hpp"
#include "client/net/game/connection.hpp"
#include "client/net/game/departed_players.hpp"
#include "client/net/game/grenade_messages.hpp"
#include "client/net/game/match_messages.hpp"
#include "client/net/game/player_lookup.hpp"
#include "client/net/game/player_messages.hpp"
#include "client/net/game/roster_messages.hpp"
#include "client/net/game/round_messages.hpp"
#include "client/net/join_rules.hpp"
#include "client/net/message_check.hpp"
#include "client/net/network_client.hpp"
#include "client/scenario/test_input.hpp"
#include "client/state/received/peer_text.hpp"
#include "client/tick/game/camera.hpp"
#include "client/tick/game/input_events.hpp"
#include "client/tick/game/spectator_director.hpp"
#include "client/tick/game/local_tick.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/task_pool_handler.hpp"

namespace varlen::client {

namespace game_net_conn_detail {

// Log target of the lines about the connection's life: removal, rejection, leaving and silence.
// Lines about single messages go under `kNetTarget` below.
constexpr std::string_view kConnTarget = "client::game_net_conn";
// Silence in seconds that `check_connection_watchdog` puts up with. The limit itself still passes:
// 5.0 s keeps the connection, 5.1 s goes on to the datagram check.
constexpr f32 kWatchdogSeconds = 5.0f;

// Ends the connection (its release says `Disconnect`) and shows the main menu with `notice`; the
// frame update gives the menu the pointer back.
void return_to_main_menu(Game& game, std::optional<std::string> notice) {
  // The client is released before the records are reset, the same order as on the other paths that
  // end a connection here. Code that runs later tests `network` for null to learn that the
  // connection is gone.
  game.network.reset();
  game.reset_connection_state();
  // Assigned even when empty: `std::nullopt` wipes a notice left by an earlier disconnect, so a
  // join the player left himself shows none.
  game.menu.disconnect_notice = std::move(notice);
  game.game_state = GameState::MainMenu;
  game.menu.main_menu_selection = MainMenuOption::Play;
  game.put_away_match_input();
}

// The server said it removed this client (kicked, timed out): the connection ends and the main
// menu tells why. A scenario run that timed out ends with its connection-error verdict; a kicked
// one plays its script on to its verdict, the kick being part of what it tests.
void leave_removed_connection(Game& game, proto::LeaveReason reason) {
  VLOG_SERVER_WARN_ABOUT(game, 0, kConnTarget, "The server removed this client ({})", proto::leave_reason_name(reason));
  // This return leaves `network` set. The `PlayerLeft` overload of `PlayingDispatch` tests exactly
  // that to decide whether the leave still goes through the roster rule.
  if (game.harness.test_player && reason == proto::LeaveReason::Kicked) return;
  // Reached by a scenario for the reasons other than a kick. The run ends with the status the test
  // player gives, so the menu state is not touched and no notice is set.
  if (game.harness.test_player) {
    game.network.reset();
    game.reset_connection_state();
    const int status = game.harness.test_player->connection_error();
    game.run_services.end_run(status);
    return;
  }
  // The part before the line break is the headline and the part after it the explanation. A reason
  // other than a kick or a timeout falls to the last text, so a new `LeaveReason` still gets a
  // notice.
  return_to_main_menu(
      game, reason == proto::LeaveReason::Kicked
                ? fmt::format("KICKED\nYou were kicked from {}", game.config.server_addr)
            : reason == proto::LeaveReason::TimedOut
                ? fmt::format("CONNECTION LOST\n{} stopped hearing from this client", game.config.server_addr)
                : fmt::format("DISCONNECTED\n{} ended the connection", game.config.server_addr));
}

// Gathers the records of a match that `reset_connection_state`, `reset_for_map_change` and
// `accept_connection` hand over together. Building the set in one place keeps the three in step: a
// record added here reaches all of them.
join::MatchTracking match_tracking(Game& game) {
  return join::MatchTracking{.interp = game.interp,
                             .animations = game.remote_anims,
                             .tallies = game.tallies,
                             .roster = game.roster,
                             .local_inventory = game.local_inventory,
                             .correction = game.correction,
                             .bomb = game.bomb,
                             .notices = game.notices};
}

}  // namespace game_net_conn_detail

using namespace game_net_conn_detail;

namespace game_net_detail {

// Log target of the lines about single messages in the handshake, the sign-on and the match.
constexpr std::string_view kNetTarget = "client::game_net";
using ServerMsg = proto::ServerMessage;

// Shared by the handshake, the sign-on and the match, so a career update has the same effect
// whenever it comes.
void take_weapon_career(Game& game, const ServerMsg::WeaponCareerUpdate& update) {
  // An empty list leaves the weapons known so far in place. A list with entries replaces the old
  // one whole; nothing is merged.
  if (!update.weapons.empty()) game.local_inventory.my_weapons = update.weapons;
}

// The roster and economy messages that may come before the baseline.
bool handle_roster_message(Game& game, ServerMsg& message) {
  // The branch is chosen at compile time for each message kind. True means the message was used up
  // here; false means it was left untouched and the caller may still read it, which
  // `handle_handshake_message` relies on.
  return std::visit(
      [&]<class M>(M& m) {
        if constexpr (std::is_same_v<M, ServerMsg::PlayerJoined>) {
          // The rule enters the player and gives back the name for the log line. It must run
          // before the kick vote below, whose lookup is built over the roster.
          const std::string name =
              roster_messages::admit_joined_player(game.roster, game.tallies, game.harness, m);
          // An empty `client_id` names nobody a kept kick vote could be matched with, so the vote
          // is raised again only for a player who came with one.
          if (!m.client_id.empty()) game.reassert_kick_vote(m.player_id, m.client_id);
          VLOG_SERVER_INFO(game, m.player_id.value, kNetTarget, "Player {} ({}) joined (backfill during connect)",
                           shown_text(name, message_bounds::kMaxNameChars), m.player_id.value);
          return true;
        } else if constexpr (std::is_same_v<M, ServerMsg::BombCarrierUpdate>) {
          // The sign-on has its own carrier rule: unlike the one in `PlayingDispatch` it is not
          // given the local weapons, and its outcome does not let go of the fire control.
          bomb_messages::take_signon_carrier(game.bomb, game.connection, game.roster.local_team,
                                             join::warning_gate(game), m);
          return true;
        } else if constexpr (std::is_same_v<M, ServerMsg::MoneyUpdate>) {
          game.handle_money_update(m.player_id, m.money, m.change, m.reason);
          return true;
        } else if constexpr (std::is_same_v<M, ServerMsg::InventoryUpdate>) {
          game.handle_inventory_update(m.player_id, m.tick, m.inventory, m.refundable_slots);
          return true;
        } else if constexpr (std::is_same_v<M, ServerMsg::WeaponCareerUpdate>) {
          take_weapon_career(game, m);
          return true;
        } else {
          // Every kind not named above ends here, so a new message kind compiles without a branch
          // and is simply passed back to the caller.
          return false;
        }
      },
      message.value);
}

// Turns the full snapshot into the client's starting state: tunables first, then peers, match,
// world, bomb and the local player's own goods, and the change to gameplay last. The snapshot is
// taken by reference and partly moved from, so the caller must not read its lists afterwards.
void apply_baseline(Game& game, torvu::PluginContext& context, proto::BaselineSnapshot& b) {
  // The server's tunables go in before the rest of the snapshot, through the same function as a
  // later `CvarUpdate`, so the steps below already run under the server's values.
  for (const auto& [name, value] : b.cvars) take_server_tunable(name, value);
  VLOG_SERVER_INFO(game, 0, kNetTarget, "Baseline carried {} peer client_ids for cache seeding",
                   b.peer_client_ids.size());
  // The peers enter the roster before the loop below, because `reassert_kick_vote` looks its
  // target up through records that include the roster.
  roster_messages::take_baseline_peers(game.roster, b);
  for (const auto& [id, client_id] : b.peer_client_ids)
    if (!client_id.empty()) game.reassert_kick_vote(id, client_id);
  // The sizes have to be read here: the players, grenades and glass panes are moved out of the
  // snapshot further down, and a count taken after that could not be relied on.
  VLOG_SERVER_INFO(game, 0, kNetTarget,
                   "Applying BaselineSnapshot: tick={} players={} grenades={} glass_panes={} fire_zones={}",
            b.tick.value, b.players.size(), b.grenades.size(), b.glass_panes.size(), b.fire_zones.size());

  round_messages::take_baseline_match(game.match, game.notices, game.chat, game.harness, game.tallies,
                                      b.match_state);

  // The two empty arguments are the position frames and the held players, neither of which a
  // baseline brings. The last argument marks the snapshot as the baseline; the live `GameState`
  // message leaves that argument at its default.
  game.handle_game_state(std::move(b.players), b.tick, {}, std::move(b.grenades), std::move(b.glass_panes),
                         std::move(b.dropped_weapons), {}, /*baseline=*/true);
  game.handle_bomb_state_update(b.tick, b.bomb_state);
  // The carrier and his team are written straight into the record, since a baseline states who
  // carries the bomb and is not a change of carrier to react to.
  game.bomb.bomb_carrier = b.bomb_carrier;
  game.bomb.bomb_carrier_team = b.bomb_carrier_team;

  // The id is dereferenced just below, and an empty optional there would be undefined behaviour.
  // The panic turns a broken order of messages into a clear stop.
  if (!game.connection.my_player_id)
    torvu::panic(
        "FATAL: BaselineSnapshot received but my_player_id is None — ConnectAccepted must have been "
        "processed "
        "before this point");
  // The empty last argument is the list of refundable slots, which the baseline does not supply. A
  // later `InventoryUpdate` brings its own.
  game.handle_inventory_update(*game.connection.my_player_id, b.tick, b.inventory, {});
  // The balance is set directly instead of through `handle_money_update`, which also wants a
  // change and a reason; a baseline has neither.
  game.player.weapons.money = b.money;
  for (const proto::FireZoneBaseline& zone : b.fire_zones)
    VLOG_SERVER_WARN_ABOUT(game, 0, kNetTarget,
                           "BaselineSnapshot fire zone (REVISIT-step5 visual): thrower={} tiles={} age={:.2f}s",
              zone.owner_id.value, zone.tiles.size(), zone.age);
  // Comes last so that the match starts on complete records. `handle_signon_message` then reads
  // `game_state` to learn whether the client really is playing.
  game.transition_to_gameplay_state(context);
}

// The round that ended takes its sounds along: the queued shot, the relayed sounds, the bounces,
// the knife and flesh hits, the detonations and every sound still to come. The one-shot
// feedback flags stay.
void drop_round_sounds(Game& game) {
  game.fx_sounds.pending_weapon_sound.reset();
  game.fx_sounds.pending_knife_wall_hits.clear();
  game.fx_sounds.pending_grenade_sounds.clear();
  // Delayed 2D sounds wait in four places: `fx_sounds`, `net_sounds`, `tick_sounds` and
  // `sound_schedule`. Each list has to be emptied here, or a sound of the finished round could be
  // heard in the next one. A new queue of round sounds needs its line in this function too.
  game.fx_sounds.delayed_2d.clear();
  game.fx_sounds.scheduled.clear();
  game.net_sounds.pending_remote_player_sounds.clear();
  game.net_sounds.pending_grenade_bounces.clear();
  game.net_sounds.pending_bystander_flesh_impact.clear();
  game.net_sounds.delayed_2d.clear();
  game.tick_sounds.pending_ground_gun_impacts.clear();
  game.tick_sounds.grenade_bounces.clear();
  game.tick_sounds.delayed_2d.clear();
  game.sound_schedule.pending_delayed_2d_sounds.clear();
  game.sound_schedule.scheduled_audio.queue.clear();
}

// The joined client's rules, one overload per message kind, each over the records it writes.
struct PlayingDispatch {
  // The visitor is built for one message and dropped after it, so it may hold a plain reference;
  // nothing is remembered here from one message to the next.
  Game& game;
  // A view, not a copy: the list belongs to the `AdmittedMessage` of the running pass and must
  // outlive the dispatch. Only the `GameState` overload reads it.
  std::span<const PlayerId> held_players;

  // Each call makes a new gate over the warnings record in `Game`, so handlers get one by value
  // and none is kept in the visitor.
  join::ServerWarningGate gate() { return join::warning_gate(game); }
  match_events::PlayerLookup players() const { return join::player_lookup(game); }

  // The overloads take the message by non-const reference so that they can move lists out of it.
  // `std::visit` needs a match for every alternative, so a new message kind does not compile until
  // it has an overload here. An acceptance during the match sets `LoadingMap`, or drops the
  // connection if its map is refused.
  void operator()(ServerMsg::ConnectAccepted& m) {
    join::accept_connection(game, m, join::AcceptIn::Playing);
  }
  void operator()(ServerMsg::WeaponCareerUpdate& m) { take_weapon_career(game, m); }
  // During the match the hash is only noted; the handshake and the sign-on pass the whole message
  // to `take_map_info` instead.
  void operator()(ServerMsg::MapInfo& m) { game.map_join.server_map_sha256 = m.map_sha256; }
  // Nothing to do for this kind, but the overload must exist for the visit to compile.
  void operator()(ServerMsg::TickNotice&) {}
  // The baseline is applied by `handle_signon_message` alone. Applying one here would put the
  // running match back to an older starting state.
  void operator()(proto::BaselineSnapshot&) {
    VLOG_DEBUG(kNetTarget, "BaselineSnapshot in Playing state ignored (post-promotion stale send)");
  }
  void operator()(ServerMsg::CvarUpdate& m) { take_server_tunable(m.name, m.value); }
  // Leads to the main menu, whereas a rejection during the handshake leads to the server browser.
  // The connection is gone afterwards, and the loop over the pass stops at its `network` test.
  void operator()(ServerMsg::ConnectRejected& m) { game.handle_connect_rejected(m.reason); }
  void operator()(ServerMsg::Pong& m) { join::handle_pong(game, m); }
  // The lists are moved, not copied, as a snapshot can be large; `m` is not read again after this
  // call.
  void operator()(ServerMsg::GameState& m) {
    game.handle_game_state(std::move(m.players), m.tick, std::move(m.pos_frames), std::move(m.grenades),
                           std::move(m.glass_panes), std::move(m.dropped_weapons), held_players);
  }
  void operator()(ServerMsg::SpectatorEconomy& m) {
    roster_messages::handle_spectator_economy(game.roster, m);
  }
  // The roster rule runs first and the kick vote second, the same order as in the handshake, so
  // the vote's lookup can find the new player.
  void operator()(ServerMsg::PlayerJoined& m) {
    roster_messages::handle_player_joined(game.roster, game.tallies, game.chat, game.harness, game.match,
                                          gate(), m);
    if (!m.client_id.empty()) game.reassert_kick_vote(m.player_id, m.client_id);
  }
  void operator()(ServerMsg::PlayerLeft& m) {
    // An empty `my_player_id` equals no id, so before the client knows its own id a leave is
    // handled as another player's.
    if (game.connection.my_player_id == m.player_id) {
      leave_removed_connection(game, m.reason);
      // A kicked scenario keeps its connection and takes the notice as any leave.
      if (!game.network) return;
    }
    roster_messages::handle_player_left(game.roster, game.remote, game.interp, game.voice_streams, game.chat,
                                        game.harness, game.connection, game.config.player_name,
                                        game.player.state, gate(), m);
  }
  void operator()(ServerMsg::ReportMask& m) { match_messages::handle_report_mask(game.roster, m); }
  void operator()(ServerMsg::KickVoteTally& m) {
    match_messages::handle_kick_vote_tally(game.roster, game.harness, m);
  }
  void operator()(ServerMsg::PlayerDamaged& m) {
    player_messages::handle_player_hit(game.tallies, game.notices, game.net_sounds, game.effects, game.player,
                                       game.harness, players(), game.prediction.game_tick, gate(), m);
  }
  void operator()(ServerMsg::PlayerDied& m) {
    // The rule writes its records first and returns a value only when a death camera is to start;
    // an empty result leaves the view as it is.
    if (const std::optional<DeathCameraStart> death = player_messages::handle_player_died(
            game.roster, game.remote, game.remote_events, game.notices, game.tallies, game.player, game.flashes,
            game.correction, game.net_sounds, game.harness, game.connection, game.config.player_name, game.prediction.game_tick,
            gate(), m))
      start_death_camera(game.local_view, game.tick_sounds, *death);
  }
  void operator()(ServerMsg::PlayerRespawned& m) {
    player_messages::handle_player_respawned(game.roster, game.interp, game.remote_anims, game.player, game.local_inventory,
                                             game.correction, game.connection, gate(), m);
  }
  void operator()(ServerMsg::ShotFired& m) {
    player_messages::handle_shot_fired(game.remote_events, game.bots, game.connection, game.harness,
                                       game.prediction.game_tick, game.scene.is_some(), m);
  }
  void operator()(ServerMsg::WeaponDropped& m) { player_messages::handle_weapon_dropped(game.harness, m); }
  void operator()(ServerMsg::WeaponPickedUp& m) {
    player_messages::handle_weapon_picked_up(game.ground, game.player.weapons, game.net_sounds,
                                             game.spectating, players(), m);
  }
  void operator()(ServerMsg::PlayerSound& m) {
    player_messages::handle_player_sound(game.net_sounds, game.bots, game.remote, game.spectating,
                                         game.connection, game.harness, game.prediction.game_tick, m);
  }
  void operator()(ServerMsg::Chat& m) { roster_messages::handle_chat(game.chat, gate(), m); }
  void operator()(ServerMsg::MatchStateUpdate& m) {
    round_messages::handle_match_state_update(game.match, game.notices, game.harness, m);
  }
  void operator()(ServerMsg::RoundStart& m) {
    round_messages::handle_round_start(game.match, game.notices, game.tallies, game.interp, game.remote,
                                       game.remote_events, game.remote_anims,
                                       game.spectating, game.harness, game.correction, game.player,
                                       game.local_inventory,
                                       game.effects, game.bots, game.grenade, game.connection, gate(), m);
    // Runs after the round rule, so whatever that rule put into these queues is dropped with the
    // old round's sounds.
    drop_round_sounds(game);
  }
  void operator()(ServerMsg::RoundEnd& m) {
    round_messages::handle_round_end(game.match, game.notices, game.roster, game.bomb, game.harness,
                                     game.tallies, game.remote, game.connection, game.config.player_name,
                                     gate(), m);
  }
  void operator()(ServerMsg::HalfTime& m) {
    match_messages::handle_half_time(game.match, game.notices, game.roster, game.player.weapons, game.harness,
                                     game.config.starting_money, gate(), m);
  }
  void operator()(ServerMsg::OvertimeStart& m) {
    match_messages::handle_overtime_start(game.match, game.notices, game.roster, game.player.weapons, gate(),
                                          m);
  }
  void operator()(ServerMsg::MatchEnd& m) {
    match_messages::handle_match_end(game.notices, game.roster, game.player.weapons, game.harness,
                                     game.config.starting_money, gate(), m);
  }
  void operator()(ServerMsg::MatchStats& m) { match_messages::handle_match_stats(game.notices, m); }
  void operator()(ServerMsg::BanAnnounce& m) {
    match_messages::handle_ban_announce(game.notices, game.harness, gate(), m);
  }
  void operator()(ServerMsg::ReadyChanged& m) {
    roster_messages::handle_ready_changed(game.roster, game.connection, gate(), m);
  }
  void operator()(ServerMsg::ShortStartConsentChanged& m) {
    roster_messages::handle_short_start_consent_changed(game.roster, game.connection, gate(), m);
  }
  void operator()(ServerMsg::GrenadeThrown& m) {
    grenade_messages::handle_grenade_thrown(game.grenade, game.connection.my_player_id, gate(), m);
  }
  void operator()(ServerMsg::CookGrenadeDropped& m) {
    grenade_messages::handle_cook_grenade_dropped(game.grenade, game.harness, gate(), m);
  }
  void operator()(ServerMsg::GrenadeDetonated& m) {
    grenade_messages::handle_grenade_detonated(game.grenade, gate(), m);
  }
  void operator()(ServerMsg::PlayerFlashed& m) {
    grenade_messages::handle_player_flashed(game.connection.my_player_id, game.harness, gate(), m);
  }
  void operator()(ServerMsg::BombStateUpdate& m) { game.handle_bomb_state_update(m.tick, m.bomb_state); }
  // The plant or defuse the fire held is over.
  void operator()(ServerMsg::BombPlanted& m) {
    bomb_messages::handle_bomb_planted(game.bomb, game.net_sounds, game.harness, game.interp, gate(), m);
    let_go_of_fire(game.controls, false);
  }
  void operator()(ServerMsg::BombDefused& m) {
    bomb_messages::handle_bomb_defused(game.bomb, game.net_sounds, game.harness, game.interp, gate(), m);
    let_go_of_fire(game.controls, false);
  }
  void operator()(ServerMsg::BombExploded& m) {
    bomb_messages::handle_bomb_exploded(game.bomb, game.net_sounds, game.interp, gate(), m);
  }
  void operator()(ServerMsg::BombCarrierUpdate& m) {
    // The carrier rule decides by its result whether the fire control is let go, so an update for
    // which it returns false leaves a held button alone.
    if (bomb_messages::handle_bomb_carrier_update(game.bomb, game.connection, game.roster.local_team,
                                                  game.player.weapons, gate(), m))
      let_go_of_fire(game.controls, true);
  }
  void operator()(ServerMsg::BombThrown& m) { bomb_messages::handle_bomb_thrown(game.bomb, gate(), m); }
  void operator()(ServerMsg::BombPickedUp& m) {
    bomb_messages::handle_bomb_picked_up(game.bomb, gate(), m);
    // The pickup rule does not sound by itself; the sound is raised here, from the carrier's id
    // and the position the server sent.
    game.emit_pickup_sound(m.carrier_id, m.position);
  }
  void operator()(ServerMsg::GlassBreak& m) {
    grenade_messages::handle_glass_break(game.map_scene, game.effects, gate(), m);
  }
  void operator()(ServerMsg::MoneyUpdate& m) {
    game.handle_money_update(m.player_id, m.money, m.change, m.reason);
  }
  void operator()(ServerMsg::MapVoteStart& m) {
    // The rule gets a plain pointer for the length of the call; ownership stays with the shared
    // pointer in `Game`.
    roster_messages::handle_map_vote_start(game.notices, game.roster, game.harness, game.map_scene, game.network.get(),
                                           gate(), m);
  }
  void operator()(ServerMsg::MapVoteTally& m) { roster_messages::handle_map_vote_tally(game.notices, m); }
  void operator()(ServerMsg::MapVoteResult& m) {
    roster_messages::handle_map_vote_result(game.notices, game.harness, gate(), m);
  }
  void operator()(ServerMsg::InventoryUpdate& m) {
    game.handle_inventory_update(m.player_id, m.tick, m.inventory, m.refundable_slots);
  }
  // The envelope rule opened it before; the server never nests envelopes.
  void operator()(ServerMsg::Reliable&) {}
  // The whole message is handed on by move, so the voice data need not be copied. `m` must not be
  // used after the call.
  void operator()(ServerMsg::VoiceFrame& m) {
    roster_messages::handle_voice_frame(game.voice_streams, game.remote, game.run_services.monotonic_clock,
                                        std::move(m));
  }
};

}  // namespace game_net_detail

using namespace game_net_detail;

// Starts a new connection, or returns the text of what went wrong. On failure `network` stays
// null, because it is released first and filled only after the connect succeeded. `game_state` is
// not changed here; that is left to the caller.
std::expected<void, std::string> Game::open_connection(torvu::Graph* shown) {
  // A connection still held says goodbye before the new one starts from nothing.
  network.reset();
  reset_connection_state();
  forget_bomb(bomb_scene, shown);
  bomb = {};
  bomb_acts = {};
  bomb_bars = {};
  // Settled before the connect, so a bad conditioner setting ends the attempt before a client is
  // made.
  auto conditioner = connection_conditioner(config);
  if (!conditioner) return std::unexpected(std::move(conditioner.error()));
  auto client = NetworkClient::connect(
      config.server_addr, config.player_name, config.preferred_team, connection_client_id(config, settings),
      config.resolve_mac(), config.observer, std::move(*conditioner), run_services.monotonic_clock);
  if (!client) return std::unexpected(client.error().to_string());
  // Only a client that connected gets here, which keeps the rule the passes depend on: `network`
  // is either null or a usable client.
  network = std::make_shared<NetworkClient>(std::move(*client));
  // Stamped after the reset and only on success, from the same monotonic clock the client was
  // given, so the times can be compared.
  connection.last_connect_sent = run_services.monotonic_clock();
  return {};
}

// Puts the records tied to a connection back to their start. It does not touch `network`, the menu
// or `game_state`: the callers release the client just before this and choose the next screen
// themselves.
void Game::reset_connection_state() {
  forget_connection(connection, map_join, message_check_warnings, match_tracking(*this), remote, roster,
                    tallies, voice_streams, run_services.monotonic_clock());
}

namespace join {

// Without a connection the pass is simply empty. The clock is read once, so all messages of a pass
// are judged at the same time. The `client::` prefix names the general function of the outer
// namespace, which this overload hides.
std::vector<AdmittedMessage> receive_admitted(Game& game, torvu::PluginContext& context) {
  if (!game.network) return {};
  return client::receive_admitted(*game.network, game.message_check_warnings, game.connection,
                                  game.run_services.monotonic_clock(), context.task_pool.task_pool().get());
}

// Ties the game's record of warnings to the monotonic clock. The overloads below build their gate
// through this function, so all of them use the same record.
ServerWarningGate warning_gate(Game& game) {
  return ServerWarningGate{game.message_check_warnings, game.run_services.monotonic_clock};
}

// Lets code that holds a `Game` ask without building a gate; the inner call picks the overload
// that takes one. `held` is passed by reference, so the caller sees what that overload writes to
// it.
bool pass_server_warning(Game& game, ServerWarning kind, u32& held) {
  return pass_server_warning(warning_gate(game), kind, held);
}

game::log::LogGate& server_lines(Game& game) { return server_lines(warning_gate(game)); }

std::chrono::steady_clock::time_point server_now(Game& game) { return game.run_services.monotonic_clock(); }

// Handles one message while the connection is being set up. Roster and economy kinds go first,
// then the acceptance, the map's data and the rejection; a kind none of them knows is ignored.
void handle_handshake_message(Game& game, torvu::PluginContext&, proto::ServerMessage message) {
  if (handle_roster_message(game, message)) return;
  if (auto* accepted = std::get_if<ServerMsg::ConnectAccepted>(&message.value)) {
    // The answer to a Connect repeated while the first answer was on its way comes in the same
    // pass: the connection is taken already and its sign-on under way.
    if (game.game_state != GameState::Handshaking && game.connection.my_player_id == accepted->player_id) {
      // Once the state is `LoadingMap` and the own id is 7, a second acceptance for 7 stops here,
      // while one for 8 goes on to `accept_connection`. Without this the repeat would start the
      // map load over.
      VLOG_DEBUG(kNetTarget, "Repeated ConnectAccepted for player {} ignored", accepted->player_id.value);
      return;
    }
    accept_connection(game, *accepted, AcceptIn::Handshake);
  } else if (auto* info = std::get_if<ServerMsg::MapInfo>(&message.value)) {
    take_map_info(game.map_join, warning_gate(game), *info, "Handshaking");
  } else if (auto* rejected = std::get_if<ServerMsg::ConnectRejected>(&message.value)) {
    VLOG_ERROR(kNetTarget, "Connection rejected: {}", shown_text(rejected->reason));
    // The message is held by value, so its reason outlives the connection and can still be used
    // for the notice below.
    game.network.reset();
    game.reset_connection_state();
    game.menu.disconnect_notice = rejected->reason;
    game.game_state = GameState::ServerBrowser;
  }
}

// Handles one message between acceptance and match. The result is true only when a baseline was
// applied and the client is now playing; `drain_signon_messages` uses it to route the rest of its
// pass.
bool handle_signon_message(Game& game, torvu::PluginContext& context, proto::ServerMessage message) {
  if (auto* career = std::get_if<ServerMsg::WeaponCareerUpdate>(&message.value)) {
    take_weapon_career(game, *career);
  } else if (auto* info = std::get_if<ServerMsg::MapInfo>(&message.value)) {
    take_map_info(game.map_join, warning_gate(game), *info, "signon");
  } else if (auto* rejected = std::get_if<ServerMsg::ConnectRejected>(&message.value)) {
    game.handle_connect_rejected(rejected->reason);
  } else if (auto* baseline = std::get_if<proto::BaselineSnapshot>(&message.value)) {
    // Before our own ClientReady the map may not even be loaded; the server answers the next one.
    if (!game.map_join.client_ready_sent) {
      VLOG_SERVER_WARN_ABOUT(game, 0, kNetTarget,
                             "BaselineSnapshot (tick {}) before our ClientReady dropped; awaiting the next one",
                baseline->tick.value);
      return false;
    }
    apply_baseline(game, context, *baseline);
    // The state is asked for instead of assumed, so a change to gameplay that did not end in
    // `Playing` keeps the pass in the sign-on.
    return game.game_state == GameState::Playing;
  }
  return false;
}

}  // namespace join

void Game::drain_signon_messages(torvu::PluginContext& context) {
  if (!network) return;
  std::vector<join::AdmittedMessage> messages = join::receive_admitted(*this, context);
  // Turns true at the baseline and then stays so for the pass. With a career update, a baseline
  // and a joined player in one pass, the first two go to the sign-on and the third to the match
  // rules.
  bool playing = false;
  for (join::AdmittedMessage& admitted : messages) {
    // A rejection among the messages releases the client; the ones behind it belong to a
    // connection that no longer exists.
    if (!network) break;
    // What follows the baseline in the same pass belongs to the match, not to the sign-on: the
    // roster behind it gives the players present at join their cards and notices.
    if (playing)
      dispatch_server_message(std::move(admitted.message), admitted.held_players);
    else
      playing = join::handle_signon_message(*this, context, std::move(admitted.message));
  }
  // Runs once, after the pass and not per message, and also when the loop was broken off. The own
  // id may be unknown then, and a default `PlayerId` stands in for it.
  forget_departed_players(roster, tallies, interp, local_inventory, remote_anims, remote,
                          connection.my_player_id.value_or(PlayerId{}));
}

void Game::receive_and_process_server_messages(torvu::PluginContext& context) {
  if (!network) return;
  // The returned vector lives until the loop ends, so the moved messages and the held-player views
  // taken from it stay valid throughout.
  for (join::AdmittedMessage& admitted : join::receive_admitted(*this, context)) {
    // A connection ended by one of them (a rejection, the server's removal) takes the rest along.
    if (!network) break;
    // An acceptance on another map starts a join again: the rest of the pass is the join's.
    if (game_state == GameState::LoadingMap || game_state == GameState::JoiningGame) {
      // The result can be ignored: the state is read again for each message, so once a baseline
      // has set `Playing`, the next message takes the other branch by itself.
      join::handle_signon_message(*this, context, std::move(admitted.message));
    } else {
      dispatch_server_message(std::move(admitted.message), admitted.held_players);
    }
  }
  forget_departed_players(roster, tallies, interp, local_inventory, remote_anims, remote,
                          connection.my_player_id.value_or(PlayerId{}));
}

// Takes the message by value, which gives the overloads a message of their own to move from.
void Game::dispatch_server_message(proto::ServerMessage message, std::span<const PlayerId> held_players) {
  std::visit(PlayingDispatch{*this, held_players}, message.value);
  // Follows every message, whatever its kind, so a change that concerns the spectator is taken up
  // before the next message is handled.
  take_spectator_news(spectating, correction);
}

namespace join {

void reset_for_map_change(Game& game, bool keep_hash) {
  reset_for_map_change(game.map_scene, game.map_join, match_tracking(game), keep_hash);
}

// Hands over the wall clock, while the watchdog and the warnings use the monotonic one. Times from
// the two must not be compared with each other.
void handle_pong(Game& game, const proto::ServerMessage::Pong& pong) {
  handle_pong(game.connection, game.run_services.wall_clock, pong);
}

// The player's own choice, so there is no notice to show, and the menu also loses any older one.
void leave_join(Game& game) {
  VLOG_INFO(kConnTarget, "Join of {} left by the player", game::log::escape(game.config.server_addr));
  return_to_main_menu(game, std::nullopt);
}

// Ends a join that cannot go on. Where the config makes map faults fatal it panics and nothing
// below runs; otherwise the player lands in the server browser with `text` as the notice, which is
// moved only after it has been logged.
void fail_join(Game& game, std::string text) {
  if (map_faults_are_fatal(game.config)) torvu::panic(text);
  VLOG_ERROR("client::game_init", "{}", text);
  game.network.reset();
  game.reset_connection_state();
  game.menu.disconnect_notice = std::move(text);
  game.game_state = GameState::ServerBrowser;
}

// Takes the server's acceptance and starts the map load. The map path is checked before any record
// is written, so a refused map leaves no identity or spawn behind from this message.
void accept_connection(Game& game, const proto::ServerMessage::ConnectAccepted& m, AcceptIn where) {
  // The check leaves this name whole (it is the path loaded): only its lines are cut.
  const std::string shown_map = shown_text(m.map_name);
  log_acceptance(warning_gate(game), m, shown_map, where);

  // The server names a file this client then reads: only a map of its own data folder will do.
  auto path = validate_server_map_path(m.map_name);
  if (!path) {
    fail_join(game, fmt::format("Server named a map this client will not load: '{}' ({})", shown_map,
                                path.error()));
    // `fail_join` has already dropped the connection and set the state; going on would write the
    // acceptance into records just reset and overwrite that state with `LoadingMap`.
    return;
  }

  // The identity comes first: the spectator's director below reads the game's records, and
  // `apply_baseline` panics later if the own id is missing.
  take_accepted_identity(game.connection, game.roster, m.player_id, m.team);
  // Only an observer accepted again during a match is given a fresh start of the directing here;
  // an acceptance in the handshake skips it.
  if (where == AcceptIn::Playing && game.spectating.observer)
    start_directing(game.spectating, spectator_reads(game));
  game.persist_connect_snapshot(m.ranks, m.career, m.ranked);
  take_accepted_spawn(game.player, game.harness, game.chat, m);

  // Passes on the checked path, not the name as the server sent it; the shown form goes along as a
  // separate argument.
  take_accepted_map(game.map_join, game.map_scene, match_tracking(game), warning_gate(game), *path, shown_map,
                    where, game.run_services.monotonic_clock());
  // Set last, when the records are ready. In `receive_and_process_server_messages` this state
  // sends the remaining messages of the pass to the sign-on.
  game.game_state = GameState::LoadingMap;
}

}  // namespace join

void Game::persist_connect_snapshot(const proto::PlayerRanks& ranks, const proto::CareerCard& career,
                                    bool ranked) {
  keep_connect_snapshot(tallies, menu.official_servers, match, config.server_addr, config.player_name,
                        updater.setup.transport.ca_file, updater.base_url, ranks, career, ranked,
                        run_services.wall_clock);
}

// The reason is a view into the caller's message. It is copied into a string before the connection
// is released, so the notice does not depend on how long that message lives.
void Game::handle_connect_rejected(std::string_view reason) {
  VLOG_ERROR(kConnTarget, "Connection rejected: {}", shown_text(reason));
  return_to_main_menu(*this, std::string(reason));
}

// Ends a connection that has gone quiet and returns true only then; every other way out leaves the
// game as it was. Scenario runs are exempt.
bool Game::check_connection_watchdog(torvu::PluginContext& context) {
  if (config.test_scenario || !network) return false;
  const auto silence = run_services.monotonic_clock() - network->last_recv();
  // The last receipt can carry a later time than this reading of the clock; the negative
  // difference counts as no silence at all.
  const f32 seconds = silence.count() < 0 ? 0.0f : std::chrono::duration<f32>(silence).count();
  if (!(seconds > kWatchdogSeconds)) return false;
  // The silence was this client's own: a frame that took seconds left the server's datagrams
  // unread, and the receive pass of this update reads them.
  if (network->server_datagram_waiting()) return false;
  VLOG_WARN(kConnTarget, "No packets from server in >{:.0f}s, returning to main menu", kWatchdogSeconds);
  // The limit is printed without decimals, so the notice ends in "for 5s". It names the limit, not
  // the measured silence.
  return_to_main_menu(
      *this, fmt::format("CONNECTION LOST\nNo response from {} for {:.0f}s", config.server_addr, kWatchdogSeconds));
  // The pointer can be released only when a window exists; without an initialized graphics context
  // this step is skipped and the menu state set above still holds.
  if (torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized())
    release_pointer(controls, *graphics->window);
  return true;
}

}  // namespace varlen::client
