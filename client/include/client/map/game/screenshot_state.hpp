#pragma once

// What a debug screenshot's state file tells: the frame, the player and what the map holds.
#include <string>

#include "game/scalars.hpp"

namespace varlen::game {
struct PlayerState;
}

namespace varlen::client {

struct MapScene;
struct RemotePlayers;
struct RemoteSamples;

// What the state file tells.
struct ScreenshotState {
  game::u64 frame_count = 0;
  game::f32 elapsed_time = 0.0f;
  const game::PlayerState& player;
  const RemotePlayers& remote;
  const RemoteSamples& samples;
  const MapScene& map;
};

// The eight lines of frame, time, position, angles, health and counts, and the first remote
// pose sample's line when there is one.
std::string screenshot_state_text(const ScreenshotState& state);

}  // namespace varlen::client
