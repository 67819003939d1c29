/*
 * Applies the server's messages about players, chat, map votes and voice to the client's state,
 * sends and measures pings, and clears match state when the map changes. The functions are free
 * functions that keep nothing themselves: each is handed the state objects it reads or changes. A
 * join fills the roster entries that a leave later erases, and a voice frame is accepted only
 * while its speaker is among the remote players. A map vote runs from start through tallies to a
 * result, and in a scenario run the start may also cast a ballot by itself.
 */
#include "client/net/game/roster_messages.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include <fmt/format.h>

#include "client/net/game/join_flow.hpp"
#include "client/net/join_rules.hpp"
#include "client/net/map_ballot.hpp"
#include "client/net/network_client.hpp"
#include "client/state/received/peer_text.hpp"
#include "client/state/connection/connection_state.hpp"
#include "client/state/connection/map_join_state.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/connection/peer_roster.hpp"
#include "client/state/connection/server_link.hpp"
#include "client/state/received/voice_streams.hpp"
#include "client/state/received/local_inventory.hpp"
#include "client/state/received/server_correction.hpp"
#include "client/state/match/chat_state.hpp"
#include "client/state/match/match_notices.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/match/player_tallies.hpp"
#include "client/state/received/bomb_tracking.hpp"
#include "client/state/received/remote_interp_state.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/shown/remote_animations.hpp"
#include "client/state/run/scenario_harness.hpp"
#include "client/state/run/scenario_link.hpp"
#include "game/log.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/server_message.hpp"

