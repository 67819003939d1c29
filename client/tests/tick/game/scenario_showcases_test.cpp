// The scenario showcases and the spatial audio probe on a client scene, on the injected clock:
// each showcase once per run, the HRTF test's slots by time, the probe's warm-up, its 36-beacon
// cycle and its mend: switching it off puts back the mix it changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/golden_text.hpp"
#include "client/app/game_tick_stages.hpp"
#include "input_support.hpp"
#include "tick_support.hpp"
#include "torvu-sound/bus.hpp"
#include "torvu-sound/context.hpp"

namespace varlen::client::showcases_test {

using tick_test::TickGame;
using Level = game::log::Level;
using namespace std::chrono_literals;
using torvu::KeyCode;

// Returns the Info messages of one log target that begin with the prefix, in the order they were
// logged. The tests below treat an index into the result as the order of firing and its size as
// the number of firings.
std::vector<std::string> lines_starting(const game::log::CaptureSink& log, std::string_view target,
                                        std::string_view prefix) {
  std::vector<std::string> out;
  for (const std::string& line : log.messages(Level::Info, target))
    if (line.starts_with(prefix)) out.push_back(line);
  return out;
}

// Each scenario gets a fresh game and two runs of the stage, with the player dead and alive again
// in between. One line after both runs means that the second placed nothing.
TEST(ScenarioShowcases, EachIsPlacedOncePerRunEvenAcrossADeath) {
  for (std::string_view name : {"axis_test", "foliage_sway"}) {
    TickGame t(false);
    t.make_scene();
    t.game.config.test_scenario = std::string(name);
    run_scenario_showcases(t.game, t.scene(), t.e.engine.resource_manager);
    t.game.player.state.is_alive = false;
    t.game.player.state.is_alive = true;
    run_scenario_showcases(t.game, t.scene(), t.e.engine.resource_manager);
    // Both showcases log under the same target, so the prefix tells them apart.
    const auto placed = lines_starting(t.log, "client::game_camera", name == "axis_test" ? "AXIS_TEST player=" : "FOLIAGE_SWAY");
    EXPECT_EQ(placed.size(), 1u) << name;
  }
  TickGame none(false);
  none.make_scene();
  run_scenario_showcases(none.game, none.scene(), none.e.engine.resource_manager);
  EXPECT_FALSE(none.game.showcases.axis_test_spawned) << "without a scenario nothing happens";
}

// The showcase's foliage sways only through the materials it keeps, which the frame's clock
// drives with the map's; the map's own list is the map load's alone.
TEST(ScenarioShowcases, TheFoliageShowcaseKeepsItsMaterialsForTheSway) {
  TickGame t(false);
  t.make_scene();
  t.game.config.test_scenario = "foliage_sway";
  // Measured before the run, since the showcase must leave this list at the length it had.
  const usize before = t.game.map_scene.foliage_materials.size();
  run_scenario_showcases(t.game, t.scene(), t.e.engine.resource_manager);
  EXPECT_TRUE(t.game.showcases.foliage_showcase_spawned);
  EXPECT_FALSE(t.game.showcases.spawned_foliage_materials.empty());
  EXPECT_EQ(t.game.map_scene.foliage_materials.size(), before);
  EXPECT_FALSE(t.game.showcases.axis_test_spawned);
}

TEST(ScenarioShowcases, HrtfTestPlaysItsSlotsByTheClock) {
  TickGame t(false);
  t.make_scene();
  t.game.config.test_scenario = "hrtf_lr_test";
  const Instant origin = *t.clock.now;
  // Sets the clock to an offset from the origin rather than adding to it, so the times listed
  // below are absolute within the test.
  const auto at = [&](std::chrono::milliseconds ms) {
    *t.clock.now = origin + ms;
    run_scenario_showcases(t.game, t.scene(), t.e.engine.resource_manager);
  };
  // Ten calls at uneven times give only six lines: some calls log nothing, and slots the clock
  // jumps over, such as right 1 and 3, are not caught up later.
  for (auto ms : {0ms, 50ms, 100ms, 950ms, 1350ms, 1800ms, 2650ms, 3550ms, 3600ms, 5000ms}) at(ms);
  const auto lines = lines_starting(t.log, "client::game_camera", "HRTF_LR");
  std::vector<std::string> heads;
  // Keeps the text before " pos=", or before " player=" where a line has no position. With
  // neither, find gives npos and substr keeps the whole line.
  for (const std::string& l : lines) heads.push_back(l.substr(0, l.find(" pos=") == std::string::npos ? l.find(" player=") : l.find(" pos=")));
  EXPECT_EQ(heads, (std::vector<std::string>{"HRTF_LR sync-beep", "HRTF_LR right slot=0", "HRTF_LR right slot=2",
                                             "HRTF_LR right slot=4", "HRTF_LR left slot=0", "HRTF_LR left slot=4"}));
  const glm::vec3 p = t.game.player.state.position.vec(), r = t.game.player.state.right_vector();
  EXPECT_NE(lines[1].find(fmt::format("pos=({:.2f},{:.2f},{:.2f})", p.x + 4 * r.x, p.y + 4 * r.y, p.z + 4 * r.z)),
            std::string::npos)
      << lines[1];
  EXPECT_NE(lines[4].find(fmt::format("pos=({:.2f},{:.2f},{:.2f})", p.x - 4 * r.x, p.y - 4 * r.y, p.z - 4 * r.z)),
            std::string::npos)
      << lines[4];
}

// The mix globals outlive a single test, so they are reset both before and after each one. The
// fixture adds its own gameplay bus at gain 0.8, the figure that the tests expect to find
// untouched or put back.
class AudioProbe : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_audio_mix_globals();
    t.make_scene();
    auto state = t.graph().sound_context.native().state();
    gameplay = state->bus_graph.add_bus(torvu::sound::AudioBus("Gameplay"), state->bus_graph.root);
    state->bus_graph.try_get_bus_mut(gameplay)->gain = 0.8f;
  }
  void TearDown() override { reset_audio_mix_globals(); }
  f32 gameplay_gain() {
    auto state = t.graph().sound_context.native().state();
    return state->bus_graph.try_get_bus_mut(gameplay)->gain;
  }
  // The probe is driven by the dt passed in; these tests never move the injected clock.
  void step(f32 dt) { update_spatial_audio_probe(t.game, t.scene(), t.e.engine.resource_manager, dt); }
  std::vector<std::string> beacons() { return lines_starting(t.log, "client::spatial_audio_probe", "SPATIAL_AUDIO mode="); }

  TickGame t{false};
  // Takes the handle's type from the graph's root member; SetUp fills it in.
  decltype(std::declval<torvu::sound::AudioBusGraph>().root) gameplay{};
};

