// One tick of the local player in its order (bots, input, the scripted requests, the step, the
// weapons, the prediction and the input frames), the `Game` forms of the tick's rules, and the
// scenario runner's view of the record.
#include <algorithm>

#include "client/app/game_struct.hpp"
#include "client/app/game_tick_stages.hpp"
#include "client/net/network_client.hpp"
#include "client/scenario/test_input.hpp"
#include "client/tick/game/bomb_site_actions.hpp"
#include "client/tick/game/frame_update.hpp"
#include "client/tick/game/input_events.hpp"
#include "client/tick/game/local_tick.hpp"
#include "client/tick/game/tick_stages.hpp"
#include "client/tick/tick_clock.hpp"
#include "game/log.hpp"
#include "game/protocol/enums.hpp"
#include "game/simulate.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace game_tick_order_cpp {

constexpr std::string_view kLoopTarget = "client::game_tick_loop";

// Rebuilt for each tick by apply_step_damage. The `get()` pointers are null when there is no
// connection or no scenario player, so whatever takes this view has to allow for both.
StepDamage step_damage(Game& game) {
  return {.state = game.player.state,
          .prediction = game.prediction,
          .cues = game.tick_sounds,
          .audio = game.audio,
          .weapons = game.player.weapons,
          .controls = game.controls,
          .map = game.map_scene,
          .network = game.network.get(),
          .test_player = game.harness.test_player.get(),
          .diagnostic_lines = game.diagnostic_lines,
          .clock = game.run_services.monotonic_clock,
          .shown = game.presents_characters};
}

// Without a scenario player the held keys are sampled; otherwise the bot or the script decides.
// The second path also stores its result in `controls.input`, which the debug overlay reads, so
// the overlay shows what the runner pressed.
game::PlayerInput produce_input(Game& game, const torvu::Scene* scene) {
  if (!game.harness.test_player) return sample_held_input(game);
  TestInputPlayer& runner = *game.harness.test_player;
  // Several ticks may run in one frame update: those after the script's end must not move what
  // the end-of-run checks read (final speed, ground, crouch).
  if (runner.measures_this_tick())
    report_measurements(&runner, game.remote_samples, game.player.state, game.player.weapons, game.prediction);
  game::PlayerInput input;
  GameScenarioHost host(game);
  // tick_bot_input is given the game and not the runner's host, so the runner is told of the tick
  // separately through count_bot_tick. scripted_input gets the host and can send messages or leave
  // a report or a kick vote through it.
  if (runner.bot_brain) {
    input = tick_bot_input(game, scene);
    runner.count_bot_tick(host);
  } else {
    input = runner.scripted_input(host);
  }
  game.controls.input = input;
  return input;
}

}  // namespace game_tick_order_cpp

game::PlayerInput sample_held_input(Game& game) {
  return sample_held_input(game.controls, game.settings, game.console.console_open, game.prediction.game_tick);
}

// The inner call picks the overload on the weapons record, which hands back a weapon type when a
// reload sequence has to be queued; that queue belongs to `Game`, out of the overload's reach.
void tick_weapon_timers(Game& game) {
  if (const std::optional<WeaponType> reloading = tick_weapon_timers(game.player.weapons))
    game.queue_reload_sequence(*reloading, 0, std::nullopt);
}

// Needs a scene, so the tick skips it while there is none. Impact and landing share one view, and
// the bomb-site requests run between them on the same tick's input.
void apply_step_damage(Game& game, const torvu::Graph& scene, const game::PlayerInput& input, f32 fall_damage) {
  const StepDamage step = game_tick_order_cpp::step_damage(game);
  apply_impact_damage(step);
  tick_bomb_site_requests(game.bomb_acts, game.bomb, game.player, game.roster, game.match, game.map_scene, game.network.get(),
                          scene, input);
  apply_landing(step, scene, fall_damage);
}

