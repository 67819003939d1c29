/*
 * Builds the bomb scenarios: plants, defuses, a kill after the plant, a marker check and an idle
 * partner. Attackers share one approach to the site, to which after appends their own ending,
 * while defenders follow a timetable of their own. The pairs are held together by tick counts
 * only, so a defuse has to begin after its partner's plant hold is over.
 */
#include "builders.hpp"

namespace varlen::client {
namespace bomb_cpp {

using namespace scenario_builders;

// The attacker takes the bomb in hand and walks 10 s to the Blue site.
Frames to_blue_site() { return seq({t(19).wait_play(), t(24).slot(4), t(48), t(1920).fwd()}); }

// The approach takes 2011 ticks and the plant hold ends at 2740. The attacker then backs away for
// 1152 ticks, as long as the partner's defuse hold.
TestScenario bomb_plant() {
  return scripted("bomb_plant", kShooter, "Red (attacker) plants in bomb_zone_blue (opposing site)",
                  after(to_blue_site(), {t(57).left().turn(-0.02f, 0.0f), t(672).fire(), t(1152).back()}),
                  {a::Connected{}, a::BombPlanted{}});
}
// The plant hold ends at tick 2721, and the script goes on to 4449, beyond the partner's defuse
// hold, which ends at 3945.
TestScenario bomb_plant_walking() {
  return scripted("bomb_plant_walking", kShooter,
                  "Planter holds forward+fire — stand-still lock must keep them put so plant completes",
                  // The planter stays until its partner's defuse has run its course: a leave ends the round.
                  after(to_blue_site(), {t(38), t(672).fwd().fire(), t(1152).back(), t(576)}),
                  {a::Connected{}, a::BombPlanted{}});
}
// Sets off after 2880 ticks, later than the 2740 at which the planter's hold ends, and starts the
// defuse at 3183.
TestScenario bomb_defuse() {
  return scripted("bomb_defuse", kTarget, "Blue defuses Red's bomb at bomb_zone_blue (opposing-site plant)",
                  seq({t(2880), t(24).slot(1), t(24), t(211).fwd(), t(44).right(), t(1152).fire(), t(192)}),
                  {a::Connected{}, a::BombDefused{}});
}
// Walks into place early and waits 2496 ticks there, so the defuse hold starts at 2793, 72 ticks
// after the plant hold ends.
TestScenario bomb_defuse_walking() {
  return scripted("bomb_defuse_walking", kTarget,
                  "Blue defuser holds forward+fire — stand-still lock must keep them put so defuse completes",
                  seq({t(19).wait_play(), t(24).slot(1), t(24), t(163).fwd(), t(67).right(), t(2496),
                       t(1152).fwd().fire(), t(192)}),
                  {a::Connected{}, a::BombDefused{}});
}
// Slot 1 must be selected after the plant, since fire is used for both planting and shooting.
// Fifteen separate presses follow, and the closing 1536 ticks (8 s) leave time for the round to
// end and the next to count towards MinRoundsPlayed.
TestScenario bomb_kill_after_plant_attacker() {
  return scripted("bomb_kill_after_plant_attacker", kShooter,
                  "Red plants then guns down the lone Blue defender — round MUST end on the kill, not the bomb timer",
                  after(to_blue_site(), {t(672).fire(), t(24).slot(1), t(48), repeat(15, {t(19).fire(), t(28)}),
                                         t(1536)}),
                  {a::Connected{}, a::BombPlanted{}, a::GotKill{}, a::RoundEndedByElimination{},
                   a::MinRoundsPlayed{2}});
}
// Idles for 6720 ticks against the attacker's 4996, so the defender does not leave before being
// shot.
TestScenario bomb_kill_after_plant_target() {
  return scripted("bomb_kill_after_plant_target", kTarget,
                  "Idle Blue defender — gets killed post-plant; closes the elimination-on-planted-bomb regression "
                  "pair",
                  seq({t(6720)}), {a::Connected{}, a::Died{}});
}
// Has no wait_play, as the markers are expected during warmup already.
TestScenario bomb_zone_marker() {
  return scripted("bomb_zone_marker", kNoRole, "Plant-zone floor outline + centred beacon exist from map load (warmup)",
                  seq({t(2304)}), {a::Connected{}, a::SiteMarkersCentered{2}});
}
// At 9024 ticks this is the longest script in the table, so the idle partner outlasts whichever it
// is paired with.
TestScenario bomb_idle() {
  return scripted("bomb_idle", kNoRole, "Idle partner for bomb tests", seq({t(9024)}), {a::Connected{}});
}

constexpr NamedBuilder kBomb[] = {
    {"bomb_plant", &bomb_plant},
    {"bomb_plant_walking", &bomb_plant_walking},
    {"bomb_defuse", &bomb_defuse},
    {"bomb_defuse_walking", &bomb_defuse_walking},
    {"bomb_idle", &bomb_idle},
    {"bomb_zone_marker", &bomb_zone_marker},
    {"bomb_kill_after_plant_attacker", &bomb_kill_after_plant_attacker},
    {"bomb_kill_after_plant_target", &bomb_kill_after_plant_target},
};

}  // namespace bomb_cpp

std::span<const NamedBuilder> bomb_scenarios() { return bomb_cpp::kBomb; }

}  // namespace varlen::client