TEST_F(AudioProbe, ArmsOnceWarmsUpSixSecondsAndCyclesThirtySixBeacons) {
  t.game.config.test_scenario = "spatial_audio_test";
  audio_mix_globals().vol_reverb = 0.7f;
  // Five steps of 1 s stay short of the 6 s warm-up; the sixth, below, reaches it and fires the
  // first beacon.
  for (int i = 0; i < 5; ++i) step(1.0f);
  EXPECT_EQ(t.game.showcases.spatial_audio_probe->status, "SPATIAL AUDIO PROBE  |  moving into room…");
  EXPECT_FLOAT_EQ(audio_mix_globals().vol_reverb, 0.7f) << "the warm-up leaves the layers alone";
  EXPECT_FLOAT_EQ(gameplay_gain(), 0.8f);
  EXPECT_TRUE(beacons().empty());
  step(1.0f);
  ASSERT_EQ(beacons().size(), 1u) << "the first call after 6.0 s fires";
  EXPECT_EQ(beacons()[0],
            "SPATIAL_AUDIO mode=\"DIRECT ONLY (dry HRTF)\" dir=RIGHT dist=5.0 pos=(5.00,0.00,0.00) reverb_mul=0.00 "
            "dry_gain=1.00 occ_bypass=true");
  // Each 1.3 s step fires one beacon, so these 35 and the first make 36. Directions come in rounds
  // of six, which puts index 18 at the start of the fourth round; there, near and far beacons
  // alternate on the same side.
  for (int i = 0; i < 35; ++i) step(1.3f);
  const auto lines = beacons();
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_NE(lines[18].find("mode=\"OCCLUSION (near vs far)\" dir=RIGHT NEAR dist=5.0"), std::string::npos) << lines[18];
  EXPECT_NE(lines[19].find("mode=\"OCCLUSION (near vs far)\" dir=RIGHT FAR dist=25.0"), std::string::npos) << lines[19];
  EXPECT_NE(lines[20].find("dir=LEFT NEAR"), std::string::npos) << lines[20];
  EXPECT_NE(lines[35].find("mode=\"ALL LAYERS\" dir=DOWN"), std::string::npos) << lines[35];
  // The last line still names ALL LAYERS, so the mode moves on after the beacon that ends its
  // round.
  EXPECT_EQ(t.game.showcases.spatial_audio_probe->mode, ProbeMode::DirectOnly) << "back to the first mode";
  EXPECT_EQ(lines_starting(t.log, "client::game_camera", "SPATIAL_AUDIO probe armed").size(), 1u);
  // The whole cycle against the text kept beside this test.
  std::string got;
  for (const std::string& line : lines) got += line + "\n";
  EXPECT_EQ(got, app_test::golden_text("tick/game/golden/audio_probe_beacons.txt", got));
}

