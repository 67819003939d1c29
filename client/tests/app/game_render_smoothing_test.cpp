/*
 * Checks how a remote player's drawn position follows its buffered snapshots from frame to frame.
 * A received tick and the time since then give a raw render clock, a smoothed clock follows it,
 * the samples around that clock give a target, and the drawn position moves toward the target at a
 * limited rate. The nameplate, the debug marker and the animation velocity follow the drawn
 * position. Tests set the buffer, the received tick and, where needed, the last drawn position
 * before running a frame, since a player without a drawn position starts directly at its target.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "game/log.hpp"
#include "hook_support.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {
namespace {

using namespace std::chrono_literals;
using app_test::HookRig;
using Level = game::log::Level;

const PlayerId kPeer{4};

// Velocity is zero unless given, which makes a player that stands still.
PlayerSnapshot sample(u64 tick, glm::vec3 position, glm::vec3 velocity = glm::vec3(0.0f)) {
  PlayerSnapshot s;
  s.server_tick = tick;
  s.position = position;
  s.velocity = velocity;
  return s;
}

// A remote player with a nameplate and a debug marker in the game scene, its newest snapshot of
// tick 1000 received now.
struct SmoothRig : HookRig {
  // Not owned: it points into the scene held by the engine's pool and is valid as long as that
  // scene stays there.
  torvu::Graph* graph = nullptr;
  SmoothRig() : HookRig(/*window=*/false) {
    game.scene = e.engine.scenes.add(torvu::Scene::make_new());
    graph = &e.engine.scenes.pool.borrow_mut(game.scene).graph;
    game.figures.nameplate_sprites[kPeer] = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Plate")).build(*graph);
    game.figures.debug_cylinders[kPeer] = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Marker")).build(*graph);
    game.remote_anims.remote_anim_states[kPeer] = RemoteAnimState{};
  }
  // Indexing creates the track on first use, so a test needs no separate step to add the player.
  InterpTrack& track() { return game.interp.interp_tracks[kPeer]; }
  // Ties the tick to the present moment. Later frames count on from here at 192 ticks a second,
  // less a delay of 4 ticks.
  void received(u64 tick) { game.interp.last_snapshot_recv = std::pair{clock.fn()(), tick}; }
  glm::vec3 at(NodeHandle node) {
    return (*graph->try_get_node(node))->base().local_transform().position().get();
  }
  // Needs a drawn position to exist already: either a frame has run with a snapshot received, or
  // the test has set `rendered`.
  glm::vec3 drawn() { return track().rendered->second; }
  // The clock moves first, so the frame sees exactly `gap` since the one before.
  void frame(std::chrono::nanoseconds gap) {
    clock.advance(gap);
    before_rendering();
  }
};

TEST(RemoteSmoothing, NothingHappensBeforeTheFirstSnapshot) {
  SmoothRig r;
  // The buffer holds a sample, yet without a received tick there is no clock to place it on, so
  // the markers stay at the origin.
  r.track().buffer = {sample(10, glm::vec3(5.0f))};
  r.before_rendering();
  EXPECT_FALSE(r.game.interp.smoothed_render_clock);
  EXPECT_FALSE(r.track().rendered);
  EXPECT_EQ(r.at(r.game.figures.nameplate_sprites[kPeer]), glm::vec3(0.0f));
}

TEST(RemoteSmoothing, TheFirstFrameDrawsTheTargetAndPlacesTheMarkers) {
  SmoothRig r;
  r.track().buffer = {sample(996, glm::vec3(1.0f, 0.0f, 2.0f))};
  r.received(1000);
  r.before_rendering();
  ASSERT_TRUE(r.game.interp.smoothed_render_clock);
  // The received tick 1000 less the delay of 4 ticks. The sample carries tick 996, so the target
  // is that sample itself.
  EXPECT_DOUBLE_EQ(r.game.interp.smoothed_render_clock->second, 996.0);
  EXPECT_EQ(r.drawn(), glm::vec3(1.0f, 0.0f, 2.0f));
  EXPECT_EQ(r.at(r.game.figures.debug_cylinders[kPeer]), glm::vec3(1.0f, 0.0f, 2.0f));
  EXPECT_EQ(r.at(r.game.figures.nameplate_sprites[kPeer]), glm::vec3(1.0f, 2.1f, 2.0f)) << "2.1 m above the feet";
  EXPECT_TRUE(r.game.remote_anims.remote_anim_states[kPeer].has_prev_position);
  // A stale marker is skipped.
  r.graph->remove_node(r.game.figures.debug_cylinders[kPeer]);
  r.frame(10ms);
}

