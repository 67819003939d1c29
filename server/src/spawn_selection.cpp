/*
 * Picks a spawn point in two passes, each over the side's own points before its fallbacks: the
 * first point clear of living players, else the one whose nearest living player is farthest away.
 */
#include "server/spawn_selection.hpp"

#include <limits>

#include "torvu-core/panic.hpp"

namespace varlen::server {

game::SpawnPoint pick_spawn(const game::GameState& state, game::Team team, bool sides_swapped) {
  bool red_side = team != game::Team::Blue;
  // Spectators use the red points even when the sides are swapped.
  if (sides_swapped && team != game::Team::Spectator) red_side = !red_side;
  const auto& first = red_side ? state.red_spawns : state.blue_spawns;
  const auto& second = red_side ? state.red_fallback_spawns : state.blue_fallback_spawns;
  if (first.empty() && second.empty()) torvu::panic("pick_spawn: the side has no spawn point");

  auto nearest_sq = [&](const game::SpawnPoint& p) {
    game::f32 best = std::numeric_limits<game::f32>::infinity();
    for (const auto& [id, np] : state.players) {
      if (!np.is_alive) continue;
      const game::f32 dx = np.position.x - p.position.x;
      // Height is ignored, so a player one floor up also occupies a point.
      const game::f32 dz = np.position.z - p.position.z;
      best = std::min(best, dx * dx + dz * dz);
    }
    return best;
  };
  for (const auto* list : {&first, &second})
    for (const auto& p : *list)
      if (state.players.empty() || nearest_sq(p) >= kSpawnOccupancyRadiusSq) return p;

  const game::SpawnPoint* chosen = nullptr;
  // Below any squared distance, so even a point with a player standing right on it can be chosen.
  game::f32 best = -1.0f;
  for (const auto* list : {&first, &second})
    for (const auto& p : *list) {
      const game::f32 m = nearest_sq(p);
      if (m > best) {
        best = m;
        chosen = &p;
      }
    }
  return *chosen;
}

}  // namespace varlen::server
