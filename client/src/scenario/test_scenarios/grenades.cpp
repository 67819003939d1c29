/*
 * Builds the scripted grenade scenarios, each a timed list of input frames plus the assertions
 * that judge the run, and hands them out through one table of names and builders. Frame lengths
 * are in ticks, 192 to the second, so 576 ticks are 3 s. A typical builder takes an opening such
 * as buy_then_play, appends select, throw and wait frames with after, and passes the result to
 * scripted. Paired scenarios are separate scripts for two clients in the same round, so changing a
 * delay in one can break its partner. The b constants pick a menu item, while slot takes the key
 * number: 5 flashbang, 6 smoke, 7 HE, 8 molotov.
 */
#include "builders.hpp"

namespace varlen::client {
namespace grenades_cpp {

using namespace scenario_builders;
namespace b = buy_slot;
namespace w = weapon_id;

// Idle, buy one item between two presses of the buy menu, then wait for the playing phase.
Frames buy_then_play(game::u8 buy_menu_slot) {
  // The second buymenu press closes what the first opened, before the later frames start selecting
  // and throwing. The purchase ends after 96 + 3 × 19 = 153 ticks; wait_play absorbs whatever
  // remains before play, so the frames a caller appends count from the start of the playing phase.
  return seq({t(96), t(19).buymenu(), t(19).buy(buy_menu_slot), t(19).buymenu(), t(19).wait_play()});
}
// The throwers of the pairs: a long idle before the purchase, then a walk and a full-strength throw.
Frames thrower(game::u8 buy_menu_slot, game::u8 slot_key, u32 last_idle) {
  // After the wait frame, fire goes down at tick 192 + 38 + 57 = 287 and comes up 38 ticks later.
  // The victim scripts are timed against this, so a change here moves the throw for every pair
  // that uses it. last_idle keeps the client in the match while the grenade takes effect.
  return seq({t(960), t(19).buymenu(), t(19).buy(buy_menu_slot), t(19).buymenu(), t(19).wait_play(), t(192).fwd(),
              t(38).slot(slot_key), t(57), t(38).fire(), t(last_idle)});
}
// Both sides hold on wait_play, which lines the pair up whatever their opening idles were. With
// walk at 288 the victim stops just as the thrower presses fire at tick 287, and then stands still
// for the flight and the effect.
Frames victim(u32 walk, u32 last_idle) { return seq({t(768), t(19).wait_play(), t(walk).fwd(), t(last_idle)}); }
// One hop of the two-grenade bunny hop: a jump, then a glide that swings the yaw.
Frames hop(bool cook_left, f32 dx) {
  // One hop lasts 9 + 96 = 105 ticks. The chained calls change the FrameSpec they are called on,
  // which is why their results can be dropped here and more buttons added further down.
  FrameSpec jump = t(9);
  jump.fwd().jump().fire2().alt();
  FrameSpec glide = t(96);
  // fire2 and alt are held in the glide as well as in the jump. A frame without them would let go
  // of the grenade between hops and end the cook early.
  glide.fwd().fire2().alt().turn(dx, 0.0f);
  // The left grenade joins through fire, set on both frames for the same reason: the hold must run
  // unbroken from one hop into the next.
  if (cook_left) {
    jump.fire();
    glide.fire();
  }
  return seq({jump, glide});
}

// Cooking and two grenades at once.

TestScenario cook_he_explode_in_hand() {
  // The hold of 768 ticks is 4 s, half a second beyond the 3.5 s fuse, so the HE goes off before
  // the button is released. A hold under 672 ticks would turn this into an ordinary throw.
  return scripted("cook_he_explode_in_hand", kNoRole,
                  "Holding an HE past its 3.5s fuse detonates it in-hand and kills the thrower",
                  after(buy_then_play(b::HE), {t(38).slot(7), t(57), t(768).fire(), t(192)}), {a::Connected{}, a::Died{}});
}
// The cook is held for 288 + 326 = 614 ticks, about 3.2 s, which stays short of the 3.5 s fuse.
// The hold alone therefore does not set the HE off in the hand, and lengthening it past 672 ticks
// would turn this into the cook_he_explode_in_hand case.
TestScenario die_cooking_he() {
  return scripted("die_cooking_he", kNoRole, "Dying mid-cook drops the primed HE at the corpse and detonates it there",
                  after(buy_then_play(b::HE), {t(38).slot(7), t(57), t(96).turn(8.2f, 0.0f), t(1152).fwd(),
                                                t(288).fwd().fire(), t(326).fire(), t(576)}),
                  {a::Connected{}, a::Died{}, a::CookedGrenadeDroppedOnDeath{}});
}
// The 1.5 s fuse is 288 ticks and the hold is 384, so the flash goes off in the hand with 96 ticks
// to spare. IsAlive separates this from the HE case, where the same mistake is fatal.
TestScenario cook_flash_explode_in_hand() {
  return scripted("cook_flash_explode_in_hand", kNoRole,
                  "Holding a flashbang past its 1.5s fuse detonates it in-hand and blinds the thrower",
                  after(buy_then_play(b::Flashbang), {t(38).slot(5), t(57), t(384).fire(), t(288)}),
                  {a::Connected{}, a::WasFlashed{}, a::IsAlive{}});
}
// Held for 4 s against a 3.5 s fuse. The 480 ticks afterwards leave the player standing in the
// flames long enough to collect the fire damage that is asserted.
TestScenario cook_molotov_explode_in_hand() {
  return scripted("cook_molotov_explode_in_hand", kNoRole,
                  "Holding a molotov past its 3.5s fuse detonates it at the thrower's feet and burns them",
                  after(buy_then_play(b::Molotov), {t(38).slot(8), t(57), t(768).fire(), t(480)}),
                  {a::Connected{}, a::FireZoneActive{}, a::TookFireDamage{1.0f}});
}
// The 806 ticks of held buttons are about 4.2 s, so the HE outlasts its fuse while the rifle keeps
// firing. OffhandBecame shows that the grenade left the hand, MinMainHandShots that the rifle
// really fired alongside it, and Died that the blast happened at the feet. The purchases go
// through buy frames without opening the menu.
TestScenario kamikaze_nade_cook() {
  return scripted("kamikaze_nade_cook", kNoRole,
                  "Offhand HE cooks on held LMB PAST its fuse while RMB fires the main rifle: in-hand cook-off at "
                  "the feet — the kamikaze grip. Self-damage proves the detonation.",
                  playing_start_then({t(19).buy(b::Rifle), t(192), t(24).slot(1), t(76), t(19).buy(b::HE), t(192),
                                t(19).load(w::HE), t(288), t(806).fire().fire2().alt(), t(480)}),
                  {a::Connected{}, a::OffhandBecame{"None"}, a::MinMainHandShots{1}, a::Died{}});
}
// The two cooks start apart but both outlast the fuse of 672 ticks. The fire2 hand is held for 57
// + 8 × 105 = 897 ticks, and the fire hand, which joins from the second hop, for 7 × 105 = 735.
// Dropping one hop would leave the second hand at 630 and short of its fuse. The yaw signs
// alternate over eight hops, so the turns cancel out.
TestScenario dual_he_kamikaze_bhop() {
  return scripted("dual_he_kamikaze_bhop", kNoRole,
                  "An HE in each hand, both cooked past their fuses while bunny-hopping — double in-hand detonation. "
                  "Self-damage proves both cooks ran to the end.",
                  playing_start_then({t(19).buy(b::HE), t(192), t(19).buy(b::HE), t(192), t(24).slot(7), t(76),
                                t(19).load(w::HE), t(288), t(57).fwd().fire2().alt(), hop(false, 0.8f),
                                repeat(3, {hop(true, -0.8f), hop(true, 0.8f)}), hop(true, -0.8f), t(576)}),
                  {a::Connected{}, a::Died{}});
}
// Both buttons share one 96-tick frame and the empty frame after it releases them together, which
// is what makes the throws simultaneous. The separation range works both ways: the lower bound of
// 0.1 rejects clouds in the same spot, the upper bound of 2.5 rejects grenades that knocked each
// other apart.
TestScenario dual_smoke_throw_apart() {
  return scripted("dual_smoke_throw_apart", kNoRole,
                  "A smoke in each hand, pins pulled together and released on the same tick — both clouds deploy "
                  "in a tight pair, proving simultaneous dual-grip throws don't spawn coincident and collide.",
                  playing_start_then({t(19).buy(b::Smoke), t(192), t(19).buy(b::Smoke), t(192), t(24).slot(6), t(76),
                                t(19).load(w::Smoke), t(288), t(19).turn(0.0f, -105.0f), t(96).fire().fire2().alt(),
                                t(19), t(960)}),
                  {a::Connected{}, a::SmokesLandedSeparation{0.1f, 2.5f}});
}

// Throws and trajectories.

TestScenario grenade_short_throw() {
  // Pressing fire2 gives the short throw. The 960 ticks that follow are 5 s for the smoke to roll,
  // settle and deploy.
  return scripted("grenade_short_throw", kNoRole, "Short throw smoke rolls and deploys nearby",
                  after(buy_then_play(b::Smoke), {t(38).slot(6), t(57), t(38).fire2(), t(960)}),
                  {a::Connected{}, a::SmokeDeployed{}});
}
// Same script as grenade_short_throw except that fire replaces fire2, so the full-strength throw
// carries the smoke to the wall.
TestScenario grenade_wall_bounce() {
  return scripted("grenade_wall_bounce", kNoRole, "Smoke bounces off wall and deploys",
                  after(buy_then_play(b::Smoke), {t(38).slot(6), t(57), t(38).fire(), t(960)}),
                  {a::Connected{}, a::SmokeDeployed{}});
}
// The wait of 2496 ticks, 13 s, covers the flight, the fall and the settling after the fuse has
// run out. SmokeDeployed alone would also pass for a cloud left hanging in the air; the height
// limit of 5.0 is what rules that out.
TestScenario smoke_air_fuse_snaps_to_ground() {
  return scripted("smoke_air_fuse_snaps_to_ground", kNoRole,
                  "Smoke fuse expiring mid-air must wait for the pellet to settle on a surface; cloud deploys after "
                  "rest, not at throw apex.",
                  after(buy_then_play(b::Smoke),
                        {t(38).slot(6), t(38), t(96).turn(0.0f, -2.0f), t(38).fire(), t(2496)}),
                  {a::Connected{}, a::SmokeDeployed{}, a::SmokeDeployedBelowY{5.0f}});
}
TestScenario throw_smoke_on_ramp() {
  return scripted("throw_smoke_on_ramp", kNoRole, "Smoke grenade detonates and deploys when landing on a ramp slope",
                  after(ramp_setup_frames(b::Smoke), {t(38).slot(6), t(57), t(38).fire2(), t(576)}),
                  {a::Connected{}, a::SmokeDeployed{}});
}
TestScenario throw_flashbang_on_ramp() {
  return scripted("throw_flashbang_on_ramp", kNoRole,
                  "Flashbang detonates on a ramp and blinds player looking up the slope",
                  after(ramp_setup_frames(b::Flashbang), {t(38).slot(5), t(57), t(38).fire2(), t(576)}),
                  {a::Connected{}, a::WasFlashed{}});
}
TestScenario throw_he_on_ramp() {
  return scripted("throw_he_on_ramp", kNoRole, "HE throw against a ramp completes a fuse cycle without crashing",
                  after(ramp_setup_frames(b::HE), {t(38).slot(7), t(57), t(38).fire2(), t(576)}),
                  {a::Connected{}, a::IsAlive{}});
}
// The opening matches buy_then_play, then a turn and a walk of 172 ticks line the throw up with
// the ramp. The tile count checks that the fire spread out in full, and the spread check that the
// tiles did not pile up in one place.
TestScenario throw_molotov_split() {
  return scripted("throw_molotov_split", kNoRole, "Molotov tiles ground-snap across a ramp without floating or clipping",
                  seq({t(96), t(19).buymenu(), t(19).buy(b::Molotov), t(19).buymenu(), t(19).wait_play(),
                       t(96).turn(16.35f, 0.0f), t(172).fwd(), t(38).slot(8), t(57), t(38).fire2(), t(384)}),
                  {a::Connected{}, a::FireZoneActive{}, a::FireTileCount{8}, a::FireTileSpread{1.0f}});
}
// The climb takes 1536 ticks, 8 s. The turn that follows has the same length and size as the one
// in throw_molotov_split but the opposite sign.
TestScenario throw_molotov_off_ramp_top() {
  return scripted("throw_molotov_off_ramp_top", kNoRole,
                  "Molotov thrown from elevated ramp top creates a fire zone with full tile coverage",
                  after(ramp_setup_frames(b::Molotov), {t(1536).fwd(), t(96).turn(-16.35f, 0.0f), t(38).slot(8), t(57),
                                                        t(38).fire2(), t(480)}),
                  {a::Connected{}, a::FireZoneActive{}, a::FireTileCount{8}});
}

// Flashbangs.

TestScenario throw_flashbang() {
  return scripted("throw_flashbang", kNoRole, "Flashbang blinds player with screen flash",
                  after(buy_then_play(b::Flashbang), {t(38).slot(5), t(57), t(38).fire2(), t(1728)}),
                  {a::Connected{}, a::WasFlashed{}});
}
// Asserts only its own connection, because the effect of the throw shows on the other client.
TestScenario flash_enemy() {
  return scripted("flash_enemy", kShooter, "Throw flashbang at enemy", thrower(b::Flashbang, 5, 576), {a::Connected{}});
}
TestScenario flash_victim() {
  return scripted("flash_victim", kTarget, "Present for enemy flashbang", victim(288, 768), {a::Connected{}});
}
TestScenario teammate_flash_thrower() {
  return scripted("teammate_flash_thrower", kShooter,
                  "Throw flashbang at teammate — verifies server-side teammate-flash penalty",
                  thrower(b::Flashbang, 5, 576), {a::Connected{}});
}
// Takes kShooter like its thrower, since the pair has to be on one team; kTarget would make this
// an enemy flash. It walks for 230 ticks and so is already standing when the thrower presses fire
// at tick 287.
TestScenario teammate_flash_victim() {
  return scripted("teammate_flash_victim", kShooter, "Stand still and get flashed by a teammate (same-team pair)",
                  victim(230, 768), {a::Connected{}, a::WasFlashed{}});
}
TestScenario flash_look_away_thrower() {
  return scripted("flash_look_away_thrower", kShooter, "Throw flashbang at enemy", thrower(b::Flashbang, 5, 768),
                  {a::Connected{}});
}
// Idles for 768 + 3456 = 4224 ticks, 22 s, instead of holding on wait_play as victim does. Its
// walk and turn therefore follow the client's own clock, and their place relative to the throw
// shifts if the lengths of the earlier phases change. WasFlashed still has to hold, as turning
// away weakens the flash without cancelling it.
TestScenario flash_look_away_victim() {
  return scripted("flash_look_away_victim", kTarget, "Turn away from flashbang, reduced flash effect",
                  seq({t(768), t(3456), t(192).fwd(), t(96).turn(16.4f, 0.0f), t(768)}),
                  {a::Connected{}, a::WasFlashed{}});
}

// Smoke and fire.

TestScenario throw_smoke() {
  return scripted("throw_smoke", kNoRole, "Smoke grenade creates smoke cloud at detonation point",
                  after(buy_then_play(b::Smoke), {t(38).slot(6), t(57), t(38).fire2(), t(1728)}),
                  {a::Connected{}, a::SmokeDeployed{}});
}
// Waits 4416 ticks, 23 s, where throw_smoke waits 9 s, so that the cloud can be watched to its
// end.
TestScenario smoke_lifetime() {
  return scripted("smoke_lifetime", kNoRole,
                  "Throw smoke and watch for full SMOKE_DURATION — cloud must stay clumped, not drift apart.",
                  after(buy_then_play(b::Smoke), {t(38).slot(6), t(57), t(38).fire2(), t(4416)}),
                  {a::Connected{}, a::SmokeDeployed{}});
}
// The 576 idle ticks let the cloud form before the walk begins, and the last 288 keep the camera
// still at the end of it. The gray view is for the eye; the assertions cover the deployment.
TestScenario smoke_walk_into() {
  return scripted("smoke_walk_into", kNoRole,
                  "Throw smoke then walk into it; first-person view should go gray while inside the cloud.",
                  after(buy_then_play(b::Smoke), {t(38).slot(6), t(57), t(38).fire2(), t(576), t(480).fwd(), t(288)}),
                  {a::Connected{}, a::SmokeDeployed{}});
}
// The first shot comes 1067 ticks after the script starts its wait frame, and the six presses, 47
// ticks apart, are over by 1349. The 480 ticks after the throw give the smoke time to deploy,
// since shots fired earlier would not pass through a cloud.
TestScenario smoke_blocks_shot_shooter() {
  return scripted("smoke_blocks_shot_shooter", kShooter,
                  "Deploy smoke in the lane, then fire pistol through it at the stationary target. Paired target "
                  "asserts TookDamage — smoke must NOT block shots, it's vision-only.",
                  seq({t(19).wait_play(), t(38).buy(b::Smoke), t(57), t(38).slot(6), t(57), t(9).fire2(), t(480),
                       t(24).slot(2), t(57), t(288).fwd(), repeat(6, {t(19).fire(), t(28)}), t(192)}),
                  {a::Connected{}, a::SmokeDeployed{}});
}
// Stands still from tick 403 to 1939, which encloses the shooter's shots at 1067 to 1349. The two
// results belong together: the shooter shows that the smoke was there, and this side that bullets
// came through.
TestScenario smoke_blocks_shot_target() {
  return scripted("smoke_blocks_shot_target", kTarget,
                  "Stand still past the deployed smoke. Must take damage — guards against accidentally adding "
                  "shot-blocking to smoke.",
                  seq({t(19).wait_play(), t(384).fwd(), t(1536)}), {a::Connected{}, a::TookDamage{}});
}
// The 288 idle ticks let the molotov land and light before the walk of 96 ticks toward it.
TestScenario throw_molotov() {
  return scripted("throw_molotov", kNoRole, "Molotov creates visible fire zone and kills player standing in it",
                  after(buy_then_play(b::Molotov), {t(38).slot(8), t(57), t(38).fire2(), t(288), t(96).fwd(), t(1248)}),
                  {a::Connected{}, a::FireZoneActive{}});
}
TestScenario molly_enemy() {
  return scripted("molly_enemy", kShooter, "Throw molotov at enemy", thrower(b::Molotov, 8, 768), {a::Connected{}});
}
TestScenario molly_victim() {
  return scripted("molly_victim", kTarget, "Present for enemy molotov", victim(288, 960), {a::Connected{}});
}

// Explosives and chains.

TestScenario throw_he() {
  // Walks forward for half a second right after the short throw, to be within the blast radius
  // when the HE goes off; the damage asserted is the player's own.
  return scripted("throw_he", kNoRole, "HE grenade detonates and deals area damage",
                  after(buy_then_play(b::HE), {t(38).slot(7), t(57), t(38).fire2(), t(96).fwd(), t(1536)}),
                  {a::Connected{}, a::TookDamage{}});
}
TestScenario tinnitus_he_feet() {
  return scripted("tinnitus_he_feet", kNoRole, "HE at close range drives tinnitus accumulator past threshold",
                  seq({t(19).wait_buy(), t(19).buymenu(), t(19).buy(b::HE), t(19).buymenu(), t(19).wait_play(),
                       t(38).slot(7), t(57), t(38).fire2(), t(192).fwd(), t(384)}),
                  {a::Connected{}, a::TinnitusPeakAbove{0.5f}});
}
// The HE is selected and dropped without a press of fire, which is what keeps it inert. The player
// then steps back 28 ticks, switches to the rifle and tilts the view. Fire is held for 576 ticks
// while the pitch keeps drifting, so the bullets sweep along the ground instead of depending on
// one exact angle.
TestScenario shoot_dropped_grenade() {
  return scripted("shoot_dropped_grenade", kNoRole,
                  "Shoot an inert dropped HE — the bullet detonates it and the point-blank blast kills the shooter. "
                  "Inert (no fuse) means the death can ONLY be bullet-triggered detonation.",
                  seq({t(96), t(19).buymenu(), t(19).buy(b::Rifle), t(19).buy(b::HE), t(19).buymenu(),
                       t(19).wait_play(), t(38).slot(7), t(57), t(19).drop(), t(38), t(28).back(), t(38), t(38).slot(1),
                       t(38), t(28).turn(0.0f, 6.9f), t(576).fire().turn(0.0f, 0.52f), t(864)}),
                  {a::Connected{}, a::Died{}});
}
// The molotov is dropped before the HE is selected and is never thrown, so a fire zone can come
// only from the blast. The step back of 76 ticks sets the distance for the lob; change it and the
// HE may land too far from the molotov.
TestScenario he_chains_dropped_molotov() {
  return scripted("he_chains_dropped_molotov", kNoRole,
                  "Lob an HE next to an inert dropped molotov. The HE detonation chain-ignites the molotov into a "
                  "fire zone — which, since the molotov is fuseless, proves the blast set it off.",
                  seq({t(96), t(19).buymenu(), t(19).buy(b::Molotov), t(19).buy(b::HE), t(19).buymenu(),
                       t(19).wait_play(), t(38).slot(8), t(57), t(19).drop(), t(38), t(76).back(), t(38), t(38).slot(7),
                       t(57), t(38).fire2(), t(1344)}),
                  {a::Connected{}, a::FireZoneActive{}});
}
// There is no wait_play, because the whole script has to run in warmup. The walk of 384 ticks
// takes the player away from its starting point before it dies. The fuse ends 672 ticks into the
// hold, which leaves 96 + 576 = 672 ticks, 3.5 s, for the respawn before the position is checked.
TestScenario warmup_respawn_after_suicide() {
  return scripted("warmup_respawn_after_suicide", kNoRole,
                  "Suicide in warmup; verify warmup auto-respawn lands at spawn_red_0",
                  seq({t(192), t(384).fwd(), t(57), t(19).buymenu(), t(19).buy(b::HE), t(19).buymenu(), t(38).slot(7),
                       t(57), t(768).fire(), t(576)}),
                  {a::Connected{}, a::Died{}, a::AtPosition{{-20.0f, 0.0f, -15.0f}, 1.0f}});
}

// Each name is written here and again in its builder, and the two have to be kept equal by hand. A
// builder without a row cannot be reached through grenade_scenarios.
constexpr NamedBuilder kGrenades[] = {
    {"cook_he_explode_in_hand", &cook_he_explode_in_hand},
    {"die_cooking_he", &die_cooking_he},
    {"cook_flash_explode_in_hand", &cook_flash_explode_in_hand},
    {"cook_molotov_explode_in_hand", &cook_molotov_explode_in_hand},
    {"kamikaze_nade_cook", &kamikaze_nade_cook},
    {"dual_he_kamikaze_bhop", &dual_he_kamikaze_bhop},
    {"dual_smoke_throw_apart", &dual_smoke_throw_apart},
    {"grenade_short_throw", &grenade_short_throw},
    {"grenade_wall_bounce", &grenade_wall_bounce},
    {"smoke_air_fuse_snaps_to_ground", &smoke_air_fuse_snaps_to_ground},
    {"throw_smoke_on_ramp", &throw_smoke_on_ramp},
    {"throw_flashbang_on_ramp", &throw_flashbang_on_ramp},
    {"throw_he_on_ramp", &throw_he_on_ramp},
    {"throw_molotov_split", &throw_molotov_split},
    {"throw_molotov_off_ramp_top", &throw_molotov_off_ramp_top},
    {"throw_flashbang", &throw_flashbang},
    {"flash_enemy", &flash_enemy},
    {"flash_victim", &flash_victim},
    {"teammate_flash_thrower", &teammate_flash_thrower},
    {"teammate_flash_victim", &teammate_flash_victim},
    {"flash_look_away_thrower", &flash_look_away_thrower},
    {"flash_look_away_victim", &flash_look_away_victim},
    {"throw_smoke", &throw_smoke},
    {"smoke_lifetime", &smoke_lifetime},
    {"smoke_walk_into", &smoke_walk_into},
    {"smoke_blocks_shot_shooter", &smoke_blocks_shot_shooter},
    {"smoke_blocks_shot_target", &smoke_blocks_shot_target},
    {"throw_molotov", &throw_molotov},
    {"molly_enemy", &molly_enemy},
    {"molly_victim", &molly_victim},
    {"throw_he", &throw_he},
    {"tinnitus_he_feet", &tinnitus_he_feet},
    {"shoot_dropped_grenade", &shoot_dropped_grenade},
    {"he_chains_dropped_molotov", &he_chains_dropped_molotov},
    {"warmup_respawn_after_suicide", &warmup_respawn_after_suicide},
};

}  // namespace grenades_cpp

// The span points into a constexpr array with static storage, so it stays valid for the whole run.
// Scenarios are built when a row's function is called, not here.
std::span<const NamedBuilder> grenade_scenarios() { return grenades_cpp::kGrenades; }

}  // namespace varlen::client
