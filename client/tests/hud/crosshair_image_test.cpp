// The crosshair picture's exact arithmetic: the sizes and pixels the look's description fixes,
// byte-for-byte goldens of the built-in looks, bounded drawing of wild values, and the widgets'
// texture reuse.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "client/config/crosshair_presets.hpp"
#include "client/config/crosshair_share_code.hpp"
#include "client/hud/crosshair_picture.hpp"
#include "client/hud/crosshair_widgets.hpp"
#include "hud/golden_png.hpp"
#include "hud/hud_ui_probe.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/user_interface.hpp"

namespace varlen::client::crosshair {
namespace {

constexpr f32 kNotANumber = std::numeric_limits<f32>::quiet_NaN();

const u8* px(const Picture& p, u32 x, u32 y) { return &p.pixels[(usize{y} * p.side + x) * 4]; }
u8 alpha(const Picture& p, u32 x, u32 y) { return px(p, x, y)[3]; }

Picture draw(const CrosshairConfig& c, f32 expand = 0.0f, std::optional<SpreadRing> ring = std::nullopt,
             f32 centre_alpha = 1.0f) {
  return rasterize(c, ring, std::nullopt, expand, centre_alpha);
}

CrosshairConfig everything_off() {
  CrosshairConfig c;
  c.plus = c.x = c.dot = c.ring = c.outline = c.spread_ring = false;
  return c;
}

TEST(CrosshairImage, ClassicGreenIs22WithItsArmsDotAndOutlineWhereTheyBelong) {
  const Picture p = draw(preset_classic_green());
  ASSERT_EQ(p.side, 22u);
  for (u32 y = 0; y < 22; ++y)
    for (u32 x = 0; x < 22; ++x) {
      const bool right_arm = x >= 14 && x <= 18 && (y == 10 || y == 11);
      const bool dot = (x == 10 || x == 11) && (y == 10 || y == 11);
      if (right_arm || dot) {
        EXPECT_EQ(alpha(p, x, y), 255) << x << "," << y;
        EXPECT_EQ(px(p, x, y)[1], static_cast<u8>(240.0f / 255.0f * 255.0f)) << x << "," << y;
      }
    }
  // Beside the right arm, along its edge only: half coverage of black. Diagonally off its
  // corner: 1.5 − √2.
  EXPECT_EQ(alpha(p, 19, 10), 127);
  EXPECT_EQ(px(p, 19, 10)[0], 0);
  EXPECT_EQ(px(p, 19, 10)[1], 0);
  EXPECT_EQ(alpha(p, 14, 9), 127);
  EXPECT_EQ(alpha(p, 19, 9), 21);
  EXPECT_EQ(alpha(p, 19, 12), 21);
  EXPECT_EQ(alpha(p, 20, 10), 0) << "two pixels off";
  EXPECT_EQ(alpha(p, 12, 12), 21) << "off the dot's corner";
}

TEST(CrosshairImage, SidesOfTheDescription) {
  struct Case {
    const char* name;
    CrosshairConfig config;
    f32 expand;
    std::optional<SpreadRing> ring;
    u32 side;
  };
  CrosshairConfig outlined = everything_off();
  outlined.outline = true;
  CrosshairConfig negative_gap = preset_classic_green();
  negative_gap.gap = -8.0f;  // the arms reach across; the extent stays at least 2
  const Case cases[] = {
      {"everything off", everything_off(), 0.0f, std::nullopt, 8},
      {"everything off but the outline", outlined, 0.0f, std::nullopt, 10},
      {"DYNAMIC_YELLOW at rest", preset_dynamic_yellow(), 0.0f, std::nullopt, 28},
      {"DYNAMIC_YELLOW at full pulse", preset_dynamic_yellow(), 1.0f, std::nullopt, 52},
      {"RING_PLUS_DOT", preset_ring_plus(), 0.0f, std::nullopt, 28},
      {"a spread ring below half a pixel", preset_classic_green(), 0.0f, SpreadRing{0.4f, 255}, 22},
      {"a transparent spread ring", preset_classic_green(), 0.0f, SpreadRing{30.0f, 0}, 22},
      {"a 40-px spread ring", preset_classic_green(), 0.0f, SpreadRing{40.0f, 255}, 88},
      {"a negative gap", negative_gap, 0.0f, std::nullopt, 10},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(image_side(c.config, c.ring, c.expand, kMaxSide), c.side) << c.name;
    EXPECT_EQ(draw(c.config, c.expand, c.ring).side, c.side) << c.name;
  }
  const Picture off = draw(everything_off());
  EXPECT_EQ(off.pixels, std::vector<u8>(8 * 8 * 4, 0));
  EXPECT_EQ(draw(outlined).pixels, std::vector<u8>(10 * 10 * 4, 0));
}

TEST(CrosshairImage, TheRuntimeDrivesExpandRingAndCentreFade) {
  CrosshairConfig c = preset_classic_green();
  c.center_fade_on_move = 1.0f;
  const LiveValues moving = live_values(c, {0.0f, 0.0f, 0.0f, 1.0f});
  EXPECT_EQ(moving.centre_alpha, 0.0f);
  const Picture faded = draw(c, moving.pulse, moving.ring, moving.centre_alpha);
  const Picture still = draw(c);
  for (usize i = 0; i < faded.pixels.size(); i += 4) {
    EXPECT_EQ(faded.pixels[i] + faded.pixels[i + 1] + faded.pixels[i + 2], 0);
    // Only the outline stays: where the shape was full nothing is left, elsewhere the black.
    const u8 shape_alpha = still.pixels[i + 3];
    if (still.pixels[i + 1] == 0) {
      EXPECT_EQ(faded.pixels[i + 3], shape_alpha) << i / 4;
    }
  }
  EXPECT_EQ(alpha(faded, 15, 10), 0) << "inside the arm";
  EXPECT_EQ(alpha(faded, 19, 10), 127) << "its outline";

  // The spread ring's opacity follows movement with the fade-in; none below half a pixel.
  c.spread_ring_fade_in = 1.0f;
  c.spread_ring_color = {255, 255, 255, 200};
  EXPECT_EQ(live_values(c, {0.0f, 0.0f, 12.0f, 0.5f}).ring, (SpreadRing{12.0f, 100}));
  EXPECT_FALSE(live_values(c, {0.0f, 0.0f, 12.0f, 0.0f}).ring);
  EXPECT_FALSE(live_values(c, {0.0f, 0.0f, 0.49f, 1.0f}).ring);
  // Held to half the screen's diagonal.
  EXPECT_EQ(live_values(c, {0.0f, 0.0f, 1e9f, 1.0f}, ring_radius_cap(1920, 1080)).ring->radius,
            0.5f * std::sqrt(1920.0f * 1920.0f + 1080.0f * 1080.0f));
  EXPECT_FALSE(live_values(c, {0.0f, 0.0f, kNotANumber, 1.0f}).ring);
}

TEST(CrosshairImage, HidingTheTopArmLeavesTheDiagonals) {
  CrosshairConfig c = preset_classic_green();
  c.x = true;
  const Picture both = draw(c);
  c.hide_top_arm = true;
  const Picture t = draw(c);
  ASSERT_EQ(both.side, t.side);
  const u32 m = t.side / 2;
  EXPECT_EQ(alpha(both, m, m - 6), 255);
  EXPECT_LT(alpha(t, m, m - 6), 255) << "the upper vertical arm is gone";
  EXPECT_EQ(alpha(t, m, m + 5), 255) << "the lower one stays";
  // The upper diagonals (45° up-left and up-right) are the same in both.
  const u32 d = m - 6;
  EXPECT_EQ(alpha(t, d, d), alpha(both, d, d));
  EXPECT_GT(alpha(t, d, d), 0);
  EXPECT_EQ(alpha(t, 2 * m - d - 1, d), alpha(both, 2 * m - d - 1, d));
}

// Fault: a pasted code or a hand-edited settings file reached the drawing unbounded (an arm of 1e9
// overflowed side², an outline of 1e5 made the dilation hang, a NaN gap was converted to an
// integer). The drawing works on the editor-range copy, non-finite fields taking the built-in value.
TEST(CrosshairImage, WildValuesDrawABoundedPicture) {
  CrosshairConfig pasted = *decode_share_code(encode_share_code(preset_classic_green()));
  pasted.arm_length = 1e9f;
  pasted.outline_thickness = 1e5f;
  pasted.gap = kNotANumber;
  pasted.expand_max = std::numeric_limits<f32>::infinity();
  pasted.x = true;
  const CrosshairConfig stored = pasted;
  const Picture p = draw(pasted, 1.0f);
  // Arm 30, gap 3 (the built-in), expand 10 (the built-in) at full pulse, outline 4.
  EXPECT_EQ(p.side, 2u * static_cast<u32>(std::ceil(4.0f + 43.0f + 2.0f)));
  EXPECT_EQ(p.pixels.size(), usize{p.side} * p.side * 4);
  EXPECT_EQ(encode_share_code(pasted), encode_share_code(stored)) << "the configuration itself is left as it is";
  CrosshairConfig bounded = preset_classic_green();
  bounded.arm_length = 30.0f;
  bounded.outline_thickness = 4.0f;
  bounded.x = true;
  EXPECT_EQ(p.pixels, draw(bounded, 1.0f).pixels);
}

std::string golden_name(usize preset, f32 expand, bool ring) {
  return fmt::format("crosshair/{}_expand{}{}", CROSSHAIR_PRESETS[preset].name, static_cast<int>(expand),
                     ring ? "_ring40" : "");
}

TEST(CrosshairImage, ThePresetsMatchTheirGoldens) {
  for (usize i = 0; i < CROSSHAIR_PRESETS.size(); ++i)
    for (const f32 expand : {0.0f, 1.0f})
      for (const bool ring : {false, true}) {
        const CrosshairConfig c = CROSSHAIR_PRESETS[i].make();
        const LiveValues live = live_values(c, {expand, expand, ring ? 40.0f : 0.0f, 1.0f});
        ASSERT_EQ(live.ring.has_value(), ring);
        const Picture p = draw(c, live.pulse, live.ring, live.centre_alpha);
        EXPECT_EQ(test::compare_with_png_golden(p.pixels, p.side, p.side, golden_name(i, expand, ring)), "")
            << golden_name(i, expand, ring);
      }
}

// The widgets' texture: drawn again in place while the side fits, a new one centred when not.
TEST(CrosshairImage, TheTextureIsReusedWhileThePictureFitsAndReplacedWhenItGrows) {
  auto ui = hud_test::make_ui({1920, 1080});
  const CrosshairConfig c = preset_dynamic_yellow();
  CrosshairRuntime rt;
  CrosshairWidgets w = build(*ui, c, rt, true, 960, 540, 1920, 1080);
  hud_test::settle(*ui);
  ASSERT_EQ(w.capacity, 28u);
  ASSERT_TRUE(w.texture);
  const auto first = *w.texture;
  const auto counter = [](const torvu::Resource<torvu::Texture>& t) { return t.data_ref()->modifications_counter; };
  const game::u64 before = counter(first);
  EXPECT_EQ(first.data_ref()->minification_filter, torvu::TextureMinificationFilter::Nearest);
  EXPECT_EQ(first.data_ref()->magnification_filter, torvu::TextureMagnificationFilter::Nearest);
  EXPECT_EQ(hud_test::look(*ui, w.image).position, glm::vec2(946, 526));

  // Half a pulse: 4 + 6 + 7 = 17, ⌈1 + 17 + 2⌉ = 20 → 40 does not fit; a quarter pulse (gap 7,
  // extent 14, side 34) neither. Settle back to rest: fits.
  rt.fire_pulse = 0.0f;
  refresh(*ui, w, c, rt, 1920, 1080);
  EXPECT_EQ(counter(first), before + 1) << "one modification per redraw";
  EXPECT_EQ(w.texture->resource_uuid(), first.resource_uuid()) << "no new texture";
  EXPECT_EQ(w.capacity, 28u);
  EXPECT_EQ(first.data_ref()->bytes, draw(c).pixels);

  rt.fire_pulse = 1.0f;
  refresh(*ui, w, c, rt, 1920, 1080);
  hud_test::settle(*ui);
  EXPECT_EQ(w.capacity, 52u);
  EXPECT_NE(w.texture->resource_uuid(), first.resource_uuid());
  EXPECT_EQ(w.texture->data_ref()->bytes, draw(c, 1.0f).pixels);
  const hud_test::WidgetLook grown = hud_test::look(*ui, w.image);
  EXPECT_EQ(grown.position, glm::vec2(934, 514)) << "re-centred";
  EXPECT_EQ(grown.width, 52.0f);

  // Back at rest in the grown texture: drawn at the fixed side 52, centred on 26.
  rt.fire_pulse = 0.0f;
  const auto grown_texture = *w.texture;
  refresh(*ui, w, c, rt, 1920, 1080);
  EXPECT_EQ(w.texture->resource_uuid(), grown_texture.resource_uuid());
  EXPECT_EQ(w.texture->data_ref()->bytes, rasterize(c, std::nullopt, 52u, 0.0f, 1.0f).pixels);
}

}  // namespace
}  // namespace varlen::client::crosshair