// Each call moves last_physics_time on by exactly one kTickDuration, not to the present time, so a
// remainder shorter than a tick is carried over: with 2.5 durations due, two calls leave half a
// duration for a later frame.
void Game::run_single_physics_tick(torvu::PluginContext& context) {
  using namespace game_tick_order_cpp;
  if (!prediction.last_physics_time) std::abort();
  game::PlayerState& s = player.state;
  // Taken before anything moves the player, so that the record holds the pose the tick began with
  // beside the one it ends with.
  prediction.prev_player_position = s.position.vec();
  prediction.prev_yaw = s.yaw;
  prediction.prev_pitch = s.pitch;
  if ((match.game_phase == GamePhase::Playing || match.game_phase == GamePhase::RoundEnd) &&
      !config.test_scenario)
    controls.buy_menu_open = false;
  // Raised before the input is produced, so a tick entered at 41 samples its input and is recorded
  // as 42. Overflow stops the program, since a wrapped number would repeat those of earlier ticks.
  if (__builtin_add_overflow(prediction.game_tick, 1, &prediction.game_tick)) std::abort();
  if (controls.fire_suppress_frames > 0) --controls.fire_suppress_frames;
  sample_remotes(remote_samples, remote, interp, remote_anims, character_manager.get(),
                 static_cast<bool>(harness.test_player));
  torvu::Scene* scene_ref = scene.is_none() ? nullptr : &context.scenes.pool.borrow_mut(scene);
  tick_bot_navigation(*this, scene_ref);
  tick_bot_objective(*this);

  game::PlayerInput in = produce_input(*this, scene_ref);
  // The exchange empties the slot before sending, so a request goes out once. It comes after
  // produce_input, which lets a report set by the script in this tick leave in the same tick.
  if (auto report = std::exchange(harness.pending_scripted_report, std::nullopt)) {
    send_player_report(report->first, report->second);
    VLOG_INFO(kLoopTarget, "[TEST] Reported {} for {}", report->first.value,
              proto::report_reason_name(report->second));
  }
  if (auto target = std::exchange(harness.pending_scripted_kick_vote, std::nullopt)) {
    toggle_kick_vote(*target);
    VLOG_INFO(kLoopTarget, "[TEST] Vote-kicked {}", target->value);
  }

  // Spectators keep these keys because tick_spectator_controls reads `in` further down. The use
  // and drop keys are left alone for everyone.
  if (match.game_phase == GamePhase::BuyPhase && spectating.spectator_mode == SpectatorMode::None)
    in.forward = in.backward = in.left = in.right = in.jump = in.crouch = in.walk = in.fire = false;
  tick_bomb_handling_lock(player, bomb, roster, match, map_scene,
                          scene_ref != nullptr ? &scene_ref->graph : nullptr, in);
  release_fire_locks(controls, in, diagnostic_lines, run_services.monotonic_clock());
  prediction.pre_collision_velocity = s.velocity.vec();
  // Two keys are copied back and not the whole input: a full copy would store the movement keys
  // cleared for the buy phase as if they had been let go.
  controls.input.use_key = in.use_key;
  controls.input.drop_key = in.drop_key;
  // Both take `in` by mutable reference, so they must come before the simulation and the recording
  // for their changes to count in this tick.
  tick_key_edges(*this, in);
  tick_grenades(*this, in);

  const f32 sensitivity =
      look_sensitivity(config.test_scenario.has_value(), settings.mouse_sensitivity, local_view.is_zoomed);
  const f32 weight_mult = player.weapons.weight_speed_multiplier();
  f32 fall_damage = 0.0f;
  if (scene_ref == nullptr)
    game::simulate_movement_tick_with_all_options(s, in, settings.invert_y, sensitivity, weight_mult);
  else
    fall_damage = game::execute_player_simulation_tick(s, in, scene_ref->graph, settings.invert_y,
                                                       std::nullopt, sensitivity, weight_mult);

  fire_weapons(controls, player.weapons, in, [&](u8 hand) { attempt_weapon_fire(scene_ref, hand); });
  tick_spectator_controls(*this, in, sensitivity);
  // The sensitivity, inversion and weight recorded are the very values the step used; a replay
  // with others would end at a different place or angle.
  record_predicted_tick(prediction, s, in, sensitivity, settings.invert_y, weight_mult);

  tick_weapon_timers(*this);
  if (scene_ref != nullptr) apply_step_damage(*this, scene_ref->graph, in, fall_damage);

  // Built after the damage and the timers, so the frame reflects the state the tick ends with, and
  // before the send, so the new frame can be among those sent.
  push_input_frame(prediction, shot_requests, s, player.weapons, in, controls.offhand_modifier_held);
  send_input_frames(network.get(), spectating, prediction);

  *prediction.last_physics_time += kTickDuration;
}

// ---- The scenario runner's host ----

bool GameScenarioHost::connected() const { return game_.network != nullptr; }
// With no connection the message is dropped, not kept for later; a script that depends on it has
// to ask connected() first.
void GameScenarioHost::send(const proto::ClientMessage& message) {
  if (game_.network) game_.network->send(message);
}
void GameScenarioHost::send_reliable(const proto::ClientMessage& message) {
  if (game_.network) game_.network->send_reliable(message);
}
ScriptPhase GameScenarioHost::phase() const {
  switch (game_.match.game_phase) {
    case GamePhase::Warmup:
      return ScriptPhase::Warmup;
    case GamePhase::BuyPhase:
      return ScriptPhase::BuyPhase;
    case GamePhase::Playing:
      return ScriptPhase::Playing;
    default:
      return ScriptPhase::Other;
  }
}
void GameScenarioHost::set_local_team(game::Team team) { choose_local_team(game_.roster, team); }
bool GameScenarioHost::is_ready() const { return game_.roster.is_ready; }
void GameScenarioHost::set_ready(bool ready) { choose_ready(game_.roster, ready); }
bool GameScenarioHost::is_short_consent() const { return game_.roster.is_short_consent; }
void GameScenarioHost::set_short_consent(bool consent) { choose_short_consent(game_.roster, consent); }
void GameScenarioHost::set_pending_report(PlayerId target, proto::ReportReason reason) {
  game_.harness.pending_scripted_report = std::pair{target, reason};
}
void GameScenarioHost::set_pending_kick_vote(PlayerId target) { game_.harness.pending_scripted_kick_vote = target; }
bool GameScenarioHost::remote_player_alive() const {
  return std::ranges::any_of(game_.remote.remote_players, [](const auto& entry) { return entry.second.is_alive; });
}
// The scan does not rely on the map's order: ids 7, 3 and 9 give 3. Dead players count too, and an
// empty map gives nullopt.
std::optional<PlayerId> GameScenarioHost::lowest_remote_player() const {
  std::optional<PlayerId> lowest;
  for (const auto& [id, remote] : game_.remote.remote_players)
    if (!lowest || id.value < lowest->value) lowest = id;
  return lowest;
}

}  // namespace varlen::client
