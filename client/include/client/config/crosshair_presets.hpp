#pragma once

// The built-in crosshair looks: the default look of the settings and the crosshair editor's
// presets, in its cycle order with the names it shows.
#include <array>
#include <string_view>

#include "client/config/crosshair_config.hpp"

namespace varlen::client {

namespace crosshair {

CrosshairConfig preset_classic_green();
CrosshairConfig preset_tiny_cyan_dot();
CrosshairConfig preset_t_shape_white();
CrosshairConfig preset_dynamic_yellow();
CrosshairConfig preset_awper_dot();
CrosshairConfig preset_x_only();
CrosshairConfig preset_ring_plus();

}  // namespace crosshair

struct CrosshairPreset {
  std::string_view name;
  CrosshairConfig (*make)();
};
inline constexpr std::array<CrosshairPreset, 7> CROSSHAIR_PRESETS{{
    {"CLASSIC_GREEN", &crosshair::preset_classic_green},
    {"TINY_CYAN_DOT", &crosshair::preset_tiny_cyan_dot},
    {"T_SHAPE_WHITE", &crosshair::preset_t_shape_white},
    {"DYNAMIC_YELLOW", &crosshair::preset_dynamic_yellow},
    {"AWPER_DOT_RING", &crosshair::preset_awper_dot},
    {"X_WITH_DOT", &crosshair::preset_x_only},
    {"RING_PLUS_DOT", &crosshair::preset_ring_plus},
}};

struct GameSettings;

// `--crosshair-preset`: the preset of that name (any letter case) becomes the settings' default
// look; an unknown name is warned of with the names there are, and changes nothing.
void apply_crosshair_preset(GameSettings& settings, std::string_view requested);

}  // namespace varlen::client
