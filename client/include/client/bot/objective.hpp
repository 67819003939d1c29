#pragma once

// Where a bot goes, decided afresh every tick from the replicated match state alone, so that the
// bots of a team split over the bomb sites without talking: the goal is the key of one flow field
// ("red_spawn", "blue_spawn", "bomb_red_{i}", "bomb_blue_{i}"). Attackers rotate by round and by
// their place in the team's sorted roster, defenders spread by a hash of both.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "client/bot/nav_field.hpp"
#include "game/player_id.hpp"
#include "game/team.hpp"

namespace varlen::client::bot {

using game::PlayerId;
using game::Team;
using game::u64;

// The goal of one tick and what follows from it, for the bot's record of the tick.
struct BotObjective {
  std::string goal_key;                   // "" for none
  std::optional<glm::vec3> position;      // where the goal lies
  u32 attended_site = 0;                  // in the local team's site list
  std::optional<glm::vec3> goal_flow;     // the goal field's direction, bent away from fire
  u8 goal_step_kind = 0;                  // the goal field's step at the bot (0: a walk)
  std::optional<glm::vec2> spawn_flow;    // unit (x, z) of the enemy spawn's field
};

// The output function of SplitMix64 (no increment before it).
u64 splitmix64_finish(u64 z);

// The per-half side of a team: `sides_swapped` XOR (team is Blue). Spectators have no side; the
// replicated state can still name them, so callers get none instead of a stop.
std::optional<bool> team_side(Team team, bool sides_swapped);

// The sites a side attacks, as the server's zone rule has them: the blue list for side false.
struct SiteList {
  std::span<const glm::vec3> sites;
  std::string_view prefix;  // "bomb_blue" or "bomb_red"
};

// What the goal rule reads; the spans and the roster stay owned by the caller.
struct ObjectiveInputs {
  Team local_team = Team::Spectator;
  bool sides_swapped = false;
  u32 round_number = 0;
  bool bomb_planted = false;
  std::optional<Team> planted_by_team;
  glm::vec3 bomb_position{0.0f};
  std::optional<Team> bomb_carrier_team;
  std::optional<PlayerId> bomb_carrier;
  std::optional<PlayerId> my_player_id;
  // The local team's ids (remote players of `local_team` and the own id), ascending.
  std::span<const PlayerId> roster;
  bool carries_bomb = false;  // the own utility list holds the bomb
  std::span<const glm::vec3> red_sites;
  std::span<const glm::vec3> blue_sites;

  SiteList site_list(bool side) const {
    return side ? SiteList{red_sites, "bomb_red"} : SiteList{blue_sites, "bomb_blue"};
  }
};

// The site index below `count` the local player attacks this round.
u32 attack_site_index(const ObjectiveInputs& in, usize count);

// The goal key of the tick ("" for none); a spawn goal must have its field in `fields`.
std::string choose_goal_key(const ObjectiveInputs& in, const FlowFieldCache& fields);

// Where a goal lies; none for an empty key, an empty spawn list, a malformed index or one past the
// list. A site-like key of another prefix is a programming error and stops the program.
std::optional<glm::vec3> objective_position(std::string_view key, std::optional<glm::vec3> red_spawn_mean,
                                            std::optional<glm::vec3> blue_spawn_mean,
                                            std::span<const glm::vec3> red_sites,
                                            std::span<const glm::vec3> blue_sites);

// The site of the local team's list the bot attends (0 for a spectator).
u32 attended_site_index(const ObjectiveInputs& in);

// The push away from burning ground in x and z: every fire centre between 0.001 and 6.8 m away
// adds its unit vector toward the player times (4.8 / d)².
glm::vec2 fire_repulsion(glm::vec3 player, std::span<const glm::vec3> fire_centres);

// The sampled flow direction bent away from fires, normalised when longer than 0.001.
glm::vec3 bend_away_from_fire(glm::vec3 sample, glm::vec3 player, std::span<const glm::vec3> fire_centres);

// The spawn keys of a side in order of preference: the enemy's first.
std::pair<std::string_view, std::string_view> spawn_keys(bool side);

}  // namespace varlen::client::bot
