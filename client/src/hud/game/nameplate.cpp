/*
 * Draws lines of text into a square RGBA texture, on a coloured plate with a one-pixel drop
 * shadow. load_font supplies the font resource that rasterize_lines then locks and uses. Each line
 * is decoded to code points, cut to the largest width and measured; glyph coverage is then copied
 * out of the font's atlas and blended over the plate in a CPU buffer, which finally becomes the
 * texture.
 */
#include "client/hud/game/nameplate.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include <fmt/format.h>

#include "game/scalars.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/utf8.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/font.hpp"

namespace varlen::client::nameplate {

namespace nameplate_cpp {

using game::f32;
using game::u32;
using game::u8;
using game::usize;
// Glyph lookups, line metrics and the atlas key all use this one height; they must agree or
// draw_glyph finds no atlas.
constexpr f32 kPixels = 32.0f;
constexpr int kMaxSide = 512;

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (usize at = 0; at < text.size();) {
    char32_t c = 0;
    // A result of 0 marks invalid UTF-8: the whole bad run becomes a single U+FFFD and is skipped.
    // The loop ends only if invalid_run moves forward by at least one byte.
    const usize n = torvu::utf8::decode(text, at, c);
    out.push_back(n == 0 ? U'\uFFFD' : c);
    at += n == 0 ? torvu::utf8::invalid_run(text, at) : n;
  }
  return out;
}

// Falls back to glyph 0 and then to no width, the same order as draw_glyph, so a missing character
// is measured as the glyph that replaces it.
f32 advance_of(torvu::Font& font, char32_t c) {
  const torvu::FontGlyph* g = font.glyph(c, kPixels);
  if (g == nullptr) g = font.glyph(U'\0', kPixels);
  return g == nullptr ? 0.0f : g->advance;
}

int line_width(torvu::Font& font, const std::vector<char32_t>& line) {
  f32 sum = 0.0f;
  for (const char32_t c : line) sum += advance_of(font, c);
  // The extra 2 leaves room for the shadow offset: advances adding up to 57.9 give 58 + 2 = 60.
  return static_cast<int>(std::ceil(sum)) + 2;
}

// Undoes the sRGB curve, because luminance has to be summed in linear light.
f32 linear(u8 v) {
  const f32 c = f32(v) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Dark text on a light plate: CIE L* of the plate composited over a mid grey.
bool plate_is_light(torvu::Color plate) {
  const f32 a = f32(plate.a) / 255.0f;
  // 0.214 is the linear value of the mid grey that shows through. A fully transparent plate thus
  // has y = 0.214 and a lightness of about 53, which counts as dark and gets white text.
  const auto over = [&](u8 v) { return linear(v) * a + 0.214f * (1.0f - a); };
  const f32 y = 0.2126f * over(plate.r) + 0.7152f * over(plate.g) + 0.0722f * over(plate.b);
  const f32 lightness = y > 0.008856f ? 116.0f * std::cbrt(y) - 16.0f : 903.3f * y;
  return lightness > 60.0f;
}

// Source-over blending with v as the source alpha; the alpha of colour is ignored. Stored colours
// are not premultiplied, hence the division by w: white at v = 0.5 over an empty pixel stays full
// white with alpha 127, and over opaque black becomes grey 127.
void blend_pixel(std::vector<u8>& pixels, int side, int x, int y, f32 v, torvu::Color colour) {
  // Glyph parts outside the texture are dropped here, which also keeps the index below in range.
  if (x < 0 || y < 0 || x >= side || y >= side || v <= 0.0f) return;
  u8* p = &pixels[(usize(y) * usize(side) + usize(x)) * 4];
  const f32 d = f32(p[3]) / 255.0f;
  const f32 w = v + (1.0f - v) * d;
  if (w <= 0.0f) return;
  const u8 rgb[3] = {colour.r, colour.g, colour.b};
  for (int i = 0; i < 3; ++i) {
    const f32 out = ((1.0f - v) * d * (f32(p[i]) / 255.0f) + v * (f32(rgb[i]) / 255.0f)) / w;
    p[i] = static_cast<u8>(std::clamp(out * 255.0f, 0.0f, 255.0f));
  }
  p[3] = static_cast<u8>(std::clamp(w * 255.0f, 0.0f, 255.0f));
}

void draw_glyph(torvu::Font& font, std::vector<u8>& pixels, int side, char32_t c, f32& pen, int baseline,
                torvu::Color colour) {
  const torvu::FontGlyph* g = font.glyph(c, kPixels);
  if (g == nullptr) g = font.glyph(U'\0', kPixels);
  if (g == nullptr) return;
  const torvu::FontGlyph glyph = *g;
  const auto atlas = font.atlases.find(torvu::FontHeight{kPixels});
  // If the atlas or page is missing nothing is drawn, but the pen still advances, so later glyphs
  // keep their places.
  if (atlas != font.atlases.end() && glyph.page_index < atlas->second.pages.size()) {
    const torvu::Page& page = atlas->second.pages[glyph.page_index];
    const int page_size = static_cast<int>(font.page_size);
    const int sx = static_cast<int>(std::lround(glyph.tex_coords[0].x * f32(page_size)));
    const int sy = static_cast<int>(std::lround(glyph.tex_coords[0].y * f32(page_size)));
    const int w = static_cast<int>(glyph.bitmap_width), h = static_cast<int>(glyph.bitmap_height);
    const int left = static_cast<int>(std::floor(pen)) + static_cast<int>(glyph.bitmap_left);
    // bitmap_top is measured from the baseline up to the bottom edge of the bitmap: with h = 20
    // and bitmap_top = -5 the glyph starts 15 rows above the baseline and reaches 5 below it.
    const int top = baseline - h - static_cast<int>(glyph.bitmap_top);
    for (int row = 0; row < h; ++row)
      for (int col = 0; col < w; ++col) {
        const int px = sx + col, py = sy + row;
        if (px < 0 || py < 0 || px >= page_size || py >= page_size) continue;
        const u8 coverage = page.pixels[usize(py) * usize(page_size) + usize(px)];
        if (coverage > 0) blend_pixel(pixels, side, left + col, top + row, f32(coverage) / 255.0f, colour);
      }
  }
  // Whole steps keep the pen on integers, so the shadow and ink passes stay exactly one pixel
  // apart.
  pen += std::round(glyph.advance);
}

}  // namespace nameplate_cpp

using namespace nameplate_cpp;

std::expected<torvu::Resource<torvu::Font>, std::string> load_font() {
  std::ifstream file(kFontPath, std::ios::binary);
  if (!file) return std::unexpected(fmt::format("nameplate font {} unreadable: {}", kFontPath, "cannot open the file"));
  const std::vector<u8> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::unexpected(fmt::format("nameplate font {} unreadable: {}", kFontPath, "read failed"));
  auto font = torvu::Font::from_memory(bytes, 1024, torvu::FontStyles{}, {});
  if (!font) return std::unexpected(fmt::format("nameplate font {} unparseable: {}", kFontPath, font.error()));
  return torvu::Resource<torvu::Font>::new_embedded(std::move(*font));
}

torvu::Resource<torvu::Texture> rasterize_lines(const torvu::Resource<torvu::Font>& font_resource,
                                                std::span<const std::string> lines, torvu::Color plate) {
  auto guard = font_resource.untyped.lock();
  auto* ok = guard->state.as_ok();
  // The type id check is what makes the static_cast below valid. The lock is held until the
  // function returns, since the font is used throughout.
  if (ok == nullptr || ok->data.get().type_uuid() != torvu::Font::kTypeUuid)
    torvu::panic("nameplate font is not a loaded font");
  torvu::Font& font = static_cast<torvu::Font&>(ok->data.get());
  if (font.ascender(kPixels) == 0.0f && font.descender(kPixels) == 0.0f)
    torvu::panic("DejaVuSansMono.ttf is horizontal — line metrics must exist");
  const int ascent = static_cast<int>(std::ceil(font.ascender(kPixels)));
  const int descent = static_cast<int>(std::floor(font.descender(kPixels)));
  // The descent is negative below the baseline, so subtracting it adds: 30 - (-8) = 38.
  const int line_height = ascent - descent;

  std::vector<std::vector<char32_t>> text;
  std::vector<int> widths;
  for (const std::string& line : lines) {
    // An empty line passes all_of as well and becomes one space, so it still takes up a row.
    const bool blank = std::ranges::all_of(line, [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); });
    std::vector<char32_t> points = blank ? std::vector<char32_t>{U' '} : code_points(line);
    int width = line_width(font, points);
    // Cuts from the end, one code point at a time, until the line fits 512 pixels.
    while (width > kMaxSide && !points.empty()) {
      points.pop_back();
      width = line_width(font, points);
    }
    text.push_back(std::move(points));
    widths.push_back(width);
  }
  const int cw = widths.empty() ? 0 : *std::ranges::max_element(widths);
  const int ch = static_cast<int>(text.size()) * line_height + 2;
  // Doubles from 64: a 200 by 78 block gets 256. At 512 it stops, and rows of a taller block that
  // fall outside are clipped.
  int side = 64;
  while (side < std::max(cw, ch) && side < kMaxSide) side *= 2;

