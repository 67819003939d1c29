#include "torvu-impl/renderer/renderer.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "render_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/light/directional_light.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

namespace torvu {
namespace {

constexpr u32 kWidth = 160;
constexpr u32 kHeight = 90;

Transform placed(glm::vec3 position, glm::quat rotation = glm::quat(1, 0, 0, 0)) {
  return TransformBuilder().with_local_position(position).with_local_rotation(rotation).build();
}

// A unit cube turned to show three faces, a camera in front of it and a sun from above left.
Scene make_cube_scene() {
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  scene.rendering_options.get_mut().ambient_lighting_color = Color{60, 60, 70, 255};
  MeshBuilder(BaseBuilder().with_name("Cube").with_local_transform(
                  placed(glm::vec3(0.0f), glm::quat(glm::vec3(0.5f, 0.7f, 0.0f)))))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(placed(glm::vec3(0.0f, 0.0f, -2.5f))))
      .build(scene.graph);
  scene.graph.add_node(DirectionalLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Sun").with_local_transform(
                                                   placed(glm::vec3(0.0f, 5.0f, 0.0f),
                                                          glm::quat(glm::vec3(-0.6f, 0.0f, 0.5f))))))
                           .build_node());
  scene.update(glm::vec2(kWidth, kHeight), 0.0f, {});
  return scene;
}

class RendererTest : public test::GlTest {
 protected:
  // The GL fixture turns the information log off for the whole process; other suites read it.
  void TearDown() override {
    test::GlTest::TearDown();
    Log::set_level_enabled(LogLevel::Info, true);
  }
  GpuFrameBuffer screen;
  Renderer make_renderer() {
    auto renderer = Renderer::create(server, {kWidth, kHeight});
    EXPECT_TRUE(renderer.has_value()) << (renderer ? "" : renderer.error().to_string());
    // A surfaceless context has no window frame buffer: frames go to an off-screen one.
    auto color = server->create_2d_render_target("Screen", PixelKind::RGBA8, kWidth, kHeight).value();
    auto depth = server->create_2d_render_target("ScreenDepth", PixelKind::D24S8, kWidth, kHeight).value();
    screen = server->create_frame_buffer(Attachment::depth_stencil(depth), {Attachment::color(color)}).value();
    renderer->set_back_buffer(screen);
    return std::move(*renderer);
  }
};

TEST(RendererNames, ShadowPassesAreExact) {
  struct Case {
    std::string_view name;
    bool shadow;
  };
  for (const Case& c : {Case{"GBuffer", false}, Case{"Forward", false}, Case{"SpotShadow", true},
                        Case{"DirectionalShadow", true}, Case{"PointShadow", true}, Case{"spotshadow", false}}) {
    EXPECT_EQ(is_shadow_pass(c.name), c.shadow) << c.name;
  }
}

TEST(RendererNames, ViewportMatrixMapsTheUnitSquareWithVDown) {
  const glm::mat4 m = make_viewport_matrix(Rect<i32>(7, 9, 320, 180));
  const glm::vec4 top_left = m * glm::vec4(0, 0, 0, 1);
  const glm::vec4 bottom_right = m * glm::vec4(1, 1, 0, 1);
  EXPECT_NEAR(top_left.x, -1.0f, 1e-6f);
  EXPECT_NEAR(top_left.y, 1.0f, 1e-6f);
  EXPECT_NEAR(bottom_right.x, 1.0f, 1e-6f);
  EXPECT_NEAR(bottom_right.y, -1.0f, 1e-6f);
}

TEST_F(RendererTest, CubeUnderDirectionalLight) {
  Renderer renderer = make_renderer();
  renderer.set_quality_settings([] {
    QualitySettings q;
    q.fxaa_enabled = false;
    q.cascade_shadows.enabled = false;
    return q;
  }());
  Pool<Scene> scenes;
  const Handle<Scene> handle = scenes.spawn(make_cube_scene());
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  SceneRenderData* data = renderer.scene_render_data(handle);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->scene_data.statistics.lighting.directional_lights, 1u);
  // G-buffer cube, ambient, sun, HDR map, LDR copy, debug lines, back-buffer copy.
  EXPECT_EQ(data->scene_data.statistics.geometry.draw_calls, 7u);
  const test::Picture picture = test::read_picture(*screen, 0, kWidth, kHeight);
  const auto centre = picture.at(kWidth / 2, kHeight / 2);
  const auto corner = picture.at(2, 2);
  EXPECT_GT(int(centre[0]) + centre[1] + centre[2], int(corner[0]) + corner[1] + corner[2]);
  EXPECT_EQ(test::compare_with_golden(picture, "cube_directional"), "");
}

}  // namespace
}  // namespace torvu
