#pragma once

// The bot's stages of the tick over its own records, reading the records of the match it plays.
#include <chrono>
#include <functional>
#include <vector>

#include "client/bot/bot_context.hpp"
#include "client/state/connection/bot_state.hpp"
#include "client/state/match/match_status.hpp"
#include "client/state/received/remote_players.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"
#include "game/weapon/inventory.hpp"

namespace torvu {
class Scene;
}  // namespace torvu

namespace varlen::client {

namespace bot {
struct BotBrain;
}  // namespace bot

struct BombTracking;
struct ConnectionState;
struct EffectsState;
struct GrenadeState;
struct MapScene;
struct PeerRoster;
struct PlayerController;
struct ScreenFlashes;

// The local team's players (the bot too), by number.
std::vector<game::PlayerId> team_roster_sorted(const RemotePlayers& remote, const PeerRoster& peers,
                                               const ConnectionState& connection);
// The bomb site the local player attacks of `count`, agreed by the team's roster.
game::u32 attack_site_index(const RemotePlayers& remote, const PeerRoster& peers,
                            const ConnectionState& connection, const MatchStatus& match,
                            const BombTracking& bomb, const game::WeaponInventory& weapons,
                            const MapScene& map_scene, game::usize count);

// The map's grid and flow fields, built once from the scene for a bot (`brain`, null on a client
// that is no bot); a refused build is kept. `clock` times the build.
void tick_bot_navigation(BotNavigation& nav, const MapScene& map_scene, const bot::BotBrain* brain,
                         const std::function<std::chrono::steady_clock::time_point()>& clock,
                         torvu::Scene* scene);
// The goal of the tick and its flow directions; without a brain only the goal is cleared.
void tick_bot_objective(BotState& bots, const BotNavigation& nav, const bot::BotBrain* brain,
                        const MapScene& map_scene, const PeerRoster& peers, const ConnectionState& connection,
                        const RemotePlayers& remote, const MatchStatus& match, const BombTracking& bomb,
                        const PlayerController& player, const EffectsState& effects);
// What the bot knows this tick: the local player, the match and bomb, the other players and the
// hazards in flight; `game_tick` ages its sounds, and those past its memory are forgotten here.
bot::BotContext gather_bot_context(BotState& bots, const bot::BotBrain* brain, const MapScene& map_scene,
                                   const PeerRoster& peers, const RemotePlayers& remote,
                                   const MatchStatus& match, const BombTracking& bomb,
                                   const PlayerController& player, const ScreenFlashes& flashes,
                                   const EffectsState& effects, const GrenadeState& grenade,
                                   game::u64 game_tick, const torvu::Scene* scene);

}  // namespace varlen::client
