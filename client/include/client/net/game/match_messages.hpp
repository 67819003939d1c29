#pragma once

// The server's money, inventory and match messages (half time, overtime, the match's end and its
// stats), and the moderation between players: reports, kick votes and bans.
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
struct LocalInventory;
struct MatchNotices;
struct MatchStatus;
struct PeerRoster;
struct RemoteInterpState;
struct ScenarioHarness;
struct Spectating;

namespace match_messages {

namespace proto = game::protocol;
namespace server_msg = game::protocol::server_messages;

// The local wallet takes the money (a bonus queued for the round's banner), a peer's money goes
// to the roster.
void handle_money_update(game::WeaponInventory& weapons, PeerRoster& roster, MatchNotices& notices,
                         ScenarioHarness& harness, const ConnectionState& connection,
                         const join::ServerWarningGate& warn, game::PlayerId id, game::u32 money,
                         game::i32 amount, proto::MoneyReason reason);
// The local inventory takes the server's weapons, keeping the timing of a weapon still held, and
// selects what a respawn, a pick-up or a drop asked for. An update stamped out of reach of the
// snapshots (`interp`) is dropped with a warning through `warn`.
void handle_inventory_update(game::WeaponInventory& weapons, LocalInventory& local_inventory, GroundWeapons& ground,
                             ScenarioHarness& harness, const ConnectionState& connection,
                             const RemoteInterpState& interp, const join::ServerWarningGate& warn,
                             game::PlayerId id, game::Tick tick, const game::WeaponInventory& update,
                             const std::vector<game::u8>& refundable);
// `starting_money`: the money a wallet starts a half or a match with, when the command line sets it.
void handle_half_time(MatchStatus& match, MatchNotices& notices, PeerRoster& roster,
                      game::WeaponInventory& weapons, ScenarioHarness& harness,
                      std::optional<game::u32> starting_money, const join::ServerWarningGate& warn,
                      const server_msg::HalfTime& m);
void handle_overtime_start(MatchStatus& match, MatchNotices& notices, PeerRoster& roster,
                           game::WeaponInventory& weapons, const join::ServerWarningGate& warn,
                           const server_msg::OvertimeStart& m);
void handle_match_end(MatchNotices& notices, PeerRoster& roster, game::WeaponInventory& weapons,
                      ScenarioHarness& harness, std::optional<game::u32> starting_money,
                      const join::ServerWarningGate& warn, const server_msg::MatchEnd& m);
void handle_match_stats(MatchNotices& notices, const server_msg::MatchStats& m);

// Reports and kick votes: none against this client's own player, from an observer or from a bot
// (`players`, `spectating`, `harness`); `network` null: nothing is sent.
// The local mark against `target` turned over, kept in the settings and sent.
void toggle_kick_vote(const match_events::PlayerLookup& players, const Spectating& spectating,
                      const ScenarioHarness& harness, GameSettings& settings, ChatState& chat,
                      NetworkClient* network, game::PlayerId target);
// A mark this client holds against `client_id` sent again for the player now using it.
void reassert_kick_vote(const match_events::PlayerLookup& players, const Spectating& spectating,
                        const ScenarioHarness& harness, const GameSettings& settings, NetworkClient* network,
                        game::PlayerId target, std::string_view client_id);
void send_player_report(const match_events::PlayerLookup& players, const Spectating& spectating,
                        const ScenarioHarness& harness, ChatState& chat, NetworkClient* network,
                        game::PlayerId target, proto::ReportReason reason);
void handle_report_mask(PeerRoster& roster, const server_msg::ReportMask& m);
void handle_kick_vote_tally(PeerRoster& roster, ScenarioHarness& harness, const server_msg::KickVoteTally& m);
void handle_ban_announce(MatchNotices& notices, ScenarioHarness& harness, const join::ServerWarningGate& warn,
                         const server_msg::BanAnnounce& m);

}  // namespace match_messages
}  // namespace varlen::client
