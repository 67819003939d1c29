/*
 * Saves and loads a 3D collider shape as a variant id followed by the fields of that variant, and
 * builds a default shape from an index.
 */
#include "torvu-impl/physics/collider/collider_shape.hpp"

#include "torvu-core/visitor/visit_variant.hpp"

namespace torvu {

std::optional<ColliderShape> ColliderShape::default_of(u32 index) {
  std::optional<ColliderShape> shape;
  // The fold stops at the first matching index; an index of kVariantCount or more matches none,
  // leaving shape empty.
  [&]<usize... I>(std::index_sequence<I...>) {
    ((index == I ? (shape.emplace(std::variant_alternative_t<I, Value>{}), true) : false) || ...);
  }(std::make_index_sequence<kVariantCount>());
  return shape;
}

VisitResult ColliderShape::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(visit_variant_id(value, "ColliderShape", visitor));
  return std::visit([&](auto& c) { return c.value.visit("0", visitor); }, value);
}

}  // namespace torvu
