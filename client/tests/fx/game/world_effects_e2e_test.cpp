// The world effects of a match end to end: the real server on loopback with the generated yard,
// the real client joined, and a scripted peer that throws an HE and a smoke grenade and drops a
// rifle.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/audio/sound_class.hpp"
#include "fx/game/remote_char_support.hpp"
#include "net/game/join_support.hpp"

namespace varlen::client::join_test {
namespace {

using game::Weapon;

TEST(WorldEffectsOnLoopback, APeersGrenadesAndDroppedRifleShowInTheClientsWorld) {
  JoinFolder data;
  // The sounds the detonations and the scene's sound sources need.
  std::filesystem::copy(remote_char_test::sounds_and_fonts() / "data", data.path() / "data",
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing);
  Harness h{data.folder()};
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  server::testing::TestPeer peer{h.port()};
  ASSERT_TRUE(c.join_and_play(h));
  const PlayerId id = server::testing::join(h, peer, "Ann", server::testing::client_id_of(1));
  Game& g = c.game;
  const auto play = [&](int ticks, const std::function<void()>& after = {}) {
    for (int i = 0; i < ticks; ++i) {
      g.network->send(proto::ClientMessage::InputFrames{});
      h.pass();
      h.step();
      if (c.readable(200ms)) {
        c.step();
        // The engine's own scene update after the plugin's: transforms and the physics world
        // the effects' ground rays query.
        c.e.engine.scenes.pool.borrow_mut(g.scene).update(glm::vec2(800.0f, 600.0f), 1.0f / 192.0f, {});
      }
      if (after) after();
    }
  };
  play(4);
  ASSERT_TRUE(g.remote.remote_players.contains(id));

  // The peer gets two grenades and a rifle in hand, then throws and drops them.
  server::ServerPlayer& p = h.core().players.at(id);
  p.inventory.utility.push_back(Weapon::full(WeaponType::HE));
  p.inventory.utility.push_back(Weapon::full(WeaponType::Smoke));
  p.inventory.primary = Weapon::full(WeaponType::Rifle);
  p.inventory.switch_to_slot(game::WeaponSlot::Primary);
  peer.send(proto::ClientMessage::ThrowGrenade{static_cast<u8>(WeaponType::HE), 0.0f, 1, 0});
  peer.send(proto::ClientMessage::ThrowGrenade{static_cast<u8>(WeaponType::Smoke), 0.5f, 2, 0});
  peer.send(proto::ClientMessage::DropWeapon{0});

  // Until both have gone off: the blast's fragments and shell live a fraction of a second, so
  // every frame is looked at.
  bool saw_he_shell = false, saw_fragments = false;
  usize most_grenade_sounds = 0;
  const auto look = [&] {
    const torvu::Graph& graph = c.e.engine.scenes.pool.borrow(g.scene).graph;
    for (auto [handle, node] : graph.pool().iter_with_handles()) {
      const std::string_view name = node.name();
      saw_he_shell |= name == "HEBlastIndicator";
      saw_fragments |= name == "FragmentStreak";
    }
    if (const auto it = g.audio.sound_tracker.tracked.find(SoundClass::Grenade); it != g.audio.sound_tracker.tracked.end())
      most_grenade_sounds = std::max(most_grenade_sounds, it->second.size());
  };
  const auto smoke_wall = [&] {
    return std::ranges::any_of(g.effects.smoke_clouds, [](const SmokeCloud& cloud) { return cloud.is_smoke_wall; });
  };
  for (int i = 0; i < 1500 && !(smoke_wall() && !g.effects.char_patches.empty()); ++i) play(1, look);
  play(2, look);

  EXPECT_TRUE(saw_he_shell);
  EXPECT_TRUE(saw_fragments);
  EXPECT_TRUE(smoke_wall()) << "the smoke grenade's volume";
  EXPECT_FALSE(g.effects.char_patches.empty()) << "the HE's scorch";
  EXPECT_GE(most_grenade_sounds, 2u) << "both explosion sounds were started";

  // The rifle lies mirrored on the ground; looking at it from a step away makes it the target.
  const auto rifle = std::ranges::find(g.ground.ground_guns, WeaponType::Rifle, &GroundGun::weapon_type);
  ASSERT_NE(rifle, g.ground.ground_guns.end());
  const torvu::Graph& graph = c.e.engine.scenes.pool.borrow(g.scene).graph;
  ASSERT_TRUE(graph.try_get_node(rifle->handle).has_value());
  game::PlayerState& me = g.player.state;
  me.is_alive = true;
  me.crouch_progress = 0.0f;
  me.position = game::WorldPos(rifle->position.x, rifle->position.y, rifle->position.z - 1.0f);
  const glm::vec3 to_gun = rifle->position - (me.position.vec() + glm::vec3(0.0f, 1.7f, 0.0f));
  me.yaw = std::atan2(to_gun.x, to_gun.z);
  me.pitch = -std::atan2(to_gun.y, std::hypot(to_gun.x, to_gun.z));
  g.update_pickup_target();
  EXPECT_EQ(g.ground.pickup_target, rifle->id);
  me.yaw += 3.14159f;
  g.update_pickup_target();
  EXPECT_EQ(g.ground.pickup_target, std::nullopt) << "turned away";
}

}  // namespace
}  // namespace varlen::client::join_test
