#pragma once

// Text rendered once into a small texture on the processor, for the labels that float in the
// 3D world (nameplates): the monospaced font and the plate-and-text rasteriser.
#include <expected>
#include <span>
#include <string>

#include "torvu-core/color.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class Font;
class Texture;
}  // namespace torvu

namespace varlen::client::nameplate {

inline constexpr const char* kFontPath = "data/fonts/DejaVuSansMono-Bold.ttf";

// The font of `kFontPath`, or why it cannot be read or parsed.
std::expected<torvu::Resource<torvu::Font>, std::string> load_font();

// The lines one under the other, each centred, at a 32-pixel size on a plate of `plate` with a
// 4-pixel margin, in black or white after the plate's lightness, on a transparent square RGBA8
// texture of side 64 to 512. A line too wide for 512 pixels loses its last characters.
torvu::Resource<torvu::Texture> rasterize_lines(const torvu::Resource<torvu::Font>& font,
                                                std::span<const std::string> lines, torvu::Color plate);

}  // namespace varlen::client::nameplate
