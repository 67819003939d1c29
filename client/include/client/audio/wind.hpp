#pragma once

// The wind sound of fast movement: the local player's and each remote player's smoothed speed
// and the level it makes above 20 m/s.
#include <string>

#include "game/scalars.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
}

namespace varlen::client {

using game::f32;

struct WindAccumulator {
  f32 smoothed_speed = 0.0f;  // m/s

  // Rises with a time constant of 0.5 s; falls within 1 s, or within 0.1 s for a sudden stop.
  void update(f32 speed, f32 dt);
  // clamp((smoothed − 20) / 20, 0, 1)³.
  f32 level() const;

  friend bool operator==(const WindAccumulator&, const WindAccumulator&) = default;
  std::string debug() const;
};

// A remote player's wind loop: its node (empty while there is none) and smoothed speed.
struct RemoteWindState {
  torvu::Handle<torvu::Node> handle;
  WindAccumulator acc;

  friend bool operator==(const RemoteWindState&, const RemoteWindState&) = default;
  std::string debug() const;
};

}  // namespace varlen::client
