// Grenades in flight in the real physics world of a generated map, the bomb's box and beacon, and
// the weapons on the ground with the generated models.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>
#include <stdexcept>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "client/app/game_frame_order.hpp"
#include "client/fx/grenade_visuals.hpp"
#include "client/net/message_check.hpp"
#include "client/scenario/test_input.hpp"
#include "client/state/received/server_rotation.hpp"
#include "client/tick/game/camera.hpp"
#include "client/tick/game/frame_pass.hpp"
#include "game/character/character_manager.hpp"
#include "game/tuning.hpp"
#include "tick_support.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client::tick_test {
namespace frame_world_test {

constexpr f32 kDt = 1.0f / 192.0f;
constexpr f32 kGravityStep = 15.24f * kDt;

Grenade local_grenade(glm::vec3 position, glm::vec3 velocity, f32 fuse = 5.0f) {
  Grenade g;
  g.physics = GrenadePhysics{position, velocity, fuse};
  g.grenade_type = WeaponType::HE;
  return g;
}

struct MapGame : TickGame {
  MapGame() : TickGame(false) {
    game::reset_tunables_to_defaults();
    load_map(kDeterministic);
  }
  Grenade& only() { return game.grenade.grenades.at(0); }
  void step(usize frames = 1) {
    for (usize i = 0; i < frames; ++i) update_grenades(game, scene(), kDt);
  }
};

TEST(GrenadeFlight, BouncesOffTheFloorOnceAndRollsToAStop) {
  MapGame t;
  Game& g = t.game;
  // 6 m/s down just above the floor (its top at 0, the grenade's centre 0.1 above it).
  g.grenade.grenades.push_back(local_grenade({-10.0f, 0.12f, 0.0f}, {0.0f, -6.0f + kGravityStep, 0.0f}));
  t.step();
  EXPECT_NEAR(t.only().physics.velocity.y, 2.4f, 1e-4f);
  EXPECT_NEAR(t.only().physics.position.y, 0.1f, 1e-4f);
  ASSERT_EQ(g.tick_sounds.grenade_bounces.size(), 1u);
  EXPECT_NEAR(g.tick_sounds.grenade_bounces[0].y, 0.1f, 1e-4f);
  EXPECT_TRUE(t.scene().graph.try_get_node(t.only().handle));
  EXPECT_TRUE(t.only().shadow_handle.is_none());  // no character manager: no shadow

  // A second hard landing within 0.15 s queues nothing.
  t.only().physics.position.y = 0.12f;
  t.only().physics.velocity = {0.0f, -6.0f + kGravityStep, 0.0f};
  t.step();
  EXPECT_EQ(g.tick_sounds.grenade_bounces.size(), 1u);
  EXPECT_NEAR(t.only().physics.velocity.y, 2.4f, 1e-4f);

  // Landing at 1.5 m/s rolls: no vertical speed, the horizontal one loses (3 + 1.5 h) dt a frame.
  t.only().physics.position = {-10.0f, 0.1f, 0.0f};
  t.only().physics.velocity = {1.0f, -1.5f + kGravityStep, 0.0f};
  t.step();
  EXPECT_EQ(t.only().physics.velocity.y, 0.0f);
  EXPECT_NEAR(t.only().physics.velocity.x, 1.0f - (3.0f + 1.5f) * kDt, 1e-5f);
  int frames = 0;
  while (t.only().physics.velocity.x > 0.0f && frames < 1000) {
    const f32 before = t.only().physics.velocity.x;
    t.step();
    ++frames;
    if (before <= 0.25f) {
      EXPECT_EQ(t.only().physics.velocity.x, 0.0f);
    }
  }
  EXPECT_LT(frames, 1000);
  EXPECT_EQ(g.tick_sounds.grenade_bounces.size(), 1u);
}

TEST(GrenadeFlight, WallsMirrorAndDampAndASteepSlopeCountsAsAWall) {
  MapGame t;
  Game& g = t.game;
  // The west wall's face stands at x = -50.
  struct Case {
    f32 speed;
    bool sounds;
  };
  for (const Case c : {Case{10.0f, true}, Case{3.0f, false}}) {
    SCOPED_TRACE(c.speed);
    g.grenade.grenades.clear();
    g.tick_sounds.grenade_bounces.clear();
    const glm::vec3 start(-49.9f, 1.5f, -22.0f);
    g.grenade.grenades.push_back(local_grenade(start, {-c.speed, kGravityStep, 0.0f}));
    t.step();
    EXPECT_NEAR(t.only().physics.velocity.x, 0.6f * c.speed, 1e-4f);
    EXPECT_NEAR(t.only().physics.velocity.y, 0.0f, 1e-5f);
    EXPECT_NEAR(t.only().physics.position.x, start.x + 0.05f, 1e-5f);
    EXPECT_EQ(g.tick_sounds.grenade_bounces.size(), c.sounds ? 1u : 0u);
  }

  // A slope of 60° (its normal's y 0.5) turns a falling grenade back like a wall: a board tilted
  // 30° from upright.
  torvu::Graph& graph = t.graph();
  const glm::quat tilt = glm::angleAxis(glm::radians(30.0f), glm::vec3(0.0f, 0.0f, 1.0f));
  const NodeHandle body = torvu::RigidBodyBuilder(torvu::BaseBuilder().with_local_transform(
                                                      torvu::TransformBuilder()
                                                          .with_local_position({-20.0f, 3.0f, 10.0f})
                                                          .with_local_rotation(tilt)
                                                          .build()))
                              .with_body_type(torvu::RigidBodyType::Static)
                              .build(graph);
  const NodeHandle collider = torvu::ColliderBuilder(torvu::BaseBuilder())
                                  .with_shape(torvu::ColliderShape::cuboid(glm::vec3(0.1f, 3.0f, 3.0f)))
                                  .build(graph);
  (void)graph.link_nodes(collider, body);
  graph.update(glm::vec2(1.0f), kDt, {});
  const glm::vec3 normal = tilt * glm::vec3(1.0f, 0.0f, 0.0f);  // the face toward +x, up
  const glm::vec3 on_face = glm::vec3(-20.0f, 3.0f, 10.0f) + 0.1f * normal;
  const glm::vec3 start = on_face + 0.1f * normal;
  g.grenade.grenades.clear();
  g.grenade.grenades.push_back(local_grenade(start, {-5.0f, -5.0f + kGravityStep, 0.0f}));
  t.step();
  const glm::vec3 v(-5.0f, -5.0f, 0.0f);
  const glm::vec3 mirrored = (v - 2.0f * glm::dot(v, normal) * normal) * 0.6f;
  EXPECT_NEAR(glm::length(t.only().physics.velocity - mirrored), 0.0f, 2e-3f);
  EXPECT_NEAR(glm::length(t.only().physics.position - (start + 0.05f * normal)), 0.0f, 2e-3f);
}

TEST(GrenadeFlight, SpentLocalGrenadesGoWithTheirNodesAndServerOnesAreDrawnAgainWhenRemoved) {
  MapGame t;
  Game& g = t.game;
  auto manager = game::CharacterManager::new_headless(t.e.engine.resource_manager);
  ASSERT_TRUE(manager) << manager.error();
  g.character_manager = std::move(*manager);
  // The first and third last two frames.
  g.grenade.grenades.push_back(local_grenade({-10.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.5f * kDt));
  g.grenade.grenades.push_back(local_grenade({-12.0f, 0.1f, 0.0f}, {0.0f, 0.0f, 0.0f}, 5.0f));
  g.grenade.grenades.push_back(local_grenade({-14.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 1.8f * kDt));
  t.step();  // meshes and shadows made
  std::vector<NodeHandle> nodes;
  for (const Grenade& grenade : g.grenade.grenades) {
    ASSERT_TRUE(t.graph().try_get_node(grenade.shadow_handle)) << "shadow";
    const auto* shadow = t.graph().try_get_as<torvu::Mesh>(grenade.shadow_handle);
    EXPECT_EQ(t.graph()[grenade.shadow_handle].name(), "GrenadeShadow");
    EXPECT_EQ(shadow->render_path.get(), torvu::RenderPath::Forward);
    EXPECT_FALSE(shadow->base.cast_shadows());
    EXPECT_EQ(shadow->surfaces.get()[0].data.get().data_ref()->vertex_buffer.vertex_count, 25u);
    nodes.push_back(grenade.handle);
    nodes.push_back(grenade.shadow_handle);
  }
  t.step();  // the first and third run out in the same frame
  ASSERT_EQ(g.grenade.grenades.size(), 1u);
  EXPECT_EQ(g.grenade.grenades[0].physics.position.x, -12.0f);
  for (const usize i : {0u, 1u, 4u, 5u}) EXPECT_FALSE(t.graph().try_get_node(nodes[i])) << i;
  EXPECT_TRUE(t.graph().try_get_node(nodes[2]));

  // A server grenade follows its snapshot pose; a node removed by other code is made again.
  g.grenade.grenades.clear();
  Grenade server;
  server.id = 7;
  server.grenade_type = WeaponType::Smoke;
  server.physics.position = {1.0f, 2.0f, 3.0f};
  server.rotation = view_rotation(0.5f, 0.0f);
  g.grenade.grenades.push_back(server);
  t.step();
  const NodeHandle first = g.grenade.grenades[0].handle;
  EXPECT_EQ(t.graph()[first].base().local_transform().position().get(), glm::vec3(1.0f, 2.0f, 3.0f));
  g.grenade.grenades[0].physics.position = {4.0f, 5.0f, 6.0f};
  t.step();
  EXPECT_EQ(t.graph()[first].base().local_transform().position().get(), glm::vec3(4.0f, 5.0f, 6.0f));
  EXPECT_TRUE(same_turn(t.graph()[first].base().local_transform().rotation().get(), server.rotation));
  t.graph().remove_node(first);
  t.step();
  EXPECT_TRUE(t.graph().try_get_node(g.grenade.grenades[0].handle));
  EXPECT_EQ(g.grenade.grenades[0].physics.position, glm::vec3(4.0f, 5.0f, 6.0f));  // not flown: the server's
}

// A step no frame shows leaves the server's grenades where the last drawn frame had them; a local
// throw flies on every step, and a server grenade without a node gets one on any step.
TEST(GrenadeFlight, TheServersGrenadesArePlacedOnlyOnTheStepsADrawnFrameShows) {
  MapGame t;
  Game& g = t.game;
  Grenade server;
  server.id = 7;
  server.grenade_type = WeaponType::Smoke;
  server.physics.position = {1.0f, 2.0f, 3.0f};
  g.grenade.grenades.push_back(server);
  g.grenade.grenades.push_back(local_grenade({-10.0f, 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f}));
  update_grenades(g, t.scene(), kDt, false);
  const NodeHandle node = g.grenade.grenades[0].handle;
  ASSERT_TRUE(t.graph().try_get_node(node)) << "made on a step no frame shows";
  const auto at = [&](NodeHandle h) { return t.graph()[h].base().local_transform().position().get(); };
  EXPECT_EQ(at(node), glm::vec3(1.0f, 2.0f, 3.0f));
  g.grenade.grenades[0].physics.position = {4.0f, 5.0f, 6.0f};
  const f32 local_x = g.grenade.grenades[1].physics.position.x;
  update_grenades(g, t.scene(), kDt, false);
  EXPECT_EQ(at(node), glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_GT(g.grenade.grenades[1].physics.position.x, local_x) << "a local throw flies on";
  EXPECT_EQ(at(g.grenade.grenades[1].handle), g.grenade.grenades[1].physics.position);
  update_grenades(g, t.scene(), kDt, true);
  EXPECT_EQ(at(node), glm::vec3(4.0f, 5.0f, 6.0f));
}

// A crowd's grenade beyond the reach it is drawn within is not moved while unseen; as it comes
// into sight it is placed where the server has it.
TEST(GrenadeFlight, AnUnseenServerGrenadeOfACrowdIsPlacedAsItComesIntoSight) {
  MapGame t;
  Game& g = t.game;
  const glm::vec3 eye{0.0f, 1.7f, 0.0f};
  for (u32 i = 0; i <= kCrowdedMovers + 1; ++i) {
    Grenade server;
    server.id = 100 + i;
    server.grenade_type = WeaponType::Smoke;
    server.physics.position = i == 0 ? glm::vec3(0.0f, 1.0f, -(kSmallItemReach + 5.0f)) : glm::vec3(1.0f, 1.0f, 1.0f);
    g.grenade.grenades.push_back(server);
  }
  update_grenades(g, t.scene(), kDt, true);
  update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph());
  Grenade& far = g.grenade.grenades[0];
  Grenade& near = g.grenade.grenades[1];
  const auto at = [&](NodeHandle h) { return t.graph()[h].base().local_transform().position().get(); };
  ASSERT_FALSE(t.graph()[far.handle].base().visibility());
  const glm::vec3 first = at(far.handle);
  far.physics.position = {0.0f, 2.0f, -(kSmallItemReach + 6.0f)};
  near.physics.position = {2.0f, 1.0f, 1.0f};
  update_grenades(g, t.scene(), kDt, true);
  EXPECT_EQ(at(far.handle), first) << "unseen, left where it was";
  EXPECT_EQ(at(near.handle), near.physics.position);
  far.physics.position = {0.0f, 1.0f, -10.0f};
  far.rotation = glm::angleAxis(1.0f, glm::vec3(0.0f, 1.0f, 0.0f));
  update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph());
  EXPECT_TRUE(t.graph()[far.handle].base().visibility());
  EXPECT_EQ(at(far.handle), far.physics.position);
  const glm::quat turned = t.graph()[far.handle].base().local_transform().rotation().get();
  EXPECT_NEAR(std::abs(glm::dot(turned, far.rotation)), 1.0f, 1e-5f);
}

TEST(BombVisuals, OneBoxForDroppedAndPlantedWithABeaconWhilePlanted) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  Game& g = t.game;
  const auto transform = [&](NodeHandle h) { return t.graph()[h].base().local_transform(); };
  const glm::quat turn = view_rotation(0.8f, 0.3f);
  g.bomb.dropped_bomb_pose = std::pair{Point3{1.0f, 0.1f, 2.0f}, turn * 3.0f};
  update_bomb_visuals(g, scene);
  const NodeHandle box = g.bomb_scene.dropped_bomb_mesh;
  ASSERT_TRUE(t.graph().try_get_node(box));
  EXPECT_EQ(t.graph()[box].name(), "dropped_bomb");
  EXPECT_EQ(transform(box).position().get(), glm::vec3(1.0f, 0.1f, 2.0f));
  const glm::quat shown = transform(box).rotation().get();
  EXPECT_NEAR(glm::length(glm::vec4(shown.x, shown.y, shown.z, shown.w)), 1.0f, 1e-6f);
  EXPECT_NEAR(std::fabs(glm::dot(shown, turn)), 1.0f, 1e-6f);
  EXPECT_TRUE(g.bomb_scene.bomb_beacon_light.is_none());

  // Planted where it lay: the same node moves and turns upright; the beacon hovers above it.
  g.bomb.bomb_state.planted = true;
  g.bomb.bomb_state.position = glm::vec3(5.0f, 0.0f, 6.0f);
  update_bomb_visuals(g, scene);
  EXPECT_EQ(g.bomb_scene.dropped_bomb_mesh, box);
  EXPECT_EQ(transform(box).position().get(), glm::vec3(5.0f, 0.0f, 6.0f));
  EXPECT_TRUE(same_turn(transform(box).rotation().get(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)));
  ASSERT_TRUE(t.graph().try_get_node(g.bomb_scene.bomb_beacon_light));
  EXPECT_EQ(transform(g.bomb_scene.bomb_beacon_light).position().get(), glm::vec3(5.0f, 0.15f, 6.0f));

  // Nodes removed by other code (a map change) are made again instead of stopping the program.
  t.graph().remove_node(g.bomb_scene.dropped_bomb_mesh);
  t.graph().remove_node(g.bomb_scene.bomb_beacon_light);
  update_bomb_visuals(g, scene);
  EXPECT_TRUE(t.graph().try_get_node(g.bomb_scene.dropped_bomb_mesh));
  EXPECT_TRUE(t.graph().try_get_node(g.bomb_scene.bomb_beacon_light));

  // Neither planted nor lying: both go in the same frame, the beacon's phase back to 0.
  const NodeHandle beacon = g.bomb_scene.bomb_beacon_light;
  const NodeHandle again = g.bomb_scene.dropped_bomb_mesh;
  g.bomb_scene.bomb_beacon_phase = 0.7f;
  g.bomb.bomb_state.planted = false;
  g.bomb.dropped_bomb_pose.reset();
  update_bomb_visuals(g, scene);
  EXPECT_TRUE(g.bomb_scene.dropped_bomb_mesh.is_none());
  EXPECT_TRUE(g.bomb_scene.bomb_beacon_light.is_none());
  EXPECT_FALSE(t.graph().try_get_node(beacon));
  EXPECT_FALSE(t.graph().try_get_node(again));
  EXPECT_EQ(g.bomb_scene.bomb_beacon_phase, 0.0f);

  // A zero rotation is shown as none at all.
  g.bomb.dropped_bomb_pose = std::pair{Point3{0.0f, 0.0f, 0.0f}, glm::quat(0.0f, 0.0f, 0.0f, 0.0f)};
  update_bomb_visuals(g, scene);
  EXPECT_TRUE(same_turn(transform(g.bomb_scene.dropped_bomb_mesh).rotation().get(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f)));
}

proto::NetworkDroppedWeapon dropped(u32 id, WeaponType type, glm::vec3 position, glm::quat rotation = {1, 0, 0, 0}) {
  proto::NetworkDroppedWeapon w;
  w.id = id;
  w.weapon_type = static_cast<u8>(type);
  w.position = position;
  w.rotation = rotation;
  w.ammo = 12;
  w.reserve = 24;
  return w;
}

TEST(GroundGuns, MirrorTheSnapshotWithTheGeneratedModels) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  t.enter_data();
  Game& g = t.game;
  g.harness.test_player = TestInputPlayer{};
  const auto& resources = t.e.engine.resource_manager;
  const glm::quat q = view_rotation(0.6f, 0.2f);
  const glm::quat r(0.5f, -0.5f, -0.5f, -0.5f);
  g.ground.latest_dropped_weapons = {dropped(1, WeaponType::Pistol, {1, 0, 1}, q * 2.0f),
                              dropped(2, WeaponType::Knife, {2, 0, 2}, q),
                              dropped(3, WeaponType::HE, {3, 0, 3}, q)};
  g.update_ground_guns(scene, resources);
  ASSERT_EQ(g.ground.ground_guns.size(), 3u);
  const auto transform = [&](usize i) { return t.graph()[g.ground.ground_guns[i].handle].base().local_transform(); };
  for (usize i = 0; i < 3; ++i) ASSERT_TRUE(t.graph().try_get_node(g.ground.ground_guns[i].handle)) << i;
  EXPECT_EQ(transform(0).scale().get(), glm::vec3(0.25f));
  EXPECT_EQ(transform(1).scale().get(), glm::vec3(0.008f));
  EXPECT_EQ(transform(0).position().get(), glm::vec3(1, 0, 1));
  EXPECT_NEAR(std::fabs(glm::dot(transform(0).rotation().get(), q * r)), 1.0f, 1e-5f);
  EXPECT_NEAR(std::fabs(glm::dot(transform(2).rotation().get(), q)), 1.0f, 1e-5f);
  // The fixed turn carries the model's x axis onto z.
  const glm::vec3 x = r * glm::vec3(1, 0, 0);
  EXPECT_NEAR(glm::length(x - glm::vec3(0, 0, 1)), 0.0f, 1e-6f);
  EXPECT_EQ(g.ground.ground_guns[0].ammo, 12);
  EXPECT_TRUE(g.tick_sounds.pending_ground_gun_impacts.empty());  // first seen: no landing sound
  EXPECT_EQ(g.harness.test_player->events.size(), 3u);

