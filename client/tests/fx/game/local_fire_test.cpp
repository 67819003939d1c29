// The local player's trigger pull: its gates and latches, dry fire, the knife, dual wielding,
// grenade and bomb wind-ups, the spread the server recomputes, the traced effects, and the shot
// request; on a client whose server is a loopback test socket.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "client/scenario/test_input.hpp"
#include "fx/game/fx_game_support.hpp"
#include "game/tuning.hpp"
#include "game/weapon/spread.hpp"

namespace varlen::client::fx_test {
namespace {

using proto::PlayerSoundType;

// A client standing at the origin with default tunables. The frame count is wider than 32 bits on
// purpose: shot seeds come from its low half, 0x56789ABC, which the tests below expect.
struct Fire {
  TickGame t;
  Fire() {
    game::reset_tunables_to_defaults();
    stand_at_origin(t.game);
    t.game.frame_stats.frame_count = 0x1234'5678'9ABCull;
  }
  // Tunables outlive the fixture, so a test that changes one must not leave it to the next test.
  ~Fire() { game::reset_tunables_to_defaults(); }
  // One call with this tick's buttons, as the tick makes it.
  void pull(u8 hand, bool fire, bool secondary, const torvu::Scene* scene = nullptr) {
    t.game.controls.input.fire = fire;
    t.game.controls.input.secondary_fire = secondary;
    // Without a scene there is nothing to hit, and tracers run to the weapon's full range; the
    // spread test relies on this.
    t.game.attempt_weapon_fire(scene, hand);
  }
  Game& g() { return t.game; }
};

TEST(LocalFire, SemiAutomaticWeaponsLatchUntilReleaseAndAutomaticOnesFireAtTheirRate) {
  // A second of the button held: the pistol fires once, automatic weapons at a steady interval
  // no shorter than their rate allows and at most a tick of timer order longer.
  for (const WeaponType weapon : {WeaponType::Pistol, WeaponType::Rifle, WeaponType::SMG}) {
    SCOPED_TRACE(game::weapon_type_name(weapon));
    TickGame t;
    t.game.prediction.last_physics_time = *t.clock.now;
    hold(t.game, weapon);
    t.game.controls.input.fire = true;
    t.ticks(192);
    std::vector<int> shot_ticks;
    int tick = 0;
    // One batch a tick, its newest frame last.
    for (const auto& batch : t.batches()) {
      // Reading just the newest frame counts a shot once, even if a later batch carries its frame
      // again.
      if (!batch.frames.empty() && batch.frames.back().shot) {
        EXPECT_EQ(batch.frames.back().shot->weapon_id, game::weapon_index(weapon));
        shot_ticks.push_back(tick);
      }
      ++tick;
    }
    const game::WeaponDef& def = game::weapon_def(weapon);
    // The button stays down for the whole run, so a semi-automatic ends with its latch still set.
    EXPECT_EQ(t.game.controls.fire_release_required, !def.is_automatic);
    if (!def.is_automatic) {
      EXPECT_EQ(shot_ticks.size(), 1u);
      continue;
    }
    ASSERT_GE(shot_ticks.size(), 9u);
    // At 10 shots a second, for example, the interval is 0.1 s or 19.2 ticks. The first tick that
    // can fire is the 20th, a gap of about 0.104 s, and the bounds below accept 20 or 21 ticks.
    const f32 interval = 1.0f / def.fire_rate;
    for (usize i = 1; i < shot_ticks.size(); ++i) {
      const f32 gap = f32(shot_ticks[i] - shot_ticks[i - 1]) * kTickSeconds;
      EXPECT_GE(gap, interval - 1e-5f);
      EXPECT_LE(gap, interval + 2.0f * kTickSeconds);
      // Each gap must also equal the first one, so a rate that alternates between two allowed gaps
      // fails.
      EXPECT_EQ(shot_ticks[i] - shot_ticks[i - 1], shot_ticks[1] - shot_ticks[0]);
    }
  }
}

TEST(LocalFire, AnEmptyMagazineClicksOnceForSemiAutomaticsAndEveryQuarterSecondForAutomatics) {
  // Four clicks fit in the second: at ticks 0, 48, 96 and 144 for a quarter-second cooldown. If
  // rounding delays each click by one tick, the last lands on 147 and the count is still four.
  for (const auto& [weapon, clicks] : {std::pair{WeaponType::Pistol, 1}, std::pair{WeaponType::SMG, 4}}) {
    SCOPED_TRACE(game::weapon_type_name(weapon));
    Fire f;
    hold(f.g(), weapon).ammo = 0;
    int heard = 0;
    // A second held, the sound pass counting the click's cooldown down between ticks.
    for (int tick = 0; tick < 192; ++tick) {
      f.pull(0, true, false);
      // Taking the sound out as it is read stands in for the sound pass; left in place, one click
      // would be counted again on each later tick.
      if (std::exchange(f.g().fx_sounds.pending_dryfire_sound, std::nullopt)) ++heard;
      if (f.g().shot_requests.dryfire_cooldown > 0.0f) f.g().shot_requests.dryfire_cooldown -= 1.0f / 192.0f;
    }
    EXPECT_EQ(heard, clicks);
    // The pistol clicks once because its click sets the release latch. The SMG sets none, so only
    // the cooldown spaces its clicks.
    EXPECT_EQ(f.g().controls.fire_release_required, weapon == WeaponType::Pistol);
    const auto sounds = player_sounds(f.t.sent());
    EXPECT_EQ(sounds, std::vector<PlayerSoundType>(clicks, PlayerSoundType::DryFire));
    EXPECT_FALSE(f.g().shot_requests.pending_shot);
  }
}

TEST(LocalFire, AReloadingOrDrawingWeaponNeitherFiresNorClicks) {
  for (int variant = 0; variant < 3; ++variant) {
    Fire f;
    game::Weapon& rifle = hold(f.g(), WeaponType::Rifle);
    if (variant == 0) rifle.is_reloading = true;
    if (variant == 1) rifle.switch_cooldown = 0.2f;
    // Reloading with an empty magazine checks the order of the gates: the reload has to be seen
    // before the empty magazine, or this pull would click.
    if (variant == 2) {
      rifle.is_reloading = true;
      rifle.ammo = 0;
    }
    f.pull(0, true, false);
    EXPECT_FALSE(f.g().shot_requests.pending_shot) << variant;
    EXPECT_FALSE(f.g().fx_sounds.pending_dryfire_sound) << variant;
    EXPECT_TRUE(f.t.sent().empty()) << variant;
  }
}

TEST(LocalFire, TheKnifeStabsWithoutAmmunitionNeverClicksAndMarksTheWallItHits) {
  Fire f;
  BoxScene scene;
  // The near face stands at z = 1.5 - 0.1 = 1.4, level with the standing eye at 1.7, so the stab
  // meets it head on and the hit is expected at z = 1.4.
  const NodeHandle wall = scene.box({0.0f, 1.7f, 1.5f}, {1.0f, 1.0f, 0.1f});
  scene.update();
  f.g().map_scene.surface_colliders[wall] = game::SurfaceMaterial::Wood;
  hold(f.g(), WeaponType::Knife).ammo = 0;
  f.pull(0, true, false, &scene.scene);
  // The magazine was set to 0 above, so a pending shot here shows that the knife skips the
  // ammunition check.
  ASSERT_TRUE(f.g().shot_requests.pending_shot);
  EXPECT_EQ(f.g().shot_requests.pending_shot->weapon_id, 0);
  EXPECT_TRUE(f.g().arms.viewmodel.slash_active);
  EXPECT_EQ(f.g().fx_sounds.pending_weapon_sound->first, "data/sounds/weapons/knife_slash1.ogg");
  ASSERT_EQ(f.g().fx_sounds.pending_knife_wall_hits.size(), 1u);
  EXPECT_NEAR(f.g().fx_sounds.pending_knife_wall_hits[0].z, 1.4f, 1e-3f);
  EXPECT_TRUE(f.g().effects.pending_tracers.empty());
  EXPECT_FALSE(f.g().effects.pending_muzzle_flash);
  EXPECT_TRUE(f.g().effects.pending_shells.empty());
  EXPECT_EQ(player_sounds(f.t.sent()), std::vector<PlayerSoundType>{PlayerSoundType::KnifeSwing});
  EXPECT_TRUE(f.g().controls.fire_release_required);
  // Cooldown and latch are both cleared so that the second stab really happens; otherwise the
  // missing click would prove nothing.
  f.g().player.weapons.knife.fire_cooldown = 0.0f;
  f.g().controls.fire_release_required = false;
  f.pull(0, true, false, &scene.scene);
  EXPECT_FALSE(f.g().fx_sounds.pending_dryfire_sound) << "the knife never clicks";
  EXPECT_EQ(f.g().fx_sounds.pending_knife_wall_hits.size(), 2u);
}

// The fallback muzzle of a weapon without marker is reported once per switch, not per attack.
TEST(LocalFire, AMissingMuzzleMarkerIsReportedOncePerSwitch) {
  Fire f;
  hold(f.g(), WeaponType::Knife);
  const auto warnings = [&] { return f.t.log.messages(Level::Warn, "client::game_combat").size(); };
  for (int i = 0; i < 3; ++i) {
    // Each pass must be a real attack. If the cooldown or the latch refused the later ones, a
    // single warning would not show that repeats are suppressed.
    f.g().player.weapons.knife.fire_cooldown = 0.0f;
    f.g().controls.fire_release_required = false;
    f.pull(0, true, false);
  }
  EXPECT_EQ(warnings(), 1u);
  EXPECT_EQ(f.t.log.messages(Level::Warn, "client::game_combat").at(0),
            "No muzzle marker on Knife viewmodel; falling back to eye-relative offset. Add a node named `muzzle` (or "
            "similar) at the barrel tip in the weapon GLB.");
  // The fallback sits 0.6 m ahead, 0.12 m right and 0.15 m below the eye.
  f.g().arms.viewmodel.muzzle_fallback_warned = false;  // what a switch does
  // A gun is needed for this half, since the muzzle position is read from the flash and a knife
  // attack makes none.
  hold(f.g(), WeaponType::Rifle);
  f.g().controls.fire_release_required = false;
  f.pull(0, true, false);
  EXPECT_EQ(warnings(), 2u);
  const glm::vec3 muzzle = f.g().effects.pending_muzzle_flash->position;
  // Looking along +z, the player's right is -x, so x is negative. The height is 1.7 - 0.18 = 1.52,
  // and the point lies 0.8 ahead of the eye.
  EXPECT_NEAR(muzzle.x, -0.15f, 1e-5f);
  EXPECT_NEAR(muzzle.y, 1.7f - 0.18f, 1e-5f);
  EXPECT_NEAR(muzzle.z, 0.8f, 1e-5f);
}

TEST(LocalFire, DualWieldingGivesEachButtonItsHandLatchAndSeed) {
  Fire f;
  game::WeaponInventory& w = f.g().player.weapons;
  hold(f.g(), WeaponType::Pistol);
  w.offhand = game::Weapon::full(WeaponType::Pistol);
  w.offhand_held = true;
  f.pull(0, false, true);  // the secondary button works the main hand
  ASSERT_TRUE(f.g().shot_requests.pending_shot);
  EXPECT_EQ(f.g().shot_requests.pending_shot->hand, 0);
  EXPECT_EQ(f.g().shot_requests.pending_shot->shot_seed, 0x5678'9ABCu);
  EXPECT_TRUE(f.g().controls.rmb_release_required);
  EXPECT_FALSE(f.g().controls.fire_release_required);
  EXPECT_FALSE(f.g().shot_requests.pending_offhand_shot);
  // Both buttons are down here, as they would be in play. The latch the main hand left on the
  // secondary button must not hold back the off hand.
  f.pull(1, true, true);  // the fire button works the off hand
  ASSERT_TRUE(f.g().shot_requests.pending_offhand_shot);
  EXPECT_EQ(f.g().shot_requests.pending_offhand_shot->hand, 1);
  // Both hands fire in the same frame, so the off hand flips the top bit to get a spread of its
  // own: 0x56789ABC becomes 0xD6789ABC.
  EXPECT_EQ(f.g().shot_requests.pending_offhand_shot->shot_seed, 0x5678'9ABCu ^ 0x8000'0000u);
  EXPECT_TRUE(f.g().controls.fire_release_required);
  // Each pistol started with 12 rounds and pays for its own shot.
  EXPECT_EQ(w.offhand->ammo, 11u);
  EXPECT_EQ(w.pistol->ammo, 11u);
  // Each latch holds its own hand only.
  w.pistol->fire_cooldown = w.offhand->fire_cooldown = 0.0f;
  f.g().shot_requests.pending_shot.reset();
  f.pull(0, false, true);
  EXPECT_FALSE(f.g().shot_requests.pending_shot);
  // Not dual-wielding, the off hand never fires and the secondary button alone fires no gun.
  w.offhand_held = false;
  // Dropping this latch leaves the missing off-hand weapon as the reason why the secondary button
  // fires nothing.
  f.g().controls.rmb_release_required = false;
  f.pull(1, true, false);
  f.pull(0, false, true);
  EXPECT_FALSE(f.g().shot_requests.pending_offhand_shot.has_value() &&
               f.g().shot_requests.pending_offhand_shot->shot_seed == 0);
  EXPECT_FALSE(f.g().shot_requests.pending_shot);
}

// A committed shot kicks the model of the hand that fired, and only that one; the main hand's
// shot ends its inspect, the off hand's leaves the main hand's inspect playing.
TEST(LocalFire, AShotKicksOnlyItsHandsModelAndTheMainHandsShotEndsTheInspect) {
  struct Case {
    u8 hand;
    bool fire, secondary;
    bool inspect_after;
  };
  // Each case presses just the button that works its hand while dual wielding: secondary for the
  // main hand, fire for the off hand.
  for (const Case c : {Case{0, false, true, false}, Case{1, true, false, true}}) {
    SCOPED_TRACE(int{c.hand});
    Fire f;
    game::WeaponInventory& w = f.g().player.weapons;
    hold(f.g(), WeaponType::Pistol);
    w.offhand = game::Weapon::full(WeaponType::Pistol);
    w.offhand_held = true;
    Viewmodel& main = f.g().arms.viewmodel;
    // The inspect is set midway, at 0.5 s, so that both outcomes can be told apart: reset to 0 by
    // the main hand's shot, or left at 0.5 by the off hand's.
    main.inspect_active = true;
    main.inspect_time = 0.5f;
    f.pull(c.hand, c.fire, c.secondary);
    const Viewmodel& kicked = c.hand == 0 ? main : f.g().arms.offhand_viewmodel;
    const Viewmodel& still = c.hand == 0 ? f.g().arms.offhand_viewmodel : main;
    EXPECT_EQ(kicked.recoil_progress, 1.0f);
    EXPECT_EQ(kicked.recoil_offset, glm::vec3(0.0f, 0.014f, -0.056f));
    EXPECT_EQ(still.recoil_progress, 0.0f);
    EXPECT_FALSE(kicked.slash_active);
    EXPECT_EQ(main.inspect_active, c.inspect_after);
    EXPECT_EQ(main.inspect_time, c.inspect_after ? 0.5f : 0.0f);
  }
}

TEST(LocalFire, GrenadesCookFromEitherButtonAfterThePinAndASecondPressDoesNothing) {
  Fire f;
  hold(f.g(), WeaponType::Smoke);
  f.pull(0, false, true);
  ASSERT_TRUE(f.g().held_grenades.cooking_grenade);
  // The last two fields record which button began the cook, fire then secondary. The bomb test
  // below starts with the fire button and expects them the other way round.
  EXPECT_EQ(*f.g().held_grenades.cooking_grenade, (CookingGrenade{0.0f, WeaponType::Smoke, false, true}));
  EXPECT_EQ(f.g().player.weapons.utility.front().ammo, 0u) << "the grenade's cartridge goes at once";
  EXPECT_FALSE(f.g().shot_requests.pending_shot);
  EXPECT_EQ(f.g().arms.viewmodel.recoil_progress, 1.0f);
  ASSERT_EQ(f.g().fx_sounds.delayed_2d.size(), 1u);
  EXPECT_EQ(std::get<1>(f.g().fx_sounds.delayed_2d[0]), "data/sounds/grenades/pinpull.ogg");
  const auto sent = f.t.sent();
  // The order counts: the pin sound goes out first, then the message that starts the cook.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(player_sounds({sent[0]}), std::vector<PlayerSoundType>{PlayerSoundType::PinPull});
  EXPECT_EQ(std::get<proto::ClientMessage::StartCookGrenade>(sent[1].value).grenade, 8);
  EXPECT_EQ(f.t.log.messages(Level::Info, "client::game_combat"), std::vector<std::string>{"Started cooking Smoke"});
  // A fresh grenade and released latches remove the other grounds for refusal, so the running cook
  // alone must stop the second press.
  f.g().player.weapons.utility.front() = game::Weapon::full(WeaponType::Smoke);
  f.g().controls.fire_release_required = f.g().controls.rmb_release_required = false;
  f.pull(0, true, false);
  // The second press used the fire button. Its flag staying false shows that the first cook was
  // neither replaced nor altered.
  EXPECT_EQ(f.g().held_grenades.cooking_grenade->fire_latched, false) << "a second press starts nothing";
  EXPECT_EQ(f.g().fx_sounds.delayed_2d.size(), 1u);
}

TEST(LocalFire, TheBombWindsUpOutsideASiteOnlyAndTheSiteQuestionsFollowTheirRays) {
  Fire f;
  BoxScene scene;
  // The blue site: a sensor box whose top lies at y = 1.
  const NodeHandle site = scene.box({10.0f, 0.5f, 0.0f}, {2.0f, 0.5f, 2.0f}, true);
  scene.update();
  // The site is known by its collider handle. No red site is set, so a blue player has nowhere to
  // plant until the sides swap.
  f.g().map_scene.bomb_zone_blue_collider = site;
  const struct {
    glm::vec3 feet;
    game::Team team;
    bool swapped;
    bool in;
  } zone_cases[] = {
      {{10.0f, 1.5f, 0.0f}, game::Team::Red, false, true},    // 0.5 m above the top
      {{10.0f, 1.6f, 0.0f}, game::Team::Red, false, false},   // 0.6 m above
      {{10.0f, -0.8f, 0.0f}, game::Team::Red, false, true},   // inside, near the bottom
      {{0.0f, 1.0f, 0.0f}, game::Team::Red, false, false},    // elsewhere
      {{10.0f, 1.0f, 0.0f}, game::Team::Blue, false, false},  // blue plants at the red site
      {{10.0f, 1.0f, 0.0f}, game::Team::Blue, true, true},    // until sides swap
      {{10.0f, 1.0f, 0.0f}, game::Team::Spectator, false, false},
  };
  for (const auto& c : zone_cases) {
    // One client serves all the cases, so team and swap are written each time and nothing carries
    // over from the case before.
    f.g().roster.local_team = c.team;
    f.g().match.sides_swapped = c.swapped;
    EXPECT_EQ(f.g().check_if_in_bomb_zone(scene.scene, c.feet), c.in) << c.feet.y << " " << c.swapped;
  }
  // The last case left a swapped-out spectator setting behind; the pulls below need a red player
  // who may plant at the blue site.
  f.g().roster.local_team = game::Team::Red;
  f.g().match.sides_swapped = false;

  hold(f.g(), WeaponType::Bomb);
  f.g().player.state.position = game::WorldPos(glm::vec3(10.0f, 1.0f, 0.0f));
  f.pull(0, true, false, &scene.scene);
  EXPECT_FALSE(f.g().held_grenades.cooking_grenade) << "in the site the tick plants";
  f.g().player.state.position = game::WorldPos(glm::vec3(0.0f));
  // No latch is cleared between the two pulls, so this one also shows that the pull inside the
  // site left the button free.
  f.pull(0, true, false, &scene.scene);
  ASSERT_TRUE(f.g().held_grenades.cooking_grenade);
  EXPECT_EQ(*f.g().held_grenades.cooking_grenade, (CookingGrenade{0.0f, WeaponType::Bomb, true, false}));
  EXPECT_EQ(f.t.log.messages(Level::Info, "client::game_combat"),
            std::vector<std::string>{"Started bomb throw windup"});
  // Unlike a grenade, which gives up its cartridge when the cook starts, the bomb keeps its ammo
  // through the windup.
  EXPECT_EQ(f.g().player.weapons.utility.front().ammo, game::Weapon::full(WeaponType::Bomb).ammo);
}

TEST(LocalFire, TheDefusePositionNeedsTheEnemyBombNearAndAhead) {
  struct Case {
    glm::vec3 bomb;
    f32 yaw;
    std::optional<game::Team> planted_by;
    bool holding_bomb;
    bool in;
  };
  // The local player is red, so a bomb planted by blue is the enemy's. At 1 m ahead it can be
  // defused and at 1.5 m it cannot, while a bomb at the feet counts whichever way the player
  // faces.
  const Case cases[] = {
      {{0.0f, 0.0f, 1.0f}, 0.0f, game::Team::Blue, false, true},
      {{0.0f, 0.0f, 1.0f}, 3.14159f, game::Team::Blue, false, false},  // behind
      {{0.0f, 0.0f, 1.5f}, 0.0f, game::Team::Blue, false, false},      // 1.5 m away
      {{0.0f, 0.3f, 0.0f}, 3.14159f, game::Team::Blue, false, true},   // right on top
      {{0.0f, 0.0f, 1.0f}, 0.0f, game::Team::Red, false, false},       // our own bomb
      {{0.0f, 0.0f, 1.0f}, 0.0f, game::Team::Blue, true, false},       // holding the bomb
  };
  for (const Case& c : cases) {
    Fire f;
    f.g().roster.local_team = game::Team::Red;
    f.g().bomb.bomb_state.planted = true;
    f.g().bomb.bomb_state.position = c.bomb;
    f.g().bomb.bomb_state.planted_by_team = c.planted_by;
    f.g().player.state.yaw = c.yaw;
    if (c.holding_bomb) hold(f.g(), WeaponType::Bomb);
    EXPECT_EQ(f.g().is_in_defuse_position(), c.in) << c.bomb.z << " " << c.yaw;
    // Only the positions that allow a defuse go on to the trigger, where the loaded rifle would
    // otherwise fire.
    if (!c.in || c.holding_bomb) continue;
    hold(f.g(), WeaponType::Rifle);
    f.pull(0, true, false);
    EXPECT_FALSE(f.g().shot_requests.pending_shot) << "no shot while starting a defuse";
  }
}

TEST(LocalFire, AZoomedSniperShotDropsTheScopeSoon) {
  for (const bool zoomed : {true, false}) {
    Fire f;
    hold(f.g(), WeaponType::Sniper);
    f.g().local_view.is_zoomed = zoomed;
    f.pull(0, true, false);
    // The unscope timer depends on the zoom, while the crosshair pulse and the shot count must
    // follow either way.
    EXPECT_EQ(f.g().local_view.sniper_unscope_timer.has_value(), zoomed);
    EXPECT_EQ(f.g().crosshair_view.crosshair_runtime.fire_pulse, 1.0f);
    EXPECT_EQ(f.g().shot_requests.session_shots_fired, 1u);
  }
}

TEST(LocalFire, TheShotRequestCarriesTheUnspreadAimFromTheEye) {
  Fire f;
  hold(f.g(), WeaponType::Rifle);
  game::PlayerState& s = f.g().player.state;
  s.position = game::WorldPos(glm::vec3(3.0f, 1.0f, -2.0f));
  s.crouch_progress = 1.0f;
  s.yaw = 0.7f;
  s.pitch = 0.2f;
  // At this speed the rifle has spread, so a request that carried the spread direction would
  // differ from the plain aim checked below.
  s.velocity = game::WorldVec(glm::vec3(8.0f, 0.0f, 0.0f));
  f.g().interp.last_remote_render_tick = 1234.25;
  f.g().harness.test_player.emplace();
  f.g().config.screenshot_interval = 2.0f;
  f.pull(0, true, false);
  ASSERT_TRUE(f.g().shot_requests.pending_shot);
  const proto::ShotRequest& shot = *f.g().shot_requests.pending_shot;
  EXPECT_EQ(shot.weapon_id, 5);
  EXPECT_EQ(shot.origin, glm::vec3(3.0f, 2.1f, -2.0f)) << "1.1 m up fully crouched";
  // The server applies the spread itself from the seed; a direction already spread here would be
  // spread twice.
  EXPECT_EQ(shot.direction, s.forward_vector());
  EXPECT_EQ(shot.shot_seed, 0x5678'9ABCu);
  EXPECT_EQ(shot.rewind_to_server_tick.get(), 1234.25);
  EXPECT_EQ(shot.hand, 0);
  EXPECT_EQ(std::get<ShotCommitted>(f.g().harness.test_player->events.back()), (ShotCommitted{0, 5}));
  EXPECT_TRUE(f.g().harness.test_player->request_screenshot);
  EXPECT_EQ(f.g().harness.test_player->screenshot_label, "fire_Rifle");
  ASSERT_EQ(f.g().effects.pending_shells.size(), 1u);
  // The product wraps at 32 bits, as both factors are unsigned.
  EXPECT_EQ(f.g().effects.pending_shells[0].seed, 0x5678'9ABCu * 0x9E3779B1u);
  EXPECT_EQ(f.g().effects.pending_muzzle_flash->look, (FlashParams{1.2f, 0.95f, 0.033f}));
}

// For every case the client's traced directions are the ones the server derives from the request.
TEST(LocalFire, TheSpreadIsTheServersBitForBit) {
  struct Case {
    WeaponType weapon;
    u64 frame;
    f32 speed;
    bool dual;
  };
  const Case cases[] = {
      {WeaponType::Rifle, 1, 0.0f, false},         {WeaponType::Rifle, 0x7FFF'FFFF, 6.5f, false},
      {WeaponType::SMG, 99, 12.0f, false},         {WeaponType::Pistol, 5, 8.0f, true},
      {WeaponType::Sniper, 0xFFFF'FFFF, 4.0f, false}, {WeaponType::Shotgun, 42, 7.0f, false},
      {WeaponType::Shotgun, 0x1'0000'0003, 0.0f, true},
  };
  for (const Case& c : cases) {
    for (const u8 hand : {u8(0), u8(1)}) {
      // A single weapon has no off hand to test.
      if (hand == 1 && !c.dual) continue;
      SCOPED_TRACE(::testing::Message() << game::weapon_type_name(c.weapon) << " frame " << c.frame << " hand "
                                      << int(hand));
      Fire f;
      hold(f.g(), c.weapon);
      f.g().frame_stats.frame_count = c.frame;
      // The split of 0.6 and 0.8 makes the horizontal speed equal c.speed: 6.5 gives 3.9 and 5.2.
      // The fall of 3 is there to show that vertical speed adds no spread.
      f.g().player.state.velocity = game::WorldVec(glm::vec3(c.speed * 0.6f, -3.0f, c.speed * 0.8f));
      f.g().player.state.yaw = 0.3f;
      if (c.dual) {
        f.g().player.weapons.offhand = game::Weapon::full(c.weapon);
        f.g().player.weapons.offhand_held = true;
      }
      // Dual wielding swaps the buttons: the off hand takes fire and the main hand secondary. A
      // single weapon uses fire.
      f.pull(hand, hand == 1 || !c.dual, hand == 0 && c.dual);
      const auto& shot =
          hand == 0 ? f.g().shot_requests.pending_shot : f.g().shot_requests.pending_offhand_shot;
      ASSERT_TRUE(shot);
      // The server's recomputation (its resolve_shot, from the request and the shooter's speed).
      const f32 mult = c.dual ? game::tuned(game::TunableId::weapon_dual_wield_spread_mult) : 1.0f;
      const f32 spread = mult * game::movement_spread_radians(c.weapon, c.speed);
      std::vector<glm::vec3> server;
      if (c.weapon == WeaponType::Shotgun)
        server = game::shotgun_pellet_directions(shot->direction, game::shotgun_pellet_count(), shot->shot_seed, spread);
      else
        server.push_back(game::apply_movement_spread(shot->direction, spread, shot->shot_seed));
      const f32 range = game::weapon_def(c.weapon).range;
      const auto& tracers = f.g().effects.pending_tracers;
      // Every other pellet gets a tracer, starting with pellet 0, and the count rounds up: 100
      // pellets give 50 tracers, and a single bullet gives 1.
      ASSERT_EQ(tracers.size(), (server.size() + 1) / 2);
      for (usize i = 0; i < tracers.size(); ++i) {
        // The comparison is exact, so the end point must be computed from the same seed, the same
        // spread and the same pellet order; tracer i belongs to pellet 2i.
        const glm::vec3 expected = shot->origin + server[2 * i] * range;
        EXPECT_EQ(tracers[i].end, expected) << i;
      }
    }
  }
}

TEST(LocalFire, AShotgunBlastTracesEveryOtherPelletAndMarksOneInFive) {
  Fire f;
  BoxScene scene;
  // The near face is at z = 10.1 - 0.1 = 10, and the wall reaches 20 m to each side so that spread
  // pellets still land on it.
  const NodeHandle wall = scene.box({0.0f, 1.7f, 10.1f}, {20.0f, 20.0f, 0.1f});
  scene.update();
  f.g().map_scene.surface_colliders[wall] = game::SurfaceMaterial::Metal;
  hold(f.g(), WeaponType::Shotgun);
  f.pull(0, true, false, &scene.scene);
  ASSERT_TRUE(f.g().shot_requests.pending_shot);
  EXPECT_EQ(f.g().effects.pending_tracers.size(), 50u);
  const u32 seed = f.g().shot_requests.pending_shot->shot_seed;
  usize marked = 0;
  for (u32 i = 0; i < 100; ++i) {
    // mix(x) = MurmurHash3's finaliser of x + 0x9E3779B9, written out here.
    u32 x = ((i * 0x9E3779B9u) ^ seed) + 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    // Marks are chosen by hash rather than by every fifth index, so the count changes with the
    // seed, around 20 in 100. The test therefore recounts it instead of fixing a number.
    marked += x % 5 == 0 ? 1 : 0;
  }
  ASSERT_EQ(f.g().effects.pending_impact_particles.size(), marked);
  EXPECT_GT(marked, 10u);
  for (const auto& [point, delay, material, normal] : f.g().effects.pending_impact_particles) {
    EXPECT_EQ(material, game::SurfaceMaterial::Metal);
    EXPECT_EQ(delay, 0.0f);
    EXPECT_NEAR(point.z, 10.0f, 0.06f * std::sqrt(2.0f));
  }
  EXPECT_TRUE(f.g().effects.pending_muzzle_flash);
  EXPECT_EQ(f.g().effects.pending_shells.size(), 1u);

  // One pellet is pellet 0, with its tracer.
  Fire one;
  // This has to come after `one` is built, because the fixture's constructor resets the tunables;
  // its destructor puts the count back.
  game::client_apply("weapon_shotgun_pellet_count", 1.0f);
  hold(one.g(), WeaponType::Shotgun);
  one.pull(0, true, false);
  EXPECT_EQ(one.g().effects.pending_tracers.size(), 1u);
}

TEST(LocalFire, ImpactsGoWhereSurfacesHaveMaterialsAndTheInvisibleColliderStopsTheTracer) {
  Fire f;
  BoxScene scene;
  const NodeHandle wood = scene.box({0.0f, 1.7f, 2.0f}, {2.0f, 2.0f, 0.05f});
  const NodeHandle unmarked = scene.box({0.0f, 1.7f, 4.0f}, {2.0f, 2.0f, 0.05f});
  const NodeHandle glassy = scene.box({0.0f, 1.7f, 6.0f}, {2.0f, 2.0f, 0.05f});
  const NodeHandle solid = scene.box({0.0f, 1.7f, 8.0f}, {2.0f, 2.0f, 0.05f});
  scene.update();
  f.g().map_scene.surface_colliders = {{wood, game::SurfaceMaterial::Wood},
                             {glassy, game::SurfaceMaterial::Tile},
                             {solid, game::SurfaceMaterial::Concrete}};
  f.g().map_scene.invisible_collider = unmarked;
  // The concrete box has no entry, so it stops the bullet at its near face, 8 - 0.05 = 7.95. The
  // other three let the sniper through.
  f.g().map_scene.wallbang_softness = {{wood, 100}, {unmarked, 100}, {glassy, 100}};
  hold(f.g(), WeaponType::Sniper);
  f.pull(0, true, false, &scene.scene);
  const auto& impacts = f.g().effects.pending_impact_particles;
  // The unmarked box is passed as well, but with no material it leaves no impact, which makes
  // three and not four.
  ASSERT_EQ(impacts.size(), 3u) << "the concrete stop, then the wood and the tile passed through";
  EXPECT_EQ(impacts[0].surface, game::SurfaceMaterial::Concrete);
  EXPECT_NEAR(impacts[0].point.z, 7.95f, 1e-4f);
  EXPECT_EQ(impacts[1].surface, game::SurfaceMaterial::Wood);
  EXPECT_EQ(impacts[2].surface, game::SurfaceMaterial::Tile);
  ASSERT_EQ(f.g().effects.pending_tracers.size(), 1u);
  EXPECT_NEAR(f.g().effects.pending_tracers[0].end.z, 7.95f, 1e-4f);

  // A shot that stops on the invisible collider: its tracer ends there and nothing is marked.
  Fire g;
  // The tables belong to each client, so this one shares the boxes but has no softness at all, and
  // the rifle cannot pass the invisible collider.
  g.g().map_scene.surface_colliders = {{wood, game::SurfaceMaterial::Wood}};
  g.g().map_scene.invisible_collider = unmarked;
  hold(g.g(), WeaponType::Rifle);
  // Standing at z = 2.5 puts the wooden box behind the player, so the first surface ahead is the
  // invisible one, at 4 - 0.05 = 3.95.
  g.g().player.state.position = game::WorldPos(glm::vec3(0.0f, 0.0f, 2.5f));
  g.pull(0, true, false, &scene.scene);
  EXPECT_TRUE(g.g().effects.pending_impact_particles.empty());
  ASSERT_EQ(g.g().effects.pending_tracers.size(), 1u);
  EXPECT_NEAR(g.g().effects.pending_tracers[0].end.z, 3.95f, 1e-4f);
  hold(g.g(), WeaponType::Knife);
  // From z = 3 the face is 0.95 m away, near enough for the knife.
  g.g().player.state.position = game::WorldPos(glm::vec3(0.0f, 0.0f, 3.0f));
  g.g().controls.fire_release_required = false;
  g.pull(0, true, false, &scene.scene);
  EXPECT_EQ(g.g().fx_sounds.pending_knife_wall_hits.size(), 1u) << "the knife still hits the invisible wall";
}

}  // namespace
}  // namespace varlen::client::fx_test
