#pragma once

// Every point of damage a player takes goes through here: team scaling, the damage ledgers that
// assists are resolved from, flash assists, the kill reward, the hit and death messages, the
// statistics hooks and what a death leaves behind.
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "game/protocol/enums.hpp"
#include "server/match/server_services.hpp"

namespace varlen::server::match {

class Match;

using game::protocol::Hitbox;
using game::protocol::KillType;

struct DamageEvent {
  PlayerId attacker;
  f32 amount = 0.0f;
  Team attacker_team = Team::Spectator;
};

struct FlashState {
  PlayerId flasher;
  f32 intensity = 0.0f;
  f32 remaining = 0.0f;
};

inline constexpr u32 kKillReward = 300;
inline constexpr u64 kHitReactTicks = 48;

struct AssistResult {
  std::vector<std::pair<PlayerId, f32>> assisters;  // ascending by id
  std::optional<PlayerId> flash_assister;
};

class Combat {
 public:
  explicit Combat(Match& match) : m_(match) {}

  std::map<PlayerId, std::vector<DamageEvent>> assist_damage;
  std::map<PlayerId, FlashState> flash_states;

  void apply_player_damage_and_check_kill(PlayerId attacker, PlayerId victim, Hitbox hitbox, KillType cause,
                                          glm::vec3 direction, f32 damage, f32 impulse, bool shot_flag);
  void apply_player_collision_damage_one(PlayerId victim, PlayerId attacker, glm::vec3 direction, f32 damage,
                                         f32 impulse);
  void apply_environmental_damage_and_check_death(PlayerId player, KillType cause, f32 damage);
  void apply_disconnect_kill_and_drop_carried(PlayerId player);
  void record_assist_damage_event(PlayerId victim, PlayerId attacker, f32 damage);
  AssistResult resolve_assists_on_death(PlayerId victim, PlayerId killer);
  void mirror_player_health_from_authoritative(PlayerId player);
  void purge_attacker_from_ledgers(PlayerId player);
  void clear_assist_state_for(PlayerId player);
  void clear_all_assist_state();
  // Flash states run out (the server tick).
  void tick_flash_states();

 private:
  void death_drops(PlayerId victim);
  Match& m_;
};

}  // namespace varlen::server::match
