#pragma once

// The character's own materials: at spawn every surface gets a fresh standard material painted
// in the flat team colour, keeping only the source normal map, so that later recolouring reaches
// only that body.
#include <glm/vec3.hpp>

#include "game/character/bones.hpp"
#include "torvu-core/color.hpp"
#include "torvu-core/types.hpp"

namespace varlen::game {

inline constexpr torvu::Color kRedTeamTint{220, 50, 50, 255};
inline constexpr torvu::Color kBlueTeamTint{50, 80, 220, 255};

// Every mesh under `root`: deferred path, casting shadows, one new tinted material per surface.
void apply_character_materials(torvu::Graph& graph, NodeHandle root, bool is_red_team);

// The tint for a team at sky openness `openness` (0 under a ceiling at the head, 1 in the open),
// saturation and brightness factors.
torvu::Color character_tint(bool is_red_team, torvu::f32 openness, torvu::f32 saturation, torvu::f32 brightness);

}  // namespace varlen::game
