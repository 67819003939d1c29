#pragma once

// Building a character's blending state machine from its clips by name: a full-body locomotion
// layer blending the 25 slot clips and an upper-body layer (legs, hips and lower spine masked
// out) blending the 9 aim and action clips, all by named weights, without transitions.
#include <map>
#include <optional>
#include <string>

#include "game/character/character_instance.hpp"
#include "torvu-impl/scene/animation/absm.hpp"

namespace varlen::game {

using CharacterMachine = torvu::NodeMachine;

// Clip name → clip handle of a character's animation player.
using ClipMap = std::map<std::string, ClipHandle, std::less<>>;

// Names and weight parameters of the upper-body clips, in blend order.
std::string_view upper_body_clip_name(usize index);
std::string_view upper_body_clip_weight(usize index);

// None (with a WARNING) without "Idle_Loop"; a missing clip plays "Idle_Loop" in its place.
std::optional<CharacterMachine> build_character_machine(const torvu::Graph& graph, NodeHandle root,
                                                        const ClipMap& clips);

// The machine in the engine's state machine node "CharacterABSM" under `root` driving
// `animation_player`; none without a player or a machine.
NodeHandle add_character_state_machine(torvu::Graph& graph, NodeHandle root, NodeHandle animation_player,
                                       const ClipMap& clips);

// The machine of a character's "CharacterABSM" node, reached as the game reaches it every frame;
// null for a handle that names no machine node.
CharacterMachine* character_machine(torvu::Graph& graph, NodeHandle absm);
const CharacterMachine* character_machine(const torvu::Graph& graph, NodeHandle absm);

// Where a rewind puts a clip's time: 0, wrapped into a looping clip's slice, clamped otherwise.
f32 rewound_time(f32 start, f32 end, bool looped);

}  // namespace varlen::game
