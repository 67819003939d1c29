#pragma once

// One frame of what grenades leave in the world: a smoke cloud blooming, turning and fading, a
// blast-radius ring growing and fading, and a fire zone's tiles and flames growing, flickering and
// fading out after 7 s.
#include <optional>

#include <glm/ext/quaternion_float.hpp>

#include "client/fx/char_patch.hpp"
#include "client/fx/game_grenade.hpp"

namespace varlen::client {

// The cloud ages by `dt`; false once its lifetime has run out (its nodes are removed then).
bool step_smoke_cloud(torvu::Graph& graph, SmokeCloud& cloud, game::f32 dt);
// The ring ages by `dt`; false at the end of its curve (its node removed then).
bool step_blast_indicator(torvu::Graph& graph, BlastIndicator& indicator, game::f32 dt);
// The time a ring's curve ends.
game::f32 blast_end_time(const BlastIndicator& indicator);

inline constexpr game::f32 kFireFadeStart = 7.0f;
inline constexpr game::f32 kFireFadeLength = 0.8f;
inline constexpr game::f32 kFireFeedbackPeriod = 0.5f;

// A tile's growth at the zone's age: 1 without growth, else an ease-out from its delay.
game::f32 fire_tile_growth(const FireZone& zone, const FireTile& tile);
struct FireZoneStep {
  bool alive = true;
  bool feedback = false;  // the living player stands in the fire at a feedback moment
};
// The zone ages by `dt`; `player` is the local player's position while alive. A dead zone's nodes
// are removed.
FireZoneStep step_fire_zone(torvu::Graph& graph, FireZone& zone, game::f32 dt, std::optional<glm::vec3> player);
// Removes every node of the zone.
void remove_fire_zone_nodes(torvu::Graph& graph, FireZone& zone);
void remove_smoke_cloud_nodes(torvu::Graph& graph, SmokeCloud& cloud);

}  // namespace varlen::client
