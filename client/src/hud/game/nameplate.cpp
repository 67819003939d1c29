#include "client/hud/game/nameplate.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "torvu-core/io.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-texture/texture.hpp"
#include "torvu-ui/font.hpp"

namespace varlen::client {
namespace nameplate_cpp {

using torvu::f32;
using torvu::u32;
using torvu::u8;
using torvu::usize;

constexpr f32 kTextHeight = 32.0f;
constexpr u32 kPadding = 4;

std::u32string decode_utf8(std::string_view s) {
  std::u32string out;
  for (usize i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    const usize len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (usize k = 1; k < len && i + k < s.size(); ++k) c = (c << 6) | (s[i + k] & 0x3F);
    out.push_back(len == 1 && b >= 0x80 ? U'\uFFFD' : c);
    i += len;
  }
  return out;
}

f32 lightness(torvu::Color c) {
  auto linear = [](u8 v) {
    const f32 x = static_cast<f32>(v) / 255.0f;
    return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f);
  };
  const f32 y = 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
  const f32 f = y > 216.0f / 24389.0f ? std::cbrt(y) : (24389.0f / 27.0f * y + 16.0f) / 116.0f;
  return 116.0f * f - 16.0f;
}

}  // namespace nameplate_cpp

using namespace nameplate_cpp;

torvu::Resource<torvu::Font> nameplate::load_font() {
  auto bytes = torvu::io::load_file(std::string(kFontPath));
  if (!bytes) torvu::panic(fmt::format("nameplate font {} unreadable: {}", kFontPath, bytes.error().to_string()));
  auto font = torvu::Font::from_memory(*bytes, 1024, torvu::FontStyles{}, {});
  if (!font) torvu::panic(fmt::format("nameplate font {} unparseable: {}", kFontPath, font.error()));
  return torvu::Resource<torvu::Font>::new_embedded(std::move(*font));
}

torvu::Resource<torvu::Texture> rasterize_lines(const torvu::Resource<torvu::Font>& font,
                                                std::span<const std::string> lines, torvu::Color background) {
  auto guard = font.data_ref();
  torvu::Font& face = *guard;
  const f32 ascender = face.ascender(kTextHeight);
  const f32 line_height = std::max(ascender - face.descender(kTextHeight), kTextHeight);
  std::vector<std::u32string> texts;
  f32 widest = 0.0f;
  for (const std::string& line : lines) {
    texts.push_back(decode_utf8(line));
    f32 width = 0.0f;
    for (char32_t c : texts.back())
      if (const torvu::FontGlyph* glyph = face.glyph(c, kTextHeight)) width += glyph->advance;
    widest = std::max(widest, width);
  }
  const u32 width = static_cast<u32>(std::ceil(widest)) + 2 * kPadding;
  const u32 height = static_cast<u32>(std::ceil(line_height * static_cast<f32>(lines.size()))) + 2 * kPadding;
  std::vector<u8> pixels(static_cast<usize>(width) * height * 4);
  for (usize i = 0; i < pixels.size(); i += 4)
    pixels[i] = background.r, pixels[i + 1] = background.g, pixels[i + 2] = background.b, pixels[i + 3] = background.a;
  const u8 ink = lightness(background) > 60.0f ? 0 : 255;

  for (usize row = 0; row < texts.size(); ++row) {
    f32 pen = static_cast<f32>(kPadding);
    const f32 baseline = static_cast<f32>(kPadding) + line_height * static_cast<f32>(row) + ascender;
    for (char32_t c : texts[row]) {
      const torvu::FontGlyph* glyph = face.glyph(c, kTextHeight);
      if (glyph == nullptr) continue;
      const torvu::FontGlyph g = *glyph;  // the next request may move it
      const torvu::Atlas& atlas = face.atlases.at(torvu::FontHeight{kTextHeight});
      const torvu::Page& page = atlas.pages.at(g.page_index);
      const usize page_size = face.page_size;
      const long sx = std::lround(g.tex_coords[0].x * static_cast<f32>(page_size));
      const long sy = std::lround(g.tex_coords[0].y * static_cast<f32>(page_size));
      const long dx = std::lround(pen + g.bitmap_left);
      const long dy = std::lround(baseline - g.bitmap_top - g.bitmap_height);
      for (long y = 0; y < static_cast<long>(g.bitmap_height); ++y)
        for (long x = 0; x < static_cast<long>(g.bitmap_width); ++x) {
          const long tx = dx + x, ty = dy + y;
          if (tx < 0 || ty < 0 || tx >= static_cast<long>(width) || ty >= static_cast<long>(height)) continue;
          const f32 a = static_cast<f32>(page.pixels[static_cast<usize>(sy + y) * page_size + static_cast<usize>(sx + x)]) /
                        255.0f;
          u8* p = pixels.data() + (static_cast<usize>(ty) * width + static_cast<usize>(tx)) * 4;
          for (int k = 0; k < 3; ++k)
            p[k] = static_cast<u8>(std::lround(static_cast<f32>(p[k]) * (1.0f - a) + static_cast<f32>(ink) * a));
          p[3] = static_cast<u8>(std::lround(static_cast<f32>(p[3]) + (255.0f - static_cast<f32>(p[3])) * a));
        }
      pen += g.advance;
    }
  }
  auto texture = torvu::Texture::from_bytes(torvu::TextureKind::rectangle(width, height),
                                            torvu::TexturePixelKind::RGBA8, std::move(pixels));
  if (!texture) torvu::panic("a label picture fills its RGBA8 rectangle");
  return torvu::Resource<torvu::Texture>::new_embedded(std::move(*texture));
}

}  // namespace varlen::client
