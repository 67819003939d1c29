// Prediction against the real server: a client walking the netcode room for five seconds of
// simulated time, its clock and the server's moving together one tick at a time, is never
// corrected; with the server losing a fifth of what reaches it, the repeated frames still bring
// every tick to the server's simulation.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <numeric>
#include <poll.h>

#include "client/tick/game/held_bindings.hpp"
#include "net/game/join_support.hpp"

namespace varlen::client::join_test {
namespace {

using torvu::KeyCode;

constexpr int kWalkTicks = 960;  // five seconds at 192 Hz

struct LockstepWalk {
  explicit LockstepWalk(std::optional<f32> loss)
      : h{data.folder(), [loss](server::ServerConfig& c) {
            c.map = kNetcode;
            c.net_sim_loss = loss;
            c.net_sim_seed = 0x5EEDu;
          }} {}
  JoinFolder data;
  Harness h;
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  PlayerId me;
  // Every client tick the server's simulation took, in the order taken.
  std::vector<u64> applied;
  // How far the walk took the player from `start` on the server.
  glm::vec3 start{0.0f};
  f32 farthest = 0.0f;

  server::ServerPlayer& server_player() { return h.core().players.at(me); }

  // One server period: what has arrived goes in, the frames queued for the player are noted, and
  // the tick that consumes them runs.
  void server_step() {
    h.clock.advance(server::TICK_PERIOD);
    pollfd p{h.core().socket.native_handle(), POLLIN, 0};
    (void)::poll(&p, 1, 0);
    h.core().receive_datagrams();
    if (me.value != 0)
      if (auto it = h.core().players.find(me); it != h.core().players.end() && it->second.state.is_alive) {
        const auto& queued = it->second.pending_inputs;
        const usize skip = queued.size() > server::kMaxFramesPerTick ? queued.size() - server::kMaxFramesPerTick : 0;
        for (usize i = skip; i < queued.size(); ++i) applied.push_back(queued[i].client_tick.value);
      }
    h.server->run_iteration();
  }

  bool join() {
    if (!c.join_in_lockstep(h, [this] { server_step(); })) {
      ADD_FAILURE() << "the join ended in state " << static_cast<int>(c.game.game_state) << ": "
                    << c.game.menu.disconnect_notice.value_or("");
      return false;
    }
    me = *c.game.connection.my_player_id;
    return true;
  }
  void key(KeyCode code, bool pressed) {
    c.game.process_keyboard_input(torvu::PhysicalKey::named(code), pressed, std::nullopt);
  }
  // One tick period on each side. The client's clock sits one period ahead of its last tick (a
  // whole period, counted in 32-bit floats, falls just short of one tick), so each step runs one.
  void tick() {
    c.step();
    ASSERT_LE(c.game.frame_stats.perf_physics_ticks, 1u);
    server_step();
    if (me.value != 0 && h.core().players.contains(me))
      farthest = std::max(farthest, glm::distance(server_player().state.position.vec(), start));
  }

  // Once round the room: a quarter of the walk on each of W, D, S and A.
  void walk() {
    const KeyCode keys[] = {KeyCode::KeyW, KeyCode::KeyD, KeyCode::KeyS, KeyCode::KeyA};
    for (const KeyCode k : keys) {
      key(k, true);
      for (int i = 0; i < kWalkTicks / 4; ++i) ASSERT_NO_FATAL_FAILURE(tick());
      key(k, false);
    }
  }
};

struct WalkCase {
  const char* what;
  std::optional<f32> loss;
};

class LockstepWalkOnTheServer : public ::testing::TestWithParam<WalkCase> {};

TEST_P(LockstepWalkOnTheServer, TheServerAppliesEveryTickAndThePredictionIsNeverCorrected) {
  LockstepWalk t(GetParam().loss);
  ASSERT_TRUE(t.join()) << "state " << static_cast<int>(t.c.game.game_state);
  // Settle on the floor before walking.
  for (int i = 0; i < 96; ++i) ASSERT_NO_FATAL_FAILURE(t.tick());
  ASSERT_EQ(t.c.game.frame_stats.perf_physics_ticks, 1u);
  ASSERT_TRUE(t.server_player().state.is_alive);
  const u64 first = t.c.game.prediction.game_tick + 1;
  t.start = t.server_player().state.position.vec();
  t.farthest = 0.0f;
  t.applied.clear();
  const u32 snaps_before = t.c.game.prediction.reconcile_snap_count;

  ASSERT_NO_FATAL_FAILURE(t.walk());
  const u64 last = t.c.game.prediction.game_tick;
  EXPECT_EQ(last - first + 1, u64(kWalkTicks));
  // The last datagrams arrive and are answered, and the player comes to rest on both sides.
  for (int i = 0; i < 192; ++i) ASSERT_NO_FATAL_FAILURE(t.tick());

  EXPECT_EQ(t.c.game.game_state, GameState::Playing);
  ASSERT_NE(t.c.game.network, nullptr) << "the watchdog kept quiet";
  // Every walking tick reached the server's simulation once, in order.
  std::vector<u64> walked;
  for (const u64 tick : t.applied)
    if (tick >= first && tick <= last) walked.push_back(tick);
  std::vector<u64> expected(kWalkTicks);
  std::iota(expected.begin(), expected.end(), first);
  EXPECT_EQ(walked, expected);
  EXPECT_GE(t.server_player().acked_client_tick, last);

  EXPECT_EQ(t.c.game.prediction.reconcile_snap_count - snaps_before, 0u);
  EXPECT_EQ(t.c.game.prediction.reconcile_snap_count, 0u);
  const glm::vec3 end = t.server_player().state.position.vec();
  // Where no datagram is lost both sides agree exactly; a lost one makes the server run two frames
  // in one of its ticks, and the two rest within the prediction's tolerance of each other.
  EXPECT_LT(glm::distance(t.c.game.player.state.position.vec(), end), GetParam().loss ? 0.15f : 0.01f);
  EXPECT_GT(t.farthest, 5.0f) << "the walk went round the room";
  EXPECT_EQ(t.c.count("No packets from server"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Loopback, LockstepWalkOnTheServer,
                         ::testing::Values(WalkCase{"lossless", std::nullopt}, WalkCase{"loss20", 0.2f}),
                         [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace varlen::client::join_test
