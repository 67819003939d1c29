#pragma once

// The frame update's parts that other modules call or that tests reach one at a time: the
// prediction's reset and reconciliation, the held input of one tick, the weapon timers, the damage
// the step itself causes, and the debug overlay's text.
#include <chrono>
#include <string>

#include "client/app/game_struct.hpp"
#include "client/scenario/test_input.hpp"

namespace torvu {
class Graph;
}

namespace varlen::client {

// Forgets every predicted tick and the server answer waiting for them: the local player was put
// somewhere else by the server (a respawn, a round start, a repaired missed respawn).
void reset_prediction(Game& game);

// Compares the newest server answer with the predicted tick it names and, when they differ,
// moves the player to the server's state and runs the unacknowledged ticks again.
void reconcile_prediction(Game& game, const torvu::Graph* scene);

// The tick's input of an interactive client, from the held input, the latch and the wheel.
game::PlayerInput sample_held_input(Game& game);

// One tick off every carried weapon's cooldowns and reload, completing reload cycles.
void tick_weapon_timers(Game& game);

// The step's own damage, the plant and defuse requests of the tick's `input`, and the landing and
// jump bookkeeping, after the simulation step that dealt `fall_damage` (already taken off the
// health by the shared step).
void apply_step_damage(Game& game, const torvu::Graph& scene, const game::PlayerInput& input,
                       f32 fall_damage);

// The frame's measurements after the per-frame pass: update and frame rates, the "[FPS]" line,
// the ping once a second and the renderer's counters.
void update_frame_timing(Game& game, torvu::PluginContext& context);
// The debug overlay's visibility and the text of the view shown.
void update_debug_overlay(Game& game, torvu::PluginContext& context);

// The text of one debug overlay view, read fresh from the record (`now` for the traffic windows).
std::string debug_overlay_text(Game& game, DebugOverlay view, Instant now);

// What the predicted-tick rule keeps of a state when the server corrects it: the movement and
// view of `from` copied into `into`, its health, life, respawn timer and team left alone.
void copy_movement_state(game::PlayerState& into, const game::PlayerState& from);

// The scenario runner's view of the record: the connection, the sends, the match phase and the
// flags and requests the script's one-time actions set.
class GameScenarioHost final : public ScenarioHost {
 public:
  explicit GameScenarioHost(Game& game) : game_(game) {}
  bool connected() const override;
  void send(const proto::ClientMessage& message) override;
  void send_reliable(const proto::ClientMessage& message) override;
  ScriptPhase phase() const override;
  void set_local_team(game::Team team) override;
  bool is_ready() const override;
  void set_ready(bool ready) override;
  bool is_short_consent() const override;
  void set_short_consent(bool consent) override;
  void set_pending_report(PlayerId target, proto::ReportReason reason) override;
  void set_pending_kick_vote(PlayerId target) override;
  std::optional<PlayerId> lowest_remote_player() const override;

 private:
  Game& game_;
};

}  // namespace varlen::client
