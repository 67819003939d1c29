/*
 * Checks ambient occlusion from its random samples up to a rendered result. The sample test needs
 * no GL context, the target test creates the renderer at awkward sizes, and the last test renders
 * a floor and a wall and reads the occlusion texture itself instead of the final picture. That
 * last test compares averages between regions, so it needs no golden picture.
 */
#include "torvu-impl/renderer/ssao/ssao.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include <glm/gtc/quaternion.hpp>

#include "../render_test_support.hpp"
#include "torvu-core/log.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/camera.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

namespace torvu::ssao_test {
namespace {

// Equal seeds must give equal samples. Lengths grow with the square of the index: sample 0 has
// length 0.1 and sample 16 has 0.1 + 0.9 x 0.25 = 0.325, so half the range of t covers only a
// quarter of the growth.
TEST(SsaoSamples, SeededHemisphereDenserTowardsTheCentre) {
  const SsaoSamples a = make_ssao_samples(7);
  const SsaoSamples b = make_ssao_samples(7);
  const SsaoSamples other = make_ssao_samples(8);
  EXPECT_EQ(a.kernel, b.kernel);
  EXPECT_EQ(a.noise, b.noise);
  EXPECT_NE(a.kernel, other.kernel);
  for (usize i = 0; i < kSsaoKernelSize; ++i) {
    const f32 t = static_cast<f32>(i) / 32.0f;
    EXPECT_NEAR(glm::length(a.kernel[i]), 0.1f + 0.9f * t * t, 1e-5f) << i;
    EXPECT_GE(a.kernel[i].z, 0.0f) << i;
  }
  // The noise holds 16 texels of three bytes each, and the third byte stays 0.
  for (usize texel = 0; texel < 16; ++texel) {
    EXPECT_LE(a.noise[texel * 3], 254);
    EXPECT_LE(a.noise[texel * 3 + 1], 254);
    EXPECT_EQ(a.noise[texel * 3 + 2], 0);
  }
}

class SsaoTest : public test::GlTest {};

TEST_F(SsaoTest, TargetsAreHalfTheView) {
  struct Case {
    usize width, height;
    i32 w, h;
  };
  // Halves round down but stay at least 1: 161 x 91 becomes 80 x 45, and a side of 1 stays 1
  // instead of becoming an empty texture.
  for (const Case& c : {Case{1, 1, 1, 1}, Case{1, 720, 1, 360}, Case{161, 91, 80, 45}}) {
    auto ssao = ScreenSpaceAmbientOcclusionRenderer::create(*server, c.width, c.height, 1);
    ASSERT_TRUE(ssao.has_value());
    EXPECT_EQ(ssao->width(), c.w);
    EXPECT_EQ(ssao->height(), c.h);
    EXPECT_EQ(ssao->result()->kind(), GpuTextureKind::rectangle(c.w, c.h));
    EXPECT_EQ(ssao->result()->pixel_kind(), PixelKind::R32F);
  }
}

Transform placed(glm::vec3 position, glm::vec3 scale) {
  return TransformBuilder().with_local_position(position).with_local_scale(scale).build();
}

// Reads a single-channel float texture, four bytes per texel. A failed read yields an empty
// vector, which the caller's size check catches.
std::vector<f32> floats_of(GraphicsServer& server, const GpuTexture& texture) {
  auto fb = server.create_frame_buffer(std::nullopt, {Attachment::color(texture)}).value();
  const std::vector<u8> bytes = fb->read_pixels(ReadTarget::color(0)).value_or(std::vector<u8>{});
  std::vector<f32> values(bytes.size() / 4);
  std::memcpy(values.data(), bytes.data(), values.size() * 4);
  return values;
}

// A floor meeting a wall, seen from the front: the factor falls towards the crease and stays
// near 1 on the open floor and wall.
TEST_F(SsaoTest, CreasesDarkenOpenSurfacesDoNot) {
  if (es()) GTEST_SKIP() << "float read-back is a desktop GL feature";
  constexpr u32 kW = 128, kH = 96;
  auto renderer = Renderer::create(server, {kW, kH}).value();
  // A fixed seed keeps the measured factors from varying with the samples between runs.
  renderer.set_ssao_seed(42);
  test::redirect_frames(*server, renderer, kW, kH);
  QualitySettings settings;
  settings.fxaa_enabled = false;
  settings.cascade_shadows.enabled = false;
  ASSERT_TRUE(renderer.set_quality_settings(settings).has_value());

  Scene scene = Scene::make_new();
  scene.sky_box.get_mut().reset();
  scene.rendering_options.get_mut().environment_lighting_source = EnvironmentLightingSource::AmbientColor;
  // The floor's top is at y = -1.1 + 0.1 = -1 and the wall's near face at z = 2.1 - 0.1 = 2, so
  // they meet 1.5 below and 3.5 in front of the camera. That is about 0.40 radians down, close to
  // the camera's tilt of 0.35, which puts the crease near the middle of the picture.
  MeshBuilder(BaseBuilder().with_name("Floor").with_local_transform(placed({0, -1.1f, 0}, {10, 0.2f, 10})))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  MeshBuilder(BaseBuilder().with_name("Wall").with_local_transform(placed({0, 0, 2.1f}, {10, 10, 0.2f})))
      .with_surfaces({Surface::make_default()})
      .build(scene.graph);
  CameraBuilder(BaseBuilder().with_name("Camera").with_local_transform(
                    TransformBuilder().with_local_position({0, 0.5f, -1.5f})
                        .with_local_rotation(glm::quat(glm::vec3(0.35f, 0, 0)))
                        .build()))
      .build(scene.graph);
  scene.update(glm::vec2(kW, kH), 0.0f, {});
  Pool<Scene> scenes;
  const Handle<Scene> handle = scenes.spawn(std::move(scene));
  ASSERT_TRUE(renderer.render_frame(scenes, 0.0f, false).has_value());
  const SceneRenderData* data = renderer.scene_render_data(handle);
  ASSERT_NE(data, nullptr);
  const auto& ssao = *data->scene_data.ssao_renderer;
  EXPECT_FLOAT_EQ(ssao.radius, 0.5f);
  const std::vector<f32> factor = floats_of(*server, ssao.result());
  ASSERT_EQ(factor.size(), usize(ssao.width()) * usize(ssao.height()));
  // Rows bottom first: per row the mean factor across the middle of the picture.
  std::vector<f32> rows(ssao.height());
  for (i32 y = 0; y < ssao.height(); ++y) {
    f32 sum = 0.0f;
    // At width 64 this sums columns 16 to 47, which is 32 values and matches the divisor. The
    // outer quarters are left out.
    for (i32 x = ssao.width() / 4; x < 3 * ssao.width() / 4; ++x) sum += factor[usize(y) * ssao.width() + x];
    rows[y] = sum / static_cast<f32>(ssao.width() / 2);
  }
  // Taking the minimum over all rows avoids tying the test to the exact row of the crease.
  const f32 darkest = *std::min_element(rows.begin(), rows.end());
  EXPECT_GT(rows.front(), 0.85f);  // open floor near the camera
  EXPECT_GT(rows.back(), 0.85f);   // open wall at the top
  EXPECT_LT(darkest, rows.front() - 0.1f);
  // A NaN factor would fail these comparisons too.
  for (f32 v : factor) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
  }
}

}  // namespace
}  // namespace torvu::ssao_test
