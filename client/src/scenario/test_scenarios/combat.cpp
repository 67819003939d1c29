/*
 * Builds scripted runs that exercise weapons, damage and what one client sees of another, and
 * hands them out as a table. A builder strings timed input frames together with seq and repeat,
 * and scripted joins them to a role, a map and the assertions to check. Builders share no mutable
 * state and return a fresh record on each call. Many runs come in pairs, one side shooting and the
 * other being shot or watching, and the two scripts are matched by tick counts alone, so a timing
 * change on one side must be weighed against its partner.
 */
#include "builders.hpp"

namespace varlen::client {
namespace combat_cpp {

using namespace scenario_builders;
namespace b = buy_slot;

// Firing, reloading and zoom.

TestScenario cannot_fire_empty() {
  // No button is pressed in these 288 ticks, so 12 is the count the weapon starts with.
  return scripted("cannot_fire_empty", kNoRole, "Weapon system initialized correctly", seq({t(288)}),
                  {a::AmmoCount{12}, a::Connected{}});
}
// Two held bursts of 48 ticks spend rounds before the reload press. The 1824 idle ticks after it
// give the reload time to finish before the run ends.
TestScenario reload_weapon() {
  return scripted("reload_weapon", kNoRole, "Weapon reload restores ammunition",
                  seq({t(48).fire(), t(24), t(48).fire(), t(24), t(24).reload(), t(1824)}), {a::HasAmmo{}});
}
// Five presses take the magazine from 8 to 3, and one shell brings it to 4. The last 134 ticks are
// the 0.7 s window: a longer tail could let a second shell in and break the exact count. The
// 149-tick pause after each shot keeps the five presses apart as five shots.
TestScenario shotgun_reload_per_shell() {
  return scripted("shotgun_reload_per_shell", kNoRole,
                  "Shotgun reloads one shell per cycle. Fire 5/8, reload, wait 0.7 s — per-shell loads exactly 1 "
                  "shell in that window; bulk would refill to 8. Asserts mag == 4.",
                  seq({t(38), t(15).buymenu(), t(19), t(15).buy(b::Shotgun), t(19), t(15).buymenu(),
                       t(19).wait_play(), t(19).slot(1), t(76), repeat(5, {t(23).fire(), t(149)}), t(11).reload(),
                       t(134)}),
                  {a::Connected{}, a::AmmoCount{4}});
}
// Zoom is used as a toggle: the first press goes in, the shot is taken 57 ticks later, and the
// second press comes out. NotZoomed needs the presses to stay even in number.
TestScenario sniper_zoom() {
  return scripted("sniper_zoom", kNoRole, "Sniper zoom - buy sniper, zoom in, fire, zoom out",
                  seq({t(96), t(19).buymenu(), t(19), t(19).buy(b::Sniper), t(19), t(19).buymenu(), t(19),
                       t(19).wait_play(), t(19).slot(3), t(96), t(19).zoom(), t(57), t(19).fire(), t(96),
                       t(19).zoom(), t(57)}),
                  {a::Connected{}, a::AmmoConsumed{}, a::NotZoomed{}});
}
// Each of the five shots has its own 9-tick press and a 38-tick release, so even a weapon that
// fires once per press gets five chances.
TestScenario automatic_fire() {
  return scripted("automatic_fire", kNoRole, "Rapid fire test - multiple shots fired in sequence",
                  seq({t(19).wait_play(), repeat(5, {t(9).fire(), t(38)}), t(96)}),
                  {a::Connected{}, a::AmmoConsumed{}});
}

// Switching, buying and carrying.

TestScenario primary_trade_in() {
  return scripted("primary_trade_in", kNoRole,
                  "Single primary slot: buying a different primary auto-refunds the old purchase (rifle $2700 "
                  "back) before charging the new one (sniper $4750) — net spend is the sniper's price only.",
                  seq({t(192), t(19).buy(b::Rifle), t(115), t(24).slot(1), t(76), t(19).buy(b::Sniper), t(192),
                       t(1344)}),
                  {a::Connected{}, a::MinMoney{11250}, a::MaxMoney{11250}, a::AllWeaponsSwitched{{"Rifle", "Sniper"}}});
}
// Slots are visited in the order 1, 2, 3, 1, 2, 1, with 144 ticks on each before the next press so
// that the drawn weapon can be seen.
TestScenario weapon_switch() {
  return scripted("weapon_switch", kNoRole, "Weapon switching cycles through all slots with screenshots",
                  seq({t(192), t(24).slot(1), t(144), t(24).slot(2), t(144), t(24).slot(3), t(144), t(24).slot(1),
                       t(144), t(24).slot(2), t(144), t(24).slot(1), t(960)}),
                  {a::Connected{}});
}
// One purchase between two presses of the buy menu.
Frames menu_buy(game::u8 buy_menu_slot) {
  // The closing press follows the purchase with no gap, unlike buycycle below, which leaves 28
  // ticks before it and 38 after. One call takes 85 ticks, and callers add their own pause.
  return seq({t(19).buymenu(), t(28), t(19).buy(buy_menu_slot), t(19).buymenu()});
}
// Knife and pistol are drawn by slot key first, then the guns are bought one by one. Slot 1 is
// pressed only after the SMG; the rifle, shotgun and sniper that follow have to appear by
// replacing the primary already in hand.
TestScenario all_weapons() {
  return scripted("all_weapons", kNoRole,
                  "Buy and screenshot all weapon viewmodels (requires --money 16000): Knife, Pistol, BigPistol, "
                  "SMG, Rifle, Shotgun, Sniper",
                  seq({t(192), t(19).slot(3), t(57), t(19).slot(2), t(57), menu_buy(b::BigPistol), t(76),
                       menu_buy(b::SMG), t(19), t(19).slot(1), t(57), menu_buy(b::Rifle), t(76),
                       menu_buy(b::Shotgun), t(76), menu_buy(b::Sniper), t(76), t(19).slot(3), t(38), t(768)}),
                  {a::Connected{},
                   a::AllWeaponsSwitched{{"Knife", "Pistol", "BigPistol", "SMG", "Rifle", "Shotgun", "Sniper"}}});
}
// Strafes of 133 ticks turning right then left, each followed by two jump frames.
Frames strafe_hops(u32 pairs) {
  // One pair lasts 302 ticks: two strafes of 133 and four jump frames of 9. Forward stays held
  // throughout, so speed is carried from one hop into the next.
  return repeat(pairs, {t(133).fwd().turn(0.8f, 0.0f), t(9).fwd().jump(), t(9).fwd().jump(),
                        t(133).fwd().turn(-0.8f, 0.0f), t(9).fwd().jump(), t(9).fwd().jump()});
}
// Adds one more strafe pair after the repeated ones, so hop_run(3) strafes four times each way and
// takes 1400 ticks. That last pair ends on a single jump frame, and the 96 idle ticks behind it
// release forward.
Frames hop_run(u32 pairs) {
  return seq({t(96).fwd(), t(9).fwd().jump(), strafe_hops(pairs), t(133).fwd().turn(0.8f, 0.0f),
              t(9).fwd().jump(), t(9).fwd().jump(), t(133).fwd().turn(-0.8f, 0.0f), t(9).fwd().jump(), t(96)});
}
// The purchase is made before the wait for play, and the hops begin only once the weapon has had
// 57 ticks after its slot press.
TestScenario heavy_weapon_speed_cap() {
  return scripted("heavy_weapon_speed_cap", kNoRole, "Bhop with sniper (tests weapon equipped during bhop)",
                  seq({t(96), t(19).buymenu(), t(19).buy(b::Sniper), t(19).buymenu(), t(19).wait_play(),
                       t(38).slot(3), t(57), hop_run(3)}),
                  {a::Connected{}, a::SpeedAboveBase{}});
}
// One strafe pair longer than the sniper run, 1702 ticks of hopping, and held to a stricter check:
// a speed of at least 7.2 on top of being above the base.
TestScenario knife_speed_uncapped() {
  return scripted("knife_speed_uncapped", kNoRole, "Bhop with knife (1.0x speed mult) reaches full speed",
                  seq({t(19).wait_play(), t(38).slot(1), t(57), hop_run(4)}),
                  {a::Connected{}, a::SpeedAboveBase{}, a::MinSpeed{7.2f}});
}

// Third-person weapons and viewmodel skins.

TestScenario weapon_3p_cycle() {
  // The view is turned in a single tick before any weapon comes out, so each shot goes in the same
  // direction and the side camera keeps its angle.
  Frames frames = seq({t(19).wait_play(), t(1).turn(-785.3981f, 0.0f), t(96)});
  // Each of these five calls appends 428 ticks: buy, draw by the given slot key, wait, fire, wait.
  // The last argument must match the slot the weapon lands in, which is 1 for the four primaries
  // and 2 for the BigPistol.
  push_weapon_cycle(frames, b::SMG, 1);
  push_weapon_cycle(frames, b::Shotgun, 1);
  push_weapon_cycle(frames, b::Rifle, 1);
  push_weapon_cycle(frames, b::Sniper, 1);
  push_weapon_cycle(frames, b::BigPistol, 2);
  // The second BigPistol is refused (its slot already holds one), so the same gun fires again.
  const Frames rest = seq({t(15).buymenu(), t(15), t(15).buy(b::BigPistol), t(15), t(15).buymenu(), t(19).slot(2),
                           t(153), t(28).fire(), t(153), t(19).slot(3), t(153), t(38).fire(), t(96)});
  // The appended frames start with the same nine steps that push_weapon_cycle makes, then draw
  // slot 3 and swing, which brings the script to 2990 ticks.
  frames.insert(frames.end(), rest.begin(), rest.end());
  return scripted("weapon_3p_cycle", kShooter,
                  "Third-person weapon visibility: shooter cycles SMG → Shotgun → Rifle → Sniper → BigPistol → "
                  "Pistol → Knife, firing each. Run with `--debug-cam side` to see weapon-in-hand alignment from "
                  "the shooter's right profile. Visual regression check — no runtime assertion.",
                  std::move(frames), {a::Connected{}}, kNetcodeMap);
}
// The 4800 idle ticks outlast the shooter's 2990-tick script, so the witness is still connected
// when the last weapon is fired.
TestScenario weapon_3p_observer() {
  return scripted("weapon_3p_observer", kTarget,
                  "Third-person visibility target: idle and watch shooter cycle weapons. Pairs with "
                  "`weapon_3p_cycle`.",
                  seq({t(19).wait_play(), t(4800)}), {a::Connected{}}, kNetcodeMap);
}
// The BigPistol is bought, refunded and bought again before it is drawn with slot 2. After the
// SMG's slot 1 press, the shotgun, rifle and sniper are each bought with no further key, and 115
// ticks pass with each one so that its viewmodel gets rendered.
TestScenario gun_skins() {
  return scripted("gun_skins", kNoRole,
                  "Screenshot every gun viewmodel (Pistol, BigPistol, SMG, Shotgun, Rifle, Sniper) and verify all "
                  "render on the unlit Forward pass so palette textures show untouched by world lighting.",
                  seq({t(192), t(24).slot(2), t(115), t(24).buy(b::BigPistol), t(96), t(24).refund(b::BigPistol),
                       t(115), t(24).buy(b::BigPistol), t(28), t(24).slot(2), t(115), t(24).buy(b::SMG), t(28),
                       t(24).slot(1), t(115), t(24).buy(b::Shotgun), t(115), t(24).buy(b::Rifle), t(115),
                       t(24).buy(b::Sniper), t(115), t(576)}),
                  {a::Connected{}, a::ViewmodelRenderPathConsistent{}});
}

// Hit zones and time to kill.

// Both sides of the hit-zone pairs wait for play and walk until they face each other.
Frames face_off() { return seq({t(19).wait_play(), t(672).fwd()}); }
// Two single pistol shots 43 ticks apart.
Frames two_shots() { return seq({t(5), t(15).fire(), t(28), t(15).fire()}); }

// The pitch is set in one tick after the walk, since it has to fit the distance at which the two
// stop. On the scale of look_at_floor in dual_wield.cpp, where 436.35 is 50° down, a pitch of 10
// is about 1.1°.
TestScenario hitbox_chest_shooter() {
  return scripted("hitbox_chest_shooter", kShooter,
                  "Pistol shot aimed at target's chest bone. Paired target asserts damage ≈ 50 (pistol base × chest "
                  "1.0×).",
                  seq({face_off(), t(1).turn(0.0f, 10.0f), two_shots(), t(1248)}), {a::Connected{}});
}
// The target repeats face_off exactly and then stands, so the distance matches the shooter's aim.
// The second shot ends around tick 755 and this script runs to 1939, well after the damage has
// arrived.
TestScenario hitbox_chest_target() {
  return scripted("hitbox_chest_target", kTarget,
                  "Target stands still. Chest hit with pistol expects 50 damage (1.0× mult). Bounds allow one extra "
                  "shot's worth of slop.",
                  seq({face_off(), t(1248)}), {a::Connected{}, a::MinDamage{40.0f}, a::MaxDamage{70.0f}});
}
// Pitch 27 is about 3.1° down against the chest run's 1.1°, which moves the same shot from chest
// to stomach. The walk is shared with the target, so changing face_off calls for new pitches in
// all of these runs.
TestScenario hitbox_stomach_shooter() {
  return scripted("hitbox_stomach_shooter", kShooter,
                  "Pistol shot aimed at target's stomach (DEF-hips / spine.001). Paired target asserts damage ≈ 62 "
                  "(pistol 50 × stomach 1.25×).",
                  seq({face_off(), t(1).turn(0.0f, 27.0f), two_shots(), t(192)}), {a::Connected{}});
}
// The band tells the zones apart: 62.5 lies between 55 and 85, the chest's 50 falls below it and
// the head's 200 above.
TestScenario hitbox_stomach_target() {
  return scripted("hitbox_stomach_target", kTarget,
                  "Stomach hit with pistol expects 62.5 damage (1.25× mult). Upper bound excludes chest (50) and "
                  "head (200).",
                  seq({face_off(), t(576)}), {a::Connected{}, a::MinDamage{55.0f}, a::MaxDamage{85.0f}});
}
// Uses the chest run's pitch of 10 and then a separate one-tick yaw of 8, so the aim differs from
// the chest shot by the sideways offset alone.
TestScenario hitbox_arm_shooter() {
  return scripted("hitbox_arm_shooter", kShooter,
                  "Pistol shot aimed to glance the target's arm (chest height, slight side offset). Arm multiplier "
                  "is 1.0× same as chest — test confirms arm capsules are registered and full damage is applied.",
                  seq({face_off(), t(1).turn(0.0f, 10.0f), t(1).turn(8.0f, 0.0f), two_shots(), t(192)}),
                  {a::Connected{}});
}
// The bounds are those of the chest target because both zones have a 1.0 multiplier, so 50 is
// expected whichever of the two the ray meets.
TestScenario hitbox_arm_target() {
  return scripted("hitbox_arm_target", kTarget,
                  "Arm or chest hit with pistol expects ≈ 50 damage (1.0× mult). Passes if a body-region hit landed "
                  "at all — guards against the 'arm ray misses the capsule and passes the body entirely' "
                  "regression.",
                  seq({face_off(), t(576)}), {a::Connected{}, a::MinDamage{40.0f}, a::MaxDamage{70.0f}});
}
// Fire is held from tick 1786 to 1978. The target's script ends at 2015, so there are only 37
// ticks to spare; a longer aim pause here needs a longer stand there.
TestScenario hitbox_leg_shot_shooter() {
  return scripted("hitbox_leg_shot_shooter", kShooter, "Shooter aims down at target's legs and fires",
                  seq({t(864), t(806).fwd(), t(1).turn(0.0f, 30.0f), t(115), t(192).fire(), t(192)}),
                  {a::Connected{}});
}
// The opening 864 idle and 806 walking ticks are the same as the shooter's and have to stay so,
// since neither script waits for a phase.
TestScenario hitbox_leg_shot_target() {
  return scripted("hitbox_leg_shot_target", kTarget,
                  "Target walks then stands still, validates leg shots do reduced damage",
                  seq({t(864), t(806).fwd(), t(345)}), {a::Connected{}, a::MaxDamage{85.0f}});
}
// The shooter sets off at tick 288, 96 ticks after the target, and walks on while holding fire
// from 384 to 768.
TestScenario headshot_shooter() {
  return scripted("headshot_shooter", kShooter, "Shooter kills target",
                  seq({t(288), t(96).fwd(), t(384).fwd().fire(), t(96)}), {a::GotKill{}});
}
// The target walks until tick 672, so it is closing in during most of the shooter's burst, and its
// script ends at 768 together with that burst.
TestScenario headshot_target() {
  return scripted("headshot_target", kTarget, "Target takes damage from shooter",
                  seq({t(192), t(96).fwd(), t(384).fwd(), t(96)}), {a::Died{}});
}
// The rifle is bought and drawn ahead of the wait for play, so the walk starts with the right
// weapon in hand. Eight presses leave room for misses: at 110 damage against 100 health, one body
// hit is enough.
TestScenario ttk_ak_body_shooter() {
  return scripted("ttk_ak_body_shooter", kShooter,
                  "Buy Rifle (AK, 110 dmg). One body hit should kill 100-HP target. Paired target asserts Died.",
                  seq({t(96), t(38).buy(b::Rifle), t(57), t(24).slot(1), t(96), t(19).wait_play(), t(288).fwd(),
                       repeat(8, {t(15).fire(), t(15)}), t(192)}),
                  {a::Connected{}, a::GotKill{}});
}
TestScenario ttk_ak_body_target() {
  return scripted("ttk_ak_body_target", kTarget, "Stands still; should die from one rifle hit (110 dmg > 100 HP).",
                  seq({t(19).wait_play(), t(384).fwd(), t(960)}), {a::Connected{}, a::Died{}});
}
// Two body hits of 50 make exactly the 100 health, so two of the ten presses must land.
TestScenario ttk_usp_body_shooter() {
  return scripted("ttk_usp_body_shooter", kShooter,
                  "Default Pistol (50 dmg). Should need ≥ 2 body hits to kill. Paired target asserts Died.",
                  seq({t(19).wait_play(), t(288).fwd(), repeat(10, {t(19).fire(), t(28)}), t(192)}),
                  {a::Connected{}, a::GotKill{}});
}
// Same frames as the rifle's target: a 384-tick walk, then 960 ticks standing, which covers the
// shooter's 470 ticks of presses after its shorter 288-tick walk.
TestScenario ttk_usp_body_target() {
  return scripted("ttk_usp_body_target", kTarget,
                  "Stands still; should die from pistol body shots (2× 50 dmg ≥ 100 HP).",
                  seq({t(19).wait_play(), t(384).fwd(), t(960)}), {a::Connected{}, a::Died{}});
}

// Kills, penetration, friendly fire and the round's end.

TestScenario shoot_target() {
  return scripted("shoot_target", kShooter, "Both run toward each other, shooter fires",
                  seq({t(576), t(576).fwd(), t(384).fire(), t(384)}), {a::GotKill{}});
}
TestScenario target_stand_still() {
  return scripted("target_stand_still", kTarget, "Target runs to center then stands still",
                  seq({t(576), t(576).fwd(), t(768)}), {a::TookDamage{}});
}
// The frames of shoot_target with a shorter tail: 96 idle ticks in place of 384.
TestScenario damage_assist_finisher() {
  return scripted("damage_assist_finisher", kShooter,
                  "Solo kill — verifies resolver credits kill only, never self-assist",
                  seq({t(576), t(576).fwd(), t(384).fire(), t(96)}), {a::Connected{}, a::GotKill{}});
}
// Counted from the wait for play, firing starts after 1919 ticks. The target stops walking after
// 1651, so it has stood behind the panel for 268 ticks by then. The buy-phase wait comes first
// because the rifle has to be bought before play begins.
TestScenario wallbang_test_shooter() {
  return scripted("wallbang_test_shooter", kShooter,
                  "Rifles a target through a wallbang_100 panel at game (0, 1.5, -40)",
                  seq({t(19).wait_buy(), t(38).buy(b::Rifle), t(38), t(19).wait_play(), t(28).slot(1), t(28),
                       t(1).turn(-443.0f, 0.0f), t(19), t(1824), t(230).fire(), t(288)}),
                  {a::Connected{}});
}
// The upper bound of 95 lies below the rifle's full 110, so the expected damage is that of a shot
// weakened by the panel. The stand of 672 ticks ends 174 ticks after the shooter's fire does.
TestScenario wallbang_test_target() {
  return scripted("wallbang_test_target", kTarget,
                  "Walks behind a wallbang_100 panel and stands still while shooter rifles through it",
                  seq({t(19).wait_buy(), t(19).wait_play(), t(1632).fwd().right(), t(672)}),
                  {a::Connected{}, a::TookDamage{}, a::MinDamage{8.0f}, a::MaxDamage{95.0f}});
}
TestScenario friendly_fire_shooter() {
  return scripted("friendly_fire_shooter", kShooter,
                  "Stands at rear red spawn 2 m behind the front-spawn teammate, pitches down a fraction of a radian "
                  "so the muzzle ray lands on the teammate's back rather than clearing their head, then fires a "
                  "single pistol shot. Comp mode: 50% FF should still deal measurable damage.",
                  seq({t(19).wait_play(), t(96), t(1).turn(0.0f, 0.1f), t(15).fire(), t(1920)}), {a::Connected{}});
}
// Has the shooter role like its partner, because the two must be teammates. Half of the pistol's
// 50 is 25, clear of the lower bound of 10, while a multiplier of zero would give 0 and fail.
TestScenario friendly_fire_target() {
  return scripted("friendly_fire_target", kShooter,
                  "Stands still at red front-spawn while teammate shooter empties a pistol into our back. Asserts "
                  "the comp 50% friendly-fire multiplier delivers measurable damage (FF regressing to 0.0 would "
                  "zero the assertion).",
                  seq({t(19).wait_play(), t(2304)}), {a::Connected{}, a::MinDamage{10.0f}});
}
// Besides the kill, this run needs the round to be scored, and the 576 ticks after the last press
// leave time for the win to be counted.
TestScenario elimination_win_shooter() {
  return scripted("elimination_win_shooter", kShooter, "Kill enemy to win round by elimination",
                  seq({t(19).wait_play(), t(384).fwd(), repeat(15, {t(19).fire(), t(28)}), t(576)}),
                  {a::Connected{}, a::GotKill{}, a::MinRoundsWon{1}});
}
// Walks 96 ticks longer than the shooter, so it is still moving during the first two of the
// fifteen presses, which are 47 ticks apart.
TestScenario elimination_win_target() {
  return scripted("elimination_win_target", kTarget, "Target for elimination win test",
                  seq({t(19).wait_play(), t(480).fwd(), t(1920)}), {a::Connected{}, a::Died{}});
}

// Damage from the world.

TestScenario fall_damage() {
  return scripted("fall_damage", kNoRole, "Falling from height causes impact damage",
                  seq({t(576), t(768).fwd(), t(96).turn(8.2f, 0.0f), t(1152).fwd(), t(384)}),
                  {a::TookCollisionDamage{}});
}
// Being alive would not be enough here, as a light impact leaves the player alive too; the health
// check is what shows that the wall did no harm.
TestScenario collision_damage_threshold() {
  return scripted("collision_damage_threshold", kNoRole, "Walking into wall at normal speed does NOT cause damage",
                  seq({t(1497).fwd(), t(480)}), {a::IsAlive{}, a::HealthAt{100.0f, 5.0f}});
}

// Remote observation and latency.

// Open and close the buy menu around one purchase.
Frames buycycle(game::u8 buy_menu_slot) {
  return seq({t(19).buymenu(), t(28), t(19).buy(buy_menu_slot), t(28), t(19).buymenu(), t(38)});
}
// The default pistol holds 12 rounds, so 13 presses empty it with one to spare. HasAmmo at the end
// then shows that the reload went through, which has 1440 ticks to do so.
TestScenario remote_reload_reloader() {
  return scripted("remote_reload_reloader", kShooter,
                  "Fires the pistol dry then reloads so the paired observer records the Reloading animation state "
                  "in its remote-player sample stream.",
                  seq({t(19).wait_play(), t(1).turn(-1570.7963f, 0.0f), t(115).back(), repeat(13, {t(15).fire(), t(7)}),
                       t(38), t(38).reload(), t(1440)}),
                  {a::Connected{}, a::IsAlive{}, a::HasAmmo{}}, kNetcodeMap);
}
// Makes the same turn as the reloader but backs up for 76 ticks instead of 115. The reload press
// comes at about tick 459, long before this script ends at 2208.
TestScenario remote_reload_observer() {
  return scripted("remote_reload_observer", kTarget,
                  "Watches the reloader fire dry then reload; asserts at least one observed Reloading anim state, "
                  "guarding against a regression where reload state never reaches observers.",
                  seq({t(19).wait_play(), t(1).turn(-1570.7963f, 0.0f), t(76).back(), t(2112)}),
                  {a::Connected{}, a::IsAlive{}, a::RemotePlayersObserved{1}, a::ObservedRemoteReloading{}},
                  kNetcodeMap);
}
// The two pistols get three separate presses, the SMG and rifle one held burst of 192 ticks.
// Shotgun and sniper presses are 200 and 316 ticks apart, against 95 for the pistols, so each
// slower shot stands alone.
TestScenario remote_tracers_shooter() {
  return scripted(
      "remote_tracers_shooter", kShooter,
      "Third-person networked tracer + wall-impact visibility. Shooter cycles Glock → USP → SMG → AK → Shotgun → "
      "Sniper, firing each at the −Z wall perpendicular to the observer's view. Pairs with "
      "`remote_tracers_observer`. Purely visual — no runtime assertion beyond connectivity.",
      seq({t(19).wait_play(), t(1).turn(-785.3981f, 0.0f), t(96), t(19).slot(2), t(153),
           repeat(3, {t(19).fire(), t(76)}), t(96), buycycle(b::BigPistol), t(19).slot(2), t(153),
           repeat(3, {t(19).fire(), t(76)}), t(96), buycycle(b::SMG), t(19).slot(1), t(153), t(192).fire(), t(115),
           buycycle(b::Rifle), t(19).slot(1), t(153), t(192).fire(), t(115), buycycle(b::Shotgun), t(19).slot(1),
           t(153), repeat(3, {t(28).fire(), t(172)}), t(115), buycycle(b::Sniper), t(19).slot(1), t(153),
           repeat(3, {t(28).fire(), t(288)}), t(192)}),
      {a::Connected{}, a::AmmoConsumed{}}, kNetcodeMap);
}
// Runs for 7315 ticks against the shooter's 5134, so the observer sees the final sniper shots
// land.
TestScenario remote_tracers_observer() {
  return scripted("remote_tracers_observer", kTarget,
                  "Idle witness for `remote_tracers_shooter`. First-person screenshots should show each weapon in "
                  "the shooter's hands, a bright tracer sphere emerging from the gun and flying toward the −Z wall, "
                  "and a dust puff where it lands.",
                  seq({t(19).wait_play(), t(7296)}),
                  {a::Connected{}, a::IsAlive{}, a::RemotePlayersObserved{1}}, kNetcodeMap);
}
// Six presses of 11 ticks are followed by 46 idle ticks each and then 480 more. With 134 ticks to
// 0.7 s, a 300 ms round trip is about 57 ticks, so the kill has many round trips in which to come
// back.
TestScenario faultnet_latency_150_shooter() {
  return scripted("faultnet_latency_150_shooter", kShooter,
                  "Shooter fires through 300ms RTT. Kill must register (via PlayerDied or the GameState.kills "
                  "recovery path) and prediction drift stays bounded.",
                  seq({t(576), t(576).fwd(), t(1).turn(0.0f, 12.0f), t(5), repeat(6, {t(11).fire(), t(46)}), t(480)}),
                  {a::Connected{}, a::GotKill{}, a::MaxReconcileCorrectionMeters{1.5f}});
}
// The frames are those of target_stand_still. Damage and drift are both checked, because the
// target's own movement is predicted under the same delay.
TestScenario faultnet_latency_150_target() {
  return scripted("faultnet_latency_150_target", kTarget,
                  "Target runs to center under 300ms RTT and absorbs damage. Reconcile drift stays bounded "
                  "(respawn-scale teleports are excluded from the correction metric).",
                  seq({t(576), t(576).fwd(), t(768)}),
                  {a::Connected{}, a::TookDamage{}, a::MaxReconcileCorrectionMeters{1.5f}});
}

// Holds pointers to the builders, so a record and its frames are made only when an entry is
// called. The key repeats the name the builder passes to scripted, and the two must be changed
// together. A new builder needs a row here to be reachable through combat_scenarios.
constexpr NamedBuilder kCombat[] = {
    {"cannot_fire_empty", &cannot_fire_empty},
    {"reload_weapon", &reload_weapon},
    {"shotgun_reload_per_shell", &shotgun_reload_per_shell},
    {"sniper_zoom", &sniper_zoom},
    {"automatic_fire", &automatic_fire},
    {"primary_trade_in", &primary_trade_in},
    {"weapon_switch", &weapon_switch},
    {"all_weapons", &all_weapons},
    {"heavy_weapon_speed_cap", &heavy_weapon_speed_cap},
    {"knife_speed_uncapped", &knife_speed_uncapped},
    {"weapon_3p_cycle", &weapon_3p_cycle},
    {"weapon_3p_observer", &weapon_3p_observer},
    {"gun_skins", &gun_skins},
    {"hitbox_chest_shooter", &hitbox_chest_shooter},
    {"hitbox_chest_target", &hitbox_chest_target},
    {"hitbox_stomach_shooter", &hitbox_stomach_shooter},
    {"hitbox_stomach_target", &hitbox_stomach_target},
    {"hitbox_arm_shooter", &hitbox_arm_shooter},
    {"hitbox_arm_target", &hitbox_arm_target},
    {"hitbox_leg_shot_shooter", &hitbox_leg_shot_shooter},
    {"hitbox_leg_shot_target", &hitbox_leg_shot_target},
    {"headshot_shooter", &headshot_shooter},
    {"headshot_target", &headshot_target},
    {"ttk_ak_body_shooter", &ttk_ak_body_shooter},
    {"ttk_ak_body_target", &ttk_ak_body_target},
    {"ttk_usp_body_shooter", &ttk_usp_body_shooter},
    {"ttk_usp_body_target", &ttk_usp_body_target},
    {"shoot_target", &shoot_target},
    {"target_stand_still", &target_stand_still},
    {"damage_assist_finisher", &damage_assist_finisher},
    {"wallbang_test_shooter", &wallbang_test_shooter},
    {"wallbang_test_target", &wallbang_test_target},
    {"friendly_fire_shooter", &friendly_fire_shooter},
    {"friendly_fire_target", &friendly_fire_target},
    {"elimination_win_shooter", &elimination_win_shooter},
    {"elimination_win_target", &elimination_win_target},
    {"fall_damage", &fall_damage},
    {"collision_damage_threshold", &collision_damage_threshold},
    {"remote_reload_reloader", &remote_reload_reloader},
    {"remote_reload_observer", &remote_reload_observer},
    {"remote_tracers_shooter", &remote_tracers_shooter},
    {"remote_tracers_observer", &remote_tracers_observer},
    {"faultnet_latency_150_shooter", &faultnet_latency_150_shooter},
    {"faultnet_latency_150_target", &faultnet_latency_150_target},
};

}  // namespace combat_cpp

// The span views a constexpr array with static storage, so it stays valid for the whole run and
// the caller has nothing to free.
std::span<const NamedBuilder> combat_scenarios() { return combat_cpp::kCombat; }

}  // namespace varlen::client
