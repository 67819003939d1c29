#pragma once

// The categories of game sounds, and the bookkeeping of the live sounds of each.
#include <deque>
#include <unordered_map>

#include "game/scalars.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
}

namespace varlen::client {

enum class SoundClass : game::u8 {
  Footstep,
  FootstepQuiet,
  Gunshot,
  RemoteGunshot,
  FlybyCrack,
  FlybyWhiz,
  Grenade,
  BombExplode,
  Movement,
  Reload,
  Ui,
  Ambience,
  SurfaceImpact,
  Bomb,
  PlayerWind,
  EarlyReflection,
};

// The sound nodes still playing, per class, oldest first; created empty with the game.
struct SoundTracker {
  std::unordered_map<SoundClass, std::deque<torvu::Handle<torvu::Node>>> tracked;
};

}  // namespace varlen::client
