#pragma once

// The scene node that drives a character's animation player with a blending state machine: each
// graph update it ticks the clips the machine's active states use, blends the layers and writes
// the pose to the bones. The player's own playback is switched off while a machine drives it.
#include "torvu-animation/machine/machine.hpp"
#include "torvu-impl/scene/node.hpp"

namespace varlen::game {

using NodeHandle = torvu::Handle<torvu::Node>;
using CharacterMachine = torvu::machine::Machine<NodeHandle>;

class CharacterStateMachine final : public torvu::NodeOf<CharacterStateMachine> {
 public:
  static constexpr torvu::Uuid kTypeUuid = torvu::uuid_literal("5b0e6f0a-8f3e-4d57-9a39-7c1f2b8e4d21");

  torvu::Base base;
  CharacterMachine machine;
  NodeHandle animation_player;

  CharacterStateMachine() = default;
  CharacterStateMachine(torvu::Base b, CharacterMachine m, NodeHandle player)
      : base(std::move(b)), machine(std::move(m)), animation_player(player) {}

  void update(torvu::NodeUpdateContext& context) override;
  torvu::VisitResult visit(std::string_view name, torvu::Visitor& visitor) override;

  TORVU_REFLECT(CharacterStateMachine, "varlen_game::character::CharacterStateMachine", "varlen-game",
                torvu::reflect_doc(" Drives a character's animation player with a blending state machine."),
                torvu::reflect_derived<torvu::Node>(), TORVU_FIELD(base), TORVU_FIELD(machine))
};

}  // namespace varlen::game
