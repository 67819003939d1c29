#pragma once

// The server's messages about players: hits, deaths, respawns, shots, sounds and the weapons they
// drop and pick up; and the local player put back alive at a spawn.
#include <functional>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "client/net/game/join_flow.hpp"
#include "client/net/game/player_lookup.hpp"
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
struct LocalArms;
struct LocalView;
struct MatchNotices;
struct PeerRoster;
struct PlayerTallies;
struct RemoteInterpState;
struct RemotePlayers;
struct ScenarioHarness;
struct SoundCues;
struct Spectating;

namespace player_messages {

namespace server_msg = game::protocol::server_messages;

// The local player as a spawn resets it.
struct LocalPlayer {
  game::PlayerState& state;
  game::WeaponInventory& weapons;
  // Set by a spawn with only the knife: the next inventory draws the best weapon.
  bool& respawn_redraw_pending;
};

// What the player messages write and read, built by the caller.
struct PlayerMessageView {
  PlayerTallies& tallies;
  MatchNotices& notices;
  PeerRoster& roster;
  RemotePlayers& remote;
  RemoteInterpState& interp;
  SoundCues& sound_cues;
  EffectsState& effects;
  BotState& bots;
  LocalView& local_view;
  LocalArms& arms;
  Spectating& spectating;
  GroundWeapons& ground;
  ScenarioHarness& harness;
  const ConnectionState& connection;
  LocalPlayer local;
  const std::string& local_name;
  // The local simulation's tick, the time of the combat log and of the bots' heard sounds.
  game::u64 game_tick = 0;
  // Whether a scene is loaded to show a remote shot in.
  bool has_scene = false;
  // The frames predicted before a respawn forgotten.
  std::function<void()> reset_prediction;
  // The connection's gate of the lines these messages cause.
  join::ServerWarningGate warn;
};

// Movement reset, 100 health, alive at `position` facing `yaw`, the best weapon drawn.
void spawn_reset_local_player(const LocalPlayer& local, glm::vec3 position, game::f32 yaw);
// A remote player's death: the record marked dead and its ragdoll queued.
void queue_remote_ragdoll(RemotePlayers& remote, game::PlayerId id, glm::vec3 direction, game::f32 strength);

void handle_player_hit(const PlayerMessageView& view, const server_msg::PlayerDamaged& m);
void handle_player_died(const PlayerMessageView& view, const server_msg::PlayerDied& m);
void handle_player_respawned(const PlayerMessageView& view, const server_msg::PlayerRespawned& m);
void handle_shot_fired(const PlayerMessageView& view, const server_msg::ShotFired& m);
void handle_player_sound(const PlayerMessageView& view, const server_msg::PlayerSound& m);
void handle_weapon_dropped(ScenarioHarness& harness, const server_msg::WeaponDropped& m);
void handle_weapon_picked_up(const PlayerMessageView& view, const server_msg::WeaponPickedUp& m);
// The pick-up sound of `id`: without position for the local player, else at `position` or the
// player's record.
void emit_pickup_sound(const PlayerMessageView& view, game::PlayerId id, std::optional<glm::vec3> position);

}  // namespace player_messages
}  // namespace varlen::client
