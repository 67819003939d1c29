// The reflection tables of the physics node kinds, built here once (see scene/node_tables.cpp).
#include "torvu-core/reflect/table_home.hpp"
#include "torvu-impl/physics/collider/collider.hpp"
#include "torvu-impl/physics/dim2/collider.hpp"
#include "torvu-impl/physics/dim2/joint.hpp"
#include "torvu-impl/physics/dim2/rigidbody.hpp"
#include "torvu-impl/physics/joint/joint.hpp"
#include "torvu-impl/physics/ragdoll/ragdoll.hpp"
#include "torvu-impl/physics/rigidbody/rigid_body.hpp"

namespace torvu {

TORVU_REFLECT_TABLE_HOME(RigidBody)
TORVU_REFLECT_TABLE_HOME(Joint)
TORVU_REFLECT_TABLE_HOME(Collider)
TORVU_REFLECT_TABLE_HOME(Ragdoll)
TORVU_REFLECT_TABLE_HOME(dim2::RigidBody)
TORVU_REFLECT_TABLE_HOME(dim2::Joint)
TORVU_REFLECT_TABLE_HOME(dim2::Collider)

}  // namespace torvu
