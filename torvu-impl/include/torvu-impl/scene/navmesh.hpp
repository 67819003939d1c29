#pragma once

// The navigational mesh node: a navigation mesh in a scene, saved with it and drawn in its debug
// lines. The mesh sits behind a shared reader-writer lock; copies of the node share one mesh.
#include <memory>

#include "torvu-core/reflect/cells.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/utils/navmesh.hpp"

namespace torvu {

namespace navmesh {

// A shared, locked mesh. Copying takes another reference: a change through one copy shows in all.
class Container {
 public:
  std::shared_ptr<RwLocked<Navmesh>> value = std::make_shared<RwLocked<Navmesh>>();

  Container() = default;
  explicit Container(Navmesh mesh) : value(std::make_shared<RwLocked<Navmesh>>(std::move(mesh))) {}

  // The mesh's saved form, under the write lock, reading as well as writing.
  VisitResult visit(std::string_view name, Visitor& visitor);
  // Container(<the lock's text>).
  std::string debug(bool alternate = false) const;

  // Same triangles and vertices, in order, compared as floats (a NaN component is unequal even
  // to itself); octrees and graphs play no part. Both meshes are read-locked meanwhile.
  friend bool operator==(const Container& a, const Container& b);

  TORVU_REFLECT(Container, "torvu_impl::scene::navmesh::Container", "torvu-impl",
                TORVU_FIELD_NAMED("0", value))
};

}  // namespace navmesh

class NavigationalMesh final : public NodeOf<NavigationalMesh> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("d0ce963c-b50a-4707-bd21-af6dc0d1c668");

  Base base;
  InheritableVariable<navmesh::Container> navmesh;

  NavigationalMesh() = default;

  // Green: a wire sphere of radius 0.1 (180 lines) around every vertex, then the three edges of
  // every triangle.
  void debug_draw(SceneDrawingContext& context) override;

  // No group, the variant "Navmesh": a node of that name over a two-triangle square.
  static GraphNodeConstructor<Node, Graph> constructor();
  // "Base", then "Navmesh" (the mesh as an inheritable value).
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(
      NavigationalMesh, "torvu_impl::scene::navmesh::NavigationalMesh", "torvu-impl",
      reflect_doc(" Navigational mesh (navmesh for short) is a surface which can be used for path finding. "
                  "Build it in code with [`NavigationalMeshBuilder`] from a [`Navmesh`] made of "
                  "triangles and vertices, or load it with a scene. Agents that follow paths over the "
                  "mesh take its triangle graph as their search space."),
      reflect_derived<Node>(), TORVU_FIELD(base).display_name("Base"),
      TORVU_FIELD(navmesh).display_name("Navmesh").read_only())
};

class NavigationalMeshBuilder {
 public:
  // An empty mesh.
  explicit NavigationalMeshBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}
  NavigationalMeshBuilder&& with_navmesh(Navmesh mesh) && {
    navmesh_ = std::move(mesh);
    return std::move(*this);
  }
  NavigationalMesh build_navigational_mesh() &&;
  Node build_node() &&;
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
  Navmesh navmesh_;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(NavigationalMesh)

}  // namespace torvu
