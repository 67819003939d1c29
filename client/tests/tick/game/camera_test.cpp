// The living player's eye between ticks, with its debug cameras, and the camera node's writes.
#include <cmath>
#include <limits>
#include <numbers>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "client/app/game_tick_stages.hpp"
#include "client/tick/game/camera.hpp"
#include "tick_support.hpp"
#include "torvu-test/expect_panic.hpp"

namespace varlen::client::tick_test {
namespace camera_test {

// 100 counts turn the view by about 0.0768 rad.
constexpr f32 kLook = 2.0f * 0.00038397245f;  // the default sensitivity of 2, per count

// The view looks along its local +Z, so rotating that axis gives the direction to compare with
// forward_vector.
glm::vec3 look_of(const glm::quat& q) { return q * glm::vec3(0.0f, 0.0f, 1.0f); }

void expect_near(glm::vec3 got, glm::vec3 want, f32 tolerance = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tolerance);
  EXPECT_NEAR(got.y, want.y, tolerance);
  EXPECT_NEAR(got.z, want.z, tolerance);
}

// Sets two different tick positions, previous (2, 0, -4) and current (4, 1, -2), so that a blend
// between them shows on each axis.
struct PoseGame : TickGame {
  PoseGame() : TickGame(false) {
    game.player.state.position = game::WorldPos(4.0f, 1.0f, -2.0f);
    game.prediction.prev_player_position = glm::vec3(2.0f, 0.0f, -4.0f);
  }
};

TEST(AliveCameraPose, InterpolatesBetweenTicksAndLowersACrouchedEye) {
  PoseGame t;
  Game& g = t.game;
  // The eye stands 1.7 above the interpolated position: halfway, y is 0.5 + 1.7 = 2.2.
  expect_near(alive_camera_pose(g, 0.0f).position, {2.0f, 1.7f, -4.0f});
  expect_near(alive_camera_pose(g, 1.0f).position, {4.0f, 2.7f, -2.0f});
  expect_near(alive_camera_pose(g, 0.5f).position, {3.0f, 2.2f, -3.0f});

  // The render offset hides a correction; the landing dip lowers the eye.
  g.prediction.local_render_error = glm::vec3(0.1f, 0.2f, 0.3f);
  g.prediction.camera_land_impulse = 0.05f;
  // The offset is added and the dip subtracted: y is 2.7 + 0.2 - 0.05 = 2.85. Both are cleared
  // afterwards so that the crouch is measured alone.
  expect_near(alive_camera_pose(g, 1.0f).position, {4.1f, 2.85f, -1.7f});
  g.prediction.local_render_error = glm::vec3(0.0f);
  g.prediction.camera_land_impulse = 0.0f;

  const f32 standing = alive_camera_pose(g, 1.0f).position.y;
  g.player.state.crouch_progress = 1.0f;
  EXPECT_NEAR(standing - alive_camera_pose(g, 1.0f).position.y, 0.6f, 1e-5f);
}

TEST(AliveCameraPose, PendingMouseMotionTurnsAtOnceClampedAndScaled) {
  PoseGame t;
  Game& g = t.game;
  g.player.state.yaw = 0.4f;
  g.player.state.pitch = 0.2f;
  g.controls.input.mouse_delta = glm::vec2(100.0f, 50.0f);
  const CameraPose pose = alive_camera_pose(g, 1.0f);
  // Motion not yet applied by a tick is already in the pose: positive x lowers yaw, and positive y
  // raises pitch unless inverted.
  EXPECT_NEAR(pose.yaw, 0.4f - 100.0f * kLook, 1e-6f);
  EXPECT_NEAR(pose.pitch, 0.2f + 50.0f * kLook, 1e-6f);
  // The dot product of two unit vectors is 1 only when they point the same way, so this ties the
  // rotation to the reported angles.
  EXPECT_NEAR(glm::dot(look_of(pose.rotation), game::forward_vector(pose.yaw, pose.pitch)), 1.0f, 1e-5f);

  g.settings.invert_y = true;
  EXPECT_NEAR(alive_camera_pose(g, 1.0f).pitch, 0.2f - 50.0f * kLook, 1e-6f);
  g.settings.invert_y = false;

  g.local_view.is_zoomed = true;
  // Zoom scales the turn by 0.3, so the same 100 counts give about 0.023 rad.
  EXPECT_NEAR(0.4f - alive_camera_pose(g, 1.0f).yaw, 0.3f * 100.0f * kLook, 1e-6f);
  g.local_view.is_zoomed = false;

  // A scripted client turns by its fixed 0.002 per count.
  g.config.test_scenario = "any";
  EXPECT_NEAR(alive_camera_pose(g, 1.0f).yaw, 0.4f - 0.2f, 1e-6f);
  g.config.test_scenario.reset();

  // A large motion stops at the limit; the state keeps its pitch for the tick to apply.
  g.controls.input.mouse_delta = glm::vec2(0.0f, 1e6f);
  // 1e6 counts would be some 768 rad, so the clamp decides the result and exact equality holds.
  EXPECT_EQ(alive_camera_pose(g, 1.0f).pitch, 1.5f);
  g.controls.input.mouse_delta = glm::vec2(0.0f, -1e6f);
  EXPECT_EQ(alive_camera_pose(g, 1.0f).pitch, -1.5f);
  EXPECT_EQ(g.player.state.pitch, 0.2f);

  // Many turns: the rotation is built from the wrapped yaw, the result keeps the whole angle.
  g.controls.input.mouse_delta = glm::vec2(0.0f);
  // 40 rad is six full turns and about 2.30 rad more.
  g.player.state.yaw = 40.0f;
  const CameraPose far = alive_camera_pose(g, 1.0f);
  EXPECT_EQ(far.yaw, 40.0f);
  EXPECT_NEAR(glm::dot(look_of(far.rotation), game::forward_vector(40.0f, 0.2f)), 1.0f, 1e-4f);
}

TEST(AliveCameraPose, DebugCamerasWatchThePlayerFromAboveBehindAndTheSide) {
  PoseGame t;
  Game& g = t.game;
  const f32 yaw = 0.3f, pitch = 0.2f;
  g.player.state.yaw = yaw;
  g.player.state.pitch = pitch;
  const glm::vec3 eye(4.0f, 2.7f, -2.0f);
  struct Case {
    DebugCamMode mode;
    glm::vec3 position;
    glm::vec3 look;
  };
  // Behind steps back 6 along the horizontal part of the view and up 2, then looks at a fixed
  // pitch of 0.25 whatever the player's pitch. With yaw 0.3 and pitch 0.2 that is about (2.26,
  // 4.7, -7.62). Side steps 6 sideways and 1 up and looks level across the player.
  const Case cases[] = {
      {DebugCamMode::First, eye, game::forward_vector(yaw, pitch)},
      {DebugCamMode::Above, eye + glm::vec3(0.0f, 18.0f, 0.0f), {0.0f, -1.0f, 0.0f}},
      {DebugCamMode::Behind,
       {eye.x - 6.0f * std::sin(yaw) * std::cos(pitch), eye.y + 2.0f, eye.z - 6.0f * std::cos(yaw) * std::cos(pitch)},
       game::forward_vector(yaw, 0.25f)},
      {DebugCamMode::Side,
       {eye.x - 6.0f * std::cos(yaw), eye.y + 1.0f, eye.z + 6.0f * std::sin(yaw)},
       {std::cos(yaw), 0.0f, -std::sin(yaw)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(debug_cam_mode_name(c.mode));
    g.config.debug_cam = c.mode;
    const CameraPose pose = alive_camera_pose(g, 1.0f);
    expect_near(pose.position, c.position);
    expect_near(look_of(pose.rotation), c.look);
  }

  // Looking straight up or down the behind camera sits 6 cos 1.5 ≈ 0.42 m back.
  g.config.debug_cam = DebugCamMode::Behind;
  for (const f32 p : {1.5f, -1.5f}) {
    g.player.state.pitch = p;
    const glm::vec3 at = alive_camera_pose(g, 1.0f).position;
    // Only the horizontal distance is measured, as the camera's height is raised separately.
    EXPECT_NEAR(std::hypot(at.x - eye.x, at.z - eye.z), 6.0f * std::cos(1.5f), 1e-5f);
  }
}

TEST(AliveCameraPose, ANonFiniteViewAngleStops) {
  PoseGame t;
  t.game.player.state.yaw = std::numeric_limits<f32>::quiet_NaN();
  // The whole message is matched, so the bad yaw must be caught where the direction is computed
  // and be named there.
  EXPECT_PANIC((void)alive_camera_pose(t.game, 1.0f),
               "forward_vector: yaw=NaN pitch=0 (NaN propagation would silently corrupt aim)");
}

TEST(PlaceCamera, WritesOnlyChangesAndADeadCameraStops) {
  TickGame t(false);
  torvu::Graph& graph = t.make_scene().graph;
  const glm::quat turn = view_rotation(0.5f, 0.1f);
  place_camera(graph, t.game.camera, glm::vec3(1.0f, 2.0f, 3.0f), turn);
  torvu::Transform& transform = graph[t.game.camera].base_mut().local_transform_mut();
  EXPECT_EQ(transform.position().get(), glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(transform.rotation().get(), turn);
  // The same turn written as its negation leaves the node alone.
  transform.set_rotation(turn);
  // Quaternions compare by component, so storing -turn here would fail the next check although it
  // is the same rotation.
  place_camera(graph, t.game.camera, glm::vec3(1.0f, 2.0f, 3.0f), -turn);
  EXPECT_EQ(transform.rotation().get(), turn);

  const NodeHandle camera = t.game.camera;
  graph.remove_node(camera);
  // The expected text is taken from the graph's own error for the removed handle, so the test does
  // not depend on how a handle is printed.
  const std::string error = graph.try_get_node(camera).error().to_string();
  EXPECT_PANIC(place_camera(graph, camera, glm::vec3(0.0f), turn), "camera node: " + error);
}

}  // namespace camera_test
}  // namespace varlen::client::tick_test
