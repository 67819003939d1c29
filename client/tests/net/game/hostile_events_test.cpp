// Event messages a broken or hostile server sends, through the real codec and socket: they cost the
// client the message, never the process.
#include <gtest/gtest.h>

#include <limits>

#include "event_support.hpp"

namespace varlen::client::snapshot_test {
namespace {

// NaN compares unequal even to itself, so the tests check for the finite value held before, not
// for the one sent.
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

TEST(HostileEvents, ANegativeHealthArrivesAsZeroAndANonFiniteOneIsDropped) {
  struct Case {
    f32 health;
    f32 after;
  };
  // A dropped message leaves the starting 100, a negative value becomes 0, and 55 shows that a
  // good value passes unchanged.
  const Case cases[] = {
      {-3.0f, 0.0f}, {kNaN, 100.0f}, {std::numeric_limits<f32>::infinity(), 100.0f}, {55.0f, 55.0f}};
  for (const Case& c : cases) {
    WireEvents w;
    w.remote(4, game::Team::Blue, {3, 0, 4});
    w.g.player.state.health = game::Hp(100.0f);
    // The damage of 40 does not decide the result: 100 - 40 would be 60, yet the last case expects
    // the 55 that the message states as health.
    w.send(SM::PlayerDamaged{kMe, PlayerId(4), 40.0f, c.health, false, proto::Hitbox::Chest});
    w.send(SM::TickNotice{game::Tick(1)});
    w.receive();
    EXPECT_EQ(w.g.player.state.health.get(), c.after) << c.health;
  }
}

TEST(HostileEvents, ANonFiniteRespawnOrSpawnKeepsTheOldPose) {
  WireEvents w;
  w.g.player.state.is_alive = false;
  w.g.player.state.position = game::WorldPos(glm::vec3(5, 0, 5));
  w.g.player.state.yaw = 0.25f;
  w.send(SM::PlayerRespawned{kMe, game::Tick(9), {1, 0, 1}, kNaN});
  // The first respawn is bad only in its yaw, this one only in its position. Either costs the
  // whole message, so no half of a pose is taken and the player stays dead.
  w.send(SM::PlayerRespawned{kMe, game::Tick(9), {kNaN, 0, 1}, 1.0f});
  SM::RoundStart start;
  start.tick = game::Tick(10);
  start.round_number = 2;
  // Here the bad yaw sits in one entry of a list, and only that entry is lost.
  start.spawns = {{kMe, {2, 0, 2}, kNaN}};
  w.send(start);
  w.receive();
  EXPECT_FALSE(w.g.player.state.is_alive);
  EXPECT_EQ(w.g.player.state.position.vec(), glm::vec3(5, 0, 5));
  EXPECT_EQ(w.g.player.state.yaw, 0.25f);
  EXPECT_EQ(w.g.match.round_number, 2u) << "the round starts without the bad spawn";

  // A good respawn at a later tick must still work, which shows that the refused ones left nothing
  // behind to block it.
  w.send(SM::PlayerRespawned{kMe, game::Tick(11), {1, 0, 1}, 1.0f});
  w.receive();
  EXPECT_TRUE(w.g.player.state.is_alive);
  EXPECT_EQ(w.g.player.state.yaw, 1.0f);
}

TEST(HostileEvents, AKillArrivesOnceThoughTheServerResendsItsEnvelope) {
  WireEvents w;
  w.remote(4, game::Team::Blue, {}, "Ann");
  w.remote(6, game::Team::Red, {}, "Bob");
  SM::PlayerDied died;
  died.victim_id = PlayerId(6);
  died.killer_id = PlayerId(4);
  died.tick = game::Tick(30);
  died.kill_type = {proto::KillType::Weapon{5, false}};
  // The copies share number 77, so the envelope rule lets one through. The copy numbered 78 passes
  // that rule and is stopped by the victim's state instead.
  for (int copy = 0; copy < 3; ++copy) w.send(SM::Reliable{77, proto::Box<ServerMsg>(ServerMsg(died))});
  // A second death message under a new number: the victim is already dead.
  w.send(SM::Reliable{78, proto::Box<ServerMsg>(ServerMsg(died))});
  w.receive();
  // Asserted, not merely expected, because the next line indexes the first entry.
  ASSERT_EQ(w.g.notices.kill_feed_entries.size(), 1u);
  EXPECT_EQ(w.g.notices.kill_feed_entries[0].text, "Ann [Rifle] Bob");
  EXPECT_FALSE(w.g.remote.remote_players.at(PlayerId(6)).is_alive);
}

}  // namespace
}  // namespace varlen::client::snapshot_test
