/*
 * Builds the input runs that test how players see, hit and predict each other over the network. In
 * the paired runs one client takes kShooter and the other kTarget, and their scripts must stay in
 * step, which the look and duel pairs ensure by sharing one frame function. Each client has its
 * own checks, and netcode_scenarios() exposes the builders by name.
 */
#include "builders.hpp"

namespace varlen::client {
namespace netcode_cpp {

using namespace scenario_builders;

// Half a turn in one tick: the netcode map's spawns face away from each other.
constexpr f32 kHalfTurn = -1570.7963f;

// The strafes of 115 left, 230 right and 115 left cancel out, so the player ends up about where it
// started them. Changing one length alone would leave it off to one side.
Frames look_script() {
  return seq({t(19).wait_play(), t(1).turn(kHalfTurn, 0.0f), t(96), t(96).back(), t(57), t(115).left(),
              t(230).right(), t(115).left(), t(1248)});
}
// Both duellists run this same script, so each is a moving shooter and a moving target at once.
// Fire is held through all twelve repeats, 12 * 96 = 1152 ticks or 6 s.
Frames duel_script() {
  return seq({t(19).wait_play(), t(384), t(96).back(), t(38), t(1).turn(0.0f, 28.0f), t(5),
              repeat(12, {t(48).left().fire(), t(48).right().fire()}), t(249)});
}
// Shared by both sides, so each client must see the other one and keep its drift within the same
// limit.
std::vector<TestAssertion> look_checks() {
  return {a::Connected{}, a::IsAlive{}, a::RemotePlayersObserved{1}, a::RemotePlayerMaxDrift{1.0f},
          a::MaxReconcileSnaps{30}};
}

TestScenario netcode_look_a() {
  return scripted("netcode_look_a", kShooter,
                  "Netcode pair test (red side) on test_netcode.glb. Turn to face blue, hold, back away ~3.5m, then "
                  "strafe L/R/L ~4m each direction. Keeps both players in view the whole time — no walking through "
                  "each other — and exercises sustained lateral motion for the snapshot pipeline.",
                  look_script(), look_checks(), kNetcodeMap);
}
TestScenario netcode_look_b() {
  return scripted("netcode_look_b", kTarget, "Netcode pair test (blue side). Mirror of netcode_look_a.", look_script(),
                  look_checks(), kNetcodeMap);
}
// A left and a right step of 48 ticks make half a second, which gives the 2 Hz. The strafing
// starts after 250 ticks and ends at 1402.
TestScenario netcode_ctap_strafer() {
  return scripted("netcode_ctap_strafer", kShooter,
                  "C-tap strafer (red side). 2 Hz A-D strafe flips for 6 s — the worst-case input for observer-side "
                  "animation interp. Runs under the NetSim profile chosen by the test script.",
                  seq({t(19).wait_play(), t(1).turn(kHalfTurn, 0.0f), t(96), t(96).back(), t(38),
                       repeat(12, {t(48).left(), t(48).right()}), t(518)}),
                  {a::Connected{}, a::IsAlive{}, a::MaxReconcileCorrectionMeters{0.5f}}, kNetcodeMap);
}
// After backing off it stands still for 1824 ticks and finishes at 1940, later than the strafer's
// 1920, so it watches the strafing to its end. The strafer changes direction four times a second,
// which fits under the limit of 6 animation flips.
TestScenario netcode_ctap_observer() {
  return scripted("netcode_ctap_observer", kTarget,
                  "Stationary observer (blue side) watching a C-tap strafer. Pose-delta and anim-flip assertions "
                  "bound observed jitter on the remote.",
                  seq({t(19).wait_play(), t(1).turn(kHalfTurn, 0.0f), t(96).back(), t(1824)}),
                  {a::Connected{}, a::IsAlive{}, a::RemotePlayersObserved{1}, a::RemotePlayerMaxDrift{1.0f},
                   a::MaxRemotePoseDeltaMetersPerSec{16.0f}, a::MaxAnimStateFlipsPerSec{6.0f}},
                  kNetcodeMap);
}
TestScenario netcode_strafe_duel_red() {
  return scripted("netcode_strafe_duel_red", kShooter,
                  "Red player strafes L/R at 2 Hz while firing at blue. Verifies hit-reg works on a moving target AND "
                  "from a moving shooter.",
                  duel_script(), {a::Connected{}, a::MinDamage{20.0f}}, kNetcodeMap);
}
TestScenario netcode_strafe_duel_blue() {
  return scripted("netcode_strafe_duel_blue", kTarget,
                  "Blue mirror of netcode_strafe_duel_red. Both sides assert they took pistol-level damage — proves "
                  "lag-comp + hit-reg land shots under strafe motion from both moving-shooter AND moving-target "
                  "sides. See red for why MinDamage is set to 20 (1 pistol body shot) — calibrated for the rolled "
                  "NetSim distribution.",
                  duel_script(), {a::Connected{}, a::MinDamage{20.0f}}, kNetcodeMap);
}
// Needs no partner, so it takes no role and leaves out the map argument.
TestScenario netcode_idle_reconcile() {
  return scripted("netcode_idle_reconcile", kNoRole,
                  "Single-client idle scenario. Asserts near-zero reconcile snaps across ~10 s of pure idle — "
                  "prediction must agree with the server authoritative state for a motionless player.",
                  seq({t(19).wait_play(), t(1958)}), {a::Connected{}, a::IsAlive{}, a::MaxReconcileSnaps{60}});
}

// Names here must match those inside the builders. The array has static storage, so the span
// returned below stays valid.
constexpr NamedBuilder kNetcode[] = {
    {"netcode_look_a", &netcode_look_a},
    {"netcode_look_b", &netcode_look_b},
    {"netcode_ctap_strafer", &netcode_ctap_strafer},
    {"netcode_ctap_observer", &netcode_ctap_observer},
    {"netcode_strafe_duel_red", &netcode_strafe_duel_red},
    {"netcode_strafe_duel_blue", &netcode_strafe_duel_blue},
    {"netcode_idle_reconcile", &netcode_idle_reconcile},
};

}  // namespace netcode_cpp

std::span<const NamedBuilder> netcode_scenarios() { return netcode_cpp::kNetcode; }

}  // namespace varlen::client
