#pragma once

// The short particle bursts of flashbang and HE detonations: one sphere emitter each, drawn with
// the smoke puff sprite.
#include <string_view>

#include "client/fx/effect_mesh.hpp"

namespace varlen::client {

enum class DetonationBurst : game::u8 {
  FlashbangPop,
  FlashbangSparks,
  HEFireball,
  HESparks,
  BombFireball,
  BombShockwave,
};

// A new particle material: the smoke puff sprite with hard soft-particle edges.
EffectMaterial detonation_particle_material();
// The burst's node, named after it, above `point` by its own offset; with its own new material
// unless one is given to share.
torvu::Handle<torvu::Node> build_detonation_burst(torvu::Graph& graph, DetonationBurst burst, glm::vec3 point,
                                                  const EffectMaterial* material = nullptr);

}  // namespace varlen::client
