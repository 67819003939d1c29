/*
 * Copies a model by cloning its scene rather than sharing it, and visits scene and mapping inside
 * one named region.
 */
#include "torvu-impl/model.hpp"

namespace torvu {

Model::Model(const Model& other) : scene(std::move(other.scene.clone_one_to_one().first)), mapping(other.mapping) {}

VisitResult Model::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(scene.visit(visitor));
  return torvu::visit("Mapping", mapping, visitor);
}

}  // namespace torvu
