/*
 * Reads or writes a RigidBodyType as the u32 field "Id" in a region of its own.
 */
#include "torvu-impl/physics/rigidbody/rigid_body_type.hpp"

#include <fmt/format.h>

namespace torvu {

VisitResult VisitTraits<RigidBodyType>::visit(std::string_view name, RigidBodyType& value, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  u32 id = static_cast<u32>(value);
  TORVU_VISIT_TRY(torvu::visit("Id", id, visitor));
  if (visitor.is_reading()) {
    // The id is range-checked before the cast, so a failed read leaves `value` as it was.
    if (id > static_cast<u32>(RigidBodyType::KinematicVelocityBased))
      return std::unexpected(VisitError::user(fmt::format("Unknown ID for type `RigidBodyType`: `{}`", id)));
    value = static_cast<RigidBodyType>(id);
  }
  return {};
}

}  // namespace torvu
