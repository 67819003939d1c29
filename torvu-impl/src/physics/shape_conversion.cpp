// Collider shapes into engine shapes: primitives as they are, mesh triangles gathered into the
// collider's space, terrain height maps stitched into one grid.
#include "torvu-impl/physics/shape_conversion.hpp"

#include <fmt/format.h>

#include <cstring>

#include "torvu-core/log.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/node_container.hpp"
#include "torvu-impl/scene/raw_mesh_builder.hpp"
#include "torvu-resource/resource_header.hpp"

namespace torvu {

namespace shape_conversion_cpp {

// Coincident positions welded into one vertex.
using WeldBuilder = RawMeshBuilder<RawVertex>;

// Consumes the builder and copies its mesh into the plain vertex and index lists that the native
// trimesh and convex decomposition take. An empty builder gives empty lists, which
// gather_triangles passes on and its caller has to check.
physics::TriMeshData trimesh_of(WeldBuilder&& builder) {
  RawMesh<RawVertex> mesh = std::move(builder).build();
  physics::TriMeshData data;
  data.vertices.reserve(mesh.vertices.size());
  for (const RawVertex& v : mesh.vertices) data.vertices.emplace_back(v.x, v.y, v.z);
  data.triangles.reserve(mesh.triangles.size());
  for (const TriangleDefinition& t : mesh.triangles) data.triangles.push_back(t.indices);
  return data;
}

// Null both for a handle that no longer borrows and for a node without a MeshShapeSource, so a
// non-null result also tells that the handle is valid.
const MeshShapeSource* mesh_of(const NodePool& nodes, Handle<Node> handle) {
  auto node = nodes.try_borrow(handle);
  if (!node) return nullptr;
  return ComponentProvider<Node>::query_component_ref<MeshShapeSource>(**node);
}

void gather_mesh(const Node& node, const MeshShapeSource& mesh, const glm::mat4& inverse_transform,
                 WeldBuilder& builder) {
  // Takes a vertex from the node's own space to world space and then into the space that
  // `inverse_transform` leads to, so the result no longer depends on where the source node stands.
  const glm::mat4 m = inverse_transform * node.base().global_transform();
  for (const Surface& surface : mesh.shape_surfaces()) {
    UntypedResource::Guard guard = surface.data.get().untyped.lock();
    const ResourceState::Ok* ok = guard->state.as_ok();
    if (ok == nullptr) continue;
    const auto* data = dynamic_cast<const SurfaceData*>(&ok->data.get());
    if (data == nullptr) continue;
    const VertexBuffer& vertices = data->vertex_buffer;
    const std::optional<VertexAttribute>& position = vertices.attribute(VertexAttributeUsage::Position);
    // Only positions of at least three f32 can be copied as a vec3 below; a surface with another
    // layout adds nothing, and neither does one that is not loaded.
    if (!position || position->data_type != VertexAttributeDataType::F32 || position->size < 3) continue;
    const usize stride = vertices.vertex_size;
    for (const TriangleDefinition& triangle : data->geometry_buffer.triangles) {
      bool in_range = true;
      // All three corners are checked before one is inserted, so the builder gets a whole triangle
      // or nothing. With a stride of 32 and offset 0, index 2 needs 2 * 32 + 12 = 76 bytes of
      // vertex data.
      for (u32 index : triangle.indices)
        in_range =
            in_range && index < vertices.vertex_count &&
            static_cast<usize>(index) * stride + position->offset + 3 * sizeof(f32) <= vertices.data.size();
      if (!in_range) continue;
      for (u32 index : triangle.indices) {
        glm::vec3 p;
        // Copied bytewise, since the packed vertex data need not be aligned for a float vector.
        std::memcpy(&p.x, vertices.data.data() + static_cast<usize>(index) * stride + position->offset,
                    sizeof(p));
        glm::vec4 moved = m * glm::vec4(p, 1.0f);
        if (moved.w != 0.0f) moved /= moved.w;
        builder.insert(RawVertex{moved.x, moved.y, moved.z});
      }
    }
  }
}

void gather(std::span<const GeometrySource> sources, const glm::mat4& inverse_transform,
            const NodePool& nodes, WeldBuilder& builder) {
  // All sources feed one builder, so vertices are welded across meshes too. Sources that are gone
  // or hold no mesh are skipped without a message.
  for (const GeometrySource& source : sources) {
    auto node = nodes.try_borrow(source.handle);
    if (!node) continue;
    const MeshShapeSource* mesh = ComponentProvider<Node>::query_component_ref<MeshShapeSource>(**node);
    if (mesh != nullptr) gather_mesh(**node, *mesh, inverse_transform, builder);
  }
}

// One warning per collider until its text changes.
usize warning_id(Handle<Node> collider, u64 kind) {
  // `kind` keeps the warnings of one collider apart: 1 is the empty triangle mesh, 2 the refused
  // primitive.
  return static_cast<usize>((static_cast<u64>(collider.index()) << 20) ^
                            (static_cast<u64>(collider.generation()) << 44) ^ (kind * 0x9E3779B97F4A7C15ull));
}

std::string name_of(const NodePool& nodes, Handle<Node> handle) {
  auto node = nodes.try_borrow(handle);
  return node ? std::string((*node)->base().name_str())
              : fmt::format("{}:{}", handle.index(), handle.generation());
}

// Safe against huge chunk grids: at most this many heights.
constexpr usize kMaxHeightFieldSamples = usize(1) << 24;

}  // namespace shape_conversion_cpp

using namespace shape_conversion_cpp;

physics::TriMeshData gather_triangles(std::span<const GeometrySource> sources,
                                      const glm::mat4& inverse_transform, const NodePool& nodes) {
  WeldBuilder builder(1024, 1024);
  gather(sources, inverse_transform, nodes, builder);
  return trimesh_of(std::move(builder));
}

// Joins the chunks into one column-major grid (column times rows plus row) and gives nullopt if
// the map is too small, has no chunks or exceeds the sample limit. Spots that no chunk covers stay
// at height 0.
std::optional<physics::HeightFieldData> terrain_height_field(const TerrainShapeSource& terrain,
                                                             const glm::vec3& local_scale) {
  const glm::uvec2 size = terrain.height_map_size();
  const u32 hx = size.x;
  const u32 hy = size.y;
  const usize chunks = terrain.chunk_count();
  // The outermost sample on each side is dropped, so a map of 3 leaves a single sample and
  // anything less would make the subtractions below wrap around.
  if (hx < 3 || hy < 3 || chunks == 0) return std::nullopt;
  glm::ivec2 low = terrain.chunk_grid_position(0);
  glm::ivec2 high = low;
  for (usize i = 1; i < chunks; ++i) {
    low = glm::min(low, terrain.chunk_grid_position(i));
    high = glm::max(high, terrain.chunk_grid_position(i));
  }
  // Chunk positions may be negative, so the extent is counted from the lowest one, in 64 bits.
  const u64 nx = static_cast<u64>(static_cast<i64>(high.x) - low.x + 1);
  const u64 ny = static_cast<u64>(static_cast<i64>(high.y) - low.y + 1);
  // A chunk of h samples has h - 2 inner ones and h - 3 cells, and neighbours share their edge
  // samples. Two chunks side by side with hx = 5 give 2 * 2 + 1 = 5 columns.
  const u64 rows = static_cast<u64>(hy - 3) * ny + 1;
  const u64 cols = static_cast<u64>(hx - 3) * nx + 1;
  if (rows * cols > kMaxHeightFieldSamples || rows > 0xFFFF'FFFFu || cols > 0xFFFF'FFFFu) return std::nullopt;

  physics::HeightFieldData field;
  field.rows = static_cast<u32>(rows);
  field.cols = static_cast<u32>(cols);
  field.heights.assign(rows * cols, 0.0f);
  const glm::vec2 chunk_size = terrain.chunk_size();
  // Spans the whole stitched grid in x and z. The y scale is 1 because local_scale.y is multiplied
  // into each height below; setting it here as well would apply it twice.
  field.scale = glm::vec3(static_cast<f32>(nx) * chunk_size.x * local_scale.x, 1.0f,
                          static_cast<f32>(ny) * chunk_size.y * local_scale.z);
  // With a size of 3 there are no cells to remove.
  const bool holes = terrain.holes_enabled() && hx > 3 && hy > 3;
  if (holes) field.cell_status.assign((rows - 1) * (cols - 1), 0);
  const u32 cell_rows = field.rows - 1;
  for (usize chunk = 0; chunk < chunks; ++chunk) {
    terrain.read_chunk(chunk, [&](const TerrainChunkSamples& samples) {
      const u64 row0 = static_cast<u64>(samples.grid_position.y - low.y) * (hy - 3);
      const u64 col0 = static_cast<u64>(samples.grid_position.x - low.x) * (hx - 3);
      if (samples.heights && samples.heights->size() >= static_cast<usize>(hx) * hy) {
        const std::span<const f32> heights = *samples.heights;
        // Starts at 1 and stops before the last sample to leave out the border. With hx = 5, chunk
        // 0 fills columns 0 to 2 and chunk 1 columns 2 to 4; the shared column keeps the value of
        // the chunk read last.
        for (u32 i = 1; i + 1 < hy; ++i)
          for (u32 k = 1; k + 1 < hx; ++k) {
            const u64 r = row0 + i - 1;
            const u64 c = col0 + k - 1;
            field.heights[c * rows + r] = heights[static_cast<usize>(i) * hx + k] * local_scale.y;
          }
      }
      if (!holes || !samples.hole_mask) return;
      const std::span<const u8> mask = *samples.hole_mask;
      const u32 mask_width = hx - 3;
      for (u32 j = 0; j < hy - 3; ++j)
        for (u32 k = 0; k < mask_width; ++k) {
          // Cells beyond the end of a short mask keep status 0, which is also what a mask value of
          // 128 or more gives.
          const usize at = static_cast<usize>(j) * mask_width + k;
          if (at >= mask.size()) continue;
          const u64 r = row0 + j;
          const u64 c = col0 + k;
          field.cell_status[c * cell_rows + r] = mask[at] >= 128 ? 0 : physics::kHeightFieldCellRemoved;
        }
    });
  }
  return field;
}

std::optional<physics::SharedShape> collider_shape_into_native_shape(const ColliderShape& shape,
                                                                     const glm::mat4& inverse_transform,
                                                                     Handle<Node> collider,
                                                                     const NodePool& nodes) {
  using physics::NativeShape;
  std::optional<physics::SharedShape> result;
  // Stays true just for shapes given by sizes and points. Shapes built from nodes clear it, so
  // that their missing result is not reported below as a bad size.
  bool primitive = true;
  std::visit(
      [&](const auto& c) {
        using C = std::decay_t<decltype(c)>;
        const auto& v = c.value;
        if constexpr (std::is_same_v<C, ColliderShape::Ball>) {
          result = NativeShape::ball(v.radius);
        } else if constexpr (std::is_same_v<C, ColliderShape::Cylinder>) {
          result = NativeShape::cylinder(v.half_height, v.radius);
        } else if constexpr (std::is_same_v<C, ColliderShape::Cone>) {
          result = NativeShape::cone(v.half_height, v.radius);
        } else if constexpr (std::is_same_v<C, ColliderShape::Cuboid>) {
          result = NativeShape::cuboid(v.half_extents);
        } else if constexpr (std::is_same_v<C, ColliderShape::Capsule>) {
          result = NativeShape::capsule(v.begin, v.end, v.radius);
        } else if constexpr (std::is_same_v<C, ColliderShape::Segment>) {
          result = NativeShape::segment(v.begin, v.end);
        } else if constexpr (std::is_same_v<C, ColliderShape::Triangle>) {
          result = NativeShape::triangle(v.a, v.b, v.c);
        } else if constexpr (std::is_same_v<C, ColliderShape::Trimesh>) {
          primitive = false;
          // A trimesh without sources ends without a shape and without a warning.
          if (v.sources.empty()) return;
          physics::TriMeshData data = gather_triangles(v.sources, inverse_transform, nodes);
          if (data.triangles.empty()) {
            // No phantom triangle at the origin: the collider simply gets no native collider.
            Log::writeln_once(
                warning_id(collider, 1), LogLevel::Warning,
                fmt::format("Failed to create triangle mesh collider for {}, it has no vertices!",
                            name_of(nodes, collider)));
            return;
          }
          result = NativeShape::trimesh(std::move(data));
        } else if constexpr (std::is_same_v<C, ColliderShape::Heightfield>) {
          primitive = false;
          auto node = nodes.try_borrow(v.geometry_source.handle);
          if (!node) return;
          const auto* terrain = ComponentProvider<Node>::query_component_ref<TerrainShapeSource>(**node);
          if (terrain == nullptr) return;
          // The scale is the terrain node's local one; `inverse_transform` plays no part for
          // height fields.
          std::optional<physics::HeightFieldData> field =
              terrain_height_field(*terrain, (*node)->base().local_transform().scale().get());
          if (field) result = NativeShape::height_field(std::move(*field));
        } else {
          primitive = false;
          const MeshShapeSource* mesh = mesh_of(nodes, v.geometry_source.handle);
          if (mesh == nullptr) return;
          WeldBuilder builder(1024, 1024);
          // The borrow can be dereferenced here because mesh_of has just returned non-null for the
          // same handle.
          gather_mesh(**nodes.try_borrow(v.geometry_source.handle), *mesh, inverse_transform, builder);
          result = NativeShape::convex_decomposition(trimesh_of(std::move(builder)));
        }
      },
      shape.value);
  if (primitive && !result) {
    Log::writeln_once(
        warning_id(collider, 2), LogLevel::Warning,
        fmt::format("The shape of collider {} has a negative or non-finite size, it gets no native "
                    "collider!",
                    name_of(nodes, collider)));
  }
  return result;
}

}  // namespace torvu
