/*
 * Holds the steps of the local player's client tick: sampling input, timing and firing weapons,
 * recording the prediction, sending input, and handling the results of a collision step. Held keys
 * and latched presses merge into one input, which goes into the prediction history and into a
 * short ring of frames that is sent to the server. The impact and landing steps both compare the
 * velocity saved before collision with the state after it, and raise sound cues, messages and
 * scenario records. The landing step also updates the grounded flag of the last frame, so it must
 * run once per step, after the collision.
 */
#include "client/tick/game/local_tick.hpp"

#include <array>
#include <cmath>
#include <iterator>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "client/config/settings.hpp"
#include "client/state/connection/map_scene.hpp"
#include "client/state/connection/server_link.hpp"
#include "client/state/local/local_controls.hpp"
#include "client/state/local/local_prediction.hpp"
#include "client/state/local/spectating.hpp"
#include "client/state/queues/shot_requests.hpp"
#include "client/state/queues/tick_sound_cues.hpp"
#include "client/state/received/remote_interp_state.hpp"
#include "client/state/received/remote_players.hpp"
#include "client/state/shown/remote_animations.hpp"
#include "client/state/shown/remote_samples.hpp"
#include "client/state/shown/audio_state.hpp"
#include "client/tick/game/held_bindings.hpp"
#include "client/tick/tick_clock.hpp"
#include "game/character/character_manager.hpp"
#include "game/data_root.hpp"
#include "game/health.hpp"
#include "game/log.hpp"
#include "game/log_gate.hpp"
#include "game/protocol/client_message.hpp"
#include "game/protocol/enums.hpp"
#include "game/protocol/list_limits.hpp"
#include "game/scene_util.hpp"
#include "game/simulate.hpp"
#include "game/weapon/inventory.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::client {

namespace proto = game::protocol;

// A server refuses an input message longer than this.
static_assert(kInputBackupFrames <= proto::list_limits::kMaxInputFrames);

