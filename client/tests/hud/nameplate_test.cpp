// Nameplate pictures with the real font through FreeType, compared byte for byte with goldens.
#include "client/hud/nameplate.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "game/scalars.hpp"
#include "hud/golden_png.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-test/scratch_folder.hpp"

namespace varlen::client::nameplate {
namespace {

using game::usize;

// The HUD font the data generator ships is this file, copied.
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";

const Font& font() {
  static const Font f = read_font(kSystemFont).value();
  return f;
}

Picture draw(std::vector<std::string> lines, torvu::Color plate) { return rasterize_lines_picture(font(), lines, plate); }
const u8* px(const Picture& p, u32 x, u32 y) { return &p.pixels[(usize{y} * p.side + x) * 4]; }

// The rows and columns that hold the plate colour: its bounding box.
struct Box {
  u32 left = ~0u, top = ~0u, right = 0, bottom = 0;
};
Box alpha_box(const Picture& p) {
  Box b;
  for (u32 y = 0; y < p.side; ++y)
    for (u32 x = 0; x < p.side; ++x)
      if (px(p, x, y)[3] != 0) b.left = std::min(b.left, x), b.top = std::min(b.top, y), b.right = std::max(b.right, x + 1), b.bottom = std::max(b.bottom, y + 1);
  return b;
}

TEST(Nameplate, PicturesMatchTheirGoldens) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    torvu::Color plate;
    u32 side;
  };
  const Case cases[] = {
      {"one_name", {"Ada"}, {20, 30, 80, 255}, 64},
      {"three_lines", {"BOMB SITE A", "▼", "a longer third line"}, {0, 0, 0, 150}, 512},
      {"white_plate", {"Keeper"}, {255, 255, 255, 255}, 128},
      {"dark_blue_plate", {"Keeper"}, {20, 30, 80, 255}, 128},
      {"transparent_plate", {"Keeper"}, {255, 255, 255, 0}, 128},
      {"spaces", {"    "}, {220, 70, 70, 210}, 64},
  };
  for (const Case& c : cases) {
    const Picture p = draw(c.lines, c.plate);
    EXPECT_EQ(p.side, c.side) << c.name;
    EXPECT_EQ(test::compare_with_png_golden(p.pixels, p.side, p.side, std::string("nameplate/") + c.name), "")
        << c.name;
  }
}

TEST(Nameplate, PlateCentredWithItsMarginAndTextColoursAfterItsLightness) {
  // One short name: 64 × 64, the plate the text block plus 4 pixels, centred; the rest clear.
  const Picture one = draw({"Ada"}, {20, 30, 80, 255});
  ASSERT_EQ(one.side, 64u);
  const Box b = alpha_box(one);
  EXPECT_EQ(b.left + b.right, 64u) << "centred across";
  EXPECT_LE(b.top, 64u - b.bottom + 1) << "centred down, the odd pixel above";
  EXPECT_EQ(px(one, b.left, b.top)[2], 80) << "the plate's corner keeps its colour";
  EXPECT_EQ(px(one, 0, 0)[3], 0);

  // Text colours: which of black and white the plate's pixels turn towards under the text.
  const auto darkest = [](const Picture& p) {
    u32 lo = 255, hi = 0;
    for (usize i = 0; i < p.pixels.size(); i += 4)
      if (p.pixels[i + 3] == 255) lo = std::min<u32>(lo, p.pixels[i]), hi = std::max<u32>(hi, p.pixels[i]);
    return std::pair{lo, hi};
  };
  EXPECT_EQ(darkest(draw({"Keeper"}, {255, 255, 255, 255})).first, 0u) << "black text on white";
  EXPECT_EQ(darkest(draw({"Keeper"}, {20, 30, 80, 255})).second, 255u) << "white text on dark blue";
  // A transparent plate is judged as the mid grey (L* about 53): white text.
  EXPECT_EQ(darkest(draw({"Keeper"}, {255, 255, 255, 0})).second, 255u);

  // A line of spaces is one space: the height of a line, the width of a space plus 2.
  EXPECT_EQ(draw({"      "}, {1, 2, 3, 255}).pixels, draw({" "}, {1, 2, 3, 255}).pixels);
  EXPECT_EQ(draw({"\t \n"}, {1, 2, 3, 255}).pixels, draw({" "}, {1, 2, 3, 255}).pixels);
  // No lines at all: one space line.
  EXPECT_EQ(rasterize_lines_picture(font(), {}, {1, 2, 3, 255}).pixels, draw({" "}, {1, 2, 3, 255}).pixels);
}

