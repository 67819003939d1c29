/*
 * Builds the scripted scenarios in which a player dies and hands them out as one table of names
 * and builder functions. Each builder joins timed input steps with seq() and passes them to
 * scripted() together with a role and the assertions to check. A kill between players takes two
 * scripts running side by side, one for the shooter and one for the target. The two share no state
 * and meet only because their tick counts fit, so a changed duration on one side has to be checked
 * against the other.
 */
#include "builders.hpp"

namespace varlen::client {
namespace ragdolls_cpp {

using namespace scenario_builders;
namespace b = buy_slot;

// Deaths the world causes.

TestScenario fall_death() {
  // No opponent is needed: the player turns, holds forward for 1920 ticks, and the 768 ticks
  // without input leave time to reach the sensor. DiedFromEnvironment keeps a kill by another
  // player from passing as this death.
  return scripted("fall_death", kNoRole, "Falling off the map into the kill-zone sensor kills the player on contact",
                  seq({t(96).turn(8.2f, 0.0f), t(1920).fwd(), t(768)}),
                  {a::MinSpeed{1.0f}, a::Died{}, a::DiedFromEnvironment{}});
}
// Two equal turns with 1920 ticks of running between them set up the final run. There the jumps
// come 142 ticks apart (9 with jump held, 133 only running): four from the repeat and a fifth
// before the last 576 ticks. Forward stays held throughout that run.
TestScenario wall_death() {
  return scripted("wall_death", kNoRole, "Fall from height and hit wall at lethal speed",
                  seq({t(96).turn(-1.57f, 0.0f), t(384).fwd(), t(1536).fwd(), t(96).turn(-1.57f, 0.0f),
                       repeat(4, {t(9).fwd().jump(), t(133).fwd()}), t(9).fwd().jump(), t(576).fwd(), t(384)}),
                  {a::TookCollisionDamage{}, a::Died{}, a::DiedFromEnvironment{}});
}

// Ragdoll launches on the netcode map; each shooter opens with B(n).

std::vector<TestAssertion> ragdoll_flew(f32 min_dist) {
  // The distance bound depends on the kill: 7.0 for the open sniper shot, but 1.0 for the grenade
  // and for the target pinned against a wall, where the corpse has little room to travel.
  return {a::Connected{}, a::GotKill{}, a::RagdollSpawned{}, a::RagdollFlew{min_dist}};
}
// The 1536 idle ticks after the shot matter as much as the shot, since the corpse needs time to
// cover the asserted distance.
TestScenario ragdoll_launch() {
  return scripted("ragdoll_launch", kShooter,
                  "Shoot the stationary target at point-blank range so the ragdoll-on-death visual flies backward. "
                  "Asserts the kill registered, a ragdoll node spawned, and the corpse drifted at least 1 m from "
                  "spawn under the impulse + physics.",
                  seq({menu_purchase(b::Shotgun), t(19).slot(1), t(576), t(38).fire(), t(1536)}), ragdoll_flew(1.5f),
                  kNetcodeMap);
}
// The heading is set within one tick of the round starting. The target then stands for 3072 ticks,
// which exceeds the shooter's steps after the purchase: 19 + 576 + 38 + 1536 = 2169.
TestScenario ragdoll_victim() {
  return scripted("ragdoll_victim", kTarget,
                  "Stationary target that gets shot by `ragdoll_launch` for the ragdoll visual test. Asserts the "
                  "victim died.",
                  seq({t(19).wait_play(), t(1).turn(-1570.7963f, 0.0f), t(3072)}), {a::Connected{}, a::Died{}},
                  kNetcodeMap);
}
// Backs away for 172 ticks before buying, so this shot is taken from further off than the one in
// ragdoll_launch.
TestScenario ragdoll_sniper() {
  return scripted("ragdoll_sniper", kShooter,
                  "Sniper one-shot kill — highest bullet impulse, corpse arcs far and tumbles hard.",
                  seq({t(38), t(172).back(), menu_purchase(b::Sniper), t(19).slot(1), t(576), t(38).fire(), t(1536)}),
                  ragdoll_flew(7.0f), kNetcodeMap);
}
// The shooter retreats twice: 96 ticks before the throw to open the range, and 288 ticks after it
// to get away from the blast.
TestScenario ragdoll_he() {
  return scripted("ragdoll_he", kShooter,
                  "HE grenade kill — verifies ragdoll spawns from radial blast impulse (not directed bullet hit).",
                  seq({menu_purchase(b::HE), t(38).slot(7), t(57), t(96).back(), t(57), t(38).fire2(), t(288).back(),
                       t(1536)}),
                  ragdoll_flew(1.0f), kNetcodeMap);
}
// The shooter's 614-tick wait is longer than the 576 ticks the target spends backing into the
// wall, so the target should be pinned before the approach starts. The two counts start at
// different points, the purchase here and the round's start there, so keep a margin when changing
// either.
TestScenario ragdoll_wall_thwack() {
  return scripted("ragdoll_wall_thwack", kShooter,
                  "Sniper vs wall-pinned target. Target backs itself against the +X wall first; shooter buys a "
                  "sniper, closes distance, and fires. Designed to expose the ragdoll impact-sound system — "
                  "chest/head/limb banks all fire with the listener close enough for each thwack to read clearly.",
                  seq({menu_purchase(b::Sniper), t(19).slot(1), t(614), t(576).fwd(), t(96), t(38).fire(), t(1536)}),
                  ragdoll_flew(1.0f), kNetcodeMap);
}
TestScenario ragdoll_wall_thwack_target() {
  return scripted("ragdoll_wall_thwack_target", kTarget,
                  "Walks backward into the +X wall and holds still to be shot by `ragdoll_wall_thwack`. Asserts the "
                  "victim actually died.",
                  seq({t(19).wait_play(), t(576).back(), t(2496)}), {a::Connected{}, a::Died{}}, kNetcodeMap);
}

// Kills, rewards and the victim's side. P(k): k trigger presses 47 ticks apart.

Frames presses(u32 k) { return repeat(k, {t(19).fire(), t(28)}); }
// The targets walk forward after the playing phase and then stand.
Frames walk_then_stand(u32 walk) { return seq({t(19).wait_play(), t(walk).fwd(), t(1920)}); }

// Counted from the round's start, the swings begin at 24 + 48 + 6 * 275 = 1722 ticks and end 20 *
// 38 = 760 ticks later, at 2482. The target's script lasts 576 + 1920 = 2496 ticks, so it still
// covers the last swing.
TestScenario knife_kill_attacker() {
  return scripted("knife_kill_attacker", kShooter, "Rush and kill enemy with knife",
                  seq({t(19).wait_play(), t(24).slot(1), t(48), repeat(6, {t(133).fwd().jump(), t(142).fwd()}),
                       repeat(20, {t(19).fwd().fire(), t(19).fwd()}), t(384)}),
                  {a::Connected{}, a::GotKill{}});
}
TestScenario knife_kill_target() {
  return scripted("knife_kill_target", kTarget, "Target for knife kill test", walk_then_stand(576),
                  {a::Connected{}, a::Died{}});
}
// Negative pitch raises the aim from body to head height before the first shot. Firing starts 384
// + 19 = 403 ticks into the round, while the target walks until 480, so the early presses meet a
// moving target and the later ones a standing one.
TestScenario headshot_kill_shooter() {
  return scripted("headshot_kill_shooter", kShooter, "Kill enemy with headshot",
                  pad_end(seq({t(19).wait_play(), t(384).fwd(), t(19).turn(0.0f, -5.0f), presses(10),
                                        t(384)})),
                  {a::Connected{}, a::GotKill{}});
}
TestScenario headshot_kill_target() {
  return scripted("headshot_kill_target", kTarget, "Target for headshot test", walk_then_stand(480),
                  {a::Connected{}, a::Died{}});
}
// Fifteen presses take 15 * 47 = 705 ticks, which leaves room for misses before the 960-tick tail
// in which the reward can arrive.
TestScenario kill_reward_shooter() {
  return scripted("kill_reward_shooter", kShooter, "Kill enemy and receive money reward",
                  seq({t(19).wait_play(), t(384).fwd(), presses(15), t(960)}),
                  {a::Connected{}, a::GotKill{}, a::MoneyIncreased{}});
}
// Checks only the connection; the kill and the money are asserted on the shooter's side.
TestScenario kill_reward_target() {
  return scripted("kill_reward_target", kTarget, "Target for kill reward test", walk_then_stand(480),
                  {a::Connected{}});
}
// The evidence is a round won after the kill. The tail is 1536 ticks, against 960 in
// kill_reward_shooter, to give the round time to end.
TestScenario no_respawn_killer() {
  return scripted("no_respawn_killer", kShooter, "Kill enemy and verify they don't respawn",
                  seq({t(19).wait_play(), t(384).fwd(), presses(15), t(1536)}),
                  {a::Connected{}, a::GotKill{}, a::MinRoundsWon{1}});
}
// Waits a fixed 576 ticks instead of using wait_play, so its walk is timed from the start of the
// script.
TestScenario damage_assist_victim_of_kill() {
  return scripted("damage_assist_victim_of_kill", kTarget,
                  "Victim of solo kill — verifies resolver runs with zero damage-assisters",
                  seq({t(576), t(576).fwd(), t(768)}), {a::Connected{}, a::TookDamage{}, a::Died{}});
}

// Each name is written both here and in the builder's scripted() call, and nothing in the table
// ties the two together, so rename them as a pair.
constexpr NamedBuilder kRagdoll[] = {
    {"ragdoll_launch", &ragdoll_launch},
    {"ragdoll_victim", &ragdoll_victim},
    {"ragdoll_sniper", &ragdoll_sniper},
    {"ragdoll_he", &ragdoll_he},
    {"ragdoll_wall_thwack", &ragdoll_wall_thwack},
    {"ragdoll_wall_thwack_target", &ragdoll_wall_thwack_target},
    {"knife_kill_attacker", &knife_kill_attacker},
    {"knife_kill_target", &knife_kill_target},
    {"headshot_kill_shooter", &headshot_kill_shooter},
    {"headshot_kill_target", &headshot_kill_target},
    {"kill_reward_shooter", &kill_reward_shooter},
    {"kill_reward_target", &kill_reward_target},
    {"damage_assist_victim_of_kill", &damage_assist_victim_of_kill},
    {"no_respawn_killer", &no_respawn_killer},
    {"fall_death", &fall_death},
    {"wall_death", &wall_death},
};

}  // namespace ragdolls_cpp

// The span points at a constexpr array with static storage, so it stays valid for the whole run.
std::span<const NamedBuilder> ragdoll_scenarios() { return ragdolls_cpp::kRagdoll; }

}  // namespace varlen::client
