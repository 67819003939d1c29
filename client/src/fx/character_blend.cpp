/*
 * Turns each character's animation state, movement and aim into blend weights for its animation
 * machine, and also drives the stride phase and the weapon's recoil tilt. The target functions are
 * pure; what lasts between frames, such as the eased weights, the phase and the cached parameter
 * positions, lives in the character instance. A blend computes the targets, eases the stored
 * weights towards them, converts the locomotion part to chain form and writes the result to the
 * machine's parameters. Clip times and the weapon's rotation follow, and don't depend on the
 * machine being there.
 */
#include "client/fx/character_blend.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string_view>

#include <glm/ext/quaternion_trigonometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "game/character/character_animation.hpp"
#include "game/character/character_manager.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/transform.hpp"

namespace varlen::client {

namespace character_blend_cpp {

using game::AnimationState;
using game::usize;

constexpr f32 kBlendSeconds = 0.08f;
constexpr f32 kHitReactRise = 0.05f;
constexpr f32 kHitReactFall = 0.2f;
constexpr f32 kIdleMove = 0.05f;
constexpr f32 kRecoilDecay = 9.0f;
constexpr f32 kRestTilt = 1.3907964f;  // π/2 − 0.18
constexpr usize kStandingFirst = 0;
constexpr usize kCrouchFirst = 11;
constexpr usize kForward = 1;
constexpr usize kWalk = 9;
constexpr usize kSprint = 10;
constexpr usize kJumping = 20;
constexpr usize kFalling = 21;
constexpr usize kLanding = 22;
constexpr usize kKneeling = 24;

enum Upper : usize { kAimNeutral, kAimUp, kAimDown, kKnife, kReload, kShoot, kThrow, kKnifeAttack };

void write_blend(LocoWeights& out, usize first, const std::array<f32, 9>& blend) {
  std::copy(blend.begin(), blend.end(), out.begin() + static_cast<std::ptrdiff_t>(first));
}

bool is_crouch_state(AnimationState s) { return s == AnimationState::CrouchIdle || s == AnimationState::CrouchWalking; }

void set_weight(torvu::machine::ParameterContainer& parameters, std::string_view name, f32 value) {
  if (torvu::machine::Parameter* existing = parameters.get_mut(name))
    *existing = torvu::machine::Parameter::weight(value);
  else
    parameters.add(name, torvu::machine::Parameter::weight(value));
}

// A quaternion and its negation are the same rotation, so a flipped sign counts as no change.
bool tilt_unchanged(glm::quat a, glm::quat b) { return a == b || a == -b; }

// The locomotion weights, the upper body's and the hit reaction's.
constexpr usize kBlendWeightCount = kLocoWeightCount + kUpperWeightCount + 1;

// The places of all the blend's weights, kept with the lookup's serial when every one is there.
void find_blend_weights(game::CharacterInstance& c, const torvu::machine::ParameterContainer& parameters) {
  // Cleared first, so that returning early on a missing name leaves the positions marked unusable;
  // blend_character reads serial 0 as not placed.
  c.blend_weight_serial = 0;
  c.blend_weight_positions.resize(kBlendWeightCount);
  for (usize slot = 0; slot < kBlendWeightCount; ++slot) {
    const std::string_view name = slot < kLocoWeightCount ? game::character_clip_weight(slot)
                                  : slot < kLocoWeightCount + kUpperWeightCount
                                      ? kUpperWeightNames[slot - kLocoWeightCount]
                                      : kHitReactWeightName;
    const std::optional<game::u32> position = parameters.position_of(name);
    if (!position) return;
    c.blend_weight_positions[slot] = *position;
  }
  c.blend_weight_serial = parameters.lookup_serial();
}

}  // namespace character_blend_cpp

using namespace character_blend_cpp;

// Slot 0 is standing still; slots 1 to 8 are directions 45 degrees apart, starting at positive
// move_y and turning towards positive move_x. The weights sum to 1. Input (0.5, 0.5) has length
// 0.71 and falls on slot 2, which gets 0.71 while slot 0 keeps 0.29.
std::array<f32, 9> directional_blend(f32 move_x, f32 move_y) {
  std::array<f32, 9> out{};
  const f32 m = std::min(std::sqrt(move_x * move_x + move_y * move_y), 1.0f);
  // Written as a negated comparison so that NaN input also ends up standing still.
  if (!(m >= kIdleMove)) {
    out[0] = 1.0f;
    return out;
  }
  out[0] = std::max(1.0f - m, 0.0f);
  // Adding 8 before the remainder moves negative angles into range: move_x = -1 alone gives -2,
  // which becomes 6 and so slot 7.
  f32 s = std::fmod(std::atan2(move_x, move_y) / (std::numbers::pi_v<f32> / 4.0f) + 8.0f, 8.0f);
  if (s < 0.0f) s += 8.0f;
  const f32 floor = std::floor(s);
  const f32 f = s - floor;
  const auto i = static_cast<usize>(floor) % 8;
  out[1 + i] += (1.0f - f) * m;
  out[1 + (i + 1) % 8] += f * m;
  return out;
}

// Jumping, falling, landing, planting and defusing take the whole weight in one slot. Otherwise
// the nine directional weights go to the crouching or the standing group, and the total stays 1.
LocoWeights locomotion_targets(AnimationState state, bool crouching, f32 move_x, f32 move_y, f32 speed) {
  LocoWeights out{};
  switch (state) {
    case AnimationState::Jumping: out[kJumping] = 1.0f; return out;
    case AnimationState::Falling: out[kFalling] = 1.0f; return out;
    case AnimationState::Landing: out[kLanding] = 1.0f; return out;
    case AnimationState::Planting:
    case AnimationState::Defusing: out[kKneeling] = 1.0f; return out;
    default: break;
  }
  const std::array<f32, 9> blend = directional_blend(move_x, move_y);
  if (is_crouch_state(state) || crouching) {
    write_blend(out, kCrouchFirst, blend);
    return out;
  }
  write_blend(out, kStandingFirst, blend);
  // Splits the forward share by speed without changing its total. Up to speed 3 it is all walk, at
  // 4 half walk and half forward, from 5 to 6 all forward, at 7.5 half sprint, and from 9 on all
  // sprint.
  if (const f32 forward = out[kForward]; forward > 0.0f) {
    const f32 sprint = std::clamp((speed - 6.0f) / 3.0f, 0.0f, 1.0f);
    const f32 walk = 1.0f - std::clamp((speed - 3.0f) * 0.5f, 0.0f, 1.0f);
    out[kForward] = std::max(1.0f - walk - sprint, 0.0f) * forward;
    out[kWalk] = walk * forward;
    out[kSprint] = sprint * forward;
  }
  return out;
}

// Divides each weight by the sum up to and including it. A chain that lerps its result so far
// towards each next clip by these values gives the plain weights back: 0.2, 0.3, 0.5 become 1,
// 0.6, 0.5. Leading zeros yield 0 instead of a division by zero.
LocoWeights chain_parameters(const LocoWeights& weights) {
  LocoWeights out{};
  f32 sum = 0.0f;
  for (usize i = 0; i < weights.size(); ++i) {
    sum += weights[i];
    out[i] = sum > 0.000001f ? weights[i] / sum : 0.0f;
  }
  return out;
}

// An action or the knife takes one slot alone, and planting or defusing leaves all of them at
// zero. While aiming, neutral stays at 1 and up or down comes on top, so the sum can exceed 1; a
// pitch of -0.75 gives up 0.5.
UpperWeights upper_body_targets(AnimationState state, std::optional<game::WeaponType> weapon, f32 aim_pitch) {
  UpperWeights out{};
  switch (state) {
    case AnimationState::Shooting: out[kShoot] = 1.0f; return out;
    case AnimationState::Reloading: out[kReload] = 1.0f; return out;
    case AnimationState::Throwing: out[kThrow] = 1.0f; return out;
    case AnimationState::KnifeAttacking: out[kKnifeAttack] = 1.0f; return out;
    case AnimationState::Planting:
    case AnimationState::Defusing: return out;
    default: break;
  }
  if (weapon == game::WeaponType::Knife) {
    out[kKnife] = 1.0f;
    return out;
  }
  const f32 p = std::clamp(aim_pitch, -1.5f, 1.5f) / 1.5f;
  out[kAimNeutral] = 1.0f;
  out[kAimUp] = std::max(-p, 0.0f);
  out[kAimDown] = std::max(p, 0.0f);
  return out;
}

// Closes a share dt / r of the remaining gap, so it rises faster than it falls: active from 0 with
// dt 0.01 gives 0.2, then 0.36. Capping the share at 1 stops a long frame from overshooting.
f32 step_hit_react(f32 progress, bool active, f32 dt) {
  const f32 r = active ? kHitReactRise : kHitReactFall;
  const f32 target = active ? 1.0f : 0.0f;
  return progress + (target - progress) * std::min(std::max(dt / r, 0.0f), 1.0f);
}

f32 stride_rate(f32 speed, bool crouched) {
  const f32 d = crouched ? 2.0f : 0.8f;
  const f32 rate = speed / (crouched ? 0.88f : 4.665f);
  return std::clamp(rate, 0.5f / d, (crouched ? 5.0f : 1.4f) / d);
}

// An empty result makes blend_character leave the weapon node as it is, whereas the knife's zero
// row sets it to no tilt.
std::optional<RecoilRow> recoil_row(game::WeaponType weapon) {
  using game::WeaponType;
  switch (weapon) {
    case WeaponType::Knife: return RecoilRow{0.0f, 0.0f};
    case WeaponType::Pistol: return RecoilRow{0.05f, kRestTilt};
    case WeaponType::BigPistol: return RecoilRow{0.09f, kRestTilt};
    case WeaponType::SMG: return RecoilRow{0.03f, kRestTilt};
    case WeaponType::Shotgun: return RecoilRow{0.15f, kRestTilt};
    case WeaponType::Rifle: return RecoilRow{0.08f, kRestTilt};
    case WeaponType::Sniper: return RecoilRow{0.18f, kRestTilt};
    default: return std::nullopt;
  }
}

void blend_character(torvu::Graph& graph, game::CharacterInstance& c, f32 dt) {
  // The share of the remaining gap closed this frame: dt 0.016 gives 0.2, and 0.08 or more jumps
  // straight to the target.
  const f32 k = std::clamp(dt / kBlendSeconds, 0.0f, 1.0f);
  if (c.current_animation != c.target_animation) c.apply_state_to_absm(graph, c.target_animation);
  // Read after the state change above, so the weights follow the state the character is in now.
  const AnimationState state = c.current_animation;
  const bool has_machine_node = c.absm.is_some() && graph.try_get_node(c.absm).has_value();
  game::CharacterMachine* machine = has_machine_node ? game::character_machine(graph, c.absm) : nullptr;

  if (has_machine_node) {
    if (c.current_loco_weights.size() != kLocoWeightCount) c.current_loco_weights.resize(kLocoWeightCount, 0.0f);
    // A dead character's locomotion weights freeze at their last values and aren't written again,
    // while the upper body and hit reaction go on easing.
    const bool moving = state != AnimationState::Dead;
    if (moving) {
      const LocoWeights target =
          locomotion_targets(state, c.is_crouching, c.move_x_local, c.move_y_local, c.world_horizontal_speed);
      for (usize i = 0; i < kLocoWeightCount; ++i)
        c.current_loco_weights[i] += (target[i] - c.current_loco_weights[i]) * k;
    }
    c.hit_react_progress = step_hit_react(c.hit_react_progress, c.hit_react_active, dt);
    const UpperWeights upper = upper_body_targets(state, c.current_weapon_type, c.aim_pitch);
    for (usize i = 0; i < kUpperWeightCount; ++i) c.current_l1_weights[i] += (upper[i] - c.current_l1_weights[i]) * k;

    if (machine != nullptr) {
      torvu::machine::ParameterContainer& parameters = machine->parameters_mut();
      // The weights go to the places found once while the machine's names stay; by name (which
      // adds a missing one) until all of them are found.
      const bool placed = c.blend_weight_serial != 0 && c.blend_weight_serial == parameters.lookup_serial();
      // Slots run locomotion, upper body, hit reaction, the order in which find_blend_weights
      // stored the positions; the two must stay in step.
      const auto write = [&](usize slot, std::string_view name, f32 value) {
        if (placed)
          *parameters.at_position_mut(c.blend_weight_positions[slot]) = torvu::machine::Parameter::weight(value);
        else
          set_weight(parameters, name, value);
      };
      if (moving) {
        LocoWeights current{};
        std::copy_n(c.current_loco_weights.begin(), kLocoWeightCount, current.begin());
        // The easing works on plain weights, and the chain is derived afresh from them, since
        // chain values depend on the weights before them.
        const LocoWeights chain = chain_parameters(current);
        for (usize i = 0; i < kLocoWeightCount; ++i) write(i, game::character_clip_weight(i), chain[i]);
      }
      for (usize i = 0; i < kUpperWeightCount; ++i)
        write(kLocoWeightCount + i, kUpperWeightNames[i], c.current_l1_weights[i]);
      write(kBlendWeightCount - 1, kHitReactWeightName, c.hit_react_progress * kHitReactScale);
      // Runs after the writes because those may have just added the missing names; a later call
      // can then use the positions.
      if (!placed) find_blend_weights(c, parameters);
    }
  }

  if (!c.ring_clip_durations.empty() && state != AnimationState::Dead)
    if (auto* player = graph.try_get_as_mut<torvu::AnimationPlayer>(c.animation_player)) {
      const bool crouched = is_crouch_state(state) || c.is_crouching;
      f32 phase = std::fmod(c.loco_phase + stride_rate(c.world_horizontal_speed, crouched) * dt, 1.0f);
      if (phase < 0.0f) phase += 1.0f;
      c.loco_phase = phase;
      torvu::NodeAnimationContainer& animations = player->animations.get_value_mut_silent();
      // One phase drives all these clips, scaled by each one's duration, so clips of different
      // lengths keep their feet in step: phase 0.5 puts a 0.8 second clip at 0.4.
      for (const auto& [clip, duration] : c.ring_clip_durations)
        if (torvu::NodeAnimation* animation = animations.get_mut(clip)) animation->set_time_position(phase * duration);
    }

  // Decays by 9 per second, so a full kick of 1 is gone in about 0.11 seconds. It sits before the
  // returns below, so it also runs down with no weapon in hand.
  if (c.recoil_progress > 0.0f) c.recoil_progress = std::max(c.recoil_progress - kRecoilDecay * dt, 0.0f);

  if (!c.current_weapon_type) return;
  const auto row = recoil_row(*c.current_weapon_type);
  if (!row) return;
  if (auto node = graph.try_get_node_mut(c.weapon)) {
    const f32 angle = row->rest_tilt + row->recoil * c.recoil_progress * c.recoil_jitter;
    const glm::quat rotation = glm::angleAxis(angle, glm::vec3(1.0f, 0.0f, 0.0f));
    torvu::Transform& transform = (**node).base_mut().local_transform_mut();
    if (!tilt_unchanged(transform.rotation().get(), rotation)) transform.set_rotation(rotation);
  }
}

// A missing machine, player or weapon node skips just the matching step for that character.
void blend_characters(torvu::Graph& graph, game::CharacterManager& manager, f32 dt) {
  for (auto& [id, character] : manager.characters_mut()) blend_character(graph, character, dt);
}

}  // namespace varlen::client
