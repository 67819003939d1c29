#pragma once

// The short particle bursts of flashbang and HE detonations: one sphere emitter each, drawn with
// the smoke puff sprite.
#include <string_view>

#include "client/fx/effect_mesh.hpp"

namespace varlen::client {

enum class DetonationBurst : game::u8 { FlashbangPop, FlashbangSparks, HEFireball, HESparks };

// The burst's node, named after it, above `point` by its own offset.
torvu::Handle<torvu::Node> build_detonation_burst(torvu::Graph& graph, DetonationBurst burst, glm::vec3 point);

}  // namespace varlen::client
