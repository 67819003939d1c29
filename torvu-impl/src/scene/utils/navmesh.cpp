#include "torvu-impl/scene/utils/navmesh.hpp"

#include <algorithm>
#include <bit>

#include <fmt/format.h>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {

namespace navmesh_cpp {

// The edge table: an open-addressing map from a directed edge to the last triangle that ran it.
// Sized once for three edges per triangle, so building never rehashes.
class EdgeTable {
 public:
  explicit EdgeTable(usize edges) {
    usize capacity = 16;
    while (capacity < edges * 2) capacity <<= 1;
    keys_.assign(capacity, kEmpty);
    values_.resize(capacity);
    mask_ = capacity - 1;
    shift_ = 64 - static_cast<u32>(std::countr_zero(capacity));
  }
  void insert(u32 a, u32 b, u32 triangle) {
    const u64 key = pack(a, b);
    usize slot = hash(key) & mask_;
    while (keys_[slot] != kEmpty && keys_[slot] != key) slot = (slot + 1) & mask_;
    keys_[slot] = key;
    values_[slot] = triangle;
  }
  const u32* find(u32 a, u32 b) const {
    const u64 key = pack(a, b);
    usize slot = hash(key) & mask_;
    while (keys_[slot] != kEmpty) {
      if (keys_[slot] == key) return &values_[slot];
      slot = (slot + 1) & mask_;
    }
    return nullptr;
  }

 private:
  // No real edge runs from the last index to itself twice over: (~0, ~0) marks a free slot.
  static constexpr u64 kEmpty = ~u64(0);
  static u64 pack(u32 a, u32 b) { return (static_cast<u64>(a) << 32) | b; }
  // Fibonacci hashing, the slot from the product's high bits: the low bits of a product depend
  // on the low bits of the key only, and edges of a grid share most of those.
  usize hash(u64 key) const { return static_cast<usize>((key * 0x9E3779B97F4A7C15ULL) >> shift_); }
  std::vector<u64> keys_;
  std::vector<u32> values_;
  usize mask_ = 0;
  u32 shift_ = 60;
};

void link_once(std::vector<u32>& list, u32 index) {
  if (std::find(list.begin(), list.end(), index) == list.end()) list.push_back(index);
}

std::string vec3_text(const glm::vec3& v, bool alternate) { return ReflectRef::of(v).debug(alternate); }

}  // namespace navmesh_cpp

std::string astar::VertexData::debug(bool alternate) const {
  const std::array<debug_text::Field, 3> fields{{{"position", navmesh_cpp::vec3_text(position, alternate)},
                                                 {"neighbours", ReflectRef::of(neighbours).debug(alternate)},
                                                 {"g_penalty", debug_text::f32_text(g_penalty)}}};
  return debug_text::struct_text("VertexData", fields, alternate);
}

std::string navmesh::Vertex::debug(bool alternate) const {
  const std::array<debug_text::Field, 2> fields{
      {{"triangle_index", std::to_string(triangle_index)}, {"data", data.debug(alternate)}}};
  return debug_text::struct_text("Vertex", fields, alternate);
}

std::expected<void, std::string> check_navmesh_triangles(std::span<const TriangleDefinition> triangles,
                                                         usize vertex_count) {
  for (usize i = 0; i < triangles.size(); ++i) {
    for (const u32 index : triangles[i].indices) {
      if (index >= vertex_count) {
        return std::unexpected(fmt::format("Triangle {} refers to vertex {}, but the mesh has {} vertices", i,
                                           index, vertex_count));
      }
    }
  }
  return {};
}

NavmeshGraph make_graph(std::span<const TriangleDefinition> triangles, std::span<const glm::vec3> vertices) {
  NavmeshGraph graph;
  graph.vertices.reserve(triangles.size());
  for (usize i = 0; i < triangles.size(); ++i) {
    const TriangleDefinition& t = triangles[i];
    navmesh::Vertex vertex;
    vertex.triangle_index = i;
    vertex.data.position = ((vertices[t[0]] + vertices[t[1]]) + vertices[t[2]]) * 0.33333334f;
    graph.vertices.push_back(std::move(vertex));
  }
  navmesh_cpp::EdgeTable edges(triangles.size() * 3);
  for (usize i = 0; i < triangles.size(); ++i) {
    const TriangleDefinition& t = triangles[i];
    const u32 index = static_cast<u32>(i);
    edges.insert(t[0], t[1], index);
    edges.insert(t[1], t[2], index);
    edges.insert(t[2], t[0], index);
  }
  for (usize j = 0; j < triangles.size(); ++j) {
    const TriangleDefinition& t = triangles[j];
    const u32 self = static_cast<u32>(j);
    for (const auto& [a, b] : {std::pair{t[1], t[0]}, std::pair{t[2], t[1]}, std::pair{t[0], t[2]}}) {
      const u32* found = edges.find(a, b);
      if (found == nullptr) continue;
      navmesh_cpp::link_once(graph.vertices[j].data.neighbours, *found);
      navmesh_cpp::link_once(graph.vertices[*found].data.neighbours, self);
    }
  }
  graph.max_search_iterations = 1000;
  return graph;
}

std::expected<Navmesh, std::string> Navmesh::create(std::vector<TriangleDefinition> triangles,
                                                    std::vector<glm::vec3> vertices) {
  if (auto checked = check_navmesh_triangles(triangles, vertices.size()); !checked) {
    return std::unexpected(std::move(checked).error());
  }
  Navmesh mesh;
  mesh.triangles_ = std::move(triangles);
  mesh.vertices_ = std::move(vertices);
  mesh.graph_ = make_graph(mesh.triangles_, mesh.vertices_);
  mesh.rebuild_octree();
  return mesh;
}

void Navmesh::rebuild_octree() {
  std::vector<OctreeTriangle> corners;
  corners.reserve(triangles_.size());
  for (const TriangleDefinition& t : triangles_)
    corners.push_back({vertices_[t[0]], vertices_[t[1]], vertices_[t[2]]});
  octree_ = Octree(corners);
}

VisitResult Navmesh::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  if (!visitor.is_reading()) {
    TORVU_VISIT_TRY(torvu::visit("Vertices", vertices_, visitor));
    TORVU_VISIT_TRY(torvu::visit("Triangles", triangles_, visitor));
    graph_ = make_graph(triangles_, vertices_);
    return {};
  }
  // Read into fresh lists, so that a broken mesh in a file leaves this one whole.
  std::vector<glm::vec3> vertices;
  std::vector<TriangleDefinition> triangles;
  TORVU_VISIT_TRY(torvu::visit("Vertices", vertices, visitor));
  TORVU_VISIT_TRY(torvu::visit("Triangles", triangles, visitor));
  if (auto checked = check_navmesh_triangles(triangles, vertices.size()); !checked) {
    return std::unexpected(VisitError::user(std::move(checked).error()));
  }
  vertices_ = std::move(vertices);
  triangles_ = std::move(triangles);
  rebuild_octree();
  graph_ = make_graph(triangles_, vertices_);
  return {};
}

std::string Navmesh::debug(bool alternate) const {
  const std::array<debug_text::Field, 4> fields{{{"octree", octree_.debug(alternate)},
                                                 {"triangles", ReflectRef::of(triangles_).debug(alternate)},
                                                 {"vertices", ReflectRef::of(vertices_).debug(alternate)},
                                                 {"graph", graph_.debug(alternate)}}};
  return debug_text::struct_text("Navmesh", fields, alternate);
}

}  // namespace torvu
