// The tick's actions: key edges of test clients, slots, buying, the buy menu, zoom; grenade cooks
// and throws; planting and defusing on a generated map; and the frame's crosshair state.
#include <cmath>
#include <numbers>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "client/app/game_tick_stages.hpp"
#include "client/scenario/test_input.hpp"
#include "client/ui/ui_host.hpp"
#include "game/tuning.hpp"
#include "game/weapon/spread.hpp"
#include "input_support.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::client::tick_test {
namespace {

namespace CM = proto::client_messages;
using game::Weapon;
using game::WeaponSlot;

// ---- Key edges, slots, buying and zoom ----

struct EdgeGame : TickGame {
  EdgeGame() { game.harness.test_player.emplace(); }
  // The stage on each input in turn, one tick each.
  void edges(std::initializer_list<game::PlayerInput> inputs) {
    for (game::PlayerInput in : inputs) tick_key_edges(game, in);
  }
};

game::PlayerInput with(std::function<void(game::PlayerInput&)> set) {
  game::PlayerInput in;
  set(in);
  return in;
}

TEST(TickKeyEdges, ATestClientsUseKeyPicksUpUnlessAChordClickDid) {
  const game::PlayerInput use = with([](auto& in) { in.use_key = true; });
  const game::PlayerInput use_fire = with([](auto& in) { in.use_key = in.fire = true; });
  EdgeGame t;
  t.game.ground.pickup_target = 5;
  t.edges({use, use_fire, use_fire, {}});
  EXPECT_EQ(received(t), (std::vector<Sent>{reliable(CM::PickupWeapon{5, 1})}));
  t.edges({use, {}});
  EXPECT_EQ(received(t), (std::vector<Sent>{reliable(CM::PickupWeapon{5, 0})}));

  // An interactive client acted when the keys arrived: the tick only records them.
  t.game.harness.test_player.reset();
  t.game.controls.offhand_modifier_held = true;
  t.edges({use, {}});
  EXPECT_TRUE(received(t).empty());
  EXPECT_TRUE(t.game.player.weapons.offhand_held);
}

TEST(TickKeyEdges, SlotsBuyingTheBuyMenuAndZoom) {
  EdgeGame t;
  Game& g = t.game;
  g.player = PlayerController::local(800);
  g.player.weapons.give_bomb();
  const auto slot = [](u8 n) { return with([n](auto& in) { in.weapon_slot = n; }); };

  t.edges({slot(4)});
  EXPECT_EQ(g.player.weapons.current_slot, WeaponSlot::Bomb);
  EXPECT_TRUE(t.log.contains("[TEST] Switching to slot 4, utility contents: [Bomb], has_bomb: true"));
  EXPECT_TRUE(t.log.contains("[TEST] After switch, current weapon: Bomb"));
  t.edges({slot(9)});
  EXPECT_EQ(g.player.weapons.current_slot, WeaponSlot::Bomb);
  g.held_grenades.cooking_grenade = CookingGrenade{};
  t.edges({slot(2)});
  EXPECT_EQ(g.player.weapons.current_slot, WeaponSlot::Bomb);
  EXPECT_TRUE(t.log.contains("[TEST] Switch to slot 2 ignored: grenade cook in progress"));
  g.held_grenades.cooking_grenade.reset();

  // A held request buys once; let go and asked again, it buys again. Refunds likewise.
  const game::PlayerInput buy = with([](auto& in) { in.buy_weapon = 5; });
  const game::PlayerInput refund = with([](auto& in) { in.refund_weapon = 5; });
  const game::PlayerInput load = with([](auto& in) { in.load_offhand = 7; });
  g.config.test_scenario = "buy_weapons";
  g.local_inventory.my_refundable_slots = {5};
  t.edges({buy, buy, buy, {}, buy, refund, refund, load, load});
  EXPECT_EQ(received(t),
            (std::vector<Sent>{reliable(CM::BuyWeapon{5, false}), reliable(CM::BuyWeapon{5, false}),
                               unreliable(CM::RefundWeapon{5}), reliable(CM::LoadOffhand{7})}));

  // The buy menu in Playing opens for a scenario only; an interactive client buys only with it open.
  const game::PlayerInput toggle = with([](auto& in) { in.toggle_buy_menu = true; });
  g.match.game_phase = GamePhase::Playing;
  t.edges({toggle, {}});
  EXPECT_TRUE(g.controls.buy_menu_open);
  g.config.test_scenario.reset();
  t.edges({toggle, {}});
  EXPECT_TRUE(g.controls.buy_menu_open);
  EXPECT_TRUE(t.log.contains("[TEST] Cannot toggle buy menu - game phase: Playing"));
  g.controls.buy_menu_open = false;
  t.edges({buy});
  EXPECT_TRUE(t.log.contains("[TEST] Cannot buy - buy menu not open"));

  // Zoom with a rifle does nothing; with a sniper rifle it toggles and tells the others.
  const game::PlayerInput zoom = with([](auto& in) { in.zoom = true; });
  g.player.weapons.primary = Weapon::full(WeaponType::Rifle);
  g.player.weapons.switch_to_slot(WeaponSlot::Primary);
  t.edges({zoom, {}});
  EXPECT_FALSE(g.local_view.is_zoomed);
  EXPECT_TRUE(received(t).empty());
  g.player.weapons.primary = Weapon::full(WeaponType::Sniper);
  t.edges({zoom, zoom, {}});
  EXPECT_TRUE(g.local_view.is_zoomed);
  EXPECT_EQ(received(t), (std::vector<Sent>{unreliable(CM::PlayerSound{proto::PlayerSoundType::Zoom})}));
  ASSERT_FALSE(g.harness.test_player->events.empty());
  EXPECT_EQ(g.harness.test_player->events.back(), TestEvent(ZoomChanged{true}));
}

// ---- Grenades ----

struct CookGame : TickGame {
  CookGame() {
    game.connection.my_player_id = kMe;
    game.player.state.position = game::WorldPos(2.0f, 0.0f, 3.0f);
  }
  void cook(WeaponType type) {
    game.player.weapons.utility.push_back(Weapon::full(type));
    game.held_grenades.cooking_grenade = CookingGrenade{0.0f, type, false, false};
  }
  // Ticks with `in` until the cook ends or `limit` ticks ran; how many ran.
  int hold(const game::PlayerInput& in, int limit) {
    int n = 0;
    while (game.held_grenades.cooking_grenade && n < limit) {
      game::PlayerInput copy = in;
      tick_grenades(game, copy);
      ++n;
    }
    return n;
  }
  const CM::ThrowGrenade* last_throw(const std::vector<Sent>& sent) {
    const CM::ThrowGrenade* found = nullptr;
    for (const Sent& s : sent)
      if (const auto* t = std::get_if<CM::ThrowGrenade>(&s.message.value)) found = t;
    return found;
  }
};

TEST(TickGrenades, CookOffsReleasesAndStrengths) {
  const game::PlayerInput fire = with([](auto& in) { in.fire = true; });
  const game::PlayerInput both = with([](auto& in) { in.fire = in.secondary_fire = true; });
  const game::PlayerInput secondary = with([](auto& in) { in.secondary_fire = true; });
  {
    // A flashbang held with fire goes off at the feet when its 1.5 s fuse ends: tick 288 in steps
    // of 1/192 s in single precision.
    CookGame t;
    t.cook(WeaponType::Flashbang);
    EXPECT_EQ(t.hold(fire, 1000), 288);
    ASSERT_EQ(t.game.grenade.grenades.size(), 1u);
    EXPECT_EQ(t.game.grenade.grenades[0].physics.fuse_timer, 0.0f);
    EXPECT_NEAR(t.game.grenade.grenades[0].physics.position.y, 0.0f, 1e-4f);
    const auto sent = received(t);
    ASSERT_NE(t.last_throw(sent), nullptr);
    EXPECT_EQ(*t.last_throw(sent), (CM::ThrowGrenade{7, 0.0f, 0, 0}));
    EXPECT_TRUE(t.log.contains("Flashbang cooked off in hand!"));
    EXPECT_TRUE(t.game.player.weapons.utility.empty());
    EXPECT_TRUE(t.game.tick_sounds.delayed_2d.empty()) << "a cook-off is no throw";
  }
  {
    // A HE grenade let go after 3.4 s flies with what is left of 3.5 s, from the eye; the rifle
    // comes up again.
    CookGame t;
    t.game.player.weapons.primary = Weapon::full(WeaponType::Rifle);
    t.cook(WeaponType::HE);
    t.game.player.weapons.switch_to_slot(WeaponSlot::HE);
    EXPECT_EQ(t.hold(fire, 652), 652);
    EXPECT_EQ(t.hold({}, 1), 1);
    f32 elapsed = 0.0f;
    for (int i = 0; i < 653; ++i) elapsed += game::kTickSeconds;
    ASSERT_EQ(t.game.grenade.grenades.size(), 1u);
    EXPECT_EQ(t.game.grenade.grenades[0].physics.fuse_timer, 3.5f - elapsed);
    EXPECT_NEAR(t.game.grenade.grenades[0].physics.fuse_timer, 0.1f, 0.002f);
    EXPECT_NEAR(t.game.grenade.grenades[0].physics.position.y, 1.7f, 1e-4f);
    const auto sent = received(t);
    EXPECT_EQ(t.last_throw(sent)->strength, 1.0f);
    EXPECT_EQ(sent.front(), unreliable(CM::PlayerSound{proto::PlayerSoundType::GrenadeThrow}));
    ASSERT_EQ(t.game.tick_sounds.delayed_2d.size(), 1u);
    EXPECT_EQ(std::get<1>(t.game.tick_sounds.delayed_2d[0]), "data/sounds/grenades/throw.ogg");
    EXPECT_EQ(t.game.player.weapons.current_slot, WeaponSlot::Primary);
  }
  {
    // Right then both: medium. Only a knife left: the knife comes up.
    CookGame t;
    t.cook(WeaponType::Smoke);
    t.game.player.weapons.switch_to_slot(WeaponSlot::Smoke);
    t.hold(secondary, 10);
    t.hold(both, 10);
    t.hold({}, 1);
    const auto sent = received(t);
    EXPECT_FLOAT_EQ(t.last_throw(sent)->strength, 0.72f);
    EXPECT_EQ(t.game.player.weapons.current_slot, WeaponSlot::Knife);
  }
  {
    CookGame t;
    t.cook(WeaponType::Molotov);
    t.hold(secondary, 10);
    t.hold({}, 1);
    EXPECT_FLOAT_EQ(t.last_throw(received(t))->strength, 0.54f);
  }
  {
    // Death drops the cook without a throw.
    CookGame t;
    t.cook(WeaponType::HE);
    t.hold(fire, 10);
    t.game.player.state.is_alive = false;
    EXPECT_EQ(t.hold(fire, 10), 1);
    EXPECT_TRUE(t.game.grenade.grenades.empty());
    EXPECT_TRUE(received(t).empty());
  }
  {
    // The bomb's wind-up ends in a throw when both buttons are up.
    CookGame t;
    t.game.held_grenades.cooking_grenade = CookingGrenade{0.0f, WeaponType::Bomb, false, false};
    t.hold(fire, 5);
    t.hold({}, 1);
    EXPECT_FALSE(t.game.held_grenades.cooking_grenade);
    std::vector<Sent> throws(5, unreliable(CM::ThrowBomb{}));
    throws.push_back(unreliable(CM::PlayerSound{proto::PlayerSoundType::GrenadeThrow}));
    EXPECT_EQ(received(t), throws);
  }
}

TEST(TickGrenades, TheOffHandCooksWithItsModifierAndLobs) {
  const game::PlayerInput fire = with([](auto& in) { in.fire = true; });
  CookGame t;
  game::WeaponInventory& w = t.game.player.weapons;
  w.offhand = Weapon::full(WeaponType::Flashbang);
  struct Blocked {
    std::string_view name;
    std::function<void(Game&)> set;
    std::function<void(Game&)> undo;
  };
  const Blocked blocked[] = {
      {"modifier up", [](Game& g) { g.player.weapons.offhand_held = false; },
       [](Game& g) { g.player.weapons.offhand_held = true; }},
      {"drop held", [](Game& g) { g.controls.input.drop_key = true; },
       [](Game& g) { g.controls.input.drop_key = false; }},
      {"dual reload pending", [](Game& g) { g.controls.reload_chord = false; },
       [](Game& g) { g.controls.reload_chord.reset(); }},
      {"dead", [](Game& g) { g.player.state.is_alive = false; },
       [](Game& g) { g.player.state.is_alive = true; }},
  };
  w.offhand_held = true;
  for (const Blocked& b : blocked) {
    b.set(t.game);
    game::PlayerInput in = fire;
    tick_grenades(t.game, in);
    EXPECT_FALSE(t.game.held_grenades.offhand_cook) << b.name;
    b.undo(t.game);
  }
  game::PlayerInput in = fire;
  tick_grenades(t.game, in);
  ASSERT_TRUE(t.game.held_grenades.offhand_cook);
  EXPECT_EQ(*t.game.held_grenades.offhand_cook, (CookingGrenade{0.0f, WeaponType::Flashbang, true, false}));
  EXPECT_TRUE(t.log.contains("Started OFFHAND cook of Flashbang (kamikaze grip)"));
  for (int i = 0; i < 20; ++i) tick_grenades(t.game, in);
  game::PlayerInput up;
  tick_grenades(t.game, up);
  EXPECT_FALSE(t.game.held_grenades.offhand_cook);
  EXPECT_FALSE(w.offhand);
  const auto sent = received(t);
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], unreliable(CM::PlayerSound{proto::PlayerSoundType::PinPull}));
  EXPECT_EQ(sent[1], unreliable(CM::StartCookGrenade{7}));
  EXPECT_EQ(sent[2], unreliable(CM::PlayerSound{proto::PlayerSoundType::GrenadeThrow}));
  const auto* lob = std::get_if<CM::ThrowGrenade>(&sent[3].message.value);
  ASSERT_NE(lob, nullptr);
  EXPECT_FLOAT_EQ(lob->strength, 0.54f);
  EXPECT_EQ(lob->hand, 1);
  EXPECT_EQ(t.game.tick_sounds.delayed_2d.size(), 2u);
}

