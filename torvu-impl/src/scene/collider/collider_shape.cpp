/*
 * Makes a collider shape from a case number and saves or loads a shape as that number followed by
 * the case's own data, so the order of the variant's cases is part of the file format.
 */
#include "torvu-impl/scene/collider/collider_shape.hpp"

#include <fmt/format.h>

namespace torvu {

std::optional<ColliderShape> ColliderShape::default_of(u32 index) {
  std::optional<ColliderShape> shape;
  [&]<usize... I>(std::index_sequence<I...>) {
    ((index == I ? (shape.emplace(std::variant_alternative_t<I, Value>{}), true) : false) || ...);
  }(std::make_index_sequence<kVariantCount>());
  return shape;
}

VisitResult ColliderShape::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = index();
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    // An unknown id returns an error before the current shape is replaced.
    std::optional<ColliderShape> fresh = default_of(id);
    if (!fresh) return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `ColliderShape`: `{}`", id)));
    *this = std::move(*fresh);
  }
  return std::visit([&](auto& c) { return c.value.visit("0", visitor); }, value);
}

}  // namespace torvu
