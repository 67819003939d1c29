#pragma once

// The other players' characters as drawn each frame (animation, outlines, ragdolls, debug views),
// their nameplates, and their shots dressed with flashes, shells, tracers and sounds; all from the
// received records of `RemotePlayers` and the interpolation's drawn positions, into the drawn
// records (`RemoteFigures`, `RemoteAnimations`) and from the events' queue (`RemoteEvents`).
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "client/state/local/local_arms.hpp"
#include "client/state/queues/fx_sound_cues.hpp"
#include "client/state/queues/remote_events.hpp"
#include "client/state/received/bomb_tracking.hpp"
#include "client/state/received/remote_interp_state.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/run/scenario_link.hpp"
#include "client/state/shown/effects_state.hpp"
#include "client/state/shown/label_fonts.hpp"
#include "client/state/shown/remote_animations.hpp"
#include "client/state/shown/remote_figures.hpp"
#include "client/state/shown/sound_link.hpp"
#include "game/log_gate.hpp"
#include "game/player_id.hpp"
#include "game/scalars.hpp"
#include "game/team.hpp"

namespace torvu {
class Node;
class ResourceManager;
class Scene;
}  // namespace torvu

namespace varlen::game {
class CharacterManager;
}  // namespace varlen::game

namespace varlen::client {

struct GameSettings;

// What the remote-character pass reads and writes beside the drawn records.
struct RemoteCharacterFrame {
  const RemotePlayers& remote;
  // The characters posed and drawn; none before the plugin made them.
  game::CharacterManager* characters = nullptr;
  // The drawn positions and the newest server tick.
  const RemoteInterpState& interp;
  SoundLink sounds;
  // The ragdolls' impacts are asked for here.
  FxSoundCues& cues;
  // Who plants, defuses and carries the bomb.
  const BombTracking& bomb;
  const GameSettings& settings;
  game::Team local_team = game::Team::Spectator;
  // False on a host's bot, which animates and draws nothing.
  bool presents_characters = true;
  bool debug_cylinders = false;
  bool debug_pose_gizmo = false;
  // May be null.
  ScenarioLink test_player;
  game::log::LogGate& diagnostic_lines;
  std::function<std::chrono::steady_clock::time_point()> clock;
};

// The characters of the living remote players updated (the dead ones handed over to ragdolls),
// the ragdolls played out and the characters of departed players gone; blended where drawn.
void update_remote_characters(RemoteFigures& figures, RemoteAnimations& animations, RemoteEvents& events,
                              const RemoteCharacterFrame& frame, torvu::Scene& scene, game::f32 dt);

// What the nameplates read beside the drawn records.
struct NameplateFrame {
  const RemotePlayers& remote;
  const RemoteInterpState& interp;
  bool comp = false;
  game::Team local_team = game::Team::Spectator;
  std::optional<game::PlayerId> me;
  // The player followed by the spectator camera, whose plate is not drawn.
  std::optional<game::PlayerId> followed;
  torvu::Handle<torvu::Node> camera;
  // The server lists the players and their teams: the line of each plate made passes this gate.
  game::log::LogGate& lines;
  game::log::GateClock::time_point now;
};
// A plate over each living remote player that the viewer may identify, baked once per name and
// colour; the font is read on the first frame with another player.
void update_nameplates(RemoteFigures& figures, LabelFonts& fonts, const NameplateFrame& frame, torvu::Scene& scene);

// What dressing the other players' shots reads and writes beside the queue and the drawn record.
struct RemoteShotFrame {
  // The shooters' characters, whose muzzles the flashes start at; none before the plugin made them.
  game::CharacterManager* characters = nullptr;
  EffectsState& effects;
  // The shots' sounds are asked for here.
  FxSoundCues& cues;
  // The viewed player's first-person models, whose muzzle a watched shooter's shot leaves from.
  const LocalArms& arms;
  // The player followed by the spectator camera.
  std::optional<game::PlayerId> followed;
  const std::unordered_map<torvu::Handle<torvu::Node>, game::SurfaceMaterial>& surfaces;
  torvu::Handle<torvu::Node> invisible_collider;
  ScenarioLink test_player;
  bool screenshot_shots = false;
  std::function<std::chrono::steady_clock::time_point()> clock;
  // Passes a warning about a server's unknown weapon id, with the count held back.
  std::function<bool(game::u32& held)> pass_unknown_weapon_warning;
  // The gate of the lines the server's shots cause (their fly-bys).
  game::log::LogGate& server_lines;
};
// Each shot the events queued: muzzle flash, shell, flyby and distant report, tracers and the
// impacts of each ray; the queue is emptied. Returns the kicks of the followed player's shots for
// the first-person hands, which their owner applies.
std::vector<ShotInHand> dress_remote_shots(RemoteEvents& events, RemoteFigures& figures, const RemoteShotFrame& frame,
                                           torvu::Scene& scene, const torvu::ResourceManager& resources);

}  // namespace varlen::client