// ---- Planting and defusing on test_deterministic ----

struct BombGame : TickGame {
  BombGame() {
    load_map(kDeterministic);
    update(0ns);
    (void)received(*this);
  }
  const glm::vec3 site{27.5f, 0.0f, -15.0f};  // on the blue site A's marker
  usize count(const std::vector<Sent>& sent, const proto::ClientMessage& m) {
    return static_cast<usize>(std::ranges::count(sent, unreliable(m)));
  }
  usize lines(std::string_view text) {
    usize n = 0;
    for (const auto& line : log.lines()) n += line.message == text;
    return n;
  }
};

TEST(TickBomb, PlantingAtTheAttackSiteLocksThePlayerUntilFireIsReleased) {
  BombGame t;
  Game& g = t.game;
  g.player.state.position = game::WorldPos(t.site);
  g.player.weapons.give_bomb();
  g.player.weapons.switch_to_slot(WeaponSlot::Bomb);
  g.controls.input.fire = true;
  g.controls.input.forward = g.controls.input.jump = true;
  t.ticks(40);
  auto sent = received(t);
  EXPECT_EQ(t.count(sent, CM::StartPlant{}), 40u);
  EXPECT_EQ(t.lines("Started planting bomb"), 1u);
  EXPECT_TRUE(g.bomb_acts.is_planting);
  // Stopped and crouched before the server said anything.
  const glm::vec3 p = g.player.state.position.vec();
  EXPECT_NEAR(p.x, t.site.x, 1e-4f);
  EXPECT_NEAR(p.z, t.site.z, 1e-4f);
  EXPECT_TRUE(g.player.state.is_crouching);
  EXPECT_GT(g.player.state.crouch_progress, 0.0f);

  // Out of the site with fire still held: no request either way until fire is let go.
  g.player.state.position = game::WorldPos(-20.0f, 0.0f, -15.0f);
  t.ticks(3);
  sent = received(t);
  EXPECT_EQ(t.count(sent, CM::StartPlant{}), 0u);
  EXPECT_EQ(t.count(sent, CM::CancelPlant{}), 0u);
  g.controls.input.fire = false;
  t.ticks(3);
  sent = received(t);
  EXPECT_EQ(t.count(sent, CM::CancelPlant{}), 1u);
  EXPECT_EQ(t.lines("Stopped planting bomb (fire released)"), 1u);
  EXPECT_FALSE(g.bomb_acts.is_planting);

  // With the knife in hand fire plants nothing and the player walks on.
  g.player.state.position = game::WorldPos(t.site);
  g.player.weapons.switch_to_slot(WeaponSlot::Knife);
  g.controls.input.fire = true;
  t.ticks(60);
  EXPECT_EQ(t.count(received(t), CM::StartPlant{}), 0u);
  EXPECT_GT(glm::length(g.player.state.position.vec() - t.site), 0.1f);
}

