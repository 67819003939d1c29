/*
 * Keeps a navigation mesh in a scene node, behind a lock inside a container. Reading, drawing and
 * comparing take the read lock, while serialization takes the write lock. Debug drawing turns the
 * mesh into green lines, with a small wire sphere at each vertex and the outline of each triangle.
 * The builder moves its mesh into a new container, and the editor-style constructor starts from a
 * flat square.
 */
#include "torvu-impl/scene/navmesh.hpp"

#include <cmath>

#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene_drawing.hpp"

namespace torvu {

namespace navmesh_node_cpp {

constexpr Color kGreen{0, 255, 0, 255};
constexpr f32 kSphereRadius = 0.1f;
// The steps must match the counts in draw_sphere: 6 stacks of pi / 6 run from pole to pole, and 6
// slices of pi / 3 close the full circle. Changing a count alone would leave the sphere open or
// overlapping.
constexpr f32 kStackStep = 0.5235988f;  // pi / 6
constexpr f32 kSliceStep = 1.0471976f;  // pi / 3

// Theta is measured from +Z and phi turns around it: theta 0 gives the centre plus (0, 0, 0.1)
// whatever phi is, and theta pi / 2 with phi 0 gives the centre plus (0.1, 0, 0).
glm::vec3 sphere_point(const glm::vec3& centre, f32 theta, f32 phi) {
  return centre + glm::vec3(kSphereRadius * std::sin(theta) * std::cos(phi),
                            kSphereRadius * std::sin(theta) * std::sin(phi), kSphereRadius * std::cos(theta));
}

void draw_sphere(SceneDrawingContext& context, const glm::vec3& centre) {
  constexpr u32 kStacks = 6, kSlices = 6;
  for (u32 s = 0; s < kStacks; ++s) {
    const f32 theta0 = static_cast<f32>(s) * kStackStep;
    const f32 theta1 = static_cast<f32>(s + 1) * kStackStep;
    for (u32 k = 0; k < kSlices; ++k) {
      const f32 phi0 = static_cast<f32>(k) * kSliceStep;
      const f32 phi1 = static_cast<f32>(k + 1) * kSliceStep;
      const glm::vec3 p00 = sphere_point(centre, theta0, phi0);
      const glm::vec3 p10 = sphere_point(centre, theta1, phi0);
      const glm::vec3 p11 = sphere_point(centre, theta1, phi1);
      const glm::vec3 p01 = sphere_point(centre, theta0, phi1);
      // Each patch is split into two triangles along p00 to p11. In the last stack theta1 is pi,
      // so p10 and p11 meet at the pole and this triangle would be a sliver without area.
      if (s != kStacks - 1) {
        context.add_line({p00, p10, kGreen});
        context.add_line({p10, p11, kGreen});
        context.add_line({p11, p00, kGreen});
      }
      // In the first stack theta0 is 0, so p00 and p01 coincide and this half is left out. That
      // makes 5 triangles of each kind per slice, or 180 lines for a sphere.
      if (s != 0) {
        context.add_line({p11, p01, kGreen});
        context.add_line({p01, p00, kGreen});
        context.add_line({p00, p11, kGreen});
      }
    }
  }
}

// A 2 by 2 square in the plane y = 0, centred on the origin. Both triangles share the diagonal
// from vertex 0 to vertex 2.
Navmesh square() {
  auto mesh =
      Navmesh::create({TriangleDefinition{{0, 1, 2}}, TriangleDefinition{{0, 2, 3}}},
                      {{-1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, -1.0f}, {-1.0f, 0.0f, -1.0f}});
  return std::move(mesh).value();
}

}  // namespace navmesh_node_cpp

VisitResult navmesh::Container::visit(std::string_view name, Visitor& visitor) {
  // The same visit both loads and saves, and loading changes the mesh, so the write lock is taken
  // in either case.
  auto guard = value->write();
  return guard->visit(name, visitor);
}

std::string navmesh::Container::debug(bool alternate) const {
  const std::string items[] = {ReflectRef::of(value).debug(alternate)};
  return debug_text::tuple_text("Container", items, alternate);
}

namespace navmesh {
// Vertices are compared index by index and exactly, with no tolerance: the same shape with its
// vertices listed in another order is unequal, and so is a mesh with a NaN coordinate.
bool operator==(const Container& a, const Container& b) {
  const auto left = a.value->read();
  const auto right = b.value->read();
  if (left->triangles() != right->triangles()) return false;
  const auto& va = left->vertices();
  const auto& vb = right->vertices();
  if (va.size() != vb.size()) return false;
  for (usize i = 0; i < va.size(); ++i) {
    if (!(va[i].x == vb[i].x && va[i].y == vb[i].y && va[i].z == vb[i].z)) return false;
  }
  return true;
}
}  // namespace navmesh

void NavigationalMesh::debug_draw(SceneDrawingContext& context) {
  // The guard must outlive both loops, since vertices refers to data inside the locked mesh.
  // Positions are drawn as stored, without the node's transform.
  const auto mesh = navmesh.get().value->read();
  const auto& vertices = mesh->vertices();
  for (const glm::vec3& p : vertices) navmesh_node_cpp::draw_sphere(context, p);
  // Every index names a vertex (the mesh refuses others), the check only keeps drawing safe.
  for (const TriangleDefinition& t : mesh->triangles()) {
    if (t[0] >= vertices.size() || t[1] >= vertices.size() || t[2] >= vertices.size()) continue;
    // An edge shared by two triangles is added once for each, so the default square gives 6 lines
    // for its 5 edges.
    context.add_line({vertices[t[0]], vertices[t[1]], navmesh_node_cpp::kGreen});
    context.add_line({vertices[t[1]], vertices[t[2]], navmesh_node_cpp::kGreen});
    context.add_line({vertices[t[2]], vertices[t[0]], navmesh_node_cpp::kGreen});
  }
}

GraphNodeConstructor<Node, Graph> NavigationalMesh::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<NavigationalMesh>().with_variant("Navmesh", [](Graph&) {
    return VariantResult<Node>::owned(NavigationalMeshBuilder(BaseBuilder().with_name("Navmesh"))
                                          .with_navmesh(navmesh_node_cpp::square())
                                          .build_node());
  });
}

VisitResult NavigationalMesh::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // A failure in the base returns early and leaves the mesh unvisited.
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  return torvu::visit("Navmesh", navmesh, visitor);
}

// Moves the base and the mesh out of the builder, so a builder can be used for one node only.
NavigationalMesh NavigationalMeshBuilder::build_navigational_mesh() && {
  NavigationalMesh node;
  node.base = std::move(base_builder_).build_base();
  node.navmesh = InheritableVariable<navmesh::Container>(navmesh::Container(std::move(navmesh_)));
  return node;
}

Node NavigationalMeshBuilder::build_node() && { return Node(std::move(*this).build_navigational_mesh()); }

Handle<Node> NavigationalMeshBuilder::build(Graph& graph) && {
  return graph.add_node(std::move(*this).build_node());
}

}  // namespace torvu
