/*
 * Checks the filtered cube maps used for image-based lighting: first the rules for levels and
 * roughness as plain functions, then the specular and irradiance passes on the GPU. The fixture
 * makes resources and shaders anew for each test, source_cube supplies a cube of known colours,
 * and face_pixels brings one face of a result back as bytes. A uniform cube has to keep its colour
 * however wide the filter is, while a cube with six different faces shows whether a face landed in
 * the wrong place.
 */
#include "torvu-impl/renderer/ibl/convolution.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/cache/uniform.hpp"
#include "torvu-impl/renderer/resources.hpp"

namespace torvu::convolution_test {
namespace {

TEST(ConvolutionRules, LevelsAndRoughness) {
  struct Case {
    usize size;
    std::vector<f32> roughness;  // one per level
  };
  // The expected count is floor(log2(size)) + 1, so 48 has the same 6 levels as 32. Roughness
  // rises evenly from 0 to 1: with 9 levels, level 1 gets 1 / 8 = 0.125. Size 0 has no levels, so
  // its inner loop does not run.
  const Case cases[] = {
      {256, {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f}},
      {32, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}},
      {48, {0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f}},
      // A 1 x 1 source has one level: a mirror, not 0 / 0.
      {1, {0.0f}},
      {0, {}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(specular_mip_count(c.size), c.roughness.size()) << c.size;
    for (usize level = 0; level < c.roughness.size(); ++level) {
      const f32 r = specular_level_roughness(level, specular_mip_count(c.size));
      EXPECT_FALSE(std::isnan(r)) << c.size;
      EXPECT_FLOAT_EQ(r, c.roughness[level]) << c.size << " level " << level;
    }
  }
}

// Six faces of one colour each, +X first.
constexpr std::array<std::array<u8, 4>, 6> kFaceColors{{
    {{200, 40, 40, 255}},
    {{40, 200, 40, 255}},
    {{40, 40, 200, 255}},
    {{200, 200, 40, 255}},
    {{40, 200, 200, 255}},
    {{200, 40, 200, 255}},
}};

class ConvolutionTest : public test::GlTest {
 protected:
  void SetUp() override {
    test::GlTest::SetUp();
    // The lines below dereference `server`, so they must not run without one.
    if (server == nullptr) return;
    resources = std::make_unique<RendererResources>(RendererResources::create(*server).value());
    shaders = std::make_unique<ConvolutionShaders>(ConvolutionShaders::create(*server).value());
  }

  // Writes the faces one after another, edge * edge texels each; an edge of 8 gives 6 * 64 * 4 =
  // 1536 bytes. `bytes` has to live until create_texture returns, because the descriptor holds
  // only a span of it.
  GpuTexture source_cube(usize edge, bool uniform) {
    std::vector<u8> bytes;
    for (usize f = 0; f < 6; ++f)
      for (usize i = 0; i < edge * edge; ++i)
        for (u8 v : uniform ? std::array<u8, 4>{128, 64, 32, 255} : kFaceColors[f]) bytes.push_back(v);
    GpuTextureDescriptor d;
    d.name = "Source";
    d.kind = GpuTextureKind::cube(edge);
    d.pixel_kind = PixelKind::RGBA8;
    d.data = std::span<const u8>(bytes);
    return server->create_texture(d).value();
  }

  // One face of one level as RGBA8, bottom row first.
  std::vector<u8> face_pixels(const GpuTexture& cube, CubeMapFace face, usize level) {
    // Each level halves the edge, down to 1 at the least: size 8 at level 3 gives 8 >> 3 = 1.
    const usize edge = std::max<usize>(std::get<GpuTextureKind::Cube>(cube->kind().value).size >> level, 1);
    auto from =
        server->create_frame_buffer(std::nullopt, {Attachment{AttachmentKind::Color, cube, level, face}})
            .value();
    // The filtered cubes are RGB8, so the face is first copied, at its own size, into an RGBA8
    // target; callers can then count on four bytes a texel.
    auto plain = server->create_2d_render_target("FaceCopy", PixelKind::RGBA8, edge, edge).value();
    auto to = server->create_frame_buffer(std::nullopt, {Attachment::color(plain)}).value();
    const i32 e = static_cast<i32>(edge);
    from->blit_to(*to, 0, 0, e, e, 0, 0, e, e, true, false, false);
    // A failed read gives an empty vector, so callers check the size before they index.
    return to->read_pixels(ReadTarget::color(0)).value_or(std::vector<u8>{});
  }