  // A changed impact count queues one sound per frame that sees it, however far it jumped; a
  // second entry of one id updates the gun made for the first.
  g.ground.latest_dropped_weapons[0].impact_count = 3;
  g.ground.latest_dropped_weapons[0].position = {1, 0.5f, 1};
  g.ground.latest_dropped_weapons.push_back(dropped(2, WeaponType::Knife, {9, 9, 9}, q));
  g.update_ground_guns(scene, resources);
  g.update_ground_guns(scene, resources);
  ASSERT_EQ(g.tick_sounds.pending_ground_gun_impacts.size(), 1u);
  EXPECT_EQ(g.tick_sounds.pending_ground_gun_impacts[0], glm::vec3(1, 0.5f, 1));
  EXPECT_EQ(g.ground.ground_guns.size(), 3u);
  EXPECT_EQ(transform(1).position().get(), glm::vec3(9, 9, 9));
  EXPECT_EQ(transform(0).position().get(), glm::vec3(1, 0.5f, 1));

  // A node gone elsewhere is left alone and the gun stays listed.
  t.graph().remove_node(g.ground.ground_guns[2].handle);
  g.update_ground_guns(scene, resources);
  EXPECT_EQ(g.ground.ground_guns.size(), 3u);

  // An empty list takes every gun, with one gone event each.
  const std::vector<NodeHandle> nodes = {g.ground.ground_guns[0].handle, g.ground.ground_guns[1].handle};
  g.ground.latest_dropped_weapons.clear();
  g.update_ground_guns(scene, resources);
  EXPECT_TRUE(g.ground.ground_guns.empty());
  for (const NodeHandle h : nodes) EXPECT_FALSE(t.graph().try_get_node(h));
  usize gone = 0;
  for (const TestEvent& e : g.harness.test_player->events) gone += std::holds_alternative<GroundGunGone>(e);
  EXPECT_EQ(gone, 3u);
  EXPECT_EQ(std::get<GroundGunGone>(g.harness.test_player->events.back()).type_name, "HE");
}

