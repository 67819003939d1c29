#include "torvu-impl/scene/utils/navmesh.hpp"

#include <algorithm>
#include <bit>
#include <span>
#include <thread>

#include <fmt/format.h>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/visitor/visit_containers.hpp"

namespace torvu {

namespace navmesh_cpp {

// The directed edges of a mesh grouped by their first vertex: each group sorted by (second
// vertex, triangle), so the last triangle that ran an edge is found by a search in the few edges
// of one vertex. Built by counting, it touches memory in vertex order, where a hash table over
// every edge of a large mesh missed the cache on nearly every look-up.
class EdgeTable {
 public:
  EdgeTable(std::span<const TriangleDefinition> triangles, usize vertex_count)
      : starts_(vertex_count + 1, 0) {
    for (const TriangleDefinition& t : triangles)
      for (usize e = 0; e < 3; ++e) ++starts_[t[e] + 1];
    for (usize v = 0; v < vertex_count; ++v) starts_[v + 1] += starts_[v];
    edges_.resize(triangles.size() * 3);
    std::vector<u32> fill(starts_.begin(), starts_.end() - 1);
    for (usize i = 0; i < triangles.size(); ++i) {
      const TriangleDefinition& t = triangles[i];
      for (usize e = 0; e < 3; ++e) edges_[fill[t[e]]++] = pack(t[(e + 1) % 3], static_cast<u32>(i));
    }
    for (usize v = 0; v < vertex_count; ++v) {
      const auto first = edges_.begin() + starts_[v], last = edges_.begin() + starts_[v + 1];
      // Most vertices start a handful of edges: insertion sort for those, a full sort for the
      // centre of a fan.
      if (last - first > 16) {
        std::sort(first, last);
        continue;
      }
      for (auto i = first; i < last; ++i)
        for (auto j = i; j > first && *(j - 1) > *j; --j) std::iter_swap(j - 1, j);
    }
  }
  // The last triangle with the directed edge a → b, or none.
  const u32* find(u32 a, u32 b) const {
    const auto first = edges_.begin() + starts_[a], last = edges_.begin() + starts_[a + 1];
    const auto after = std::upper_bound(first, last, pack(b, ~u32(0)));
    if (after == first || (*(after - 1) >> 32) != b) return nullptr;
    found_ = static_cast<u32>(*(after - 1));
    return &found_;
  }

 private:
  static u64 pack(u32 second, u32 triangle) { return (static_cast<u64>(second) << 32) | triangle; }
  std::vector<u32> starts_;
  std::vector<u64> edges_;
  mutable u32 found_ = 0;
};

constexpr usize kParallelRebuild = usize{1} << 14;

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
    // A triangle meets at most three others across its edges but for repeated ones: one
    // allocation, not a growth sequence.
    vertex.data.neighbours.reserve(3);
    graph.vertices.push_back(std::move(vertex));
  }
  const navmesh_cpp::EdgeTable edges(triangles, vertices.size());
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
  mesh.rebuild();
  return mesh;
}

void Navmesh::rebuild() {
  // The graph and the octree share nothing: a large mesh builds its graph on a second thread.
  if (triangles_.size() < navmesh_cpp::kParallelRebuild) {
    graph_ = make_graph(triangles_, vertices_);
    octree_ = Octree(triangles_, vertices_);
    return;
  }
  std::jthread graph([this] { graph_ = make_graph(triangles_, vertices_); });
  octree_ = Octree(triangles_, vertices_);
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
  rebuild();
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
