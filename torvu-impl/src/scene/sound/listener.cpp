/*
 * Copies a listener node's position and axes into the mixer at each synchronisation, and supplies
 * the node's bounding boxes, its constructor entry and its saved form. The pose comes from the
 * base node's global transform, so saving the base is enough.
 */
#include "torvu-impl/scene/sound/listener.hpp"

#include <glm/geometric.hpp>

#include "torvu-impl/scene/graph.hpp"
#include "torvu-sound/context.hpp"

namespace torvu {

// Locally the listener is a single point at the origin; the world box transforms a unit box
// instead, which gives it an extent.
AxisAlignedBoundingBox Listener::local_bounding_box() const {
  return AxisAlignedBoundingBox{glm::vec3(0.0f), glm::vec3(0.0f)};
}

AxisAlignedBoundingBox Listener::world_bounding_box() const {
  return transform_bounding_box(unit_bounding_box(), base.global_transform());
}

void Listener::sync_native(Handle<Node> self, NativeSyncContext& context) {
  (void)self;
  // A disabled listener writes nothing, so the mixer keeps the last pose it was given.
  if (!base.is_globally_enabled()) return;
  const glm::mat4& global = base.global_transform();
  const glm::vec3 up(global[1]);
  const glm::vec3 look(global[2]);
  // The order of the operands sets the sign: with an identity transform, (0, 1, 0) x (0, 0, 1)
  // gives (1, 0, 0), the node's own X axis.
  const glm::vec3 side = glm::cross(up, look);
  // The mixer takes the basis times a direction as (side·d, up·d, look·d): the three vectors are
  // the rows of the column-major matrix.
  const glm::mat3 basis(side.x, up.x, look.x, side.y, up.y, look.y, side.z, up.z, look.z);
  auto state = context.sound_context.native().state();
  state->listener.position = glm::vec3(global[3]);
  state->listener.basis = basis;
}

GraphNodeConstructor<Node, Graph> Listener::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<Listener>().with_group("Sound").with_variant(
      "Listener", [](Graph&) {
        return VariantResult<Node>::owned(ListenerBuilder(BaseBuilder().with_name("Listener")).build_node());
      });
}

VisitResult Listener::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  return base.visit("Base", visitor);
}

Node ListenerBuilder::build_node() && { return Node(Listener(std::move(base_builder_).build_base())); }

Handle<Node> ListenerBuilder::build(Graph& graph) && { return graph.add_node(std::move(*this).build_node()); }

}  // namespace torvu