TEST(GroundGuns, EntriesOfAServerThatDoesNotMatchAreRefusedOnceEach) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  t.enter_data();
  Game& g = t.game;
  auto bomb = dropped(5, WeaponType::Bomb, {0, 0, 0});
  auto unknown = dropped(6, WeaponType::Knife, {0, 0, 0});
  unknown.weapon_type = 200;
  auto twelve = dropped(7, WeaponType::Knife, {0, 0, 0});
  twelve.weapon_type = 12;
  g.ground.latest_dropped_weapons = {bomb, unknown, twelve, dropped(8, WeaponType::Flashbang, {1, 0, 1})};
  // The player stands on the refused entries looking straight down at them.
  g.player.state.is_alive = true;
  g.player.state.position = game::WorldPos(0.0f, 0.0f, 0.0f);
  g.player.state.pitch = 1.5f;
  const u32 before = scene.graph.node_count();
  for (int i = 0; i < 3; ++i) g.update_ground_guns(scene, t.e.engine.resource_manager);
  ASSERT_EQ(g.ground.ground_guns.size(), 1u);
  EXPECT_EQ(g.ground.ground_guns[0].id, 8u);
  EXPECT_EQ(g.ground.pickup_target, std::nullopt) << "a refused entry is never a target";
  EXPECT_EQ(scene.graph.node_count(), before + 1);
  // One line a second per kind: the second unknown id of the frame is counted, not written.
  EXPECT_EQ(t.log.messages(Level::Warn, "client::game_tick"),
            (std::vector<std::string>{"ground gun for non-firearm Bomb",
                                      "snapshot carried unknown dropped-weapon wire id 200"}));
  // Gone and back, an id is reported again; the list of reported ids keeps to the ground.
  // A mirrored gun on the same spot is the target.
  g.ground.latest_dropped_weapons = {dropped(8, WeaponType::Flashbang, {0, 0, 0.05f})};
  g.update_ground_guns(scene, t.e.engine.resource_manager);
  EXPECT_TRUE(g.ground.ground_gun_refusals.refused_ids.empty());
  EXPECT_EQ(g.ground.pickup_target, 8u);
}

