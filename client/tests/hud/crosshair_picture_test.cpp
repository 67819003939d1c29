#include "client/hud/crosshair_picture.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

#include "client/config/crosshair_presets.hpp"
#include "torvu-texture/texture.hpp"

namespace varlen::client::crosshair {
namespace {

constexpr f32 kInf = std::numeric_limits<f32>::infinity();
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();

CrosshairConfig nothing_on() {
  CrosshairConfig c;
  c.plus = c.x = c.dot = c.ring = c.outline = c.spread_ring = false;
  return c;
}

// The sum of the alpha of every pixel, in pixels.
f32 covered_area(const Picture& p) {
  f32 sum = 0.0f;
  for (usize i = 3; i < p.pixels.size(); i += 4) sum += p.pixels[i] / 255.0f;
  return sum;
}

const u8* pixel(const Picture& p, u32 x, u32 y) { return &p.pixels[(usize{y} * p.side + x) * 4]; }

TEST(CrosshairSide, FollowsThePartsThatAreOnWithTheOutlineAndAMargin) {
  struct Case {
    const char* name;
    CrosshairConfig config;
    std::optional<SpreadRing> ring;
    f32 pulse;
    u32 side;
  };
  CrosshairConfig dot_small = nothing_on();
  dot_small.dot = true;
  dot_small.dot_size = 0.2f;
  CrosshairConfig plus = nothing_on();
  plus.plus = plus.outline = true;  // arm 5, gap 3, thickness 2, outline 1: h = 8
  CrosshairConfig x = nothing_on();
  x.x = x.outline = true;  // 1 + (3 + 5) * 0.7071 = 6.66
  CrosshairConfig ring = nothing_on();
  ring.ring = true;  // 16 + 0.75
  CrosshairConfig expanding = plus;
  expanding.dynamic = DynamicMode::ExpandOnFire;  // the pulse is given; the gap grows by 10
  const Case cases[] = {
      {"nothing on", nothing_on(), std::nullopt, 0.0f, 8},
      {"a tiny dot", dot_small, std::nullopt, 0.0f, 8},
      {"plus with outline", plus, std::nullopt, 0.0f, 22},
      {"x with outline", x, std::nullopt, 0.0f, 20},
      {"ring", ring, std::nullopt, 0.0f, 38},
      {"plus at full pulse", expanding, std::nullopt, 1.0f, 42},
      {"spread ring", nothing_on(), SpreadRing{30.0f, 255}, 0.0f, 66},
      // A ring whose extent is not finite counts as nothing.
      {"infinite spread ring", nothing_on(), SpreadRing{kInf, 255}, 0.0f, 8},
      {"pulse not a number", expanding, std::nullopt, kNaN, 22},
  };
  for (const Case& c : cases)
    EXPECT_EQ(image_side(c.config, c.ring, c.pulse, kMaxSide), c.side) << c.name;
}

TEST(CrosshairSide, NeverOutgrowsTheScreenNor4096) {
  struct Case {
    f32 width, height;
    u32 cap;
  };
  const Case caps[] = {{1920, 1080, 1920}, {1919, 1, 1920}, {800, 1201, 1202},
                       {5000, 5000, 4096}, {0, 0, 8},       {kNaN, kNaN, 8}};
  for (const Case& c : caps) EXPECT_EQ(side_cap(c.width, c.height), c.cap) << c.width << " x " << c.height;

  // What a settings file or a share code can hold, and what a server's spread tunables can
  // make of the ring: every picture stays within the cap.
  CrosshairConfig huge_arms;
  huge_arms.arm_length = 1e9f;
  huge_arms.gap = 1e9f;
  huge_arms.expand_max = 1e9f;
  huge_arms.dynamic = DynamicMode::ExpandAll;
  CrosshairConfig not_numbers;
  not_numbers.arm_length = kNaN;
  not_numbers.ring = true;
  not_numbers.ring_radius = kNaN;
  not_numbers.outline_thickness = kInf;
  struct Draw {
    const char* name;
    CrosshairConfig config;
    CrosshairRuntime runtime;
  };
  const Draw draws[] = {
      {"huge arms", huge_arms, {1.0f, 1.0f, 0.0f, 0.0f}},
      {"not numbers", not_numbers, {kNaN, kInf, kNaN, kNaN}},
      {"huge spread ring", CrosshairConfig{}, {0.0f, 0.0f, 1e9f, 1.0f}},
      {"infinite spread ring", CrosshairConfig{}, {0.0f, 0.0f, kInf, 1.0f}},
  };
  const u32 cap = side_cap(1920, 1080);
  for (const Draw& d : draws) {
    const LiveValues live = live_values(d.config, d.runtime);
    const Picture p = rasterize(d.config, live.ring, std::nullopt, live.pulse, live.centre_alpha, cap);
    EXPECT_LE(p.side, cap) << d.name;
    EXPECT_EQ(p.pixels.size(), usize{p.side} * p.side * 4) << d.name;
  }
  // The bounded arms are the editor's longest: 30 + 30 + 40.
  const LiveValues live = live_values(huge_arms, {1.0f, 1.0f, 0.0f, 0.0f});
  EXPECT_EQ(image_side(huge_arms, live.ring, live.pulse, cap), 2u * 103u);
  // A side asked for directly is held to the largest texture too.
  EXPECT_EQ(rasterize(CrosshairConfig{}, std::nullopt, 1u << 20, 0.0f, 1.0f).side, kMaxSide);
}

TEST(CrosshairLiveValues, PulseRingAndCentreFadeFollowTheLookAndTheRuntime) {
  CrosshairConfig c;
  c.dynamic = DynamicMode::ExpandAll;
  c.spread_ring_color = {255, 255, 255, 200};
  c.spread_ring_fade_in = 0.5f;
  c.center_fade_on_move = 0.5f;
  const LiveValues v = live_values(c, {0.2f, 0.6f, 12.0f, 0.5f});
  EXPECT_FLOAT_EQ(v.pulse, 0.6f);
  ASSERT_TRUE(v.ring);
  EXPECT_EQ(v.ring->radius, 12.0f);
  EXPECT_EQ(v.ring->alpha, 150);  // 200 × (0.5 + 0.5 × 0.5)
  EXPECT_FLOAT_EQ(v.centre_alpha, 0.75f);

  struct Case {
    DynamicMode mode;
    f32 pulse;
  };
  for (const Case& m : {Case{DynamicMode::Static, 0.0f}, Case{DynamicMode::ExpandOnFire, 0.2f},
                        Case{DynamicMode::ExpandOnMove, 0.6f}}) {
    c.dynamic = m.mode;
    EXPECT_FLOAT_EQ(live_values(c, {0.2f, 0.6f, 12.0f, 0.5f}).pulse, m.pulse);
  }
  // Fully faded in while standing still: no ring, so it takes no room either.
  c.spread_ring_fade_in = 1.0f;
  EXPECT_FALSE(live_values(c, {0.0f, 0.0f, 12.0f, 0.0f}).ring);
  // Below half a pixel there is no ring; without a centre fade the centre is opaque.
  c.spread_ring_fade_in = 0.0f;
  c.center_fade_on_move = 0.0f;
  EXPECT_FALSE(live_values(c, {0.0f, 0.0f, 0.4f, 1.0f}).ring);
  EXPECT_EQ(live_values(c, {0.0f, 0.0f, 0.4f, 1.0f}).centre_alpha, 1.0f);
}

TEST(CrosshairPicture, DrawsThePartsCentredAndClipsToTheSquare) {
  // A dot smaller than a pixel is drawn as one of a pixel.
  CrosshairConfig dot = nothing_on();
  dot.dot = true;
  dot.dot_size = 1.0f;
  const std::vector<u8> one_pixel = rasterize(dot, std::nullopt, std::nullopt, 0.0f, 1.0f).pixels;
  dot.dot_size = 0.2f;
  EXPECT_EQ(rasterize(dot, std::nullopt, std::nullopt, 0.0f, 1.0f).pixels, one_pixel);
  dot.dot_size = 4.0f;
  EXPECT_NEAR(covered_area(rasterize(dot, std::nullopt, std::nullopt, 0.0f, 1.0f)), 16.0f, 0.05f);
  // A centre faded to half draws half the colour.
  EXPECT_NEAR(covered_area(rasterize(dot, std::nullopt, std::nullopt, 0.0f, 0.5f)), 8.0f, 0.1f);

  CrosshairConfig plus = nothing_on();
  plus.plus = true;
  plus.color = {0, 240, 255, 255};
  plus.hide_top_arm = true;
  const Picture p = rasterize(plus, std::nullopt, std::nullopt, 0.0f, 1.0f);
  ASSERT_EQ(p.side, 20u);
  const u32 c = p.side / 2;
  EXPECT_EQ(pixel(p, c + 5, c)[3], 255) << "the right arm";
  EXPECT_EQ(pixel(p, c + 5, c)[1], 240);
  EXPECT_EQ(pixel(p, c, c + 5)[3], 255) << "the bottom arm";
  EXPECT_EQ(pixel(p, c, c - 6)[3], 0) << "no top arm";
  EXPECT_EQ(pixel(p, c, c)[3], 0) << "the gap";
  EXPECT_EQ(pixel(p, 0, 0)[3], 0);

  // The same look in a larger square sits in its middle; in a smaller one it is cut off.
  const Picture large = rasterize(plus, std::nullopt, 64u, 0.0f, 1.0f);
  EXPECT_EQ(pixel(large, 32 + 5, 32)[3], 255);
  EXPECT_NEAR(covered_area(large), covered_area(p), 0.01f);
  const Picture small = rasterize(plus, std::nullopt, 8u, 0.0f, 1.0f);
  EXPECT_LT(covered_area(small), covered_area(p));

  // The spread ring: a circle of its colour and alpha, off the square when it is too wide.
  const Picture ring = rasterize(nothing_on(), SpreadRing{20.0f, 128}, std::nullopt, 0.0f, 1.0f);
  const u32 rc = ring.side / 2;
  EXPECT_NEAR(pixel(ring, rc + 20, rc)[3], 128, 2);
  EXPECT_EQ(pixel(ring, rc, rc)[3], 0);
  const Picture far = rasterize(nothing_on(), SpreadRing{1e9f, 255}, 64u, 0.0f, 1.0f);
  EXPECT_EQ(covered_area(far), 0.0f);
}

TEST(CrosshairPicture, TheTextureHoldsThePixelsAndIsLoaded) {
  Picture p = rasterize(CrosshairConfig{}, std::nullopt, std::nullopt, 0.0f, 1.0f);
  const std::vector<u8> pixels = p.pixels;
  const auto texture = make_texture(std::move(p.pixels), p.side);
  ASSERT_TRUE(texture.is_ok());
  const auto data = texture.data_ref();
  EXPECT_EQ(data->rectangle_size(), std::make_pair(p.side, p.side));
  EXPECT_EQ(data->pixel_kind, torvu::TexturePixelKind::RGBA8);
  EXPECT_EQ(data->bytes, pixels);
}

// The seven built-in looks side by side, four times enlarged over a grey backdrop, with a
// moving pulse and ring on the dynamic one: a picture for a person to look at.
TEST(CrosshairPicture, ThePresetsAsAPicture) {
  constexpr u32 kCell = 72, kZoom = 4, kCols = 8;
  const u32 width = kCell * kCols * kZoom, height = kCell * kZoom;
  std::vector<u8> out(usize{width} * height * 4);
  for (usize i = 0; i < out.size(); i += 4) out[i] = out[i + 1] = out[i + 2] = 70, out[i + 3] = 255;
  std::vector<std::pair<CrosshairConfig, CrosshairRuntime>> looks;
  for (const CrosshairPreset& preset : CROSSHAIR_PRESETS) looks.emplace_back(preset.make(), CrosshairRuntime{});
  looks.emplace_back(crosshair::preset_dynamic_yellow(), CrosshairRuntime{0.8f, 0.3f, 24.0f, 0.7f});
  for (usize n = 0; n < looks.size(); ++n) {
    const auto& [config, runtime] = looks[n];
    const LiveValues live = live_values(config, runtime);
    const Picture p = rasterize(config, live.ring, kCell, live.pulse, live.centre_alpha);
    for (u32 y = 0; y < height; ++y)
      for (u32 x = 0; x < kCell * kZoom; ++x) {
        const u8* s = pixel(p, x / kZoom, y / kZoom);
        u8* d = &out[(usize{y} * width + n * kCell * kZoom + x) * 4];
        const f32 a = s[3] / 255.0f;
        for (int i = 0; i < 3; ++i) d[i] = static_cast<u8>(std::lround(s[i] * a + d[i] * (1.0f - a)));
      }
  }
  const char* env = std::getenv("TEST_UNDECLARED_OUTPUTS_DIR");
  const std::filesystem::path dir =
      env ? std::filesystem::path(env) : std::filesystem::temp_directory_path() / "torvu-renderer-frames";
  std::filesystem::create_directories(dir);
  auto texture = torvu::Texture::from_bytes(torvu::TextureKind::rectangle(width, height),
                                            torvu::TexturePixelKind::RGBA8, out);
  ASSERT_TRUE(texture);
  EXPECT_TRUE(texture->save_image(dir / "crosshair_presets.png"));
}

}  // namespace
}  // namespace varlen::client::crosshair
