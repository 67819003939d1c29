/*
 * Advances the local player by one fixed tick and sends the result to the server.
 * run_single_physics_tick obtains the input from held keys, a script or a bot, applies the phase
 * and bomb restrictions, runs key actions and grenades, moves the player, fires, records the
 * prediction and then handles timers and damage. The restricted input is what movement, history
 * and network frame all share, so a step that edits it must come before them. GameScenarioHost at
 * the end gives scripts narrow access to the game, partly through pending requests that the tick
 * picks up.
 */
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "client/app/game_tick_stages.hpp"
#include "client/net/network_client.hpp"
#include "client/scenario/test_input.hpp"
#include "client/tick/game/game_input.hpp"
#include "client/tick/game/game_tick.hpp"
#include "client/tick/tick_clock.hpp"
#include "game/character/character_manager.hpp"
#include "game/data_root.hpp"
#include "game/health.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/protocol/enums.hpp"
#include "game/scene_util.hpp"
#include "game/simulate.hpp"
#include "game/weapon/weapon_type.hpp"
#include "torvu-impl/engine/plugin.hpp"
#include "torvu-impl/engine/plugin_context.hpp"
#include "torvu-impl/engine/scene_container.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene.hpp"

namespace varlen::client {

namespace game_tick_loop_cpp {

constexpr std::string_view kLoopTarget = "client::game_tick_loop";
// 0.022 degrees per mouse count, in radians; scripted input turns by a fixed 0.002.
constexpr f32 kRadiansPerCount = 0.00038397245f;
constexpr f32 kScriptedSensitivity = 0.002f;
// Multiplies the turn rate while zoomed, for scripted input as well.
constexpr f32 kZoomSensitivity = 0.3f;
// Downward speed above which a landing is heard and dips the view; kLandSoundGap is the least time
// between two such sounds.
constexpr f32 kLandSoundSpeed = 2.5f;
constexpr f32 kLandSoundGap = 0.15f;
// The ray starts 1.9 above the player's position and runs 2.1 down, so it reaches 0.2 below it and
// still meets a zone lying just under the feet.
constexpr f32 kKillZoneRayRise = 1.9f;
constexpr f32 kKillZoneRayLength = 2.1f;
// Affects logging alone; damage has its own threshold in game::kWallImpactSpeed.
constexpr f32 kWallImpactLogSpeed = 1.0f;

// A line of the tick's own log, formatted on the stack: a tick allocates nothing for its lines.
template <class... Args>
void log_tick_info(fmt::format_string<Args...> format, Args&&... args) {
  // Checked before formatting, so a disabled level costs no formatting work.
  if (!game::log::enabled(game::log::Level::Info, kLoopTarget)) return;
  fmt::memory_buffer line;
  fmt::format_to(std::back_inserter(line), format, std::forward<Args>(args)...);
  game::log::write(game::log::Level::Info, kLoopTarget, std::string_view(line.data(), line.size()));
}

// The weapon in hand; the knife while an inventory from the server still waits for its slot to
// be chosen again.
const game::Weapon& held_weapon(const game::WeaponInventory& w) {
  // The result refers into the inventory, so it must not be kept across a change to it.
  return w.can_select(w.current_slot) ? w.current_weapon() : w.knife;
}

void send_unreliable(Game& game, proto::ClientMessage message) {
  if (game.network) game.network->send(message);
}

// Measurements a test client reports before its input is produced.
void report_measurements(Game& game) {
  // Needs a test player, which produce_input checks first.
  TestInputPlayer& runner = *game.harness.test_player;
  const game::PlayerState& s = game.player.state;
  const glm::vec3 v = s.velocity.vec();
  // Horizontal speed only: x 3 and z 4 give 5, whatever the vertical speed.
  runner.record_event(SpeedSample{std::sqrt(v.x * v.x + v.z * v.z)});
  runner.record_event(PositionSample{s.position.vec()});
  for (const RemoteSample& sample : game.remote.scratch_remote_samples) {
    const auto& [id, p, state, time, body_yaw, aim_pitch, aim_yaw, crouching] = sample;
    runner.record_event(
        PoseObserved{id, glm::vec3(p[0], p[1], p[2]), state, time, body_yaw, aim_pitch, aim_yaw, crouching});
  }
  runner.record_event(ReconcileSnapCount{game.prediction.reconcile_snap_count});
  runner.record_event(ReconcileCorrection{game.prediction.reconcile_max_correction_m});
  runner.is_crouching = s.is_crouching;
  const u32 ammo = held_weapon(game.player.weapons).ammo;
  runner.has_ammo = ammo > 0;
  runner.is_grounded = s.is_grounded;
  runner.current_ammo = ammo;
  // The first measurement fixes the starting ammo; later ones update only the current count.
  if (!runner.ammo_initialized) {
    runner.starting_ammo = ammo;
    runner.ammo_initialized = true;
  }
}

// One sample per remote player as this client shows it: the rendered position and its instant
// where the interpolation has one, the character's aim, facing and stance where it is drawn.
void sample_remotes(Game& game) {
  constexpr f32 kDegreesPerRadian = 57.29578f;
  // Cleared before the early return, so no samples of an earlier tick remain. The vector keeps its
  // storage for the next fill.
  game.remote.scratch_remote_samples.clear();
  if (!game.harness.test_player) return;
  for (const auto& [id, remote] : game.remote.remote_players) {
    // The fallback when interpolation has rendered nothing yet: the stored position, with no time
    // attached.
    Point3 position{remote.position.x, remote.position.y, remote.position.z};
    std::optional<Instant> time;
    if (const auto track = game.interp.interp_tracks.find(id);
        track != game.interp.interp_tracks.end() && track->second.rendered) {
      const auto& [at, p] = *track->second.rendered;
      time = at;
      position = Point3{p.x, p.y, p.z};
    }
    const auto anim = game.interp.remote_anim_states.find(id);
    const game::AnimationState state =
        anim != game.interp.remote_anim_states.end() ? anim->second.last_state : game::AnimationState::Idle;
    f32 body_yaw = 0.0f, aim_pitch = 0.0f, aim_yaw = 0.0f;
    bool crouching = false;
    if (game.remote.character_manager)
      if (const game::CharacterInstance* character = game.remote.character_manager->find(id)) {
        // Pitch is passed on as it is; the two yaws are converted from radians to degrees. Without
        // a character all of them stay zero and the stance upright.
        aim_pitch = character->aim_pitch;
        aim_yaw = character->aim_yaw * kDegreesPerRadian;
        body_yaw = character->body_yaw * kDegreesPerRadian;
        crouching = character->is_crouching;
      }
    game.remote.scratch_remote_samples.emplace_back(id, position, state, time, body_yaw, aim_pitch, aim_yaw, crouching);
  }
}

game::PlayerInput produce_input(Game& game, const torvu::Scene* scene) {
  if (!game.harness.test_player) return sample_held_input(game);
  // Several ticks may run in one frame update: those after the script's end must not move what
  // the end-of-run checks read (final speed, ground, crouch).
  if (game.harness.test_player->measures_this_tick()) report_measurements(game);
  game::PlayerInput input;
  GameScenarioHost host(game);
  if (game.harness.test_player->bot_brain) {
    input = tick_bot_input(game, scene);
    game.harness.test_player->count_bot_tick(host);
  } else {
    input = game.harness.test_player->scripted_input(host);
  }
  // Bot and script input also replaces the held input, because later steps such as
  // tick_offhand_cook read game.controls.input rather than the tick's copy.
  game.controls.input = input;
  return input;
}

void fire_weapons(Game& game, const game::PlayerInput& in, const torvu::Scene* scene) {
  // During a drop, use or reload chord the clicks belong to the chord, so no shot is tried.
  if (in.drop_key || in.use_key || game.controls.reload_chord) return;
  if (!in.fire && !in.secondary_fire) return;
  // attempt_weapon_fire is handed no buttons, so the tick's own are placed in game.controls.input
  // for the calls and the held ones put back afterwards. The two can differ, for instance when the
  // buy phase has cleared fire.
  const bool kept_fire = std::exchange(game.controls.input.fire, in.fire);
  const bool kept_secondary = std::exchange(game.controls.input.secondary_fire, in.secondary_fire);
  const game::WeaponInventory& weapons = game.player.weapons;
  // With the off hand raised, fire shoots hand 1 and secondary hand 0; both together shoot 0 and
  // then 1. Otherwise either button makes a single attempt with hand 0.
  if (weapons.offhand && weapons.offhand_held) {
    if (in.secondary_fire) {
      game.attempt_weapon_fire(scene, 0);
      if (in.fire) game.attempt_weapon_fire(scene, 1);
    } else {
      game.attempt_weapon_fire(scene, 1);
    }
  } else {
    game.attempt_weapon_fire(scene, 0);
  }
  game.controls.input.fire = kept_fire;
  game.controls.input.secondary_fire = kept_secondary;
}

std::optional<proto::SpectatorView> spectator_view(const Game& game) {
  switch (game.spectating.spectator_mode) {
    case SpectatorMode::FreeRoam:
      return proto::SpectatorView{proto::SpectatorView::FreeRoam{game.spectating.free_cam_position}};
    case SpectatorMode::FollowPlayer:
      // Following with no player chosen sends no view.
      if (game.spectating.spectated_player_id)
        return proto::SpectatorView{proto::SpectatorView::FollowPlayer{*game.spectating.spectated_player_id}};
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

void send_input_frames(Game& game) {
  if (!game.network) return;
  proto::ClientMessage::InputFrames batch;
  batch.spectator_view = spectator_view(game);
  // An observer sends its view but no input frames.
  if (!game.spectating.observer) {
    // Takes over last tick's vector for its capacity; the clear makes the moved-in contents
    // irrelevant.
    batch.frames = std::move(game.scratch_input_batch);
    batch.frames.clear();
    // The whole ring goes out each tick, so a frame is repeated in later messages and one lost
    // message need not lose its input.
    for (const proto::InputFrame& frame : game.prediction.input_backup_ring) batch.frames.push_back(frame);
  }
  proto::ClientMessage message{std::move(batch)};
  game.network->send(message);
  // The buffer comes back for the next tick.
  if (auto* sent = std::get_if<proto::ClientMessage::InputFrames>(&message.value); sent != nullptr) {
    game.scratch_input_batch = std::move(sent->frames);
    game.scratch_input_batch.clear();
  }
}

}  // namespace game_tick_loop_cpp

game::PlayerInput sample_held_input(Game& game) {
  // An open console blanks the held keys and the mouse motion, but latched presses and wheel
  // pulses below still get through.
  game::PlayerInput in = game.console.console_open ? game::PlayerInput{} : game.controls.input;
  PlayerInputPressLatch& latch = game.controls.input_press_latch;
  // The latch catches a key pressed and released between two ticks: it counts as down for this
  // tick, then the latch is emptied so that it counts once.
  in.forward |= latch.forward;
  in.backward |= latch.backward;
  in.left |= latch.left;
  in.right |= latch.right;
  in.jump |= latch.jump;
  in.crouch |= latch.crouch;
  in.walk |= latch.walk;
  latch = PlayerInputPressLatch{};
  // Of two opposite keys the one pressed last wins: with Right last, left is cleared and the
  // player goes right. Every other recorded value clears right. Forward and backward work the same
  // way.
  if (in.left && in.right) (game.controls.socd_lr_last == HeldBind::Right ? in.left : in.right) = false;
  if (in.forward && in.backward)
    (game.controls.socd_fb_last == HeldBind::Backward ? in.forward : in.backward) = false;
  if (game::input_trace_enabled() && std::pair{in.left, in.right} != game.controls.input_trace_last_lr) {
    VLOG_INFO("client::game_tick_loop", "INPUT_TRACE SAMPLE tick={} L={} R={}", game.prediction.game_tick + 1,
              in.left, in.right);
    game.controls.input_trace_last_lr = {in.left, in.right};
  }
  // The copy in this tick's input keeps the motion; zeroing the source stops a second tick in the
  // same frame from turning the view by it again.
  game.controls.input.mouse_delta = glm::vec2(0.0f);
  // One queue entry per tick, so a wheel press and its release queued together land in different
  // ticks instead of cancelling out.
  if (!game.controls.wheel_pulse_queue.empty()) {
    const auto [name, pressed] = game.controls.wheel_pulse_queue.front();
    game.controls.wheel_pulse_queue.pop_front();
    (void)apply_held_player_input_bind(game.settings, name, pressed, in);
  }
  return in;
}

void tick_weapon_timers(Game& game) {
  game::WeaponInventory& w = game.player.weapons;
  const auto tick = [](game::Weapon& weapon) {
    // Cleared first, so after this pass the flag speaks only of the reload cycle finished in this
    // tick.
    weapon.shell_loaded_this_tick = false;
    // A cooldown may end slightly below zero and then stays there, so readiness means zero or
    // less, not exactly zero.
    if (weapon.fire_cooldown > 0.0f) weapon.fire_cooldown -= kTickSeconds;
    if (weapon.switch_cooldown > 0.0f) weapon.switch_cooldown -= kTickSeconds;
    if (weapon.is_reloading) {
      weapon.reload_timer -= kTickSeconds;
      if (weapon.reload_timer <= 0.0f) weapon.complete_reload_cycle();
    }
  };
  tick(w.knife);
  if (w.pistol) tick(*w.pistol);
  if (w.primary) tick(*w.primary);
  if (w.offhand) tick(*w.offhand);
  for (game::Weapon& weapon : w.utility) tick(weapon);
  const game::Weapon& held = game_tick_loop_cpp::held_weapon(w);
  // Still reloading after a loaded shell means another cycle follows, so its sequence is queued
  // again. Weapons not in hand advance silently.
  if (held.shell_loaded_this_tick && held.is_reloading)
    game.queue_reload_sequence(held.type(), 0, std::nullopt);
}

void apply_step_damage(Game& game, const torvu::Graph& scene, const game::PlayerInput& input,
                       f32 fall_damage) {
  using namespace game_tick_loop_cpp;
  game::PlayerState& s = game.player.state;
  // Captured just before key actions, grenades and movement, so the difference to the present
  // velocity shows what the step took away.
  const glm::vec3 pre = game.prediction.pre_collision_velocity;
  const glm::vec3 v = s.velocity.vec();

  const f32 impact = game::horizontal_impact_speed(pre, v);
  if (impact > kWallImpactLogSpeed)
    VLOG_INFO_GATED(game.diagnostic_lines, "Collision", game.run_services.monotonic_clock(), kLoopTarget,
                    "Collision: impact={:.1f}, pre_speed={:.1f}, post_speed={:.1f}", impact,
                    std::hypot(pre.x, pre.z), std::hypot(v.x, v.z));
  // Two thresholds on the same value: the lower one logs, this one hurts. The carried weight
  // scales the damage.
  if (impact > game::kWallImpactSpeed) {
    const f32 scale = game::weight_impact_damage_scale(game.player.weapons.carried_weight_kg());
    const f32 damage = game::Damage(game::calculate_wall_impact_damage(impact, scale)).get();
    if (damage > 0.0f) {
      // A dead player loses no further health, though the sound and the event still follow. Health
      // stops at zero: 20 left and 35 damage gives 0, which starts the respawn timer.
      if (s.is_alive) {
        s.health = game::Hp(std::max(s.health.get() - damage, 0.0f));
        if (s.health.get() <= 0.0f) {
          s.is_alive = false;
          s.respawn_timer = game::kRespawnSeconds;
        }
      }
      game.sound_cues.pending_impact_sound = true;
      send_unreliable(
          game, proto::ClientMessage{proto::ClientMessage::PlayerSound{proto::PlayerSoundType::Impact}});
      VLOG_INFO(kLoopTarget, "Wall collision damage: {:.1f}", damage);
      if (game.harness.test_player) game.harness.test_player->record_event(CollisionDamage{damage});
    }
  }

  // True once per second of ticks, which keeps the position line rare.
  if (game.prediction.game_tick % game::kTicksPerSecond == 0) {
    const glm::vec3 p = s.position.vec();
    log_tick_info("Tick {}: pos=[{:.1f}, {:.1f}, {:.1f}] forward={} walk={} crouch={} fire={}",
                  game.prediction.game_tick, p.x, p.y, p.z, game.controls.input.forward,
                  game.controls.input.walk, game.controls.input.crouch, game.controls.input.fire);
  }
  tick_bomb_site_requests(game, scene, input);

  const bool grounded = s.is_grounded;
  // Must run before was_grounded_last_frame is updated at the bottom, or a landing could not be
  // told from standing.
  if (grounded && !game.prediction.was_grounded_last_frame) {
    const f32 vy = pre.y;
    // The speed before the step is used, as the landing itself has already stopped the fall. A
    // vertical speed of -4 passes the 2.5 limit and stores 4; the gap limits only the sound, not
    // the dip.
    if (vy < -kLandSoundSpeed) {
      if (game.prediction.elapsed_time - game.audio.last_land_sound_time > kLandSoundGap)
        game.audio.pending_land_sound = -vy;
      game.prediction.pending_land_dip_fall_speed = -vy;
    }
  }
  // The fall damage of the step was already applied by the shared step; here it is told.
  if (fall_damage > 0.0f) {
    VLOG_INFO(kLoopTarget, "Fall damage: {:.1f}", fall_damage);
    game.sound_cues.pending_impact_sound = true;
    send_unreliable(game,
                    proto::ClientMessage{proto::ClientMessage::PlayerSound{proto::PlayerSoundType::Impact}});
    // Set regardless of the landing gap, so a damaging fall is always given its landing sound.
    game.audio.pending_land_sound = -pre.y;
    // A scenario counts the world's damage, fall or wall, as collision damage.
    if (game.harness.test_player) game.harness.test_player->record_event(CollisionDamage{fall_damage});
  }

  // An empty or stale handle is ruled out before the ray is cast against it.
  if (!game.map_scene.kill_zone_collider.is_none() && scene.is_valid_handle(game.map_scene.kill_zone_collider) &&
      game::raycast_scene_hits_collider(scene, s.position.vec() + glm::vec3(0.0f, kKillZoneRayRise, 0.0f),
                                        glm::vec3(0.0f, -1.0f, 0.0f), game.map_scene.kill_zone_collider,
                                        kKillZoneRayLength)) {
    VLOG_INFO(kLoopTarget, "Player hit kill zone! Instant death.");
    s.health = game::Hp(0.0f);
  }

  if (game.prediction.was_grounded_last_frame) {
    if (grounded) {
      s.is_grounded = true;
      if (s.velocity.y < 0.0f) s.velocity.y = 0.0f;
    } else {
      // Upward speed on leaving the ground means a jump; walking off a ledge makes no jump sound.
      if (s.velocity.y > 0.0f) game.sound_cues.pending_jump_sound = true;
      game.prediction.was_grounded_last_frame = false;
      s.is_grounded = false;
    }
  } else {
    game.prediction.was_grounded_last_frame = grounded;
    s.is_grounded = grounded;
    // Leftover downward speed is removed on the ground, so it does not build up while standing and
    // count in a later fall.
    if (grounded && s.velocity.y < 0.0f) s.velocity.y = 0.0f;
  }
}

void Game::run_single_physics_tick(torvu::PluginContext& context) {
  using namespace game_tick_loop_cpp;
  // The caller must have set the physics clock before the first tick. It moves on by exactly one
  // tick duration at the end, so the caller can run several ticks to catch up.
  if (!prediction.last_physics_time) std::abort();
  game::PlayerState& s = player.state;
  // The pose before the step, saved before anything below can move or turn the player.
  prediction.prev_player_position = s.position.vec();
  prediction.prev_yaw = s.yaw;
  prediction.prev_pitch = s.pitch;
  if ((match.game_phase == GamePhase::Playing || match.game_phase == GamePhase::RoundEnd) &&
      !config.test_scenario)
    arms.buy_menu_open = false;
  // The number is raised first, so input, history and network frame of this tick all carry the
  // same one. Overflow stops the program, since a wrapped number would break their order.
  if (__builtin_add_overflow(prediction.game_tick, 1, &prediction.game_tick)) std::abort();
  if (controls.fire_suppress_frames > 0) --controls.fire_suppress_frames;
  // Comes before produce_input, which reports these samples for a test client.
  sample_remotes(*this);
  torvu::Scene* scene_ref = scene.is_none() ? nullptr : &context.scenes.pool.borrow_mut(scene);
  tick_bot_navigation(*this, scene_ref);
  tick_bot_objective(*this);

  game::PlayerInput in = produce_input(*this, scene_ref);
  // Taken out as it is read, so a request acts once. A script sets it through GameScenarioHost
  // while its input is produced, so it is carried out in the same tick.
  if (auto report = std::exchange(harness.pending_scripted_report, std::nullopt)) {
    send_player_report(report->first, report->second);
    VLOG_INFO(kLoopTarget, "[TEST] Reported {} for {}", report->first.value,
              proto::report_reason_name(report->second));
  }
  if (auto target = std::exchange(harness.pending_scripted_kick_vote, std::nullopt)) {
    toggle_kick_vote(*target);
    VLOG_INFO(kLoopTarget, "[TEST] Vote-kicked {}", target->value);
  }

  // Players stand still in the buy phase, but mouse motion and the buy, refund and slot requests
  // stay in the input.
  if (match.game_phase == GamePhase::BuyPhase && spectating.spectator_mode == SpectatorMode::None)
    in.forward = in.backward = in.left = in.right = in.jump = in.crouch = in.walk = in.fire = false;
  tick_bomb_handling_lock(*this, scene_ref != nullptr ? &scene_ref->graph : nullptr, in);
  // Looks at the restricted input, so the buy phase, which clears fire, counts as a release even
  // with the button down.
  if (controls.fire_release_required && !in.fire) {
    controls.fire_release_required = false;
    VLOG_INFO(kLoopTarget, "Fire released, can shoot again");
  }
  if (controls.rmb_release_required && !in.secondary_fire) controls.rmb_release_required = false;
  // Read after the bomb lock has stopped the horizontal motion, so that stop is not taken for a
  // wall impact.
  prediction.pre_collision_velocity = s.velocity.vec();
  controls.input.use_key = in.use_key;
  controls.input.drop_key = in.drop_key;
  tick_key_edges(*this, in);
  tick_grenades(*this, in);

  f32 sensitivity =
      config.test_scenario ? kScriptedSensitivity : settings.mouse_sensitivity * kRadiansPerCount;
  // Read after the key actions, so a zoom toggled in this tick already slows its turning. A
  // mouse_sensitivity of 2 gives about 0.00077 radians per count, and about 0.00023 zoomed.
  if (local_view.is_zoomed) sensitivity *= kZoomSensitivity;
  const f32 weight_mult = player.weapons.weight_speed_multiplier();
  f32 fall_damage = 0.0f;
  // With no scene the player moves without collision, and step damage, landings and bomb requests
  // are skipped.
  if (scene_ref == nullptr)
    game::simulate_movement_tick_with_all_options(s, in, settings.invert_y, sensitivity, weight_mult);
  else
    fall_damage = game::execute_player_simulation_tick(s, in, scene_ref->graph, settings.invert_y,
                                                       std::nullopt, sensitivity, weight_mult);

  // Follows the movement step, so a shot starts from the position and view this tick ends with.
  fire_weapons(*this, in, scene_ref);
  tick_spectator_controls(*this, in, sensitivity);

  // A full history hands its oldest record over: the state is copied into that record's storage
  // (keeping its contact list's capacity) and moved on from there, so the ring never allocates.
  const bool full = prediction.predicted_states.size() >= kPredictionHistoryLimit;
  PredictedTick& slot =
      full ? prediction.predicted_states.recycle_front() : prediction.predicted_states.emplace_back();
  // Saved right after the step and the shots, so damage applied by apply_step_damage below is not
  // part of this record.
  slot.state_after = s;
  // The input, sensitivity, inversion and weight factor are kept beside the state, so the step can
  // be repeated with the values it used even if the settings have changed since.
  slot = PredictedTick{game::Tick(prediction.game_tick),
                       std::move(slot.state_after),
                       in,
                       sensitivity,
                       settings.invert_y,
                       weight_mult};

  // Runs after firing, so a cooldown set by this tick's shot already loses one tick here.
  tick_weapon_timers(*this);
  if (scene_ref != nullptr) apply_step_damage(*this, scene_ref->graph, in, fall_damage);

  proto::InputFrame frame;
  frame.client_tick = game::Tick(prediction.game_tick);
  frame.yaw = s.yaw;
  frame.pitch = s.pitch;
  frame.forward = in.forward;
  frame.backward = in.backward;
  frame.left = in.left;
  frame.right = in.right;
  frame.jump = in.jump;
  frame.crouch = in.crouch;
  frame.walk = in.walk;
  frame.fire = in.fire;
  // Each pending shot is moved into exactly one frame, so repeated sending of that frame repeats
  // the same shot under the same tick number rather than adding one.
  frame.shot = std::exchange(prediction.pending_shot, std::nullopt);
  frame.offhand_shot = std::exchange(arms.pending_offhand_shot, std::nullopt);
  frame.current_weapon = game::weapon_index(held_weapon(player.weapons).type());
  frame.offhand_held = controls.offhand_modifier_held;
  // The oldest frame goes before the new one is added, so the ring stays within kInputBackupFrames
  // and the message within a bounded size.
  if (prediction.input_backup_ring.size() >= kInputBackupFrames) prediction.input_backup_ring.pop_front();
  prediction.input_backup_ring.push_back(std::move(frame));
  send_input_frames(*this);

  *prediction.last_physics_time += kTickDuration;
}

// ---- The scenario runner's host ----

bool GameScenarioHost::connected() const { return game_.network != nullptr; }
void GameScenarioHost::send(const proto::ClientMessage& message) {
  // A script's messages are dropped while there is no connection; connected() lets it check first.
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
    // The end of a round has no script phase of its own and falls here.
    default:
      return ScriptPhase::Other;
  }
}
void GameScenarioHost::set_local_team(game::Team team) { game_.roster.local_team = team; }
bool GameScenarioHost::is_ready() const { return game_.roster.is_ready; }
void GameScenarioHost::set_ready(bool ready) { game_.roster.is_ready = ready; }
bool GameScenarioHost::is_short_consent() const { return game_.roster.is_short_consent; }
void GameScenarioHost::set_short_consent(bool consent) { game_.roster.is_short_consent = consent; }
void GameScenarioHost::set_pending_report(PlayerId target, proto::ReportReason reason) {
  // Holds one report: a second one set before the tick takes it replaces the first. The kick vote
  // works likewise.
  game_.harness.pending_scripted_report = std::pair{target, reason};
}
void GameScenarioHost::set_pending_kick_vote(PlayerId target) { game_.harness.pending_scripted_kick_vote = target; }
std::optional<PlayerId> GameScenarioHost::lowest_remote_player() const {
  // Compares all ids, so the choice does not depend on the container's order; with no remote
  // players it stays empty.
  std::optional<PlayerId> lowest;
  for (const auto& [id, remote] : game_.remote.remote_players)
    if (!lowest || id.value < lowest->value) lowest = id;
  return lowest;
}

}  // namespace varlen::client
