#pragma once

// The font of the nameplates and the world labels, and the pictures of text lines drawn with it.
#include <span>
#include <string>
#include <string_view>

#include "torvu-core/color.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Font;
class Texture;
}  // namespace torvu

namespace varlen::client {

namespace nameplate {

inline constexpr std::string_view kFontPath = "data/fonts/DejaVuSansMono-Bold.ttf";

// Reads and parses the font; a missing or unparseable file stops the program.
torvu::Resource<torvu::Font> load_font();

}  // namespace nameplate

// The lines one under the other in a new RGBA8 texture filled with `background`: black glyphs on
// a light background (CIE L* above 60), white ones otherwise.
torvu::Resource<torvu::Texture> rasterize_lines(const torvu::Resource<torvu::Font>& font,
                                                std::span<const std::string> lines, torvu::Color background);

}  // namespace varlen::client