  std::vector<u8> pixels(usize(side) * usize(side) * 4, 0);
  const int top = std::max((side - ch) / 2, 0);
  // The plate reaches 4 pixels past the text, clamped to the texture: side 256 and ch 78 fill rows
  // 85 to 170. Pixels beyond it stay transparent.
  const int row_begin = std::max((side - ch) / 2, 4) - 4, row_end = std::min(side, top + ch + 4);
  const int col_begin = std::max((side - cw) / 2, 4) - 4, col_end = std::min(side, (side - cw) / 2 + cw + 4);
  for (int y = row_begin; y < row_end; ++y)
    for (int x = col_begin; x < col_end; ++x) {
      u8* p = &pixels[(usize(y) * usize(side) + usize(x)) * 4];
      p[0] = plate.r, p[1] = plate.g, p[2] = plate.b, p[3] = plate.a;
    }
  const bool light = plate_is_light(plate);
  const torvu::Color ink = light ? torvu::Color{0, 0, 0, 255} : torvu::Color{255, 255, 255, 255};
  const torvu::Color shadow = light ? torvu::Color{255, 255, 255, 255} : torvu::Color{0, 0, 0, 255};
  // All shadows go down before any ink, so the shadow of one line cannot darken or lighten the
  // letters of another.
  for (const int pass : {0, 1})
    for (usize i = 0; i < text.size(); ++i) {
      const int baseline = top + static_cast<int>(i) * line_height + ascent + (pass == 0 ? 1 : 0);
      f32 pen = f32((side - widths[i]) / 2 + (pass == 0 ? 1 : 0));
      for (const char32_t c : text[i]) draw_glyph(font, pixels, side, c, pen, baseline, pass == 0 ? shadow : ink);
    }

  auto texture = torvu::Texture::from_bytes(torvu::TextureKind::rectangle(u32(side), u32(side)),
                                            torvu::TexturePixelKind::RGBA8, std::move(pixels));
  if (!texture) torvu::panic("nameplate RGBA8 buffer matches Rectangle layout");
  texture->set_minification_filter(torvu::TextureMinificationFilter::Linear);
  texture->set_magnification_filter(torvu::TextureMagnificationFilter::Linear);
  // Clamping keeps linear filtering at a border from mixing in the opposite edge.
  texture->set_s_wrap_mode(torvu::TextureWrapMode::ClampToEdge);
  texture->set_t_wrap_mode(torvu::TextureWrapMode::ClampToEdge);
  return torvu::Resource<torvu::Texture>::new_embedded(std::move(*texture));
}

}  // namespace varlen::client::nameplate