  UniformBufferCache uniforms;
  std::unique_ptr<RendererResources> resources;
  std::unique_ptr<ConvolutionShaders> shaders;
};

TEST_F(ConvolutionTest, TargetsHaveTheirSizesAndLevels) {
  auto specular = EnvironmentMapSpecularConvolution::create(*server, 256).value();
  EXPECT_EQ(specular.size(), 256u);
  EXPECT_EQ(specular.mip_count(), 9u);
  EXPECT_EQ(specular.cube_map()->kind(), GpuTextureKind::cube(256));
  EXPECT_EQ(specular.cube_map()->pixel_kind(), PixelKind::RGB8);
  auto irradiance = EnvironmentMapIrradianceConvolution::create(*server).value();
  EXPECT_EQ(irradiance.cube_map()->kind(), GpuTextureKind::cube(32));
  EXPECT_EQ(irradiance.cube_map()->pixel_kind(), PixelKind::RGB8);
}

TEST_F(ConvolutionTest, UniformSkyKeepsItsColourAtEveryLevel) {
  const GpuTexture source = source_cube(8, true);
  auto specular = EnvironmentMapSpecularConvolution::create(*server, 8).value();
  auto drawn = specular.render(*server, source, uniforms, *resources, *shaders);
  ASSERT_TRUE(drawn.has_value()) << drawn.error().to_string();
  // Size 8 has the levels 8, 4, 2 and 1, and each level takes one draw for each face.
  EXPECT_EQ(drawn->draw_calls, 6u * 4u);
  auto irradiance = EnvironmentMapIrradianceConvolution::create(*server).value();
  drawn = irradiance.render(*server, source, uniforms, *resources, *shaders);
  ASSERT_TRUE(drawn.has_value()) << drawn.error().to_string();
  EXPECT_EQ(drawn->draw_calls, 6u);

  // The grid's cosine weights, as the shader sums them: pi times their mean is near but not 1.
  f32 sum = 0.0f, count = 0.0f;
  for (f32 phi = 0.0f; phi < 2.0f * 3.14159f; phi += 0.1f)
    for (f32 theta = 0.0f; theta < 0.5f * 3.14159f; theta += 0.1f, count += 1.0f)
      sum += std::cos(theta) * std::sin(theta);
  // The loops take 63 steps of phi by 16 of theta, 1008 samples with a mean near 0.312, so the
  // gain is about 0.98 and a sky value of 128 is expected as 125.5. Compared with the bare 128, a
  // right result would be 2.5 off and miss the tolerance of 2.
  const f32 gain = 3.14159f * sum / count;
  const std::array<u8, 3> sky{128, 64, 32};
  for (u8 f = 0; f < 6; ++f) {
    const auto face = static_cast<CubeMapFace>(f);
    SCOPED_TRACE(cube_map_face_name(face));
    // The two ends of the chain: roughness 0 at level 0 and 1 at level 3.
    for (usize level : {usize{0}, usize{3}}) {
      const std::vector<u8> px = face_pixels(specular.cube_map(), face, level);
      ASSERT_FALSE(px.empty());
      // Halving the count of texels, not of bytes, keeps the offset on a texel's first byte: the 1
      // x 1 level has 4 bytes and gives 0, where px.size() / 2 would give 2.
      const usize centre = (px.size() / 4 / 2) * 4;
      for (usize c = 0; c < 3; ++c) EXPECT_NEAR(px[centre + c], sky[c], 1) << "level " << level;
    }
    const std::vector<u8> px = face_pixels(irradiance.cube_map(), face, 0);
    ASSERT_EQ(px.size(), 32u * 32u * 4u);
    // The first, a middle and the last texel, at bytes 0, 2048 and 4092, so the corners of the
    // face are covered too.
    for (usize at : {usize{0}, px.size() / 2, px.size() - 4}) {
      for (usize c = 0; c < 3; ++c) EXPECT_NEAR(px[at + c], sky[c] * gain, 2.0f);
    }
  }
}

TEST_F(ConvolutionTest, MirrorLevelKeepsEveryFaceInPlace) {
  // Level 0 is roughness 0: each face of the result sees the same face of the source.
  const GpuTexture source = source_cube(4, false);
  auto specular = EnvironmentMapSpecularConvolution::create(*server, 4).value();
  ASSERT_TRUE(specular.render(*server, source, uniforms, *resources, *shaders).has_value());
  for (u8 f = 0; f < 6; ++f) {
    const auto face = static_cast<CubeMapFace>(f);
    const std::vector<u8> px = face_pixels(specular.cube_map(), face, 0);
    ASSERT_EQ(px.size(), 4u * 4u * 4u);
    // Texel (1, 1), at byte (1 * 4 + 1) * 4 = 20, is an inner one, clear of the border texels
    // where filtering could mix in a neighbouring face.
    for (usize c = 0; c < 3; ++c)
      EXPECT_NEAR(px[(1 * 4 + 1) * 4 + c], kFaceColors[f][c], 1)
          << cube_map_face_name(face) << " channel " << c;
  }
}

}  // namespace
}  // namespace torvu::convolution_test