TEST(TickBomb, DefusingFacingTheBombFromNearby) {
  BombGame t;
  Game& g = t.game;
  const glm::vec3 bomb{-20.0f, 0.0f, -13.6f};
  g.bomb.bomb_state.planted = true;
  g.bomb.bomb_state.planted_by_team = game::Team::Blue;
  g.bomb.bomb_state.position = bomb;
  g.player.state.position = game::WorldPos(-20.0f, 0.0f, -15.0f);
  g.player.state.yaw = 0.0f;  // facing +z, towards the bomb 1.4 m away
  g.controls.input.fire = true;
  t.ticks(4);
  auto sent = received(t);
  EXPECT_EQ(t.count(sent, CM::StartDefuse{}), 4u);
  EXPECT_EQ(t.lines("Started defusing bomb"), 1u);
  EXPECT_NEAR(g.player.state.position.z, -15.0f, 1e-4f);

  g.player.state.yaw = std::numbers::pi_v<f32>;  // the back to it
  t.ticks(3);
  sent = received(t);
  EXPECT_EQ(t.count(sent, CM::StartDefuse{}), 0u);
  EXPECT_EQ(t.count(sent, CM::CancelDefuse{}), 1u);
  EXPECT_FALSE(g.bomb_acts.is_defusing);

  // Standing over it any view will do.
  g.player.state.position = game::WorldPos(bomb);
  t.ticks(2);
  EXPECT_EQ(t.count(received(t), CM::StartDefuse{}), 2u);

  // Their own team's bomb is not for defusing.
  g.bomb.bomb_state.planted_by_team = game::Team::Red;
  t.ticks(2);
  sent = received(t);
  EXPECT_EQ(t.count(sent, CM::StartDefuse{}), 0u);
  EXPECT_EQ(t.count(sent, CM::CancelDefuse{}), 1u);
}

