/*
 * Checks the navigation mesh and the scene node that holds it: which triangles link as neighbours,
 * which input is refused, what is saved, what debug drawing emits and how copies share a mesh.
 * Many cases start from one square cut into two triangles, so the expected centres, indices and
 * line positions follow from its vertex order. Neighbour lists are compared with short lists
 * worked out by hand and with a slow map-based model of the same rules. The node cases reach the
 * mesh through a shared pointer to a lock, so a write by one owner shows through the others.
 */
#include "torvu-impl/scene/navmesh.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <span>
#include <thread>

#include "scene/terrain/terrain_test_support.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene_drawing.hpp"
#include "torvu-test/reflect_conformance.hpp"
#include "torvu-test/visit_support.hpp"

namespace torvu::navmesh_test {
namespace {

// The order matters to the tests below: it fixes the triangle centres, the first sphere drawn and
// the begin and end of each edge line.
const std::vector<glm::vec3> kSquare = {{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}, {-1, 0, -1}};

// The triangles share the diagonal between vertices 0 and 2. The first runs it as (2, 0) and the
// second as (0, 2), and these opposite directions are what links them.
Navmesh square() {
  return Navmesh::create({TriangleDefinition{{0, 1, 2}}, TriangleDefinition{{0, 2, 3}}}, kSquare).value();
}

// Keeps just the adjacency, in triangle order. The order inside each list is kept too, so a
// comparison also checks the order in which links were made.
std::vector<std::vector<u32>> neighbours_of(const NavmeshGraph& graph) {
  std::vector<std::vector<u32>> out;
  for (const navmesh::Vertex& v : graph.vertices) out.push_back(v.data.neighbours);
  return out;
}

using terrain_testing::through_file;

TEST(NavmeshGraph, TheSquaresTwoTrianglesAreEachOthersOnlyNeighbour) {
  const Navmesh mesh = square();
  const NavmeshGraph& graph = mesh.graph();
  ASSERT_EQ(graph.vertices.size(), 2u);
  EXPECT_EQ(graph.max_search_iterations, 1000);
  // Each position is the mean of the three corners. For triangle 0, x is (-1 + 1 + 1) / 3 and z is
  // (1 + 1 - 1) / 3; for triangle 1 both sums are -1.
  const glm::vec3 expected[] = {{1.0f / 3.0f, 0, 1.0f / 3.0f}, {-1.0f / 3.0f, 0, -1.0f / 3.0f}};
  for (usize i = 0; i < 2; ++i) {
    EXPECT_EQ(graph.vertices[i].triangle_index, i);
    EXPECT_EQ(graph.vertices[i].data.g_penalty, 1.0f);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(graph.vertices[i].data.position[axis], expected[i][axis], 1e-7f) << i;
    }
  }
  EXPECT_EQ(neighbours_of(graph), (std::vector<std::vector<u32>>{{1}, {0}}));
  // A multiplication by the single-precision third, not a division by 3.
  EXPECT_EQ(graph.vertices[0].data.position.x, (((-1.0f + 1.0f) + 1.0f) * 0.33333334f));

  // No triangles means no graph vertices, even though points are given, and the iteration limit is
  // still set.
  const NavmeshGraph empty = make_graph({}, kSquare);
  EXPECT_TRUE(empty.vertices.empty());
  EXPECT_EQ(empty.max_search_iterations, 1000);
}

TEST(NavmeshGraph, OnlyEdgesRunInOppositeDirectionsLink) {
  const std::vector<glm::vec3> points = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 1}};
  // Both run (0, 1): not neighbours.
  const TriangleDefinition same[] = {{{0, 1, 2}}, {{0, 1, 3}}};
  // The first triangle runs (0, 1), (1, 2), (2, 0) and the second (0, 1), (1, 3), (3, 0). No edge
  // of one is the reverse of an edge of the other, so both lists stay empty.
  EXPECT_EQ(neighbours_of(make_graph(same, points)), (std::vector<std::vector<u32>>{{}, {}}));

  // (1, 0) is run by triangles 1 and 2: the edge table keeps triangle 2, which triangle 0 finds;
  // triangle 1 still finds triangle 0 through its own lookup of (0, 1).
  const TriangleDefinition shared[] = {{{0, 1, 2}}, {{1, 0, 3}}, {{1, 0, 4}}};
  // Triangle 0 comes first and links 2, then triangle 1 links itself to 0, which gives {2, 1} in
  // that order. Triangle 2 finds triangle 0 again and adds nothing.
  EXPECT_EQ(neighbours_of(make_graph(shared, points)), (std::vector<std::vector<u32>>{{2, 1}, {0}, {0}}));
}

