#pragma once

#include "torvu-core/reflect/record.hpp"
#include "torvu-core/types.hpp"
#include "torvu-core/visitor/visitor.hpp"

namespace torvu {

// The order is the saved number.
enum class RigidBodyType : u32 {
  // Moved by forces, gravity and contacts.
  Dynamic = 0,
  // Never moves.
  Static = 1,
  // Moved only by setting its next position.
  KinematicPositionBased = 2,
  // Moved only by its velocities.
  KinematicVelocityBased = 3,
};

TORVU_REFLECT_ENUM(RigidBodyType, "torvu_impl::scene::rigidbody::RigidBodyType", "torvu-impl", "Dynamic", "Static",
                   "KinematicPositionBased", "KinematicVelocityBased")

inline constexpr std::string_view kRigidBodyTypeDoc = " A set of possible types of rigid body.";

constexpr bool is_kinematic(RigidBodyType type) {
  return type == RigidBodyType::KinematicPositionBased || type == RigidBodyType::KinematicVelocityBased;
}

// A region with u32 "Id"; an id of 4 or more fails with "Unknown ID for type `RigidBodyType`: `{}`".
template <>
struct VisitTraits<RigidBodyType> {
  static VisitResult visit(std::string_view name, RigidBodyType& value, Visitor& visitor);
};

}  // namespace torvu