namespace local_tick_cpp {

using game::f32;
using game::u32;
using Point3 = std::array<f32, 3>;
namespace proto = game::protocol;

constexpr std::string_view kLoopTarget = "client::game_tick_loop";
// 0.022 degrees per mouse count, in radians; scripted input turns by a fixed 0.002.
constexpr f32 kRadiansPerCount = 0.00038397245f;
constexpr f32 kScriptedSensitivity = 0.002f;
constexpr f32 kZoomSensitivity = 0.3f;
constexpr f32 kLandSoundSpeed = 2.5f;
constexpr f32 kLandSoundGap = 0.15f;
// The ray starts 1.9 above the player's position and runs 2.1 down, so it ends 0.2 below it and
// still meets a zone lying just under the feet.
constexpr f32 kKillZoneRayRise = 1.9f;
constexpr f32 kKillZoneRayLength = 2.1f;
// Governs the log line alone; damage has its own threshold, kWallImpactSpeed.
constexpr f32 kWallImpactLogSpeed = 1.0f;

// A line of the tick's own log, formatted on the stack: a tick allocates nothing for its lines.
template <class... Args>
void log_tick_info(fmt::format_string<Args...> format, Args&&... args) {
  // Checked first so that a disabled level costs no formatting.
  if (!game::log::enabled(game::log::Level::Info, kLoopTarget)) return;
  fmt::memory_buffer line;
  fmt::format_to(std::back_inserter(line), format, std::forward<Args>(args)...);
  // The buffer has no terminating zero, so the text is passed with its length.
  game::log::write(game::log::Level::Info, kLoopTarget, std::string_view(line.data(), line.size()));
}

// The weapon in hand; the knife while an inventory from the server still waits for its slot to
// be chosen again.
const game::Weapon& held_weapon(const game::WeaponInventory& w) {
  return w.can_select(w.current_slot) ? w.current_weapon() : w.knife;
}

std::optional<proto::SpectatorView> spectator_view(const Spectating& spectating) {
  switch (spectating.spectator_mode) {
    case SpectatorMode::FreeRoam:
      return proto::SpectatorView{proto::SpectatorView::FreeRoam{spectating.free_cam_position}};
    case SpectatorMode::FollowPlayer:
      if (spectating.spectated_player_id)
        return proto::SpectatorView{proto::SpectatorView::FollowPlayer{*spectating.spectated_player_id}};
      // Follow mode with nobody chosen yet: the batch then goes out without a view.
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

}  // namespace local_tick_cpp

// Measurements a test client reports before its input is produced.
void report_measurements(ScenarioLink runner, const RemoteSamples& samples, const game::PlayerState& s,
                         const game::WeaponInventory& weapons, const LocalPrediction& prediction) {
  using namespace local_tick_cpp;
  const glm::vec3 v = s.velocity.vec();
  // Only horizontal speed counts: a velocity of (3, -5, 4) is recorded as 5.
  runner.record(SpeedSample{std::sqrt(v.x * v.x + v.z * v.z)});
  runner.record(PositionSample{s.position.vec()});
  for (const RemoteSample& sample : samples.scratch_remote_samples) {
    // The names bind by position and must keep the order in which sample_remotes builds the
    // sample. Several fields are plain floats, so a swapped pair would still compile.
    const auto& [id, p, state, time, body_yaw, aim_pitch, aim_yaw, crouching] = sample;
    runner.record(
        PoseObserved{id, glm::vec3(p[0], p[1], p[2]), state, time, body_yaw, aim_pitch, aim_yaw, crouching});
  }
  runner.record(ReconcileSnapCount{prediction.reconcile_snap_count});
  runner.record(ReconcileCorrection{prediction.reconcile_max_correction_m});
  runner.measure_local_player(s.is_crouching, s.is_grounded, held_weapon(weapons).ammo);
}

// The rendered position and its instant where the interpolation has one, the character's aim,
// facing and stance where it is drawn.
void sample_remotes(RemoteSamples& samples, const RemotePlayers& remote, const RemoteInterpState& interp,
                    const RemoteAnimations& animations, const game::CharacterManager* characters, bool sampling) {
  using namespace local_tick_cpp;
  constexpr f32 kDegreesPerRadian = 57.29578f;
  // Cleared before the sampling test, so that turning sampling off leaves no old samples to be
  // reported again.
  samples.scratch_remote_samples.clear();
  if (!sampling) return;
  for (const auto& [id, player] : remote.remote_players) {
    // The last received position is the fallback. It carries no time, so an empty time tells a
    // reader that the position was not a rendered one.
    Point3 position{player.position.x, player.position.y, player.position.z};
    std::optional<std::chrono::steady_clock::time_point> time;
    if (const auto track = interp.interp_tracks.find(id); track != interp.interp_tracks.end() && track->second.rendered) {
      const auto& [at, p] = *track->second.rendered;
      time = at;
      position = Point3{p.x, p.y, p.z};
    }
    const auto anim = animations.remote_anim_states.find(id);
    const game::AnimationState state =
        anim != animations.remote_anim_states.end() ? anim->second.last_state : game::AnimationState::Idle;
    f32 body_yaw = 0.0f, aim_pitch = 0.0f, aim_yaw = 0.0f;
    bool crouching = false;
    // Without a character manager the player is still sampled, with zero angles and not crouching.
    if (characters != nullptr) {
      // A player whose body is not made yet is not shown: a facing of 0 sampled for him would
      // read as a turn once his body appears.
      const game::CharacterInstance* character = characters->find(id);
      if (character == nullptr) continue;
      aim_pitch = character->aim_pitch;
      // Radians become degrees here: 1.5708 is recorded as about 90.
      aim_yaw = character->aim_yaw * kDegreesPerRadian;
      body_yaw = character->body_yaw * kDegreesPerRadian;
      crouching = character->is_crouching;
    }
    samples.scratch_remote_samples.emplace_back(id, position, state, time, body_yaw, aim_pitch, aim_yaw, crouching);
  }
}

// A lock opens only on an input that shows its button up, so holding the button through a lock
// never fires again by itself. It reads the sampled input, in which a latched press still counts
// as held.
void release_fire_locks(LocalControls& controls, const game::PlayerInput& in, game::log::LogGate& lines,
                        game::log::GateClock::time_point now) {
  using namespace local_tick_cpp;
  if (controls.fire_release_required && !in.fire) {
    controls.fire_release_required = false;
    // A pistol fired as fast as a bot presses writes one a shot.
    VLOG_INFO_GATED(lines, "Fire released", now, kLoopTarget, "Fire released, can shoot again");
  }
  if (controls.rmb_release_required && !in.secondary_fire) controls.rmb_release_required = false;
}

// Lets go of the trigger on the player's behalf. With latch set, a lock is added that
// release_fire_locks opens at the first sampled input without fire.
void let_go_of_fire(LocalControls& controls, bool latch) {
  controls.input.fire = false;
  if (latch) controls.fire_release_required = true;
}

game::f32 look_sensitivity(bool scripted, game::f32 mouse_sensitivity, bool zoomed) {
  using namespace local_tick_cpp;
  f32 sensitivity = scripted ? kScriptedSensitivity : mouse_sensitivity * kRadiansPerCount;
  // At a mouse sensitivity of 2 one count turns about 0.00077 radians, and about 0.00023 when
  // zoomed. The zoom factor applies to scripted input as well.
  if (zoomed) sensitivity *= kZoomSensitivity;
  return sensitivity;
}

void fire_weapons(LocalControls& controls, const game::WeaponInventory& weapons, const game::PlayerInput& in,
                  torvu::FunctionRef<void(game::u8 hand)> fire) {
  // While one of these keys is held, clicks belong to handle_chord_click and must not fire as
  // well.
  if (in.drop_key || in.use_key || controls.reload_chord) return;
  if (!in.fire && !in.secondary_fire) return;
  // The callback sees the sampled buttons in the controls while it runs. A click pressed and
  // released between ticks exists only in the sample, and the held values are put back afterwards
  // so that it does not stay down.
  const bool kept_fire = std::exchange(controls.input.fire, in.fire);
  const bool kept_secondary = std::exchange(controls.input.secondary_fire, in.secondary_fire);
  if (weapons.offhand && weapons.offhand_held) {
    // With two weapons drawn, the secondary button fires the main hand (0) and the primary button
    // the off hand (1). With both down the main hand goes first. With a single weapon either
    // button fires hand 0.
    if (in.secondary_fire) {
      fire(0);
      if (in.fire) fire(1);
    } else {
      fire(1);
    }
  } else {
    fire(0);
  }
  controls.input.fire = kept_fire;
  controls.input.secondary_fire = kept_secondary;
}

void record_predicted_tick(LocalPrediction& prediction, const game::PlayerState& s, const game::PlayerInput& in,
                           game::f32 sensitivity, bool invert_y, game::f32 weight_mult) {
  // A full history hands its oldest record over: the state is copied into that record's storage
  // (keeping its contact list's capacity) and moved on from there, so the ring never allocates.
  const bool full = prediction.predicted_states.size() >= kPredictionHistoryLimit;
  PredictedTick& slot =
      full ? prediction.predicted_states.recycle_front() : prediction.predicted_states.emplace_back();
  slot.state_after = s;
  // The temporary is complete before the assignment begins, so moving the state out of the slot
  // and back into it is well defined. The look settings and weight factor are stored as they were
  // on this tick, since they can change later.
  slot = PredictedTick{game::Tick(prediction.game_tick), std::move(slot.state_after), in, sensitivity, invert_y,
                       weight_mult};
}

void push_input_frame(LocalPrediction& prediction, ShotRequests& shots, const game::PlayerState& s,
                      const game::WeaponInventory& weapons, const game::PlayerInput& in, bool offhand_held) {
  using namespace local_tick_cpp;
  proto::InputFrame frame;
  frame.client_tick = game::Tick(prediction.game_tick);
  // The frame carries the resulting view angles, not the mouse movement, so a repeated frame
  // cannot turn the view twice.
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
  // Taking the shot out of the queue puts it into exactly one frame. When that frame is sent
  // again, it is the same shot under the same tick.
  frame.shot = std::exchange(shots.pending_shot, std::nullopt);
  frame.offhand_shot = std::exchange(shots.pending_offhand_shot, std::nullopt);
  frame.current_weapon = game::weapon_index(held_weapon(weapons).type());
  frame.offhand_held = offhand_held;
  // Room is made before the push, so the ring never exceeds kInputBackupFrames and a batch stays
  // within the limit asserted above.
  if (prediction.input_backup_ring.size() >= kInputBackupFrames) prediction.input_backup_ring.pop_front();
  prediction.input_backup_ring.push_back(std::move(frame));
}

void send_input_frames(ServerLink network, const Spectating& spectating, LocalPrediction& prediction) {
  std::vector<proto::InputFrame>& scratch = prediction.scratch_input_batch;
  using namespace local_tick_cpp;
  if (!network.connected()) return;
  proto::ClientMessage::InputFrames batch;
  batch.spectator_view = spectator_view(spectating);
  // An observer sends the view alone, with an empty frame list.
  if (!spectating.observer) {
    batch.frames = std::move(scratch);
    batch.frames.clear();
    // The whole ring goes out on each call, so a lost message is covered by the next ones: with a
    // ring of three, tick 12 carries ticks 10, 11 and 12. The frames are copied because the ring
    // needs them again.
    for (const proto::InputFrame& frame : prediction.input_backup_ring) batch.frames.push_back(frame);
  }
  proto::ClientMessage message{std::move(batch)};
  network.send(message);
  // The buffer comes back for the next tick.
  if (auto* sent = std::get_if<proto::ClientMessage::InputFrames>(&message.value); sent != nullptr) {
    // Works only because the message is a named object that outlives the send. Clearing keeps the
    // capacity for the next batch.
    scratch = std::move(sent->frames);
    scratch.clear();
  }
}

game::PlayerInput sample_held_input(LocalControls& controls, const GameSettings& settings, bool console_open,
                                    game::u64 game_tick) {
  // An open console replaces the held keys with an empty input. The latch below adds presses made
  // since the last sample, so a key tapped between two ticks still counts for one.
  game::PlayerInput in = console_open ? game::PlayerInput{} : controls.input;
  PlayerInputPressLatch& latch = controls.input_press_latch;
  in.forward |= latch.forward;
  in.backward |= latch.backward;
  in.left |= latch.left;
  in.right |= latch.right;
  in.jump |= latch.jump;
  in.crouch |= latch.crouch;
  in.walk |= latch.walk;
  // A latched click is ignored while the console is open, and the latch is cleared regardless, so
  // it does not fire after the console closes.
  if (!console_open) in.fire |= latch.fire;
  latch = PlayerInputPressLatch{};
  // Of two opposite keys, the one recorded last wins: with both down and Right recorded, left is
  // dropped; otherwise right is. Forward and backward work the same way.
  if (in.left && in.right) (controls.socd_lr_last == HeldBind::Right ? in.left : in.right) = false;
  if (in.forward && in.backward) (controls.socd_fb_last == HeldBind::Backward ? in.forward : in.backward) = false;
  if (game::input_trace_enabled() && std::pair{in.left, in.right} != controls.input_trace_last_lr) {
    VLOG_INFO("client::game_tick_loop", "INPUT_TRACE SAMPLE tick={} L={} R={}", game_tick + 1, in.left, in.right);
    controls.input_trace_last_lr = {in.left, in.right};
  }
  // The movement was copied into the sample above. Clearing it here keeps it from being counted
  // again next tick, and discards what was moved while the console was open.
  controls.input.mouse_delta = glm::vec2(0.0f);
  // One pulse is taken per call, so a queued press and its release fall on different ticks instead
  // of cancelling out. It alters only this sample, not the held keys.
  if (!controls.wheel_pulse_queue.empty()) {
    const auto [name, pressed] = controls.wheel_pulse_queue.front();
    controls.wheel_pulse_queue.pop_front();
    (void)apply_held_player_input_bind(settings, name, pressed, in);
  }
  return in;
}

std::optional<game::WeaponType> tick_weapon_timers(game::WeaponInventory& w) {
  const auto tick = [](game::Weapon& weapon) {
    // Cleared before the timers run, so that a flag found set at the end dates from this tick.
    weapon.shell_loaded_this_tick = false;
    // The test precedes the subtraction, so a cooldown can end slightly below zero: 0.01 less a
    // tick of 0.0156 rests at -0.0056. Compare it with <= 0, not with == 0.
    if (weapon.fire_cooldown > 0.0f) weapon.fire_cooldown -= kTickSeconds;
    if (weapon.switch_cooldown > 0.0f) weapon.switch_cooldown -= kTickSeconds;
    if (weapon.is_reloading) {
      weapon.reload_timer -= kTickSeconds;
      if (weapon.reload_timer <= 0.0f) weapon.complete_reload_cycle();
    }
  };
  // Every carried weapon is timed, not just the one in hand, so cooldowns and reloads also run on
  // while a weapon is put away.
  tick(w.knife);
  if (w.pistol) tick(*w.pistol);
  if (w.primary) tick(*w.primary);
  if (w.offhand) tick(*w.offhand);
  for (game::Weapon& weapon : w.utility) tick(weapon);
  const game::Weapon& held = local_tick_cpp::held_weapon(w);
  // Reports a shell only for the weapon in hand, and only if its reload goes on after it.
  if (held.shell_loaded_this_tick && held.is_reloading) return held.type();
  return std::nullopt;
}

void apply_impact_damage(const StepDamage& step) {
  using namespace local_tick_cpp;
  game::PlayerState& s = step.state;
  const glm::vec3 pre = step.prediction.pre_collision_velocity;
  const glm::vec3 v = s.velocity.vec();

  const f32 impact = game::horizontal_impact_speed(pre, v);
  if (impact > kWallImpactLogSpeed)
    VLOG_INFO_GATED(step.diagnostic_lines, "Collision", step.clock(), kLoopTarget,
                    "Collision: impact={:.1f}, pre_speed={:.1f}, post_speed={:.1f}", impact,
                    std::hypot(pre.x, pre.z), std::hypot(v.x, v.z));
  if (impact > game::kWallImpactSpeed) {
    const f32 scale = game::weight_impact_damage_scale(step.weapons.carried_weight_kg());
    const f32 damage = game::Damage(game::calculate_wall_impact_damage(impact, scale)).get();
    if (damage > 0.0f) {
      // A dead player loses no health and his respawn timer is not restarted, but the sound, the
      // message and the record below still happen.
      if (s.is_alive) {
        // Health stops at zero: 10 health less 25 damage leaves 0, not -15.
        s.health = game::Hp(std::max(s.health.get() - damage, 0.0f));
        if (s.health.get() <= 0.0f) {
          s.is_alive = false;
          s.respawn_timer = game::kRespawnSeconds;
        }
      }
      step.cues.pending_impact_sound = true;
      step.network.send(proto::ClientMessage{proto::ClientMessage::PlayerSound{proto::PlayerSoundType::Impact}});
      VLOG_INFO(kLoopTarget, "Wall collision damage: {:.1f}", damage);
      if (step.test_player) step.test_player.record(CollisionDamage{damage});
    }
  }

  const game::PlayerInput& held = step.controls.input;
  // A player at rest with no key held has nothing to report (the dead, the frozen, a bot waiting).
  const bool at_rest = s.velocity.vec() == glm::vec3(0.0f) && !held.forward && !held.backward && !held.left &&
                       !held.right && !held.jump && !held.crouch && !held.walk && !held.fire;
  // The remainder test lets one line through per second of ticks.
  if (step.prediction.game_tick % game::kTicksPerSecond == 0 && !at_rest && step.shown) {
    const glm::vec3 p = s.position.vec();
    log_tick_info("Tick {}: pos=[{:.1f}, {:.1f}, {:.1f}] forward={} walk={} crouch={} fire={}",
                  step.prediction.game_tick, p.x, p.y, p.z, held.forward, held.walk, held.crouch, held.fire);
  }
}

void apply_landing(const StepDamage& step, const torvu::Graph& scene, game::f32 fall_damage) {
  using namespace local_tick_cpp;
  game::PlayerState& s = step.state;
  LocalPrediction& prediction = step.prediction;
  const glm::vec3 pre = prediction.pre_collision_velocity;
  const bool grounded = s.is_grounded;
  // True only on the step that goes from air to ground. It needs last frame's flag, which is why
  // that flag is updated at the end of the function.
  if (grounded && !prediction.was_grounded_last_frame) {
    // The fall speed comes from before the collision, because contact may already have removed it
    // from the current velocity.
    const f32 vy = pre.y;
    if (vy < -kLandSoundSpeed) {
      // The gap limits only the sound; the view dip below is set for each landing that is fast
      // enough. A fall at -6 gives 6 to both, one at -2 gives neither.
      if (prediction.elapsed_time - step.audio.last_land_sound_time > kLandSoundGap)
        step.cues.pending_land_sound = -vy;
      prediction.pending_land_dip_fall_speed = -vy;
    }
  }
  // The fall damage of the step was already applied by the shared step; here it is told.
  if (fall_damage > 0.0f) {
    VLOG_INFO(kLoopTarget, "Fall damage: {:.1f}", fall_damage);
    step.cues.pending_impact_sound = true;
    step.network.send(proto::ClientMessage{proto::ClientMessage::PlayerSound{proto::PlayerSoundType::Impact}});
    // A damaging fall sets the landing sound whatever the speed threshold and the gap decided
    // above.
    step.cues.pending_land_sound = -pre.y;
    // A scenario counts the world's damage, fall or wall, as collision damage.
    if (step.test_player) step.test_player.record(CollisionDamage{fall_damage});
  }

  const MapScene& map = step.map;
  // The handle is checked before the ray is cast, so a map without a kill zone, or with one no
  // longer in the scene, skips the test.
  if (!map.kill_zone_collider.is_none() && scene.is_valid_handle(map.kill_zone_collider) &&
      game::raycast_scene_hits_collider(scene, s.position.vec() + glm::vec3(0.0f, kKillZoneRayRise, 0.0f),
                                        glm::vec3(0.0f, -1.0f, 0.0f), map.kill_zone_collider, kKillZoneRayLength)) {
    VLOG_INFO(kLoopTarget, "Player hit kill zone! Instant death.");
    s.health = game::Hp(0.0f);
  }

  if (prediction.was_grounded_last_frame) {
    if (grounded) {
      s.is_grounded = true;
      if (s.velocity.y < 0.0f) s.velocity.y = 0.0f;
    } else {
      // Leaving the ground while moving up is a jump; walking off a ledge has no upward speed and
      // stays silent.
      if (s.velocity.y > 0.0f) step.cues.pending_jump_sound = true;
      prediction.was_grounded_last_frame = false;
      s.is_grounded = false;
    }
  } else {
    prediction.was_grounded_last_frame = grounded;
    s.is_grounded = grounded;
    // Downward speed is dropped on touching ground, so that it does not carry into the next step.
    // Upward speed is kept.
    if (grounded && s.velocity.y < 0.0f) s.velocity.y = 0.0f;
  }
}

}  // namespace varlen::client
