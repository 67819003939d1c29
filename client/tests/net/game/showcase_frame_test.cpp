// The debug showcases drawn by the real renderer on llvmpipe, saved as a picture to look at.
#include <gtest/gtest.h>

#include <unordered_set>

#include <glm/gtc/quaternion.hpp>

#include "client/net/showcase.hpp"
#include "map/game/map_frame_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client::showcase_frame_test {
namespace {

using torvu::u32;

class ShowcaseFrame : public torvu::test::GlTest {};

TEST_F(ShowcaseFrame, CubesFoliageAndArrowsDrawInFrontOfTheCamera) {
  constexpr u32 kWidth = 480, kHeight = 270;
  torvu::SceneContainer scenes;
  const auto handle = scenes.add(torvu::Scene::make_new());
  torvu::Scene& scene = *scenes.try_get(handle);
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source =
      torvu::EnvironmentLightingSource::AmbientColor;
  torvu::Graph& graph = scene.graph;
  // Above and to the side of the player's spot, looking at it past the cubes.
  const glm::vec3 eye(7.0f, 4.0f, -6.0f);
  const glm::vec3 look = glm::normalize(glm::vec3(0.0f, 1.5f, 2.0f) - eye);
  const glm::quat facing = glm::angleAxis(std::atan2(look.x, look.z), glm::vec3(0, 1, 0)) *
                           glm::angleAxis(std::asin(-look.y), glm::vec3(1, 0, 0));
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

  scenes.try_get(handle)->update(glm::vec2(kWidth, kHeight), 1.0f / 192.0f, {});
  std::string error;
  const auto rgba = map_test::render_scenes(server, scenes.pool, kWidth, kHeight, error);
  ASSERT_EQ(rgba.size(), usize{kWidth} * kHeight * 4) << error;
  EXPECT_NE(map_test::write_png(rgba, kWidth, kHeight, es() ? "debug_showcases_es" : "debug_showcases"), "");
  std::unordered_set<u32> seen;
  for (usize i = 0; i < rgba.size(); i += 4)
    seen.insert(u32{rgba[i]} << 16 | u32{rgba[i + 1]} << 8 | u32{rgba[i + 2]});
  EXPECT_GT(seen.size(), 20u);
}

}  // namespace
}  // namespace varlen::client::showcase_frame_test
