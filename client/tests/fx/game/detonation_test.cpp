// The server's grenade detonations: each kind's nodes and records, the sounds queued, the
// grenade retired, and the detonations that are not shown; the bomb explosion's effects.
#include <gtest/gtest.h>

#include <filesystem>

#include <glm/gtc/matrix_transform.hpp>

#include "client/fx/game/detonations.hpp"
#include "client/fx/game_grenade_fire.hpp"
#include "client/fx/zone_ageing.hpp"
#include "client/fx/grenade_visuals.hpp"
#include "client/scenario/test_input.hpp"
#include "fx/game/fx_game_support.hpp"
#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"
#include "torvu-impl/scene/particle_system/particle_system.hpp"
#include "torvu-impl/scene/sound/sound.hpp"

namespace varlen::client::fx_test {
namespace {

struct Detonations {
  // No connection is needed: detonate() puts entries straight into the pending list, and nothing
  // is shown until run() handles them. Several detonations can thus fall in one frame, or in
  // frames of their own.
  TickGame t{false};
  BoxScene s;
  Detonations() {
    t.enter_data();
    std::vector<torvu::StaticVertex> vertices;
    std::vector<torvu::TriangleDefinition> triangles;
    make_double_shell_sphere(4, 4, 5, false, vertices, triangles, 1.0f);
    // The sphere that blast shells share is supplied by hand here, before any detonation is
    // handled.
    t.game.effects.blast_indicator_surface = Res<torvu::SurfaceData>::new_embedded(effect_surface_data(vertices, triangles));
  }
  void floor() {
    // BoxScene takes a centre and half extents, not two corners: this floor spans -20 to 20 in x
    // and z, and its top is y = 0.
    s.box({0.0f, -0.5f, 0.0f}, {20.0f, 0.5f, 20.0f});
    s.update();
  }
  void detonate(u32 id, u8 type, glm::vec3 p) { t.game.grenade.pending_server_detonations.emplace_back(id, type, Point3{p.x, p.y, p.z}); }
  void run() { t.game.handle_server_grenade_detonations(s.scene, t.e.engine.resource_manager); }
  usize named(std::string_view name) const {
    usize n = 0;
    // Walks the whole scene and compares full names, so nodes are counted wherever they hang in
    // the graph.
    for (const auto& node : s.scene.graph.pool()) n += node.base().name().as_str() == name;
    return n;
  }
  // Two molotov fires on the floor, a second old so they burn with all their tiles; their tiles.
  usize two_burning_fires() {
    floor();
    // The two fires lie 8 m apart, on either side of x = 0.
    detonate(1, static_cast<u8>(WeaponType::Molotov), {4.0f, 0.6f, 4.0f});
    detonate(2, static_cast<u8>(WeaponType::Molotov), {-4.0f, 0.6f, 4.0f});
    run();
    usize tiles = 0;
    for (FireZone& zone : t.game.effects.fire_zones) {
      // Well past the 0.25 s in which a fire blooms. The step that follows applies the new age to
      // the nodes; setting the field alone would leave them as they were spawned.
      zone.age = 1.0f;
      (void)step_fire_zone(s.scene.graph, zone, 1.0f / 60.0f, std::nullopt);
      tiles += zone.tiles.size();
    }
    s.update();
    return tiles;
  }
  // What a pass looking down on the fires draws.
  torvu::RenderDataBundleStorage drawn_over_the_fires(std::string_view pass) const {
    torvu::ObserverView view;
    // Looks from behind and above at the point midway between the fires, with a wide angle, so
    // that both are in view and none of their discs or flames is culled.
    view.view_matrix = glm::lookAt(glm::vec3(0.0f, 6.0f, -8.0f), glm::vec3(0.0f, 0.0f, 4.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    view.projection_matrix = glm::perspective(glm::radians(90.0f), 16.0f / 9.0f, 0.1f, 100.0f);
    view.view_projection_matrix = view.projection_matrix * view.view_matrix;
    // A new cache for each call, so a batch made for one pass cannot turn up in the next.
    torvu::DynamicSurfaceCache cache;
    return torvu::RenderDataBundleStorage::from_graph(s.scene.graph, torvu::BitMask::all(), view, pass, false, 0.0f, cache);
  }
};

TEST(GrenadeDetonation, EachKindBuildsItsNodesRecordsAndSound) {
  struct Case {
    WeaponType type;
    std::vector<std::pair<std::string_view, usize>> nodes;
    usize clouds, fire_zones, patches, indicators, streaks;
  };
  for (const Case& k : std::initializer_list<Case>{
           {WeaponType::Flashbang, {{"FlashbangPop", 1}, {"FlashbangSparks", 1}, {"FlashBlastIndicator", 1}, {"FragmentStreak", 40}}, 1, 0, 0, 1, 40},
           {WeaponType::HE, {{"HEFireball", 1}, {"HESparks", 1}, {"HEBlastIndicator", 1}, {"CharPatch", 1}, {"FragmentStreak", 60}}, 1, 0, 1, 1, 60},
           {WeaponType::Smoke, {{"SmokeRotor", 3}, {"SmokeCore", 1}}, 1, 0, 0, 0, 0},
           {WeaponType::Molotov, {}, 0, 1, 0, 0, 0},
       }) {
    Detonations d;
    d.floor();
    Grenade flying;
    flying.id = 9;
    flying.grenade_type = k.type;
    // The flying grenade gets a real node, so the test can see that its model leaves the scene
    // along with its record.
    flying.handle = create_grenade_visual_mesh(d.s.scene, k.type, {1.0f, 1.0f, 1.0f});
    d.t.game.grenade.grenades.push_back(flying);
    d.detonate(9, static_cast<u8>(k.type), {10.0f, 0.6f, 10.0f});
    d.run();
    const std::string what(game::weapon_type_name(k.type));
    EXPECT_TRUE(d.t.game.grenade.pending_server_detonations.empty());
    EXPECT_TRUE(d.t.game.grenade.grenades.empty()) << what;
    EXPECT_FALSE(d.s.scene.graph.try_get_node(flying.handle)) << what;
    ASSERT_EQ(d.t.game.fx_sounds.pending_grenade_sounds.size(), 1u) << what;
    EXPECT_EQ(d.t.game.fx_sounds.pending_grenade_sounds[0].second, k.type);
    for (const auto& [name, count] : k.nodes) EXPECT_EQ(d.named(name), count) << what << " " << name;
    // The flashbang and the HE grenade keep a record in smoke_clouds too, not only the smoke. The
    // molotov has its fire zone instead.
    EXPECT_EQ(d.t.game.effects.smoke_clouds.size(), k.clouds) << what;
    EXPECT_EQ(d.t.game.effects.fire_zones.size(), k.fire_zones) << what;
    EXPECT_EQ(d.t.game.effects.char_patches.size(), k.patches) << what;
    EXPECT_EQ(d.t.game.effects.blast_indicators.size(), k.indicators) << what;
    // Fragment streaks are held as bullet tracers: 40 for the flashbang, 60 for the HE grenade.
    EXPECT_EQ(d.t.game.effects.bullet_tracers.size(), k.streaks) << what;
    if (k.type == WeaponType::Molotov) {
      const FireZone& zone = d.t.game.effects.fire_zones.at(0);
      EXPECT_FALSE(zone.tiles.empty());
      // The number of tiles depends on the ground, so the flames are checked against it: 24 tiles
      // would give 72 clusters.
      EXPECT_EQ(zone.flame_batches.size(), 3 * zone.tiles.size());
      EXPECT_EQ(d.named("MolotovFlameCluster"), 3 * zone.tiles.size());
    }
  }
}

// Each flame cluster has a material of its own, but clusters of one colour look alike: the
// renderer draws every burning fire's flames of a colour as one batch, not 72 draws a fire.
TEST(GrenadeDetonation, TheFlamesOfBurningFiresDrawAsOneBatchPerColour) {
  Detonations d;
  const usize tiles = d.two_burning_fires();
  ASSERT_EQ(d.t.game.effects.fire_zones.size(), 2u);
  ASSERT_GT(tiles, 2u);
  std::vector<usize> flame_triangles;
  for (const torvu::RenderDataBundle& bundle : d.drawn_over_the_fires("GBuffer").bundles) {
    const usize triangles = bundle.data.data_ref().get().geometry_buffer.triangles.size();
    // A flame cluster has 120 triangles. One instance with a multiple of that, at least 240, is
    // therefore a merged batch, and clusters drawn singly are left out.
    if (bundle.instances.size() == 1 && triangles % 120 == 0 && triangles >= 2 * 120) flame_triangles.push_back(triangles);
  }
  // Each tile has one cluster of each of the three colours, so the three batches are equal: 48
  // tiles would give 5,760 triangles in each. Without merging, the list would be empty.
  EXPECT_EQ(flame_triangles, (std::vector<usize>(3, tiles * 120)));
}

// The ember discs of burning fires look alike too: the view draws them all as one batch, while
// each shadow map draws every disc as an instance of its own, whose still pose lets the map be
// kept from frame to frame.
TEST(GrenadeDetonation, TheEmbersOfBurningFiresDrawAsOneBatchInTheViewAndOneByOneInShadowMaps) {
  Detonations d;
  const usize tiles = d.two_burning_fires();
  ASSERT_EQ(d.t.game.effects.fire_zones.size(), 2u);
  ASSERT_GT(tiles, 2u);
  const auto* disc = d.s.scene.graph.try_get_as<torvu::Mesh>(d.t.game.effects.fire_zones.at(0).tiles.at(0).handle);
  ASSERT_NE(disc, nullptr);
  const usize disc_triangles = disc->surfaces.get().at(0).data.get().data_ref().get().geometry_buffer.triangles.size();
  ASSERT_GT(disc_triangles, 0u);
  // Discs and flames are told apart by their triangle counts alone, so a disc with a multiple of
  // 120 triangles would make the counts below meaningless.
  ASSERT_NE(disc_triangles % 120, 0u);
  // The batches (one instance, many discs) and the instances (a disc each) of a pass's discs.
  struct Discs {
    usize batched = 0;
    usize single = 0;
  };
  const auto discs_of = [&](std::string_view pass) {
    Discs found;
    for (const torvu::RenderDataBundle& bundle : d.drawn_over_the_fires(pass).bundles) {
      const usize triangles = bundle.data.data_ref().get().geometry_buffer.triangles.size();
      // The exact match comes first because one disc is also a multiple of itself. With 48 tiles
      // in two equal fires, the view's single bundle adds 48 to batched, while a shadow map's two
      // lists add 24 each to single.
      if (triangles == disc_triangles) found.single += bundle.instances.size();
      else if (triangles % disc_triangles == 0 && triangles % 120 != 0) found.batched += triangles / disc_triangles;
    }
    return found;
  };
  const Discs in_view = discs_of("GBuffer");
  EXPECT_EQ(in_view.batched, tiles);
  EXPECT_EQ(in_view.single, 0u);
  for (std::string_view pass : {torvu::kDirectionalShadowPassName, torvu::kPointShadowPassName}) {
    const Discs in_map = discs_of(pass);
    EXPECT_EQ(in_map.batched, 0u) << pass;
    EXPECT_EQ(in_map.single, tiles) << pass;
  }
}

// A shadow map takes a fire's discs, one surface and one material, as one draw list whose
// instances are the discs: its key and its draws cost one list a fire, not one a disc.
TEST(GrenadeDetonation, AShadowMapTakesEachFiresDiscsAsOneListOfInstances) {
  Detonations d;
  const usize tiles = d.two_burning_fires();
  ASSERT_EQ(d.t.game.effects.fire_zones.size(), 2u);
  const auto* disc = d.s.scene.graph.try_get_as<torvu::Mesh>(d.t.game.effects.fire_zones.at(0).tiles.at(0).handle);
  ASSERT_NE(disc, nullptr);
  // The identity of the first fire's disc surface is enough to find both fires' lists, because the
  // fires share that surface. Their materials keep the lists apart.
  const void* disc_surface = disc->surfaces.get().at(0).data.get().untyped.identity();
  for (std::string_view pass : {torvu::kDirectionalShadowPassName, torvu::kPointShadowPassName}) {
    std::vector<usize> lists;
    for (const torvu::RenderDataBundle& bundle : d.drawn_over_the_fires(pass).bundles)
      if (bundle.data.untyped.identity() == disc_surface) lists.push_back(bundle.instances.size());
    // One list for each fire, whose instances together make up the tiles. A list for each disc
    // would give as many lists as there are tiles.
    ASSERT_EQ(lists.size(), 2u) << pass;
    EXPECT_EQ(lists[0] + lists[1], tiles) << pass;
  }
  // Fading, every disc of a fire takes its colour together.
  FireZone& zone = d.t.game.effects.fire_zones.at(0);
  // With the step added, the fire is about 7.42 s old out of its 7.8 s: still burning, but already
  // fading.
  zone.age = 7.4f;
  (void)step_fire_zone(d.s.scene.graph, zone, 1.0f / 60.0f, std::nullopt);
  for (const FireTile& tile : zone.tiles)
    EXPECT_LT(tile.material.data_ref()->property("diffuseColor")->as<torvu::Color>()->a, 255) << "faded";
}

// A running scenario hears of the smoke and of the fire and its tiles; the blasts tell it nothing.
TEST(GrenadeDetonation, AScenarioHearsOfTheSmokeTheFireAndItsTiles) {
  Detonations d;
  d.floor();
  // The runner has to be in place before the detonations are handled, since it is told of them as
  // they happen.
  TestInputPlayer& runner = d.t.game.harness.test_player.emplace();
  d.detonate(1, static_cast<u8>(WeaponType::Flashbang), {0.0f, 0.6f, 0.0f});
  d.detonate(2, static_cast<u8>(WeaponType::HE), {0.0f, 0.6f, 0.0f});
  // The two blasts are handled in a run of their own, so the flags below can still be seen unset
  // before the smoke and the fire set them.
  d.run();
  EXPECT_FALSE(runner.smoke_deployed);
  EXPECT_FALSE(runner.fire_zone_active);
  d.detonate(3, static_cast<u8>(WeaponType::Smoke), {10.0f, 0.2f, 10.0f});
  d.detonate(4, static_cast<u8>(WeaponType::Molotov), {-5.0f, 0.4f, 5.0f});
  d.run();
  EXPECT_TRUE(runner.smoke_deployed);
  // The height is that of the detonation point, 0.2, not of the floor below it.
  EXPECT_EQ(runner.smoke_deployed_max_y, std::optional(0.2f));
  EXPECT_TRUE(runner.fire_zone_active);
  const FireZone& zone = d.t.game.effects.fire_zones.at(0);
  ASSERT_FALSE(zone.tiles.empty());
  EXPECT_EQ(runner.fire_tile_count, zone.tiles.size());
  EXPECT_NEAR(runner.fire_tile_y_spread, 0.0f, 1e-3f) << "the floor is flat";
}

TEST(GrenadeDetonation, TheCloudsCarryTheirKindsLifeAndLook) {
  Detonations d;
  d.floor();
  d.detonate(1, static_cast<u8>(WeaponType::Smoke), {5.0f, 0.1f, 5.0f});
  d.detonate(2, static_cast<u8>(WeaponType::HE), {8.0f, 0.1f, 5.0f});
  d.run();
  ASSERT_EQ(d.t.game.effects.smoke_clouds.size(), 2u);
  // The clouds are stored in the order in which their detonations were queued.
  const SmokeCloud& smoke = d.t.game.effects.smoke_clouds[0];
  EXPECT_EQ(smoke.lifetime, 60.0f);
  EXPECT_TRUE(smoke.is_smoke_wall);
  EXPECT_EQ(smoke.bloom_duration, 0.8f);
  EXPECT_EQ(smoke.bloom_start_scale, 0.0f);
  EXPECT_EQ(smoke.overlay_tint, torvu::Color::from_rgba(115, 115, 120, 255));
  EXPECT_EQ(smoke.rotors.size(), 3u);
  // The grenade's smoke lists no materials to fade, unlike the bomb's dark smoke, which lists two.
  EXPECT_TRUE(smoke.fade_materials.empty());
  const SmokeCloud& he = d.t.game.effects.smoke_clouds[1];
  EXPECT_EQ(he.lifetime, 1.4f);
  EXPECT_FALSE(he.is_smoke_wall);
  EXPECT_FALSE(he.overlay_tint);
  // The fireball and the sparks. The blast shell, the scorch patch and the streaks are kept in
  // lists of their own.
  EXPECT_EQ(he.nodes.size(), 2u);
}

// A detonation the server sends again, in the frame or later, is shown once: a molotov repeated
// under one id lights one fire, not one a message.
TEST(GrenadeDetonation, ARepeatedDetonationIsShownOnce) {
  Detonations d;
  d.floor();
  Grenade flying;
  flying.id = 5;
  flying.grenade_type = WeaponType::Flashbang;
  d.t.game.grenade.grenades.push_back(flying);
  d.detonate(5, static_cast<u8>(WeaponType::Flashbang), {1.0f, 1.0f, 1.0f});
  // The first message retires the flying grenade, so the second finds none under id 5. It has to
  // be recognised by the id and kind already shown, without a warning about an unknown grenade.
  d.detonate(5, static_cast<u8>(WeaponType::Flashbang), {1.0f, 1.0f, 1.0f});
  d.run();
  EXPECT_TRUE(d.t.game.grenade.grenades.empty());
  EXPECT_TRUE(d.t.log.messages(Level::Warn, "client::game_grenade").empty());
  EXPECT_EQ(d.t.game.effects.smoke_clouds.size(), 1u);
  EXPECT_EQ(d.t.game.fx_sounds.pending_grenade_sounds.size(), 1u);

  for (int frame = 0; frame < 8; ++frame) {
    // The point moves by 1 m each frame, so the position of the fire that is left tells which
    // message lit it: x = 2 is the first.
    d.detonate(77, static_cast<u8>(WeaponType::Molotov), {2.0f + static_cast<f32>(frame), 0.6f, 1.0f});
    d.run();
  }
  EXPECT_EQ(d.t.game.effects.fire_zones.size(), 1u);
  EXPECT_EQ(d.t.game.effects.fire_zones[0].position.x, 2.0f);
  // Another kind under the same id is another grenade.
  d.detonate(77, static_cast<u8>(WeaponType::Smoke), {4.0f, 0.6f, 1.0f});
  d.run();
  // The flashbang's cloud and the new smoke. The id alone is not enough to call a detonation
  // repeated.
  EXPECT_EQ(d.t.game.effects.smoke_clouds.size(), 2u);
}

TEST(GrenadeDetonation, MolotovsOfUnknownIdsBurnButPutOutTheOldestFiresAndWarnOnce) {
  Detonations d;
  d.floor();
  // No flying grenade has these ids, yet the fires are lit. Of the 40, the first 8 have to make
  // way for a limit of 32, and the last, i = 39, lies at x = 39 % 10 = 9.
  for (u32 i = 0; i < 40; ++i)
    d.detonate(1000 + i, static_cast<u8>(WeaponType::Molotov), {static_cast<f32>(i % 10), 0.6f, 1.0f});
  d.run();
  EXPECT_EQ(d.t.game.effects.fire_zones.size(), 32u) << "the oldest went";
  EXPECT_EQ(d.t.game.effects.fire_zones.back().position.x, 9.0f) << "the newest burns";
  // One warning for the 40 unknown ids, so a flood of them does not flood the log.
  EXPECT_EQ(d.t.log.messages(Level::Warn, "client::game_grenade").size(), 1u);
  const auto nodes = [&] {
    usize n = 0;
    for ([[maybe_unused]] const auto& node : d.s.scene.graph.pool()) ++n;
    return n;
  };
  const usize before = nodes();
  d.detonate(2000, static_cast<u8>(WeaponType::Molotov), {3.0f, 0.6f, 1.0f});
  d.run();
  EXPECT_EQ(d.t.game.effects.fire_zones.size(), 32u);
  EXPECT_LE(nodes(), before + before / 16) << "a put-out fire's nodes go with it";
}

TEST(GrenadeDetonation, AnythingButTheFourGrenadesIsDroppedBeforeAnyEffect) {
  Detonations d;
  Grenade flying;
  flying.id = 3;
  flying.grenade_type = WeaponType::Smoke;
  d.t.game.grenade.grenades.push_back(flying);
  // The id is that of the smoke still in flight. Retiring by id before checking the type would
  // remove it, and the test expects it to stay.
  for (const u8 type : {u8{0}, u8{5}, u8{11}, u8{12}, u8{200}}) d.detonate(3, type, {1.0f, 1.0f, 1.0f});
  const usize nodes = d.s.scene.graph.node_count();
  d.run();
  EXPECT_EQ(d.t.game.grenade.grenades.size(), 1u);
  EXPECT_TRUE(d.t.game.fx_sounds.pending_grenade_sounds.empty());
  EXPECT_EQ(d.s.scene.graph.node_count(), nodes);
  EXPECT_TRUE(d.t.log.messages(Level::Warn, "client::game_grenade").empty());
}

TEST(GrenadeDetonation, AMolotovWithoutGroundStillBurnsAndItsFlamesFollowThePoint) {
  Detonations d;  // no ground: no tiles
  d.detonate(1, static_cast<u8>(WeaponType::Molotov), {3.0f, 40.0f, 3.0f});
  d.run();
  ASSERT_EQ(d.t.game.effects.fire_zones.size(), 1u);
  const FireZone& zone = d.t.game.effects.fire_zones[0];
  // Flames stand on tiles, three to each, so without ground there are none of either. The zone
  // itself still lives its full time.
  EXPECT_TRUE(zone.tiles.empty());
  EXPECT_TRUE(zone.flame_batches.empty());
  EXPECT_EQ(zone.lifetime, 7.8f);
  EXPECT_EQ(zone.bloom_duration, 0.25f);
  // The loop is attached only if its file can be found from the working directory, so the test
  // passes with or without the sound data.
  const bool have_loop = std::filesystem::exists("data/sounds/grenades/fire_loop.ogg");
  EXPECT_EQ(zone.ambient_sound.is_some(), have_loop);
  if (have_loop) {
    const auto* sound = d.s.scene.graph.try_get_as<torvu::Sound>(zone.ambient_sound);
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->looping.get());
  }
  EXPECT_EQ(d.t.log.messages(Level::Info, "client::game_grenade_fire"),
            (std::vector<std::string>{"MOLOTOV fire at (3, 40, 3)"}));

  // The same point gives the same flames; another point others.
  const auto flames = [](glm::vec3 p) {
    // One state runs through the three calls, so the clusters come from a single sequence begun by
    // the point. Comparing the raw vertex bytes makes any difference count.
    game::u64 state = flame_seed(p);
    std::vector<u8> bytes;
    for (int i = 0; i < 3; ++i) {
      const torvu::SurfaceData data = flame_cluster_surface(state);
      bytes.insert(bytes.end(), data.vertex_buffer.data.begin(), data.vertex_buffer.data.end());
      EXPECT_EQ(data.vertex_buffer.vertex_count, 80u);
      EXPECT_EQ(data.geometry_buffer.triangles.size(), 120u);
    }
    return bytes;
  };
  EXPECT_EQ(flames({1.0f, 2.0f, 3.0f}), flames({1.0f, 2.0f, 3.0f}));
  EXPECT_NE(flames({1.0f, 2.0f, 3.0f}), flames({1.0f, 2.0f, 3.5f}));
}

TEST(BombExplosion, ScorchShellFireballShockwaveAndTheDarkSmoke) {
  TickGame t(false);
  BoxScene s;
  s.box({0.0f, -0.5f, 0.0f}, {30.0f, 0.5f, 30.0f});
  s.update();
  std::vector<torvu::StaticVertex> vertices;
  std::vector<torvu::TriangleDefinition> triangles;
  make_double_shell_sphere(4, 4, 5, false, vertices, triangles, 1.0f);
  t.game.effects.blast_indicator_surface = Res<torvu::SurfaceData>::new_embedded(effect_surface_data(vertices, triangles));
  // Called directly, not through the pending list: the bomb's effects need only the effect state
  // and the graph, and they queue no grenade sound here.
  spawn_bomb_explosion_effects(t.game.effects, s.scene.graph, {1.0f, 0.0f, 2.0f});
  ASSERT_EQ(t.game.effects.char_patches.size(), 1u);
  ASSERT_EQ(t.game.effects.blast_indicators.size(), 1u);
  EXPECT_EQ(t.game.effects.blast_indicators[0].curve, BlastCurve::BombShockWave);
  EXPECT_EQ(s.scene.graph[t.game.effects.blast_indicators[0].node].base().name().as_str(), "BombBlastShell");
  ASSERT_EQ(t.game.effects.smoke_clouds.size(), 1u);
  const SmokeCloud& cloud = t.game.effects.smoke_clouds[0];
  // The order matters to the checks below: fireball, shockwave, then the core of the smoke. The
  // rotors are listed apart from these nodes.
  ASSERT_EQ(cloud.nodes.size(), 3u);
  EXPECT_EQ(s.scene.graph[cloud.nodes[0]].base().name().as_str(), "BombFireball");
  EXPECT_EQ(s.scene.graph[cloud.nodes[1]].base().name().as_str(), "BombShockwave");
  EXPECT_EQ(s.scene.graph[cloud.nodes[2]].base().name().as_str(), "SmokeCore");
  EXPECT_EQ(cloud.rotors.size(), 3u);
  EXPECT_EQ(cloud.fade_materials.size(), 2u);
  EXPECT_EQ(cloud.lifetime, 8.0f);
  EXPECT_EQ(cloud.final_scale, 2.5f);
  // The fade starts at 3 s of the cloud's 8, so the smoke stands at full strength before it thins.
  EXPECT_EQ(cloud.fade_alpha_start_age, 3.0f);
  EXPECT_EQ(cloud.overlay_tint, torvu::Color::from_rgba(18, 18, 18, 255));
  // 1 500 puffs: 500 in each rotor.
  const auto& rotor = *s.scene.graph.try_get_as<torvu::Mesh>(cloud.rotors[0].handle);
  EXPECT_EQ(rotor.surfaces.get()[0].data.get().data_ref()->vertex_buffer.vertex_count, 500u * 81u);
  // The fireball emits its 600 particles in the first update and no more.
  s.scene.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  const auto* fireball = s.scene.graph.try_get_as<torvu::ParticleSystem>(cloud.nodes[0]);
  ASSERT_NE(fireball, nullptr);
  const auto alive = [&] { return std::ranges::count_if(fireball->particles, [](const auto& p) { return p.alive; }); };
  EXPECT_EQ(alive(), 600);
  // A second update shows that the burst does not repeat: a system that went on emitting would
  // pass 600, and particles that died at once would leave fewer.
  s.scene.update(glm::vec2(1.0f), 1.0f / 60.0f, {});
  EXPECT_EQ(alive(), 600);
}

}  // namespace
}  // namespace varlen::client::fx_test