// The graph as the rules read: a map from each directed edge to the last triangle that ran it,
// and links made in triangle order, each once.
std::vector<std::vector<u32>> reference_neighbours(std::span<const TriangleDefinition> triangles) {
  // Must be filled completely before any link is made, because a triangle may have to find one
  // that comes after it.
  std::map<std::pair<u32, u32>, u32> last;
  for (u32 i = 0; i < triangles.size(); ++i)
    for (usize e = 0; e < 3; ++e) last[{triangles[i][e], triangles[i][(e + 1) % 3]}] = i;
  // One list for each triangle, so a triangle without neighbours keeps an empty one.
  std::vector<std::vector<u32>> out(triangles.size());
  const auto link = [&](u32 from, u32 to) {
    // The linear search keeps a repeated neighbour at its first place. A set would drop the order
    // that the comparison checks.
    if (std::find(out[from].begin(), out[from].end(), to) == out[from].end()) out[from].push_back(to);
  };
  for (u32 j = 0; j < triangles.size(); ++j) {
    const TriangleDefinition& t = triangles[j];
    // Looks up the reverse of each edge the triangle runs: for {a, b, c} these are (b, a), (c, b)
    // and (a, c). Changing this order changes the order of the neighbours.
    for (const auto& edge : {std::pair{t[1], t[0]}, std::pair{t[2], t[1]}, std::pair{t[0], t[2]}}) {
      const auto found = last.find(edge);
      if (found == last.end()) continue;
      // Linking both ways lets a triangle that lost its table entry to a later one still become a
      // neighbour. Nothing excludes found->second == j, so a degenerate triangle can list itself.
      link(j, found->second);
      link(found->second, j);
    }
  }
  return out;
}

TEST(NavmeshGraph, AnyMeshGetsTheGraphOfThePlainRules) {
  // A grid large enough to build its graph beside the octree, with a fan of 40 triangles round
  // one vertex, a triangle repeated six times (more than three neighbours), five triangles on
  // one edge in each direction and degenerate triangles.
  std::vector<glm::vec3> points;
  std::vector<TriangleDefinition> triangles;
  // 92 * 92 cells of two triangles give 16928, and the 59 special triangles below bring the total
  // to 16987. A side of 90 would give only 16259 and fail the size assertion.
  constexpr u32 side = 92;
  for (u32 z = 0; z <= side; ++z)
    for (u32 x = 0; x <= side; ++x) points.emplace_back(static_cast<f32>(x), 0.0f, static_cast<f32>(z));
  for (u32 z = 0; z < side; ++z)
    for (u32 x = 0; x < side; ++x) {
      // A row holds side + 1 = 93 points. For x = 2 and z = 1 the corners are a = 95, b = 96, c =
      // 188 and d = 189. The two triangles run the diagonal as (d, a) and (a, d), so they link.
      const u32 a = z * (side + 1) + x, b = a + 1, c = a + side + 1, d = c + 1;
      triangles.push_back({{a, c, d}});
      triangles.push_back({{d, b, a}});
    }
  // Taken before the point is appended, so it is the index the new point gets.
  const u32 hub = static_cast<u32>(points.size());
  points.emplace_back(50.0f, 1.0f, 50.0f);
  // Each fan triangle ends with (201 + i, hub) and the next one starts with (hub, 201 + i), so
  // they link in a chain. Their outer edges repeat edges the grid already runs, and the later fan
  // triangles take over those table entries.
  for (u32 i = 0; i < 40; ++i) triangles.push_back({{hub, 200 + i, 201 + i}});
  // The copies run their edges in the same direction and do not link to each other. All six find
  // the grid triangle that runs (11, 10), which therefore gathers six neighbours from them.
  for (u32 i = 0; i < 6; ++i) triangles.push_back({{10, 11, 12}});
  // Only the last triangle of each group stays in the edge table. The five that run (500, 501) all
  // link to the last that runs (501, 500), and the other way round.
  for (u32 i = 0; i < 5; ++i) triangles.push_back({{500, 501, 600 + i}});
  for (u32 i = 0; i < 5; ++i) triangles.push_back({{501, 500, 700 + i}});
  triangles.push_back({{7, 8, 7}});
  triangles.push_back({{8, 7, 8}});
  // Runs (9, 9) three times and finds itself on each lookup, so it is its own neighbour, listed
  // once.
  triangles.push_back({{9, 9, 9}});
  ASSERT_GE(triangles.size(), 16384u);

  const auto want = reference_neighbours(triangles);
  EXPECT_EQ(neighbours_of(make_graph(triangles, points)), want);
  const Navmesh mesh = Navmesh::create(triangles, points).value();
  EXPECT_EQ(neighbours_of(mesh.graph()), want) << "built beside the octree";
  EXPECT_EQ(mesh.graph(), make_graph(triangles, points));
  // The last 60 triangles are the 59 special ones and one grid triangle. This puts the awkward
  // cases through creation with a small mesh as well, where indices count from 0 again.
  const Navmesh small = Navmesh::create({triangles.end() - 60, triangles.end()}, points).value();
  EXPECT_EQ(neighbours_of(small.graph()), reference_neighbours({triangles.end() - 60, triangles.end()}));
}

