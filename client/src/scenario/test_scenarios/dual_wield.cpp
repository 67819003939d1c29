/*
 * Builds scripted runs for dropping, picking up, firing, buying and reloading with a weapon in
 * either hand, and lists them in a table. Each run starts with one of two openings: the plain one
 * waits for play with the spawn pistol in hand, the dual one goes on to draw a rifle and load that
 * pistol into the left hand. The builder's own frames follow, with pauses long enough for the
 * server's answer to arrive before the next input. Holding alt draws the pair, so a frame without
 * it acts on the main weapon alone.
 */
#include "builders.hpp"

namespace varlen::client {
namespace dual_wield_cpp {

using namespace scenario_builders;
namespace b = buy_slot;
namespace w = weapon_id;

Frames opening(std::initializer_list<ScriptPiece> own) { return playing_start_then(own); }
// The opening with a rifle drawn and the spawn pistol in the left hand.
Frames dual_opening(std::initializer_list<ScriptPiece> own) {
  // The order is fixed: the wait for play, then the rifle bought and drawn, then the pistol loaded
  // into the left hand beside it. Together they take 713 ticks before the caller's own frames
  // begin.
  Frames frames;
  push_playing_start(frames);
  push_dual_rifle_pistol(frames);
  return after(std::move(frames), own);
}
// One tick pitching the view 50° down, so that a dropped weapon lands close ahead.
FrameSpec look_at_floor() { return t(1).turn(0.0f, 436.35f); }

// Pickup, drop and swap.

TestScenario drop_gun_tap() {
  return scripted("drop_gun_tap", kNoRole,
                  "Tap-G drops the held spawn pistol: server spawns a ground gun (snapshot-rendered) and the "
                  "InventoryUpdate falls the hands back to the knife.",
                  opening({t(28).drop(), t(384), t(1440)}),
                  {a::Connected{}, a::GroundGunsSeen{{"Pistol"}}, a::AllWeaponsSwitched{{"Knife"}}});
}
// The view goes down first so that the pistol stays within reach of the use key without a step.
// The gun must be seen on the ground before its disappearance means anything, hence both ground
// checks along with the refilled slot.
TestScenario drop_pickup_swap() {
  return scripted("drop_pickup_swap", kNoRole,
                  "Tap-G drops the pistol just ahead, tap-E swap-picks it back up: the ground gun despawns from the "
                  "snapshot and the pistol slot refills via InventoryUpdate.",
                  opening({look_at_floor(), t(57), t(28).drop(), t(384), t(28).use(), t(480), t(960)}),
                  {a::Connected{}, a::GroundGunsSeen{{"Pistol"}}, a::GroundGunGoneSeen{}, a::PistolSlotRefilled{}});
}
// Slot 7 brings the grenade to hand; without that press the drop would take the pistol. The pistol
// slot is left out of the checks because the grenade returns to another pool.
TestScenario drop_pickup_grenade() {
  return scripted("drop_pickup_grenade", kNoRole,
                  "Tap-G drops one HE grenade to the ground (teammate pass), tap-E picks it back up: the dropped "
                  "grenade rides the snapshot-driven ground list and despawns on pickup into the utility pool.",
                  opening({t(19).buy(b::HE), t(192), t(24).slot(7), t(76), look_at_floor(), t(57), t(28).drop(),
                           t(384), t(28).use(), t(480), t(768)}),
                  {a::Connected{}, a::GroundGunsSeen{{"HE"}}, a::GroundGunGoneSeen{}});
}
// The use key is never pressed, so a refilled slot can only come from walking over the gun. The
// 249 idle ticks let the grace time run out before the 192-tick walk begins.
TestScenario auto_pickup_walkover() {
  return scripted("auto_pickup_walkover", kNoRole,
                  "Tap-G drops the spawn pistol forward, the self-pickup grace runs out, then walking onto it "
                  "refills the empty pistol slot with no E press.",
                  opening({look_at_floor(), t(57), t(28).drop(), t(249), t(192).fwd(), t(1536)}),
                  {a::Connected{}, a::GroundGunsSeen{{"Pistol"}}, a::GroundGunGoneSeen{}, a::PistolSlotRefilled{}});
}
// Follows the pistol run with a shorter walk of 115 ticks.
TestScenario auto_pickup_grenade() {
  return scripted("auto_pickup_grenade", kNoRole,
                  "G sets one HE at the feet, the self-pickup grace expires, then a short walk-onto auto-grabs it "
                  "back into the utility pool with no E press.",
                  opening({t(19).buy(b::HE), t(192), t(24).slot(7), t(76), look_at_floor(), t(57), t(28).drop(),
                           t(249), t(115).fwd(), t(1152)}),
                  {a::Connected{}, a::GroundGunsSeen{{"HE"}}, a::GroundGunGoneSeen{}});
}
// The left hand is emptied first, while alt keeps the pair drawn. The second chord needs no alt,
// since only the rifle is left by then. Two guns must appear, so losing either drop fails the run.
TestScenario drop_chord_hands() {
  return scripted("drop_chord_hands", kNoRole,
                  "G+LMB drops the offhand pistol while dual, then G+RMB drops the main rifle — two ground guns, "
                  "empty offhand confirmed, knife fallback in hand.",
                  dual_opening({t(28).fire().drop().alt(), t(288), t(28).fire2().drop(), t(384), t(672)}),
                  {a::Connected{}, a::OffhandBecame{"None"}, a::GroundGunsSeen{{"Pistol", "Rifle"}},
                   a::MinGroundGunsAppeared{2}, a::AllWeaponsSwitched{{"Knife"}}});
}
// The pistol is selected again after the SMG purchase so that it is the right-hand weapon when the
// SMG is loaded into the left. The drop then empties the right hand and forces the promotion.
TestScenario drop_main_keeps_offhand() {
  return scripted("drop_main_keeps_offhand", kNoRole,
                  "Tap-G with pistol (right) + SMG (left) drops the pistol to the ground and promotes the SMG into "
                  "the primary slot, drawn — never stranding it on the knife fallback.",
                  opening({t(19).buy(b::SMG), t(192), t(24).slot(2), t(76), t(19).load(w::SMG), t(288), t(28).drop(),
                           t(384), t(1152)}),
                  {a::Connected{}, a::GroundGunsSeen{{"Pistol"}}, a::PrimaryIs{"SMG"}, a::OffhandBecame{"None"},
                   a::AllWeaponsSwitched{{"SMG"}}});
}
// The pistol is drawn just to be dropped. No slot key is pressed between the drop and the pickup,
// so the rifle has to come back to the right hand by itself for the pickup to make a pair.
TestScenario pickup_left_hand() {
  return scripted("pickup_left_hand", kNoRole,
                  "With a rifle in the right hand, hold E + LMB on the dropped ground pistol to pick it into the "
                  "LEFT hand (offhand) — a genuine rifle+pistol dual; the ground gun despawns.",
                  opening({t(19).buy(b::Rifle), t(192), t(24).slot(2), t(76), look_at_floor(), t(57), t(28).drop(),
                           t(384), t(28).fire().use(), t(480), t(960)}),
                  {a::Connected{}, a::GroundGunsSeen{{"Pistol"}}, a::GroundGunGoneSeen{}, a::OffhandBecame{"Pistol"},
                   a::PrimaryIs{"Rifle"}});
}
// The drop leaves the knife in hand and the pickup must bring the pistol back, so the switch check
// wants both names. A pickup that merely filled the slot would satisfy the refill check but not
// this one.
TestScenario pickup_right_hand() {
  return scripted("pickup_right_hand", kNoRole,
                  "Hold E + RMB on a ground pistol returns it to the pistol slot AND selects it "
                  "(hold-E-into-right-hand always selects).",
                  opening({look_at_floor(), t(57), t(28).drop(), t(384), t(28).fire2().use(), t(480), t(960)}),
                  {a::Connected{}, a::GroundGunsSeen{{"Pistol"}}, a::GroundGunGoneSeen{}, a::PistolSlotRefilled{},
                   a::AllWeaponsSwitched{{"Knife", "Pistol"}}});
}
// The turn and the first 1152 ticks of walking are those of fall_damage in combat.cpp; 288 more
// ticks carry the player on. No drop key is used, so the rifle on the ground has to come from the
// death.
TestScenario death_drops_guns() {
  return scripted("death_drops_guns", kNoRole,
                  "A kill-zone death drops the corpse's rifle to the ground: the server-side death drop shows up in "
                  "the client's snapshot-driven ground-gun list.",
                  opening({t(19).buy(b::Rifle), t(192), t(96).turn(8.2f, 0.0f), t(1152).fwd(), t(288).fwd(), t(480)}),
                  {a::Connected{}, a::Died{}, a::GroundGunsSeen{{"Rifle"}}});
}

// Firing, buying and reloading with two weapons.

TestScenario dual_load_offhand_fire() {
  return scripted("dual_load_offhand_fire", kNoRole,
                  "LoadOffhand moves the spawn pistol into the left hand; while the pair is drawn LMB fires the "
                  "offhand and RMB fires the main, both in the same tick window.",
                  dual_opening({repeat(8, {t(28).fire().fire2().alt(), t(28)}), t(960)}),
                  {a::Connected{}, a::OffhandBecame{"Pistol"}, a::DualFiredBothHands{}});
}
// No frame after the opening holds alt, and that is the point of the run. The pistol must still be
// loaded, which the offhand check shows, yet stay silent while the rifle fires at least two shots.
TestScenario offhand_select_stays_single() {
  return scripted("offhand_select_stays_single", kNoRole,
                  "After Alt-loading the pistol into the offhand, plain-selecting knife then primary must not "
                  "redraw the pair: holding LMB fires only the main rifle, the offhand pistol never fires — it is "
                  "drawn solely while Alt is held.",
                  dual_opening({t(24).slot(3), t(76), t(24).slot(1), t(76), repeat(4, {t(38).fire(), t(28)}), t(768)}),
                  {a::Connected{}, a::OffhandBecame{"Pistol"}, a::MinMainHandShots{2}, a::NoOffhandShots{}});
}
// Starts from the plain opening because the spawn pistol has to stay in the right hand. Both fire
// keys are released for 28 ticks after each press, as a semi-automatic gun needs a new press for
// each shot.
TestScenario dual_pistols_fire() {
  return scripted("dual_pistols_fire", kNoRole,
                  "Alt-buy a BigPistol into the left hand while the spawn Pistol stays in the right: pulsing LMB+RMB "
                  "fires both semi-auto pistols, one shot per hand per press.",
                  opening({t(24).slot(2), t(76), t(19).buy(b::BigPistol).alt(), t(288),
                           repeat(8, {t(28).fire().fire2().alt(), t(28)}), t(1152)}),
                  {a::Connected{}, a::OffhandBecame{"BigPistol"}, a::DualFiredBothHands{}});
}
// Three purchases with a settled state between them: 288 ticks pass after each alt purchase, so
// the BigPistol is truly in the left hand before the second rifle pushes it out.
TestScenario offhand_buy_alt() {
  return scripted("offhand_buy_alt", kNoRole,
                  "Alt+buy sends BuyWeapon{to_offhand}: a BigPistol lands in the left hand, then a second rifle "
                  "replaces it (dual rifles) — the displaced BigPistol drops to the ground because the pistol slot "
                  "is occupied.",
                  opening({t(19).buy(b::Rifle), t(192), t(24).slot(1), t(76), t(19).buy(b::BigPistol).alt(), t(288),
                           t(19).buy(b::Rifle).alt(), t(288), t(960)}),
                  {a::Connected{}, a::OffhandBecame{"Rifle"}, a::PrimaryIs{"Rifle"}, a::GroundGunsSeen{{"BigPistol"}}});
}
// Slot 3 must come first, as it is the knife in the right hand that sends both purchases to the
// primary slot. The sniper then displaces the SMG there, which explains the SMG on the ground.
TestScenario offhand_buy_knife_out() {
  return scripted("offhand_buy_knife_out", kNoRole,
                  "Alt+buy a firearm with the knife out: no gun in the right hand means no dual, so the buy installs "
                  "into the primary slot as the main weapon instead of stranding a phantom on the knife. SMG then "
                  "Sniper leaves a single reachable Sniper primary, empty offhand, SMG on the ground.",
                  opening({t(24).slot(3), t(76), t(19).buy(b::SMG).alt(), t(288), t(19).buy(b::Sniper).alt(), t(288),
                           t(960)}),
                  {a::Connected{}, a::PrimaryIs{"Sniper"}, a::GroundGunsSeen{{"SMG"}}});
}
// The knife's id is 0, a real weapon here, so the check for an offhand shot with weapon 0 would
// fail if zero were treated as no weapon.
TestScenario offhand_knife_gun() {
  return scripted("offhand_knife_gun", kNoRole,
                  "LoadOffhand(knife) grips a knife copy in the left hand: LMB swings the offhand knife (wire id 0) "
                  "while RMB fires the main rifle the same ticks.",
                  opening({t(19).buy(b::Rifle), t(192), t(24).slot(1), t(76), t(19).load(w::Knife), t(288),
                           repeat(6, {t(28).fire().fire2().alt(), t(38)}), t(960)}),
                  {a::Connected{}, a::OffhandBecame{"Knife"}, a::OffhandFiredWeapon{0}, a::DualFiredBothHands{}});
}
// Three rifle shots come first so that its magazine has room to reload. Alt stays held from the
// first shot until 384 ticks after the reload press, because the toss applies only while the pair
// is drawn.
TestScenario dual_toss_reload() {
  return scripted("dual_toss_reload", kNoRole,
                  "Tap-R while dual tosses the cheaper gun (pistol) to the ground and starts the rifle's reload in "
                  "one motion; the server confirms the empty offhand.",
                  dual_opening({repeat(3, {t(28).fire2().alt(), t(38).alt()}), t(76).alt(), t(19).reload().alt(),
                                t(384).alt(), t(768)}),
                  {a::Connected{}, a::OffhandBecame{"None"}, a::GroundGunsSeen{{"Pistol"}}, a::ReloadStarted{"Rifle"}});
}
// Here the left button does the early shooting, since the pistol is the gun to be kept and
// reloaded. With the rifle dropped and the pistol back in its own slot, the primary slot ends up
// empty, hence the check for None.
TestScenario dual_toss_reload_manual() {
  return scripted("dual_toss_reload_manual", kNoRole,
                  "R+LMB while dual keeps the LEFT gun: the pistol is promoted home and selected, the rifle drops "
                  "to the ground, and the pistol's reload starts.",
                  dual_opening({repeat(3, {t(19).fire().alt(), t(48).alt()}), t(76).alt(), t(28).fire().reload().alt(),
                                t(384).alt(), t(672)}),
                  {a::Connected{}, a::AllWeaponsSwitched{{"Pistol"}}, a::GroundGunsSeen{{"Rifle"}},
                   a::OffhandBecame{"None"}, a::PrimaryIs{"None"}, a::ReloadStarted{"Pistol"}});
}
// The knife is drawn before the load so that the rifle goes to the left hand. Four held bursts
// spend rounds but must leave one in the chamber: a full magazine of 30 plus that round gives 31.
// The 1056 ticks after the press let the reload finish.
TestScenario dual_reload_knife_main() {
  return scripted("dual_reload_knife_main", kNoRole,
                  "R with the knife in the right hand and a rifle in the left keeps the RIFLE: the knife stows, the "
                  "rifle is promoted into the primary slot, drawn, and reloading — the gun is never tossed to "
                  "reload a magazine-less knife. The predicted reload must SURVIVE the server's promote "
                  "InventoryUpdate (which carries a rest-state ledger copy) and run to completion: the tactical "
                  "reload lands 31/30+1, proving the clobber that snapped the promoted gun to instantly-fireable is "
                  "gone.",
                  opening({t(19).buy(b::Rifle), t(192), t(24).slot(3), t(76), t(19).load(w::Rifle), t(288),
                           repeat(4, {t(38).fire().alt(), t(28).alt()}), t(76).alt(), t(19).reload().alt(),
                           t(384).alt(), t(672)}),
                  {a::Connected{}, a::AllWeaponsSwitched{{"Rifle"}}, a::OffhandBecame{"None"}, a::PrimaryIs{"Rifle"},
                   a::ReloadStarted{"Rifle"}, a::AmmoCount{31}});
}

// Each key repeats the name its builder passes to scripted, so the two must be renamed together. A
// builder without a row here is not offered by dual_wield_scenarios.
constexpr NamedBuilder kDualWield[] = {
    {"drop_gun_tap", &drop_gun_tap},
    {"drop_pickup_swap", &drop_pickup_swap},
    {"drop_pickup_grenade", &drop_pickup_grenade},
    {"auto_pickup_walkover", &auto_pickup_walkover},
    {"auto_pickup_grenade", &auto_pickup_grenade},
    {"drop_chord_hands", &drop_chord_hands},
    {"drop_main_keeps_offhand", &drop_main_keeps_offhand},
    {"pickup_left_hand", &pickup_left_hand},
    {"pickup_right_hand", &pickup_right_hand},
    {"death_drops_guns", &death_drops_guns},
    {"dual_load_offhand_fire", &dual_load_offhand_fire},
    {"offhand_select_stays_single", &offhand_select_stays_single},
    {"dual_pistols_fire", &dual_pistols_fire},
    {"offhand_buy_alt", &offhand_buy_alt},
    {"offhand_buy_knife_out", &offhand_buy_knife_out},
    {"offhand_knife_gun", &offhand_knife_gun},
    {"dual_toss_reload", &dual_toss_reload},
    {"dual_toss_reload_manual", &dual_toss_reload_manual},
    {"dual_reload_knife_main", &dual_reload_knife_main},
};

}  // namespace dual_wield_cpp

// Returns a view of a static array, which outlives any caller.
std::span<const NamedBuilder> dual_wield_scenarios() { return dual_wield_cpp::kDualWield; }

}  // namespace varlen::client