TEST(RemoteSmoothing, AFarTargetIsApproachedAtTheCappedCatchUpWithoutPassingIt) {
  SmoothRig r;
  // Standing still 10 m away (the clock well past the samples: no velocity).
  r.track().buffer = {sample(900, glm::vec3(10.0f, 0.0f, 0.0f)), sample(901, glm::vec3(10.0f, 0.0f, 0.0f))};
  // Stands for an earlier frame that drew the player at the origin. Without it this frame would
  // start at the target and there would be nothing to approach.
  r.track().rendered = std::pair{r.clock.fn()(), glm::vec3(0.0f)};
  r.received(1000);
  r.frame(10ms);
  EXPECT_NEAR(r.drawn().x, 0.025f, 1e-5f) << "2.5 m/s for 1/100 s";
  f32 last = r.drawn().x;
  // Six seconds of frames. At 2.5 m/s the 10 m would take 4 s, which leaves time for the slower
  // end of the approach. The position may neither pass the target nor step back.
  for (int i = 0; i < 600; ++i) {
    r.frame(10ms);
    EXPECT_LE(r.drawn().x, 10.0f);
    EXPECT_GE(r.drawn().x, last);
    last = r.drawn().x;
  }
  EXPECT_NEAR(last, 10.0f, 1e-3f);
}

TEST(RemoteSmoothing, AFrameGapCountsAtMostATenthOfASecond) {
  SmoothRig r;
  r.track().buffer = {sample(900, glm::vec3(10.0f, 0.0f, 0.0f)), sample(901, glm::vec3(10.0f, 0.0f, 0.0f))};
  r.received(1000);
  // Starts the smoothed clock at 996 and gives the animation a previous position. Both positions
  // are then put back to the origin, so the next frame measures from a known place.
  r.before_rendering();
  r.track().rendered = std::pair{r.clock.fn()(), glm::vec3(0.0f)};
  RemoteAnimState& anim = r.game.remote_anims.remote_anim_states[kPeer];
  anim.prev_render_position = glm::vec3(0.0f);
  const f64 clock_before = r.game.interp.smoothed_render_clock->second;
  r.frame(500ms);
  EXPECT_NEAR(r.drawn().x, 0.25f, 1e-5f) << "2.5 m/s for 0.1 s";
  // The clock: predicted 0.1 s on, pulled toward the raw target by 1 − e^(−0.1/0.15).
  const f64 raw = 1000.0 + 0.5 * 192.0 - 4.0;
  // The prediction counts the capped 0.1 s, 19.2 ticks, and gives 1015.2, while the raw clock
  // counts the full half second and stands at 1092. The pull of about 0.487 brings the smoothed
  // clock to roughly 1052.6.
  const f64 predicted = clock_before + 19.2;
  EXPECT_NEAR(r.game.interp.smoothed_render_clock->second,
              predicted + (raw - predicted) * (1.0 - std::exp(-0.1 / 0.15)), 1e-6);
  // The animation's velocity: 2.5 m/s blended in by 1 − e^(−0.1/0.12).
  EXPECT_NEAR(anim.smoothed_velocity.x, 2.5f * (1.0f - std::exp(-0.1f / 0.12f)), 1e-4f);
}