TEST(Navmesh, RefusesTrianglesNamingMissingVertices) {
  // The four vertices have indices 0 to 3, so 4 is the first that is out of range. The message
  // counts triangles from 0 as well.
  auto made = Navmesh::create({TriangleDefinition{{0, 1, 2}}, TriangleDefinition{{0, 2, 4}}}, kSquare);
  ASSERT_FALSE(made.has_value());
  EXPECT_EQ(made.error(), "Triangle 1 refers to vertex 4, but the mesh has 4 vertices");

  // A saved mesh with such a triangle fails its visit and leaves the mesh being read as it was.
  Visitor writer;
  {
    // The region is written by hand, because creation would refuse vertex 9 and no such mesh could
    // be saved. The names must match those the mesh reads, and the block ends the region before
    // the writer is reread.
    auto region = writer.enter_region("Mesh");
    std::vector<glm::vec3> vertices = kSquare;
    std::vector<TriangleDefinition> triangles = {{{0, 1, 9}}};
    ASSERT_TRUE(torvu::visit("Vertices", vertices, writer));
    ASSERT_TRUE(torvu::visit("Triangles", triangles, writer));
  }
  Visitor reader = test_util::reread(writer);
  // Starts from a filled mesh rather than an empty one, so that a read which had replaced the
  // lists before failing would show in the counts below.
  Navmesh read = square();
  auto visited = read.visit("Mesh", reader);
  ASSERT_FALSE(visited.has_value());
  EXPECT_NE(visited.error().to_string().find("Triangle 0 refers to vertex 9"), std::string::npos)
      << visited.error().to_string();
  EXPECT_EQ(read.triangles().size(), 2u);
  EXPECT_EQ(read.graph().vertices.size(), 2u);
}

TEST(Navmesh, ReadsBackInBothEncodingsWithGraphAndOctreeRebuilt) {
  Navmesh mesh = square();
  Visitor writer;
  ASSERT_TRUE(mesh.visit("Mesh", writer));
  // Only the lists are saved.
  const std::string text = writer.save_ascii_to_string();
  EXPECT_EQ(text.find("Graph"), std::string::npos);
  EXPECT_EQ(text.find("Octree"), std::string::npos);
  for (const bool binary : {false, true}) {
    Visitor reader = through_file(writer, binary);
    Navmesh read;
    ASSERT_TRUE(read.visit("Mesh", reader)) << binary;
    EXPECT_EQ(read.vertices(), mesh.vertices());
    EXPECT_EQ(read.triangles(), mesh.triangles());
    EXPECT_EQ(read.graph(), mesh.graph());
    // The point lies inside triangle 0 only, since x + z is above 0. Both indices are expected
    // because the query returns candidates from the octree, not the triangles that contain the
    // point.
    std::vector<u32> hits;
    read.octree().point_query(glm::vec3(0.5f, 0.0f, 0.5f), hits);
    EXPECT_EQ(hits, (std::vector<u32>{0, 1}));
  }
}

// ---- The node ----------------------------------------------------------------------------------

NavigationalMesh made_by_registry() {
  auto entry = NavigationalMesh::constructor();
  EXPECT_EQ(entry.group, "");
  EXPECT_EQ(entry.assembly_name, "torvu-impl");
  EXPECT_EQ(entry.variants.size(), 1u);
  EXPECT_EQ(entry.variants[0].name, "Navmesh");
  Graph graph;
  Node node = std::move(entry.variants[0].constructor(graph)).into_owned();
  EXPECT_EQ(node.name(), "Navmesh");
  return *node.cast<NavigationalMesh>();
}

