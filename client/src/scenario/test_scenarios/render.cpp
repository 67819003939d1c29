/*
 * Builds scenarios that bring the camera to fixed poses so that lighting and reflections can be
 * judged from the picture. Their only assertion is the connection, so a pass says nothing about
 * how the image looks; the expected look stands in each description. The lighting spots go through
 * lit(), which puts the wait for the round in front of their moves and picks the shared render
 * map, while the reflection check has its own map and timing.
 */
#include "builders.hpp"

namespace varlen::client {
namespace render_cpp {

using namespace scenario_builders;

constexpr std::string_view kColourBoxMap = "data/maps/_tests/color_box_room/map.glb";

// Each pose is held for 288 ticks. In the repeat the hold comes before the turn, so the fourth
// turn brings the camera back to its first heading before it pitches. The second pitch is twice
// the first with the sign reversed (39.27 down, then 78.54 up), which passes level and ends as far
// up as it had been down.
TestScenario hdri_orientation_test() {
  return scripted("hdri_orientation_test", kTarget,
                  "Holds six axis-aligned camera poses (four quarter turns, down, up) so the debug chrome ball of "
                  "--debug-ibl reflects each cube-map face for screenshots; checks only the connection",
                  seq({t(384), repeat(4, {t(288), t(20).turn(-39.269905f, 0.0f)}), t(20).turn(0.0f, 39.269905f),
                       t(288), t(20).turn(0.0f, -78.53981f), t(288)}),
                  {a::Connected{}}, kColourBoxMap);
}

// Every lighting spot starts once the round plays.
TestScenario lit(std::string_view name, std::string_view description, std::initializer_list<ScriptPiece> moves) {
  // The moves are dead reckoning from the spawn point, so they must not begin before the round
  // plays, or the walk would end at another spot.
  return scripted(name, kTarget, description, after(seq({t(96).wait_play()}), moves), {a::Connected{}}, kRenderMap);
}

TestScenario render_light_baseline() {
  return lit("render_light_baseline",
             "Idle at red spawn (faces +X) — baseline gun lighting under sun + ambient, no point light influence (red "
             "light is ~10m away).",
             {t(2016)});
}
// The first turn aims the walk and the second sets the final view, which is then held for 1536
// ticks.
TestScenario render_light_in_sun_shadow() {
  return lit("render_light_in_sun_shadow",
             "Walk into big_cube's sun shadow (player floor pos in cube's projected umbra), turn toward sun side. "
             "Expect: gun visibly DIMMER than baseline — only ambient lighting, no sun term.",
             {t(60).turn(-19.166666f, 0.0f), t(326).fwd(), t(60).turn(12.583333f, 0.0f), t(1536)});
}
// Uses the same heading as render_light_walk_under_redlight but walks 192 ticks instead of 307, so
// it stops 115 ticks short on the same line. Change the heading in both, and in the floor scenario
// too.
TestScenario render_light_redlight_5m_los() {
  return lit("render_light_redlight_5m_los",
             "End 5m from test_red, line-of-sight clear. Expect: gun shows subtle red tint, not zero. If gun is "
             "bone-grey at 5m but obvious at 0.5m, viewmodel point-light pickup is broken.",
             {t(60).turn(-20.083334f, 0.0f), t(192).fwd(), t(1728)});
}
// Walks before turning, so the path follows the spawn heading and the turn only sets the view.
TestScenario render_light_redlight_blocked() {
  return lit("render_light_redlight_blocked",
             "Walk to east of big_cube, turn so cube blocks line to test_red. Expect: gun NOT tinted red (point shadow "
             "correctly occludes through cube).",
             {t(268).fwd(), t(60).turn(13.083333f, 0.0f), t(1536)});
}
TestScenario render_light_walk_under_redlight() {
  return lit("render_light_walk_under_redlight",
             "Walk from red spawn to directly under test_red point light; idle so the viewmodel gets ~0.5–1m red "
             "illumination. Expect: gun tinted clearly red.",
             {t(60).turn(-20.083334f, 0.0f), t(307).fwd(), t(1536)});
}
// Repeats the path of render_light_walk_under_redlight and then pitches down, so the two pictures
// differ in view and not in position.
TestScenario render_light_floor_under_redlight() {
  return lit("render_light_floor_under_redlight",
             "Walk under test_red, look down at floor. Expect: red blob in the bake on the floor under the light. Gun "
             "in lower-right of frame for comparison; if gun is unlit while floor is red, runtime point-light pickup "
             "on viewmodel is broken even though the bake captured the light correctly.",
             {t(60).turn(-20.083334f, 0.0f), t(307).fwd(), t(60).turn(0.0f, 10.166666f), t(1536)});
}

// A builder can be reached through render_scenarios() only if it has a row here.
constexpr NamedBuilder kRender[] = {
    {"hdri_orientation_test", &hdri_orientation_test},
    {"render_light_baseline", &render_light_baseline},
    {"render_light_walk_under_redlight", &render_light_walk_under_redlight},
    {"render_light_redlight_5m_los", &render_light_redlight_5m_los},
    {"render_light_redlight_blocked", &render_light_redlight_blocked},
    {"render_light_in_sun_shadow", &render_light_in_sun_shadow},
    {"render_light_floor_under_redlight", &render_light_floor_under_redlight},
};

}  // namespace render_cpp

std::span<const NamedBuilder> render_scenarios() { return render_cpp::kRender; }

}  // namespace varlen::client
