/*
 * Checks debug line drawing at three levels: the pixel projection as plain matrix arithmetic, the
 * vertex and index lists built from lines, and the pixels that reach a render target. The GPU
 * tests first replace the line list, then render, then read the target back. The last one runs a
 * whole frame, with scene lines taken from the drawing context and screen lines set on the
 * renderer itself.
 */
#include "torvu-impl/renderer/debug_renderer.hpp"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "renderer/render_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/cache/uniform.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/renderer/resources.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

namespace torvu::debug_renderer_test {
namespace {

TEST(DebugProjection, PixelsMapTopLeftToBottomRight) {
  // Pixel y grows downwards while clip y grows upwards, so y is flipped: 0 maps to 1 and 180 maps
  // to -1. Depth is negated, so 0.25 becomes -0.25. No GL context is needed, hence the plain test
  // without the fixture.
  const glm::mat4 m = screen_space_debug_projection(320.0f, 180.0f);
  const glm::vec4 top_left = m * glm::vec4(0, 0, 0.25f, 1);
  const glm::vec4 bottom_right = m * glm::vec4(320, 180, 0, 1);
  EXPECT_FLOAT_EQ(top_left.x, -1.0f);
  EXPECT_FLOAT_EQ(top_left.y, 1.0f);
  EXPECT_FLOAT_EQ(top_left.z, -0.25f);
  EXPECT_FLOAT_EQ(bottom_right.x, 1.0f);
  EXPECT_FLOAT_EQ(bottom_right.y, -1.0f);
}

class DebugRendererTest : public test::GlTest {};

TEST_F(DebugRendererTest, LinesBecomeVertexPairsAndReuseTheirLists) {
  auto debug = DebugRenderer::create(*server).value();
  // The alpha of 9 shows that the fourth colour byte reaches the vertices unchanged.
  const Color red{255, 0, 0, 255}, blue{0, 0, 255, 9};
  debug.set_lines(std::vector<Line>{{{0, 0, 0}, {1, 0, 0}, red}, {{0, 1, 0}, {0, 2, 3}, blue}});
  ASSERT_EQ(debug.vertices().size(), 4u);
  EXPECT_EQ(debug.vertices()[3].position, glm::vec3(0, 2, 3));
  EXPECT_EQ(debug.vertices()[2].color, (std::array<u8, 4>{0, 0, 255, 9}));
  // Vertices are not shared between lines: line n takes vertices 2n and 2n + 1, so the second line
  // uses 2 and 3.
  EXPECT_EQ(debug.line_indices(), (std::vector<LineIndices>{{0, 1}, {2, 3}}));
  // Setting lines replaces the previous ones, so an empty list must clear both the vertices and
  // the indices.
  debug.set_lines({});
  EXPECT_TRUE(debug.vertices().empty());
  EXPECT_TRUE(debug.line_indices().empty());
}

TEST_F(DebugRendererTest, DepthTestedNeverDepthWrittenAndUnblended) {
  constexpr u32 kSize = 16;
  auto color = server->create_2d_render_target("Color", PixelKind::RGBA8, kSize, kSize).value();
  auto depth = server->create_2d_render_target("Depth", PixelKind::D24S8, kSize, kSize).value();
  auto target = server->create_frame_buffer(Attachment::depth_stencil(depth), {Attachment::color(color)}).value();
  const Rect<i32> viewport(0, 0, kSize, kSize);
  // Depth is cleared to the middle of the range, so a line can fail the depth test without other
  // geometry being drawn first.
  target->clear(viewport, Color{0, 0, 0, 0}, 0.5f, 0);
  auto resources = RendererResources::create(*server).value();
  UniformBufferCache uniforms;
  auto debug = DebugRenderer::create(*server).value();

  const Color near_first{0, 255, 0, 255}, near_second{0, 0, 255, 128}, behind{255, 0, 0, 255};
  // Row 4 from the top: two lines over the same pixels, the nearer one first; row 12: a line
  // behind the cleared depth.
  const f32 upper = 1.0f - 2.0f * 4.5f / kSize, lower = 1.0f - 2.0f * 12.5f / kSize;
  // The 4.5 and 12.5 aim at pixel centres, giving y = 0.4375 and y = -0.5625. The matrix passed to
  // render is the identity, so these are clip coordinates. With the default depth range, z of
  // -0.9, -0.5 and 0.5 becomes 0.05, 0.25 and 0.75, against a cleared depth of 0.5.
  debug.set_lines(std::vector<Line>{{{-1, upper, -0.9f}, {1, upper, -0.9f}, near_first},
                                    {{-1, upper, -0.5f}, {1, upper, -0.5f}, near_second},
                                    {{-1, lower, 0.5f}, {1, lower, 0.5f}, behind}});
  auto drawn = debug.render(*server, uniforms, viewport, *target, glm::mat4(1.0f), resources);
  ASSERT_TRUE(drawn.has_value()) << drawn.error().to_string();
  EXPECT_EQ(drawn->draw_calls, 1u);
  const test::Picture picture = test::read_picture(*target, 0, kSize, kSize);
  // The second line is farther than the first yet wins, which happens only if the first left no
  // depth behind. Its exact colour, with alpha 128 and no green mixed in, shows that blending is
  // off.
  EXPECT_EQ(picture.at(8, 4), (std::array<u8, 4>{0, 0, 255, 128}));
  // Depth 0.75 fails against 0.5, so the clear colour remains.
  EXPECT_EQ(picture.at(8, 12), (std::array<u8, 4>{0, 0, 0, 0}));

  // No lines: the draw is still made.
  debug.set_lines({});
  auto empty = debug.render(*server, uniforms, viewport, *target, glm::mat4(1.0f), resources);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->draw_calls, 1u);
}

// The scene's lines over a lit cube, hidden where the cube stands in front of them, and the
// frame's lines in pixels over everything.
TEST_F(DebugRendererTest, SceneAndScreenLinesOverAFrame) {
  constexpr u32 kWidth = 160, kHeight = 90;
  auto renderer = Renderer::create(server, {kWidth, kHeight}).value();
  // The frame goes to this buffer, which is read back after rendering.
  GpuFrameBuffer screen = test::redirect_frames(*server, renderer, kWidth, kHeight);
  QualitySettings q;
  // Edge smoothing and ambient occlusion would alter pixels around the thin lines and the cube, so
  // both are off to keep the picture simple to compare.
  q.fxaa_enabled = false;
  q.ambient_occlusion_enabled = false;
  ASSERT_TRUE(renderer.set_quality_settings(q).has_value());
  Scene scene = Scene::make_new();
  // With no sky box and a fixed ambient colour, the background and ambient light do not depend on
  // an environment map.
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  scene.rendering_options.get_mut().ambient_lighting_color = Color{90, 90, 100, 255};
  MeshBuilder(BaseBuilder().with_name("Cube").with_local_transform(
                  TransformBuilder().with_local_rotation(glm::quat(glm::vec3(0, 0.6f, 0))).build()))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                    TransformBuilder().with_local_position(glm::vec3(0, 0.8f, -3)).with_local_rotation(
                        glm::quat(glm::vec3(0.25f, 0, 0))).build()))
      .build(scene.graph);
  scene.update(glm::vec2(kWidth, kHeight), 0.0f, {});
  // Axes through the cube: each half inside it is hidden, the rest is drawn.
  const Color red{255, 40, 40, 255}, green{40, 255, 40, 255}, blue{60, 60, 255, 255};
  scene.drawing_context.add_line({{-1.5f, 0, 0}, {1.5f, 0, 0}, red});
  scene.drawing_context.add_line({{0, -1.5f, 0}, {0, 1.5f, 0}, green});
  scene.drawing_context.add_line({{0, 0, -1.5f}, {0, 0, 1.5f}, blue});
  // The circle's centre lies at z = 1.2, on the far side of the cube from the camera at z = -3.
  scene.drawing_context.draw_circle(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 1.2f)), 0.9f);
  const Color yellow{255, 220, 0, 255};
  // These coordinates are pixels from the top left: one line runs right to x = 60 and the other
  // down to y = 40, both starting at (4, 4).
  renderer.screen_debug_lines().set_lines(
      std::vector<Line>{{{4, 4, 0}, {60, 4, 0}, yellow}, {{4, 4, 0}, {4, 40, 0}, yellow}});
  Pool<Scene> scenes;
  // The scene is moved into the pool, so its lines have to be added before this point.
  scenes.spawn(std::move(scene));
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  const test::Picture picture = test::read_picture(*screen, 0, kWidth, kHeight);
  EXPECT_EQ(test::compare_with_golden(picture, "debug_lines"), "");
  // Pixel (30, 4) lies on the horizontal screen line, and its exact yellow shows that lighting and
  // tone changes do not touch these lines.
  EXPECT_EQ(picture.at(30, 4), (std::array<u8, 4>{255, 220, 0, 255}));
}

}  // namespace
}  // namespace torvu::debug_renderer_test