TEST(NavigationalMesh, TheRegistrysSquareDraws726GreenLines) {
  NavigationalMesh node = made_by_registry();
  SceneDrawingContext drawing;
  node.debug_draw(drawing);
  // Four vertices with a sphere of 180 lines each make 720, and two triangles with three edges
  // each add 6.
  ASSERT_EQ(drawing.lines.size(), 4u * 180u + 2u * 3u);
  for (const Line& line : drawing.lines) EXPECT_EQ(line.color, (Color{0, 255, 0, 255}));

  // The first sphere, against the formula: stack s, slice k, six lines but none above the first
  // stack's top or below the last stack's bottom.
  const glm::vec3 p = kSquare[0];
  // The z axis is the pole: theta 0 gives p + (0, 0, 0.1) for any phi.
  const auto point = [&](f32 theta, f32 phi) {
    return p + glm::vec3(0.1f * std::sin(theta) * std::cos(phi), 0.1f * std::sin(theta) * std::sin(phi),
                         0.1f * std::cos(theta));
  };
  std::vector<Line> expected;
  for (u32 s = 0; s < 6; ++s) {
    for (u32 k = 0; k < 6; ++k) {
      // Six theta steps cover half a turn from pole to pole, and six phi steps cover the full
      // circle.
      const f32 t0 = s * 0.5235988f, t1 = (s + 1) * 0.5235988f, f0 = k * 1.0471976f,
                f1 = (k + 1) * 1.0471976f;
      const Color g{0, 255, 0, 255};
      // Each cell is two triangles. In the last stack both points at t1 meet at the pole, which
      // flattens this one; in the first stack the points at t0 meet and flatten the other. So 36 *
      // 6 = 216 lines lose 6 * 3 at each pole, leaving 180.
      if (s != 5) {
        expected.push_back({point(t0, f0), point(t1, f0), g});
        expected.push_back({point(t1, f0), point(t1, f1), g});
        expected.push_back({point(t1, f1), point(t0, f0), g});
      }
      if (s != 0) {
        expected.push_back({point(t1, f1), point(t0, f1), g});
        expected.push_back({point(t0, f1), point(t0, f0), g});
        expected.push_back({point(t0, f0), point(t1, f1), g});
      }
    }
  }
  ASSERT_EQ(expected.size(), 180u);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), drawing.lines.begin()));
  // Then the triangles' edges.
  EXPECT_EQ(drawing.lines[720].begin, kSquare[0]);
  EXPECT_EQ(drawing.lines[720].end, kSquare[1]);
  EXPECT_EQ(drawing.lines[725].begin, kSquare[3]);
  EXPECT_EQ(drawing.lines[725].end, kSquare[0]);

  NavigationalMesh empty = NavigationalMeshBuilder(BaseBuilder()).build_navigational_mesh();
  SceneDrawingContext none;
  empty.debug_draw(none);
  EXPECT_TRUE(none.lines.empty());
}

TEST(NavigationalMesh, CopiesShareOneMesh) {
  NavigationalMesh original = NavigationalMeshBuilder(BaseBuilder()).build_navigational_mesh();
  // The copy takes over the pointer, not the mesh. The write guard used next is a temporary that
  // ends with its statement, before the drawing needs the mesh.
  NavigationalMesh copy = original;
  *copy.navmesh.get().value->write() = square();
  SceneDrawingContext drawing;
  original.debug_draw(drawing);
  EXPECT_EQ(drawing.lines.size(), 726u);
  auto boxed = ReflectRef::of(original).try_clone_box();
  ASSERT_TRUE(boxed);
  EXPECT_EQ(take<NavigationalMesh>(std::move(*boxed)).value().navmesh.get().value,
            original.navmesh.get().value);

  Visitor writer;
  ASSERT_TRUE(original.visit("Node", writer));
  Visitor reader = test_util::reread(writer);
  NavigationalMesh read;
  ASSERT_TRUE(read.visit("Node", reader));
  // The loaded node has a mesh of its own, so this compares contents, not pointers.
  EXPECT_EQ(read.navmesh.get(), copy.navmesh.get());
  EXPECT_EQ(read.navmesh.get().value->read()->graph(), square().graph());
  // Of the variable's flags, only MODIFIED survives saving and loading.
  EXPECT_EQ(read.navmesh.flags(), original.navmesh.flags() & VariableFlags::MODIFIED);
}

