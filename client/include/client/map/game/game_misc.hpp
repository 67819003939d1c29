#pragma once

// Debug screenshots: the state file written beside each picture.
#include <string>

namespace varlen::client {

class Game;

// The eight lines of frame, time, position, angles, health and counts, and the first remote
// pose sample's line when there is one.
std::string screenshot_state_text(const Game& game);

}  // namespace varlen::client
