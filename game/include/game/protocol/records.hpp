#pragma once

// The records through which the server tells every client the state of the world. The bulky
// parts travel quantised (positions, velocities, orientations and the score); everything else
// follows the general encoding.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "game/game_mode.hpp"
#include "game/player_id.hpp"
#include "game/protocol/career.hpp"
#include "game/protocol/enums.hpp"
#include "game/team.hpp"
#include "game/time_units.hpp"

namespace varlen::game::protocol {

inline constexpr u8 kNoOffhandWeapon = 255;
// The number a thrown bomb flies under in the grenade list.
inline constexpr u32 kThrownBombId = 0xFFFF'FFFFu;

// The replicated state of one player: 127 bytes on the wire, plus the name, the ranks, the last
// killer and the kill type. `money` and `died_this_round` stay in memory.
struct NetworkPlayer {
  PlayerId id;
  std::string name;
  Team team = Team::Spectator;
  glm::vec3 position{0.0f};                    // quantised: hundredths in i32
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // quantised: smallest three in one word
  glm::vec3 velocity{0.0f};                    // quantised: hundredths in i16
  i8 intent_x = 0;                             // right minus left of the latest input
  i8 intent_z = 0;                             // forward minus backward
  f32 health = 0.0f;
  bool is_alive = false;
  bool is_crouching = false;
  bool is_grounded = false;
  u8 current_weapon = 0;  // WeaponType index of the item in hand
  u16 ammo = 0;
  u16 reserve = 0;
  u8 offhand_weapon = kNoOffhandWeapon;
  bool offhand_drawn = false;
  u16 offhand_ammo = 0;
  u16 offhand_reserve = 0;
  u8 kills = 0;
  u8 deaths = 0;
  u8 assists = 0;
  u8 flash_assists = 0;
  u32 team_flashes = 0;
  u32 enemies_flashed = 0;
  f32 score = 0.0f;  // quantised: tenths in i16
  u32 money = 0;     // not sent
  Tick acked_client_tick;
  u16 ping_ms = 0;
  PlayerRanks ranks;
  bool died_this_round = false;  // not sent
  std::optional<PlayerId> last_killer_id;
  KillType last_kill_type;
  Tick reload_end_tick;
  Tick throw_end_tick;
  Tick knife_attack_end_tick;
  Tick hit_react_end_tick;
  f32 flash_peak = 0.0f;
  f32 flash_duration_remaining = 0.0f;
  f32 tinnitus_level = 0.0f;  // never above 1.3

  friend bool operator==(const NetworkPlayer&, const NetworkPlayer&) = default;
};

// The view orientation of yaw then pitch: (cos(yaw/2)·sin(pitch/2), sin(yaw/2)·cos(pitch/2),
// −sin(yaw/2)·sin(pitch/2), cos(yaw/2)·cos(pitch/2)).
glm::quat view_rotation(f32 yaw, f32 pitch);

// One player's pose in a frame: 28 bytes.
struct PosFrameEntry {
  PlayerId id;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 velocity{0.0f};
  i8 intent_x = 0;
  i8 intent_z = 0;

  static PosFrameEntry of(const NetworkPlayer& player);
  friend bool operator==(const PosFrameEntry&, const PosFrameEntry&) = default;
};

// The poses of all players at one server tick: 16 bytes plus 28 per player.
struct PosFrame {
  Tick tick;
  std::vector<PosFrameEntry> players;

  friend bool operator==(const PosFrame&, const PosFrame&) = default;
};

// A grenade in flight, or the thrown bomb: 28 bytes.
struct NetworkGrenade {
  u32 id = 0;
  u8 grenade_type = 0;  // WeaponType index: 7 to 10, 11 for the bomb
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 velocity{0.0f};
  u8 bounce_count = 0;  // modulo 256

