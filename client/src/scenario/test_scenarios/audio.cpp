/*
 * Builds the audio scenarios: tours for listening to reverb and ambient zones, a sweep of bursts
 * along a row of material panels, and pairs in which shots pass near a target or go the other way.
 * Small frame builders supply the shared stretches, and scripted wraps the joined frames with a
 * role and assertions. The scenarios on kReverbMap leave the judging to the ear and assert at most
 * a connection, while the others check which sounds were registered. The fly-by pairs meet by
 * timing alone, so a change to one player's ticks must be weighed against the other's.
 */
#include <cmath>
#include <numbers>

#include "builders.hpp"

namespace varlen::client {
namespace audio_cpp {

using namespace scenario_builders;
namespace b = buy_slot;

constexpr std::string_view kReverbMap = "data/maps/_tests/test_reverb/map.glb";

// Reverb and spatial listening. R: two trigger presses, the tail, then a reload.

Frames two_presses() { return repeat(2, {t(17).fire(), t(49)}); }
// Takes 132 + 134 + 480 = 746 ticks; the reload waits until the tail has had its 134 ticks, so it
// does not cover the reverb.
Frames room_routine() { return seq({two_presses(), t(134), t(480).reload()}); }

// The routine is built once and reused at six stops. In the large room the walk goes 345 ticks
// left, 672 right and 345 left, which ends close to the middle again before the last leg forward.
// That final stop fires without a reload, and the script totals 9652 ticks. The assertion list is
// empty because a listener is the judge.
TestScenario reverb_tour() {
  const Frames r = room_routine();
  return scripted("reverb_tour", kTarget,
                  "Walk tiny → small → medium → large → outdoor on test_reverb.glb, firing pistol in each room. In the "
                  "large room, also strafe to each wall and fire to showcase L/R-biased stereo reverb. Paired with "
                  "reverb_tour_shooter (blue), who stands in the large room firing continuously so the listener "
                  "hears per-source occlusion LPF kick in as walls stack up when they return west. Run audibly at "
                  "default master volume.",
                  seq({t(576), r, t(249).fwd(), t(153), r, t(326).fwd(), t(153), r, t(595).fwd(), t(153), r,
                       t(345).left(), t(115), r, t(672).right(), t(115), r, t(345).left(), t(96), t(864).fwd(), t(153),
                       two_presses(), t(134)}),
                  {}, kReverbMap);
}
// Waits the same 576 ticks as the listener, then runs twelve rounds of 8 * 51 + 480 = 888 ticks.
// The total of 11232 outlasts the tour's 9652, so the gunfire goes on until the listener has
// finished.
TestScenario reverb_tour_shooter() {
  return scripted("reverb_tour_shooter", kShooter,
                  "Enemy shooter for the reverb_tour pair. Spawns Blue in the large room, fires + reloads continuously "
                  "so the listener can hear reverb + per-source occlusion on someone else's gunfire.",
                  seq({t(576), repeat(12, {repeat(8, {t(17).fire(), t(34)}), t(480).reload()})}), {}, kReverbMap);
}
// The script only walks the listener into place and then holds still for 15360 ticks, 80 s at 192
// a second, with no input that would disturb the directions being judged.
TestScenario spatial_audio_test() {
  return scripted("spatial_audio_test", kNoRole,
                  "Human-watched spatial-audio listening test. A driver (client/src/spatial_audio_probe, auto-armed "
                  "for this scenario) fires a beacon gunshot from six camera-relative directions "
                  "(right/left/front/back/up/down) while auto-cycling through layer-isolation modes — DIRECT ONLY, "
                  "DIRECT+REVERB, REVERB ONLY (bus soloed), OCCLUSION (near vs far), ALL LAYERS — so each audio layer "
                  "can be confirmed by ear to work AND land in the correct direction. Press 1-5 to hold a layer, 0 to "
                  "auto-cycle, F9 to toggle the probe. Run audibly at default master volume.",
                  seq({t(19).wait_play(), t(691).fwd(), t(15360)}), {a::Connected{}}, kReverbMap);
}

// Ambient zones.

TestScenario ambient_zone_blend() {
  // A round goes 211 ticks forward, 96 back and 115 forward, a net 230, so three rounds gain 690
  // while crossing the same ground more than once. The wind stem has a lower threshold than the
  // others, 0.02 against 0.1.
  return scripted("ambient_zone_blend", kNoRole,
                  "Walk through three overlapping ambient zones with back-and-forth oscillations at each landmark; "
                  "every stem must ramp above silence and the default must be audible at spawn.",
                  seq({t(19).wait_play(), t(480).left(),
                       repeat(3, {t(211).fwd(), t(96).back(), t(115).fwd(), t(48)}), t(288).fwd(), t(144)}),
                  {a::AmbientZoneHeard{"forest_birds", 0.1f}, a::AmbientZoneHeard{"indoor_room", 0.1f},
                   a::AmbientZoneHeard{"fire_fireplace", 0.1f}, a::AmbientZoneHeard{"outdoor_wind", 0.02f}});
}

// Surface impacts: the thirteen panels stand in a straight row at the bearings
// yaw_k = -pi/2 - atan(1 / (9 - k/2)), seen from a spawn facing yaw pi/2; each look step turns
// from the previous bearing to the next. P(dx): turn, settle, burst, let the sounds land.

constexpr std::string_view kPanelMaterials[] = {"concrete", "dirt", "wood",  "glass", "metal",   "steel",    "tile",
                                                "carpet",   "sand", "mud",   "grass", "foliage", "cardboard"};

Frames panel_sweep() {
  constexpr f32 kPi = std::numbers::pi_v<f32>;
  Frames frames;
  // Must match the spawn facing, since the first turn is measured from it.
  f32 yaw = kPi / 2.0f;
  for (int k = 0; k < 13; ++k) {
    // The divisor falls from 9 at k = 0 to 3 at k = 12, so it stays clear of zero. The first
    // bearing is -1.5708 - atan(1/9) = -1.6815 rad.
    const auto bearing = static_cast<f32>(-std::numbers::pi / 2.0 - std::atan(1.0 / (9.0 - 0.5 * k)));
    f32 turn = bearing - yaw;
    // Wraps the turn into the half circle so the short way round is taken. The first one is
    // -1.6815 - 1.5708 = -3.2523, which becomes 3.0309; later turns are tiny and pass unchanged.
    if (turn <= -kPi) turn += 2.0f * kPi;
    if (turn > kPi) turn -= 2.0f * kPi;
    // The look input runs against yaw here, hence the negative divisor: 3.0309 rad becomes about
    // -1515.5 units. A panel takes 120 ticks, with 28 to settle before the trigger is held.
    const Frames step = seq({t(1).turn(turn / -0.002f, 0.0f), t(28), t(34).fire(), t(57)});
    frames.insert(frames.end(), step.begin(), step.end());
    // The next turn starts from this bearing, not from the spawn facing.
    yaw = bearing;
  }
  return frames;
}
// The player never walks, because the sweep's bearings hold only from the spawn point. One check
// is added per material name, so the names and the sweep's count of 13 have to be changed
// together.
TestScenario surface_impact_sounds() {
  std::vector<TestAssertion> checks = {a::Connected{}};
  for (const std::string_view material : kPanelMaterials) checks.emplace_back(a::SurfaceImpactHeard{material, 1});
  return scripted("surface_impact_sounds", kNoRole,
                  "Fires a short rifle burst at each of 13 material_<tag>_panel meshes (one per SurfaceMaterial "
                  "variant) and asserts the per-material impact sample bank fired for every variant.",
                  seq({menu_purchase(b::Rifle), t(19).slot(1), t(38), panel_sweep(), t(192)}), std::move(checks));
}

// Bullet fly-by pairs: the shooter buys the rifle, closes in and fires wide of the target by `aim`.

Frames flyby_shooter(f32 aim) {
  // The 384-tick walk starts at tick 728 and the burst runs from 1170 to 1554. The turn comes
  // after the walk, so `aim` does not bend the approach.
  return pad_end(seq({t(576), t(38).buy(b::Rifle), t(38), t(28).slot(1), t(48), t(384).fwd(), t(38),
                               t(1).turn(aim, 0.0f), t(19), t(384).fire(), t(96)}));
}
// Walks from tick 681 to 1065, so the target already stands still when the burst begins at 1170,
// and the last hold lasts past its end.
Frames flyby_target() { return pad_end(seq({t(576), t(105), t(384).fwd(), t(768)})); }

// 17 units are 0.034 rad, which at 27 m puts the shots about 0.9 m to the side.
TestScenario bullet_flyby_crack_shooter() {
  return scripted("bullet_flyby_crack_shooter", kShooter,
                  "Closes to ~27m then fires a rifle burst ~0.9m wide of the target to generate supersonic cracks",
                  flyby_shooter(17.0f), {a::Connected{}});
}
TestScenario bullet_flyby_crack_target() {
  return scripted("bullet_flyby_crack_target", kTarget,
                  "Closes to meet the shooter at ~27m then holds still — classifier should fire CRACK events",
                  flyby_target(), {a::Connected{}, a::FlybyHeard{"crack"}});
}
// 52 units are 0.104 rad, or about 2.8 m to the side at 27 m; apart from this angle the script
// equals that of the crack shooter.
TestScenario bullet_flyby_whiz_only_shooter() {
  return scripted("bullet_flyby_whiz_only_shooter", kShooter,
                  "Closes to ~27m then fires rifle burst ~2.8m wide — inside whiz envelope, outside crack tier",
                  flyby_shooter(52.0f), {a::Connected{}});
}
TestScenario bullet_flyby_whiz_only_target() {
  return scripted("bullet_flyby_whiz_only_target", kTarget,
                  "Target closes to ~27m then holds still — expects WHIZ without CRACK to prove tier threshold",
                  flyby_target(), {a::Connected{}, a::FlybyHeard{"whiz"}, a::FlybyCount{3}});
}
// Twenty one-tick turns of 80 units add up to 1600, or 3.2 rad, slightly more than a half circle.
// There is no approach walk, and the burst ends at tick 1102.
TestScenario bullet_flyby_behind_shooter() {
  return scripted("bullet_flyby_behind_shooter", kShooter,
                  "Fires rifle burst 180° away — proves no flyby fires for shots with negative t*",
                  pad_end(seq({t(576), t(38).buy(b::Rifle), t(38), t(28).slot(1), t(76),
                                        repeat(20, {t(1).turn(80.0f, 0.0f)}), t(38), t(288).fire(), t(96)})),
                  {a::Connected{}});
}
// Stays idle for 1344 ticks, past the end of the shooter's burst, so the zero count covers all of
// its shots.
TestScenario bullet_flyby_behind_target() {
  return scripted("bullet_flyby_behind_target", kTarget,
                  "Target verifies zero flybys register when shooter fires the other way",
                  pad_end(seq({t(1344)})), {a::Connected{}, a::NoFlyby{}});
}

constexpr NamedBuilder kAudio[] = {
    {"bullet_flyby_crack_shooter", &bullet_flyby_crack_shooter},
    {"bullet_flyby_crack_target", &bullet_flyby_crack_target},
    {"bullet_flyby_whiz_only_shooter", &bullet_flyby_whiz_only_shooter},
    {"bullet_flyby_whiz_only_target", &bullet_flyby_whiz_only_target},
    {"bullet_flyby_behind_shooter", &bullet_flyby_behind_shooter},
    {"bullet_flyby_behind_target", &bullet_flyby_behind_target},
    {"surface_impact_sounds", &surface_impact_sounds},
    {"ambient_zone_blend", &ambient_zone_blend},
    {"reverb_tour", &reverb_tour},
    {"reverb_tour_shooter", &reverb_tour_shooter},
    {"spatial_audio_test", &spatial_audio_test},
};

}  // namespace audio_cpp

std::span<const NamedBuilder> audio_scenarios() { return audio_cpp::kAudio; }

}  // namespace varlen::client
