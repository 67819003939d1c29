// Players running into each other on the server: damage by closing speed, the cancelled
// velocities, team factors and the pair's cooldown.
#include <gtest/gtest.h>

#include "game/tuning.hpp"
#include "support/server_harness.hpp"

namespace varlen::server {
namespace {

using namespace testing;

class PlayerCollisionsTest : public DataFolderSuite {
 protected:
  void start(bool casual) {
    game::reset_tunables_to_defaults();
    h = std::make_unique<Harness>(*folder_, [&](ServerConfig& c) { c.casual = casual; });
    for (int i = 0; i < 3; ++i) {
      peers.push_back(std::make_unique<TestPeer>(h->port()));
      ids.push_back(join(*h, *peers.back(), fmt::format("P{}", i), client_id_of(i + 1)));
    }
  }
  // Puts a player at x on the line z = 0 running along x, at full health.
  void set(game::PlayerId id, f32 x, f32 vx) {
    ServerPlayer& p = h->core().players.at(id);
    p.state.position = game::WorldPos(glm::vec3(x, 0.0f, 0.0f));
    p.state.velocity = game::WorldVec(vx, 0.0f, 0.0f);
    p.state.health = game::Hp(100.0f);
    h->core().game_state.get_player_mut(id)->health = 100.0f;
  }
  // Parks everyone far apart, then runs the two into each other.
  void collide(game::PlayerId a, f32 va, game::PlayerId b, f32 vb) {
    for (usize i = 0; i < ids.size(); ++i) set(ids[i], 100.0f * static_cast<f32>(i + 1), 0.0f);
    set(a, 0.0f, va);
    set(b, 1.0f, -vb);
    h->core().apply_player_collisions();
  }
  f32 lost(game::PlayerId id) { return 100.0f - h->core().game_state.get_player(id)->health; }
  game::Team team(game::PlayerId id) { return h->core().game_state.get_player(id)->team; }

  std::unique_ptr<Harness> h;
  std::vector<std::unique_ptr<TestPeer>> peers;
  std::vector<game::PlayerId> ids;
};

TEST_F(PlayerCollisionsTest, ClosingSpeedAboveTenHurtsBothAndCancelsTheApproach) {
  start(false);
  ASSERT_NE(team(ids[0]), team(ids[1]));
  struct Case {
    f32 va, vb;  // each toward the other
    f32 lost_a, lost_b;
  };
  const Case cases[] = {
      {4.0f, 4.0f, 0.0f, 0.0f},    // closing at 8: nothing
      {6.0f, 6.0f, 5.0f, 5.0f},    // (12 − 10) × 5, shared
      {12.0f, 0.0f, 1.0f, 10.0f},  // the one standing takes it all, the runner at least 1
  };
  for (const Case& c : cases) {
    h->core().collision_cooldowns.clear();
    collide(ids[0], c.va, ids[1], c.vb);
    EXPECT_FLOAT_EQ(lost(ids[0]), c.lost_a) << c.va << " " << c.vb;
    EXPECT_FLOAT_EQ(lost(ids[1]), c.lost_b) << c.va << " " << c.vb;
    if (c.lost_b > 0.0f) {
      EXPECT_FLOAT_EQ(h->core().players.at(ids[0]).state.velocity.x, 0.0f);
      EXPECT_FLOAT_EQ(h->core().players.at(ids[1]).state.velocity.x, 0.0f);
    }
  }
}

TEST_F(PlayerCollisionsTest, APairWaitsNineTicksBeforeItCanCollideAgain) {
  start(false);
  collide(ids[0], 6.0f, ids[1], 6.0f);
  ASSERT_FLOAT_EQ(lost(ids[1]), 5.0f);
  for (int tick = 1; tick <= 10; ++tick) {
    collide(ids[0], 6.0f, ids[1], 6.0f);
    EXPECT_FLOAT_EQ(lost(ids[1]), tick < 10 ? 0.0f : 5.0f) << tick;
  }
}

TEST_F(PlayerCollisionsTest, TeammatesTakeHalfInCompetitiveAndNothingInCasual) {
  for (const bool casual : {false, true}) {
    peers.clear();
    ids.clear();
    start(casual);
    ASSERT_EQ(team(ids[0]), team(ids[2]));
    collide(ids[0], 12.0f, ids[2], 0.0f);
    EXPECT_FLOAT_EQ(lost(ids[0]), casual ? 0.0f : 0.5f);
    EXPECT_FLOAT_EQ(lost(ids[2]), casual ? 0.0f : 5.0f);
  }
}

}  // namespace
}  // namespace varlen::server
