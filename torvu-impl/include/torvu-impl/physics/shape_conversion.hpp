#pragma once

// Collider shapes into physics-engine shapes: primitives as they are, triangles gathered from
// meshes into the collider's space, terrain height maps stitched into one height field.
#include <optional>

#include <glm/mat4x4.hpp>

#include "torvu-core/pool/handle.hpp"
#include "torvu-impl/physics/collider/collider_shape.hpp"
#include "torvu-impl/physics/native_shape.hpp"
#include "torvu-impl/scene/node_context.hpp"
#include "torvu-impl/scene/shape_sources.hpp"

namespace torvu {

// `inverse_transform` is the inverse of the collider node's isometric global transform;
// `collider` names it in warnings. None when no usable shape results (a shape with a negative
// size, a triangle mesh without triangles, missing or wrong-kind geometry sources).
std::optional<physics::SharedShape> collider_shape_into_native_shape(const ColliderShape& shape,
                                                                     const glm::mat4& inverse_transform,
                                                                     Handle<Node> collider, const NodePool& nodes);

// The triangles of the mesh nodes among `sources`, moved by `inverse_transform` × each mesh's
// global transform; exactly equal positions share one vertex. Surfaces whose geometry is not
// loaded, and triangles with an index past their vertices, are skipped.
physics::TriMeshData gather_triangles(std::span<const GeometrySource> sources, const glm::mat4& inverse_transform,
                                      const NodePool& nodes);

// The height field of a terrain with the given local scale; none for a terrain without chunks,
// with a height map smaller than 3 × 3 samples, or one too large to hold.
std::optional<physics::HeightFieldData> terrain_height_field(const TerrainShapeSource& terrain,
                                                             const glm::vec3& local_scale);

}  // namespace torvu
