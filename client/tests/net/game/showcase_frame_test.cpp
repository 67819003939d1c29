// The debug showcases drawn by the real renderer on llvmpipe, saved as a picture to look at.
#include <gtest/gtest.h>

#include <cmath>
#include <unordered_set>

#include <glm/gtc/quaternion.hpp>

#include "client/showcase/showcase.hpp"
#include "game/scalars.hpp"
#include "map/game/map_frame_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client::showcase_frame_test {
namespace {

using game::u32;
using game::usize;

using torvu::u32;

class ShowcaseFrame : public torvu::test::GlTest {};

// A frame of one flat colour fails on the colour count, and a missing or washed-out column fails
// on the pixel read at its own projected place, so the picture need not match a stored one.
TEST_F(ShowcaseFrame, CubesFoliageAndArrowsDrawInFrontOfTheCamera) {
  constexpr u32 kWidth = 480, kHeight = 270;
  torvu::SceneContainer scenes;
  const auto handle = scenes.add(torvu::Scene::make_new());
  torvu::Scene& scene = *scenes.try_get(handle);
  // Without a sky box the background stays black, which the green test at the end counts on.
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source =
      torvu::EnvironmentLightingSource::AmbientColor;
  torvu::Graph& graph = scene.graph;
  // Beyond the foliage columns, looking back at the player's spot: the columns stand in front
  // of the cubes.
  const glm::vec3 eye(1.0f, 2.5f, 9.0f);
  // The difference is (-1, -1.1, -6) before scaling. It must have length one, since the pitch
  // below is read from its y by asin.
  const glm::vec3 look = glm::normalize(glm::vec3(0.0f, 1.4f, 3.0f) - eye);
  // Pitch is applied first and yaw after it, so the camera gets no roll. A positive turn about X
  // tips +Z downwards, hence the minus: look.y of about -0.18 gives about 10 degrees down.
  const glm::quat facing = glm::angleAxis(std::atan2(look.x, look.z), glm::vec3(0, 1, 0)) *
                           glm::angleAxis(std::asin(-look.y), glm::vec3(1, 0, 0));
  const auto camera =
      torvu::CameraBuilder(
          torvu::BaseBuilder().with_name("Camera").with_local_transform(
              torvu::TransformBuilder().with_local_position(eye).with_local_rotation(facing).build()))
          .build(graph);
  torvu::DirectionalLightBuilder(
      torvu::BaseLightBuilder(
          torvu::BaseBuilder().with_name("Sun").with_local_transform(
              torvu::TransformBuilder()
                  .with_local_rotation(glm::angleAxis(glm::radians(60.0f), glm::vec3(1, 0, 0)))
                  .build()))
          .with_intensity(2.0f))
      .build(graph);

  spawn_axis_test_cubes(graph, glm::vec3(0.0f), 0.0f, 1.0f);
  (void)spawn_foliage_showcase(graph, glm::vec3(0.0f), glm::vec3(0, 0, 1), glm::vec3(-1, 0, 0));
  const torvu::Color colours[] = {torvu::Color::opaque(255, 255, 0), torvu::Color::opaque(0, 120, 255)};
  for (int i = 0; i < 2; ++i) {
    const auto arrow = spawn_pose_arrow(graph, colours[i], i == 0 ? 1.0f : 0.1f, 0.03f);
    graph[arrow].base_mut().local_transform_mut().set_position(glm::vec3(i == 0 ? 1.0f : -1.0f, 0.0f, 1.0f));
  }

  // The update gets the frame's size and runs before both the drawing and the read of the camera's
  // matrix, so the projected points and the picture belong to the same view.
  scenes.try_get(handle)->update(glm::vec2(kWidth, kHeight), 1.0f / 192.0f, {});
  std::string error;
  const auto rgba = map_test::render_scenes(server, scenes.pool, kWidth, kHeight, error);
  // Must stop the test on failure: the loops below index up to 480 * 270 * 4 = 518400 bytes.
  ASSERT_EQ(rgba.size(), usize{kWidth} * kHeight * 4) << error;
  EXPECT_NE(map_test::write_png(rgba, kWidth, kHeight, es() ? "debug_showcases_es" : "debug_showcases"), "");
  std::unordered_set<u32> seen;
  // Alpha is left out, so pixels that differ in nothing else count as one colour.
  for (usize i = 0; i < rgba.size(); i += 4)
    seen.insert(u32{rgba[i]} << 16 | u32{rgba[i + 1]} << 8 | u32{rgba[i + 2]});
  EXPECT_GT(seen.size(), 20u);

  // Each column's axis, a third of the way up, is where the column must show its green: a
  // column that is not drawn shows the cube or the black behind it, one that glows shows white.
  const glm::mat4 view_projection = graph[camera].cast<torvu::Camera>()->view_projection_matrix();
  // Each entry has the column's foot and height; a third of the way up is y = 0.2, 0.5 and about
  // 1.33.
  const struct {
    const char* name;
    glm::vec3 at;
    float height;
  } columns[] = {{"grass", {2, 0, 4}, 0.6f}, {"foliage", {0, 0, 4}, 1.5f}, {"tree", {-2, 0, 4}, 4.0f}};
  for (const auto& column : columns) {
    const glm::vec4 clip = view_projection * glm::vec4(column.at + glm::vec3(0, column.height / 3, 0), 1.0f);
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    const auto x = static_cast<int>(std::floor((ndc.x * 0.5f + 0.5f) * kWidth));
    // Row 0 is the top of the picture while ndc.y grows upwards, so y is turned over: 1 gives row
    // 0 and 0 gives row 135.
    const auto y = static_cast<int>(std::floor((0.5f - ndc.y * 0.5f) * kHeight));
    // An ndc.x of exactly 1 would give x = 480, one past the last pixel, so the range is checked
    // before the index is formed.
    ASSERT_TRUE(x >= 0 && x < int{kWidth} && y >= 0 && y < int{kHeight}) << column.name;
    const torvu::u8* p = &rgba[(static_cast<usize>(y) * kWidth + static_cast<usize>(x)) * 4];
    // Green must lead red and blue by more than a fifth, in whole numbers: against 50 it needs 61,
    // as 50 + 10 = 60 does not pass. White fails on the lead and black on the floor of 40.
    EXPECT_TRUE(p[1] >= 40 && p[1] > p[0] + p[0] / 5 && p[1] > p[2] + p[2] / 5)
        << column.name << " at (" << x << ", " << y << ") is " << int{p[0]} << ", " << int{p[1]} << ", "
        << int{p[2]};
  }
}

}  // namespace
}  // namespace varlen::client::showcase_frame_test
