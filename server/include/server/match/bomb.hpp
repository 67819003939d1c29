#pragma once

// The bomb objective: the attacking team and its carrier, plant and defuse with their
// keep-alive and drift lock, the fuse, the explosion front, the throw and the loose bomb.
#include <optional>
#include <set>

#include <glm/vec3.hpp>

#include "game/protocol/records.hpp"
#include "server/match/server_services.hpp"

namespace varlen::server::match {

class Match;

inline constexpr f32 kPlantSecs = 2.0f;
inline constexpr f32 kDefuseSecs = 5.0f;
inline constexpr f32 kFuseSecs = 35.0f;
inline constexpr f32 kBombKeepAliveSecs = 0.2f;
inline constexpr f32 kBombDriftLimit = 0.5f;
inline constexpr f32 kBombBlastRadius = 25.0f;
inline constexpr f32 kBombBlastDamage = 1000.0f;
inline constexpr f32 kBombRoundAwardSecs = 0.6f;
inline constexpr u32 kBombObjectiveReward = 300;

struct BombAction {
  PlayerId player;
  glm::vec3 start{0.0f};
  f32 keep_alive = 0.0f;
};

struct DroppedBomb {
  BodyId body = 0;
  PlayerId previous_owner;
  f32 since_dropped = 0.0f;
  bool at_rest = false;
  std::set<PlayerId> struck;  // players its flight already hurt
};

struct ActiveBlast {
  glm::vec3 position{0.0f};
  f32 elapsed = 0.0f;
  Team planting_team = Team::Spectator;
  std::set<PlayerId> hit;
};

// The zone a team plants in: (team is Blue) XOR sides_swapped XOR 1.
u32 bomb_zone_index(Team team, bool sides_swapped);

class Bomb {
 public:
  explicit Bomb(Match& match) : m_(match) {}

  game::protocol::BombState state;
  std::optional<PlayerId> carrier;
  std::optional<Team> carrier_team;
  std::optional<BombAction> plant;
  std::optional<BombAction> defuse;
  std::optional<DroppedBomb> thrown_bomb;
  std::optional<ActiveBlast> active_blast;
  f32 state_broadcast_timer = 0.0f;

  void assign_round_bomb_carrier();
  void initiate_bomb_planting(PlayerId player);
  void cancel_bomb_planting(PlayerId player);
  void initiate_bomb_defusal(PlayerId player);
  void cancel_bomb_defusal(PlayerId player);
  void handle_bomb_throw(PlayerId player);
  void broadcast_bomb_state_reliable();
  void broadcast_bomb_carrier_update();

  // Plant, defuse, fuse, explosion front and the loose bomb, once per tick.
  void tick();
  // Not planted, no planter or defuser, no progress; plant and defuse actions stopped.
  void reset_state();
  // Round start and map change: the state, the loose bomb (with its body) and the blast.
  void clear_round();
  // Death path: a plant or defuse by the player is cancelled with a bomb state broadcast.
  void cancel_actions_of(PlayerId player);
  // The carrier died or left: the bomb falls at his feet.
  void drop_bomb_on_death_if_carrying(PlayerId player);

 private:
  void tick_plant();
  void tick_defuse();
  void tick_fuse();
  void tick_blast();
  void tick_dropped();
  void explode();
  Match& m_;
  bool stuck_logged_ = false;
};

}  // namespace varlen::server::match
