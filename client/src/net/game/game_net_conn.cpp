/*
 * Handles the messages that begin and end a connection, and the roster, chat, map vote and voice
 * messages in between. accept_connection checks the map the server names, takes over the player
 * id, team and spawn, and moves the game to LoadingMap, where a loaded map is proved again or a
 * new one is queued. The paths back to a menu drop the network, call reset_connection_state and
 * only then set the notice and the next game state. Since a handler can end the connection this
 * way, code that runs after it has to test `network` again.
 */
#include <algorithm>
#include <filesystem>
#include <limits>

#include <fmt/format.h>

#include "client/app/end_process.hpp"
#include "client/app/game_struct.hpp"
#include "client/map/game/game_map_load.hpp"
#include "client/net/game/join_flow.hpp"
#include "client/net/game/player_lookup.hpp"
#include "client/net/join_rules.hpp"
#include "client/net/map_ballot.hpp"
#include "client/net/network_client.hpp"
#include "client/net/peer_text.hpp"
#include "client/scenario/test_input.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/server_message.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-impl/engine/graphics_context.hpp"
#include "torvu-impl/engine/plugin.hpp"
#include "torvu-impl/engine/plugin_context.hpp"

namespace varlen::client {

namespace game_net_conn_detail {

constexpr std::string_view kConnTarget = "client::game_net_conn";
constexpr std::string_view kConnNetTarget = "client::game_net";
constexpr f32 kWatchdogSeconds = 5.0f;
constexpr f32 kDirectorDwell = 8.0f;
// Over two and a half hours, so the scenario line stays in the chat for any ordinary run.
constexpr f32 kScenarioNoticeSeconds = 9999.0f;

}  // namespace game_net_conn_detail

using namespace game_net_conn_detail;

namespace join {

// Creates the shared warning state on first use, then asks it whether a warning of this kind may
// be written now. On true, `held` is the count that pass() returned, for the caller's log line; on
// false it is 0 and nothing should be logged.
bool pass_server_warning(const ServerWarningGate& gate, ServerWarning kind, u32& held) {
  if (!gate.warnings) gate.warnings = std::make_shared<MessageCheckWarnings>();
  const std::optional<u32> passed = gate.warnings->pass(kind, gate.clock());
  held = passed.value_or(0);
  return passed.has_value();
}

// Forgets everything measured against the old match's ticks. Without this, a new match that counts
// from a lower tick would have its snapshots dropped as old, because the handlers refuse ticks at
// or below the last one they took.
void reset_match_tracking(Game& game) {
  game.interp = {};
  game.tallies.my_last_snapshot_tick = 0;
  game.roster.last_life_event_ticks.clear();
  game.roster.peer_money.clear();
  game.arms.last_inventory_ticks.clear();
  game.prediction.pending_reconcile.reset();
  game.bomb.last_bomb_state_tick = {};
  game.roster.is_ready = false;
  game.roster.peer_ready.clear();
  game.notices.match_recap_active = false;
  game.notices.match_recap_timer = 0.0f;
}

void reset_for_map_change(Game& game, bool keep_hash) {
  game.map_scene.map_loaded = false;
  game.map_scene.current_map_path.reset();
  // The new state is built in full before it is assigned, so the hash can be read from the very
  // object being replaced. All other join progress falls back to its defaults.
  game.map_join =
      MapJoinState{.server_map_sha256 = keep_hash ? game.map_join.server_map_sha256 : std::nullopt};
  reset_match_tracking(game);
}

// Ends a join that cannot go on and shows `text` in the server browser. Where map faults are fatal
// it panics instead, before any state changes.
void fail_join(Game& game, std::string text) {
  if (map_faults_are_fatal(game.config)) torvu::panic(text);
  VLOG_ERROR("client::game_init", "{}", text);
  game.network.reset();
  game.reset_connection_state();
  // Set after reset_connection_state so that the reset cannot clear it; `text` is moved last
  // because the log line above still needs it.
  game.notices.disconnect_notice = std::move(text);
  game.game_state = GameState::ServerBrowser;
}

// Runs both for the first acceptance (Handshake) and for one that arrives during play (Playing),
// such as a map change. `where` decides the log target, the observer's camera and whether a map
// hash received earlier is still good.
void accept_connection(Game& game, const proto::ServerMessage::ConnectAccepted& m, AcceptIn where) {
  const std::string shown_map = game::log::escape(m.map_name);
  if (where == AcceptIn::Handshake)
    VLOG_INFO(
        kConnNetTarget,
        "ConnectAccepted! Player ID: {}, Team: {}, Spawn: [{}, {}, {}], Yaw: {:.2f}, Map: {}, Ranked: {}",
        m.player_id.value, game::team_name(m.team), m.spawn_position.x, m.spawn_position.y,
        m.spawn_position.z, m.yaw, shown_map, m.ranked);
  else
    VLOG_INFO(kConnTarget, "Connected! Player ID: {}, Team: {}, Map: {}, Ranked: {}", m.player_id.value,
              game::team_name(m.team), shown_map, m.ranked);

  // The server names a file this client then reads: only a map of its own data folder will do.
  auto path = validate_server_map_path(m.map_name);
  // Tested before any field is written, so a refused map leaves no half-applied id, team or
  // position behind.
  if (!path) {
    fail_join(game, fmt::format("Server named a map this client will not load: '{}' ({})", shown_map,
                                path.error()));
    return;
  }

  game.connection.my_player_id = m.player_id;
  game.roster.local_team = m.team;
  // During play an observer gets the automatic director again: it follows the picked target, or
  // roams freely when director_pick_target finds nobody.
  if (where == AcceptIn::Playing && game.spectating.observer) {
    game.spectating.director_auto = true;
    game.spectating.director_dwell_timer = kDirectorDwell;
    game.spectating.spectated_player_id = game.director_pick_target(false);
    game.spectating.spectator_mode =
        game.spectating.spectated_player_id ? SpectatorMode::FollowPlayer : SpectatorMode::FreeRoam;
  }
  game.persist_connect_snapshot(m.ranks, m.career, m.ranked);
  game.player.state.position = game::WorldPos(m.spawn_position);
  game.player.state.yaw = m.yaw;
  if (game.harness.test_player) {
    game.harness.test_player->record_event(ConnectedToServer{});
    game.harness.test_player->record_event(LocalTeamChanged{m.team});
    if (const auto& scenario = game.harness.test_player->scenario; scenario && !scenario->name.empty())
      game.chat.chat_messages.insert(
          game.chat.chat_messages.begin(),
          {std::string(), fmt::format("Scenario: {}", scenario->name), kScenarioNoticeSeconds});
  }

  const Instant now = game.run_services.monotonic_clock();
  // Both the loaded flag and the path must match. The path alone could belong to a map whose load
  // has not finished.
  if (game.map_scene.map_loaded && game.map_scene.current_map_path == *path) {
    // The server waits for a ClientReady after every acceptance (a reconnect, a reload of the
    // same map): the map stays, and is proved again.
    VLOG_INFO(where == AcceptIn::Handshake ? kConnNetTarget : kConnTarget,
              "Map already loaded: {}; proving it to the server again", shown_map);
    game.map_join.pending_map_path = *path;
    game.map_join.pending_map_load.reset();
    game.map_join.map_load_completed_at = now;
    // Cleared so that the ready message goes out once more; if it stayed set, the server would
    // keep waiting for this acceptance to be answered.
    game.map_join.client_ready_sent = false;
    // During play the stored hash belongs to the previous acceptance. In the handshake it may have
    // come with this connection and must be kept.
    if (where == AcceptIn::Playing) game.map_join.server_map_sha256.reset();
  } else {
    if (where == AcceptIn::Playing) {
      VLOG_INFO(kConnTarget, "Server changed map: {} -> {}",
                game.map_scene.current_map_path ? game::log::escape(*game.map_scene.current_map_path) : std::string("?"),
                shown_map);
      reset_for_map_change(game, /*keep_hash=*/false);
    } else {
      // A MapInfo of this connection may already have come.
      if (game.map_scene.map_loaded || game.map_scene.current_map_path) reset_for_map_change(game, /*keep_hash=*/true);
      VLOG_INFO(kConnNetTarget, "Storing map_path for loading: {}", shown_map);
    }
    // Comes after reset_for_map_change, which replaces the whole map_join and would wipe a path
    // stored earlier.
    game.map_join.pending_map_path = *path;
    game.map_join.pending_map_load.reset();
  }
  game.game_state = GameState::LoadingMap;
}

// Turns the echoed send time into a ping sample. The echo is the client's own millisecond clock
// value, sent out with the ping and returned by the server, so no clock of the server is involved.
void handle_pong(Game& game, const proto::ServerMessage::Pong& pong) {
  u64 echoed = 0;
  // Lowest byte first: the bytes 0x10, 0x27 followed by zeros give 0x2710, which is 10000 ms.
  for (usize i = 0; i < pong.echo.size(); ++i) echoed |= static_cast<u64>(pong.echo[i]) << (8 * i);
  // A reply to a server-browser probe.
  if (echoed == 0) return;
  const auto since_epoch = game.run_services.wall_clock().time_since_epoch();
  const std::int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A wall clock set before 1970 gives a negative time, which would become a huge number as u64;
  // the sample is 0 then.
  const u32 sample = now_ms < 0 ? 0 : pong_sample_ms(static_cast<u64>(now_ms), echoed);
  record_ping_sample(game.connection.current_ping_ms, game.ping_history, sample);
}

}  // namespace join

// Notes whether the server is ranked, then stores the ranks and career and saves them, but only
// for a ranked server on the official list and while unranked_match is unset. On any other server
// the local stats stay untouched, so it cannot overwrite them with its own numbers.
void Game::persist_connect_snapshot(const proto::PlayerRanks& ranks, const proto::CareerCard& career,
                                    bool ranked) {
  tallies.server_ranked = ranked;
  // Asks for the official list at most once: only when the address is not known as official and no
  // request has been made yet.
  if (!menu.official_servers.is_official(config.server_addr) && !menu.official_servers.requested) {
    menu.official_servers.ca_file = updater.setup.transport.ca_file;
    menu.official_servers.start_fetch(updater.base_url);
  }
  if (!tallies.server_ranked || match.unranked_match) return;
  menu.official_servers.pump();
  if (!menu.official_servers.is_official(config.server_addr)) return;
  tallies.my_ranks = ranks;
  tallies.my_career = career;
  tallies.local_stats.player_name = config.player_name;
  tallies.local_stats.ranks = ranks;
  tallies.local_stats.career = career;
  const auto seconds =
      std::chrono::duration_cast<std::chrono::seconds>(run_services.wall_clock().time_since_epoch()).count();
  // A clock before 1970 is stored as 0 rather than wrapping to a huge time.
  tallies.local_stats.updated_unix = seconds < 0 ? 0 : static_cast<u64>(seconds);
  tallies.local_stats.save();
}

namespace game_net_conn_detail {

// Ends the connection and shows the main menu with `notice`; the frame update gives the menu the
// pointer back.
void return_to_main_menu(Game& game, std::string notice) {
  game.network.reset();
  game.reset_connection_state();
  game.notices.disconnect_notice = std::move(notice);
  game.game_state = GameState::MainMenu;
  game.menu.main_menu_selection = MainMenuOption::Play;
  // Held keys and latched presses are dropped here, so that none of them carries over into the
  // next match.
  game.controls.input = game::PlayerInput{};
  game.controls.input_press_latch = PlayerInputPressLatch{};
}

}  // namespace game_net_conn_detail

void Game::handle_connect_rejected(std::string_view reason) {
  VLOG_ERROR(kConnTarget, "Connection rejected: {}", game::log::escape(reason));
  // The reason is copied into a string before the network is dropped, so the text survives even if
  // the view points into memory the connection owns.
  return_to_main_menu(*this, std::string(reason));
}

// Returns true when it has ended the connection, after which `network` is null. Scenario runs are
// exempt and have to end by their own script or verdict.
bool Game::check_connection_watchdog(torvu::PluginContext& context) {
  if (config.test_scenario || !network) return false;
  const auto silence = run_services.monotonic_clock() - network->last_recv();
  // A last receive time later than `now` counts as no silence at all.
  const f32 seconds = silence.count() < 0 ? 0.0f : std::chrono::duration<f32>(silence).count();
  // The limit itself still passes: exactly 5.0 s of silence keeps the connection, anything above
  // it goes on to the next test.
  if (!(seconds > kWatchdogSeconds)) return false;
  // The silence was this client's own: a frame that took seconds left the server's datagrams
  // unread, and the receive pass of this update reads them.
  if (network->server_datagram_waiting()) return false;
  VLOG_WARN(kConnTarget, "No packets from server in >{:.0f}s, returning to main menu", kWatchdogSeconds);
  return_to_main_menu(
      *this, fmt::format("CONNECTION LOST\nNo response from {} for {:.0f}s", config.server_addr, kWatchdogSeconds));
  // The pointer is released at once where a window exists; cursor_grabbed is cleared with it so
  // that the flag matches the window.
  if (torvu::InitializedGraphicsContext* graphics = context.graphics_context.as_initialized()) {
    (void)graphics->window->set_cursor_grab(torvu::CursorGrabMode::None);
    graphics->window->set_cursor_visible(true);
    controls.cursor_grabbed = false;
  }
  return true;
}

namespace game_net_conn_detail {

constexpr f32 kRosterNoticeSeconds = 8.0f;
constexpr f32 kChatSeconds = 10.0f;

}  // namespace game_net_conn_detail

namespace join {

// Takes a new player into the roster and returns the name as it may be shown, for the caller's
// notice. The map writes replace whatever an earlier holder of the same id left behind.
std::string admit_joined_player(Game& game, const proto::ServerMessage::PlayerJoined& m) {
  std::string name = peer_text(m.name);
  if (game.harness.test_player) game.harness.test_player->record_event(RemoteJoined{name, m.player_id});
  game.roster.name_cache[m.player_id] = name;
  // Without a client id there is nothing to match a kick vote against, so neither the id nor the
  // vote is touched.
  if (!m.client_id.empty()) {
    game.roster.peer_client_ids[m.player_id] = m.client_id;
    game.reassert_kick_vote(m.player_id, m.client_id);
  }
  game.tallies.peer_careers[m.player_id] = m.career;
  return name;
}

}  // namespace join

void Game::handle_player_joined(const server_msg::PlayerJoined& m) {
  // The rank shown belongs to the mode being played. Rank 0 means no place, and the notice then
  // leaves it out; rank 12 reads "joined the game (#12 in the world)".
  const u32 rank = (match.mode == game::GameMode::Comp ? m.ranks.comp : m.ranks.casual).rank;
  const std::string name = join::admit_joined_player(*this, m);
  VLOG_INFO(kConnTarget, "Player {} ({}) joined (rank={})", game::log::escape(name), m.player_id.value, rank);
  push_notice_line(std::string(),
                   rank != 0 ? fmt::format("{} joined the game (#{} in the world)", name, rank)
                             : fmt::format("{} joined the game", name),
                   kRosterNoticeSeconds);
}

namespace game_net_conn_detail {

// The server said it removed this client (kicked, timed out): the connection ends and the main
// menu tells why. A scenario run that timed out ends with its connection-error verdict; a kicked
// one plays its script on to its verdict, the kick being part of what it tests.
void leave_removed_connection(Game& game, proto::LeaveReason reason) {
  VLOG_WARN(kConnTarget, "The server removed this client ({})", proto::leave_reason_name(reason));
  if (game.harness.test_player && reason == proto::LeaveReason::Kicked) return;
  if (game.harness.test_player) {
    game.network.reset();
    game.reset_connection_state();
    const int status = game.harness.test_player->connection_error();
    // A run service may stand in for ending the real process, and may return; hence the explicit
    // return below, which keeps the menu path from running as well.
    if (game.run_services.end_process)
      game.run_services.end_process(status);
    else
      end_process(status);
    return;
  }
  return_to_main_menu(
      game, reason == proto::LeaveReason::Kicked
                ? fmt::format("KICKED\nYou were kicked from {}", game.config.server_addr)
            : reason == proto::LeaveReason::TimedOut
                ? fmt::format("CONNECTION LOST\n{} stopped hearing from this client", game.config.server_addr)
                : fmt::format("DISCONNECTED\n{} ended the connection", game.config.server_addr));
}

}  // namespace game_net_conn_detail

// Handles both this client's own removal and that of another player. For others it clears the live
// records, while the cached name and career stay until forget_departed_players trims them.
void Game::handle_player_left(const server_msg::PlayerLeft& m) {
  const PlayerId id = m.player_id;
  if (connection.my_player_id == id) {
    leave_removed_connection(*this, m.reason);
    // A kicked scenario keeps its connection and takes the notice as any leave.
    if (!network) return;
  }
  // Looked up before the erasures below, while all records the name could come from are still
  // there.
  const std::string name = peer_text(resolve_player_name(id));
  VLOG_INFO(kConnTarget, "{} left ({})", game::log::escape(name), proto::leave_reason_name(m.reason));
  if (harness.test_player) harness.test_player->record_event(RemoteLeft{name, id});
  remote.remote_players.erase(id);
  interp.remote_player_last_tick.erase(id);
  roster.peer_client_ids.erase(id);
  roster.peer_ready.erase(id);
  roster.peer_money.erase(id);
  roster.kick_tallies.erase(id);
  // Its decoder and waiting frames go with it.
  voice.voice_decoder.remove_stream(id);
  push_notice_line(std::string(), proto::leave_notice(m.reason, name), kRosterNoticeSeconds);
}

void Game::handle_spectator_economy(const server_msg::SpectatorEconomy& m) {
  // Each message replaces the whole table, so a player it leaves out has no entry afterwards; of
  // two entries for one id, the later wins.
  roster.spectator_economy.clear();
  for (const proto::SpectatorEconomyEntry& entry : m.entries) roster.spectator_economy[entry.id] = entry;
}

void Game::handle_ready_changed(const server_msg::ReadyChanged& m) {
  VLOG_INFO(kConnTarget, "Player {} is now {}", m.player_id.value, m.ready ? "ready" : "not ready");
  if (m.ready)
    roster.peer_ready.insert(m.player_id);
  else
    roster.peer_ready.erase(m.player_id);
  // The local flag follows the server's word, not the key press, so it changes only once the
  // server has confirmed it.
  if (connection.my_player_id == m.player_id) roster.is_ready = m.ready;
}

void Game::handle_short_start_consent_changed(const server_msg::ShortStartConsentChanged& m) {
  VLOG_INFO(kConnTarget, "Player {} {} a short (unranked) start", m.player_id.value,
            m.consent ? "accepts" : "withdraws");
  if (m.consent)
    roster.peer_short_consent.insert(m.player_id);
  else
    roster.peer_short_consent.erase(m.player_id);
  if (connection.my_player_id == m.player_id) roster.is_short_consent = m.consent;
}

void Game::handle_chat(const server_msg::Chat& m) {
  // The team mark becomes part of the name, so a team line from "A" is shown as coming from
  // "(TEAM) A".
  std::string shown = m.team_only ? fmt::format("(TEAM) {}", m.name) : m.name;
  VLOG_INFO(kConnTarget, "[{}]: {}", game::log::escape(shown), game::log::escape(m.text));
  push_notice_line(peer_text(shown), peer_text(m.text), kChatSeconds);
}

void Game::handle_map_vote_start(const server_msg::MapVoteStart& m) {
  VLOG_INFO(kConnTarget, "Map vote started! {} maps, {}s", m.maps.size(), m.seconds);
  notices.map_vote_maps.clear();
  // Every map is kept, in the order received, because votes and tallies refer to maps by their
  // index in this list.
  for (const std::string& map : m.maps) notices.map_vote_maps.push_back(peer_text(map));
  notices.map_vote_votes.assign(notices.map_vote_maps.size(), 0);
  notices.map_vote_timer = static_cast<f32>(m.seconds);
  notices.my_map_vote.clear();
  notices.map_vote_active = true;

  if (!match_events::is_bot_client(harness)) return;
  bot::BotBrain& brain = *harness.test_player->bot_brain;
  // One ballot per match: a repeated start message resets the shown vote but makes the bot vote no
  // second time.
  if (brain.map_vote_cast_this_match) return;
  if (notices.map_vote_maps.empty()) {
    VLOG_INFO(kConnTarget, "[BOT] Empty vote pool — skipping ballot");
    return;
  }
  std::optional<std::string> current;
  // The map is known by its folder: "maps/a/b.glb" gives "a".
  if (map_scene.current_map_path) current = std::filesystem::path(*map_scene.current_map_path).parent_path().filename().string();
  for (const u8 index : bot_map_ballot(brain.personality_seed, notices.map_vote_maps, current)) {
    notices.my_map_vote.insert(index);
    // The choice is recorded above even without a network; only the sending is skipped.
    if (network) network->send(proto::ClientMessage::MapVote{index, true});
    VLOG_INFO(kConnTarget, "[BOT] Approved map vote index {} ({})", index,
              game::log::escape(notices.map_vote_maps[index]));
  }
  // Set only once a ballot was cast. An empty pool returns earlier and leaves the bot free to vote
  // in a later start.
  brain.map_vote_cast_this_match = true;
}

void Game::handle_map_vote_tally(const server_msg::MapVoteTally& m) { notices.map_vote_votes = m.tallies; }

void Game::handle_map_vote_result(const server_msg::MapVoteResult& m) {
  VLOG_INFO(kConnNetTarget, "Map vote result: {}", game::log::escape(m.map_name));
  notices.map_vote_active = false;
  // Rearms the bot for the vote of the next match.
  if (match_events::is_bot_client(harness)) harness.test_player->bot_brain->map_vote_cast_this_match = false;
}

void Game::handle_voice_frame(server_msg::VoiceFrame m) {
  // Only players of this match have a stream: a speaker id of nobody would cost a decoder each.
  if (!remote.remote_players.contains(m.speaker_id)) return;
  voice.voice_decoder.push_frame(m.speaker_id, m.channel, m.sequence, std::move(m.data), run_services.monotonic_clock());
}

}  // namespace varlen::client
