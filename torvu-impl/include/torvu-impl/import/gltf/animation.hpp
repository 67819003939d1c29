#pragma once

// The animation step of the glTF import: each glTF animation becomes a keyframe animation whose
// tracks drive the scene nodes made for the glTF nodes (position, rotation and scale of bones
// and other nodes, blend-shape weights of meshes). Keys are thinned per property, tracks that
// never leave the rest pose in any animation are dropped, and all animations end up in one
// animation player node of the model's graph.
#include <optional>
#include <span>
#include <vector>

#include "torvu-core/pool/handle.hpp"
#include "torvu-impl/import/gltf/accessor.hpp"
#include "torvu-impl/import/gltf/document.hpp"
#include "torvu-impl/scene/animation/animation_player.hpp"

namespace torvu::gltf {

// One animation for each glTF animation that imports, in document order. `node_handles` holds
// the scene node of every glTF node, by glTF node index; `graph` (only read) gives the rest
// values. An animation that cannot be read is logged as "Failed to import animation: {name}"
// and left out; the others import.
std::vector<NodeAnimation> import_animations(const Document& document,
                                             std::span<const Handle<torvu::Node>> node_handles,
                                             const Graph& graph, BufferSpan buffers);

// The whole step: imports the animations and, when there is at least one, adds an animation
// player named "AnimationPlayer" holding them, in order and applied automatically, under the
// graph's root. Gives the player, or none when no animation imported.
std::optional<Handle<torvu::Node>> import_animation_player(const Document& document,
                                                           std::span<const Handle<torvu::Node>> node_handles,
                                                           Graph& graph, BufferSpan buffers);

}  // namespace torvu::gltf