TEST_F(AudioProbe, ManualModeKeepsItsModeAndCyclesDirections) {
  SpatialAudioProbe probe;
  probe.mode = ProbeMode::ReverbOnly;
  probe.manual = true;
  // The probe is put in place directly, with no scenario set. Eight steps give eight beacons, so
  // the first 1.3 s step fires without the 6 s warm-up.
  t.game.showcases.spatial_audio_probe = probe;
  for (int i = 0; i < 8; ++i) step(1.3f);
  const auto lines = beacons();
  ASSERT_EQ(lines.size(), 8u);
  for (const std::string& l : lines) EXPECT_NE(l.find("REVERB ONLY"), std::string::npos) << l;
  EXPECT_NE(lines[6].find("dir=RIGHT"), std::string::npos) << "directions wrap after DOWN";
  // The status follows the latest beacon: index 7 is one past the wrap at 6, hence LEFT.
  EXPECT_EQ(t.game.showcases.spatial_audio_probe->status,
            "SPATIAL AUDIO  |  REVERB ONLY (bus soloed)  |  dir: LEFT   [MANUAL — press 0 to auto-cycle]");
}

TEST_F(AudioProbe, SwitchingOffRestoresTheReverbAndTheGameplayGain) {
  // Set before the probe is switched on, so that 0.7 is the value it has to return to.
  audio_mix_globals().vol_reverb = 0.7f;
  tick_test::send_keys(t.game, {tick_test::down(KeyCode::F9), tick_test::up(KeyCode::F9), tick_test::down(KeyCode::Digit3)});
  step(0.1f);
  // These three must hold before switching off; if the mix had not changed, the checks for its
  // return would prove nothing.
  ASSERT_FLOAT_EQ(audio_mix_globals().vol_reverb, 2.5f);
  ASSERT_FLOAT_EQ(gameplay_gain(), 0.03f);
  ASSERT_TRUE(audio_mix_globals().occlusion_bypass);
  tick_test::send_keys(t.game, {tick_test::down(KeyCode::F9)});
  EXPECT_FALSE(t.game.showcases.spatial_audio_probe);
  EXPECT_FALSE(audio_mix_globals().occlusion_bypass);
  EXPECT_FLOAT_EQ(audio_mix_globals().vol_reverb, 0.7f);
  // The reverb and the occlusion bypass are already back once F9 is handled. The bus gain is
  // checked after this call, which takes the scene and leaves no restore pending.
  restore_probe_layers(t.game, t.scene());
  EXPECT_FLOAT_EQ(gameplay_gain(), 0.8f) << "the gameplay bus is audible again";
  EXPECT_FALSE(t.game.showcases.spatial_probe_restore);
}

}  // namespace varlen::client::showcases_test
