#pragma once

// A navigation mesh: walkable triangles over a list of vertex positions, an octree over the
// triangles and a graph of the triangles (one vertex per triangle at its centre, linked to the
// triangles it shares an edge with) ready for a path search. Nothing searches it yet.
#include <array>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-math/octree.hpp"
#include "torvu-math/triangle_definition.hpp"

namespace torvu {

namespace astar {

struct VertexData {
  glm::vec3 position{0.0f};
  // Graph vertex indices, each once, in the order the links were made.
  std::vector<u32> neighbours;
  f32 g_penalty = 1.0f;

  std::string debug(bool alternate = false) const;
  friend bool operator==(const VertexData&, const VertexData&) = default;
};

template <class V>
struct Graph {
  std::vector<V> vertices;
  i32 max_search_iterations = 1000;

  // Graph { vertices: [...], max_search_iterations: 1000 }.
  std::string debug(bool alternate = false) const {
    std::vector<std::string> items;
    items.reserve(vertices.size());
    for (const V& v : vertices) items.push_back(v.debug(alternate));
    const std::array<debug_text::Field, 2> fields{
        {{"vertices", debug_text::list_text(items, alternate)},
         {"max_search_iterations", std::to_string(max_search_iterations)}}};
    return debug_text::struct_text("Graph", fields, alternate);
  }
  friend bool operator==(const Graph&, const Graph&) = default;
};

}  // namespace astar

namespace navmesh {

struct Vertex {
  // The triangle the vertex stands for.
  u64 triangle_index = 0;
  astar::VertexData data;

  std::string debug(bool alternate = false) const;
  friend bool operator==(const Vertex&, const Vertex&) = default;
};

}  // namespace navmesh

using NavmeshGraph = astar::Graph<navmesh::Vertex>;

// The triangle graph. Two triangles are linked when they run a shared edge in opposite
// directions; where several run one directed edge, the last of them in list order takes it.
// Every index must name a vertex (`check_navmesh_triangles`).
NavmeshGraph make_graph(std::span<const TriangleDefinition> triangles, std::span<const glm::vec3> vertices);

// The first triangle index that names no vertex: "Triangle {} refers to vertex {}, but the mesh
// has {} vertices".
std::expected<void, std::string> check_navmesh_triangles(std::span<const TriangleDefinition> triangles,
                                                         usize vertex_count);

class Navmesh {
 public:
  // No triangles, no vertices, an empty graph.
  Navmesh() = default;
  // Keeps both lists and builds the graph and the octree; refuses a triangle index past the
  // vertex list.
  static std::expected<Navmesh, std::string> create(std::vector<TriangleDefinition> triangles,
                                                    std::vector<glm::vec3> vertices);

  const Octree& octree() const { return octree_; }
  const std::vector<TriangleDefinition>& triangles() const { return triangles_; }
  const std::vector<glm::vec3>& vertices() const { return vertices_; }
  const NavmeshGraph& graph() const { return graph_; }

  // Region `name` with "Vertices" and "Triangles"; the octree and graph are rebuilt, never
  // saved. A read mesh whose triangles name missing vertices fails the visit and leaves this
  // mesh as it was.
  VisitResult visit(std::string_view name, Visitor& visitor);

  // Navmesh { octree: ..., triangles: [...], vertices: [...], graph: Graph { ... } }.
  std::string debug(bool alternate = false) const;

  // Opaque to reflection-driven tools: no fields.
  TORVU_REFLECT(Navmesh, "torvu_impl::utils::navmesh::Navmesh", "torvu-impl",
                reflect_doc(" See module docs."))

 private:
  // The graph and the octree from the two lists.
  void rebuild();

  Octree octree_;
  std::vector<TriangleDefinition> triangles_;
  std::vector<glm::vec3> vertices_;
  NavmeshGraph graph_;
};

}  // namespace torvu
