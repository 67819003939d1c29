#pragma once

// Repairs of freshly instantiated models, over a whole subtree: weapon models attached to
// characters get new normals and standard materials; maps, first-person weapons, grenades and
// characters get their tangents sanitised (a NaN tangent poisons lighting).
#include "game/scene_util.hpp"

namespace torvu {
class Graph;
}

namespace varlen::game {

// Flat normals for every surface of every mesh; a surface whose layout lacks positions or
// normals is logged and passed over.
void recalculate_normals_in_subtree(torvu::Graph& graph, NodeHandle root);

// A new material of the standard shader per surface keeping only the diffuse and normal
// textures and the diffuse colour; the meshes stop casting shadows. Surfaces whose material is
// not loaded keep it.
void convert_gltf_materials_to_standard_in_subtree(torvu::Graph& graph, NodeHandle root);

// Tangents with a NaN or infinite component become (1, 0, 0, 1); finite ones stay.
void sanitize_tangents_in_subtree(torvu::Graph& graph, NodeHandle root);

}  // namespace varlen::game
