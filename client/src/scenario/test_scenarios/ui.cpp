/*
 * Builds scenarios for buying weapons and for the HUD a player sees after dying. The spectator
 * scenarios share two scripts, killer() and victim(), and differ in who else is connected: with a
 * living ally the victim follows that ally, without one it roams freely. The assertions cover
 * connections, kills, deaths and spent ammo, while the HUD contents are left to screenshots.
 */
#include "builders.hpp"

namespace varlen::client {
namespace ui_cpp {

using namespace scenario_builders;
namespace b = buy_slot;

// Opens the menu, buys the rifle, then draws slots 1, 2, 3 and 1 again. The 115-tick pauses hold
// each of the first three viewmodels still for a picture.
TestScenario buy_weapons() {
  return scripted("buy_weapons", kNoRole, "Buy all weapon types and capture viewmodel screenshots",
                  pad_end(seq({t(38), t(9).buymenu(), t(19), t(9).buy(b::Rifle), t(9), t(9).buymenu(), t(57),
                                        t(19).slot(1), t(115), t(19).slot(2), t(115), t(19).slot(3), t(115),
                                        t(19).slot(1), t(57)})),
                  {a::Connected{}});
}
// The rifle bought and drawn before the round plays, then the wait for it.
Frames rifle_before_play() {
  // The purchase has to come before wait_play, because buying belongs to the phase before the
  // round plays. These steps take 96 + 38 + 57 + 24 + 96 = 311 ticks, after which the script waits
  // for the round.
  return seq({t(96), t(38).buy(b::Rifle), t(57), t(24).slot(1), t(96), t(19).wait_play()});
}
// Five trigger pulls of 19 ticks with equal gaps take 190 ticks; the 192 idle ticks let the spent
// ammo show before the check.
TestScenario buy_ak47_fire() {
  return scripted("buy_ak47_fire", kNoRole, "Buy AK47 during buy phase and fire it",
                  pad_start(after(rifle_before_play(), {repeat(5, {t(19).fire(), t(19)}), t(192)})),
                  {a::Connected{}, a::AmmoConsumed{}});
}

// K, the killers' script, and V, the victims'.
Frames killer() { return after(rifle_before_play(), {t(288).fwd(), repeat(8, {t(15).fire(), t(15)}), t(1152)}); }
// Counted from the round's start, the killer fires from tick 288 to 528 and the victim walks until
// 384, so the burst begins on a walking target. The victim's script runs to 2688 and the killer's
// to 1680, which leaves a long stretch after the death to look at the spectator HUD.
Frames victim() { return seq({t(19).wait_play(), t(384).fwd(), t(2304)}); }

TestScenario spec_hud_follow_killer() {
  return scripted("spec_hud_follow_killer", kShooter,
                  "Blue killer for spec_hud_follow trio. Buys AK, walks forward, fires a short burst — one body shot "
                  "one-shot-kills the red victim so the victim auto-enters FollowPlayer on the surviving red ally.",
                  killer(), {a::Connected{}, a::GotKill{}});
}
TestScenario spec_hud_follow_victim() {
  return scripted("spec_hud_follow_victim", kTarget,
                  "Victim on Red with a live Red ally. Walks into blue's LOS, dies to one AK body shot, auto-enters "
                  "FollowPlayer on the ally. Diff the post-death screenshots against the victim's own pre-death HUD — "
                  "health/ammo/weapon/speed must mirror the ally.",
                  victim(), {a::Connected{}, a::Died{}});
}
// After stepping aside and aiming down, the ally fires from tick 250 to 1190 of the round. That
// goes on well past the end of the killer's burst at 528, so the ammo line still changes while the
// victim is watching.
TestScenario spec_hud_follow_ally() {
  return scripted("spec_hud_follow_ally", kNoRole,
                  "Red ally for spec_hud_follow trio. Strafes off the line of fire, aims down, pulse-fires the pistol "
                  "— bleeds the magazine so the spectator HUD (routed through this ally after the victim dies) shows "
                  "a non-full ammo line.",
                  seq({t(19).wait_play(), t(192).right(), t(57), t(1).turn(0.0f, 40.0f),
                       repeat(20, {t(19).fire(), t(28)}), t(768)}),
                  {a::Connected{}, a::AmmoConsumed{}});
}
// Runs the same script as spec_hud_follow_killer; the different spectator mode comes from the
// victim having no living teammate.
TestScenario spec_hud_freeroam_killer() {
  return scripted("spec_hud_freeroam_killer", kShooter,
                  "Blue killer for spec_hud_freeroam pair. Buys AK, one-shots the forward-walking red victim; with no "
                  "other red player alive, the victim auto-enters FreeRoam.",
                  killer(), {a::Connected{}, a::GotKill{}});
}
TestScenario spec_hud_freeroam_victim() {
  return scripted("spec_hud_freeroam_victim", kTarget,
                  "Solo Red victim. Dies to one AK body shot with no live red teammate, auto-enters FreeRoam. "
                  "Post-death screenshots must show blank health/ammo/weapon/speed text — no character means no HUD "
                  "source.",
                  victim(), {a::Connected{}, a::Died{}});
}

// Scenarios that belong together have separate rows, because each connected player runs its own
// script.
constexpr NamedBuilder kUi[] = {
    {"buy_weapons", &buy_weapons},
    {"buy_ak47_fire", &buy_ak47_fire},
    {"spec_hud_follow_victim", &spec_hud_follow_victim},
    {"spec_hud_follow_ally", &spec_hud_follow_ally},
    {"spec_hud_follow_killer", &spec_hud_follow_killer},
    {"spec_hud_freeroam_victim", &spec_hud_freeroam_victim},
    {"spec_hud_freeroam_killer", &spec_hud_freeroam_killer},
};

}  // namespace ui_cpp

std::span<const NamedBuilder> ui_scenarios() { return ui_cpp::kUi; }

}  // namespace varlen::client
