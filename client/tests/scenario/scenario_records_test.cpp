/*
 * Holds the built-in scenario records to a table of expected values and pins the shared frame
 * helpers their scripts are made from. The record tests take each table row, build the record of
 * that name and compare it field by field, its checks first turned into the table's text form. A
 * registry test ties the builder families, the table and SCENARIO_REGISTRY together. The frame
 * tests call the helpers directly and then read fixed indexes of finished scripts, so a frame
 * added early in such a script shifts what they look at. The table is shared but only read, so the
 * tests may run in any order.
 */
#include "client/scenario/scenario_frames.hpp"
#include "client/scenario/test_scenarios.hpp"

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <typeinfo>
#include <vector>

#include <cxxabi.h>

namespace varlen::client {
namespace scenario_records_test {

// Short names for the table's map column, brought into scope by `using enum` so that the rows stay
// brief. map_path turns them into the path a record carries, so a new map needs an enumerator here
// and a case there.
enum class Map { kDet, kNet, kNav };
using enum Map;
// kNone is a real answer and not a gap: role_of turns it into an empty optional, and a record that
// does carry a role then fails against such a row.
enum class Role { kNone, kShooter, kTarget };
using enum Role;

// The records as the scenario tables give them: name, description, map, role, bot flag, tick sum,
// frame count (0 where the tables give none) and the checks with their payloads in order.
struct Golden {
  // The key for the lookups: the tests find the record, its builder and its registry entry by this
  // text, so the order of the rows has no effect.
  std::string_view name;
  // Compared character for character, so the arrows, long dashes and multiplication signs in a row
  // must be the same bytes as in the record.
  std::string_view description;
  Map map;
  // The role does not simply say who fires. friendly_fire_target and teammate_flash_victim hold
  // kShooter like their partners, and their descriptions speak of teammates; pairs of enemies hold
  // kShooter and kTarget.
  Role role;
  bool bot;
  // Sum of duration_ticks over the record's frames. 1920 ticks last ten seconds, so the 288 of
  // cannot_fire_empty is 1.5 seconds. The bot rows hold 0 because their records have no frames.
  u32 ticks;
  // 0 switches the comparison off and does not mean an empty script: reload_weapon has 0 here and
  // still runs 1992 ticks. A row with a count, such as drop_gun_tap with 5, is held to it exactly.
  game::usize frames;
  // Order counts, since the whole list is compared at once. Each text has the form that written()
  // produces, so a number must be spelled as fmt prints it: 7.2 for a speed, 11250 for money, with
  // no unit and no trailing zeros.
  std::vector<std::string> assertions;
};

// Built on the first call and kept to the end of the program, so the tests share one table by
// reference. The string views in it point at literals and stay valid as long.
const std::vector<Golden>& golden_rows() {
  // How a long payload reads: TraversedWaypoints in the nav_gauntlet row has 15 values, three
  // gates of five, each a label, x, y, z and a tolerance. The first gate, through_doorway, is thus
  // at (8, 0, 0.4) with tolerance 1.5. A new row also changes the totals asserted in
  // TheShortScriptsAreTheRefusedOnes, and its record must come from one of the four builder
  // families.
  static const std::vector<Golden> rows = {
    {"bot_ai", "AI-controlled bot player", kDet, kNone, true, 0, 0, {}},
    {"bot_plant_bomb", "Bot (Red carrier) navigates to bomb_zone_blue and plants", kDet, kShooter, true, 0, 0, {"Connected", "BombPlanted"}},
    {"bot_defuse_bomb", "Bot (Blue defender) navigates to planted bomb and defuses", kDet, kTarget, true, 0, 0, {"Connected", "BombDefused"}},
    {"nav_gauntlet", "Solo bot routes corridor+doorway+stairs+crate-jump and plants on the high platform", kNav, kShooter, true, 0, 0, {"Connected", "TraversedWaypoints(through_doorway,8,0,0.4,1.5,stair_top,18,1.26,0.4,1.6,high_platform,22.5,2.2,0,1.8)"}},
    {"cannot_fire_empty", "Weapon system initialized correctly", kDet, kNone, false, 288, 0, {"AmmoCount(12)", "Connected"}},
    {"reload_weapon", "Weapon reload restores ammunition", kDet, kNone, false, 1992, 0, {"HasAmmo"}},
    {"shotgun_reload_per_shell", "Shotgun reloads one shell per cycle. Fire 5/8, reload, wait 0.7 s — per-shell loads exactly 1 shell in that window; bulk would refill to 8. Asserts mag == 4.", kDet, kNone, false, 1240, 0, {"Connected", "AmmoCount(4)"}},
    {"sniper_zoom", "Sniper zoom - buy sniper, zoom in, fire, zoom out", kDet, kNone, false, 611, 0, {"Connected", "AmmoConsumed", "NotZoomed"}},
    {"automatic_fire", "Rapid fire test - multiple shots fired in sequence", kDet, kNone, false, 350, 0, {"Connected", "AmmoConsumed"}},
    {"primary_trade_in", "Single primary slot: buying a different primary auto-refunds the old purchase (rifle $2700 back) before charging the new one (sniper $4750) — net spend is the sniper's price only.", kDet, kNone, false, 1981, 0, {"Connected", "MinMoney(11250)", "MaxMoney(11250)", "AllWeaponsSwitched(Rifle,Sniper)"}},
    {"weapon_switch", "Weapon switching cycles through all slots with screenshots", kDet, kNone, false, 2016, 0, {"Connected"}},
    {"all_weapons", "Buy and screenshot all weapon viewmodels (requires --money 16000): Knife, Pistol, BigPistol, SMG, Rifle, Shotgun, Sniper", kDet, kNone, false, 1993, 0, {"Connected", "AllWeaponsSwitched(Knife,Pistol,BigPistol,SMG,Rifle,Shotgun,Sniper)"}},
    {"heavy_weapon_speed_cap", "Bhop with sniper (tests weapon equipped during bhop)", kDet, kNone, false, 1667, 0, {"Connected", "SpeedAboveBase"}},
    {"knife_speed_uncapped", "Bhop with knife (1.0x speed mult) reaches full speed", kDet, kNone, false, 1816, 0, {"Connected", "SpeedAboveBase", "MinSpeed(7.2)"}},
    {"weapon_3p_cycle", "Third-person weapon visibility: shooter cycles SMG → Shotgun → Rifle → Sniper → BigPistol → Pistol → Knife, firing each. Run with `--debug-cam side` to see weapon-in-hand alignment from the shooter's right profile. Visual regression check — no runtime assertion.", kNet, kShooter, false, 2990, 0, {"Connected"}},
    {"weapon_3p_observer", "Third-person visibility target: idle and watch shooter cycle weapons. Pairs with `weapon_3p_cycle`.", kNet, kTarget, false, 4819, 0, {"Connected"}},
    {"gun_skins", "Screenshot every gun viewmodel (Pistol, BigPistol, SMG, Shotgun, Rifle, Sniper) and verify all render on the unlit Forward pass so palette textures show untouched by world lighting.", kDet, kNone, false, 1965, 0, {"Connected", "ViewmodelRenderPathConsistent"}},
    {"hitbox_chest_shooter", "Pistol shot aimed at target's chest bone. Paired target asserts damage ≈ 50 (pistol base × chest 1.0×).", kDet, kShooter, false, 2003, 0, {"Connected"}},
    {"hitbox_chest_target", "Target stands still. Chest hit with pistol expects 50 damage (1.0× mult). Bounds allow one extra shot's worth of slop.", kDet, kTarget, false, 1939, 0, {"Connected", "MinDamage(40)", "MaxDamage(70)"}},
    {"hitbox_stomach_shooter", "Pistol shot aimed at target's stomach (DEF-hips / spine.001). Paired target asserts damage ≈ 62 (pistol 50 × stomach 1.25×).", kDet, kShooter, false, 947, 0, {"Connected"}},
    {"hitbox_stomach_target", "Stomach hit with pistol expects 62.5 damage (1.25× mult). Upper bound excludes chest (50) and head (200).", kDet, kTarget, false, 1267, 0, {"Connected", "MinDamage(55)", "MaxDamage(85)"}},
    {"hitbox_arm_shooter", "Pistol shot aimed to glance the target's arm (chest height, slight side offset). Arm multiplier is 1.0× same as chest — test confirms arm capsules are registered and full damage is applied.", kDet, kShooter, false, 948, 0, {"Connected"}},
    {"hitbox_arm_target", "Arm or chest hit with pistol expects ≈ 50 damage (1.0× mult). Passes if a body-region hit landed at all — guards against the 'arm ray misses the capsule and passes the body entirely' regression.", kDet, kTarget, false, 1267, 0, {"Connected", "MinDamage(40)", "MaxDamage(70)"}},
    {"hitbox_leg_shot_shooter", "Shooter aims down at target's legs and fires", kDet, kShooter, false, 2170, 0, {"Connected"}},
    {"hitbox_leg_shot_target", "Target walks then stands still, validates leg shots do reduced damage", kDet, kTarget, false, 2015, 0, {"Connected", "MaxDamage(85)"}},
    {"headshot_shooter", "Shooter kills target", kDet, kShooter, false, 864, 0, {"GotKill"}},
    {"headshot_target", "Target takes damage from shooter", kDet, kTarget, false, 768, 0, {"Died"}},
    {"ttk_ak_body_shooter", "Buy Rifle (AK, 110 dmg). One body hit should kill 100-HP target. Paired target asserts Died.", kDet, kShooter, false, 1050, 0, {"Connected", "GotKill"}},
    {"ttk_ak_body_target", "Stands still; should die from one rifle hit (110 dmg > 100 HP).", kDet, kTarget, false, 1363, 0, {"Connected", "Died"}},
    {"ttk_usp_body_shooter", "Default Pistol (50 dmg). Should need ≥ 2 body hits to kill. Paired target asserts Died.", kDet, kShooter, false, 969, 0, {"Connected", "GotKill"}},
    {"ttk_usp_body_target", "Stands still; should die from pistol body shots (2× 50 dmg ≥ 100 HP).", kDet, kTarget, false, 1363, 0, {"Connected", "Died"}},
    {"shoot_target", "Both run toward each other, shooter fires", kDet, kShooter, false, 1920, 4, {"GotKill"}},
    {"target_stand_still", "Target runs to center then stands still", kDet, kTarget, false, 1920, 0, {"TookDamage"}},
    {"damage_assist_finisher", "Solo kill — verifies resolver credits kill only, never self-assist", kDet, kShooter, false, 1632, 0, {"Connected", "GotKill"}},
    {"wallbang_test_shooter", "Rifles a target through a wallbang_100 panel at game (0, 1.5, -40)", kDet, kShooter, false, 2532, 0, {"Connected"}},
    {"wallbang_test_target", "Walks behind a wallbang_100 panel and stands still while shooter rifles through it", kDet, kTarget, false, 2342, 0, {"Connected", "TookDamage", "MinDamage(8)", "MaxDamage(95)"}},
    {"friendly_fire_shooter", "Stands at rear red spawn 2 m behind the front-spawn teammate, pitches down a fraction of a radian so the muzzle ray lands on the teammate's back rather than clearing their head, then fires a single pistol shot. Comp mode: 50% FF should still deal measurable damage.", kDet, kShooter, false, 2051, 0, {"Connected"}},
    {"friendly_fire_target", "Stands still at red front-spawn while teammate shooter empties a pistol into our back. Asserts the comp 50% friendly-fire multiplier delivers measurable damage (FF regressing to 0.0 would zero the assertion).", kDet, kShooter, false, 2323, 0, {"Connected", "MinDamage(10)"}},
    {"elimination_win_shooter", "Kill enemy to win round by elimination", kDet, kShooter, false, 1684, 0, {"Connected", "GotKill", "MinRoundsWon(1)"}},
    {"elimination_win_target", "Target for elimination win test", kDet, kTarget, false, 2419, 0, {"Connected", "Died"}},
    {"fall_damage", "Falling from height causes impact damage", kDet, kNone, false, 2976, 0, {"TookCollisionDamage"}},
    {"collision_damage_threshold", "Walking into wall at normal speed does NOT cause damage", kDet, kNone, false, 1977, 0, {"IsAlive", "HealthAt(100,5)"}},
    {"remote_reload_reloader", "Fires the pistol dry then reloads so the paired observer records the Reloading animation state in its remote-player sample stream.", kNet, kShooter, false, 1937, 0, {"Connected", "IsAlive", "HasAmmo"}},
    {"remote_reload_observer", "Watches the reloader fire dry then reload; asserts at least one observed Reloading anim state, guarding against a regression where reload state never reaches observers.", kNet, kTarget, false, 2208, 0, {"Connected", "IsAlive", "RemotePlayersObserved(1)", "ObservedRemoteReloading"}},
    {"remote_tracers_shooter", "Third-person networked tracer + wall-impact visibility. Shooter cycles Glock → USP → SMG → AK → Shotgun → Sniper, firing each at the −Z wall perpendicular to the observer's view. Pairs with `remote_tracers_observer`. Purely visual — no runtime assertion beyond connectivity.", kNet, kShooter, false, 5134, 0, {"Connected", "AmmoConsumed"}},
    {"remote_tracers_observer", "Idle witness for `remote_tracers_shooter`. First-person screenshots should show each weapon in the shooter's hands, a bright tracer sphere emerging from the gun and flying toward the −Z wall, and a dust puff where it lands.", kNet, kTarget, false, 7315, 0, {"Connected", "IsAlive", "RemotePlayersObserved(1)"}},
    {"faultnet_latency_150_shooter", "Shooter fires through 300ms RTT. Kill must register (via PlayerDied or the GameState.kills recovery path) and prediction drift stays bounded.", kDet, kShooter, false, 1980, 0, {"Connected", "GotKill", "MaxReconcileCorrectionMeters(1.5)"}},
    {"faultnet_latency_150_target", "Target runs to center under 300ms RTT and absorbs damage. Reconcile drift stays bounded (respawn-scale teleports are excluded from the correction metric).", kDet, kTarget, false, 1920, 0, {"Connected", "TookDamage", "MaxReconcileCorrectionMeters(1.5)"}},
    {"drop_gun_tap", "Tap-G drops the held spawn pistol: server spawns a ground gun (snapshot-rendered) and the InventoryUpdate falls the hands back to the knife.", kDet, kNone, false, 1947, 5, {"Connected", "GroundGunsSeen(Pistol)", "AllWeaponsSwitched(Knife)"}},
    {"drop_pickup_swap", "Tap-G drops the pistol just ahead, tap-E swap-picks it back up: the ground gun despawns from the snapshot and the pistol slot refills via InventoryUpdate.", kDet, kNone, false, 2033, 9, {"Connected", "GroundGunsSeen(Pistol)", "GroundGunGoneSeen", "PistolSlotRefilled"}},
    {"drop_pickup_grenade", "Tap-G drops one HE grenade to the ground (teammate pass), tap-E picks it back up: the dropped grenade rides the snapshot-driven ground list and despawns on pickup into the utility pool.", kDet, kNone, false, 2152, 13, {"Connected", "GroundGunsSeen(HE)", "GroundGunGoneSeen"}},
    {"auto_pickup_walkover", "Tap-G drops the spawn pistol forward, the self-pickup grace runs out, then walking onto it refills the empty pistol slot with no E press.", kDet, kNone, false, 2158, 8, {"Connected", "GroundGunsSeen(Pistol)", "GroundGunGoneSeen", "PistolSlotRefilled"}},
    {"auto_pickup_grenade", "G sets one HE at the feet, the self-pickup grace expires, then a short walk-onto auto-grabs it back into the utility pool with no E press.", kDet, kNone, false, 2008, 12, {"Connected", "GroundGunsSeen(HE)", "GroundGunGoneSeen"}},
    {"drop_chord_hands", "G+LMB drops the offhand pistol while dual, then G+RMB drops the main rifle — two ground guns, empty offhand confirmed, knife fallback in hand.", kDet, kNone, false, 2113, 13, {"Connected", "OffhandBecame(None)", "GroundGunsSeen(Pistol,Rifle)", "MinGroundGunsAppeared(2)", "AllWeaponsSwitched(Knife)"}},
    {"drop_main_keeps_offhand", "Tap-G with pistol (right) + SMG (left) drops the pistol to the ground and promotes the SMG into the primary slot, drawn — never stranding it on the knife fallback.", kDet, kNone, false, 2277, 11, {"Connected", "GroundGunsSeen(Pistol)", "PrimaryIs(SMG)", "OffhandBecame(None)", "AllWeaponsSwitched(SMG)"}},
    {"pickup_left_hand", "With a rifle in the right hand, hold E + LMB on the dropped ground pistol to pick it into the LEFT hand (offhand) — a genuine rifle+pistol dual; the ground gun despawns.", kDet, kNone, false, 2344, 13, {"Connected", "GroundGunsSeen(Pistol)", "GroundGunGoneSeen", "OffhandBecame(Pistol)", "PrimaryIs(Rifle)"}},
    {"pickup_right_hand", "Hold E + RMB on a ground pistol returns it to the pistol slot AND selects it (hold-E-into-right-hand always selects).", kDet, kNone, false, 2033, 9, {"Connected", "GroundGunsSeen(Pistol)", "GroundGunGoneSeen", "PistolSlotRefilled", "AllWeaponsSwitched(Knife,Pistol)"}},
    {"death_drops_guns", "A kill-zone death drops the corpse's rifle to the ground: the server-side death drop shows up in the client's snapshot-driven ground-gun list.", kDet, kNone, false, 2322, 8, {"Connected", "Died", "GroundGunsSeen(Rifle)"}},
    {"dual_load_offhand_fire", "LoadOffhand moves the spawn pistol into the left hand; while the pair is drawn LMB fires the offhand and RMB fires the main, both in the same tick window.", kDet, kNone, false, 2121, 25, {"Connected", "OffhandBecame(Pistol)", "DualFiredBothHands"}},
    {"offhand_select_stays_single", "After Alt-loading the pistol into the offhand, plain-selecting knife then primary must not redraw the pair: holding LMB fires only the main rifle, the offhand pistol never fires — it is drawn solely while Alt is held.", kDet, kNone, false, 1945, 21, {"Connected", "OffhandBecame(Pistol)", "MinMainHandShots(2)", "NoOffhandShots"}},
    {"dual_pistols_fire", "Alt-buy a BigPistol into the left hand while the spawn Pistol stays in the right: pulsing LMB+RMB fires both semi-auto pistols, one shot per hand per press.", kDet, kNone, false, 2102, 23, {"Connected", "OffhandBecame(BigPistol)", "DualFiredBothHands"}},
    {"offhand_buy_alt", "Alt+buy sends BuyWeapon{to_offhand}: a BigPistol lands in the left hand, then a second rifle replaces it (dual rifles) — the displaced BigPistol drops to the ground because the pistol slot is occupied.", kDet, kNone, false, 1980, 11, {"Connected", "OffhandBecame(Rifle)", "PrimaryIs(Rifle)", "GroundGunsSeen(BigPistol)"}},
    {"offhand_buy_knife_out", "Alt+buy a firearm with the knife out: no gun in the right hand means no dual, so the buy installs into the primary slot as the main weapon instead of stranding a phantom on the knife. SMG then Sniper leaves a single reachable Sniper primary, empty offhand, SMG on the ground.", kDet, kNone, false, 1769, 9, {"Connected", "PrimaryIs(Sniper)", "GroundGunsSeen(SMG)"}},
    {"offhand_knife_gun", "LoadOffhand(knife) grips a knife copy in the left hand: LMB swings the offhand knife (wire id 0) while RMB fires the main rifle the same ticks.", kDet, kNone, false, 2069, 21, {"Connected", "OffhandBecame(Knife)", "OffhandFiredWeapon(0)", "DualFiredBothHands"}},
    {"dual_toss_reload", "Tap-R while dual tosses the cheaper gun (pistol) to the ground and starts the rifle's reload in one motion; the server confirms the empty offhand.", kDet, kNone, false, 2158, 18, {"Connected", "OffhandBecame(None)", "GroundGunsSeen(Pistol)", "ReloadStarted(Rifle)"}},
    {"dual_toss_reload_manual", "R+LMB while dual keeps the LEFT gun: the pistol is promoted home and selected, the rifle drops to the ground, and the pistol's reload starts.", kDet, kNone, false, 2074, 18, {"Connected", "AllWeaponsSwitched(Pistol)", "GroundGunsSeen(Rifle)", "OffhandBecame(None)", "PrimaryIs(None)", "ReloadStarted(Pistol)"}},
    {"dual_reload_knife_main", "R with the knife in the right hand and a rifle in the left keeps the RIFLE: the knife stows, the rifle is promoted into the primary slot, drawn, and reloading — the gun is never tossed to reload a magazine-less knife. The predicted reload must SURVIVE the server's promote InventoryUpdate (which carries a rest-state ledger copy) and run to completion: the tactical reload lands 31/30+1, proving the clobber that snapped the promoted gun to instantly-fireable is gone.", kDet, kNone, false, 2128, 20, {"Connected", "AllWeaponsSwitched(Rifle)", "OffhandBecame(None)", "PrimaryIs(Rifle)", "ReloadStarted(Rifle)", "AmmoCount(31)"}},
    {"cook_he_explode_in_hand", "Holding an HE past its 3.5s fuse detonates it in-hand and kills the thrower", kDet, kNone, false, 1227, 9, {"Connected", "Died"}},
    {"die_cooking_he", "Dying mid-cook drops the primed HE at the corpse and detonates it there", kDet, kNone, false, 2705, 12, {"Connected", "Died", "CookedGrenadeDroppedOnDeath"}},
    {"cook_flash_explode_in_hand", "Holding a flashbang past its 1.5s fuse detonates it in-hand and blinds the thrower", kDet, kNone, false, 939, 9, {"Connected", "WasFlashed", "IsAlive"}},
    {"cook_molotov_explode_in_hand", "Holding a molotov past its 3.5s fuse detonates it at the thrower's feet and burns them", kDet, kNone, false, 1515, 9, {"Connected", "FireZoneActive", "TookFireDamage(1)"}},
    {"kamikaze_nade_cook", "Offhand HE cooks on held LMB PAST its fuse while RMB fires the main rifle: in-hand cook-off at the feet — the kamikaze grip. Self-damage proves the detonation.", kDet, kNone, false, 2210, 12, {"Connected", "OffhandBecame(None)", "MinMainHandShots(1)", "Died"}},
    {"dual_he_kamikaze_bhop", "An HE in each hand, both cooked past their fuses while bunny-hopping — double in-hand detonation. Self-damage proves both cooks ran to the end.", kDet, kNone, false, 2397, 28, {"Connected", "Died"}},
    {"dual_smoke_throw_apart", "A smoke in each hand, pins pulled together and released on the same tick — both clouds deploy in a tight pair, proving simultaneous dual-grip throws don't spawn coincident and collide.", kDet, kNone, false, 2018, 14, {"Connected", "SmokesLandedSeparation(0.1,2.5)"}},
    {"grenade_short_throw", "Short throw smoke rolls and deploys nearby", kDet, kNone, false, 1265, 9, {"Connected", "SmokeDeployed"}},
    {"grenade_wall_bounce", "Smoke bounces off wall and deploys", kDet, kNone, false, 1265, 9, {"Connected", "SmokeDeployed"}},
    {"smoke_air_fuse_snaps_to_ground", "Smoke fuse expiring mid-air must wait for the pellet to settle on a surface; cloud deploys after rest, not at throw apex.", kDet, kNone, false, 2878, 10, {"Connected", "SmokeDeployed", "SmokeDeployedBelowY(5)"}},
    {"throw_smoke_on_ramp", "Smoke grenade detonates and deploys when landing on a ramp slope", kDet, kNone, false, 1149, 11, {"Connected", "SmokeDeployed"}},
    {"throw_flashbang_on_ramp", "Flashbang detonates on a ramp and blinds player looking up the slope", kDet, kNone, false, 1149, 11, {"Connected", "WasFlashed"}},
    {"throw_he_on_ramp", "HE throw against a ramp completes a fuse cycle without crashing", kDet, kNone, false, 1149, 11, {"Connected", "IsAlive"}},
    {"throw_molotov_split", "Molotov tiles ground-snap across a ramp without floating or clipping", kDet, kNone, false, 957, 11, {"Connected", "FireZoneActive", "FireTileCount(8)", "FireTileSpread(1)"}},
    {"throw_molotov_off_ramp_top", "Molotov thrown from elevated ramp top creates a fire zone with full tile coverage", kDet, kNone, false, 2685, 13, {"Connected", "FireZoneActive", "FireTileCount(8)"}},
    {"throw_flashbang", "Flashbang blinds player with screen flash", kDet, kNone, false, 2033, 9, {"Connected", "WasFlashed"}},
    {"flash_enemy", "Throw flashbang at enemy", kDet, kShooter, false, 1937, 10, {"Connected"}},
    {"flash_victim", "Present for enemy flashbang", kDet, kTarget, false, 1843, 4, {"Connected"}},
    {"teammate_flash_thrower", "Throw flashbang at teammate — verifies server-side teammate-flash penalty", kDet, kShooter, false, 1937, 10, {"Connected"}},
    {"teammate_flash_victim", "Stand still and get flashed by a teammate (same-team pair)", kDet, kShooter, false, 1785, 4, {"Connected", "WasFlashed"}},
    {"flash_look_away_thrower", "Throw flashbang at enemy", kDet, kShooter, false, 2129, 10, {"Connected"}},
    {"flash_look_away_victim", "Turn away from flashbang, reduced flash effect", kDet, kTarget, false, 5280, 5, {"Connected", "WasFlashed"}},
    {"throw_smoke", "Smoke grenade creates smoke cloud at detonation point", kDet, kNone, false, 2033, 9, {"Connected", "SmokeDeployed"}},
    {"smoke_lifetime", "Throw smoke and watch for full SMOKE_DURATION — cloud must stay clumped, not drift apart.", kDet, kNone, false, 4721, 9, {"Connected", "SmokeDeployed"}},
    {"smoke_walk_into", "Throw smoke then walk into it; first-person view should go gray while inside the cloud.", kDet, kNone, false, 1649, 11, {"Connected", "SmokeDeployed"}},
    {"smoke_blocks_shot_shooter", "Deploy smoke in the lane, then fire pistol through it at the stationary target. Paired target asserts TookDamage — smoke must NOT block shots, it's vision-only.", kDet, kShooter, false, 1541, 23, {"Connected", "SmokeDeployed"}},
    {"smoke_blocks_shot_target", "Stand still past the deployed smoke. Must take damage — guards against accidentally adding shot-blocking to smoke.", kDet, kTarget, false, 1939, 3, {"Connected", "TookDamage"}},
    {"throw_molotov", "Molotov creates visible fire zone and kills player standing in it", kDet, kNone, false, 1937, 11, {"Connected", "FireZoneActive"}},
    {"molly_enemy", "Throw molotov at enemy", kDet, kShooter, false, 2129, 10, {"Connected"}},
    {"molly_victim", "Present for enemy molotov", kDet, kTarget, false, 2035, 4, {"Connected"}},
    {"throw_he", "HE grenade detonates and deals area damage", kDet, kNone, false, 1937, 10, {"Connected", "TookDamage"}},
    {"tinnitus_he_feet", "HE at close range drives tinnitus accumulator past threshold", kDet, kNone, false, 804, 10, {"Connected", "TinnitusPeakAbove(0.5)"}},
    {"shoot_dropped_grenade", "Shoot an inert dropped HE — the bullet detonates it and the point-blank blast kills the shooter. Inert (no fuse) means the death can ONLY be bullet-triggered detonation.", kDet, kNone, false, 1953, 17, {"Connected", "Died"}},
    {"he_chains_dropped_molotov", "Lob an HE next to an inert dropped molotov. The HE detonation chain-ignites the molotov into a fire zone — which, since the molotov is fuseless, proves the blast set it off.", kDet, kNone, false, 1934, 16, {"Connected", "FireZoneActive"}},
    {"warmup_respawn_after_suicide", "Suicide in warmup; verify warmup auto-respawn lands at spawn_red_0", kDet, kNone, false, 2129, 10, {"Connected", "Died", "AtPosition(-20,0,-15,1)"}},
  };
  return rows;
}

// The paths are spelled out here and not taken from the client's own map constants, so that a
// constant changed by mistake shows up as a failed row. Two of the maps are baked files, while the
// netcode map is a plain map.glb.
std::string_view map_path(Map map) {
  switch (map) {
    case kDet: return "data/maps/_tests/test_deterministic/map_baked.glb";
    case kNet: return "data/maps/_tests/test_netcode/map.glb";
    case kNav: return "data/maps/_tests/nav_gauntlet/map_baked.glb";
  }
  // Reached only by a value that is none of the enumerators, since each of the three returns
  // above. Without it such a value would run off the end of the function, which is undefined
  // behaviour.
  return "";
}

// The result is compared with the record's optional role. An empty optional equals only another
// empty one, so the comparison catches a missing role as well as a wrong or an unwanted one.
std::optional<TestRole> role_of(Role role) {
  if (role == kShooter) return TestRole::Shooter;
  if (role == kTarget) return TestRole::Target;
  return std::nullopt;
}

// Gets the name of a check from its C++ type, so the table's words are the type names themselves.
// Renaming a check type therefore fails the rows that use it until they are renamed too.
template <class K>
std::string kind_name() {
  int status = 0;
  // Called with a null buffer, __cxa_demangle allocates the text with malloc and passes ownership
  // to the caller; on failure it returns null.
  char* demangled = abi::__cxa_demangle(typeid(K).name(), nullptr, nullptr, &status);
  // If demangling fails, the raw type name is used. The comparison with the table then fails with
  // a readable difference, where building a string from null would be undefined behaviour.
  std::string name = demangled != nullptr ? demangled : typeid(K).name();
  // Must come after the copy into `name`, which would otherwise read freed memory. free accepts
  // null, so the failed case needs no branch of its own.
  std::free(demangled);
  // Keeps what follows the last colon, so a qualified name ending in assertion::MinSpeed becomes
  // MinSpeed. With no colon rfind returns npos, and npos + 1 wraps to 0, which keeps the whole
  // name.
  return name.substr(name.rfind(':') + 1);
}

// A check written as the tables write it: the kind, then its payload's values joined by commas.
template <class K>
std::string payload(const K& k) {
  // The kind of payload is recognised at compile time by the names of its members, and the first
  // branch that fits wins. The order therefore matters: the branches that print several values
  // stand before those for a single one, and a type with members from two branches is written by
  // the earlier one alone. A new check whose payload uses another member name needs its own
  // branch, or it ends in the last one and its value never reaches the comparison.
  if constexpr (requires { k.gates; }) {
    std::vector<std::string> parts;
    // Flattens a gate into five values. A label of stair_top at (18, 1.26, 0.4) with tolerance 1.6
    // becomes "stair_top,18,1.26,0.4,1.6".
    for (const Waypoint& gate : k.gates)
      parts.push_back(fmt::format("{},{},{},{},{}", gate.label, gate.pos.x, gate.pos.y, gate.pos.z, gate.tolerance));
    // Joins the gates with the same comma that separates the values inside one, so the text shows
    // no border between gates; the reader counts in fives.
    return fmt::format("{}", fmt::join(parts, ","));
  } else if constexpr (requires { k.pos; }) {
    // Position first and tolerance last, as in AtPosition(-20,0,-15,1): the point (-20, 0, -15)
    // within 1. fmt prints the shortest digits that give the same number back, which is why whole
    // coordinates appear without a decimal point.
    return fmt::format("{},{},{},{}", k.pos.x, k.pos.y, k.pos.z, k.tolerance);
  } else if constexpr (requires { k.expected; k.tolerance; }) {
    // Both members must be present for this branch. An expected 100 with a tolerance of 5 is
    // written "100,5", the target before the margin.
    return fmt::format("{},{}", k.expected, k.tolerance);
  } else if constexpr (requires { k.min; k.max; }) {
    // Lower bound first. A range from 0.1 to 2.5 is written "0.1,2.5"; a type with just one of the
    // two members does not match here.
    return fmt::format("{},{}", k.min, k.max);
  } else if constexpr (requires { k.names; }) {
    // The names keep their stored order, so "Rifle,Sniper" and "Sniper,Rifle" are different texts.
    // An empty list gives an empty text, and written() then shows the kind without parentheses.
    return fmt::format("{}", fmt::join(k.names, ","));
  } else if constexpr (requires { k.name; }) {
    return std::string(k.name);
  } else if constexpr (requires { k.weapon_id; }) {
    // The cast makes the id print as a number whatever its type is, as an enum or a character type
    // might not.
    return fmt::format("{}", static_cast<int>(k.weapon_id));
  } else if constexpr (requires { k.value; }) {
    // This and the branches below differ only in the member they read, since the check types name
    // their single value after what it measures. The name itself is not written: a limit of 11250
    // comes out as "11250", and the kind in front of it tells what is meant.
    return fmt::format("{}", k.value);
  } else if constexpr (requires { k.rounds; }) {
    return fmt::format("{}", k.rounds);
  } else if constexpr (requires { k.dollars; }) {
    return fmt::format("{}", k.dollars);
  } else if constexpr (requires { k.shots; }) {
    return fmt::format("{}", k.shots);
  } else if constexpr (requires { k.count; }) {
    return fmt::format("{}", k.count);
  } else if constexpr (requires { k.players; }) {
    return fmt::format("{}", k.players);
  } else if constexpr (requires { k.metres; }) {
    return fmt::format("{}", k.metres);
  } else if constexpr (requires { k.level; }) {
    return fmt::format("{}", k.level);
  } else if constexpr (requires { k.min_count; }) {
    return fmt::format("{}", k.min_count);
  } else if constexpr (requires { k.min_spread; }) {
    return fmt::format("{}", k.min_spread);
  } else if constexpr (requires { k.y; }) {
    return fmt::format("{}", k.y);
  } else {
    // For checks without a payload, such as Connected. The empty text is the signal for written()
    // to leave the parentheses out.
    return "";
  }
}

// Turns a check into the form used in the table, so that a failed comparison prints readable
// words. The visitor is generic, so payload() and kind_name() are instantiated for each
// alternative of the variant, and a new check type is picked up here without an edit.
std::string written(const TestAssertion& check) {
  return std::visit(
      [](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        // Worked out first because its emptiness decides the form: "7.2" from a MinSpeed gives
        // "MinSpeed(7.2)", while nothing from a Connected gives "Connected" and not "Connected()".
        const std::string values = payload(k);
        return values.empty() ? kind_name<K>() : fmt::format("{}({})", kind_name<K>(), values);
      },
      check);
}

// Looks only at the on-off controls. A frame that turns the view, buys, selects a slot or loads
// the offhand through a value still counts as holding no button, and the tests of the dual opening
// depend on that.
bool holds_a_button(const test_input::InputFrame& frame) {
  const game::PlayerInput& in = frame.input;
  // toggle_buy_menu is part of the list, so opening the menu counts as a button while buy_weapon
  // alone does not. An on-off control added to PlayerInput has to be added here for the frames to
  // be told apart by it.
  return in.forward || in.backward || in.left || in.right || in.jump || in.crouch || in.walk || in.fire ||
         in.secondary_fire || in.reload || in.use_key || in.drop_key || in.offhand_modifier || in.toggle_buy_menu ||
         in.zoom;
}

// Walks the table, so a record without a row goes unnoticed here; the registry test covers that
// direction by counting the builders.
TEST(ScenarioRecords, EveryRowIsItsTableRow) {
  for (const Golden& row : golden_rows()) {
    // Puts the record's name on each failure inside the loop body, which would otherwise give only
    // the line shared by all rows.
    SCOPED_TRACE(std::string(row.name));
    const std::optional<TestScenario> built = find_scenario(row.name);
    // An assertion and not an expectation, because the lines below dereference the optional. It
    // leaves the whole test, so rows after an unknown name are not looked at in that run.
    ASSERT_TRUE(built);
    // The lookup goes by the registry's name, while the record carries a name of its own. This
    // catches an entry that leads to another record's builder.
    EXPECT_EQ(built->name, row.name);
    EXPECT_EQ(built->description, row.description);
    EXPECT_EQ(built->map, map_path(row.map));
    EXPECT_EQ(built->role, role_of(row.role));
    EXPECT_EQ(built->is_bot, row.bot);
    // An empty optional is unequal to any number, so the 0 of a bot row asks for a sum that is
    // present and is 0, not for a missing one.
    EXPECT_EQ(built->duration_ticks(), row.ticks);
    // Skips the rows whose count is not given. For them the length of the script is held only
    // indirectly, through the tick sum.
    if (row.frames != 0) {
      EXPECT_EQ(built->frames.size(), row.frames);
    }
    // Bot rows have 0 in the count column, which the test above skips, so that they have no
    // scripted frames needs a check of its own.
    if (row.bot) {
      EXPECT_TRUE(built->frames.empty());
    }
    // The checks are compared as one list of texts, so a missing, extra, reordered or altered one
    // fails, and the message shows both lists in full.
    std::vector<std::string> checks;
    for (const TestAssertion& check : built->assertions) checks.push_back(written(check));
    EXPECT_EQ(checks, row.assertions);
    // A builder keeps no state: a second call makes an equal record.
    const TestScenario again = *find_scenario(row.name);
    // An expectation lets the test go on after a mismatch, which is why the loop below stops at
    // the shorter of the two scripts and cannot index past either.
    EXPECT_EQ(again.frames.size(), built->frames.size());
    EXPECT_EQ(again.assertions, built->assertions);
    for (game::usize i = 0; i < again.frames.size() && i < built->frames.size(); ++i)
      EXPECT_EQ(again.frames[i].input, built->frames[i].input) << i;
  }
}

// The start check refuses exactly the scripted records below the minimum; the bots have none.
TEST(ScenarioRecords, TheShortScriptsAreTheRefusedOnes) {
  // Four bot rows are left out, so 102 rows give 98 scripted ones. Bots have a sum of 0 and would
  // otherwise be counted as too short.
  game::usize scripted = 0;
  game::usize refused = 0;
  for (const Golden& row : golden_rows()) {
    if (row.bot) continue;
    ++scripted;
    const TestScenario built = *find_scenario(row.name);
    // The comparison is strict: a script of exactly 1920 ticks, such as shoot_target, is long
    // enough, and flash_victim with 1843 is not. The left side comes from the built record and the
    // real constant, the right side in the next line from the table alone, so the two are worked
    // out independently.
    const bool below = *built.duration_ticks() < kMinScenarioTicks;
    EXPECT_EQ(below, row.ticks < 1920) << row.name;
    // Counts what the real constant refuses, not what the table predicts, so the total below
    // checks the code and not just the rows.
    refused += below ? 1 : 0;
  }
  // The totals guard the table itself, since a deleted row would make the loops above pass with
  // less to check. Adding a record means raising the first number, the second if it is scripted,
  // and the third if it is also below 1920 ticks.
  EXPECT_EQ(golden_rows().size(), 102u);
  EXPECT_EQ(scripted, 98u);
  EXPECT_EQ(refused, 33u);
  // These names are looked up without the table, so they hold even if a row and its record are
  // changed together. They reach from 350 ticks for automatic_fire to 1684 for
  // elimination_win_shooter.
  for (const char* name : {"automatic_fire", "elimination_win_shooter", "smoke_blocks_shot_shooter", "headshot_target"})
    EXPECT_LT(*find_scenario(name)->duration_ticks(), kMinScenarioTicks) << name;
  // Two of these, shoot_target and faultnet_latency_150_target, have exactly 1920 ticks and so pin
  // the boundary from above; a minimum raised by one tick would fail here.
  for (const char* name : {"reload_weapon", "shoot_target", "faultnet_latency_150_target", "hitbox_chest_target"})
    EXPECT_GE(*find_scenario(name)->duration_ticks(), kMinScenarioTicks) << name;
}

// Each record sits at its own registry row, and no name is built by two families.
TEST(ScenarioRecords, TheRecordsSitAtTheirRegistryRows) {
  // Hides the function `written` within this test. It holds the names the families build, and a
  // set is used because insert reports a name that is already there.
  std::set<std::string_view> written;
  // insert returns false in `second` for a duplicate, which catches a name repeated within one
  // family as well as across two. The four families are read directly, without going through the
  // registry.
  for (const auto family : {bot_scenarios(), combat_scenarios(), grenade_scenarios(), dual_wield_scenarios()})
    for (const NamedBuilder& builder : family) EXPECT_TRUE(written.insert(builder.name).second) << builder.name;
  // The table has 102 rows with different names. With 102 different builder names and each row's
  // name found among them in the loop below, the two sets are equal, so no builder is left without
  // a row.
  EXPECT_EQ(written.size(), 102u);
  for (const Golden& row : golden_rows()) {
    EXPECT_TRUE(written.contains(row.name)) << row.name;
    // Searches by the entry's name member through a projection. The assertion after it has to come
    // before the dereference, as a failed search returns the end.
    const auto entry = std::ranges::find(SCENARIO_REGISTRY, row.name, &ScenarioEntry::name);
    ASSERT_NE(entry, SCENARIO_REGISTRY.end()) << row.name;
    // Runs the builder stored in the entry, so a right name beside a wrong function is caught. The
    // description serves as the fingerprint of the record.
    EXPECT_EQ(entry->build().description, row.description);
  }
}

// Adds up the frames of a bare list, for helpers tested before a scenario exists around them. An
// empty list gives 0.
u32 ticks_of(const Frames& frames) {
  u32 sum = 0;
  for (const test_input::InputFrame& frame : frames) sum += frame.duration_ticks;
  return sum;
}

// Tests the helpers on lists made here, apart from any scenario. Each size is asserted first
// because the fixed indexes after it would otherwise read past the end.
TEST(ScenarioFrames, TheSharedOpeningsAppendTheirFrames) {
  // One frame is put in beforehand to show that the helper appends: it must still be at index 0
  // afterwards, and the two new frames follow it.
  Frames frames = {t(7).fwd().frame()};
  push_playing_start(frames);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_TRUE(frames[0].input.forward);
  EXPECT_EQ(frames[1].duration_ticks, 38u);
  // Only this first added frame is checked for the wait flag. The sum counts its own 38 ticks and
  // not the time spent waiting, so 38 + 57 = 95 is the scripted length whatever the round does.
  EXPECT_TRUE(frames[1].wait_for_playing_phase);
  EXPECT_EQ(frames[2].duration_ticks, 57u);
  EXPECT_EQ(ticks_of(frames), 7u + 95u);

  Frames dual;
  push_dual_rifle_pistol(dual);
  ASSERT_EQ(dual.size(), 6u);
  EXPECT_EQ(ticks_of(dual), 618u);
  // Buying, selecting and loading are all set as values in this opening, so holds_a_button is
  // false for its six frames. The later test of dual_load_offhand_fire uses this to find where the
  // opening ends.
  for (const test_input::InputFrame& frame : dual) EXPECT_FALSE(holds_a_button(frame));
  // The order is what makes the pair: the rifle is bought at index 0, slot 1 is selected at 2, and
  // the pistol is loaded into the offhand at 4. The sum of 618 ticks holds the timing of the six
  // frames together.
  EXPECT_EQ(dual[0].input.buy_weapon, buy_slot::Rifle);
  EXPECT_EQ(dual[2].input.weapon_slot, 1);
  EXPECT_EQ(dual[4].input.load_offhand, weapon_id::Pistol);

  // A cycle is nine frames long, and that length is also the stride used below to find the sixth
  // cycle inside weapon_3p_cycle.
  Frames cycle;
  push_weapon_cycle(cycle, buy_slot::Shotgun, 1);
  ASSERT_EQ(cycle.size(), 9u);
  EXPECT_EQ(ticks_of(cycle), 428u);
  // The weapon passed in is bought at index 2, between the two menu toggles, and the slot passed
  // in is selected at index 5, before the shot at 7.
  EXPECT_EQ(cycle[2].input.buy_weapon, buy_slot::Shotgun);
  EXPECT_EQ(cycle[5].input.weapon_slot, 1);
  EXPECT_TRUE(cycle[7].input.fire);
  // The toggle is sent twice, at 0 and 4, so the menu ends in the state it began in and the next
  // cycle can start the same way. One toggle alone would turn the meaning of the following cycle
  // round.
  EXPECT_TRUE(cycle[0].input.toggle_buy_menu && cycle[4].input.toggle_buy_menu);

  // Unlike the push helpers this one returns a fresh list, so it belongs at the very start of a
  // script and its indexes are the script's own.
  const Frames ramp = ramp_setup_frames(buy_slot::Molotov);
  ASSERT_EQ(ramp.size(), 7u);
  EXPECT_EQ(ticks_of(ramp), 440u);
  EXPECT_EQ(ramp[2].input.buy_weapon, buy_slot::Molotov);
  // The wait for the playing phase comes after the purchase at index 2 and before the turn and the
  // walk, at 4, 5 and 6. Swapping the turn and the walk would send the player off in another
  // direction.
  EXPECT_TRUE(ramp[4].wait_for_playing_phase);
  EXPECT_EQ(ramp[5].input.mouse_delta, glm::vec2(16.35f, 0.0f));
  EXPECT_TRUE(ramp[6].input.forward);
}

// Links the helpers to real scripts. A helper changed without the scripts that write the same
// frames out, or the other way round, fails here even when both are consistent in themselves.
TEST(ScenarioFrames, TheScriptsUseTheSharedFrames) {
  // The molotov split writes the ramp opening out itself; the frames are the same.
  const TestScenario split = *find_scenario("throw_molotov_split");
  // Seven frames, compared with the first seven of the script's eleven. Input, duration and wait
  // flag are each checked, since two frames with equal input can still differ in timing.
  const Frames ramp = ramp_setup_frames(buy_slot::Molotov);
  for (game::usize i = 0; i < ramp.size(); ++i) {
    EXPECT_EQ(split.frames[i].input, ramp[i].input) << i;
    EXPECT_EQ(split.frames[i].duration_ticks, ramp[i].duration_ticks) << i;
    EXPECT_EQ(split.frames[i].wait_for_playing_phase, ramp[i].wait_for_playing_phase) << i;
  }
  // The sixth weapon cycle, written out, equals a pushed one.
  const TestScenario cycle = *find_scenario("weapon_3p_cycle");
  // The three leading frames and five cycles of nine come first, so the sixth starts at 3 + 5 * 9
  // = 48 and covers indexes 48 to 56. Only the inputs are compared here; the record's table row
  // holds its total at 2990 ticks.
  Frames sixth;
  push_weapon_cycle(sixth, buy_slot::BigPistol, 2);
  for (game::usize i = 0; i < sixth.size(); ++i) EXPECT_EQ(cycle.frames[3 + 5 * 9 + i].input, sixth[i].input) << i;
  // The first frame after the dual opening is the first that holds a button.
  const TestScenario dual = *find_scenario("dual_load_offhand_fire");
  // Eight is what push_playing_start with two frames and push_dual_rifle_pistol with six append
  // together. If either helper changes its length, this bound and the index after it must move
  // with it.
  for (game::usize i = 0; i < 8; ++i) EXPECT_FALSE(holds_a_button(dual.frames[i])) << i;
  EXPECT_TRUE(holds_a_button(dual.frames[8]));
}

// The two-grenade hop: a 9-tick jump frame without a turn, then a 96-tick glide with one.
TEST(ScenarioFrames, TheHopStepIsAJumpThenAGlide) {
  // Indexes 11 and 12 are the first hop and 13 and 14 the second, so a frame put in ahead of them
  // in the script shifts all four. One hop is 9 + 96 = 105 ticks.
  const TestScenario bhop = *find_scenario("dual_he_kamikaze_bhop");
  const test_input::InputFrame& jump = bhop.frames[11];
  const test_input::InputFrame& glide = bhop.frames[12];
  EXPECT_EQ(jump.duration_ticks, 9u);
  // The first hop holds the secondary button with the offhand modifier but not fire, which sets it
  // apart from the next one. The negated term matters: without it a script that pressed both from
  // the start would also pass.
  EXPECT_TRUE(jump.input.jump && jump.input.secondary_fire && jump.input.offhand_modifier && !jump.input.fire);
  // The turn belongs to the glide alone, so the jump frame must have a zero delta and not merely a
  // small one.
  EXPECT_EQ(jump.input.mouse_delta, glm::vec2(0.0f));
  EXPECT_EQ(glide.duration_ticks, 96u);
  EXPECT_FALSE(glide.input.jump);
  EXPECT_EQ(glide.input.mouse_delta, glm::vec2(0.8f, 0.0f));
  // Every later hop also cooks the left grenade.
  EXPECT_TRUE(bhop.frames[13].input.fire && bhop.frames[14].input.fire);
  // The turn changes sign from one glide to the next, +0.8 and then -0.8, so over two hops the
  // turns cancel and the path weaves instead of circling.
  EXPECT_EQ(bhop.frames[14].input.mouse_delta, glm::vec2(-0.8f, 0.0f));
}

}  // namespace scenario_records_test
}  // namespace varlen::client
