// One drawn frame of the yard after the frame pass: the local player is dead and follows a
// teammate, with weapons on the ground and a grenade in flight in front of the teammate.
#include <cmath>
#include <unordered_set>

#include <glm/gtc/quaternion.hpp>

#include "client/app/game_frame_order.hpp"
#include "client/fx/viewmodel.hpp"
#include "game/character/character_manager.hpp"
#include "map/game/map_frame_support.hpp"
#include "tick_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client::tick_test {
namespace frame_picture_test {

constexpr u32 kWidth = 480, kHeight = 270;

proto::NetworkDroppedWeapon on_the_ground(u32 id, WeaponType type, glm::vec3 position, f32 yaw) {
  proto::NetworkDroppedWeapon w;
  w.id = id;
  w.weapon_type = static_cast<u8>(type);
  w.position = position;
  // As the server rests a dropped weapon: the body's y along `yaw` on the floor, its z up.
  const glm::vec3 d(std::sin(yaw), 0.0f, std::cos(yaw)), up(0.0f, 1.0f, 0.0f);
  w.rotation = glm::quat_cast(glm::mat3(glm::cross(d, up), d, up));
  return w;
}

// How many pixels of the lower half differ between two frames.
usize lower_half_changes(const std::vector<u8>& a, const std::vector<u8>& b) {
  usize n = 0;
  for (usize i = usize{kWidth} * (kHeight / 2) * 4; i + 3 < a.size(); i += 4)
    n += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
  return n;
}

class FramePicture : public torvu::test::GlTest {};

TEST_F(FramePicture, TheFollowedTeammatesViewShowsTheGroundGunsAndTheGrenadeInFront) {
  TickGame t(false);
  t.load_map(kYard);
  t.game.arms.viewmodel = Viewmodel::create(t.scene(), t.game.camera);
  t.game.arms.offhand_viewmodel = Viewmodel::create_mirrored(t.scene(), t.game.camera);
  // The teammate stands a little east of the first red spawn, looking along its yaw (east).
  const auto [spawn, yaw] = t.game.map_scene.spawns_red.front();
  proto::NetworkPlayer mate = remote_player(4, game::Team::Red, spawn + glm::vec3(4.0f, 0.0f, 0.0f));
  mate.rotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
  mate.is_grounded = true;
  mate.current_weapon = static_cast<u8>(WeaponType::Rifle);
  t.game.remote.remote_players[mate.id] = mate;
  t.game.player.state.is_alive = false;
  t.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  t.game.spectating.spectated_player_id = mate.id;

  auto draw = [&] {
    t.update();
    t.scene().update(glm::vec2(kWidth, kHeight), 1.0f / 192.0f, {});
    std::string error;
    auto rgba = map_test::render_scenes(server, t.e.engine.scenes.pool, kWidth, kHeight, error);
    EXPECT_EQ(rgba.size(), usize{kWidth} * kHeight * 4) << error;
    return rgba;
  };
  const std::vector<u8> bare = draw();
  const glm::vec3 eye = t.graph()[t.game.camera].base().local_transform().position().get();
  EXPECT_EQ(eye, mate.position + glm::vec3(0.0f, 1.8f, 0.0f));

  const glm::vec3 ahead = mate.position + glm::vec3(5.0f, 0.02f, 0.0f);
  t.game.ground.latest_dropped_weapons = {
      on_the_ground(11, WeaponType::Rifle, ahead + glm::vec3(0.0f, 0.0f, -0.7f), 0.3f),
      on_the_ground(12, WeaponType::Sniper, ahead + glm::vec3(0.6f, 0.0f, 0.5f), -0.8f),
      on_the_ground(13, WeaponType::Pistol, ahead + glm::vec3(-0.8f, 0.0f, 0.1f), 1.2f),
  };
  Grenade grenade;
  grenade.grenade_type = WeaponType::HE;
  grenade.physics = GrenadePhysics{mate.position + glm::vec3(3.0f, 1.4f, 0.3f), glm::vec3(0.5f, 0.0f, 0.0f), 5.0f};
  t.game.grenade.grenades.push_back(grenade);
  const std::vector<u8> rgba = draw();
  ASSERT_EQ(t.game.ground.ground_guns.size(), 3u);
  for (const GroundGun& gun : t.game.ground.ground_guns) EXPECT_TRUE(t.graph().try_get_node(gun.handle)) << gun.id;
  EXPECT_NE(map_test::write_png(rgba, kWidth, kHeight, es() ? "follow_cam_ground_guns_es" : "follow_cam_ground_guns"),
            "");

  std::unordered_set<u32> colours;
  for (usize i = 0; i < rgba.size(); i += 4)
    colours.insert(u32{rgba[i]} << 16 | u32{rgba[i + 1]} << 8 | u32{rgba[i + 2]});
  EXPECT_GT(colours.size(), 50u);
  // The view did not move: what changed below the horizon is the three guns and the grenade.
  EXPECT_GT(lower_half_changes(bare, rgba), 100u);
}

// The mean of the red, green and blue bytes of a frame.
f32 mean_level(const std::vector<u8>& rgba) {
  f64 sum = 0.0;
  for (usize i = 0; i + 3 < rgba.size(); i += 4) sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
  return static_cast<f32>(sum / (static_cast<f64>(rgba.size()) / 4.0 * 3.0));
}

// An observer's director cuts from a player who died to one across the yard: the frame drawn
// right after the tick that cut is the new player's view, as the same view is drawn once settled.
TEST_F(FramePicture, TheFrameAfterADirectorCutShowsTheNewTargetsWorld) {
  TickGame t(false);
  t.load_map(kYard);
  Game& g = t.game;
  auto soldiers = game::CharacterManager::new_headless(t.e.engine.resource_manager);
  ASSERT_TRUE(soldiers) << soldiers.error();
  g.character_manager.emplace(std::move(*soldiers));
  g.spectating.observer = true;
  g.spectating.director_auto = true;
  g.roster.local_team = game::Team::Spectator;
  g.player.state.is_alive = false;
  const auto [red_spawn, red_yaw] = g.map_scene.spawns_red.front();
  const auto [blue_spawn, blue_yaw] = g.map_scene.spawns_blue.front();
  proto::NetworkPlayer first = remote_player(4, game::Team::Red, red_spawn + glm::vec3(4.0f, 0.0f, 0.0f));
  first.rotation = glm::angleAxis(red_yaw, glm::vec3(0, 1, 0));
  proto::NetworkPlayer second = remote_player(5, game::Team::Blue, blue_spawn + glm::vec3(-4.0f, 0.0f, 0.0f));
  second.rotation = glm::angleAxis(blue_yaw, glm::vec3(0, 1, 0));
  for (proto::NetworkPlayer* p : {&first, &second}) {
    p->is_grounded = true;
    p->current_weapon = static_cast<u8>(WeaponType::Rifle);
    g.remote.remote_players[p->id] = *p;
  }
  g.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  g.spectating.spectated_player_id = first.id;
  g.spectating.director_dwell_timer = 8.0f;

  const auto render = [&] {
    t.scene().update(glm::vec2(kWidth, kHeight), 1.0f / 192.0f, {});
    std::string error;
    auto rgba = map_test::render_scenes(server, t.e.engine.scenes.pool, kWidth, kHeight, error);
    EXPECT_EQ(rgba.size(), usize{kWidth} * kHeight * 4) << error;
    return rgba;
  };
  t.update();
  ASSERT_EQ(g.character_manager->characters().size(), 2u);
  const std::vector<u8> before = render();
  EXPECT_GT(mean_level(before), 40.0f);

  g.remote.remote_players[first.id].is_alive = false;
  g.remote.remote_players[first.id].health = 0.0f;
  t.ticks(1);
  ASSERT_TRUE(t.log.contains("[DIRECTOR] cut to P5 (Blue)"));
  ASSERT_EQ(g.spectating.spectated_player_id, second.id);
  const std::vector<u8> cut = render();
  EXPECT_EQ(t.graph()[g.camera].base().local_transform().position().get(), second.position + glm::vec3(0, 1.8f, 0));
  const char* picture = es() ? "director_cut_first_frame_es" : "director_cut_first_frame";
  EXPECT_NE(map_test::write_png(cut, kWidth, kHeight, picture), "");
  for (int i = 0; i < 3; ++i) t.update();
  const std::vector<u8> settled = render();
  EXPECT_GT(mean_level(cut), 40.0f);
  EXPECT_NEAR(mean_level(cut), mean_level(settled), 3.0f);
  EXPECT_GT(lower_half_changes(before, cut), usize{kWidth} * kHeight / 8) << "the view moved with the cut";
}

}  // namespace frame_picture_test
}  // namespace varlen::client::tick_test