namespace varlen::client {

namespace game_net_conn_detail {

using game::f32;
using game::u32;
using game::u64;
using game::u8;
using game::usize;

constexpr std::string_view kConnTarget = "client::game_net_conn";
constexpr std::string_view kConnNetTarget = "client::game_net";
constexpr f32 kRosterNoticeSeconds = 8.0f;
constexpr f32 kChatSeconds = 10.0f;

}  // namespace game_net_conn_detail

using namespace game_net_conn_detail;

namespace join {

// Creates the shared warnings object on first use, so a gate may arrive without one. `held` is
// written on both paths: a refused warning sets it to 0, and a passed one may also carry 0, so the
// caller must go by the return value and not by `held`.
bool pass_server_warning(const ServerWarningGate& gate, ServerWarning kind, u32& held) {
  if (!gate.warnings) gate.warnings = std::make_shared<MessageCheckWarnings>();
  const std::optional<u32> passed = gate.warnings->pass(kind, gate.clock());
  held = passed.value_or(0);
  return passed.has_value();
}

// Uses the same object as pass_server_warning and creates it in the same way, so it does not
// matter which of the two runs first.
game::log::LogGate& server_lines(const ServerWarningGate& gate) {
  if (!gate.warnings) gate.warnings = std::make_shared<MessageCheckWarnings>();
  return gate.warnings->lines();
}

// The struct is const, but its members refer to state owned elsewhere, and that state is what gets
// cleared. Names, client ids and announced joins are left as they are, so a player who stays
// through a map change is not announced again under the same session.
void reset_match_tracking(const MatchTracking& tracking) {
  tracking.interp = {};
  tracking.animations.remote_anim_states.clear();
  tracking.tallies.my_last_snapshot_tick = 0;
  tracking.roster.last_life_event_ticks.clear();
  tracking.roster.peer_money.clear();
  tracking.local_inventory.last_inventory_ticks.clear();
  tracking.correction.pending_reconcile.reset();
  // handle_round_end can raise this tick but not lower it, so a new match needs it put back to its
  // starting value here.
  tracking.bomb.last_bomb_state_tick = {};
  tracking.roster.is_ready = false;
  tracking.roster.peer_ready.clear();
  tracking.notices.match_recap_active = false;
  tracking.notices.match_recap_timer = 0.0f;
  // The card of the last round played there: a new map starts in its warm-up, with no round
  // start to hide it.
  tracking.notices.round_summary_visible = false;
}

// Marks the scene as unloaded, replaces the whole join state with a fresh one and then clears the
// match state. With `keep_hash` the map hash the server gave outlives the reset; every other join
// field returns to its default.
void reset_for_map_change(MapScene& map_scene, MapJoinState& map_join, const MatchTracking& tracking,
                          bool keep_hash) {
  map_scene.map_loaded = false;
  map_scene.current_map_path.reset();
  MapJoinState fresh;
  // The hash has to be copied before the assignment below, which overwrites the old join state.
  if (keep_hash) fresh.server_map_sha256 = map_join.server_map_sha256;
  map_join = std::move(fresh);
  reset_match_tracking(tracking);
}

// Called with the time since the last call, it sends at most one ping per call. The timer goes
// back to zero and drops the remainder: with steps of 0.4 s it reaches 0.4, 0.8 and 1.2, sends on
// the third call, and counts again from 0 and not from 0.2.
void send_ping_when_due(ConnectionState& connection, ServerLink network,
                        const std::function<std::chrono::system_clock::time_point()>& wall_clock, f32 dt) {
  connection.ping_send_timer += dt;
  if (connection.ping_send_timer < 1.0f) return;
  // The reset comes before the connection check, so time spent offline does not build up. After a
  // connection is made, the first ping can take up to about a second.
  connection.ping_send_timer = 0.0f;
  if (!network.connected()) return;
  const auto since_epoch = wall_clock().time_since_epoch();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A clock set before the epoch gives a negative count, which would turn into a huge number as
  // u64, so it is sent as 0. handle_pong skips an echo of 0, so no sample comes from it.
  network.send(proto::ClientMessage{proto::ClientMessage::Ping{.client_time = ms > 0 ? static_cast<u64>(ms) : 0,
                                                               .ping_ms = saturate_ping_ms(connection.current_ping_ms)}});
}

// Rebuilds the echoed time and takes the difference from the current time as one ping sample. Both
// times are meant to come from the same wall clock, the one send_ping_when_due reads; a steady
// clock on one side would give meaningless samples.
void handle_pong(ConnectionState& connection, const std::function<std::chrono::system_clock::time_point()>& wall_clock,
                 const proto::ServerMessage::Pong& pong) {
  u64 echoed = 0;
  // The lowest byte comes first: the bytes 0x10, 0x27 and then zeros give 0x2710, which is 10000.
  // The echo may hold eight bytes at most, as a shift by 64 bits or more is undefined.
  for (usize i = 0; i < pong.echo.size(); ++i) echoed |= static_cast<u64>(pong.echo[i]) << (8 * i);
  // A reply to a server-browser probe.
  if (echoed == 0) return;
  const auto since_epoch = wall_clock().time_since_epoch();
  const std::int64_t now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  // A time before the epoch counts as a sample of 0, because the cast to u64 would otherwise wrap
  // it to a huge value.
  const u32 sample = now_ms < 0 ? 0 : pong_sample_ms(static_cast<u64>(now_ms), echoed);
  record_ping_sample(connection.current_ping_ms, connection.ping_history, sample);
}

}  // namespace join

namespace roster_messages {

using game::PlayerId;

// Stores what a join tells about a player without showing a notice, and returns the cleaned name
// so that the caller shows the same text as the one cached. Running it again for the same id
// overwrites the name and career.
std::string admit_joined_player(PeerRoster& roster, PlayerTallies& tallies, ScenarioHarness& harness,
                                const server_msg::PlayerJoined& m) {
  std::string name = peer_text(m.name);
  if (harness.test_player) ScenarioLink(harness).record(RemoteJoined{name, m.player_id});
  roster.name_cache[m.player_id] = name;
  // An empty client id says nothing new, so an id that is already known is kept.
  if (!m.client_id.empty()) roster.peer_client_ids[m.player_id] = m.client_id;
  tallies.peer_careers[m.player_id] = m.career;
  return name;
}

// The player's entries are refreshed before the repeat check, so a second message for the same
// join still updates name and career and only its chat line is left out.
void handle_player_joined(PeerRoster& roster, PlayerTallies& tallies, ChatState& chat,
                          ScenarioHarness& harness, const MatchStatus& match,
                          const join::ServerWarningGate& warn, const server_msg::PlayerJoined& m) {
  // Comp reads the comp ranking and every other mode the casual one. A rank of 0 means there is
  // none to show, and the notice then leaves out the world position.
  const u32 rank = (match.mode == game::GameMode::Comp ? m.ranks.comp : m.ranks.casual).rank;
  const std::string name = admit_joined_player(roster, tallies, harness, m);
  VLOG_SERVER_INFO(warn, m.player_id.value, kConnTarget, "Player {} ({}) joined (rank={})",
                   shown_text(name, message_bounds::kMaxNameChars), m.player_id.value, rank);
  // The server names a player that was still joining when this client joined twice: once to
  // this client, and again to everyone when its join ends. The same player with the same session,
  // not gone since, joined once.
  const auto [shown, first] = roster.announced_joins.try_emplace(m.player_id, m.client_id);
  // try_emplace does not touch an existing entry, so `shown` still holds the earlier session here.
  // If player 7 joins with session "a", a second "a" returns, while "b" is announced and stored.
  // An empty client id cannot prove a repeat, so it is announced each time.
  if (!first && !m.client_id.empty() && shown->second == m.client_id) return;
  shown->second = m.client_id;
  match_events::push_notice_line(chat, std::string(),
                                 rank != 0 ? fmt::format("{} joined the game (#{} in the world)", name, rank)
                                           : fmt::format("{} joined the game", name),
                                 kRosterNoticeSeconds);
}

// Removes the player's per-peer entries and shows why they left. The cached name stays in the
// roster after the player has gone.
void handle_player_left(PeerRoster& roster, RemotePlayers& remote, RemoteInterpState& interp,
                        VoiceStreams& streams, ChatState& chat, ScenarioHarness& harness,
                        const ConnectionState& connection, const std::string& local_name,
                        const game::PlayerState& local_state, const join::ServerWarningGate& warn,
                        const server_msg::PlayerLeft& m) {
  const PlayerId id = m.player_id;
  // The name must be resolved before the erasures below, since the lookup is given the very maps
  // that are about to lose this player.
  const std::string name =
      peer_text(match_events::resolve_player_name({connection, remote, roster, local_name, local_state}, id));
  VLOG_SERVER_INFO(warn, id.value, kConnTarget, "{} left ({})", shown_text(name, message_bounds::kMaxNameChars),
                   proto::leave_reason_name(m.reason));
  if (harness.test_player) ScenarioLink(harness).record(RemoteLeft{name, id});
  remote.remote_players.erase(id);
  interp.remote_player_last_tick.erase(id);
  roster.peer_client_ids.erase(id);
  // Forgetting the announcement lets the same session be announced again if the player comes back.
  roster.announced_joins.erase(id);
  roster.peer_ready.erase(id);
  roster.peer_money.erase(id);
  roster.kick_tallies.erase(id);
  // Its decoder and waiting frames go with it.
  streams.voice_decoder.remove_stream(id);
  match_events::push_notice_line(chat, std::string(), proto::leave_notice(m.reason, name), kRosterNoticeSeconds);
}

// Each message is the full list: a player it leaves out loses the old entry, and if an id occurs
// twice the later entry wins.
void handle_spectator_economy(PeerRoster& roster, const server_msg::SpectatorEconomy& m) {
  roster.spectator_economy.clear();
  for (const proto::SpectatorEconomyEntry& entry : m.entries) roster.spectator_economy[entry.id] = entry;
}

// Client ids are merged into those already known, and empty ones are skipped. Money is replaced as
// a whole, so a peer missing from the baseline keeps its client id but not its old amount.
void take_baseline_peers(PeerRoster& roster, const proto::BaselineSnapshot& b) {
  for (const auto& [id, client_id] : b.peer_client_ids)
    if (!client_id.empty()) roster.peer_client_ids[id] = client_id;
  roster.peer_money.clear();
  for (const auto& [id, money] : b.peer_money) roster.peer_money[id] = money;
}

// The set holds every player who is ready, this client included, and `is_ready` repeats the local
// player's own state. Repeated messages do no harm, as inserting a present id or erasing a missing
// one changes nothing.
void handle_ready_changed(PeerRoster& roster, const ConnectionState& connection, const join::ServerWarningGate& warn,
                          const server_msg::ReadyChanged& m) {
  VLOG_SERVER_INFO(warn, m.player_id.value, kConnTarget, "Player {} is now {}", m.player_id.value,
                   m.ready ? "ready" : "not ready");
  if (m.ready)
    roster.peer_ready.insert(m.player_id);
  else
    roster.peer_ready.erase(m.player_id);
  // While this client has no player id yet, the empty optional equals no id and the local flag
  // stays as it is.
  if (connection.my_player_id == m.player_id) roster.is_ready = m.ready;
}

// Keeps a set and a local flag in step in the same way as handle_ready_changed.
void handle_short_start_consent_changed(PeerRoster& roster, const ConnectionState& connection,
                                        const join::ServerWarningGate& warn,
                                        const server_msg::ShortStartConsentChanged& m) {
  VLOG_SERVER_INFO(warn, m.player_id.value, kConnTarget, "Player {} {} a short (unranked) start", m.player_id.value,
                   m.consent ? "accepts" : "withdraws");
  if (m.consent)
    roster.peer_short_consent.insert(m.player_id);
  else
    roster.peer_short_consent.erase(m.player_id);
  if (connection.my_player_id == m.player_id) roster.is_short_consent = m.consent;
}

void handle_chat(ChatState& chat, const join::ServerWarningGate& warn, const server_msg::Chat& m) {
  // The team prefix is seven characters long with its space, which is why the log limit for the
  // name below is raised by 7.
  std::string shown = m.team_only ? fmt::format("(TEAM) {}", m.name) : m.name;
  // Each sender's lines pass once a second: the chat panel shows every one.
  VLOG_SERVER_INFO(warn, std::hash<std::string_view>{}(m.name), kConnTarget, "[{}]: {}",
                   shown_text(shown, message_bounds::kMaxNameChars + 7), shown_text(m.text, message_bounds::kMaxChatChars));
  // The raw sender and text are cleaned here, on their way to the chat panel; the log line above
  // uses its own escaping and length limits.
  match_events::push_notice_line(chat, peer_text(shown), peer_text(m.text), kChatSeconds);
}

// Opens the vote with a clean slate, then casts the ballot itself if the scenario supplies a seed.
// Without a seed the function ends there and the choice is left to the player.
void handle_map_vote_start(MatchNotices& notices, PeerRoster& roster, ScenarioHarness& harness, const MapScene& map_scene,
                           NetworkClient* network, const join::ServerWarningGate& warn,
                           const server_msg::MapVoteStart& m) {
  VLOG_SERVER_INFO(warn, 0, kConnTarget, "Map vote started! {} maps, {}s", m.maps.size(), m.seconds);
  notices.map_vote_maps.clear();
  for (const std::string& map : m.maps) notices.map_vote_maps.push_back(peer_text(map));
  // One zero per map keeps the counts lined up with the map list until the first tally arrives.
  notices.map_vote_votes.assign(notices.map_vote_maps.size(), 0);
  notices.map_vote_timer = static_cast<f32>(m.seconds);
  roster.my_map_vote.clear();
  notices.map_vote_active = true;
  // The vote ends the match: the last round's card, which waits under it, is not shown again
  // when the vote closes and the old map stands a moment longer.
  notices.round_summary_visible = false;

  const ScenarioLink runner(harness);
  const std::optional<game::u64> seed = runner.bot_ballot_seed();
  if (!seed) return;
  if (notices.map_vote_maps.empty()) {
    VLOG_INFO(kConnTarget, "[BOT] Empty vote pool — skipping ballot");
    return;
  }
  std::optional<std::string> current;
  // The map is known by the folder its file lies in: "maps/example/level.bin" gives "example".
  // With no map loaded `current` stays empty.
  if (map_scene.current_map_path)
    current = std::filesystem::path(*map_scene.current_map_path).parent_path().filename().string();
  for (const u8 index : bot_map_ballot(*seed, notices.map_vote_maps, current)) {
    roster.my_map_vote.insert(index);
    // Votes go out by index into the server's list, one message per approved map, so the order of
    // `map_vote_maps` must match that of the message.
    if (network) network->send(proto::ClientMessage::MapVote{index, true});
    VLOG_INFO(kConnTarget, "[BOT] Approved map vote index {} ({})", index,
              game::log::escape(notices.map_vote_maps[index]));
  }
  // Set once the ballot has been gone through, and cleared again by handle_map_vote_result.
  runner.set_bot_ballot_cast(true);
}

void handle_map_vote_tally(MatchNotices& notices, const server_msg::MapVoteTally& m) { notices.map_vote_votes = m.tallies; }

// Only closes the vote. The chosen map is logged, and changing to it is not started from here.
void handle_map_vote_result(MatchNotices& notices, ScenarioHarness& harness, const join::ServerWarningGate& warn,
                            const server_msg::MapVoteResult& m) {
  VLOG_SERVER_INFO(warn, 0, kConnNetTarget, "Map vote result: {}", shown_text(m.map_name));
  notices.map_vote_active = false;
  ScenarioLink(harness).set_bot_ballot_cast(false);
}

// The message is taken by value so that its audio data can be moved on without a copy.
// handle_player_left removes the speaker from `remote_players`, so a frame that arrives late does
// not open a new stream for someone who has gone.
void handle_voice_frame(VoiceStreams& streams, const RemotePlayers& remote,
                        const std::function<std::chrono::steady_clock::time_point()>& clock, server_msg::VoiceFrame m) {
  // Only players of this match have a stream: a speaker id of nobody would cost a decoder each.
  if (!remote.remote_players.contains(m.speaker_id)) return;
  streams.voice_decoder.push_frame(m.speaker_id, m.channel, m.sequence, std::move(m.data), clock());
}

}  // namespace roster_messages
}  // namespace varlen::client
