#pragma once

// Every other fast-moving player's own wind: a looping sound at the player.
#include <optional>

#include "game/player_id.hpp"
#include "game/scalars.hpp"

namespace torvu {
class ResourceManager;
class Scene;
}  // namespace torvu

namespace varlen::client {

struct AudioState;
struct RemoteAnimations;
struct RemotePlayers;

// Each remote player's loop, built the first frame its smoothed speed (from its animation state's
// drawn velocity, else its record's) passes 20 m/s and kept, at gain 0 when slow again, until
// death or leaving; none for `viewed`, whose wind is the local mix's. The loops share the audio
// state's wind buffer.
void update_remote_wind_loops(const RemotePlayers& remote, const RemoteAnimations& animations, AudioState& audio,
                              std::optional<game::PlayerId> viewed, torvu::Scene& scene, const torvu::ResourceManager& resources, game::f32 dt);

}  // namespace varlen::client
