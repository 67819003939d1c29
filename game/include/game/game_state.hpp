#pragma once

// The authoritative record of one running map on the server: the teams' spawn points, read from
// the map file, and the replicated state of every player, keyed by PlayerId.
#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/vec3.hpp>

#include "game/map_error.hpp"
#include "game/protocol/records.hpp"
#include "game/team.hpp"

namespace varlen::game {

struct SpawnPoint {
  glm::vec3 position{0.0f};
  f32 yaw = 0.0f;  // 0 faces +z; a facing (x, z) has yaw atan2(x, z)

  friend bool operator==(const SpawnPoint&, const SpawnPoint&) = default;
};

// The spawn markers of a GLB map: nodes whose name contains "spawn" and "red" (or else "blue"),
// any case, at their world placement. Map content errors are returned with their texts.
struct MapSpawns {
  std::vector<SpawnPoint> red;
  std::vector<SpawnPoint> blue;
};
std::expected<MapSpawns, MapError> load_spawns_from_glb(const std::string& map_path);

class GameState {
 public:
  std::vector<SpawnPoint> red_spawns;
  std::vector<SpawnPoint> red_fallback_spawns;  // filled by the server's fallback generator
  std::vector<SpawnPoint> blue_spawns;
  std::vector<SpawnPoint> blue_fallback_spawns;
  // Ordered by id, so that walks over the players are the same on every run.
  std::map<PlayerId, protocol::NetworkPlayer> players;
  u64 tick = 0;

  // The spawns of the map; a map without a red or a blue spawn is an error.
  static std::expected<GameState, MapError> new_with_map(const std::string& map_path);

  // A fresh record (health 100, money 800, alive, grounded, at the spawn facing its yaw) under
  // `id`, replacing any record there.
  void add_player(PlayerId id, std::string name, Team team, const SpawnPoint& spawn);
  const protocol::NetworkPlayer* get_player(PlayerId id) const;
  protocol::NetworkPlayer* get_player_mut(PlayerId id);
  std::optional<Team> get_player_team(PlayerId id) const;
  // Copies of every record, in id order.
  std::vector<protocol::NetworkPlayer> get_all_players() const;
  void remove_player(PlayerId id);

  // Applies the damage: none when the victim is unknown or dead; otherwise whether it died. A
  // death adds one to the victim's deaths and one kill to the attacker when that is another player
  // still in the match (a victim named as its own attacker dies without a killer); both 8-bit
  // counters stop at 255.
  std::optional<bool> damage_player(PlayerId victim, PlayerId attacker, f32 amount);
};

}  // namespace varlen::game