// The refused ids are remembered once each, however the server orders its list from one
// snapshot to the next.
TEST(GroundGuns, ARefusedIdIsRememberedOnceWhateverTheOrderOfTheList) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  t.enter_data();
  Game& g = t.game;
  const auto unknown = [](u32 id) {
    auto w = dropped(id, WeaponType::Knife, {0, 0, 0});
    w.weapon_type = 200;
    return w;
  };
  const std::vector<std::vector<u32>> orders = {{9, 5, 7}, {5, 7, 9}, {7, 9, 5}, {9, 7, 5}};
  for (const std::vector<u32>& order : orders) {
    g.ground.latest_dropped_weapons.clear();
    for (const u32 id : order) g.ground.latest_dropped_weapons.push_back(unknown(id));
    g.update_ground_guns(scene, t.e.engine.resource_manager);
    EXPECT_EQ(g.ground.ground_gun_refusals.refused_ids.size(), 3u);
  }
  EXPECT_EQ(t.log.messages(Level::Warn, "client::game_tick").size(), 1u);
}

// A server that names a thousand weapons of no kind this client knows, with fresh ids in every
// snapshot, through the socket and the snapshot's handler: one line a second, which counts the rest.
TEST(GroundGuns, FreshUnknownWeaponsInEverySnapshotMakeOneLineASecond) {
  TickGame t;
  torvu::Scene& scene = t.make_scene();
  Game& g = t.game;
  u32 next_id = 1;
  u64 tick = 100;
  const auto frame = [&] {
    proto::ServerMessage::GameState state;
    state.tick = game::Tick(++tick);
    state.players = {remote_player(kMe.value, game::Team::Red, {0, 0, 0})};
    for (usize i = 0; i < message_bounds::kMaxDroppedWeapons; ++i) {
      auto w = dropped(next_id++, WeaponType::Knife, {1, 0, 1});
      w.weapon_type = 200;
      state.dropped_weapons.push_back(w);
    }
    t.deliver(proto::ServerMessage(std::move(state)));
    t.update();
    ASSERT_EQ(g.ground.latest_dropped_weapons.size(), message_bounds::kMaxDroppedWeapons);
    g.update_ground_guns(scene, t.e.engine.resource_manager);
  };
  const auto lines = [&] {
    std::vector<std::string> out;
    for (const std::string& m : t.log.messages(Level::Warn, "client::game_tick"))
      if (m.starts_with("snapshot carried unknown dropped-weapon")) out.push_back(m);
    return out;
  };
  for (int i = 0; i < 10; ++i) frame();
  EXPECT_EQ(lines(), std::vector<std::string>{"snapshot carried unknown dropped-weapon wire id 200"});
  EXPECT_TRUE(g.ground.ground_guns.empty());
  EXPECT_LE(g.ground.ground_gun_refusals.refused_ids.size(), message_bounds::kMaxDroppedWeapons);

  t.clock.advance(1s);
  frame();
  const usize held = 10 * message_bounds::kMaxDroppedWeapons - 1;
  EXPECT_EQ(lines().back(), fmt::format("snapshot carried unknown dropped-weapon wire id 200 ({} more held back)", held));
  EXPECT_EQ(lines().size(), 2u);
}

