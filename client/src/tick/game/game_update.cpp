#include "client/app/game_struct.hpp"

namespace varlen::client {

// Stand-in until the frame tick lands: the connection watchdog, the remote players posed for the
// step and the server's messages; no tick runs.
void Game::game_update(torvu::PluginContext& context) {
  if (check_connection_watchdog(context)) return;
  advance_remote_interpolation(run_services.monotonic_clock(), /*frame_update=*/true);
  receive_and_process_server_messages(context);
}

}  // namespace varlen::client