// ---- Scene rays with materials, on the yard ----

TEST(SceneRays, MaterialsOfHitsAndOfTheWallsABulletCrosses) {
  TickGame t(false);
  t.load_map(kYard);
  const Game& g = t.game;
  const torvu::Graph& graph = t.e.engine.scenes.pool.borrow_mut(g.scene).graph;

  // The rim above the north wall is the invisible collider: a hit without material.
  const auto rim =
      g.perform_scene_raycast_with_material(graph, {0.0f, 13.0f, 20.0f}, {0.0f, 0.0f, 1.0f}, 50.0f);
  ASSERT_TRUE(rim);
  EXPECT_NEAR(rim->distance, 12.0f, 1e-3f);
  EXPECT_EQ(rim->material, std::nullopt);
  EXPECT_NEAR(rim->normal.z, -1.0f, 1e-4f);
  const auto floor =
      g.perform_scene_raycast_with_material(graph, {-20.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 5.0f);
  ASSERT_TRUE(floor);
  EXPECT_EQ(floor->material, game::SurfaceMaterial::Concrete);
  EXPECT_FALSE(
      g.perform_scene_raycast_with_material(graph, {-20.0f, 1.0f, 0.0f}, {0.0f, -0.009f, 0.0f}, 5.0f));

  // From inside mid south-west through the drywall, then the brick wall, to the outer south wall.
  const glm::vec3 origin{1.5f, 2.0f, -3.0f};
  const glm::vec3 dir = glm::normalize(glm::vec3(-1.0f, 0.0f, -1.0f));
  const f32 factor = game::penetration_factor(WeaponType::Rifle);
  const SceneWallbangWalk walk =
      g.perform_scene_raycast_walking_wallbangs(graph, origin, dir, 100.0f, factor);
  ASSERT_EQ(walk.crossed.size(), 2u);
  EXPECT_EQ(walk.crossed[0].second, game::SurfaceMaterial::Tile);
  EXPECT_EQ(walk.crossed[1].second, game::SurfaceMaterial::Concrete);
  ASSERT_TRUE(walk.stop);
  EXPECT_EQ(walk.stop->material, game::SurfaceMaterial::Concrete);
  EXPECT_NEAR(walk.stop->distance, 29.0f * std::sqrt(2.0f), 0.01f);
  // The walker's own figures, unchanged.
  const game::WallbangResult bare =
      game::raycast_scene_walk_wallbangs(graph, origin, dir, g.map_scene.wallbang_softness, 100.0f, factor);
  EXPECT_EQ(walk.crossed[0].first.distance, bare.entries[0].distance);
  EXPECT_EQ(walk.crossed[1].first.retention, bare.entries[1].retention);
  EXPECT_NEAR(walk.remaining, 0.75f * factor * 0.3f * factor, 1e-6f);

  // A collider without a material is the map loader's fault and stops the program.
  const auto bare_floor =
      game::raycast_scene_and_get_hit_details(graph, {-20.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 5.0f);
  ASSERT_TRUE(bare_floor);
  t.game.map_scene.surface_colliders.erase(bare_floor->collider);
  EXPECT_PANIC(
      (void)g.perform_scene_raycast_with_material(graph, {-20.0f, 1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 5.0f),
      fmt::format("raycast hit collider {} that is neither in surface_colliders nor the invisible collider "
                  "— scene_loader bug",
                  bare_floor->collider));
}

}  // namespace
}  // namespace varlen::client::tick_test
