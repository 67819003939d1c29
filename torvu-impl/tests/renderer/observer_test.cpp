#include "torvu-impl/renderer/observer.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "render_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/light/point_light.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

namespace torvu::observer_test {
namespace {

// A cube lit by a point light, seen by one camera drawing into `viewport` of the frame.
Scene make_viewport_scene(Rect<f32> viewport, glm::vec2 frame_size) {
  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  scene.rendering_options.get_mut().ambient_lighting_color = Color{50, 50, 60, 255};
  MeshBuilder(BaseBuilder().with_name("Cube").with_local_transform(
                  TransformBuilder().with_local_rotation(glm::quat(glm::vec3(0.5f, 0.7f, 0.0f))).build()))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                    TransformBuilder().with_local_position(glm::vec3(0.0f, 0.0f, -2.5f)).build()))
      .with_viewport(viewport)
      .build(scene.graph);
  scene.graph.add_node(
      PointLightBuilder(BaseLightBuilder(BaseBuilder().with_name("Lamp").with_local_transform(
                            TransformBuilder().with_local_position(glm::vec3(-1.0f, 1.5f, -2.0f)).build())))
          .with_radius(6.0f)
          .build_node());
  scene.update(frame_size, 0.0f, {});
  return scene;
}

TEST(Observers, ProjectionTakesTheAspectOfTheCamerasRectangle) {
  struct Case {
    Rect<f32> viewport;
    f32 aspect;
  };
  for (const Case& c : {Case{Rect<f32>(0, 0, 1, 1), 160.0f / 90.0f}, Case{Rect<f32>(0.5f, 0, 0.5f, 1), 80.0f / 90.0f},
                        Case{Rect<f32>(0, 0.5f, 1, 0.5f), 160.0f / 45.0f}}) {
    Scene scene = make_viewport_scene(c.viewport, glm::vec2(160, 90));
    for (auto [handle, node] : scene.graph.pool().iter_with_handles()) {
      const Camera* camera = node.cast<Camera>();
      if (camera == nullptr) continue;
      const Observer o = Observer::from_camera(*camera, handle, glm::vec2(160, 90));
      const glm::mat4& p = o.position.projection_matrix;
      EXPECT_NEAR(p[1][1] / p[0][0], c.aspect, 1e-4f) << c.viewport.w() << "x" << c.viewport.h();
      EXPECT_EQ(o.position.view_projection_matrix, p * o.position.view_matrix);
    }
  }
}

class SubViewportTest : public test::GlTest {
 protected:
  // One frame of `scene` at `width` x `height`, read back top row first.
  test::Picture frame(Scene scene, u32 width, u32 height) {
    auto renderer = Renderer::create(server, {width, height});
    EXPECT_TRUE(renderer.has_value());
    if (!renderer) return {};
    renderer->set_ssao_seed(7);
    auto color = server->create_2d_render_target("Screen", PixelKind::RGBA8, width, height).value();
    auto screen = server->create_frame_buffer(std::nullopt, {Attachment::color(color)}).value();
    renderer->set_back_buffer(screen);
    QualitySettings q;
    q.point_shadows_enabled = false;
    EXPECT_TRUE(renderer->set_quality_settings(q).has_value());
    Pool<Scene> scenes;
    scenes.spawn(std::move(scene));
    EXPECT_TRUE(renderer->render_frame(scenes, 0.0f, false).has_value());
    return test::read_picture(*screen, 0, width, height);
  }
};

// A camera drawing into the right half of a 160 x 90 frame shows what it shows in an 80 x 90
// frame of its own: G-buffer, lights, ambient occlusion, mapping and FXAA all follow its
// rectangle and aspect.
TEST_F(SubViewportTest, HalfFrameCameraMatchesAFrameOfItsOwnSize) {
  const test::Picture half = frame(make_viewport_scene(Rect<f32>(0.5f, 0, 0.5f, 1), glm::vec2(160, 90)), 160, 90);
  const test::Picture own = frame(make_viewport_scene(Rect<f32>(0, 0, 1, 1), glm::vec2(80, 90)), 80, 90);
  ASSERT_FALSE(half.rgba.empty());
  ASSERT_FALSE(own.rgba.empty());
  EXPECT_EQ(test::write_picture(half, "sub_viewport_right_half"), "");
  usize differing = 0;
  for (u32 y = 0; y < 90; ++y) {
    for (u32 x = 0; x < 80; ++x) {
      const auto a = half.at(80 + x, y), b = own.at(x, y);
      for (usize c = 0; c < 3; ++c) differing += std::abs(int(a[c]) - int(b[c])) > 2 ? 1 : 0;
    }
  }
  EXPECT_EQ(differing, 0u);
  // The cube is lit in the middle of the half.
  const auto middle = half.at(120, 45);
  EXPECT_GT(int(middle[0]) + middle[1] + middle[2], 60);
}

}  // namespace
}  // namespace torvu::observer_test
