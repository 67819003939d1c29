#pragma once

// The server's money, inventory and match messages (half time, overtime, the match's end and its
// stats), and the moderation between players: reports, kick votes and bans.
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "client/net/game/join_flow.hpp"
#include "client/net/game/player_lookup.hpp"
#include "game/player_id.hpp"
#include "game/protocol/server_message.hpp"
#include "game/scalars.hpp"
#include "game/time_units.hpp"

namespace varlen::game {
struct WeaponInventory;
}

namespace varlen::client {

class NetworkClient;
struct ChatState;
struct ConnectionState;
struct GameSettings;
struct GroundWeapons;
struct LocalArms;
struct MatchNotices;
struct MatchStatus;
struct PeerRoster;
struct ScenarioHarness;
struct Spectating;

namespace match_messages {

namespace proto = game::protocol;
namespace server_msg = game::protocol::server_messages;

// What the money, inventory and match messages write and read, built by the caller.
struct MatchMessageView {
  MatchStatus& match;
  MatchNotices& notices;
  PeerRoster& roster;
  game::WeaponInventory& weapons;
  LocalArms& arms;
  GroundWeapons& ground;
  ScenarioHarness& harness;
  const ConnectionState& connection;
  // The money a wallet starts a half or a match with, when the command line sets it.
  std::optional<game::u32> starting_money;
  // The newest snapshot's tick, for the warning about a tick out of its reach.
  game::u64 latest_server_tick = 0;
  std::function<bool(game::u64)> tick_in_reach;
  join::ServerWarningGate warn;
};

void handle_money_update(const MatchMessageView& view, game::PlayerId id, game::u32 money, game::i32 amount,
                         proto::MoneyReason reason);
// The local inventory takes the server's weapons, keeping the timing of a weapon still held, and
// selects what a respawn, a pick-up or a drop asked for.
void handle_inventory_update(const MatchMessageView& view, game::PlayerId id, game::Tick tick,
                             const game::WeaponInventory& update, const std::vector<game::u8>& refundable);
void handle_half_time(const MatchMessageView& view, const server_msg::HalfTime& m);
void handle_overtime_start(const MatchMessageView& view, const server_msg::OvertimeStart& m);
void handle_match_end(const MatchMessageView& view, const server_msg::MatchEnd& m);
void handle_match_stats(MatchNotices& notices, const server_msg::MatchStats& m);

// What the reports, kick votes and bans write and read, built by the caller.
struct ModerationView {
  PeerRoster& roster;
  MatchNotices& notices;
  ChatState& chat;
  GameSettings& settings;
  ScenarioHarness& harness;
  const Spectating& spectating;
  NetworkClient* network = nullptr;
  match_events::PlayerLookup players;
};

// The local mark against `target` turned over, kept in the settings and sent.
void toggle_kick_vote(const ModerationView& view, game::PlayerId target);
// A mark this client holds against `client_id` sent again for the player now using it.
void reassert_kick_vote(const ModerationView& view, game::PlayerId target, std::string_view client_id);
void send_player_report(const ModerationView& view, game::PlayerId target, proto::ReportReason reason);
void handle_report_mask(PeerRoster& roster, const server_msg::ReportMask& m);
void handle_kick_vote_tally(PeerRoster& roster, ScenarioHarness& harness, const server_msg::KickVoteTally& m);
void handle_ban_announce(MatchNotices& notices, ScenarioHarness& harness, const join::ServerWarningGate& warn,
                         const server_msg::BanAnnounce& m);

}  // namespace match_messages
}  // namespace varlen::client
