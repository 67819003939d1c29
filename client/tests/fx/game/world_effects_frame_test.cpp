// One drawn frame of the yard with the fight's world effects: a tracer, a muzzle flash, impact
// bursts, casings, an HE detonation and a smoke cloud in front of a followed teammate.
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "client/app/game_effects_frame.hpp"
#include "client/app/game_frame_order.hpp"
#include "client/fx/game/shot_launch.hpp"
#include "client/fx/grenade_visuals.hpp"
#include "client/fx/viewmodel.hpp"
#include "map/game/map_frame_support.hpp"
#include "tick/game/tick_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/scene/transform.hpp"
#include "torvu-material/built_in_shader.hpp"

namespace varlen::client::tick_test {
namespace world_effects_frame_test {

// Draws the yard bare, queues shots and two grenade detonations in front of the camera, launches
// them and draws again, then checks both the effect lists and the number of changed pixels. The
// view comes from a teammate whom the dead local player follows, and the positions of the shots
// are derived from the camera after the first draw. Queues are therefore filled only after that
// draw, and launched before the second.
constexpr u32 kWidth = 640, kHeight = 360;

class WorldEffectsFrame : public torvu::test::GlTest {};

TEST_F(WorldEffectsFrame, TracersFlashBurstsExplosionAndSmokeAreDrawnInTheYard) {
  TickGame t(false);
  t.load_map(kYard);
  t.game.arms.viewmodel = Viewmodel::create(t.scene(), t.game.camera);
  t.game.arms.offhand_viewmodel = Viewmodel::create_mirrored(t.scene(), t.game.camera);
  std::vector<torvu::StaticVertex> vertices;
  std::vector<torvu::TriangleDefinition> triangles;
  // The blast shell's mesh and shader are set by hand here, and must be in place before the HE
  // detonation is handled below.
  make_double_shell_sphere(40, 40, 41, false, vertices, triangles, 1.0f);
  t.game.effects.blast_indicator_shader = torvu::standard_shader().resource;
  t.game.effects.blast_indicator_surface = Res<torvu::SurfaceData>::new_embedded(effect_surface_data(vertices, triangles));
  const auto [spawn, yaw] = t.game.map_scene.spawns_red.front();
  // The teammate stands 4 units along x from the spawn and faces along its yaw. The grenade
  // positions below carry the same offset, so they lie ahead of the teammate and not of the spawn.
  proto::NetworkPlayer mate = remote_player(4, game::Team::Red, spawn + glm::vec3(4.0f, 0.0f, 0.0f));
  mate.rotation = glm::angleAxis(yaw, glm::vec3(0, 1, 0));
  mate.is_grounded = true;
  t.game.remote.remote_players[mate.id] = mate;
  // Being dead, in follow mode and pointed at the teammate's id go together: they make the
  // teammate the one being spectated.
  t.game.player.state.is_alive = false;
  t.game.spectating.spectator_mode = SpectatorMode::FollowPlayer;
  t.game.spectating.spectated_player_id = mate.id;

  // One game update, then the given number of scene steps of 1/60 s, then the render. draw(6) thus
  // moves the scene on by 0.1 s but runs the game's own update just once.
  auto draw = [&](int scene_steps) {
    t.update();
    for (int i = 0; i < scene_steps; ++i) t.scene().update(glm::vec2(kWidth, kHeight), 1.0f / 60.0f, {});
    std::string error;
    auto rgba = map_test::render_scenes(server, t.e.engine.scenes.pool, kWidth, kHeight, error);
    EXPECT_EQ(rgba.size(), usize{kWidth} * kHeight * 4) << error;
    return rgba;
  };
  const std::vector<u8> bare = draw(1);
  // Read after the first draw, because its update is what lets the camera follow the teammate.
  const glm::vec3 eye = t.graph()[t.game.camera].base().local_transform().position().get();
  const glm::vec3 forward = glm::angleAxis(yaw, glm::vec3(0, 1, 0)) * glm::vec3(0.0f, 0.0f, 1.0f);
  // At yaw 0 forward is (0, 0, 1) and side is (-1, 0, 0), so a positive side offset points to
  // negative x.
  const glm::vec3 side = glm::normalize(glm::cross(forward, glm::vec3(0.0f, 1.0f, 0.0f)));
  const glm::vec3 muzzle = eye + forward * 1.2f + side * 0.25f - glm::vec3(0.0f, 0.3f, 0.0f);

  // Shots: a tracer down range and a muzzle flash; bursts where they strike the ground.
  t.game.effects.pending_muzzle_flash = MuzzleFlashRequest{muzzle, forward, FlashParams{2.0f, 2.0f, 0.05f}};
  for (int i = 0; i < 5; ++i) {
    // The ends fan out: i = 0 lands 9 units ahead and -2 to the side, i = 4 lands 17 ahead and +2.
    // Forward and side are level, so taking off eye.y - spawn.y puts each end at the spawn's
    // height.
    const glm::vec3 end = eye + forward * (9.0f + 2.0f * static_cast<f32>(i)) + side * (static_cast<f32>(i) - 2.0f) -
                          glm::vec3(0.0f, eye.y - spawn.y, 0.0f);
    t.game.effects.pending_tracers.emplace_back(muzzle, end, 850.0f, WeaponType::Rifle);
    // Odd shots strike steel and even ones concrete, giving two bursts of the first and three of
    // the second.
    t.game.effects.pending_impact_particles.emplace_back(end, 0.0f, i % 2 ? game::SurfaceMaterial::Steel
                                                                  : game::SurfaceMaterial::Concrete,
                                                 glm::vec3(0.0f, 1.0f, 0.0f));
    t.game.effects.pending_shells.emplace_back(muzzle, forward, -side, WeaponType::Rifle, 77u + static_cast<u32>(i));
  }
  launch_queued_muzzle_flash(t.game.effects, t.scene(), t.game.prediction.game_tick);
  launch_queued_tracers(t.game.effects, t.scene());
  launch_queued_impacts(t.game.effects, t.game.fx_sounds, impact_launch(t.game), t.scene());
  launch_queued_shells(t.game.effects, t.scene());
  // An HE grenade and a smoke grenade go off ahead.
  const glm::vec3 he = spawn + forward * 14.0f - side * 3.0f + glm::vec3(4.0f, 0.3f, 0.0f);
  const glm::vec3 smoke = spawn + forward * 26.0f + side * 7.0f + glm::vec3(4.0f, 0.0f, 0.0f);
  t.game.grenade.pending_server_detonations.emplace_back(1, static_cast<u8>(WeaponType::HE), Point3{he.x, he.y, he.z});
  t.game.grenade.pending_server_detonations.emplace_back(2, static_cast<u8>(WeaponType::Smoke),
                                                 Point3{smoke.x, smoke.y, smoke.z});
  t.game.handle_server_grenade_detonations(t.scene(), t.e.engine.resource_manager);
  // Each detonation must have queued one sound, which has to be checked before the queue is
  // cleared.
  ASSERT_EQ(t.game.fx_sounds.pending_grenade_sounds.size(), 2u);
  t.game.fx_sounds.pending_grenade_sounds.clear();  // the generated data carries no explosion sounds
  const std::vector<u8> rgba = draw(6);
  EXPECT_EQ(t.game.effects.bullet_tracers.size(), 5u + 60u);  // the shots' and the HE's fragments
  EXPECT_EQ(t.game.effects.muzzle_flashes.size(), 1u);
  EXPECT_EQ(t.game.effects.impact_clusters.size(), 5u);
  EXPECT_EQ(t.game.effects.shells.size(), 5u);
  // Two clouds are expected although only one of the grenades is a smoke, so the list holds more
  // than smoke grenade volumes.
  EXPECT_EQ(t.game.effects.smoke_clouds.size(), 2u);
  EXPECT_NE(map_test::write_png(rgba, kWidth, kHeight, es() ? "yard_world_effects_es" : "yard_world_effects"), "");
  // Pixels are compared exactly, without a tolerance, and alpha is ignored. Writing the bound as i
  // + 3 < size() avoids an unsigned subtraction, which would wrap on an empty frame.
  usize changed = 0;
  for (usize i = 0; i + 3 < rgba.size(); i += 4)
    changed += rgba[i] != bare[i] || rgba[i + 1] != bare[i + 1] || rgba[i + 2] != bare[i + 2];
  // The frame has 640 * 360 = 230400 pixels, so a little under one percent must change.
  EXPECT_GT(changed, 2000u);
}

}  // namespace world_effects_frame_test
}  // namespace varlen::client::tick_test
