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

// What a graph build works in, kept by the thread that asks for the graph between builds: the
// tables of a large mesh would otherwise be fresh pages, zeroed by the kernel, every time.
struct GraphScratch {
  std::vector<u32> starts, fill;
  std::vector<u64> edges;
  struct Links {
    u32 count = 0;  // kLong: items[0] names the list in `long_lists`
    std::array<u32, 3> items{};
  };
  std::vector<Links> links;
  std::vector<std::vector<u32>> long_lists;
  std::vector<std::vector<u32>> lists;

  // A huge mesh gives its memory back.
  static constexpr usize kKept = usize{1} << 20;  // triangles
};

// The directed edges of a mesh grouped by their first vertex. A group is filled in triangle
// order, so the last triangle that ran an edge is the last match in its group; a group too long
// to scan (the centre of a fan) is sorted by (second vertex, triangle) and searched. Built by
// counting, it touches memory in vertex order, where a hash table over every edge of a large
// mesh missed the cache on nearly every look-up.
class EdgeTable {
 public:
  static constexpr u32 kNone = ~u32(0);

  EdgeTable(std::span<const TriangleDefinition> triangles, usize vertex_count, GraphScratch& scratch)
      : starts_(scratch.starts), edges_(scratch.edges) {
    starts_.assign(vertex_count + 1, 0);
    for (const TriangleDefinition& t : triangles) {
      ++starts_[t[0] + 1];
      ++starts_[t[1] + 1];
      ++starts_[t[2] + 1];
    }
    for (usize v = 0; v < vertex_count; ++v) starts_[v + 1] += starts_[v];
    edges_.resize(triangles.size() * 3);
    std::vector<u32>& fill = scratch.fill;
    fill.assign(starts_.begin(), starts_.end() - 1);
    for (usize i = 0; i < triangles.size(); ++i) {
      const TriangleDefinition& t = triangles[i];
      const u32 triangle = static_cast<u32>(i);
      edges_[fill[t[0]]++] = pack(t[1], triangle);
      edges_[fill[t[1]]++] = pack(t[2], triangle);
      edges_[fill[t[2]]++] = pack(t[0], triangle);
    }
    for (usize v = 0; v < vertex_count; ++v) {
      if (starts_[v + 1] - starts_[v] > kScanned)
        std::sort(edges_.begin() + starts_[v], edges_.begin() + starts_[v + 1]);
    }
  }
  // The last triangle with the directed edge a → b, or kNone.
  u32 find(u32 a, u32 b) const {
    const u64* first = edges_.data() + starts_[a];
    const u64* last = edges_.data() + starts_[a + 1];
    if (last - first <= static_cast<std::ptrdiff_t>(kScanned)) {
      for (const u64* e = last; e != first;) {
        --e;
        if ((*e >> 32) == b) return static_cast<u32>(*e);
      }
      return kNone;
    }
    const u64* after = std::upper_bound(first, last, pack(b, ~u32(0)));
    if (after == first || (*(after - 1) >> 32) != b) return kNone;
    return static_cast<u32>(*(after - 1));
  }

 private:
  static constexpr usize kScanned = 16;
  static u64 pack(u32 second, u32 triangle) { return (static_cast<u64>(second) << 32) | triangle; }
  std::vector<u32>& starts_;
  std::vector<u64>& edges_;
};

// The neighbour lists while the graph is linked: three in place (a triangle meets at most three
// others across its edges but for repeated ones), longer ones beside the table.
class LinkTable {
 public:
  LinkTable(usize count, GraphScratch& scratch) : lists_(scratch.links), long_(scratch.long_lists) {
    lists_.assign(count, {});
    long_.clear();
  }

