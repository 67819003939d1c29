#pragma once

// Recomputing a body's global transforms at once, so a ray cast right after sees its new pose.
#include "game/character/bones.hpp"

namespace torvu {
class Graph;
}

namespace varlen::server {

// The global transforms of the subtree at `from`. A pose changes neither enabled flags nor
// visibility; the graph's own update keeps those.
void refresh_body_transforms(torvu::Graph& graph, game::NodeHandle from);
// The same without the subtree at `later`, which the caller recomputes afterwards.
void refresh_body_transforms_but(torvu::Graph& graph, game::NodeHandle from, game::NodeHandle later);

}  // namespace varlen::server
