// Remote players end to end: a peer walks a scripted path on the real server, and the joined
// client draws it where the server had it at the client's render tick.
#include <gtest/gtest.h>

#include <map>

#include <glm/geometric.hpp>

#include "client/net/game/snapshot_messages.hpp"
#include "join_support.hpp"

namespace varlen::client::join_test {
namespace {

namespace CM = proto::client_messages;

// The server position at a fractional tick, between the recorded ticks around it.
std::optional<glm::vec3> server_position_at(const std::map<u64, glm::vec3>& path, f64 tick) {
  const auto below = path.find(static_cast<u64>(std::floor(tick)));
  const auto above = path.find(static_cast<u64>(std::ceil(tick)));
  if (below == path.end() || above == path.end()) return std::nullopt;
  const f32 t = static_cast<f32>(tick - std::floor(tick));
  return below->second + (above->second - below->second) * t;
}

TEST(RemoteInterpolationOnLoopback, AWalkingPeerIsDrawnWhereTheServerHadItAtTheRenderTick) {
  JoinFolder data;
  Harness h{data.folder()};
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  ASSERT_TRUE(c.join_and_play(h));
  c.game.network->send(proto::ClientMessage::InputFrames{});

  server::testing::TestPeer mover(h.port());
  const PlayerId id = server::testing::join(h, mover, "Mover", server::testing::client_id_of(7));
  ASSERT_NE(id, *c.game.connection.my_player_id);

  // Forward, then forward and left, then a turn while walking; one input frame per tick.
  std::map<u64, glm::vec3> path;
  u64 client_tick = 0;
  f32 worst = 0.0f;
  usize compared = 0;
  for (int t = 0; t < 3 * 192; ++t) {
    proto::InputFrame f;
    f.client_tick = game::Tick(++client_tick);
    f.forward = true;
    f.left = t >= 192 && t < 384;
    f.yaw = t < 384 ? 0.0f : 0.004f * static_cast<f32>(t - 384);
    mover.send(CM::InputFrames{{f}, std::nullopt});
    h.step();
    path[h.core().game_state.tick] = h.core().players.at(id).state.position.vec();
    mover.drain();
    mover.clear();
    ASSERT_TRUE(c.readable());
    c.step();

    // Before the frame is drawn the render clock advances again and the players are posed.
    Game& g = c.game;
    snapshot_messages::advance_remote_interpolation(g.interp, g.remote, g.remote_anims, g.connection, c.clock.fn()(),
                                                    /*frame_update=*/false, g.config.net_sim_trace);
    if (t < 96 || !g.remote.remote_players.contains(id)) continue;
    ASSERT_TRUE(g.interp.smoothed_render_clock);
    const f64 render_tick = g.interp.smoothed_render_clock->second;
    const auto expected = server_position_at(path, render_tick);
    ASSERT_TRUE(expected.has_value()) << "render tick " << render_tick;
    worst = std::max(worst, glm::length(g.remote.remote_players.at(id).position - *expected));
    ++compared;
  }
  EXPECT_GT(compared, 400u);
  EXPECT_LT(worst, 0.05f);
  EXPECT_GT(glm::length(path.rbegin()->second - path.begin()->second), 3.0f) << "the peer really walked";
  const f64 newest = static_cast<f64>(c.game.interp.latest_server_tick);
  EXPECT_NEAR(c.game.interp.last_remote_render_tick, newest - 4.0, 1.5)
      << "a few ticks behind the newest snapshot";
}

}  // namespace
}  // namespace varlen::client::join_test