TEST(GroundGuns, AModelThatCannotLoadIsReportedOncePerKindAndTheFrameGoesOn) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  const auto empty = std::filesystem::temp_directory_path() / ("varlen-no-weapons-" + std::to_string(::getpid()));
  std::filesystem::create_directories(empty / "data");
  t.previous_dir = std::filesystem::current_path();
  std::filesystem::current_path(empty);
  Game& g = t.game;
  g.ground.latest_dropped_weapons = {dropped(1, WeaponType::Rifle, {0, 0, 0}), dropped(2, WeaponType::Rifle, {1, 0, 0})};
  g.update_ground_guns(scene, t.e.engine.resource_manager);
  g.update_ground_guns(scene, t.e.engine.resource_manager);
  ASSERT_EQ(g.ground.ground_guns.size(), 2u);  // listed, to be picked up, without a node
  EXPECT_TRUE(g.ground.ground_guns[0].handle.is_none());
  const auto errors = t.log.messages(Level::Error, "client::game_tick");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("ground-gun model failed to load: Rifle from data/weapons/rifle_1.glb — "))
      << errors[0];
  std::filesystem::current_path(t.previous_dir);
  t.previous_dir.clear();
  std::filesystem::remove_all(empty);
}

// In a crowd, far off a grenade casts no shadow, and farther still neither it nor a weapon on the
// ground is drawn; each comes back as it comes near, and all of them once the crowd is gone. A
// weapon on the ground never casts.
TEST(MoverDetail, ShadowsNearTheEyeAndSmallItemsDrawnWithinTheirReach) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  t.enter_data();
  Game& g = t.game;
  const glm::vec3 eye{0.0f, 1.7f, 0.0f};
  const f32 near = kMoverShadowReach - 1.0f, middle = kMoverShadowReach + 1.0f, far = kSmallItemReach + 1.0f;
  g.ground.latest_dropped_weapons = {dropped(1, WeaponType::Pistol, {near, 0, 0}, glm::quat(1, 0, 0, 0)),
                                     dropped(2, WeaponType::Pistol, {0, 0, middle}, glm::quat(1, 0, 0, 0)),
                                     dropped(3, WeaponType::Rifle, {-far, 0, 0}, glm::quat(1, 0, 0, 0))};
  g.update_ground_guns(scene, t.e.engine.resource_manager);
  ASSERT_EQ(g.ground.ground_guns.size(), 3u);
  for (const f32 x : {near, middle, far}) {
    Grenade grenade = local_grenade({0.0f, 1.0f, -x}, glm::vec3(0.0f));
    grenade.handle = create_grenade_visual_mesh(scene, WeaponType::HE, grenade.physics.position);
    g.grenade.grenades.push_back(grenade);
  }
  const auto meshes_cast = [&](NodeHandle root) {
    std::vector<bool> out;
    std::vector<NodeHandle> stack{root};
    while (!stack.empty()) {
      const NodeHandle h = stack.back();
      stack.pop_back();
      for (const NodeHandle c : t.graph()[h].base().children()) stack.push_back(c);
      if (t.graph().try_get_as<torvu::Mesh>(h) != nullptr) out.push_back(t.graph()[h].base().cast_shadows());
    }
    return out;
  };
  const auto all = [](std::vector<bool> v, bool value) {
    return !v.empty() && std::ranges::all_of(v, [&](bool b) { return b == value; });
  };
  // A match's few are drawn whole, however far.
  update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph());
  for (usize i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(all(meshes_cast(g.grenade.grenades[i].handle), true));
    EXPECT_TRUE(t.graph()[g.grenade.grenades[i].handle].base().visibility());
    EXPECT_TRUE(t.graph()[g.ground.ground_guns[i].handle].base().visibility());
  }
  // A crowd of each, beside the eye.
  const usize few_guns = g.ground.ground_guns.size(), few_grenades = g.grenade.grenades.size();
  std::vector<proto::NetworkDroppedWeapon> crowd = g.ground.latest_dropped_weapons;
  for (u32 id = 10; id < 10 + kCrowdedMovers; ++id)
    crowd.push_back(dropped(id, WeaponType::Pistol, {1, 0, 1}, glm::quat(1, 0, 0, 0)));
  g.ground.latest_dropped_weapons = crowd;
  g.update_ground_guns(scene, t.e.engine.resource_manager);
  ASSERT_GT(g.ground.ground_guns.size(), kCrowdedMovers);
  for (usize i = 0; i < kCrowdedMovers; ++i) {
    Grenade grenade = local_grenade({1.0f, 1.0f, 1.0f}, glm::vec3(0.0f));
    grenade.handle = create_grenade_visual_mesh(scene, WeaponType::HE, grenade.physics.position);
    g.grenade.grenades.push_back(grenade);
  }
  for (int pass = 0; pass < 2; ++pass) {  // a second pass changes nothing
    update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph());
    for (usize i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const NodeHandle gun = g.ground.ground_guns[i].handle;
      const NodeHandle grenade = g.grenade.grenades[i].handle;
      EXPECT_TRUE(all(meshes_cast(gun), false));
      EXPECT_TRUE(all(meshes_cast(grenade), i == 0));
      EXPECT_EQ(t.graph()[gun].base().visibility(), i < 2);
      EXPECT_EQ(t.graph()[grenade].base().visibility(), i < 2);
    }
  }
  // A view of fewer lines draws them as far as they are as large on the screen, never nearer than
  // the shadows reach: a third of the lines, the shadows' reach; two thirds, two thirds of it.
  for (const auto& [scale, middle_shown] : {std::pair{1.0f / 3.0f, false}, std::pair{2.0f / 3.0f, true}}) {
    SCOPED_TRACE(scale);
    ViewCone view;
    view.lines_scale = scale;
    update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph(), view);
    for (usize i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const bool shown = i == 0 || (i == 1 && middle_shown);
      EXPECT_EQ(t.graph()[g.ground.ground_guns[i].handle].base().visibility(), shown);
      EXPECT_EQ(t.graph()[g.grenade.grenades[i].handle].base().visibility(), shown);
      EXPECT_TRUE(all(meshes_cast(g.grenade.grenades[i].handle), i == 0)) << "the shadows' reach stays";
    }
  }
  update_mover_detail(g.character_manager.get(), g.grenade, g.ground, {0.0f, 1.7f, -far}, t.graph());
  EXPECT_TRUE(all(meshes_cast(g.grenade.grenades[2].handle), true)) << "near again";
  EXPECT_TRUE(t.graph()[g.grenade.grenades[2].handle].base().visibility());
  EXPECT_TRUE(all(meshes_cast(g.grenade.grenades[0].handle), false));
  EXPECT_FALSE(t.graph()[g.ground.ground_guns[2].handle].base().visibility());
  // The crowd gone, the far ones are back.
  g.grenade.grenades.resize(few_grenades);
  g.ground.latest_dropped_weapons.resize(few_guns);
  g.update_ground_guns(scene, t.e.engine.resource_manager);
  update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph());
  EXPECT_TRUE(t.graph()[g.ground.ground_guns[2].handle].base().visibility());
  EXPECT_TRUE(all(meshes_cast(g.grenade.grenades[1].handle), true));
}

