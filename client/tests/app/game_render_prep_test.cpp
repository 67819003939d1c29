/*
 * Runs the game's before-rendering work against a clock moved by hand and checks what it leaves
 * behind: frame statistics, the shrinking prediction error, custom shader properties, blended
 * bones and the camera position. The tests share one pattern: a rig is filled with known state,
 * the clock is moved, `before_rendering` is called, and the stored values are compared with worked
 * numbers. The order matters, because the first call has no earlier frame to measure from, so
 * anything that depends on a frame gap needs a second call.
 */
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "client/map/custom_shaders.hpp"
#include "soldier_support.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/pivot.hpp"
#include "torvu-material/material.hpp"

namespace varlen::client {
namespace {

using namespace std::chrono_literals;
using app_test::HookRig;
using app_test::SoldierRig;

// One step at 192 steps a second, cut to whole nanoseconds.
constexpr std::chrono::nanoseconds kTick{5'208'333};

TEST(RenderPrep, ColourGradingAndFrameTimesAreKeptFromTheSecondFrame) {
  HookRig r;
  r.game.settings.world_saturation = 0.25f;
  r.game.settings.world_brightness = 1.5f;
  r.before_rendering();
  EXPECT_EQ(r.game.frame_stats.fps_frame_count, 1u);
  EXPECT_TRUE(r.game.frame_stats.frame_times.empty()) << "the first frame only records its moment";
  EXPECT_EQ(r.game.frame_stats.last_frame_wall, r.clock.fn()());

  // The history is filled to 500 entries with a marked oldest one. Each new gap must then push out
  // one entry at the front, so the size stays at 500 while the 9.0 disappears.
  r.game.frame_stats.frame_times.assign(500, 0.5f);
  r.game.frame_stats.frame_times.front() = 9.0f;
  for (int i = 0; i < 70; ++i) {
    r.clock.advance(10ms);
    r.before_rendering();
  }
  // One first frame plus the 70 of the loop. The count includes the first frame although that
  // frame stores no gap.
  EXPECT_EQ(r.game.frame_stats.fps_frame_count, 71u);
  EXPECT_EQ(r.game.frame_stats.frame_times.size(), 500u);
  EXPECT_NE(r.game.frame_stats.frame_times.front(), 9.0f) << "the oldest go first";
  EXPECT_FLOAT_EQ(r.game.frame_stats.frame_times.back(), 0.01f);
  // 70 gaps were measured but the sparkline keeps 60, so it has a shorter limit of its own than
  // the 500 frame times.
  EXPECT_EQ(r.game.frame_stats.frame_time_sparkline.size(), 60u);
  // A clock that stands still or goes back stores nothing.
  r.before_rendering();
  *r.clock.now -= 1s;
  // The clock now reads a second earlier than at the previous frame. A stored negative gap would
  // show up as the last entry, which must still be 0.01.
  r.before_rendering();
  EXPECT_EQ(r.game.frame_stats.frame_time_sparkline.size(), 60u);
  EXPECT_FLOAT_EQ(r.game.frame_stats.frame_times.back(), 0.01f);
}

// A frame of 1/60 s takes 16/60 = 0.267 m off the error's length. An error of 0.1 m is shorter
// than that and ends at zero instead of turning round, while one of 1 m keeps 0.733 m.
TEST(RenderPrep, ThePredictionErrorFadesAt16MetresASecond) {
  struct Case {
    glm::vec3 error;
    std::chrono::nanoseconds frame;
    f32 length;
  };
  const Case cases[] = {
      {{0.1f, 0.0f, 0.0f}, 16'666'667ns, 0.0f},
      {{0.0f, 0.6f, 0.8f}, 16'666'667ns, 1.0f - 16.0f / 60.0f},
      {{0.0f, 0.0f, 5e-6f}, 1ns, 0.0f},
  };
  for (const Case& c : cases) {
    HookRig r;
    // This frame records the moment from which the next one measures `c.frame`.
    r.before_rendering();
    r.game.prediction.local_render_error = c.error;
    r.clock.advance(c.frame);
    r.before_rendering();
    EXPECT_NEAR(glm::length(r.game.prediction.local_render_error), c.length, 1e-4f);
    // The fade may change the length but not the direction. A zero vector has no direction and
    // cannot be normalised, so the vanished errors are left out.
    if (c.length > 0.0f) {
      EXPECT_NEAR(glm::dot(glm::normalize(r.game.prediction.local_render_error), glm::normalize(c.error)),
                  1.0f, 1e-5f);
    }
  }
}

TEST(RenderPrep, CustomShadersGetTimeFrameCounterAndTheViewportOfAWindow) {
  auto with_shaders = [](HookRig& r) {
    CustomShaderSystem shaders;
    // The start lies 3599.5 s in the past. One second later the age is 3600.5 s, which must come
    // out as 0.5 once the hour is taken off.
    shaders.start = r.clock.fn()() - 3599s - 500ms;
    shaders.animated.push_back(torvu::Resource<torvu::Material>::new_embedded(torvu::Material::standard()));
    r.game.map_scene.custom_shaders.emplace(std::move(shaders));
  };
  auto property = [](const HookRig& r, std::string_view name) {
    return r.game.map_scene.custom_shaders->animated[0].data_ref()->property(name);
  };
  HookRig r(/*window=*/true, {640, 360});
  with_shaders(r);
  r.before_rendering();
  ASSERT_TRUE(property(r, "time"));
  EXPECT_NEAR(*property(r, "time")->as<f32>(), 3599.5f, 1e-2f);
  // The shader sees the count from before this frame, so the first value is 0, while
  // `frame_counter` itself has reached 2 after two frames.
  EXPECT_EQ(*property(r, "frameCounter")->as<u32>(), 0u);
  EXPECT_EQ(*property(r, "viewport")->as<glm::vec2>(), glm::vec2(640.0f, 360.0f));
  r.clock.advance(1s);
  r.before_rendering();
  EXPECT_NEAR(*property(r, "time")->as<f32>(), 0.5f, 1e-2f) << "an hour wraps";
  EXPECT_EQ(r.game.map_scene.custom_shaders->frame_counter, 2u);

  // Without a window, or with a window of zero width, there is no usable size, and the property
  // must stay absent instead of being set to zero.
  HookRig windowless(/*window=*/false);
  with_shaders(windowless);
  windowless.before_rendering();
  EXPECT_FALSE(property(windowless, "viewport"));
  HookRig empty(/*window=*/true, {0, 360});
  with_shaders(empty);
  empty.before_rendering();
  EXPECT_FALSE(property(empty, "viewport"));
}

// The pose is shown for one tick before now, so the blend factor is the age of the previous
// capture in ticks minus 1, held within 0 and 1. An age of 1.5 ticks gives 0.5: y = 1, scale 2 and
// a turn of 45 degrees. Ages of 0.5 and 9 end at 0 and 1.
TEST(RenderPrep, BonesShowTheBlendOfTheLastTwoCapturesOneTickBack) {
  SoldierRig r;
  game::CharacterInstance& body = r.spawn(1, WeaponType::Knife);
  r.post_update();
  game::BoneSnapshot& snap = body.bone_snapshot;
  const usize n = snap.bones.size();
  ASSERT_GT(n, 10u);
  for (usize i = 0; i < n; ++i) {
    snap.prev_pos[i] = glm::vec3(0.0f);
    snap.curr_pos[i] = glm::vec3(1.0f, 2.0f, 3.0f);
    snap.prev_rot[i] = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // The far sign of a quarter turn: the blend takes the shorter way.
    snap.curr_rot[i] = -glm::angleAxis(glm::radians(90.0f), glm::vec3(0.0f, 1.0f, 0.0f));
    snap.prev_scale[i] = glm::vec3(1.0f);
    snap.curr_scale[i] = glm::vec3(3.0f);
  }
  // Read once for all cases, which holds because the clock is not moved inside the loop. Capture
  // times are in seconds as f64.
  const f64 now = std::chrono::duration<f64>(r.clock.fn()().time_since_epoch()).count();
  struct Case {
    f64 prev_age_ticks;
    f32 alpha;
  };
  for (const Case c : {Case{2.0, 1.0f}, Case{1.0, 0.0f}, Case{1.5, 0.5f}, Case{0.5, 0.0f}, Case{9.0, 1.0f}}) {
    snap.prev_time = now - c.prev_age_ticks / 192.0;
    r.before_rendering();
    const NodeHandle bone = snap.bones[n / 2];
    const torvu::Transform& t = r.transform(bone);
    EXPECT_NEAR(t.position().get().y, 2.0f * c.alpha, 1e-4f) << c.prev_age_ticks;
    EXPECT_NEAR(t.scale().get().x, 1.0f + 2.0f * c.alpha, 1e-4f) << c.prev_age_ticks;
    // A quaternion and its negative are the same rotation, but a negative w would give the angle
    // of the long way round, so the sign is turned first.
    const f32 angle = glm::angle(t.rotation().get().w < 0 ? -t.rotation().get() : t.rotation().get());
    EXPECT_NEAR(angle, glm::radians(90.0f) * c.alpha, 1e-3f) << c.prev_age_ticks;
  }
  // A stale bone is skipped; without `prev_time` nothing is blended.
  snap.bones.push_back(NodeHandle(999999, 3));
  // The pose arrays run parallel to `bones` and are read by the same index, so a new bone needs an
  // entry in each of them.
  snap.prev_pos.push_back({}), snap.curr_pos.push_back({}), snap.prev_rot.push_back({}),
      snap.curr_rot.push_back({}), snap.prev_scale.push_back({}), snap.curr_scale.push_back({});
  r.before_rendering();
  snap.prev_time.reset();
  // A position that no blend would produce: if it survives the frame, nothing was written to the
  // bone.
  r.transform(snap.bones[0]).set_position(glm::vec3(7.0f));
  r.before_rendering();
  EXPECT_EQ(r.transform(snap.bones[0]).position().get(), glm::vec3(7.0f));
}

TEST(RenderPrep, TheCameraFollowsOnlyTheLivingPlayerAfterTheFirstTickAndOnlyWhenItMoves) {
  struct Case {
    const char* name;
    bool alive;
    SpectatorMode mode;
    bool ticked, placed;
    bool home_set = false;
  };
  const Case cases[] = {
      {"alive", true, SpectatorMode::None, true, true},
      {"dead", false, SpectatorMode::None, true, false},
      {"spectating", true, SpectatorMode::FollowPlayer, true, false},
      {"before the first tick", true, SpectatorMode::None, false, false},
      // A match left with the player alive: the main menu's set keeps the camera.
      {"under the home set", true, SpectatorMode::None, true, false, true},
  };
  for (const Case& c : cases) {
    HookRig r;
    r.game.scene = r.e.engine.scenes.add(torvu::Scene::make_new());
    torvu::Graph& graph = r.e.engine.scenes.pool.borrow_mut(r.game.scene).graph;
    r.game.camera = torvu::PivotBuilder(torvu::BaseBuilder().with_name("Camera")).build(graph);
    r.game.player.state.is_alive = c.alive;
    r.game.spectating.spectator_mode = c.mode;
    r.game.menu.menu_scene_built = c.home_set;
    r.game.prediction.prev_player_position = glm::vec3(0.0f, 0.0f, 0.0f);
    r.game.player.state.position = game::WorldPos(2.0f, 0.0f, 0.0f);
    // Half a tick since the last physics step puts the camera halfway between x = 0 and x = 2. In
    // the case before the first tick the time stays unset.
    if (c.ticked) r.game.prediction.last_physics_time = r.clock.fn()() - kTick / 2;
    r.before_rendering();
    torvu::Transform& t = (*graph.try_get_node_mut(r.game.camera))->base_mut().local_transform_mut();
    if (!c.placed) {
      // The camera was built at the origin. A placed one would stand 1.7 m up, so an unwanted
      // write cannot pass unnoticed.
      EXPECT_EQ(t.position().get(), glm::vec3(0.0f)) << c.name;
      continue;
    }
    EXPECT_NEAR(t.position().get().x, 1.0f, 1e-3f) << c.name << ": half a tick on";
    EXPECT_NEAR(t.position().get().y, 1.7f, 1e-5f) << c.name;
    // The same moment again writes nothing.
    (void)t.matrix();
    r.before_rendering();
    // Taking the matrix cleared the dirty mark, so a mark found here would come from a needless
    // write by the second frame.
    EXPECT_FALSE(t.is_dirty()) << c.name;
    // Now 1.5 ticks have passed since the physics step. The blend stops at 1, so x is 2 and not 3.
    r.clock.advance(kTick);
    r.before_rendering();
    EXPECT_NEAR(t.position().get().x, 2.0f, 1e-5f) << c.name << ": at most the current tick";
  }
  // A stale camera handle is skipped.
  HookRig stale;
  stale.game.scene = stale.e.engine.scenes.add(torvu::Scene::make_new());
  stale.game.camera = NodeHandle(12345, 1);
  stale.game.prediction.last_physics_time = stale.clock.fn()();
  stale.before_rendering();
}

}  // namespace
}  // namespace varlen::client
