#pragma once

// A voice-volume drag on a scoreboard row.
#include "game/player_id.hpp"

namespace varlen::client {

struct VoiceDragState {
  game::PlayerId player;
  game::f32 start_cursor_y = 0.0f;
  game::f32 start_volume = 0.0f;
  bool moved = false;
};

}  // namespace varlen::client