TEST(RemoteSmoothing, PastTheNewestSampleTheVelocityStopsAndTheCorrectionAloneConverges) {
  SmoothRig r;
  // Walking at 4 m/s until tick 1000; the render clock 0.3 s beyond it.
  r.track().buffer = {sample(999, glm::vec3(0.0f), glm::vec3(4.0f, 0.0f, 0.0f)),
                      sample(1000, glm::vec3(4.0f / 192.0f, 0.0f, 0.0f), glm::vec3(4.0f, 0.0f, 0.0f))};
  r.game.interp.smoothed_render_clock = std::pair{r.clock.fn()(), 1000.0 + 0.3 * 192.0};
  r.received(1062);  // the raw clock where the smoothed one is
  r.track().rendered = std::pair{r.clock.fn()(), glm::vec3(-1.0f, 0.0f, 0.0f)};
  r.frame(10ms);
  // Confirms the setup: the clock is more than 0.24 s past the newest sample, where extrapolation
  // has ended and the target stands still.
  EXPECT_GT(r.game.interp.smoothed_render_clock->second - 1000.0, 0.24 * 192.0);
  EXPECT_NEAR(r.drawn().x, -1.0f + 0.01f * 2.5f, 1e-5f) << "the capped correction only, no velocity";
  for (int i = 0; i < 400; ++i) r.frame(10ms);
  // The newest sample's 0.021 m plus 0.24 s at 4 m/s gives a resting place of about 0.981 m.
  EXPECT_NEAR(r.drawn().x, 4.0f / 192.0f + 0.24f * 4.0f, 1e-3f) << "on the extrapolation's end";
}

TEST(RemoteSmoothing, TraceAndSpikeLines) {
  SmoothRig r;
  r.game.config.net_sim_trace = true;
  r.track().buffer = {sample(900, glm::vec3(10.0f, 0.0f, 0.0f)), sample(901, glm::vec3(10.0f, 0.0f, 0.0f))};
  r.received(1000);
  // The sink gathers from here on and `messages` returns everything so far, so the counts below
  // include the earlier lines.
  game::log::CaptureSink log;
  r.before_rendering();
  r.track().rendered = std::pair{r.clock.fn()(), glm::vec3(0.0f)};
  r.frame(10ms);
  const auto lines = log.messages(Level::Info, "client::game_render");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("[RDR] pid=#4 render_tick=")) << lines[0];
  EXPECT_NE(lines[0].find("pose_tick=901 pos=(10.0000,0.0000,0.0000)"), std::string::npos) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("[RDR] ")) << "2.5 m/s is no spike";

  // A target that runs away faster than 5 m/s in one step is one.
  r.game.config.net_sim_trace = false;
  // Makes each call a spike of its own. The samples lie 110 ticks apart and move at 8 m/s, above
  // the 5 m/s limit, and the render clock falls between them.
  const auto spike_frame = [&] {
    r.track().buffer = {
        sample(1090, glm::vec3(0.0f), glm::vec3(8.0f, 0.0f, 0.0f)),
        sample(1200, glm::vec3(8.0f * 110.0f / 192.0f, 0.0f, 0.0f), glm::vec3(8.0f, 0.0f, 0.0f))};
    r.track().rendered = std::pair{r.clock.fn()(), glm::vec3(-3.0f, 0.0f, 0.0f)};
    r.received(1100);
    // Without a smoothed clock the frame takes the raw one, so what earlier calls left behind
    // cannot shift the target.
    r.game.interp.smoothed_render_clock.reset();
    r.frame(10ms);
  };
  spike_frame();
  const auto spikes = log.messages(Level::Info, "client::game_render");
  ASSERT_EQ(spikes.size(), 3u);
  EXPECT_TRUE(spikes[2].starts_with("[RDRSPIKE] pid=#4 step_mps=")) << spikes[2];
  EXPECT_NE(spikes[2].find("target_residual=("), std::string::npos);

  // A spike on every frame is a line a second, which counts the frames held back.
  for (int i = 0; i < 20; ++i) spike_frame();
  // The 20 frames cover 0.2 s, less than the second that must pass between lines, so they are
  // counted but not printed. The next line, after a further second, reports them.
  EXPECT_EQ(log.messages(Level::Info, "client::game_render").size(), 3u);
  r.clock.advance(1s);
  spike_frame();
  const auto later = log.messages(Level::Info, "client::game_render");
  ASSERT_EQ(later.size(), 4u);
  EXPECT_TRUE(later[3].starts_with("[RDRSPIKE] pid=#4 step_mps=")) << later[3];
  EXPECT_TRUE(later[3].ends_with(") (20 more held back)")) << later[3];
}

}  // namespace
}  // namespace varlen::client