// The container's "0" is the shared mesh behind its reader-writer lock: the mesh's own name, no
// fields, a copy of the mesh and never another owner, and the writer lock held for each call.
TEST(NavigationalMesh, TheSharedMeshReflectsUnderTheWriterLock) {
  navmesh::Container container(square());
  const navmesh::Container other_owner = container;
  using Shared = std::shared_ptr<RwLocked<Navmesh>>;
  reflect_conformance::check_holder<Shared, Navmesh>(reflect_conformance::HolderKind::Transparent,
                                                     container.value);
  const ReflectMut shared = ReflectMut::of(container.value);
  EXPECT_EQ(shared.type_name(), "torvu_impl::utils::navmesh::Navmesh");
  EXPECT_EQ(shared.doc(), "");
  EXPECT_EQ(shared.assembly_name(), "torvu-core");
  // The field's address is that of the shared pointer itself, not of the mesh behind the lock.
  ReflectMut::of(container).field_mut("0", [&](std::optional<ReflectMut> field) {
    ASSERT_TRUE(field);
    EXPECT_EQ(field->data(), &container.value);
  });
  for (std::string_view name : {"self", "triangles", "0", ""}) {
    EXPECT_EQ(reflect_conformance::found_address(shared, name), nullptr) << name;
    reflect_conformance::expect_missing_field(shared, name, make_reflect_box(Navmesh()));
  }
  EXPECT_TRUE(reflect_conformance::listed_names(shared).empty());

  std::optional<ReflectBox> copy = shared.try_clone_box();
  ASSERT_TRUE(copy);
  ASSERT_EQ(copy->type_id(), TypeId::of<Navmesh>());
  EXPECT_EQ(take<Navmesh>(std::move(*copy)).value().triangles().size(), 2u);
  // Still just container and other_owner: the clone holds a separate mesh and no share of this
  // one.
  EXPECT_EQ(container.value.use_count(), 2);

  // `set` with a bare mesh replaces it for every owner.
  SetResult replaced = shared.set(make_reflect_box(Navmesh()));
  ASSERT_TRUE(replaced);
  // A successful set hands back the value it replaced, here the square with its two triangles.
  EXPECT_EQ(reflect_conformance::held<Navmesh>(*replaced).triangles().size(), 2u);
  EXPECT_TRUE(other_owner.value->read()->triangles().empty());

  // Another thread's read waits while reflection lists the fields, and gets in afterwards.
  shared.fields_mut([&](std::span<FieldMut>) {
    // Joining inside the callback makes the probe finish while the lock is still held. Joined
    // later, it could run after the release and succeed.
    std::thread([&] { EXPECT_FALSE(other_owner.value->try_read()); }).join();
  });
  std::thread([&] { EXPECT_TRUE(other_owner.value->try_read()); }).join();
}

TEST(NavigationalMesh, ContainersCompareTrianglesAndVerticesAsFloats) {
  const navmesh::Container a(square());
  const navmesh::Container b(square());
  // The two containers own separate meshes, so equality comes from the contents.
  EXPECT_TRUE(a == b);
  const navmesh::Container empty;
  EXPECT_FALSE(a == empty);
  auto with_nan = kSquare;
  with_nan[2].y = std::numeric_limits<f32>::quiet_NaN();
  const navmesh::Container nan(Navmesh::create({TriangleDefinition{{0, 1, 2}}}, with_nan).value());
  // A NaN differs from itself, so even one container compared with itself is unequal. A shortcut
  // for equal pointers would break this.
  EXPECT_FALSE(nan == nan);

  EXPECT_EQ(ReflectRef::of(a).type_name(), "torvu_impl::scene::navmesh::Container");
  EXPECT_EQ(ReflectRef::of(*a.value->read()).type_name(), "torvu_impl::utils::navmesh::Navmesh");
  EXPECT_EQ(ReflectRef::of(*a.value->read()).doc(), " See module docs.");
  const NavigationalMesh node;
  EXPECT_EQ(ReflectRef::of(node).type_name(), "torvu_impl::scene::navmesh::NavigationalMesh");
  EXPECT_EQ(node.id(), uuid_literal("d0ce963c-b50a-4707-bd21-af6dc0d1c668"));
}

}  // namespace
}  // namespace torvu::navmesh_test
