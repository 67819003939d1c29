// The local trigger end to end: the real client joined to the real server on loopback fires its
// pistol at a peer standing in its sights, and the server's hit registration hurts the peer.
#include <gtest/gtest.h>

#include <cmath>

#include "join_support.hpp"

namespace varlen::client::join_test {
namespace {

TEST(LocalFireOnLoopback, APistolShotAtAPeerInTheSightsIsRegisteredByTheServer) {
  JoinFolder data;
  Harness h{data.folder()};
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  server::testing::TestPeer peer{h.port()};
  ASSERT_TRUE(c.join_and_play(h));
  const PlayerId target = server::testing::join(h, peer, "Ann", server::testing::client_id_of(1));
  SightsDuel duel{h, c, peer, target};
  Game& g = c.game;
  ASSERT_TRUE(duel.settle(false));
  const f32 health_before = h.core().players.at(target).state.health.get();

  ASSERT_TRUE(duel.fire_one_round());
  for (int i = 0; i < 10; ++i) duel.tick(false);

  EXPECT_EQ(g.player.weapons.pistol->ammo, 11u) << "one round, the trigger latched";
  const std::string attacker = fmt::format("[HITREG] attacker=#{} target=#{}", duel.me.value, target.value);
  EXPECT_EQ(c.count(attacker), 1u);
  EXPECT_LT(h.core().players.at(target).state.health.get(), health_before);
}

}  // namespace
}  // namespace varlen::client::join_test
