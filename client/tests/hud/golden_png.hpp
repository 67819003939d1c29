#pragma once

// Pictures compared byte for byte with PNG goldens under client/tests/hud/golden/. Every picture
// is also written to the test output folder for a person to look at; TORVU_UPDATE_GOLDENS=1
// writes it as the new golden instead of comparing.
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "game/scalars.hpp"

namespace varlen::client::test {

// Empty when `rgba` (width × height × 4, top row first) equals the golden `name`.png, else why not.
std::string compare_with_png_golden(std::span<const game::u8> rgba, game::u32 width, game::u32 height,
                                    const std::string& name);

// Writes `rgba` as `name`.png to the test output folder; returns its path.
std::filesystem::path write_png_output(std::span<const game::u8> rgba, game::u32 width, game::u32 height,
                                       const std::string& name);

}  // namespace varlen::client::test
