// Keys and buttons end to end: the real client joined to the real server on loopback, driven by
// key and button events only, with the server's own record of the player checked.
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client/tick/game/game_input.hpp"
#include "net/game/join_support.hpp"

namespace varlen::client::join_test {
namespace {

using torvu::KeyCode;

struct LoopbackPlayer {
  JoinFolder data;
  Harness h{data.folder()};
  JoinClient c{fmt::format("127.0.0.1:{}", h.port())};
  PlayerId me;

  void join() {
    c.step();
    h.settle();
    ASSERT_TRUE(c.readable());
    c.step();
    ASSERT_TRUE(c.wait_while(GameState::LoadingMap, [&] { h.pass(); }));
    ASSERT_TRUE(c.wait_while(GameState::JoiningGame, [&] { h.pass(); }));
    ASSERT_EQ(c.game.game_state, GameState::Playing);
    ASSERT_TRUE(c.game.my_player_id);
    me = *c.game.my_player_id;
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
  EXPECT_FALSE(t.c.game.input.forward);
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
  ASSERT_EQ(t.c.game.latest_dropped_weapons.size(), 1u);
  EXPECT_EQ(t.c.game.latest_dropped_weapons[0].weapon_type, game::weapon_index(WeaponType::Pistol));
}

}  // namespace
}  // namespace varlen::client::join_test