// The first mesh under `root`.
const torvu::Mesh* first_mesh(const torvu::Graph& graph, NodeHandle root) {
  std::vector<NodeHandle> stack{root};
  while (!stack.empty()) {
    const NodeHandle h = stack.back();
    stack.pop_back();
    if (const auto* mesh = graph.try_get_as<torvu::Mesh>(h)) return mesh;
    for (const NodeHandle c : graph[h].base().children()) stack.push_back(c);
  }
  return nullptr;
}

// In a crowd the copies of one kind are merged into one draw: their meshes batch dynamically with
// one material, the grenades with one coarse shape as well; once the crowd is gone each is drawn
// on its own with its full shape again, and the pistols keep their look.
TEST(MoverDetail, ACrowdOfOneKindIsDrawnAsOneUntilItIsGone) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  t.enter_data();
  Game& g = t.game;
  const glm::vec3 eye{0.0f, 1.7f, 0.0f};
  for (u32 id = 1; id <= kCrowdedMovers + 1; ++id)
    g.ground.latest_dropped_weapons.push_back(
        dropped(id, WeaponType::Pistol, {1, 0, static_cast<f32>(id) * 0.1f}));
  g.update_ground_guns(scene, t.e.engine.resource_manager);
  for (usize i = 0; i <= kCrowdedMovers; ++i) {
    Grenade grenade = local_grenade({1.0f, 1.0f, 1.0f}, glm::vec3(0.0f));
    grenade.handle = create_grenade_visual_mesh(scene, WeaponType::HE, grenade.physics.position);
    g.grenade.grenades.push_back(grenade);
  }
  const auto mesh_of = [&](NodeHandle root) {
    const torvu::Mesh* mesh = first_mesh(t.graph(), root);
    EXPECT_NE(mesh, nullptr);
    return mesh;
  };
  const auto vertices = [](const torvu::Mesh& mesh) {
    return mesh.surfaces.get()[0].data.get().data_ref()->vertex_buffer.vertex_count;
  };
  const u32 full = vertices(*mesh_of(g.grenade.grenades[0].handle));
  const auto material = [](const torvu::Mesh& mesh) {
    return mesh.surfaces.get()[0].material.get().identity();
  };
  const void* pistol_material = material(*mesh_of(g.ground.ground_guns[0].handle));

  for (int pass = 0; pass < 2; ++pass) {  // a second pass changes nothing
    update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph());
    const torvu::Mesh& first_grenade = *mesh_of(g.grenade.grenades[0].handle);
    EXPECT_LT(vertices(first_grenade) * 4, full);
    for (const Grenade& grenade : g.grenade.grenades) {
      const torvu::Mesh& mesh = *mesh_of(grenade.handle);
      EXPECT_EQ(mesh.batching_mode.get(), torvu::BatchingMode::Dynamic);
      EXPECT_EQ(material(mesh), material(first_grenade));
      EXPECT_EQ(mesh.surfaces.get()[0].data.get().untyped.identity(),
                first_grenade.surfaces.get()[0].data.get().untyped.identity());
    }
    for (const GroundGun& gun : g.ground.ground_guns) {
      const torvu::Mesh& mesh = *mesh_of(gun.handle);
      EXPECT_EQ(mesh.batching_mode.get(), torvu::BatchingMode::Dynamic);
      EXPECT_EQ(material(mesh), pistol_material);
    }
  }

  g.grenade.grenades.resize(2);
  g.ground.latest_dropped_weapons.resize(2);
  g.update_ground_guns(scene, t.e.engine.resource_manager);
  update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph());
  for (const Grenade& grenade : g.grenade.grenades) {
    EXPECT_EQ(mesh_of(grenade.handle)->batching_mode.get(), torvu::BatchingMode::None);
    EXPECT_EQ(vertices(*mesh_of(grenade.handle)), full);
  }
  for (const GroundGun& gun : g.ground.ground_guns) {
    EXPECT_EQ(mesh_of(gun.handle)->batching_mode.get(), torvu::BatchingMode::None);
    EXPECT_EQ(material(*mesh_of(gun.handle)), pistol_material);
  }
}

