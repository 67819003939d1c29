/*
 * Draws lines of text on a coloured plate into a square RGBA picture and wraps it as a texture.
 * read_font parses the face, and Font keeps it with a cache of rendered glyphs that its copies
 * share. rasterize_lines_picture decodes the lines, picks a size that fits, fills the plate and
 * blends a shadow and then the ink; rasterize_lines makes the texture from the result. Drawing
 * fills the cache even through a const Font, so fonts that share one must not draw on several
 * threads at once.
 */
#include "client/hud/nameplate.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include <fmt/format.h>

#include "client/hud/hud_values.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/utf8.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/font_face.hpp"

namespace varlen::client::nameplate {

using game::f32;
using game::i32;
using game::u64;
using game::usize;

struct Font::Glyphs {
  std::unique_ptr<torvu::FontFace> face;
  // Rendered glyphs by (pixel size << 32 | glyph index). Names come from the server, so the
  // cache starts over once it holds this many.
  static constexpr usize kCapacity = 4096;
  std::unordered_map<u64, torvu::GlyphRaster> cache;

  // The returned reference lasts only until the next call, which may empty the cache. Callers
  // finish with one glyph before they ask for another.
  const torvu::GlyphRaster& glyph(char32_t c, u32 pixels) {
    const u32 index = face->glyph_index(c);
    const u64 key = (u64{pixels} << 32) | index;
    if (const auto found = cache.find(key); found != cache.end()) return found->second;
    // Emptied before the new glyph goes in, so the reference returned below stays valid.
    if (cache.size() >= kCapacity) cache.clear();
    torvu::GlyphRaster raster;
    // A glyph that cannot be rendered draws nothing and does not advance.
    if (!face->rasterize(index, static_cast<f32>(pixels), raster)) raster = torvu::GlyphRaster{};
    return cache.emplace(key, std::move(raster)).first->second;
  }
};

// Gives the free functions in this file the cache behind a const Font. The font must not be
// moved-from, because its pointer would be null.
struct Access {
  static Font::Glyphs& glyphs(const Font& font) { return *font.glyphs_; }
};

Font::Font(std::unique_ptr<torvu::FontFace> face) : glyphs_(std::make_shared<Glyphs>()) {
  glyphs_->face = std::move(face);
}
Font::~Font() = default;
// Copies share one face and one cache, so a glyph rendered through either is ready for both.
Font::Font(const Font&) = default;
Font& Font::operator=(const Font&) = default;
Font::Font(Font&&) noexcept = default;
Font& Font::operator=(Font&&) noexcept = default;

std::string Font::debug() const {
  // A moved-from font has no cache and prints 0.
  return fmt::format("NameplateFont {{ glyphs: {} }}", glyphs_ ? glyphs_->cache.size() : 0);
}

namespace nameplate_cpp {

constexpr i32 kMargin = 4;

std::vector<char32_t> code_points(std::string_view text) {
  std::vector<char32_t> out;
  for (usize at = 0; at < text.size();) {
    char32_t c = 0;
    const usize n = torvu::utf8::decode(text, at, c);
    // A run of invalid bytes becomes a single replacement character, and decoding goes on after
    // the run.
    out.push_back(n == 0 ? U'\uFFFD' : c);
    at += n == 0 ? torvu::utf8::invalid_run(text, at) : n;
  }
  return out;
}

// Covers Unicode's White_Space characters. The zero-width space U+200B is not one of them, so a
// line made of it does not count as blank.
bool is_space(char32_t c) {
  return c == U' ' || (c >= U'\t' && c <= U'\r') || c == U'\u0085' || c == U'\u00A0' || c == U'\u1680' ||
         (c >= U'\u2000' && c <= U'\u200A') || c == U'\u2028' || c == U'\u2029' || c == U'\u202F' ||
         c == U'\u205F' || c == U'\u3000';
}

// Decodes an 8-bit sRGB channel to linear light between 0 and 1, as the luminance weights in
// plate_is_light need.
f32 linear(u8 v) {
  const f32 c = static_cast<f32>(v) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

// Dark text on a light plate: CIE L* of the plate composited over a mid grey.
bool plate_is_light(torvu::Color plate) {
  // A fully clear plate leaves only the grey: y is 0.214 and the lightness about 53, so it counts
  // as dark and gets white ink.
  const f32 a = static_cast<f32>(plate.a) / 255.0f;
  const auto over = [&](u8 v) { return linear(v) * a + 0.214f * (1.0f - a); };
  const f32 y = 0.2126f * over(plate.r) + 0.7152f * over(plate.g) + 0.0722f * over(plate.b);
  const f32 lightness = y > 0.008856f ? 116.0f * std::cbrt(y) - 16.0f : 903.3f * y;
  return lightness > 60.0f;
}

i32 line_width(Font::Glyphs& glyphs, const std::vector<char32_t>& line, u32 pixels) {
  f32 sum = 0.0f;
  for (const char32_t c : line) sum += glyphs.glyph(c, pixels).advance;
  // The two extra pixels leave room for the shadow, which is shifted one pixel to the right. The
  // bound keeps the sums made from widths within i32.
  return hud_trunc_in(std::ceil(sum), 0, 1 << 24) + 2;
}

// Straight-alpha "over" of coverage `v` in `colour`; outside the square nothing is written.
void blend(std::vector<u8>& pixels, i32 side, i32 x, i32 y, f32 v, torvu::Color colour) {
  if (x < 0 || y < 0 || x >= side || y >= side) return;
  u8* p = &pixels[(usize(y) * usize(side) + usize(x)) * 4];
  const f32 d = static_cast<f32>(p[3]) / 255.0f;
  // Over a clear pixel d is 0, so the colour goes in at full strength with alpha v. Over opaque
  // black, white at v 0.5 gives w 1 and a channel value of 127. Zero w would divide by zero, hence
  // the test.
  const f32 w = v + (1.0f - v) * d;
  if (w > 0.0f) {
    const u8 rgb[3] = {colour.r, colour.g, colour.b};
    for (int i = 0; i < 3; ++i)
      p[i] = hud_alpha(((1.0f - v) * d * (static_cast<f32>(p[i]) / 255.0f) + v * (static_cast<f32>(rgb[i]) / 255.0f)) / w);
  }
  p[3] = hud_alpha(w);
}

}  // namespace nameplate_cpp

std::expected<Font, std::string> read_font(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::unexpected(fmt::format("nameplate font {} unreadable: {}", path.string(), "cannot open the file"));
  auto bytes = std::make_shared<std::vector<u8>>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) return std::unexpected(fmt::format("nameplate font {} unreadable: {}", path.string(), "read failed"));
  auto face = torvu::FontFace::parse(std::move(bytes));
  if (!face) return std::unexpected(fmt::format("nameplate font {} unparseable: {}", path.string(), face.error()));
  return Font(std::move(*face));
}

// Treats an unreadable font as fatal; read_font returns the error to callers that can go on
// without one.
Font load_font() {
  auto font = read_font();
  if (!font) torvu::panic(font.error());
  return std::move(*font);
}

Picture rasterize_lines_picture(const Font& font, std::span<const std::string> lines, torvu::Color plate) {
  using namespace nameplate_cpp;
  Font::Glyphs& glyphs = Access::glyphs(font);
  const auto& metrics = glyphs.face->line_metrics();
  if (!metrics) torvu::panic("DejaVuSansMono.ttf is horizontal — line metrics must exist");

  std::vector<std::vector<char32_t>> text;
  for (const std::string& line : lines) {
    std::vector<char32_t> points = code_points(line);
    // An empty line passes the test too. Each blank line becomes one space and so keeps its row.
    if (std::ranges::all_of(points, is_space)) points = {U' '};
    text.push_back(std::move(points));
  }
  // max_element below needs at least one width, so no lines at all are drawn as one blank line.
  if (text.empty()) text.push_back({U' '});

  // The widest line with its plate margins must fit the largest texture.
  u32 pixels = kPixelSize;
  std::vector<i32> widths(text.size());
  for (;;) {
    for (usize i = 0; i < text.size(); ++i) widths[i] = line_width(glyphs, text[i], pixels);
    // The size shrinks by one pixel until the widest line fits. At 1 it stops regardless, and
    // blend drops whatever then lies outside the square.
    if (*std::ranges::max_element(widths) <= static_cast<i32>(kMaxSide) - 2 * kMargin || pixels == 1) break;
    --pixels;
  }
  const f32 k = static_cast<f32>(pixels) / glyphs.face->units_per_em();
  const i32 ascent = hud_trunc_in(std::ceil(metrics->ascent * k), -(1 << 20), 1 << 20);
  const i32 descent = hud_trunc_in(std::floor(metrics->descent * k), -(1 << 20), 1 << 20);
  // The descent normally lies below zero, so subtracting adds it: ascent 15 and descent -4 give
  // 19. Rounding both outward keeps glyph edges within the row.
  const i32 line_height = ascent - descent;

  const i32 cw = *std::ranges::max_element(widths);
  const i32 ch = static_cast<i32>(text.size()) * line_height + 2;
  // Doubles from 64 until both dimensions fit or the limit is reached, so 150 by 40 gives 256.
  i32 side = 64;
  while (side < std::max(cw, ch) && side < static_cast<i32>(kMaxSide)) side *= 2;

  Picture picture;
  picture.side = static_cast<u32>(side);
  picture.pixels.assign(usize(side) * usize(side) * 4, 0);
  const i32 top = std::max((side - ch) / 2, 0);
  // Taking the larger value before subtracting keeps the first row from going below 0. With side
  // 64 and ch 40, top is 12 and the plate covers rows 8 to 55.
  const i32 row_begin = std::max((side - ch) / 2, kMargin) - kMargin, row_end = std::min(side, top + ch + kMargin);
  const i32 col_begin = std::max((side - cw) / 2, kMargin) - kMargin;
  const i32 col_end = std::min(side, (side - cw) / 2 + cw + kMargin);
  // Only the plate area is filled; the rest of the square stays fully transparent.
  for (i32 y = row_begin; y < row_end; ++y)
    for (i32 x = col_begin; x < col_end; ++x) {
      u8* p = &picture.pixels[(usize(y) * usize(side) + usize(x)) * 4];
      p[0] = plate.r, p[1] = plate.g, p[2] = plate.b, p[3] = plate.a;
    }

  const bool light = plate_is_light(plate);
  const torvu::Color ink = light ? torvu::Color{0, 0, 0, 255} : torvu::Color{255, 255, 255, 255};
  const torvu::Color shadow = light ? torvu::Color{255, 255, 255, 255} : torvu::Color{0, 0, 0, 255};
  // The shadow of every line, one pixel right and down, is drawn before any ink, so it cannot
  // darken or lighten the letters of a neighbouring line.
  for (const i32 offset : {1, 0})
    for (usize i = 0; i < text.size(); ++i) {
      const i32 baseline = top + static_cast<i32>(i) * line_height + ascent + offset;
      // Each line is centred by its own width.
      i32 pen = (side - widths[i]) / 2 + offset;
      for (const char32_t c : text[i]) {
        const torvu::GlyphRaster& g = glyphs.glyph(c, pixels);
        const i32 left = pen + g.xmin;
        // Rows count downward while ymin counts upward from the baseline: baseline 30, height 10
        // and ymin -2 put the glyph in rows 22 to 31.
        const i32 row0 = baseline - static_cast<i32>(g.height) - g.ymin;
        for (u32 row = 0; row < g.height; ++row)
          for (u32 col = 0; col < g.width; ++col)
            if (const u8 cov = g.coverage[usize(row) * g.width + col]; cov > 0)
              blend(picture.pixels, side, left + static_cast<i32>(col), row0 + static_cast<i32>(row),
                    static_cast<f32>(cov) / 255.0f, offset != 0 ? shadow : ink);
        pen += hud_trunc_in(std::round(g.advance), -(1 << 20), 1 << 20);
      }
    }
  return picture;
}

torvu::Resource<torvu::Texture> rasterize_lines(const Font& font, std::span<const std::string> lines,
                                                torvu::Color plate) {
  Picture picture = rasterize_lines_picture(font, lines, plate);
  auto texture = torvu::Texture::from_bytes(torvu::TextureKind::rectangle(picture.side, picture.side),
                                            torvu::TexturePixelKind::RGBA8, std::move(picture.pixels));
  if (!texture) torvu::panic("nameplate RGBA8 buffer matches Rectangle layout");
  texture->set_minification_filter(torvu::TextureMinificationFilter::Linear);
  texture->set_magnification_filter(torvu::TextureMagnificationFilter::Linear);
  // Clamping keeps linear filtering at an edge from mixing in pixels of the opposite one.
  texture->set_s_wrap_mode(torvu::TextureWrapMode::ClampToEdge);
  texture->set_t_wrap_mode(torvu::TextureWrapMode::ClampToEdge);
  return torvu::Resource<torvu::Texture>::new_embedded(std::move(*texture));
}

}  // namespace varlen::client::nameplate
