#pragma once

// The crosshair picture's inputs: the built-in looks, the dynamic state the frame update keeps,
// and the widgets that show it.
#include <array>
#include <optional>
#include <string_view>

#include "client/config/crosshair_config.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {
class UiNode;
class Texture;
}  // namespace torvu

namespace varlen::client {

struct CrosshairRuntime {
  f32 fire_pulse = 0.0f;
  f32 move_pulse = 0.0f;
  f32 spread_ring_radius_px = 0.0f;
  f32 move_t = 0.0f;

  friend bool operator==(const CrosshairRuntime&, const CrosshairRuntime&) = default;
};

// Copies share the texture.
struct CrosshairWidgets {
  torvu::Handle<torvu::UiNode> root;
  torvu::Handle<torvu::UiNode> image;
  std::optional<torvu::Resource<torvu::Texture>> texture;
  game::u32 capacity = 0;
};

namespace crosshair {

CrosshairConfig preset_classic_green();
CrosshairConfig preset_tiny_cyan_dot();
CrosshairConfig preset_t_shape_white();
CrosshairConfig preset_dynamic_yellow();
CrosshairConfig preset_awper_dot();
CrosshairConfig preset_x_only();
CrosshairConfig preset_ring_plus();

}  // namespace crosshair

// The built-in looks in the crosshair editor's cycle order, with the names it shows.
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

}  // namespace varlen::client
