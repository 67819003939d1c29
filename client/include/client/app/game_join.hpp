#pragma once

// The join's steps over the whole `Game`, between its modules: the screen steps (game_init), the
// passes over the server's messages (game_net) and the connection's life beside them.
#include <string>
#include <vector>

#include "client/net/game/join_flow.hpp"
#include "client/net/game/player_lookup.hpp"

namespace torvu {
struct PluginContext;
}

namespace varlen::client {

class Game;

namespace join {

// Everything the server sent since the last pass, each message after the envelope rule and the
// check; none without a connection. The engine's task pool helps decode them.
std::vector<AdmittedMessage> receive_admitted(Game& game, torvu::PluginContext& context);

bool pass_server_warning(Game& game, ServerWarning kind, u32& held);
// The connection's gate of the lines the server's messages cause, and its clock.
ServerWarningGate warning_gate(Game& game);
game::log::LogGate& server_lines(Game& game);
std::chrono::steady_clock::time_point server_now(Game& game);
// The records that say who a player is, as `Game` holds them.
match_events::PlayerLookup player_lookup(const Game& game);

// One message of the Handshaking pass.
void handle_handshake_message(Game& game, torvu::PluginContext& context, proto::ServerMessage message);
// One message of the LoadingMap and JoiningGame pass; true once the baseline moved the client to
// Playing.
bool handle_signon_message(Game& game, torvu::PluginContext& context, proto::ServerMessage message);

// An acceptance: the id, team, spawn and career taken, and the map checked and proved again.
void accept_connection(Game& game, const proto::ServerMessage::ConnectAccepted& accepted, AcceptIn where);
void handle_pong(Game& game, const proto::ServerMessage::Pong& pong);
void reset_for_map_change(Game& game, bool keep_hash);

// The player leaves a join that has not reached the match: the connection, when one was opened,
// says goodbye and the main menu shows, with no notice.
void leave_join(Game& game);

// A join that cannot go on: the program stops with the text when the map was asked for on the
// command line; otherwise the text is logged, the connection dropped and the text shown by the
// server browser.
void fail_join(Game& game, std::string text);

}  // namespace join
}  // namespace varlen::client