  friend bool operator==(const NetworkGrenade&, const NetworkGrenade&) = default;
};

// A weapon lying in the world: 26 bytes.
struct NetworkDroppedWeapon {
  u32 id = 0;
  u8 weapon_type = 0;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  u16 ammo = 0;
  u16 reserve = 0;
  u8 impact_count = 0;  // modulo 256

  friend bool operator==(const NetworkDroppedWeapon&, const NetworkDroppedWeapon&) = default;
};

// 3 bytes.
struct GlassPaneBaseline {
  u16 pane_id = 0;
  bool alive = true;

  friend bool operator==(const GlassPaneBaseline&, const GlassPaneBaseline&) = default;
};

// A burning area: 16 bytes plus 12 per tile.
struct FireZoneBaseline {
  PlayerId owner_id;
  std::vector<glm::vec3> tiles;
  f32 age = 0.0f;

  friend bool operator==(const FireZoneBaseline&, const FireZoneBaseline&) = default;
};

// What a spectator sees of one player's economy: 20 bytes.
struct SpectatorEconomyEntry {
  PlayerId id;
  u32 money = 0;
  f32 weight_kg = 0.0f;
  f32 speed_mult = 0.0f;
  u8 flash = 0;
  u8 smoke = 0;
  u8 molotov = 0;
  u8 he = 0;

  friend bool operator==(const SpectatorEconomyEntry&, const SpectatorEconomyEntry&) = default;
};

// The match: 56 bytes, 60 with the attacking team.
struct MatchState {
  RoundState round_state = RoundState::Warmup;
  u32 round_number = 0;
  u32 red_score = 0;
  u32 blue_score = 0;
  f32 phase_timer = 0.0f;
  u32 ready_players = 0;
  u32 total_players = 0;
  u32 team_size = 0;
  bool sides_swapped = false;
  std::optional<Team> round_attacker_team;
  bool is_overtime = false;
  u32 ot_red_wins = 0;
  u32 ot_blue_wins = 0;
  GameMode mode = GameMode::Casual;
  u32 short_consent_players = 0;
  bool unranked_match = false;
  u32 mr_rounds = 0;

  friend bool operator==(const MatchState&, const MatchState&) = default;
};

// The bomb: 28 to 40 bytes; its position travels as three plain floats.
struct BombState {
  bool planted = false;
  glm::vec3 position{0.0f};
  std::optional<Team> planted_by_team;
  f32 timer = 0.0f;
  f32 plant_progress = 0.0f;
  f32 defuse_progress = 0.0f;
  std::optional<PlayerId> planter_id;
  std::optional<PlayerId> defuser_id;

  friend bool operator==(const BombState&, const BombState&) = default;
  // "BombState { planted: false, position: [0.0, 0.0, 0.0], ... }"
  std::string debug() const;
};

// ---- Counters behind the grenade bounce and dropped-weapon impact counts ---------------------------

// The server side of `NetworkGrenade::bounce_count`: a sharp turn of a fast grenade counts one
// bounce, at most one in 30 ticks.
struct BounceCounter {
  glm::vec3 last_velocity{0.0f};
  f32 cooldown = 0.0f;
  u8 count = 0;

  // After each physics step, with the grenade's new velocity.
  void observe(const glm::vec3& velocity);
};

// The server side of `NetworkDroppedWeapon::impact_count`: a fall stopped by the ground or a
// bounce counts one impact, at most one in 29 ticks.
struct ImpactCounter {
  glm::vec3 last_velocity{0.0f};
  f32 cooldown = 0.0f;
  u8 count = 0;

  // Every server tick, with the body's velocity (the kept one when the body is gone).
  void observe(const glm::vec3& velocity);
};

// The client side: one bounce sound whenever a grenade's count changes; a grenade seen for the
// first time takes its count silently.
class BounceHearing {
 public:
  // Whether this snapshot's count of the grenade is a new bounce.
  bool heard(u32 grenade_id, u8 bounce_count);
  void forget(u32 grenade_id) { seen_.erase(grenade_id); }

 private:
  std::map<u32, u8> seen_;
};

}  // namespace varlen::game::protocol
