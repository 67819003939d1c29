#pragma once

// The server's messages about players: hits, deaths, respawns, shots, sounds and the weapons they
// drop and pick up; and the local player put back alive at a spawn.
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "client/net/game/join_flow.hpp"
#include "client/net/game/player_lookup.hpp"
#include "client/state/local/local_view.hpp"
#include "game/player_id.hpp"
#include "game/protocol/server_message.hpp"
#include "game/scalars.hpp"

namespace varlen::game {
struct PlayerState;
struct WeaponInventory;
}  // namespace varlen::game

namespace varlen::client {

struct BotState;
struct ConnectionState;
struct EffectsState;
struct GroundWeapons;
struct LocalInventory;
struct ServerCorrection;
struct MatchNotices;
struct PeerRoster;
struct PlayerController;
struct PlayerTallies;
struct RemoteInterpState;
struct RemoteAnimations;
struct RemoteEvents;
struct RemotePlayers;
struct ScenarioHarness;
struct ScreenFlashes;
struct NetSoundCues;
struct Spectating;

namespace player_messages {

namespace server_msg = game::protocol::server_messages;

// Movement reset, 100 health, alive at `position` facing `yaw`, the best weapon drawn (with only
// the knife, the next inventory draws the best one).
void spawn_reset_local_player(PlayerController& player, LocalInventory& local_inventory, glm::vec3 position, game::f32 yaw);
// A remote player's death: the record marked dead and its ragdoll queued.
void queue_remote_ragdoll(RemoteEvents& events, RemotePlayers& remote, game::PlayerId id, glm::vec3 direction, game::f32 strength);

// `game_tick` (the local simulation's) stamps the combat log and the bots' heard sounds.
void handle_player_hit(PlayerTallies& tallies, MatchNotices& notices, NetSoundCues& sound_cues,
                       EffectsState& effects, PlayerController& player, ScenarioHarness& harness,
                       const match_events::PlayerLookup& players, game::u64 game_tick,
                       const join::ServerWarningGate& warn, const server_msg::PlayerDamaged& m);
// The local player's death gives the pose its death camera starts from, for the view's owner.
[[nodiscard]] std::optional<DeathCameraStart> handle_player_died(
    PeerRoster& roster, RemotePlayers& remote, RemoteEvents& events, MatchNotices& notices, PlayerTallies& tallies,
    PlayerController& player, ScreenFlashes& flashes, ServerCorrection& correction, NetSoundCues& sound_cues,
    ScenarioHarness& harness, const ConnectionState& connection, const std::string& local_name,
    game::u64 game_tick, const join::ServerWarningGate& warn, const server_msg::PlayerDied& m);
void handle_player_respawned(PeerRoster& roster, RemoteInterpState& interp, RemoteAnimations& animations, PlayerController& player,
                             LocalInventory& local_inventory, ServerCorrection& correction,
                             const ConnectionState& connection, const join::ServerWarningGate& warn,
                             const server_msg::PlayerRespawned& m);
// `has_scene`: whether a scene is loaded to show a remote shot in.
void handle_shot_fired(RemoteEvents& events, BotState& bots, const ConnectionState& connection,
                       const ScenarioHarness& harness, game::u64 game_tick, bool has_scene,
                       const server_msg::ShotFired& m);
void handle_player_sound(NetSoundCues& sound_cues, BotState& bots, const RemotePlayers& remote,
                         const Spectating& spectating, const ConnectionState& connection,
                         const ScenarioHarness& harness, game::u64 game_tick,
                         const server_msg::PlayerSound& m);
void handle_weapon_dropped(ScenarioHarness& harness, const server_msg::WeaponDropped& m);
void handle_weapon_picked_up(GroundWeapons& ground, game::WeaponInventory& weapons, NetSoundCues& sound_cues,
                             const Spectating& spectating, const match_events::PlayerLookup& players,
                             const server_msg::WeaponPickedUp& m);
// The pick-up sound of `id`: without position for the local player, else at `position` or the
// player's record.
void emit_pickup_sound(NetSoundCues& sound_cues, const Spectating& spectating,
                       const match_events::PlayerLookup& players, game::PlayerId id,
                       std::optional<glm::vec3> position);

}  // namespace player_messages
}  // namespace varlen::client
