// The remote players as drawn each frame: the render clock advanced to now, then the records'
// own drawing (client/remote/game).
#include "client/app/game_struct.hpp"
#include "client/net/game/snapshot_messages.hpp"
#include "client/remote/game/remote_draw.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

void Game::smooth_remote_players(torvu::PluginContext& context, Instant now) {
  if (interp.last_snapshot_recv)
    snapshot_messages::advance_remote_interpolation(interp, remote, connection, now, /*frame_update=*/false,
                                                    config.net_sim_trace);
  draw_remote_players(remote, interp,
                      RemoteDrawFrame{.graph = scene.is_none() ? nullptr : &context.scenes.pool.borrow_mut(scene).graph,
                                      .now = now,
                                      .presents_characters = presents_characters,
                                      .trace = config.net_sim_trace,
                                      .diagnostic_lines = &diagnostic_lines});
}

}  // namespace varlen::client
