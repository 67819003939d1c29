// Keys and buttons end to end: the real client joined to the real server on loopback, driven by
// key and button events only, with the server's own record of the player checked.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client/tick/game/held_bindings.hpp"
#include "net/game/join_support.hpp"

namespace varlen::client::join_test {
namespace {

using torvu::KeyCode;

inline const std::string kDeterministic = "data/maps/_tests/test_deterministic/map_baked.glb";

struct LoopbackPlayer {
  explicit LoopbackPlayer(std::string map = kYard)
      : h{data.folder(), [map](server::ServerConfig& c) { c.map = map; }} {}
  JoinFolder data;
  Harness h;
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  PlayerId me;

  void join() {
    ASSERT_TRUE(c.join_and_play(h));
    ASSERT_TRUE(c.game.connection.my_player_id);
    me = *c.game.connection.my_player_id;
    // The engine's frame updates the scene after the plugins; this harness runs only the game's
    // update, so the loaded map's colliders reach the ray casts here.
    c.e.engine.scenes.pool.borrow_mut(c.game.scene).graph.update(glm::vec2(1.0f), 1.0f / 192.0f, {});
    ticks(96);
    ASSERT_TRUE(server_player().state.is_alive);
    ASSERT_TRUE(c.game.player.state.is_alive);
  }
  // One tick on both sides: the client's frames go out, the server runs and answers.
  void ticks(int n) {
    for (int i = 0; i < n; ++i) {
      c.step();
      h.step();
    }
  }
  void key(KeyCode code, bool pressed) {
    c.game.process_keyboard_input(torvu::PhysicalKey::named(code), pressed, std::nullopt);
  }
  void button(torvu::MouseButton::Kind kind, bool pressed) {
    c.game.process_mouse_button_input(torvu::MouseButton{kind, 0}, pressed);
  }
  server::ServerPlayer& server_player() { return h.core().players.at(me); }
};

TEST(KeysOnLoopback, TheForwardKeyMovesThePlayerOnTheServerAlongItsView) {
  LoopbackPlayer t;
  ASSERT_NO_FATAL_FAILURE(t.join());
  const glm::vec3 start = t.server_player().state.position.vec();
  const f32 yaw = t.server_player().state.yaw;
  t.key(KeyCode::KeyW, true);
  t.ticks(96);
  t.key(KeyCode::KeyW, false);
  t.ticks(96);
  const glm::vec3 end = t.server_player().state.position.vec();
  const glm::vec3 ahead = game::forward_vector(yaw, 0.0f);
  const glm::vec2 moved{end.x - start.x, end.z - start.z};
  const f32 along = glm::dot(moved, glm::vec2(ahead.x, ahead.z));
  EXPECT_GT(along, 1.0f) << "moved " << moved.x << ", " << moved.y;
  EXPECT_LT(std::abs(glm::length(moved) - along), 0.05f * along) << "straight ahead";
  // Released: the player has come to rest on both sides.
  EXPECT_LT(glm::length(t.server_player().state.velocity.vec()), 0.05f);
  EXPECT_FALSE(t.c.game.controls.input.forward);
  EXPECT_LT(glm::distance(t.c.game.player.state.position.vec(), end), 0.05f);
}

TEST(KeysOnLoopback, TheLeftButtonFiresThePistolAndTheDropKeyThrowsItDown) {
  LoopbackPlayer t;
  ASSERT_NO_FATAL_FAILURE(t.join());
  using Button = torvu::MouseButton::Kind;
  t.key(KeyCode::Digit2, true);
  t.key(KeyCode::Digit2, false);
  t.ticks(192);  // past the draw time
  ASSERT_EQ(t.server_player().inventory.current_slot, game::WeaponSlot::Pistol);
  ASSERT_TRUE(t.server_player().inventory.pistol);
  const u32 ammo = t.server_player().inventory.pistol->ammo;

  t.button(Button::Left, true);
  t.ticks(2);
  t.button(Button::Left, false);
  t.ticks(96);
  ASSERT_TRUE(t.server_player().inventory.pistol);
  EXPECT_EQ(t.server_player().inventory.pistol->ammo, ammo - 1) << "one press, one shot";

  t.key(KeyCode::KeyG, true);
  t.ticks(2);
  EXPECT_TRUE(t.server_player().inventory.pistol) << "a drop waits for the key's release";
  t.key(KeyCode::KeyG, false);
  t.ticks(96);
  EXPECT_FALSE(t.server_player().inventory.pistol);
  EXPECT_EQ(t.c.count("DropWeapon: player"), 1u);
  ASSERT_EQ(t.c.game.ground.latest_dropped_weapons.size(), 1u);
  EXPECT_EQ(t.c.game.ground.latest_dropped_weapons[0].weapon_type, game::weapon_index(WeaponType::Pistol));
}

// The server makes the joined player Red's bomb carrier; the player walks onto the blue site's
// marker, selects the bomb and holds fire until the server says the bomb is down.
TEST(KeysOnLoopback, TheBombCarrierPlantsAtTheBlueSiteByHoldingFire) {
  LoopbackPlayer t{kDeterministic};
  ASSERT_NO_FATAL_FAILURE(t.join());
  if (t.h.core().game_state.get_player(t.me)->team != game::Team::Red) {
    t.key(KeyCode::F2, true);
    t.key(KeyCode::F2, false);
    t.ticks(96);
  }
  ASSERT_EQ(t.h.core().game_state.get_player(t.me)->team, game::Team::Red);
  ASSERT_EQ(t.c.game.roster.local_team, game::Team::Red);
  t.h.core().match->bomb.assign_round_bomb_carrier();
  ASSERT_EQ(t.h.core().match->bomb.carrier, t.me);
  t.ticks(96);
  ASSERT_EQ(t.c.game.player.weapons.count_of_type(WeaponType::Bomb), 1u) << "the bomb reached the client";

  const glm::vec3 site{27.5f, 0.0f, -15.0f};
  for (game::PlayerState* s : {&t.server_player().state, &t.c.game.player.state}) {
    s->position = game::WorldPos(site);
    s->velocity = game::WorldVec(0.0f, 0.0f, 0.0f);
  }
  t.key(KeyCode::Digit5, true);
  t.key(KeyCode::Digit5, false);
  t.ticks(192);
  ASSERT_EQ(t.c.game.player.weapons.current_slot, game::WeaponSlot::Bomb);
  ASSERT_EQ(t.server_player().inventory.current_slot, game::WeaponSlot::Bomb);

  t.button(torvu::MouseButton::Kind::Left, true);
  for (int i = 0; i < 192 * 6 && !t.c.game.bomb.bomb_state.planted; ++i) t.ticks(1);
  ASSERT_TRUE(t.c.game.bomb.bomb_state.planted) << "no BombPlanted within 6 s";
  EXPECT_EQ(t.c.game.bomb.bomb_state.planted_by_team, game::Team::Red);
  EXPECT_LT(glm::distance(t.c.game.bomb.bomb_state.position, site), 0.1f);
  EXPECT_EQ(t.c.count("Started planting bomb"), 1u);
  EXPECT_EQ(t.c.count("Bomb planted by player"), 1u);
  t.button(torvu::MouseButton::Kind::Left, false);
}

}  // namespace
}  // namespace varlen::client::join_test
