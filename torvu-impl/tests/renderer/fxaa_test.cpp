#include "torvu-impl/renderer/fxaa.hpp"

#include <gtest/gtest.h>

#include "renderer/render_test_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/cache/uniform.hpp"
#include "torvu-impl/renderer/resources.hpp"

namespace torvu::fxaa_test {
namespace {

constexpr u32 kWidth = 64;
constexpr u32 kHeight = 48;

class FxaaTest : public test::GlTest {
 protected:
  // `pixel(x, y)` of a frame, y = 0 at the bottom, through FXAA; the result top row first.
  template <class F>
  test::Picture smooth(F pixel) {
    std::vector<u8> bytes;
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x)
        for (u8 v : pixel(x, y)) bytes.push_back(v);
    GpuTextureDescriptor d;
    d.name = "Frame";
    d.kind = GpuTextureKind::rectangle(kWidth, kHeight);
    d.pixel_kind = PixelKind::RGBA8;
    d.data = std::span<const u8>(bytes);
    const GpuTexture source = server->create_texture(d).value();
    auto target = server->create_2d_render_target("Smoothed", PixelKind::RGBA8, kWidth, kHeight).value();
    GpuFrameBuffer fb = server->create_frame_buffer(std::nullopt, {Attachment::color(target)}).value();
    const RendererResources resources = RendererResources::create(*server).value();
    UniformBufferCache uniforms;
    auto drawn =
        FxaaRenderer::render(*server, Rect<i32>(0, 0, kWidth, kHeight), source, *fb, uniforms, resources);
    EXPECT_TRUE(drawn.has_value());
    if (drawn) {
      EXPECT_EQ(drawn->draw_calls, 1u);
    }
    return test::read_picture(*fb, 0, kWidth, kHeight);
  }
};

TEST_F(FxaaTest, SmoothsAStaircaseEdgeOnly) {
  // A bright wedge over a dark ground, alpha 128: its slanted border is a staircase.
  const auto wedge = [](u32 x, u32 y) -> std::array<u8, 4> {
    return 3 * static_cast<i32>(y) < static_cast<i32>(x) + 30 ? std::array<u8, 4>{230, 220, 200, 128}
                                                              : std::array<u8, 4>{20, 30, 60, 128};
  };
  const test::Picture picture = smooth(wedge);
  EXPECT_EQ(test::compare_with_golden(picture, "fxaa_edge"), "");
  usize smoothed = 0;
  for (u32 row = 0; row < kHeight; ++row) {
    for (u32 x = 0; x < kWidth; ++x) {
      const auto got = picture.at(x, row);
      const auto was = wedge(x, kHeight - 1 - row);
      if (got == was) continue;
      // Smoothed pixels lie on the border, between its two colours, and are opaque.
      ++smoothed;
      EXPECT_EQ(got[3], 255) << x << "," << row;
      EXPECT_GE(got[0], 20) << x << "," << row;
      EXPECT_LE(got[0], 230) << x << "," << row;
    }
  }
  EXPECT_GT(smoothed, kWidth / 2);
}

TEST_F(FxaaTest, LeavesFlatAndDimFramesAlone) {
  struct Case {
    const char* name;
    std::array<u8, 4> a, b;
  };
  // A flat frame, and a dark checker whose luma range stays under the minimum threshold.
  for (const Case& c :
       {Case{"flat", {90, 140, 200, 77}, {90, 140, 200, 77}}, Case{"dim", {0, 0, 0, 77}, {0, 0, 1, 77}}}) {
    SCOPED_TRACE(c.name);
    const auto checker = [&](u32 x, u32 y) { return (x + y) % 2 == 0 ? c.a : c.b; };
    const test::Picture picture = smooth(checker);
    for (u32 row = 0; row < kHeight; ++row)
      for (u32 x = 0; x < kWidth; ++x)
        ASSERT_EQ(picture.at(x, row), checker(x, kHeight - 1 - row)) << x << "," << row;
  }
}

}  // namespace
}  // namespace torvu::fxaa_test
