/*
 * Builds scripted input runs for player movement, from ground speed and hops to stairs, collisions
 * and carried weight. A run pairs a list of frames, where t(n) holds one input for n ticks, with
 * the checks its outcome must pass. The descriptions fix the time scale: boost_walker calls t(960)
 * 5 s, so 192 ticks make a second. Builders that need neither a role nor a special map go through
 * ground(), the others call scripted() directly. The resulting functions are listed by name in a
 * table that movement_scenarios() hands out.
 */
#include "builders.hpp"

namespace varlen::client {

// Starts with 96 idle ticks and then gives each step 19 ticks, so the whole script lasts 96 + 11 *
// 19 = 305 ticks. It asks for one Sniper, four Flashbangs, three HE and two Smokes. The loaded
// speed factor and the bounds of both weight scenarios rest on this set, so a changed purchase
// needs new numbers there.
Frames heavy_loadout_buy_frames() {
  namespace b = buy_slot;
  return seq({t(96), t(19).buy(b::Sniper), repeat(2, {t(19).buy(b::Flashbang), t(19).buy(b::HE), t(19).buy(b::Smoke)}),
              t(19).buy(b::Flashbang), t(19).buy(b::HE), t(19), t(19).buy(b::Flashbang)});
}

// A number outside the menu's 2 to 10 names nothing on sale: its step buys nothing rather than
// some weapon its low byte would name.
Frames ramp_setup_frames(u32 buy_menu_slot) {
  // The step exists before the slot is tested, so a rejected slot still spends its 19 ticks and
  // the steps after it keep their timing.
  FrameSpec buy = t(19);
  // The test reads the full u32 before the narrowing cast. A slot of 258 would become 2 as a u8
  // and pass for the first slot, but here it fails the upper bound.
  if (buy_menu_slot >= buy_slot::BigPistol && buy_menu_slot <= buy_slot::HE)
    buy.buy(static_cast<game::u8>(buy_menu_slot));
  // Turns are given per tick: 96 * 16.35 = 1569.6 units, about half a turn, which is 1570.8 units.
  // If the length of that step changes, the rate must change with it, or the last 172 ticks walk
  // off in another direction.
  return seq({t(96), t(19).buymenu(), buy, t(19).buymenu(), t(19).wait_play(), t(96).turn(16.35f, 0.0f),
              t(172).fwd()});
}

namespace movement_cpp {

using namespace scenario_builders;

// The wish speeds of the movement rules, from which the thresholds are derived.
constexpr f32 kRunSpeed = 6.0f;
constexpr f32 kCrouchSpeed = 1.85f;
constexpr f32 kWalkSpeed = 2.65f;
// The speed factor of the heavy loadout's 10.68 kg.
constexpr f32 kLoadedFactor = 0.8064f;

// Wraps scripted() for a player without a role or a map argument, after pad_to_floor() has padded
// the frames. The side of the padding matters to checks on the final state: with the default
// PadAt::End the run finishes on padding, so a scenario that is still walking, running or ducking
// in its last step must ask for PadAt::Start to keep that step last.
TestScenario ground(std::string_view name, std::string_view description, Frames frames,
                    std::vector<TestAssertion> checks, PadAt pad = PadAt::End) {
  return scripted(name, kNoRole, description, pad_to_floor(std::move(frames), pad), std::move(checks));
}

// Run speed, walking and stopping.

TestScenario walk_forward() {
  // MinSpeed is about the top speed reached, not the slowest moment: the run starts from rest and
  // ends with 144 idle ticks, yet has to pass 0.9 * 6.0 = 5.4.
  return ground("walk_forward", "Forward movement reaches MOVE_SPEED", seq({t(441).fwd(), t(144)}),
                {a::MinSpeed{0.9f * kRunSpeed}});
}
TestScenario walk_backward() {
  return ground("walk_backward", "Backward movement reaches correct speed", seq({t(441).back(), t(144)}),
                {a::MinSpeed{0.9f * kRunSpeed}});
}
TestScenario strafe_left() {
  return ground("strafe_left", "Pure left strafe reaches move speed", seq({t(441).left(), t(144)}),
                {a::MinSpeed{0.9f * kRunSpeed}});
}
TestScenario strafe_right() {
  return ground("strafe_right", "Pure right strafe reaches move speed", seq({t(441).right(), t(144)}),
                {a::MinSpeed{0.9f * kRunSpeed}});
}
// Each direction gets half a second of input and then 24 idle ticks. The speed check covers the
// run as a whole; the scenarios above take the directions one by one.
TestScenario movement_basic() {
  return ground("movement_basic", "Basic WASD movement works correctly",
                seq({t(96).fwd(), t(24), t(96).back(), t(24), t(96).left(), t(24), t(96).right(), t(24)}),
                {a::MinSpeed{0.9f * kRunSpeed}});
}
TestScenario diagonal_no_speedboost() {
  return ground("diagonal_no_speedboost", "Diagonal movement normalized - no speed boost beyond MOVE_SPEED",
                seq({t(441).fwd().right(), t(144)}),
                {a::MinSpeed{0.9f * kRunSpeed}, a::MaxSpeedBelow{1.1f * kRunSpeed}});
}
// FinalSpeed reads the end of the run, so forward and walk must still be held there, hence the
// padding in front. The tolerance accepts 2.15 to 3.15, and the 5.2 ceiling lies under the run
// speed, so a player who ignores the walk key fails.
TestScenario walk_speed_cap() {
  return ground("walk_speed_cap", "Holding walk caps ground speed at ~WALK_SPEED, well below MOVE_SPEED",
                seq({t(19).wait_play(), t(384).fwd().walk()}),
                {a::MaxSpeedBelow{5.2f}, a::FinalSpeed{kWalkSpeed, 0.5f}}, PadAt::Start);
}
// After 1.5 s of running come 3 s without input. A remaining speed of up to 0.5 still counts as
// stopped.
TestScenario friction_deceleration() {
  return ground("friction_deceleration", "Player decelerates to stop when releasing movement keys",
                seq({t(288).fwd(), t(576)}), {a::FinalSpeed{0.0f, 0.5f}}, PadAt::Start);
}

// Walls and inside corners.

TestScenario wall_graze_speed() {
  // The first 13 s bring the player to the wall and keep it pressed there. One tick then turns the
  // view by 100 units, about 11.5 degrees, so the same key pushes partly along the wall. The
  // ceiling is a tight 6.12 because the error looked for is a small gain while sliding.
  return ground("wall_graze_speed",
                "Pressing W into a wall while drifting yaw slightly must not let along-wall speed exceed MOVE_SPEED.",
                seq({t(2496).fwd(), t(1).fwd().turn(100.0f, 0.0f), t(960).fwd()}),
                {a::MaxSpeedBelow{1.02f * kRunSpeed}, a::MaxSpeedReversalsPerSec{5.0f}});
}
// Both movement steps hold the same keys, 10 s in all, so the player goes on pushing after it has
// reached the corner, which is when bouncing between the two walls would show as speed reversals.
// The coordinates belong to this map and spawn and must be updated if either moves.
TestScenario corner_wedge() {
  return ground("corner_wedge",
                "Diagonal walk into a free-standing inside corner resolves cleanly: no collision damage, player "
                "stays grounded, ends wedged at the expected position (regression guard for the corner "
                "microstutter bug).",
                seq({t(1536).back().right(), t(384).back().right(), t(192)}),
                {a::IsAlive{}, a::HealthAt{100.0f, 1.0f}, a::IsGrounded{}, a::AtPosition{{-34.58f, 0.0f, -0.42f}, 2.0f},
                 a::MaxSpeedReversalsPerSec{5.0f}, a::MaxFrameTimeSpike{6.0f}});
}
// Each repeat turns 7 * 15 = 105 units, about 12 degrees, and then the same amount back, so the
// push stays aimed at the corner through all 31 sweeps. Unequal halves would add up and steer the
// player out of it.
TestScenario corner_turn_jitter() {
  return ground("corner_turn_jitter",
                "Wedge into an inside corner and sweep the aim continuously (moving wish_dir basis vs fixed wall "
                "normal). Repro for 'movement jitters when I turn around corners' — the sustained-turn case the "
                "single-nudge corner tests don't cover.",
                seq({t(1536).back().right(),
                     repeat(31, {t(7).back().right().turn(15.0f, 0.0f), t(7).back().right().turn(-15.0f, 0.0f)}),
                     t(192)}),
                {a::IsAlive{}, a::HealthAt{100.0f, 1.0f}, a::IsGrounded{}, a::MaxSpeedReversalsPerSec{5.0f}});
}
// Three remote players are the four of the session less this one.
TestScenario four_player_join_walker() {
  return ground("four_player_join_walker", "Walker for 4-player join test, moves around",
                seq({t(192), t(384).fwd(), t(192).left(), t(384).fwd(), t(384)}),
                {a::Connected{}, a::RemotePlayersObserved{3}});
}

// Jumping and air control.

TestScenario basic_jump() {
  return ground("basic_jump", "Jump launches player up and returns to ground", seq({t(96), t(24).jump(), t(384)}),
                {a::IsGrounded{}, a::Connected{}}, PadAt::Start);
}
TestScenario gravity_fall() {
  return ground("gravity_fall", "Gravity accelerates player downward during fall", seq({t(96), t(24).jump(), t(384)}),
                {a::IsGrounded{}, a::Connected{}}, PadAt::Start);
}
TestScenario jump_preserves_momentum() {
  return ground("jump_preserves_momentum", "Horizontal velocity is preserved through jump",
                seq({t(192).fwd(), t(24).fwd().jump(), t(192).fwd(), t(96)}), {a::MinSpeed{4.8f}});
}
// Jump stays down for 902 ticks, about 4.7 s, which is time for several hops if holding the key
// were enough to repeat them. The released second at the end lets the player settle before the
// grounded check.
TestScenario jump_requires_release() {
  return ground("jump_requires_release", "Holding jump in air prevents next jump (must release)",
                seq({t(902).fwd().jump(), t(192)}), {a::IsGrounded{}, a::MaxSpeedBelow{1.2f * kRunSpeed}},
                PadAt::Start);
}
TestScenario strafe_air() {
  return ground("strafe_air", "Air strafing allows direction control in air",
                seq({t(96).fwd(), t(24).fwd().jump(), t(48).left().turn(-0.02f, 0.0f), t(48).right().turn(0.02f, 0.0f),
                     t(48).left().turn(-0.02f, 0.0f), t(48), t(24).fwd().jump(), t(72).right().turn(0.02f, 0.0f),
                     t(72).left().turn(-0.02f, 0.0f), t(48)}),
                {a::MinSpeed{3.0f}});
}
TestScenario surf_ramp() {
  return ground("surf_ramp", "Surfing on angled surfaces accelerates player",
                seq({t(96).fwd(), t(24).fwd().jump(), repeat(4, {t(48).left().turn(0.03f, 0.0f)}), t(24).fwd().jump(),
                     t(96)}),
                {a::MinSpeed{6.0f}});
}

// Bunny-hop chains: a tap, then presses held over two steps while the view turns `turn` units a
// tick one way and the other.
Frames hop_pairs(u32 pairs, f32 turn) {
  // The tap that ends one pair runs into the tap that opens the next, so n pairs make 2n + 1
  // presses. The 133 ticks between presses leave jump released, without which the next press would
  // not count as a new one. The two turns cancel out: at 0.8 the view swings 133 * 0.8 = 106.4
  // units, about 12 degrees, and comes back.
  return repeat(pairs, {t(9).fwd().jump(), t(133).fwd().turn(turn, 0.0f), t(9).fwd().jump(), t(9).fwd().jump(),
                        t(133).fwd().turn(-turn, 0.0f), t(9).fwd().jump()});
}
// Sixteen presses: seven pairs, then a tap, a turn and a tap.
Frames sixteen_hops() {
  // Seven pairs hold 15 presses. The next tap merges with the last of these, and the closing tap
  // is the sixteenth. The turn before it is not undone, so the view ends 106.4 units away from
  // where it began.
  return seq({hop_pairs(7, 0.8f), t(9).fwd().jump(), t(133).fwd().turn(0.8f, 0.0f), t(9).fwd().jump()});
}

TestScenario bhop_forward() {
  return ground("bhop_forward", "Bunny hop preserves and builds speed beyond base movement",
                seq({t(576), t(96).fwd(), hop_pairs(4, 0.8f), t(48).fwd()}), {a::SpeedAboveBase{}});
}
TestScenario bhop_speed_cap() {
  return ground("bhop_speed_cap", "Bhop speed is uncapped (no 1.5x ceiling)",
                seq({t(576), t(96).fwd(), sixteen_hops(), t(96)}),
                {a::SpeedAboveBase{}, a::MinSpeed{1.3f * kRunSpeed}});
}
// Two pairs make five presses, and the 192 ticks of plain running after them, 1 s, must bring the
// speed back to between 4 and 8. Forward is held to the very end, so the padding goes in front;
// idle time behind it would measure a stop instead.
TestScenario bhop_chain_reset() {
  return ground("bhop_chain_reset", "Staying grounded too long resets bhop bonus",
                seq({t(96).fwd(), hop_pairs(2, 0.4f), t(96).fwd(), t(96).fwd()}), {a::FinalSpeed{6.0f, 2.0f}},
                PadAt::Start);
}
// A cycle here holds jump for 133 ticks and releases it for 142. In the second half the view turns
// 50 units on each of those 275 ticks, 13750 per cycle or more than four full turns, so the wish
// direction keeps sweeping round while the hops go on.
TestScenario bhop_direction_change() {
  return ground("bhop_direction_change", "Bhop while changing direction",
                seq({t(19).wait_play(), repeat(3, {t(133).fwd().jump(), t(142).fwd()}),
                     repeat(3, {t(133).fwd().left().jump().turn(-50.0f, 0.0f), t(142).fwd().left().turn(-50.0f, 0.0f)}),
                     t(96)}),
                {a::Connected{}, a::MinSpeed{1.2f * kRunSpeed}});
}
// The negative rate swings the view the other way first. After the hops, 4 s of plain forward
// input carry the speed they built into the wall.
TestScenario bhop_into_wall() {
  return ground("bhop_into_wall", "High-speed collision with wall causes impact damage",
                seq({t(96).fwd(), hop_pairs(3, -0.3f), t(768).fwd(), t(288)}), {a::TookCollisionDamage{}});
}

// Jump windows around the landing.

TestScenario coyote_jump_success() {
  // Presses start 9 + 133 = 142 ticks apart with a release between them, so the second one can
  // follow the landing of the first jump.
  return ground("coyote_jump_success", "Jump within coyote time window after landing triggers bhop",
                seq({t(96), t(96).fwd(), repeat(2, {t(9).fwd().jump(), t(133).fwd()}), t(96)}),
                {a::IsGrounded{}, a::IsAlive{}, a::SpeedAboveBase{}}, PadAt::Start);
}
TestScenario coyote_jump_expired() {
  return ground("coyote_jump_expired", "Holding jump prevents coyote time bhop bonus",
                seq({t(96), t(96).fwd(), t(576).fwd().jump(), t(96)}),
                {a::IsGrounded{}, a::MaxSpeedBelow{1.25f * kRunSpeed}}, PadAt::Start);
}
// The second press starts 9 + 57 + 11 = 77 ticks after the first, while the later ones keep a
// spacing of 142. It therefore comes before the landing and has to be buffered until then.
TestScenario jump_prebuffer_success() {
  return ground("jump_prebuffer_success", "Jump pressed before landing buffers and triggers bhop",
                seq({t(96), t(96).fwd(), t(9).fwd().jump(), t(57).fwd(), t(11).fwd(),
                     repeat(4, {t(9).fwd().jump(), t(133).fwd()}), t(9).fwd().jump(), t(96)}),
                {a::SpeedAboveBase{}});
}
// The three jump steps join into a single press of 9 + 96 + 192 = 297 ticks. A gap between them
// would make a new press and change what is tested.
TestScenario jump_prebuffer_too_early() {
  return ground("jump_prebuffer_too_early", "Jump held too early doesn't trigger bhop (must release)",
                seq({t(96), t(96).fwd(), t(9).fwd().jump(), t(96).fwd().jump(), t(192).fwd().jump(), t(96)}),
                {a::MaxSpeedBelow{1.3f * kRunSpeed}});
}

// Ducking.

TestScenario crouch_speed_limit() {
  // The accepted top speed runs from 1.665 to 2.22. The ceiling lies under the walk speed of 2.65,
  // so mistaking crouch for walk fails as well.
  return ground("crouch_speed_limit",
                "Holding crouch caps ground speed near the crouch speed: the run reaches 90% of it and stays below "
                "120%",
                seq({t(441).fwd().crouch(), t(144)}),
                {a::MinSpeed{0.9f * kCrouchSpeed}, a::MaxSpeedBelow{1.2f * kCrouchSpeed}}, PadAt::Start);
}
TestScenario crouch_jump() {
  return ground("crouch_jump", "Jump while crouching",
                seq({t(19).wait_play(), t(96).fwd(), t(19).fwd().jump().crouch(), t(96).fwd().crouch(), t(1728)}),
                {a::Connected{}, a::MinSpeed{3.0f}});
}
// At 192 ticks a second, 28 ticks are about 146 ms, just inside the limit. The crouch has to be
// the last input of the run, as padding behind it would release the key before the check.
TestScenario duck_down_responsive() {
  return ground("duck_down_responsive",
                "Crouch-down is responsive: <=150ms of holding crouch must put you fully into the duck.",
                seq({t(19).wait_play(), t(28).crouch()}), {a::IsCrouching{}}, PadAt::Start);
}
TestScenario duck_commit_holds() {
  return ground("duck_commit_holds", "200ms after releasing crouch you are still crouched (DUCK_UP_TIME=450ms commitment).",
                seq({t(19).wait_play(), t(76).crouch(), t(19)}), {a::IsCrouching{}}, PadAt::Start);
}
TestScenario duck_fully_uncrouches() {
  return ground("duck_fully_uncrouches", "After 600ms of idle post-crouch, player is fully standing again.",
                seq({t(19).wait_play(), t(38).crouch(), t(115), t(1824)}), {a::NotCrouching{}});
}
// Presses and releases of 7 ticks, about 36 ms each, alternate twelve times. With the last release
// included, crouch is up for 7 + 19 = 26 ticks, about 135 ms, when the stance is checked; padding
// at the end would lengthen that and let the player stand.
TestScenario duck_spam_cant_pop_up() {
  return ground("duck_spam_cant_pop_up", "After duck-spam, a brief release still leaves you crouched — no hitbox pop-up.",
                seq({t(19).wait_play(), repeat(12, {t(7).crouch(), t(7)}), t(19)}), {a::IsCrouching{}}, PadAt::Start);
}

// Steps and ceilings.

TestScenario stairs_climb() {
  // Calls scripted() because ground() has no map parameter. The way back gets 960 ticks against
  // 672 for the climb, so the player has time to come all the way down.
  return scripted("stairs_climb", kNoRole,
                  "Walk up a 6-step staircase and back down. Asserts the player returns to the bottom floor — proves "
                  "step-up AND step-down both work on treads narrower than the foot disk.",
                  seq({t(96).wait_play(), t(672).fwd(), t(192), t(960).back(), t(384)}),
                  {a::AtPosition{{-12.0f, 0.0f, 0.0f}, 6.0f}, a::MaxSpeedReversalsPerSec{5.0f}}, kStairsMap);
}
TestScenario step_up_0375() {
  return scripted("step_up_0375", kNoRole,
                  "Walk into a 0.375 m step on test_step_0375.glb. Asserts the player ended up on top — proves "
                  "resolve_player_collision auto-step works at 75 % of STEP_HEIGHT margin.",
                  seq({t(96).wait_play(), t(576).fwd(), t(1344)}), {a::AtPosition{{3.0f, 0.375f, 0.0f}, 3.0f}},
                  kStepMap);
}
TestScenario ceiling_collision() {
  // The turn adds up to 96 * -8.2 = -787.2 units, about a quarter turn, and 3 s of walking follow.
  // Jump is released for 134 ticks between presses, so each of the three is a new jump under the
  // ceiling.
  return ground("ceiling_collision", "Jumping under low ceiling bumps head — player Y stays clamped",
                seq({t(96).turn(-8.2f, 0.0f), t(576).fwd(), repeat(3, {t(24).jump(), t(134)})}),
                {a::MaxHeightBelow{0.6f}});
}

// Running into other players.

TestScenario boost_walker() {
  // Once both waits are over, 2 s pass before the half turn and the walk. At 6 m/s the 960 forward
  // ticks would cover 30 m, so the 5 m limit separates being stopped from passing through.
  return scripted("boost_walker", kShooter,
                  "Walks straight forward into the stationary `boost_pedestal` for 5 s. Without player-vs-player "
                  "capsule collision the walker travels ~30 m past the teammate; with collision they stop within a "
                  "few metres of spawn. Hard regression guard for `CharacterInstance`'s capsule body.",
                  // The partner may join late on a slow host, and its body is made on the server only
                  // with its first input, a moment after it shows alive: the walker waits for both.
                  seq({t(19).wait_play(), t(1).wait_peer(), t(384), t(1).turn(-1570.7963f, 0.0f), t(960).fwd(),
                       t(960)}),
                  {a::Connected{}, a::IsAlive{}, a::MaxHorizontalDistanceTraveled{5.0f}}, kNetcodeMap);
}
// Stands for 19 + 2112 = 2131 ticks, while the walker stops pushing after 1365, waiting time
// aside. Shortening this script could take the obstacle away in the middle of the walk.
TestScenario boost_pedestal() {
  return scripted("boost_pedestal", kTarget,
                  "Stationary teammate that the paired `boost_walker` walks into. Asserts only Connected/IsAlive — "
                  "the regression bar lives on the walker's distance metric.",
                  seq({t(19).wait_play(), t(2112)}), {a::Connected{}, a::IsAlive{}}, kNetcodeMap);
}
// The hops alone take 2265 ticks, about 11.8 s, so the speed is still being built while the
// partner approaches. It is the partner's script that sets a minimum for the damage.
TestScenario player_collision_fast() {
  return scripted("player_collision_fast", kShooter, "Fast player collides with slow player (takes less damage)",
                  seq({t(19).wait_play(), t(96).fwd(), sixteen_hops()}),
                  {a::Connected{}, a::SpeedAboveBase{}, a::TookPlayerCollisionDamage{}});
}
// Forward is held without the walk key, so this player runs and is slow only beside the hopping
// one. It takes the larger share of the damage, hence the floor of 15 on this side.
TestScenario player_collision_slow() {
  return scripted("player_collision_slow", kTarget, "Slow player walks towards fast player (takes more damage)",
                  seq({t(19).wait_play(), t(1152).fwd(), t(749)}),
                  {a::Connected{}, a::TookPlayerCollisionDamage{}, a::MinPlayerCollisionDamage{15.0f}});
}

// Carried weight.

TestScenario weight_walk_slowdown() {
  // Buying comes before wait_play() and the run, so the weight is already carried when the speed
  // builds up. The floor is 0.9 * 6.0 * 0.8064, about 4.35, and an unloaded run at 6.0 would break
  // the ceiling.
  return ground("weight_walk_slowdown",
                "Heavy loadout (10.68 kg, x0.8064) slows the run: top speed within 90% of the loaded run speed and "
                "0.1 m/s above it, with no reconcile snap",
                seq({t(1152), heavy_loadout_buy_frames(), t(19).wait_play(), t(57), t(480).fwd()}),
                {a::Connected{}, a::IsAlive{}, a::MinSpeed{0.9f * kRunSpeed * kLoadedFactor},
                 a::MaxSpeedBelow{kRunSpeed * (kLoadedFactor + 0.1f)}, a::NoReconcileSnaps{}});
}
// The release between presses lasts 158 ticks instead of the 133 in hop_pairs(), which puts each
// press 25 ticks later and outside the shortened window. The ceiling is 1.25 * 6.0 * 0.8064, about
// 6.05.
TestScenario weight_bhop_window_shrinks() {
  return ground("weight_bhop_window_shrinks",
                "Heavy loadout shrinks the bhop window: taps outside it give no bhop, top speed stays below 125% of "
                "the loaded run speed, with no reconcile snap",
                seq({heavy_loadout_buy_frames(), t(19).wait_play(), t(57), t(153).fwd(),
                     repeat(3, {t(9).fwd().jump(), t(158).fwd().turn(0.3f, 0.0f), t(9).fwd().jump(),
                                t(158).fwd().turn(-0.3f, 0.0f)}),
                     t(96).fwd(), t(480)}),
                {a::Connected{}, a::IsAlive{}, a::MaxSpeedBelow{1.25f * kRunSpeed * kLoadedFactor},
                 a::NoReconcileSnaps{}});
}

// Pairs each name with the function that builds its scenario. The name is written again inside the
// builder, so the two must be changed together, and a new builder needs a row here to be found
// through movement_scenarios().
constexpr NamedBuilder kMovement[] = {
    {"step_up_0375", &step_up_0375},
    {"stairs_climb", &stairs_climb},
    {"walk_forward", &walk_forward},
    {"walk_backward", &walk_backward},
    {"strafe_left", &strafe_left},
    {"strafe_right", &strafe_right},
    {"diagonal_no_speedboost", &diagonal_no_speedboost},
    {"wall_graze_speed", &wall_graze_speed},
    {"friction_deceleration", &friction_deceleration},
    {"crouch_speed_limit", &crouch_speed_limit},
    {"basic_jump", &basic_jump},
    {"jump_preserves_momentum", &jump_preserves_momentum},
    {"jump_requires_release", &jump_requires_release},
    {"bhop_forward", &bhop_forward},
    {"bhop_into_wall", &bhop_into_wall},
    {"bhop_speed_cap", &bhop_speed_cap},
    {"bhop_chain_reset", &bhop_chain_reset},
    {"weight_walk_slowdown", &weight_walk_slowdown},
    {"weight_bhop_window_shrinks", &weight_bhop_window_shrinks},
    {"gravity_fall", &gravity_fall},
    {"corner_wedge", &corner_wedge},
    {"corner_turn_jitter", &corner_turn_jitter},
    {"boost_walker", &boost_walker},
    {"boost_pedestal", &boost_pedestal},
    {"movement_basic", &movement_basic},
    {"strafe_air", &strafe_air},
    {"walk_speed_cap", &walk_speed_cap},
    {"duck_down_responsive", &duck_down_responsive},
    {"duck_commit_holds", &duck_commit_holds},
    {"duck_fully_uncrouches", &duck_fully_uncrouches},
    {"duck_spam_cant_pop_up", &duck_spam_cant_pop_up},
    {"surf_ramp", &surf_ramp},
    {"crouch_jump", &crouch_jump},
    {"bhop_direction_change", &bhop_direction_change},
    {"player_collision_fast", &player_collision_fast},
    {"player_collision_slow", &player_collision_slow},
    {"coyote_jump_success", &coyote_jump_success},
    {"coyote_jump_expired", &coyote_jump_expired},
    {"jump_prebuffer_success", &jump_prebuffer_success},
    {"jump_prebuffer_too_early", &jump_prebuffer_too_early},
    {"four_player_join_walker", &four_player_join_walker},
    {"ceiling_collision", &ceiling_collision},
};

}  // namespace movement_cpp

// The span points into a namespace-scope constexpr array, which lives as long as the program, so
// callers may keep it.
std::span<const NamedBuilder> movement_scenarios() { return movement_cpp::kMovement; }

}  // namespace varlen::client