  // Adds `index` to the list of `vertex` unless it is there.
  void link_once(u32 vertex, u32 index) {
    Links& list = lists_[vertex];
    switch (list.count) {
      case 0:
        break;
      case 1:
        if (list.items[0] == index) return;
        break;
      case 2:
        if (list.items[0] == index || list.items[1] == index) return;
        break;
      case 3:
        if (list.items[0] == index || list.items[1] == index || list.items[2] == index) return;
        return link_long(list, index);
      default:
        return link_long(list, index);
    }
    list.items[list.count++] = index;
  }
  std::vector<u32> list(u32 vertex) const {
    const Links& list = lists_[vertex];
    if (list.count == kLong) return long_[list.items[0]];
    return std::vector<u32>(list.items.begin(), list.items.begin() + list.count);
  }

 private:
  using Links = GraphScratch::Links;
  static constexpr u32 kLong = ~u32(0);
  // A fourth neighbour moves the list beside the table.
  [[gnu::noinline]] void link_long(Links& list, u32 index) {
    if (list.count == kLong) {
      std::vector<u32>& longer = long_[list.items[0]];
      if (std::find(longer.begin(), longer.end(), index) == longer.end()) longer.push_back(index);
      return;
    }
    long_.push_back({list.items[0], list.items[1], list.items[2], index});
    list.count = kLong;
    list.items[0] = static_cast<u32>(long_.size() - 1);
  }
  std::vector<Links>& lists_;
  std::vector<std::vector<u32>>& long_;
};

// `graph` comes empty; its vertex list may have room already.
void make_graph_in(GraphScratch& scratch, std::span<const TriangleDefinition> triangles,
                   std::span<const glm::vec3> vertices, NavmeshGraph& graph) {
  {
    const EdgeTable edges(triangles, vertices.size(), scratch);
    LinkTable links(triangles.size(), scratch);
    for (usize j = 0; j < triangles.size(); ++j) {
      const TriangleDefinition& t = triangles[j];
      const u32 self = static_cast<u32>(j);
      for (const auto& [a, b] : {std::pair{t[1], t[0]}, std::pair{t[2], t[1]}, std::pair{t[0], t[2]}}) {
        const u32 found = edges.find(a, b);
        if (found == EdgeTable::kNone) continue;
        links.link_once(self, found);
        links.link_once(found, self);
      }
    }
    // The small lists before the large one: a large request first makes the allocator merge
    // the small blocks the last graph freed, which these lists would otherwise reuse as they are.
    std::vector<std::vector<u32>>& lists = scratch.lists;
    lists.resize(triangles.size());
    for (usize i = 0; i < triangles.size(); ++i) lists[i] = links.list(static_cast<u32>(i));
    graph.vertices.reserve(triangles.size());
    for (usize i = 0; i < triangles.size(); ++i) {
      const TriangleDefinition& t = triangles[i];
      navmesh::Vertex& vertex = graph.vertices.emplace_back();
      vertex.triangle_index = i;
      vertex.data.position = ((vertices[t[0]] + vertices[t[1]]) + vertices[t[2]]) * 0.33333334f;
      vertex.data.neighbours = std::move(lists[i]);
    }
  }
  if (triangles.size() > GraphScratch::kKept) scratch = GraphScratch{};
  graph.max_search_iterations = 1000;
}

GraphScratch& graph_scratch() {
  thread_local GraphScratch scratch;
  return scratch;
}

constexpr usize kParallelRebuild = usize{1} << 14;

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
  navmesh_cpp::make_graph_in(navmesh_cpp::graph_scratch(), triangles, vertices, graph);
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
  // The graph's thread is new every time: it works in this thread's tables.
  navmesh_cpp::GraphScratch& scratch = navmesh_cpp::graph_scratch();
  // Its large vertex list comes from this thread's heap: the small neighbour lists stay apart in
  // the graph thread's, where freeing the list would merge them into large blocks that the next
  // graph's small lists are carved from slowly.
  graph_ = NavmeshGraph{};
  graph_.vertices.reserve(triangles_.size());
  std::jthread graph([this, &scratch] { navmesh_cpp::make_graph_in(scratch, triangles_, vertices_, graph_); });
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
