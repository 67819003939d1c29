#pragma once

// The crosshair picture's inputs beside its look: the dynamic state the frame update keeps, and
// the widgets that show it.
#include <optional>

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

}  // namespace varlen::client
