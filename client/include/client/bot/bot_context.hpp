#pragma once

// What a bot may know on one tick: the tick loop fills it before every `BotBrain::think` and the
// brain only reads it. Directions are horizontal unless stated; the facing is (sin yaw, cos yaw)
// in (x, z); "the target" is the player the brain holds in `target_id`.
#include <array>
#include <map>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "client/bot/nav_field.hpp"
#include "game/player_id.hpp"
#include "game/protocol/records.hpp"
#include "game/team.hpp"

namespace varlen::client::bot {

using game::PlayerId;
using game::Team;
using Vec3 = glm::vec3;

// A heard sound of kind k makes a sighting of source k + 1.
enum class SoundEventKind : u8 { Gunshot, FootstepRun };

struct HeardSound {
  PlayerId player;
  Vec3 position{0.0f};
  f32 age = 0.0f;  // seconds
  SoundEventKind kind = SoundEventKind::Gunshot;
};

using RemotePlayers = std::map<PlayerId, game::protocol::NetworkPlayer>;

// `gun_type` when the item in hand is not a gun.
inline constexpr u8 kNoGun = 12;

inline constexpr usize kProbeCount = 16;

struct BotContext {
  // Distance of horizontal probe ray k at k × 22.5° clockwise from the facing (0 ahead, 4 right,
  // 8 behind, 12 left); none when the ray hits nothing within its length.
  std::array<std::optional<f32>, kProbeCount> wall_probes{};
  // The goal's flow direction at the bot, bent away from fires nearby (unit, horizontal).
  std::optional<Vec3> flow_direction;
  // The way the path toward the enemy side's spawn leaves the bot's position (unit, horizontal).
  std::optional<Vec3> enemy_path_direction;
  // The navigation goal when it is a bomb site.
  std::optional<Vec3> goal_position;
  // The point 1.5 m out along probe k is over the kill zone, near a fire or above a drop:
  // movement never goes that way.
  std::array<bool, kProbeCount> probe_blocked{};
  RemotePlayers remote_players;
  // Line of sight from the bot's eye to each remote player.
  std::map<PlayerId, bool> los_by_player;
  // Recent gunshots and running footsteps.
  std::vector<HeardSound> heard_sounds;
  // The bomb sites the bot's side must reach.
  std::vector<Vec3> bomb_zone_points;
  bool hazard_flee = false;  // standing in or next to a fire
  Vec3 hazard_escape{0.0f};  // away from it
  Vec3 position{0.0f};       // the feet
  f32 yaw = 0.0f;
  f32 pitch = 0.0f;
  f32 health = 100.0f;
  u32 mag_ammo = 0;
  u32 magazine_size = 0;
  u32 reserve_ammo = 0;
  u32 money = 0;
  f32 flash_intensity = 0.0f;
  Vec3 bomb_position{0.0f};  // planted
  f32 bomb_timer = 0.0f;     // seconds left on the planted bomb
  Vec3 dropped_bomb_position{0.0f};
  f32 phase_timer = 0.0f;   // seconds left in the game phase
  i32 alive_teammates = 0;  // the bot included
  i32 alive_enemies = 0;
  bool buy_allowed = false;  // Warmup or BuyPhase
  bool is_warmup = false;
  bool is_alive = true;
  bool is_grounded = true;
  bool target_visible = false;
  bool is_reloading = false;
  bool is_switching = false;
  bool has_primary = false;
  bool has_big_pistol = false;
  bool has_flashbang = false;
  bool has_smoke = false;
  bool has_molotov = false;
  bool has_he = false;
  bool has_bomb = false;
  bool in_bomb_zone = false;
  bool bomb_planted = false;
  bool bomb_dropped = false;
  bool round_live = false;  // Playing
  bool overtime = false;
  bool sides_swapped = false;
  // The planter's team once the bomb is planted, else the carrier's.
  bool on_bomb_team = false;
  Team own_team = Team::Spectator;
  // How to leave the current navigation node.
  std::optional<FlowAction> flow_action;
  std::optional<Team> planted_by_team;
  std::optional<Team> bomb_carrier_team;
  u8 gun_type = kNoGun;  // WeaponType number 1 (Pistol) to 6 (Sniper) when in hand, else 12
  u8 slot_key = 3;       // key of the slot in hand (see bot_brain.hpp)
};

}  // namespace varlen::client::bot
