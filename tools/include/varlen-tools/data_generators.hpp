#pragma once

// The files of the data set, each with the function that makes its bytes. Every group of the
// data set adds its files here; `write_data_set` runs them.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "varlen-tools/data_set.hpp"

namespace varlen::tools {

struct DataGenerator {
  DataPart part = DataPart::Maps;
  std::string path;  // relative to the data root
  std::function<std::expected<std::vector<u8>, std::string>()> make;
};

std::vector<DataGenerator> data_generators();

// The generators of each group.
std::vector<DataGenerator> map_generators();
std::vector<DataGenerator> model_generators();  // the soldier and the weapons
std::vector<DataGenerator> sound_generators();
// The HRIR set, the fonts (copied from the system's DejaVu fonts) and the map shaders.
std::vector<DataGenerator> support_generators();

inline constexpr std::string_view kHudFontPath = "fonts/DejaVuSansMono-Bold.ttf";
inline constexpr const char* kHudFontSource = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf";
// The face behind the UI's built-in font and the HUD font, for the characters they lack (arrows,
// shapes, block elements).
inline constexpr std::string_view kFallbackFontPath = "fonts/DejaVuSans.ttf";
inline constexpr const char* kFallbackFontSource = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

}  // namespace varlen::tools