// The game's character manager, with the cosmetics the crowd tests draw.
game::CharacterManager& give_character_manager(Game& g, torvu::ResourceManager& resources) {
  auto manager = game::CharacterManager::new_with_cosmetics(resources);
  if (!manager) throw std::runtime_error("no character manager: " + manager.error());
  g.character_manager = std::move(*manager);
  return *g.character_manager;
}

// A red player of the crowd at `position`, holding `weapon` when one is given.
void place_red(game::CharacterManager& characters, torvu::Scene& scene, u32 id, glm::vec3 position,
               std::optional<WeaponType> weapon = std::nullopt) {
  game::CharacterUpdate u;
  u.player_id = game::PlayerId(id);
  u.position = position;
  if (weapon) u.weapon = static_cast<u8>(*weapon);
  u.is_red_team = true;
  u.dt = kDt;
  characters.update_player(scene, u);
}

// The game's camera at `eye`, looking along +X (a camera looks along its own +Z).
void look_along_x(TickGame& t, glm::vec3 eye) {
  auto& transform = t.graph()[t.game.camera].base_mut().local_transform_mut();
  transform.set_position(eye);
  transform.set_rotation(glm::angleAxis(std::numbers::pi_v<f32> / 2.0f, glm::vec3(0.0f, 1.0f, 0.0f)));
}

// In a crowd, far characters are drawn as far bodies that batch (tiny ones farther off), holding
// firearms that batch with one material as ground weapons do and are drawn as far as those; the
// near ones keep their whole bodies and their own weapons, and once the crowd is gone every
// weapon is drawn on its own again.
TEST(MoverDetail, ACrowdsFarCharactersAndTheirFirearmsBatch) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  t.enter_data();
  Game& g = t.game;
  game::CharacterManager& characters = give_character_manager(g, t.e.engine.resource_manager);
  ASSERT_TRUE(characters.assets().far_body);
  ASSERT_TRUE(characters.assets().tiny_body);
  const auto spawn = [&](u32 count) {
    for (u32 id = 1; id <= count; ++id)
      place_red(characters, scene, id, {static_cast<f32>(id) * 2.0f, 0.0f, 0.0f}, WeaponType::Rifle);
    t.graph().update({1, 1}, 0.0f, {});
  };
  spawn(kCrowdedMovers + 1);
  const glm::vec3 eye{0.0f, 1.7f, 0.0f};
  const auto weapon_mesh = [&](const game::CharacterInstance& c) { return first_mesh(t.graph(), c.weapon); };
  const void* shared = nullptr;
  for (int pass = 0; pass < 2; ++pass) {  // a second pass changes nothing
    update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph());
    usize far = 0;
    for (const auto& [id, c] : characters.characters()) {
      SCOPED_TRACE(id.value);
      const bool near = id.value * 2.0f < kMoverShadowReach;  // the eye stands 1.7 m above the ground
      const torvu::Mesh* weapon = weapon_mesh(c);
      ASSERT_NE(weapon, nullptr);
      const bool middle = id.value * 2.0f < kSmallItemReach;
      EXPECT_EQ(c.body_drawing, near     ? game::BodyDrawing::WholeWithFarShadow
                                : middle ? game::BodyDrawing::Far
                                         : game::BodyDrawing::Tiny);
      EXPECT_EQ(t.graph()[c.weapon].base().visibility(), middle)
          << "held as far as a weapon on the ground is drawn";
      EXPECT_EQ(weapon->batching_mode.get(), near ? torvu::BatchingMode::None : torvu::BatchingMode::Dynamic);
      EXPECT_EQ(t.graph().try_get_as<torvu::Mesh>(c.far_body)->batching_mode.get(),
                near ? torvu::BatchingMode::None : torvu::BatchingMode::Dynamic);
      if (near) continue;
      ++far;
      const void* material = weapon->surfaces.get()[0].material.get().identity();
      if (shared == nullptr) shared = material;
      EXPECT_EQ(material, shared);
    }
    EXPECT_GT(far, 10u);
  }
  characters.remove_stale_players(t.graph(), std::vector<game::PlayerId>{game::PlayerId(30), game::PlayerId(31)});
  update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph());
  for (const auto& [id, c] : characters.characters()) {
    EXPECT_EQ(c.body_drawing, game::BodyDrawing::Whole);
    EXPECT_EQ(weapon_mesh(c)->batching_mode.get(), torvu::BatchingMode::None);
    EXPECT_TRUE(t.graph()[c.weapon].base().visibility());
  }
}

// A crowd's characters are in view within the camera's corners and the margin around them, seen
// from where the camera stands and as it is turned; a node that is no camera sees everywhere, and so
// does a match's few.
TEST(MoverDetail, TheCrowdOutsideTheCamerasViewAndItsMarginIsOutOfView) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  t.enter_data();
  Game& g = t.game;
  game::CharacterManager& characters = give_character_manager(g, t.e.engine.resource_manager);
  // Looking along +X (a camera looks along its own +Z) from above the ground; the default lens (75 degrees tall) on a 16:9 frame
  // reaches its corners about 59 degrees off the middle, the margin 30 more.
  const glm::vec3 eye{5.0f, 1.7f, 3.0f};
  look_along_x(t, eye);
  struct Case {
    f32 degrees;  // off the view's middle, about the vertical
    f32 distance;
    bool in_view;
  };
  const Case cases[] = {{0.0f, 30.0f, true},   {45.0f, 50.0f, true},   {-80.0f, 25.0f, true},
                        {85.0f, 60.0f, true},  {95.0f, 30.0f, false},  {-120.0f, 45.0f, false},
                        {180.0f, 25.0f, false}, {150.0f, 5.0f, false}};
  const auto place = [&](u32 count) {
    for (u32 id = 1; id <= count; ++id) {
      const Case& c = cases[(id - 1) % std::size(cases)];
      const f32 a = glm::radians(c.degrees);
      place_red(characters, scene, id,
                glm::vec3(eye.x, 0.0f, eye.z) + c.distance * glm::vec3(std::cos(a), 0.0f, std::sin(a)));
    }
    t.graph().update({1280, 720}, 0.0f, {});
  };
  place(kCrowdedMovers + 1);
  const ViewCone view = view_cone_of(t.graph(), g.camera);
  update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph(), view);
  for (const auto& [id, c] : characters.characters()) {
    const Case& expected = cases[(id.value - 1) % std::size(cases)];
    EXPECT_EQ(c.in_view, expected.in_view) << expected.degrees << " degrees, " << expected.distance << " m";
  }
  // A node that is no camera, or no view given: everything is in view.
  const NodeHandle pivot = torvu::PivotBuilder(torvu::BaseBuilder()).build(t.graph());
  for (const ViewCone& everywhere : {view_cone_of(t.graph(), pivot), view_cone_of(t.graph(), NodeHandle()), ViewCone{}}) {
    update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph(), everywhere);
    for (const auto& [id, c] : characters.characters()) EXPECT_TRUE(c.in_view) << id.value;
  }
  // Out of a crowd the view leaves every body in view.
  update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph(), view);
  characters.remove_stale_players(t.graph(), std::vector<game::PlayerId>{game::PlayerId(5), game::PlayerId(6)});
  update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph(), view);
  for (const auto& [id, c] : characters.characters()) EXPECT_TRUE(c.in_view) << id.value;
}

