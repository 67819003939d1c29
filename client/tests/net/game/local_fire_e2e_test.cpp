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
  const PlayerId me = *c.game.my_player_id;
  Game& g = c.game;

  // Ten metres apart on open ground, the client looking at the peer's chest.
  const glm::vec3 my_feet{0.0f, 0.0f, -25.0f}, target_feet{0.0f, 0.0f, -15.0f};
  const auto place = [&] {
    for (const auto& [id, at] : {std::pair{me, my_feet}, {target, target_feet}}) {
      auto& p = h.core().players.at(id);
      p.state.position = game::WorldPos(at);
      p.state.velocity = {};
    }
    h.core().players.at(me).inventory.pistol = game::Weapon::with_ammo(game::WeaponType::Pistol, 12, 48, true);
    h.core().players.at(me).inventory.current_slot = game::WeaponSlot::Pistol;
    game::PlayerState& s = g.player.state;
    s.position = game::WorldPos(my_feet);
    s.velocity = {};
    const glm::vec3 aim = glm::normalize(target_feet + glm::vec3(0.0f, 1.3f, 0.0f) - (my_feet + glm::vec3(0.0f, 1.7f, 0.0f)));
    s.yaw = std::atan2(aim.x, aim.z);
    s.pitch = std::asin(-aim.y);
    g.player.weapons.pistol = game::Weapon::with_ammo(game::WeaponType::Pistol, 12, 48, true);
    g.player.weapons.current_slot = game::WeaponSlot::Pistol;
    g.player.weapons.offhand.reset();
    g.player.weapons.offhand_held = false;
  };
  // The peer plays on, facing the client: the server keeps the poses it rewinds shots against.
  u64 peer_tick = 5000;
  const auto peer_frame = [&] {
    proto::InputFrame f;
    f.client_tick = game::Tick(++peer_tick);
    f.yaw = 3.14159f;
    peer.send(proto::ClientMessage::InputFrames{{f}, std::nullopt});
  };
  // The server sends within its step, so what it sent is waiting already when the client looks.
  // Until the client fires it has sent nothing the server answers: a longer wait only slept
  // through each of the forty ticks.
  const auto tick = [&] {
    peer_frame();
    h.pass();
    h.step();
    if (c.readable(20ms)) c.step();
  };
  for (int i = 0; i < 40; ++i) {
    place();
    tick();
  }
  ASSERT_TRUE(g.player.state.is_alive);
  const f32 health_before = h.core().players.at(target).state.health.get();

  // The pistol comes out with the trigger up, as a player draws before firing.
  place();
  for (int i = 0; i < 10 && (g.fire_release_required || !g.last_weapon_slot); ++i) c.step();
  ASSERT_FALSE(g.fire_release_required);
  g.input.fire = true;
  usize shots = 0;
  for (int i = 0; i < 20 && shots == 0; ++i) {
      c.step();
      shots += g.player.weapons.pistol->ammo < 12 ? 1 : 0;
    peer_frame();
    h.pass();
    h.step();
  }
  g.input.fire = false;
  for (int i = 0; i < 10; ++i) tick();

  EXPECT_EQ(g.player.weapons.pistol->ammo, 11u) << "one round, the trigger latched";
  const std::string attacker = fmt::format("[HITREG] attacker=#{} target=#{}", me.value, target.value);
  EXPECT_EQ(c.count(attacker), 1u);
  EXPECT_LT(h.core().players.at(target).state.health.get(), health_before);
}

}  // namespace
}  // namespace varlen::client::join_test
