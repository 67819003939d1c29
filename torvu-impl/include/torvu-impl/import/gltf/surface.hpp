#pragma once

// The surface data of one glTF mesh primitive: its vertices in one of three fixed layouts
// (skinned, static, or positions only), its triangles from any triangle topology, its morph
// targets as blend shapes, and the normals and tangents the file leaves out, computed.
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-impl/import/gltf/accessor.hpp"
#include "torvu-impl/import/gltf/document.hpp"
#include "torvu-impl/import/gltf/error.hpp"
#include "torvu-impl/scene/surface_data.hpp"

namespace torvu::gltf {

// Names and default weights of a mesh's morph targets, shared by its primitives.
struct MorphNaming {
  std::vector<std::string> target_names;
  // The mesh's weights × 100 (blend-shape weights are percentages).
  std::vector<f32> default_weights;
};

// The offsets that are not exactly zero (an offset with a NaN is kept), by element number, as
// half floats.
BlendShapeOffsets iter_to_map(std::span<const glm::vec3> offsets);

// The triangles a draw sequence of the given topology makes. Not a triangle topology:
// `InvalidMode`; a sequence that does not suit the topology: `InvalidVertexCount`.
std::expected<std::vector<TriangleDefinition>, SurfaceDataError> build_triangle_data(
    PrimitiveMode mode, std::span<const u32> sequence);

// The surface data of one primitive, or none for point and line primitives. Every triangle
// index is checked against the vertex count (`InvalidIndex`). Streams that are named but cannot
// be read are reported with a warning: normals and tangents are then computed (when the
// primitive has texture coordinates to compute tangents from), texture coordinates are zero.
std::expected<std::optional<SurfaceData>, SurfaceDataError> build_surface_data(
    const Document& document, usize mesh_index, usize primitive_index, const MorphNaming& naming, BufferSpan buffers);

}  // namespace torvu::gltf
