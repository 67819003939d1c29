// The setters of the physics nodes' field tables, compiled once for the library.
#include "torvu-core/reflect/record_setter.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/dim2/collider.hpp"
#include "torvu-impl/physics/dim2/joint.hpp"
#include "torvu-impl/physics/dim2/rigidbody.hpp"
#include "torvu-impl/physics/joint/joint.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"

namespace torvu {

TORVU_INSTANTIATE_SETTERS(RigidBody)
TORVU_INSTANTIATE_SETTERS(Collider)
TORVU_INSTANTIATE_SETTERS(Joint)
TORVU_INSTANTIATE_SETTERS(dim2::RigidBody)
TORVU_INSTANTIATE_SETTERS(dim2::Collider)
TORVU_INSTANTIATE_SETTERS(dim2::Joint)

}  // namespace torvu
