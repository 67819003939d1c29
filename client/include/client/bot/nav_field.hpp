#pragma once

// The map's walkable grid for bots, the flow fields over it toward named goals, and the kinds of
// sound a bot can hear.
#include "game/scalars.hpp"

namespace varlen::client {

struct NavGrid {};
struct FlowField {};

enum class SoundEventKind : game::u8 { Gunshot, FootstepRun };

}  // namespace varlen::client
