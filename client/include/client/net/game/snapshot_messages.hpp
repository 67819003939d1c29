#pragma once

// The server's snapshots: glass, grenades, the dropped bomb, weapons on the ground, the remote
// players' poses and records, the local player's authoritative state and the repair of missed
// events; and the remote players drawn between snapshots.
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "client/net/game/join_flow.hpp"
#include "client/net/remote_interp.hpp"
#include "client/state/local/local_view.hpp"
#include "game/player_id.hpp"
#include "game/protocol/records.hpp"
#include "game/scalars.hpp"
#include "game/time_units.hpp"

namespace varlen::client {

struct BombTracking;
struct ConnectionState;
struct EffectsState;
struct GrenadeState;
struct GroundWeapons;
struct LocalInventory;
struct ServerCorrection;
struct LocalSenses;
struct MapScene;
struct PeerRoster;
struct PlayerController;
struct PlayerTallies;
struct RemoteInterpState;
struct RemoteAnimations;
struct RemoteEvents;
struct RemotePlayers;
struct ScenarioHarness;
struct NetSoundCues;
struct Spectating;

namespace snapshot_messages {

namespace proto = game::protocol;
using Instant = std::chrono::steady_clock::time_point;

// One snapshot as the server sent it.
struct Snapshot {
  std::vector<proto::NetworkPlayer> players;
  game::Tick tick;
  std::vector<proto::PosFrame> pos_frames;
  std::vector<proto::NetworkGrenade> grenades;
  std::vector<proto::GlassPaneBaseline> glass_panes;
  std::vector<proto::NetworkDroppedWeapon> dropped_weapons;
  // Players whose entry the boundary check left out: present, with their last state.
  std::span<const game::PlayerId> held_players;
  // The whole state a joining client starts from: what it changes was never a message lost.
  bool baseline = false;
};

// A tick out of reach of the last accepted one drops the whole snapshot, unless none was taken for
// long: then it is taken afresh. The gate's clock times the snapshot's arrival. A death of the
// local player the snapshot shows (its message lost) gives the pose its death camera starts from,
// for the view's owner.
[[nodiscard]] std::optional<DeathCameraStart> handle_game_state(
    RemoteInterpState& interp, RemotePlayers& remote, RemoteEvents& events, RemoteAnimations& animations,
    GroundWeapons& ground, GrenadeState& grenade,
    BombTracking& bomb, MapScene& map_scene, ConnectionState& connection, PeerRoster& roster,
    PlayerTallies& tallies, PlayerController& player, LocalInventory& local_inventory, ServerCorrection& correction,
    const Spectating& spectating, EffectsState& effects, NetSoundCues& sound_cues, LocalSenses& senses,
    ScenarioHarness& harness, const std::string& local_name, const join::ServerWarningGate& warn,
    Snapshot snapshot);

// Whether a tick the server stamped lies within reach of the last accepted snapshot (always,
// before the first one); `clock` is read only when the time since that snapshot counts.
bool server_tick_in_reach(const RemoteInterpState& interp, game::u64 tick, const std::function<Instant()>& clock);
// A pose sample into the player's interpolation buffer (refused below the floor tick).
void push_remote_snapshot(RemoteInterpState& interp, game::PlayerId id, const PlayerSnapshot& sample);
// The arrival jitter after a snapshot of `tick` came at `now`.
void update_snapshot_jitter(RemoteInterpState& interp, ConnectionState& connection, game::u64 tick, Instant now);
// The render clock advanced to `now` and every remote player posed at it; the frame update also
// drops the tracks of players who left. Nothing before the first snapshot. `trace` logs each pose.
void advance_remote_interpolation(RemoteInterpState& interp, RemotePlayers& remote, RemoteAnimations& animations,
                                  ConnectionState& connection,
                                  Instant now, bool frame_update, bool trace);

// Once a second, the "[NETDIAG]" lines: the client's (its remotes, jitter and newest server tick)
// and the remote whose animation changed most, whose counts of the window start again. A client
// that draws no characters (a host's bot) writes neither.
void log_netdiag_lines(const RemoteInterpState& interp, RemoteAnimations& animations, const RemotePlayers& remote,
                       const ConnectionState& connection, bool presents_characters);

}  // namespace snapshot_messages
}  // namespace varlen::client
