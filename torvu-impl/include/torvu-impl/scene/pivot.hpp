#pragma once

#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

// The node that is nothing but a `Base`: a point in space that groups its children. The root of
// every scene graph is a pivot named "SceneRoot".
class Pivot final : public NodeOf<Pivot> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("dd2ecb96-b1f4-4ee0-943b-2a4d1844e3bb");

  Base base;

  Pivot() = default;
  explicit Pivot(Base b) : base(std::move(b)) {}

  // The registry entry: a default pivot, no group, and the variant "Pivot" (a pivot named
  // "Pivot", not added to any graph).
  static GraphNodeConstructor<Node, Graph> constructor();

  // Exactly the `Base` layout under the same name.
  VisitResult visit(std::string_view name, Visitor& visitor) override { return base.visit(name, visitor); }

  TORVU_REFLECT(Pivot, "torvu_impl::scene::pivot::Pivot", "torvu-impl",
                reflect_doc(" A simplest possible node which represents point in space."), reflect_derived<Node>(),
                TORVU_FIELD(base))
};

// Builds a pivot into a graph, linked under its root (or as the root of an empty graph).
class PivotBuilder {
 public:
  explicit PivotBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}

  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Pivot)

}  // namespace torvu
