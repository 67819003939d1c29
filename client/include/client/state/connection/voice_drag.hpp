#pragma once

// A voice-volume drag on a scoreboard row.
#include "game/player_id.hpp"

namespace varlen::client {

struct VoiceDragState {
  game::PlayerId player_id;
  game::f32 initial_y = 0.0f;       // the cursor's y in pixels when the drag began
  game::f32 initial_volume = 0.0f;  // the volume when the drag began
  bool moved = false;               // the cursor travelled more than 4 pixels vertically
};

}  // namespace varlen::client
