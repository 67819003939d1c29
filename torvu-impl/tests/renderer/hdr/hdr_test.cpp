/*
 * Runs the colour mapping on the GPU and checks each pixel against the same formula worked out on
 * the CPU. linear_pixel makes the input and expected_pixel the wanted output; the first test draws
 * one source into one target under three settings and calls both helpers again to check the
 * result. The second test draws nothing and looks only at the grading that a renderer stores.
 */
#include "torvu-impl/renderer/hdr/hdr.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "../render_test_support.hpp"
#include "torvu-graphics-gl-test/egl_context.hpp"
#include "torvu-impl/renderer/cache/uniform.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/renderer/resources.hpp"

namespace torvu::hdr_test {
namespace {

// At this size the ramps fit a byte: 63 * 4 = 252 for red, 3 * 80 = 240 for blue, 15 * 16 = 240
// for alpha. One more column or row would make a cast in linear_pixel wrap.
constexpr u32 kWidth = 64;
constexpr u32 kHeight = 16;

// Linear colour: red rising to the right, green falling, blue in bands, alpha rising with the row.
std::array<u8, 4> linear_pixel(u32 x, u32 y) {
  return {static_cast<u8>(x * 4), static_cast<u8>(255 - x * 4), static_cast<u8>((x / 16) * 80),
          static_cast<u8>(y * 16)};
}

// What the mapping writes, per channel in 0..255.
std::array<f32, 4> expected_pixel(std::array<u8, 4> in, f32 saturation, f32 brightness) {
  std::array<f32, 3> srgb{};
  for (usize c = 0; c < 3; ++c) {
    const f32 v = in[c] / 255.0f;
    // The smallest byte above zero is 1 / 255, about 0.0039, so only 0 takes the linear branch;
    // the power branch would turn it into -0.055.
    srgb[c] = v < 0.0031308f ? 12.92f * v : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
  }
  // Luma comes from the encoded channels, not the linear ones. Pure green has luma 0.587; at
  // saturation 0.35 and brightness 1.3 its green becomes (0.587 + 0.413 * 0.35) * 1.3 = 0.951,
  // about 242.5 of 255.
  const f32 luma = srgb[0] * 0.299f + srgb[1] * 0.587f + srgb[2] * 0.114f;
  std::array<f32, 4> out{};
  for (usize c = 0; c < 3; ++c)
    out[c] = std::clamp((luma + (srgb[c] - luma) * saturation) * brightness, 0.0f, 1.0f) * 255.0f;
  // Alpha is neither encoded nor graded.
  out[3] = static_cast<f32>(in[3]);
  return out;
}

class HdrTest : public test::GlTest {};

TEST_F(HdrTest, EncodesThenAppliesSaturationAndBrightness) {
  std::vector<u8> bytes;
  for (u32 y = 0; y < kHeight; ++y)
    for (u32 x = 0; x < kWidth; ++x)
      for (u8 v : linear_pixel(x, y)) bytes.push_back(v);
  GpuTextureDescriptor d;
  d.name = "HdrFrame";
  d.kind = GpuTextureKind::rectangle(kWidth, kHeight);
  d.pixel_kind = PixelKind::RGBA8;
  d.data = std::span<const u8>(bytes);
  const GpuTexture source = server->create_texture(d).value();
  auto target = server->create_2d_render_target("Ldr", PixelKind::RGBA8, kWidth, kHeight).value();
  GpuFrameBuffer fb = server->create_frame_buffer(std::nullopt, {Attachment::color(target)}).value();
  const RendererResources resources = RendererResources::create(*server).value();
  UniformBufferCache uniforms;
  struct Case {
    const char* name;
    f32 saturation, brightness;
  };
  for (const Case& c : {Case{"hdr_identity", 1.0f, 1.0f}, Case{"hdr_saturation_brightness", 0.35f, 1.3f},
                        Case{"hdr_grey_dim", 0.0f, 0.6f}}) {
    SCOPED_TRACE(c.name);
    auto drawn = HighDynamicRangeRenderer::render(*server, Rect<i32>(0, 0, kWidth, kHeight), source, *fb,
                                                  uniforms, resources, c.saturation, c.brightness);
    ASSERT_TRUE(drawn.has_value()) << drawn.error().to_string();
    const test::Picture picture = test::read_picture(*fb, 0, kWidth, kHeight);
    // A plain == on two C strings would compare pointers, hence the string_view. Only this case
    // has a golden picture, but the loop below checks the pixels of all three.
    if (c.name == std::string_view("hdr_saturation_brightness")) {
      EXPECT_EQ(test::compare_with_golden(picture, c.name), "");
    } else {
      EXPECT_EQ(test::write_picture(picture, c.name), "");
    }
    for (u32 row = 0; row < kHeight; ++row) {
      for (u32 x = 0; x < kWidth; ++x) {
        const auto got = picture.at(x, row);
        // The picture starts at the top row and the upload at the bottom one, so row 0 is checked
        // against y = 15.
        const auto want = expected_pixel(linear_pixel(x, kHeight - 1 - row), c.saturation, c.brightness);
        for (usize ch = 0; ch < 4; ++ch)
          ASSERT_NEAR(got[ch], want[ch], 1.01f) << x << "," << row << " " << ch;
      }
    }
  }
}

// The grading is a renderer's own: one made after it in the same process starts ungraded.
TEST_F(HdrTest, TheWorldGradingBelongsToOneRenderer) {
  auto graded = Renderer::create(server, {8, 8});
  ASSERT_TRUE(graded);
  EXPECT_EQ(graded->world_grading(), WorldGrading{});
  graded->set_world_grading({0.25f, 1.75f});
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(graded->world_grading(), (WorldGrading{0.25f, 1.75f}));
  auto fresh = Renderer::create(server, {8, 8});
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->world_grading(), WorldGrading{});
  EXPECT_EQ(graded->world_grading(), (WorldGrading{0.25f, 1.75f}));
}

}  // namespace
}  // namespace torvu::hdr_test
