#pragma once

// The bot's stages of the tick over its own records and a read-only view of the match it plays,
// which the caller builds from the game each tick (client/app).
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec3.hpp>

#include "client/bot/bot_context.hpp"
#include "client/state/connection/bot_state.hpp"
#include "client/state/local/grenade_state.hpp"
#include "client/state/local/local_arms.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/shown/effects_state.hpp"
#include "game/player.hpp"
#include "game/player_id.hpp"
#include "game/protocol/records.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"
#include "game/weapon/inventory.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Node;
class Scene;
}  // namespace torvu

namespace varlen::client {

namespace bot {
struct BotBrain;
}  // namespace bot

// What the bot reads of the match: the map's markers and colliders, the local player, the
// replicated match and bomb, the other players, and the hazards in flight.
struct BotWorldView {
  using Spawns = std::vector<std::pair<glm::vec3, game::f32>>;
  using NodeHandle = torvu::Handle<torvu::Node>;

  // The bot's brain; null on a client that is no bot.
  const bot::BotBrain* brain = nullptr;
  bool map_loaded = false;
  const Spawns& spawns_red;
  const Spawns& spawns_blue;
  const std::vector<glm::vec3>& bomb_zone_red_positions;
  const std::vector<glm::vec3>& bomb_zone_blue_positions;
  NodeHandle kill_zone_collider;
  NodeHandle bomb_zone_red_collider;
  NodeHandle bomb_zone_blue_collider;
  game::Team local_team{};
  std::optional<game::PlayerId> my_player_id;
  const game::PlayerState& player;
  const game::WeaponInventory& weapons;
  const MatchStatus& match;
  const game::protocol::BombState& bomb_state;
  std::optional<game::PlayerId> bomb_carrier;
  std::optional<game::Team> bomb_carrier_team;
  const std::optional<std::pair<std::array<game::f32, 3>, glm::quat>>& dropped_bomb_pose;
  const RemotePlayers& remote;
  const std::vector<Grenade>& grenades;
  const std::vector<SmokeCloud>& smoke_clouds;
  const std::vector<FireZone>& fire_zones;
  const std::optional<FlashEffect>& flash_effect;
  game::u64 game_tick = 0;
  const std::function<std::chrono::steady_clock::time_point()>& monotonic_clock;
};

// The local team's players (the bot too), by number.
std::vector<game::PlayerId> team_roster_sorted(const BotWorldView& world);
// The bomb site the local player attacks of `count`, agreed by the team's roster.
game::u32 attack_site_index(const BotWorldView& world, game::usize count);

// The map's grid and flow fields, built once from the scene; a refused build is kept.
void tick_bot_navigation(BotNavigation& nav, const BotWorldView& world, torvu::Scene* scene);
// The goal of the tick and its flow directions; without a brain only the goal is cleared.
void tick_bot_objective(BotState& bots, const BotNavigation& nav, const BotWorldView& world);
// What the bot knows this tick; the sounds past its memory are forgotten here.
bot::BotContext gather_bot_context(BotState& bots, const BotWorldView& world, const torvu::Scene* scene);

}  // namespace varlen::client
