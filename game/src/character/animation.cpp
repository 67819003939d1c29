// The character's two-layer blending state machine (locomotion, upper body) in the engine's
// machine node, and the state switch with its one-shot clip restarts.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "game/character/character_animation.hpp"
#include "game/character/character_instance.hpp"
#include "game/time_units.hpp"
#include "torvu-core/log.hpp"
#include "torvu-impl/scene/animation/absm.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"
#include "torvu-impl/scene/graph.hpp"

namespace varlen::game {

namespace character_animation_detail {

// Pairs a locomotion clip with the machine parameter that weighs it in the blend.
struct ClipSlot {
  std::string_view clip;
  std::string_view weight;
};

// The row is the slot number that character_clip_name and character_clip_weight take, and the
// order of the blend's inputs. Idle must stay first: build_character_machine gives slot 0 the
// starting weight of 1.
constexpr std::array<ClipSlot, kCharacterClipCount> kLocoSlots = {{
    {"Idle_Loop", "LocoGroundIdleW"},
    {"Jog_Fwd_Loop", "LocoGroundFwdW"},
    {"Jog_Fwd_R_Loop", "LocoGroundFwdRW"},
    {"Jog_Right_Loop", "LocoGroundRightW"},
    {"Jog_Bwd_R_Loop", "LocoGroundBwdRW"},
    {"Jog_Bwd_Loop", "LocoGroundBwdW"},
    {"Jog_Bwd_L_Loop", "LocoGroundBwdLW"},
    {"Jog_Left_Loop", "LocoGroundLeftW"},
    {"Jog_Fwd_L_Loop", "LocoGroundFwdLW"},
    {"Walk_Loop", "LocoGroundFwdWalkW"},
    {"Sprint_Loop", "LocoGroundFwdSprintW"},
    {"Crouch_Idle_Loop", "LocoCrouchIdleW"},
    {"Crouch_Fwd_Loop", "LocoCrouchFwdW"},
    {"Crouch_Fwd_R_Loop", "LocoCrouchFwdRW"},
    {"Crouch_Right_Loop", "LocoCrouchRightW"},
    {"Crouch_Bwd_R_Loop", "LocoCrouchBwdRW"},
    {"Crouch_Bwd_Loop", "LocoCrouchBwdW"},
    {"Crouch_Bwd_L_Loop", "LocoCrouchBwdLW"},
    {"Crouch_Left_Loop", "LocoCrouchLeftW"},
    {"Crouch_Fwd_L_Loop", "LocoCrouchFwdLW"},
    {"Jump_Start", "LocoJumpingW"},
    {"Jump_Loop", "LocoFallingW"},
    {"Jump_Land", "LocoLandingW"},
    {"Death01", "LocoDeadW"},
    {"Fixing_Kneeling", "LocoKneelingW"},
}};

// An upper-body clip with its weight parameter and the weight it starts at.
struct UpperSlot {
  std::string_view weight;
  std::string_view clip;
  f32 initial;
};

// The starting weights add up to 1, all of it on AimNeutralW, so a new machine holds the neutral
// aim until someone changes the parameters.
constexpr std::array<UpperSlot, kUpperBodyClipCount> kUpperSlots = {{
    {"AimNeutralW", "Pistol_Idle_Loop", 1.0f},
    {"AimUpW", "Pistol_Aim_Up", 0.0f},
    {"AimDownW", "Pistol_Aim_Down", 0.0f},
    {"KnifeW", "Sword_Idle", 0.0f},
    {"ReloadW", "Pistol_Reload", 0.0f},
    {"ShootW", "Pistol_Shoot", 0.0f},
    {"ThrowW", "Punch_Cross", 0.0f},
    {"KnifeAttackW", "Sword_Attack_Standing", 0.0f},
    {"HitReactW", "Hit_Chest", 0.0f},
}};

// Parameter order of the upper-body weights (not the blend order).
constexpr std::array<std::string_view, kUpperBodyClipCount> kUpperParameterOrder = {
    "AimUpW", "AimNeutralW", "AimDownW", "KnifeW", "ReloadW", "ShootW", "ThrowW", "KnifeAttackW", "HitReactW"};

// Searches by name because kUpperParameterOrder lists the weights in another order than
// kUpperSlots, so an index into one does not fit the other. A name that is not in the table starts
// at 0.
f32 upper_initial(std::string_view weight) {
  for (const UpperSlot& slot : kUpperSlots)
    if (slot.weight == weight) return slot.initial;
  return 0.0f;
}

// A missing clip is replaced by the fallback, so each slot still gets a play node and its weight
// parameter keeps a meaning.
ClipHandle clip_or(const ClipMap& clips, std::string_view name, ClipHandle fallback) {
  const auto found = clips.find(std::string(name));
  return found != clips.end() ? found->second : fallback;
}

// The nodes of the subtree under `bone` (bone included).
void collect_subtree(const torvu::Graph& graph, NodeHandle bone, std::vector<NodeHandle>& out) {
  // An explicit stack takes the place of recursion. A handle that no longer resolves is skipped
  // together with whatever was below it.
  std::vector<NodeHandle> stack{bone};
  while (!stack.empty()) {
    const NodeHandle handle = stack.back();
    stack.pop_back();
    auto node = graph.try_get_node(handle);
    if (!node) continue;
    out.push_back(handle);
    for (const NodeHandle child : (**node)->base().children()) stack.push_back(child);
  }
}

// A handle that does not resolve is passed over silently, so callers need not check it first.
void set_node_enabled(torvu::Graph& graph, NodeHandle handle, bool enabled) {
  if (auto node = graph.try_get_node_mut(handle)) (**node)->base_mut().set_enabled(enabled);
}

}  // namespace character_animation_detail

using namespace character_animation_detail;

// An index past the end gives the last slot instead of reading outside the table.
std::string_view character_clip_name(usize slot) { return kLocoSlots[std::min(slot, kCharacterClipCount - 1)].clip; }
std::string_view character_clip_weight(usize slot) {
  return kLocoSlots[std::min(slot, kCharacterClipCount - 1)].weight;
}
// The index follows kUpperSlots, the blend order, and not kUpperParameterOrder; past the end it
// gives the last slot.
std::string_view upper_body_clip_name(usize index) { return kUpperSlots[std::min(index, kUpperBodyClipCount - 1)].clip; }
std::string_view upper_body_clip_weight(usize index) {
  return kUpperSlots[std::min(index, kUpperBodyClipCount - 1)].weight;
}

// Builds two layers of the same shape: a play node per slot, all feeding one blend node that is
// the layer's only state. With no transitions, what is shown changes through the weight parameters
// alone. Idle_Loop is the one clip that must exist, since it stands in for the others when they
// are missing.
std::optional<CharacterMachine> build_character_machine(const torvu::Graph& graph, NodeHandle root,
                                                        const ClipMap& clips) {
  const auto idle = clips.find("Idle_Loop");
  if (idle == clips.end()) {
    torvu::Log::warn("Character ABSM: soldier.glb missing Idle_Loop — skipping ABSM build");
    return std::nullopt;
  }
  using PoseNode = torvu::machine::PoseNode<NodeHandle>;
  using BlendPose = torvu::machine::BlendPose<NodeHandle>;
  using PoseWeight = torvu::machine::PoseWeight;
  CharacterMachine machine;
  // Starts from no layers, so that locomotion is layer 0 and the upper body layer 1.
  machine.layers_mut().clear();

  {
    torvu::machine::MachineLayer<NodeHandle> layer;
    layer.set_name("Locomotion");
    layer.set_weight(1.0f);
    std::vector<BlendPose> inputs;
    for (const ClipSlot& slot : kLocoSlots) {
      const auto play = layer.add_node(PoseNode::make_play_animation(clip_or(clips, slot.clip, idle->second)));
      inputs.emplace_back(PoseWeight::parameter(std::string(slot.weight)), play);
    }
    const auto blend = layer.add_node(PoseNode(torvu::machine::BlendAnimations<NodeHandle>(std::move(inputs))));
    const auto state = layer.add_state(torvu::machine::State<NodeHandle>("LocoBlend", blend));
    layer.set_entry_state(state);
    machine.layers_mut().push_back(std::move(layer));
  }
  {
    torvu::machine::MachineLayer<NodeHandle> layer;
    layer.set_name("UpperBody");
    layer.set_weight(1.0f);
    std::vector<NodeHandle> excluded;
    // The legs are left out of this layer with everything below them, so that locomotion keeps
    // moving them under an aiming or reloading upper body. A bone that is not found is simply not
    // masked.
    for (std::string_view leg : {"DEF-thigh.L", "DEF-thigh.R"})
      if (auto bone = find_bone(graph, root, leg)) collect_subtree(graph, *bone, excluded);
    // These go in one by one, without their subtrees: taking the subtree of a spine bone would
    // also mask the chest and arms this layer is there to move.
    for (std::string_view single : {"DEF-hips", "DEF-spine", "DEF-spine.001"})
      if (auto bone = find_bone(graph, root, single)) excluded.push_back(*bone);
    layer.set_mask(torvu::machine::LayerMask<NodeHandle>(std::move(excluded)));
    std::vector<BlendPose> inputs;
    for (const UpperSlot& slot : kUpperSlots) {
      const auto play = layer.add_node(PoseNode::make_play_animation(clip_or(clips, slot.clip, idle->second)));
      inputs.emplace_back(PoseWeight::parameter(std::string(slot.weight)), play);
    }
    const auto blend = layer.add_node(PoseNode(torvu::machine::BlendAnimations<NodeHandle>(std::move(inputs))));
    const auto state = layer.add_state(torvu::machine::State<NodeHandle>("AimHold", blend));
    layer.set_entry_state(state);
    machine.layers_mut().push_back(std::move(layer));
  }

  torvu::machine::ParameterContainer& parameters = machine.parameters_mut();
  // Overwrites a parameter that already exists instead of adding a second one of the same name, so
  // each weight has one entry whether or not something created it before.
  const auto add_or_set = [&](std::string_view name, f32 value) {
    if (torvu::machine::Parameter* existing = parameters.get_mut(name))
      *existing = torvu::machine::Parameter::weight(value);
    else
      parameters.add(name, torvu::machine::Parameter::weight(value));
  };
  // All locomotion weight starts on slot 0, the idle clip; the rest start at 0.
  for (usize slot = 0; slot < kCharacterClipCount; ++slot) add_or_set(kLocoSlots[slot].weight, slot == 0 ? 1.0f : 0.0f);
  for (std::string_view name : kUpperParameterOrder) add_or_set(name, upper_initial(name));
  return machine;
}

// Gives a none handle when there is no player or no machine could be built. The machine is built
// before the player is touched, so after a failed build the player still applies its clips itself.
NodeHandle add_character_state_machine(torvu::Graph& graph, NodeHandle root, NodeHandle animation_player,
                                       const ClipMap& clips) {
  if (animation_player.is_none()) return NodeHandle();
  auto machine = build_character_machine(graph, root, clips);
  if (!machine) return NodeHandle();
  // The machine plays the clips; the player's own playback would add all of them on top.
  if (auto* player = graph.try_get_as_mut<torvu::AnimationPlayer>(animation_player)) player->auto_apply = false;
  const NodeHandle node = torvu::AnimationBlendingStateMachineBuilder(torvu::BaseBuilder().with_name("CharacterABSM"))
                              .with_machine(std::move(*machine))
                              .with_animation_player(animation_player)
                              .build(graph);
  (void)graph.link_nodes(node, root);
  return node;
}

// Null when the handle does not resolve or the node carries no state machine. The pointer reaches
// into the node and is good no longer than the node itself.
CharacterMachine* character_machine(torvu::Graph& graph, NodeHandle absm) {
  auto node = graph.try_get_node_mut(absm);
  if (!node) return nullptr;
  auto* found = torvu::ComponentProvider<torvu::Node>::query_component_mut<torvu::AnimationBlendingStateMachine>(**node);
  return found ? &found->machine.get_value_mut_silent() : nullptr;
}

const CharacterMachine* character_machine(const torvu::Graph& graph, NodeHandle absm) {
  // The lookup changes nothing: the mutable one serves both.
  return character_machine(const_cast<torvu::Graph&>(graph), absm);
}

// Poses the character if its turn has come and returns whether it counts as posed. The machine is
// advanced by the whole time gathered since the last evaluation, not by dt, so a body posed every
// few ticks still animates at normal speed.
bool CharacterInstance::pose_at_drawn_rate(torvu::Graph& graph, f32 dt) {
  const DrawnPoseTurn turn = take_drawn_pose_turn(graph, dt);
  if (!turn.evaluate_for) return turn.posed;
  auto* machine = graph.try_get_as_mut<torvu::AnimationBlendingStateMachine>(absm);
  auto* player = graph.try_get_as_mut<torvu::AnimationPlayer>(animation_player);
  if (machine == nullptr || player == nullptr) return true;
  // Cleared only once both components are found; before that the time stays gathered for a later
  // evaluation.
  far_pose_time = 0.0f;
  const torvu::AnimationPose<NodeHandle>& pose = machine->machine.get_value_mut_silent().evaluate_pose(
      player->animations.get_value_mut_silent(), *turn.evaluate_for);
  torvu::apply_animation_pose(graph.pool_mut(), pose);
  return true;
}

// Decides whether the body is evaluated now and for how much time. A sparsely posed body must have
// waited long enough both in time and in drawn frames, and be seen or cast a visible shadow; any
// other body is due on each call.
CharacterInstance::DrawnPoseTurn CharacterInstance::take_drawn_pose_turn(torvu::Graph& graph, f32 dt) {
  if (current_animation == AnimationState::Dead || absm.is_none()) {
    // Nothing to pose: a body drawn whole takes its turns and its refresh as a posed one does.
    if (!posed_as_far()) far_posed = true;
    return {.posed = true, .evaluate_for = std::nullopt};
  }
  // pose_at_drawn_rate evaluates the machine itself, so the node is kept disabled. The check is
  // repeated on each call because apply_state_to_absm enables the node again when a character
  // leaves Dead.
  if (auto node = graph.try_get_node_mut(absm); node && (**node)->base().is_enabled())
    (**node)->base_mut().set_enabled(false);
  const bool sparse = posed_sparsely();
  // A whole body out of view still shows its shadow.
  const bool seen = in_view || !drawn_far(body_drawing);
  const bool tiny = body_drawing == BodyDrawing::Tiny;
  const torvu::u8 frames = tiny ? kTinyPoseFrames : kFarPoseFrames;
  // Each far body on its own tick of the few: one turned far starts a share of the wait in; so
  // does one turned far or tiny on its own drawn frame of the few.
  if (sparse && !posed_far) far_pose_time = static_cast<f32>(root.index() % kFarPoseTicks) * kTickSeconds;
  // The remainder is at most frames - 1 and the step below adds one, so bodies with neighbouring
  // indices come due on different frames. A change between far and tiny starts the count anew,
  // because the number of frames to wait differs.
  if (sparse && (!posed_far || tiny != posed_tiny)) far_frames_waited = root.index() % frames;
  posed_far = sparse;
  posed_tiny = tiny;
  // Time is gathered for bodies posed in full as well, so one that stops being sparse catches up
  // on what it had waited in its next evaluation.
  far_pose_time += dt;
  // Stops at the limit, so a body that stays out of view for long does not count on without end.
  if (sparse && far_frames_waited < frames) ++far_frames_waited;
  // Slightly under the whole wait, so that steps of a tick each reach it on the third.
  far_posed = !sparse || (seen && far_pose_time >= (static_cast<f32>(kFarPoseTicks) - 0.5f) * kTickSeconds &&
                          far_frames_waited >= frames);
  // Not due yet: the time and the frame count stay as they are and the next call goes on from
  // them. With a wait of three ticks the time limit is 2.5 ticks, so 2 ticks fall short and 3
  // pass.
  if (!far_posed) return {.posed = false, .evaluate_for = std::nullopt};
  // Only the frame count starts over here; pose_at_drawn_rate clears the time after it has used
  // it.
  far_frames_waited = 0;
  return {.posed = true, .evaluate_for = far_pose_time};
}

// Records the new state, switches the nodes off for Dead and on again after it, and rewinds the
// clip of a one-shot state. The state is stored even without a machine, since take_drawn_pose_turn
// reads it.
void CharacterInstance::apply_state_to_absm(torvu::Graph& graph, AnimationState new_state) {
  const AnimationState old = current_animation;
  current_animation = new_state;
  if (absm.is_none()) return;
  if (new_state == AnimationState::Dead) {
    set_node_enabled(graph, absm, false);
    set_node_enabled(graph, animation_player, false);
    return;
  }
  if (old == AnimationState::Dead) {
    set_node_enabled(graph, absm, true);
    set_node_enabled(graph, animation_player, true);
  }
  // Applying the same state again must not rewind its clip, or a state set on each tick would hold
  // the clip at its first frame.
  if (new_state == old) return;
  ClipHandle restart;
  switch (new_state) {
    case AnimationState::Jumping: restart = jump_start_clip; break;
    case AnimationState::Landing: restart = jump_land_clip; break;
    case AnimationState::Reloading: restart = reload_clip; break;
    case AnimationState::Throwing: restart = throw_clip; break;
    case AnimationState::KnifeAttacking: restart = knife_attack_clip; break;
    // The other states have no clip to restart; theirs run on and only the weights change.
    default: return;
  }
  if (restart.is_some()) rewind_clip(graph, animation_player, restart);
}

// Where a clip lands when it is sent to time 0 but plays only the slice from start to end. Without
// looping, 0 is clamped into the slice: 0.5 to 2.0 gives 0.5. With looping it is wrapped: for the
// same slice d is -0.5 and the length 1.5, so d becomes 1.0 and the result is 1.5.
f32 rewound_time(f32 start, f32 end, bool looped) {
  // The larger of start and end as upper bound keeps the clamp valid for a reversed slice.
  if (!looped) return std::clamp(0.0f, start, std::max(start, end));
  if (start <= 0.0f && 0.0f <= end) return 0.0f;
  f32 d = 0.0f - start;
  const f32 len = end - start;
  // An empty, reversed or NaN slice gives its start; the division below needs a positive length.
  if (!(len > 0.0f)) return start;
  // Counts the whole lengths in d. A slice from -2.0 to -0.5 has d = 2.0 and k = 1, which leaves
  // 0.5 and gives -1.5. A negative d needs one length more to come out at or above zero.
  const f32 k = std::floor(std::fabs(d / len));
  if (d >= len)
    d = d - len * k;
  else if (d < 0.0f)
    d = d + len * (k + 1.0f);
  return start + d;
}

// Does nothing when the player or the clip cannot be found, so a model without that animation only
// misses the restart.
void CharacterInstance::rewind_clip(torvu::Graph& graph, NodeHandle animation_player, ClipHandle clip) {
  if (animation_player.is_none() || clip.is_none()) return;
  auto* player = graph.try_get_as_mut<torvu::AnimationPlayer>(animation_player);
  if (!player) return;
  torvu::NodeAnimation* animation = player->animations.get_value_mut_silent().get_mut(clip);
  if (!animation) return;
  animation->set_time_position(rewound_time(animation->time_slice.start, animation->time_slice.end, animation->looped));
}

}  // namespace varlen::game
