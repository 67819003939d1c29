#include "client/app/game_struct.hpp"
#include "client/net/game/join_flow.hpp"

namespace varlen::client {

// Stand-in until the frame tick lands: the connection watchdog and the server's messages by the
// state's rules; no tick runs.
void Game::game_update(torvu::PluginContext& context) {
  if (check_connection_watchdog(context)) return;
  for (proto::ServerMessage& message : join::receive_admitted(*this)) {
    if (!network) break;
    if (game_state == GameState::LoadingMap || game_state == GameState::JoiningGame)
      join::handle_signon_message(*this, context, std::move(message));
    else
      join::handle_playing_message(*this, context, std::move(message));
  }
}

}  // namespace varlen::client