// Fault: a line wider than the largest texture (a 32-character name at about 19.3 px a glyph)
// gave a negative start column and unsigned arithmetic wrote far outside the pixels. The size is
// lowered until the widest line fits with its margins, and every pixel written is checked.
TEST(Nameplate, ALineTooWideForTheLargestTextureIsDrawnSmallerInside) {
  const std::string long_name(32, 'W');
  const Picture p = draw({long_name, "short"}, {20, 30, 80, 255});
  ASSERT_EQ(p.side, 512u);
  const Box b = alpha_box(p);
  EXPECT_GE(b.left, 0u);
  EXPECT_LE(b.right, 512u);
  EXPECT_LE(b.right - b.left, 512u) << "the plate fits";
  EXPECT_EQ(px(p, b.left, 256)[2], 80) << "the plate's left edge, not text cut at the border";
  // Much longer still, and many lines: a bounded picture, nothing written outside.
  const std::string very_long(300, 'M');
  const Picture q = draw(std::vector<std::string>(40, very_long), {255, 255, 255, 255});
  EXPECT_EQ(q.side, 512u);
  EXPECT_EQ(q.pixels.size(), 512u * 512u * 4u);
}

TEST(Nameplate, TheTextureIsTheRgba8PictureWithLinearClampedSampling) {
  const std::string line = "Ada";
  const auto texture = rasterize_lines(font(), std::span(&line, 1), {20, 30, 80, 255});
  ASSERT_TRUE(texture.is_ok());
  const auto data = texture.data_ref();
  EXPECT_EQ(data->rectangle_size(), std::make_pair(64u, 64u));
  EXPECT_EQ(data->bytes, draw({line}, {20, 30, 80, 255}).pixels);
  EXPECT_EQ(data->minification_filter, torvu::TextureMinificationFilter::Linear);
  EXPECT_EQ(data->magnification_filter, torvu::TextureMagnificationFilter::Linear);
  EXPECT_EQ(data->s_wrap_mode, torvu::TextureWrapMode::ClampToEdge);
  EXPECT_EQ(data->t_wrap_mode, torvu::TextureWrapMode::ClampToEdge);
  EXPECT_EQ(data->sampler_properties_modifications, 1u + 4u);
}

TEST(Nameplate, AMissingOrBrokenFontIsToldWithItsPath) {
  const torvu::test::ScratchFolder folder("varlen-nameplate-font");
  const auto& dir = folder.path();
  const auto missing = read_font(dir / "none.ttf");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "nameplate font " + (dir / "none.ttf").string() + " unreadable: cannot open the file");
  std::ofstream(dir / "junk.ttf") << "not a font";
  const auto junk = read_font(dir / "junk.ttf");
  ASSERT_FALSE(junk);
  EXPECT_TRUE(junk.error().starts_with("nameplate font " + (dir / "junk.ttf").string() + " unparseable: "))
      << junk.error();
}

TEST(NameplateDeathTest, LoadingWithoutTheShippedFontStopsTheProgram) {
  const torvu::test::ScratchWorkingFolder empty("varlen-nameplate-empty");
  EXPECT_DEATH(load_font(), "nameplate font data/fonts/DejaVuSansMono-Bold.ttf unreadable");
}

}  // namespace
}  // namespace varlen::client::nameplate
