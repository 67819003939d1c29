#pragma once

// The per-frame mix pass over everything that is not a one-shot: the room's reverb, tinnitus and
// wind on the buses, the ambience, the two loops, the volume settings, the mute and the
// once-a-second mixer report. Voice, the speakers panel and the light probes run between its two
// halves (`Game::update_reverb_and_audio_bus`).
#include "client/config/settings.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/audio_state.hpp"
#include "game/player.hpp"
#include "torvu-core/pool/handle.hpp"

namespace torvu {
class Graph;
class Node;
class ResourceManager;
}  // namespace torvu

namespace varlen::client {

struct ConnectionState;
struct LocalSenses;
struct MapScene;
struct RemotePlayers;
struct Spectating;

// The first half, once per frame while the game scene exists, before the sound-effects pass: the
// room at the listener on the reverb, seen along the `camera`'s axes (it must be live), then the
// viewed player's tinnitus and wind on the buses (the local player, the followed one, or nobody in
// free roam). `dt` is the frame time in seconds.
void mix_room_tinnitus_and_wind(AudioState& audio, const MapScene& map_scene, const Spectating& spectating,
                                const LocalSenses& senses, const ConnectionState& connection,
                                const game::PlayerState& local_player, const RemotePlayers& remote,
                                torvu::Handle<torvu::Node> camera, torvu::Graph& graph, game::f32 dt);
// The second half: the ambience at the listener, the ring and wind loops, the volume settings
// and the mute (`no_sound`), and the mixer report once a second. A scenario's runner (`observer`,
// may be null) records the loudest ring, limiter and ambience seen.
void mix_ambience_loops_and_volumes(AudioState& audio, const GameSettings& settings, bool no_sound,
                                    ScenarioLink observer, torvu::Graph& graph,
                                    const torvu::ResourceManager& resources, game::f32 dt);

// The live sources the mixer report allows: above the warning a leak is suspected; above the
// cap the report logs an error with the per-bus counts, and no loop is built while it holds.
inline constexpr game::usize kSourceWarnCap = 128;
inline constexpr game::usize kSourceCap = 256;
// Whether `graph`'s sound context holds more live sources than the cap allows (no loop may be
// built then).
bool sound_sources_over_cap(const torvu::Graph& graph);

// The category volumes and the master volume from the settings, each at least 0 (and at most
// 1e6, which keeps the mix finite); a non-finite value takes the field's default. The master
// scales the signal before the primary limiter.
inline constexpr game::f32 kLimiterDrivePerMaster = 1.5f;
struct MixVolumes {
  game::f32 master = 0.5f;
  game::f32 combat = 1.0f;
  game::f32 explosion = 1.0f;
  game::f32 ambience = 1.0f;
  game::f32 movement = 1.0f;
  game::f32 ui = 1.0f;
  game::f32 tinnitus = 1.0f;
  game::f32 reverb = 1.0f;
  friend bool operator==(const MixVolumes&, const MixVolumes&) = default;
};
MixVolumes mix_volumes(const GameSettings& settings);

}  // namespace varlen::client