// A crowd's bodies change drawing where they cover as many lines as they do at the reaches in a
// 1080-line view of the default field: nearer in a view of fewer lines, never farther in one of
// more; a far body within the shadows' reach casts the shadow the whole body casts there.
TEST(MoverDetail, ACrowdsBodiesChangeDrawingByTheLinesTheyCover) {
  TickGame t(false);
  torvu::Scene& scene = t.make_scene();
  t.enter_data();
  Game& g = t.game;
  game::CharacterManager& characters = give_character_manager(g, t.e.engine.resource_manager);
  ASSERT_TRUE(characters.assets().far_body);
  ASSERT_TRUE(characters.assets().tiny_body);
  // Looking along +X from above the ground, 90 degrees across a 16:9 frame.
  const glm::vec3 eye{0.0f, 1.7f, 0.0f};
  look_along_x(t, eye);
  auto* lens = t.graph().try_get_as_mut<torvu::Camera>(g.camera);
  ASSERT_NE(lens, nullptr);
  auto* perspective = std::get_if<torvu::projection_case::Perspective>(&lens->projection.get_mut().value);
  ASSERT_NE(perspective, nullptr);
  perspective->value.fov = 2.0f * std::atan(9.0f / 16.0f);
  const f32 distances[] = {3.0f, 5.0f, 8.0f, 11.0f, 12.0f, 15.0f, 18.0f, 22.0f, 25.0f, 30.0f, 36.0f, 45.0f};
  // Each a little aside of the last, so that none stands in another.
  for (u32 id = 1; id <= kCrowdedMovers + 1; ++id)
    place_red(characters, scene, id, {distances[(id - 1) % std::size(distances)], 0.0f, 0.3f * static_cast<f32>(id)},
              WeaponType::Rifle);
  struct Case {
    glm::vec2 frame;
    f32 scale;  // the lines a body covers against a 1080-line view's
  };
  for (const Case& c : {Case{{1920, 1080}, 1.0f}, Case{{1280, 720}, 2.0f / 3.0f}, Case{{640, 360}, 1.0f / 3.0f},
                        Case{{3840, 2160}, 1.0f}, Case{{1920, 1080}, 1.0f}}) {
    SCOPED_TRACE(c.frame.y);
    t.graph().update(c.frame, 0.0f, {});
    const ViewCone view = view_cone_of(t.graph(), g.camera);
    EXPECT_NEAR(view.lines_scale, c.scale, 1e-3f);
    update_mover_detail(g.character_manager.get(), g.grenade, g.ground, eye, t.graph(), view);
    for (const auto& [id, body] : characters.characters()) {
      const f32 d = glm::distance(eye, t.graph()[body.root].base().global_position());
      SCOPED_TRACE(d);
      const bool small_shown = d < std::max(kMoverShadowReach, kSmallItemReach * c.scale);
      const game::BodyDrawing expected = d < kMoverShadowReach * c.scale ? game::BodyDrawing::WholeWithFarShadow
                                         : d < kMoverShadowReach       ? game::BodyDrawing::FarWithShadow
                                         : small_shown                 ? game::BodyDrawing::Far
                                                                       : game::BodyDrawing::Tiny;
      EXPECT_EQ(t.graph()[body.weapon].base().visibility(), small_shown) << "held as far as small items are drawn";
      EXPECT_EQ(body.body_drawing, expected);
      EXPECT_EQ(body.half_rate_pose, expected == game::BodyDrawing::WholeWithFarShadow &&
                                         d >= kMoverShadowReach * c.scale * kWholeEveryFrameShare)
          << "a whole body small on the screen is posed at a far body's rate";
      const auto* far = t.graph().try_get_as<torvu::Mesh>(body.far_body);
      ASSERT_NE(far, nullptr);
      EXPECT_EQ(far->base.cast_shadows(), d < kMoverShadowReach) << "the shadow is the same at every size";
      EXPECT_EQ(far->batching_mode.get(), expected == game::BodyDrawing::WholeWithFarShadow
                                              ? torvu::BatchingMode::None
                                              : torvu::BatchingMode::Dynamic);
      EXPECT_TRUE(body.in_view);
    }
  }
}

// A crowd's grenades cast no blob shadow; the few left once it is gone get theirs again.
TEST(GrenadeFlight, ACrowdHasNoBlobShadowsAndTheFewLeftGetThemBack) {
  MapGame t;
  Game& g = t.game;
  auto manager = game::CharacterManager::new_headless(t.e.engine.resource_manager);
  ASSERT_TRUE(manager) << manager.error();
  g.character_manager = std::move(*manager);
  for (u32 id = 1; id <= kCrowdedMovers; ++id) {
    Grenade server;
    server.id = id;
    server.grenade_type = WeaponType::Smoke;
    server.physics.position = {static_cast<f32>(id) * 0.2f, 2.0f, 0.0f};
    g.grenade.grenades.push_back(server);
  }
  t.step();
  for (const Grenade& grenade : g.grenade.grenades)
    EXPECT_TRUE(t.graph().try_get_node(grenade.shadow_handle));
  g.grenade.grenades.push_back(g.grenade.grenades.back());
  g.grenade.grenades.back().id = 99;
  g.grenade.grenades.back().handle = {};
  g.grenade.grenades.back().shadow_handle = {};
  t.step();
  for (const Grenade& grenade : g.grenade.grenades) {
    EXPECT_TRUE(t.graph().try_get_node(grenade.handle));
    EXPECT_FALSE(t.graph().try_get_node(grenade.shadow_handle));
  }
  g.grenade.grenades.resize(3);
  t.step();
  for (const Grenade& grenade : g.grenade.grenades)
    EXPECT_TRUE(t.graph().try_get_node(grenade.shadow_handle));
}

}  // namespace frame_world_test
}  // namespace varlen::client::tick_test
