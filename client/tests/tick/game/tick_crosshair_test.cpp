// The frame's crosshair state: which configuration applies, the two pulses, the movement-spread
// ring in pixels and the movement factor, and the flags for the crosshair drawing.
#include <cmath>

#include "client/app/game_tick_stages.hpp"
#include "client/ui/ui_host.hpp"
#include "game/tuning.hpp"
#include "game/weapon/spread.hpp"
#include "tick_support.hpp"

namespace varlen::client::tick_test {
namespace {

using game::Weapon;
using game::WeaponSlot;

// A square 1080-pixel screen at a 90° field of view: 90° vertically too, so a spread angle a
// shows as 540 · tan(a) pixels.
struct CrosshairGame : TickGame {
  CrosshairGame() : TickGame(false) {
    e.engine.user_interfaces.spawn(std::make_unique<UserInterfaceHost>(glm::vec2(1080.0f, 1080.0f)));
    game.local_view.current_h_fov = 90.0f;
    game::reset_tunables_to_defaults();
  }
  ~CrosshairGame() { game::reset_tunables_to_defaults(); }
  void hold(WeaponType type) {
    game::WeaponInventory& w = game.player.weapons;
    if (game::is_pistol_class(type)) {
      w.pistol = Weapon::full(type);
      w.switch_to_slot(WeaponSlot::Pistol);
    } else if (type == WeaponType::Knife) {
      w.switch_to_slot(WeaponSlot::Knife);
    } else {
      w.primary = Weapon::full(type);
      w.switch_to_slot(WeaponSlot::Primary);
    }
  }
  void run(glm::vec3 velocity = glm::vec3(0.0f), f32 dt = 1.0f / 192.0f) {
    game.player.state.velocity = game::WorldVec(velocity);
    auto context = e.context(dt);
    update_dynamic_crosshair(game, context);
  }
  // The angle the ring shows.
  f32 ring_angle() const {
    return std::atan(game.crosshair_view.crosshair_runtime.spread_ring_radius_px / 540.0f);
  }
};

TEST(Crosshair, RingRadiusAndMovementFactorByWeaponAndSpeed) {
  struct Case {
    WeaponType weapon;
    glm::vec3 velocity;
    bool dual;
    f32 angle, move_t;
  };
  const Case cases[] = {
      {WeaponType::Rifle, {0, 0, 0}, false, 0.0f, 0.0f},
      {WeaponType::Rifle, {10, 0, 0}, false, 0.11f, 1.0f},
      {WeaponType::Rifle, {0, 0, 14}, true, 0.165f, 1.0f},
      {WeaponType::Pistol, {6, 0, 8}, false, 0.09f, 1.0f},
      {WeaponType::Rifle, {6.65f, 0, 0}, false, 0.055f, std::sqrt(0.5f)},
      {WeaponType::Knife, {10, 0, 0}, false, 0.0f, 1.0f},
      {WeaponType::Sniper, {10, 0, 0}, false, 0.0f, 1.0f},
      {WeaponType::Shotgun, {10, 0, 0}, false, 0.0f, 1.0f},
      {WeaponType::Rifle, {0, -1, 0}, false, 0.0f, 0.0f},  // falling: moving, but no spread
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << game::weapon_type_name(c.weapon) << " " << c.velocity.x << ","
                                      << c.velocity.y << "," << c.velocity.z);
    CrosshairGame t;
    t.hold(c.weapon);
    if (c.dual) {
      t.game.player.weapons.offhand = Weapon::full(WeaponType::Pistol);
      t.game.player.weapons.offhand_held = true;
    }
    t.run(c.velocity);
    EXPECT_NEAR(t.ring_angle(), c.angle, 1e-5f);
    EXPECT_NEAR(t.game.crosshair_view.crosshair_runtime.move_t, c.move_t, 1e-5f);
    EXPECT_EQ(t.game.crosshair_view.crosshair_last_moving, glm::length(c.velocity) > 0.5f);
  }
  CrosshairGame t;
  t.hold(WeaponType::Rifle);
  t.run({10.0f, 0.0f, 0.0f});
  EXPECT_NEAR(t.game.crosshair_view.crosshair_runtime.spread_ring_radius_px, 59.6f, 0.05f);
  EXPECT_TRUE(t.game.crosshair_view.crosshair_visual_dirty);
}

// The spread tunables may be set to anything within their bounds on a hosted server: a ceiling
// at the floor or below it is a step, and the ring shows the angle the server's shot spreads by.
TEST(Crosshair, SpreadTunablesWithTheCeilingNotAboveTheFloor) {
  struct Case {
    f32 floor, ceil, speed, angle;
  };
  const Case cases[] = {{0, 0, 0, 0.0f}, {0, 0, 2, 0.11f}, {10, 3, 5, 0.0f}, {10, 3, 12, 0.11f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.floor << "/" << c.ceil << " at " << c.speed);
    CrosshairGame t;
    game::client_apply("weapon_movement_spread_floor", c.floor);
    game::client_apply("weapon_movement_spread_ceil", c.ceil);
    t.hold(WeaponType::Rifle);
    t.run({c.speed, 0.0f, 0.0f});
    const CrosshairRuntime& rt = t.game.crosshair_view.crosshair_runtime;
    ASSERT_TRUE(std::isfinite(rt.spread_ring_radius_px));
    ASSERT_TRUE(std::isfinite(rt.move_t));
    EXPECT_NEAR(t.ring_angle(), c.angle, 1e-5f);
    EXPECT_NEAR(t.ring_angle(), game::movement_spread_radians(WeaponType::Rifle, c.speed), 1e-5f);
    EXPECT_EQ(rt.move_t, c.angle > 0.0f ? 1.0f : 0.0f);
  }
}

TEST(Crosshair, PulsesDecayAndRedraw) {
  CrosshairGame t;
  t.game.settings.crosshair.default_.dynamic = DynamicMode::ExpandOnFire;
  t.game.settings.crosshair.default_.expand_decay = 0.2f;
  t.game.crosshair_view.crosshair_runtime.fire_pulse = 1.0f;
  int updates = 0;
  while (t.game.crosshair_view.crosshair_runtime.fire_pulse > 0.0f && updates < 100) {
    t.game.crosshair_view.crosshair_visual_dirty = false;
    t.run();
    ++updates;
    if (t.game.crosshair_view.crosshair_runtime.fire_pulse > 0.005f) {
      EXPECT_TRUE(t.game.crosshair_view.crosshair_visual_dirty) << updates;
    }
  }
  EXPECT_EQ(updates, 39);

  // Moving holds the move pulse at 1 under ExpandOnMove; a Static crosshair never pulses.
  t.game.settings.crosshair.default_.dynamic = DynamicMode::ExpandOnMove;
  t.run({2.0f, 0.0f, 0.0f});
  EXPECT_FLOAT_EQ(t.game.crosshair_view.crosshair_runtime.move_pulse, 1.0f - (1.0f / 192.0f) / 0.2f);
  t.game.settings.crosshair.default_.dynamic = DynamicMode::Static;
  t.game.crosshair_view.crosshair_runtime = {};
  t.game.crosshair_view.crosshair_visual_dirty = false;
  t.run({2.0f, 0.0f, 0.0f});
  EXPECT_EQ(t.game.crosshair_view.crosshair_runtime.move_pulse, 0.0f);
  EXPECT_FALSE(t.game.crosshair_view.crosshair_visual_dirty);

  // A decay of 0 counts as 0.05 s; a NaN pulse falls to 0.
  t.game.settings.crosshair.default_.expand_decay = 0.0f;
  t.game.crosshair_view.crosshair_runtime.fire_pulse = std::nanf("");
  t.run({}, 0.01f);
  EXPECT_EQ(t.game.crosshair_view.crosshair_runtime.fire_pulse, 0.0f);
}

TEST(Crosshair, OneRebuildPerWeaponChangeAndTheEditorsSlot) {
  CrosshairGame t;
  CrosshairLoadout& set = t.game.settings.crosshair;
  set.default_.dynamic = DynamicMode::ExpandAll;
  set.rifle = set.default_;
  set.rifle->dynamic = DynamicMode::Static;
  t.hold(WeaponType::Rifle);
  t.run();
  EXPECT_TRUE(t.game.crosshair_view.crosshair_pending_rebuild);
  t.game.crosshair_view.crosshair_pending_rebuild = false;
  t.hold(WeaponType::Pistol);
  t.run();
  EXPECT_TRUE(t.game.crosshair_view.crosshair_pending_rebuild);
  EXPECT_EQ(t.game.crosshair_view.crosshair_last_weapon, WeaponType::Pistol);
  t.game.crosshair_view.crosshair_pending_rebuild = false;
  t.run({3.0f, 0.0f, 0.0f});
  EXPECT_FALSE(t.game.crosshair_view.crosshair_pending_rebuild);
  // No pistol override: the default crosshair, which expands on moving.
  EXPECT_EQ(t.game.crosshair_view.crosshair_runtime.move_pulse, 1.0f - (1.0f / 192.0f) / 0.25f);

  // The editor shows its slot whatever is in hand; an absent sniper override is the default.
  t.hold(WeaponType::Rifle);
  t.game.game_state = GameState::CrosshairEditor;
  t.game.menu.crosshair_editor_slot = CrosshairSlot::Sniper;
  t.game.crosshair_view.crosshair_runtime = {};
  t.run({3.0f, 0.0f, 0.0f});
  EXPECT_GT(t.game.crosshair_view.crosshair_runtime.move_pulse, 0.9f);
  EXPECT_FALSE(t.game.crosshair_view.crosshair_pending_rebuild);
  EXPECT_EQ(t.game.crosshair_view.crosshair_last_weapon, WeaponType::Pistol) << "left alone in the editor";
  t.game.menu.crosshair_editor_slot = CrosshairSlot::Rifle;
  t.game.crosshair_view.crosshair_runtime = {};
  t.run({3.0f, 0.0f, 0.0f});
  EXPECT_EQ(t.game.crosshair_view.crosshair_runtime.move_pulse, 0.0f);

  // An inventory whose selected slot the server emptied: the default crosshair and no ring.
  t.game.game_state = GameState::Playing;
  t.game.player.weapons.primary.reset();
  t.run({10.0f, 0.0f, 0.0f});
  EXPECT_EQ(t.game.crosshair_view.crosshair_last_weapon, std::nullopt);
  EXPECT_EQ(t.game.crosshair_view.crosshair_runtime.spread_ring_radius_px, 0.0f);
}

}  // namespace
}  // namespace varlen::client::tick_test
