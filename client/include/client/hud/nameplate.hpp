#pragma once

// Text rendered once into a small texture on the processor, for the labels that float in the
// 3D world (nameplates, bomb-site and spawn labels): the monospaced font and the
// plate-and-text rasteriser.
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/scalars.hpp"
#include "torvu-core/color.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class FontFace;
class Texture;
}  // namespace torvu

namespace varlen::client::nameplate {

using game::u32;
using game::u8;

inline constexpr const char* kFontPath = "data/fonts/DejaVuSansMono-Bold.ttf";
// The text size; a line too wide for the largest texture is drawn smaller (see `rasterize_lines`).
inline constexpr u32 kPixelSize = 32;
inline constexpr u32 kMaxSide = 512;

// The parsed font with the glyphs it rendered so far. Copies share both; main thread only.
class Font {
 public:
  explicit Font(std::unique_ptr<torvu::FontFace> face);
  ~Font();
  Font(const Font&);
  Font& operator=(const Font&);
  Font(Font&&) noexcept;
  Font& operator=(Font&&) noexcept;

  std::string debug() const;

  struct Glyphs;  // the face and its glyph cache

 private:
  friend struct Access;
  std::shared_ptr<Glyphs> glyphs_;
};

// The font of `path`; the error text ("nameplate font {} unreadable: {}", "... unparseable: {}")
// when it cannot be read or parsed.
std::expected<Font, std::string> read_font(const std::filesystem::path& path = kFontPath);
// The same, stopping the program with that text: the font is shipped data.
Font load_font();

// A square RGBA8 picture, rows from the top.
struct Picture {
  std::vector<u8> pixels;
  u32 side = 0;
};

// The lines one under the other, each centred on its own, on a plate of `plate` spanning the
// widest line with a 4-pixel margin, black text with a white shadow on a light plate and white
// with a black shadow otherwise, on a transparent square of side 64, 128, 256 or 512. A line
// empty after trimming white space is drawn as one space, no line at all as one space line. The
// text is 32 pixels high unless the widest line would be wider than 504 pixels: then the size is
// lowered until it is not. Stops the program when the font has no horizontal line metrics.
Picture rasterize_lines_picture(const Font& font, std::span<const std::string> lines, torvu::Color plate);
// The picture as an embedded, loaded texture with linear filtering, clamped at the edges.
torvu::Resource<torvu::Texture> rasterize_lines(const Font& font, std::span<const std::string> lines,
                                                torvu::Color plate);

}  // namespace varlen::client::nameplate
