#pragma once

// What one tick of the local player computes, on the records it uses: the held input, the weapon
// timers and the hands' fire, the step's own damage and landing, the predicted-tick history, the
// input frames sent, and the samples a test client records.
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "client/state/connection/server_link.hpp"
#include "client/state/run/scenario_link.hpp"
#include "game/player.hpp"
#include "game/protocol/client_message.hpp"
#include "game/scalars.hpp"
#include "game/weapon/weapon_type.hpp"
#include "torvu-core/function_ref.hpp"

namespace torvu {
class Graph;
}  // namespace torvu

namespace varlen::game {
class CharacterManager;
class WeaponInventory;
namespace log {
class LogGate;
}  // namespace log
}  // namespace varlen::game

namespace varlen::client {

struct AudioState;
struct GameSettings;
struct LocalControls;
struct LocalPrediction;
struct MapScene;
struct RemoteInterpState;
struct RemoteAnimations;
struct RemotePlayers;
struct RemoteSamples;
struct ShotRequests;
struct TickSoundCues;
struct Spectating;

// The tick's input of an interactive client, from the held input, the latch and the wheel; an
// open console holds every key back. `game_tick` is the counter the input trace names the tick by.
game::PlayerInput sample_held_input(LocalControls& controls, const GameSettings& settings, bool console_open,
                                    game::u64 game_tick);

// One tick off every carried weapon's cooldowns and reload, completing reload cycles; the held
// weapon's type when a shell of its reload went in this tick, whose sounds are then due.
std::optional<game::WeaponType> tick_weapon_timers(game::WeaponInventory& weapons);

// What the step's own damage and landing write and read beside the player's state.
struct StepDamage {
  game::PlayerState& state;
  LocalPrediction& prediction;
  TickSoundCues& cues;
  const AudioState& audio;
  const game::WeaponInventory& weapons;
  const LocalControls& controls;
  const MapScene& map;
  ServerLink network;
  ScenarioLink test_player;
  game::log::LogGate& diagnostic_lines;
  const std::function<std::chrono::steady_clock::time_point()>& clock;
  // False in a host's bot, whose "[BOT]" status line tells its position once a second already:
  // the tick's line is not written there.
  bool shown = true;
};
// The wall impact's damage of the step, then the once-a-second line of the tick.
void apply_impact_damage(const StepDamage& step);
// The landing's sound and dip, the step's `fall_damage` (already taken off the health by the
// shared step) told, the kill zone, then the ground and jump bookkeeping.
void apply_landing(const StepDamage& step, const torvu::Graph& scene, game::f32 fall_damage);

// One sample per remote player as this client shows it, kept only while `sampling` (a test client):
// once `characters` exist, only players with a body; all of them, unposed, before.
void sample_remotes(RemoteSamples& samples, const RemotePlayers& remote, const RemoteInterpState& interp,
                    const RemoteAnimations& animations, const game::CharacterManager* characters, bool sampling);
// Measurements a test client reports before its input is produced.
void report_measurements(ScenarioLink runner, const RemoteSamples& samples, const game::PlayerState& state,
                         const game::WeaponInventory& weapons, const LocalPrediction& prediction);

// The fire and right-button locks lifted once their button is up.
void release_fire_locks(LocalControls& controls, const game::PlayerInput& input, game::log::LogGate& lines,
                        std::chrono::steady_clock::time_point now);
// The fire button let go from outside the input (the bomb it held planted, defused or handed
// away); `latch` keeps it off until the button is up again.
void let_go_of_fire(LocalControls& controls, bool latch);
// The look scale of the tick: scripted input turns by a fixed scale; the zoom slows it.
game::f32 look_sensitivity(bool scripted, game::f32 mouse_sensitivity, bool zoomed);
// The hands the tick's buttons fire through `fire` (0 main, 1 off hand), with the held input
// showing this tick's buttons meanwhile; a drop, a use or a reload chord fires nothing.
void fire_weapons(LocalControls& controls, const game::WeaponInventory& weapons, const game::PlayerInput& input,
                  torvu::FunctionRef<void(game::u8 hand)> fire);

// The tick's predicted state kept for the server's answer; a full history reuses its oldest record.
void record_predicted_tick(LocalPrediction& prediction, const game::PlayerState& state, const game::PlayerInput& input,
                           game::f32 sensitivity, bool invert_y, game::f32 weight_mult);
// The tick's input frame in the backup ring, carrying the shots waiting for it.
void push_input_frame(LocalPrediction& prediction, ShotRequests& shots, const game::PlayerState& state,
                      const game::WeaponInventory& weapons, const game::PlayerInput& input,
                      bool offhand_held);
// The backup ring's frames (none for an observer) with the spectator's view, sent in the
// prediction's batch buffer, which comes back to it.
void send_input_frames(ServerLink network, const Spectating& spectating, LocalPrediction& prediction);

}  // namespace varlen::client
