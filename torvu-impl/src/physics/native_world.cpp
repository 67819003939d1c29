// The 3D adapter: bodies, colliders and joints of one Bullet world behind native handles.
//
// Each body is one Bullet rigid body whose shape is a compound holding its colliders' shapes;
// a collider's own settings (friction, restitution, groups, sensor flag) live with its shape and
// are applied by the two process-wide Bullet hooks below, which only read what the shapes they
// are handed point to, so worlds on different threads do not share any state through them.
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "bullet_world.hpp"

namespace torvu::physics {

namespace native_world_cpp {

// Runs while the engine's first members are being built, because the pools are sized when the
// configuration is constructed and a later change of the info would have no effect.
btDefaultCollisionConstructionInfo small_pools() {
  // The pools grow from the heap when full; most worlds are small.
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 256;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
  return info;
}

// Contacts are reported with wrappers nested from the child shape up to the body's compound, so
// the walk starts at the innermost one and stops at the first shape that carries a collider
// record. Returns null when no shape in the chain has one.
const ColliderRecord* collider_of_wrapper(const btCollisionObjectWrapper* wrapper) {
  for (; wrapper != nullptr; wrapper = wrapper->m_parent) {
    if (const ColliderRecord* collider = collider_of_shape(wrapper->getCollisionShape())) return collider;
  }
  return nullptr;
}

// Whether two colliders' shapes may touch: neither a sensor, and both group tests pass.
bool may_touch(const btCollisionShape* a, const btCollisionShape* b) {
  const ColliderRecord* first = collider_of_shape(a);
  const ColliderRecord* second = collider_of_shape(b);
  // The hook is process-wide, so shapes without a collider record can reach it too; those are let
  // through unfiltered.
  if (first == nullptr || second == nullptr) return true;
  // A pair refused here gets no narrow-phase algorithm, so a sensor produces no contact points and
  // pushes nothing.
  if (first->desc.is_sensor || second->desc.is_sensor) return false;
  return first->desc.collision_groups.test(second->desc.collision_groups) &&
         first->desc.solver_groups.test(second->desc.solver_groups);
}

// Combines the two colliders' coefficients and tags the point with their slots, for the contact
// report.
bool on_contact_added(btManifoldPoint& point, const btCollisionObjectWrapper* wrapper0, int, int,
                      const btCollisionObjectWrapper* wrapper1, int, int) {
  // Bullet calls this only where an object carries CF_CUSTOM_MATERIAL_CALLBACK, which
  // apply_type_flags sets on each body. It runs when a point is created, not on later refreshes,
  // which is why change_collider has to drop cached contacts for a new coefficient to count.
  const ColliderRecord* a = collider_of_wrapper(wrapper0);
  const ColliderRecord* b = collider_of_wrapper(wrapper1);
  if (a != nullptr && b != nullptr) {
    point.m_combinedFriction = combine_coefficients(a->desc.friction, a->desc.friction_combine_rule,
                                                    b->desc.friction, b->desc.friction_combine_rule);
    point.m_combinedRestitution = combine_coefficients(a->desc.restitution, a->desc.restitution_combine_rule,
                                                       b->desc.restitution, b->desc.restitution_combine_rule);
    // The part ids are overwritten with indices into the engine's collider slots, and
    // for_each_contact_pair reads them back. An index does not say which collider held the slot at
    // the time, so the reader checks the parent body as well.
    point.m_partId0 = static_cast<int>(a->self.index);
    point.m_partId1 = static_cast<int>(b->self.index);
  }
  return true;
}

// Each Engine constructor calls this, possibly from several threads at once; the flag makes the
// three global pointers be written a single time for the whole process.
void install_hooks() {
  static std::once_flag once;
  std::call_once(once, [] {
    gCompoundChildShapePairCallback = &may_touch;
    gCompoundCompoundChildShapePairCallback = &may_touch;
    gContactAddedCallback = &on_contact_added;
  });
}

// An exact test: -0.0 counts as zero, while a vector with a NaN does not and is passed on by the
// callers.
bool is_zero(const glm::vec3& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

// glm indexes by column and then row, while btMatrix3x3 takes its nine numbers row by row. So
// m[1][0], column 1 of row 0, comes second; passing the numbers in glm's order would transpose the
// matrix and invert a rotation.
btMatrix3x3 to_bt(const glm::mat3& m) {
  return btMatrix3x3(m[0][0], m[1][0], m[2][0], m[0][1], m[1][1], m[2][1], m[0][2], m[1][2], m[2][2]);
}

// Drops every occurrence of the handle and keeps the order of the rest; a handle that is absent
// changes nothing.
void remove_from(std::vector<NativeHandle>& list, NativeHandle handle) {
  list.erase(std::remove(list.begin(), list.end(), handle), list.end());
}

// Looked up on each use instead of being stored, because Bullet fills the gap of a removed child
// with the last one, which changes that child's index. Returns -1 when the shape is not in the
// compound.
int child_index(const btCompoundShape& compound, const btCollisionShape* shape) {
  for (int i = 0; i < compound.getNumChildShapes(); ++i)
    if (compound.getChildShape(i) == shape) return i;
  return -1;
}

// Compares storage instead of values: 0.0 and -0.0 differ, and a NaN equals another with the same
// bits. The step passes use it where skipped work must leave exactly the result that doing it
// would have left.
template <class T>
bool same_bits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Stricter than a comparison by value, so a doubtful case counts as a change and the pose is
// handed to the engine again.
bool same_pose(const Isometry& a, const Isometry& b) {
  return same_bits(a.translation, b.translation) && same_bits(a.rotation, b.rotation);
}

bool finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// Exact, without tolerance: even a tiny shift of the centre of mass counts as a new frame, and the
// children and joints that depend on it are then rewritten.
bool transforms_equal(const btTransform& a, const btTransform& b) {
  return a.getOrigin() == b.getOrigin() && a.getRotation() == b.getRotation();
}

// The pose a kinematic body with these velocities has after `dt`.
Isometry integrate(const Isometry& pose, const glm::vec3& lin_vel, const glm::vec3& ang_vel, f32 dt) {
  Isometry next = pose;
  next.translation += lin_vel * dt;
  // The turn is the angular speed times the step, about a world axis: an angular velocity of (0,
  // 0, 2) over 0.5 s gives 1 radian about z. With no spin the branch below is skipped, because
  // normalizing a zero vector would fill the rotation with NaN.
  const f32 angle = glm::length(ang_vel) * dt;
  if (angle > 0.0f) next.rotation = glm::normalize(glm::angleAxis(angle, glm::normalize(ang_vel)) * pose.rotation);
  return next;
}

// Bullet's own sleep thresholds.
constexpr f32 kLinearSleepThreshold = 0.8f;
constexpr f32 kAngularSleepThreshold = 1.0f;

}  // namespace native_world_cpp

using namespace native_world_cpp;

// ---- Engine -----------------------------------------------------------------------------------------

NativeWorld::Engine::Engine()
    : configuration(small_pools()),
      dispatcher(&configuration),
      world(&dispatcher, &broadphase, &solver, &configuration) {
  // The hooks have to be in place before this world detects its first collision, or its contacts
  // would carry neither collider settings nor slot tags.
  install_hooks();
  world.getPairCache()->setOverlapFilterCallback(&pair_filter);
  // Gravity is given to each body in step(), scaled by its own factor, so the world contributes
  // none.
  world.setGravity(btVector3(0.0f, 0.0f, 0.0f));
  // Bounds are refreshed for moving bodies each step and for the others when they change.
  world.setForceUpdateAllAabbs(false);
}

// The world holds plain pointers to constraints and bodies owned by the records, so it is emptied
// before the members are destroyed. Constraints go first because they refer to the bodies. Both
// loops run from the end, so a removal cannot shift an entry that is still to be visited.
NativeWorld::Engine::~Engine() {
  for (int i = world.getNumConstraints() - 1; i >= 0; --i) world.removeConstraint(world.getConstraint(i));
  for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
    world.removeCollisionObject(world.getCollisionObjectArray()[i]);
}

// Bullet places a body at its centre of mass along its principal axes, so com_frame is undone
// first to reach the body's origin. Without rotation, an engine body at x = 5 with its centre at x
// = 1 has its origin at 4; a collider at 2 then stands at 6, before its shape's own offset is
// added.
btTransform NativeWorld::Engine::collider_transform(const BodyRecord& body, const ColliderRecord& collider) const {
  return body.rigid->getWorldTransform() * body.com_frame.inverse() * to_bt(collider.desc.position_wrt_parent) *
         collider.shape_engine().offset;
}

// Cleaning a pair frees its collision algorithm and the manifolds cached with it but keeps the
// pair, so the next detection builds fresh points. A body outside the world has no proxy and
// nothing to clean.
void NativeWorld::Engine::forget_contacts(BodyRecord& body) {
  if (btBroadphaseProxy* proxy = body.rigid->getBroadphaseHandle())
    world.getPairCache()->cleanProxyFromPairs(proxy, &dispatcher);
}

// A coarse test on whole bodies, made with the groups of all their colliders merged; may_touch
// decides afterwards for each pair of child shapes. Bullet asks when a pair is about to be added,
// not in each step, so a change of the unions must rebuild the body's pairs, as
// refresh_pair_groups does.
bool BodyPairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  // Bullet's own filter first (it keeps static bodies apart).
  if ((proxy0->m_collisionFilterGroup & proxy1->m_collisionFilterMask) == 0 ||
      (proxy1->m_collisionFilterGroup & proxy0->m_collisionFilterMask) == 0)
    return false;
  const BodyRecord* a = body_of_object(static_cast<const btCollisionObject*>(proxy0->m_clientObject));
  const BodyRecord* b = body_of_object(static_cast<const btCollisionObject*>(proxy1->m_clientObject));
  // An object without a body record has no groups to test and keeps Bullet's decision.
  if (a == nullptr || b == nullptr) return true;
  return a->collision_union.test(b->collision_union) && a->solver_union.test(b->solver_union);
}

// Merges the groups of the body's non-sensor colliders by OR: memberships 0b01 and 0b10 give 0b11.
// If the result differs from the stored one, the body's broadphase pairs are thrown away and found
// again. The search uses the bounds stored in the proxy, so those must be up to date when this is
// called.
void NativeWorld::Engine::refresh_pair_groups(BodyRecord& body) {
  InteractionGroups collision = InteractionGroups::none(), solver = InteractionGroups::none();
  for (NativeHandle handle : body.colliders) {
    const ColliderRecord* c = collider(handle);
    // A sensor makes no contacts, so it adds nothing to the unions; a body with only sensors ends
    // with empty groups.
    if (c == nullptr || c->desc.is_sensor) continue;
    collision.memberships.bits |= c->desc.collision_groups.memberships.bits;
    collision.filter.bits |= c->desc.collision_groups.filter.bits;
    solver.memberships.bits |= c->desc.solver_groups.memberships.bits;
    solver.filter.bits |= c->desc.solver_groups.filter.bits;
  }
  // Most settings leave the unions as they are, and then the existing pairs remain valid.
  if (collision == body.collision_union && solver == body.solver_union) return;
  body.collision_union = collision;
  body.solver_union = solver;
  btBroadphaseProxy* proxy = body.rigid->getBroadphaseHandle();
  // Outside the world there are no pairs yet; the unions just stored are what the filter reads
  // when the body is added.
  if (proxy == nullptr) return;
  btOverlappingPairCache* pairs = world.getPairCache();
  // The old pairs were accepted under the old groups, and the filter is not asked again about a
  // pair that exists, so they have to go before the search.
  pairs->removeOverlappingPairsContainingProxy(proxy, &dispatcher);
  struct Pairing : btBroadphaseAabbCallback {
    btBroadphaseProxy* self = nullptr;
    btOverlappingPairCache* pairs = nullptr;
    bool process(const btBroadphaseProxy* other) override {
      // The cache runs the filter above and keeps a pair only once.
      if (other != self) pairs->addOverlappingPair(self, const_cast<btBroadphaseProxy*>(other));
      return true;
    }
  } pairing;
  pairing.self = proxy;
  pairing.pairs = pairs;
  // Offers each proxy whose box overlaps this one to the cache. Waiting for the broadphase is not
  // enough, since a resting body whose box does not change would not be paired again.
  broadphase.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, pairing);
}

// Needed after a change to a sleeping or static body, because the step's own pass visits only
// active ones. Does nothing while the body is outside the world.
void NativeWorld::Engine::update_bounds(BodyRecord& body) {
  if (body.rigid->getBroadphaseHandle() != nullptr) world.updateSingleAabb(body.rigid.get());
}

namespace native_world_cpp {

// Must run after setMassProps, which marks any body of zero mass as static; the flags are
// therefore cleared and set again from the record's type. It also decides whether the body may
// fall asleep.
void apply_type_flags(BodyRecord& body) {
  btRigidBody& rigid = *body.rigid;
  int flags = rigid.getCollisionFlags() & ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT);
  if (body.type == RigidBodyType::Static) flags |= btCollisionObject::CF_STATIC_OBJECT;
  if (is_kinematic(body.type)) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  rigid.setCollisionFlags(flags | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  // Kinematic bodies are kept permanently active, and bounds_current relies on that state to
  // recognise them.
  if (is_kinematic(body.type) || (body.type == RigidBodyType::Dynamic && !body.can_sleep)) {
    rigid.forceActivationState(DISABLE_DEACTIVATION);
  } else if (rigid.getActivationState() == DISABLE_DEACTIVATION) {
    // An ordinary change of activation state is ignored while deactivation is disabled, so it is
    // forced. The timer restarts from zero, which gives the body a full quiet period before it can
    // sleep.
    rigid.forceActivationState(ACTIVE_TAG);
    rigid.setDeactivationTime(0.0f);
  }
}

// Puts the engine's body where the record says, as a jump: no velocity is derived from it.
void place(BodyRecord& body) {
  // Remembers which pose the engine was given, so that step() does not send the same one again for
  // a kinematic body.
  body.placed_pose = body.position;
  body.rigid->setCenterOfMassTransform(body.engine_transform());
  // For a kinematic body the call above keeps the old transform as the interpolation pose, and the
  // next step would turn the difference into a velocity. Setting both to the new place makes that
  // difference zero.
  body.rigid->setInterpolationWorldTransform(body.rigid->getWorldTransform());
}

// A factor of 0 cancels the response to forces and impulses along an axis and 1 leaves it whole.
// Translation is locked on all three axes together, rotation axis by axis. A velocity the body
// already has is not cleared here.
void apply_locked_axes(BodyRecord& body) {
  const LockedAxes& locked = body.locked_axes;
  body.rigid->setLinearFactor(locked.translation ? btVector3(0, 0, 0) : btVector3(1, 1, 1));
  body.rigid->setAngularFactor(
      btVector3(locked.rotation_x ? 0.0f : 1.0f, locked.rotation_y ? 0.0f : 1.0f, locked.rotation_z ? 0.0f : 1.0f));
}

void apply_ccd(BodyRecord& body) {
  if (!body.ccd_enabled) {
    // Bullet reads a motion threshold of zero as continuous collision switched off.
    body.rigid->setCcdMotionThreshold(0.0f);
    body.rigid->setCcdSweptSphereRadius(0.0f);
    return;
  }
  btVector3 center;
  btScalar radius = 0.0f;
  // An empty compound has no meaningful bounds, so its radius stays 0 and the minimum size below
  // applies.
  if (body.compound->getNumChildShapes() > 0) body.compound->getBoundingSphere(center, radius);
  // Continuous collision starts once a step moves the body by more than half its size.
  const btScalar size = std::max(radius * 0.5f, 1e-3f);
  // A bounding radius of 2 gives 1 for both the threshold and the swept sphere. The floor of 0.001
  // matters because a threshold of zero would switch the feature off. The values depend on the
  // children, so refresh_body computes them again whenever those change.
  body.rigid->setCcdMotionThreshold(size);
  body.rigid->setCcdSweptSphereRadius(size);
}

}  // namespace native_world_cpp

// Computes mass, centre and inertia from the colliders and the additional mass, then derives
// com_frame, the engine body's frame within the record's body. Child shapes and joint frames are
// stored relative to com_frame, so they are rewritten when it moves. Callers update the collider
// list and descriptions first, since everything is read from there.
void NativeWorld::Engine::refresh_mass_properties(BodyRecord& body) {
  // Every change of the children passes here; the next ray rebuilds the body's ray tree.
  body.ray_tree_ready.store(false, std::memory_order_relaxed);
  // Each collider contributes density × volume, with its centre and inertia in the body frame.
  f32 mass = 0.0f;
  glm::vec3 weighted_center(0.0f);
  // The parts are kept because the parallel axis shift further down needs the common centre, which
  // is known only after all of them have been summed.
  struct Part {
    f32 mass;
    glm::vec3 center;
    glm::mat3 inertia;
  };
  std::vector<Part> parts;
  for (NativeHandle handle : body.colliders) {
    const ColliderRecord* collider = this->collider(handle);
    // Written as a negation so that a NaN density is skipped along with zero and negative ones.
    // Sensors are not excluded: a sensor with a density adds mass.
    if (collider == nullptr || !(collider->desc.density > 0.0f)) continue;
    const ShapeMass shape = shape_mass(collider->desc.shape->description());
    const f32 part_mass = shape.volume * collider->desc.density;
    if (!(part_mass > 0.0f)) continue;
    const Isometry& pose = collider->desc.position_wrt_parent;
    const glm::mat3 turn = glm::mat3_cast(pose.rotation);
    // The shape's inertia is for unit density and along the shape's own axes. Scaling by density
    // and multiplying by the rotation on one side and its transpose on the other expresses it
    // along the body's axes, where the parts can be added.
    parts.push_back(Part{part_mass, pose.transform_point(shape.center),
                         turn * (shape.inertia * collider->desc.density) * glm::transpose(turn)});
    mass += part_mass;
    weighted_center += part_mass * parts.back().center;
  }
  // A mass-weighted mean: mass 1 at x = 0 and mass 3 at x = 4 give 12 / 4 = 3. Without collider
  // mass the centre stays at the origin and the division by zero is avoided.
  glm::vec3 center = mass > 0.0f ? weighted_center / mass : glm::vec3(0.0f);
  glm::mat3 inertia(0.0f);
  for (const Part& part : parts) {
    const glm::vec3 d = part.center - center;
    // The parallel axis theorem moves each part's inertia to the common centre. With masses 1 and
    // 3 at distances -3 and 1 along x, it adds 1 × 9 + 3 × 1 = 12 about y and about z and nothing
    // about x.
    inertia += part.inertia + part.mass * (glm::dot(d, d) * glm::mat3(1.0f) - glm::outerProduct(d, d));
  }
  const AdditionalMass& extra = body.additional_mass;
  if (extra.center_of_mass) {
    // An additional mass with a centre of its own is merged like one more part: a new common
    // centre is found, then both inertias are moved to it. Its principal inertia is taken along
    // the body's axes. A total that is not positive keeps the old centre.
    const f32 total = mass + extra.mass;
    const glm::vec3 new_center = total > 0.0f ? (mass * center + extra.mass * *extra.center_of_mass) / total : center;
    glm::mat3 combined(0.0f);
    const glm::vec3 d1 = center - new_center;
    combined += inertia + mass * (glm::dot(d1, d1) * glm::mat3(1.0f) - glm::outerProduct(d1, d1));
    const glm::vec3 d2 = *extra.center_of_mass - new_center;
    glm::mat3 own(0.0f);
    own[0][0] = extra.principal_inertia.x;
    own[1][1] = extra.principal_inertia.y;
    own[2][2] = extra.principal_inertia.z;
    combined += own + extra.mass * (glm::dot(d2, d2) * glm::mat3(1.0f) - glm::outerProduct(d2, d2));
    mass = total;
    center = new_center;
    inertia = combined;
  } else if (mass > 0.0f) {
    // Additional mass without a centre is spread over the colliders in proportion, so the centre
    // stays and the inertia grows by the same ratio: 2 from colliders plus 1 extra multiplies it
    // by 1.5.
    inertia *= (mass + extra.mass) / mass;
    mass += extra.mass;
  } else {
    // No collider mass: a point mass at the body's origin.
    mass = extra.mass;
    center = glm::vec3(0.0f);
  }
  // A negative additional mass can take the sum below zero; it is then treated as no mass.
  body.mass = std::max(mass, 0.0f);

  btTransform com_frame = btTransform::getIdentity();
  btVector3 principal(0.0f, 0.0f, 0.0f);
  // Only a dynamic body responds to forces, so only it needs a frame at its centre of mass. For
  // the other types com_frame stays the identity and the engine's transform equals the record's
  // pose.
  if (body.type == RigidBodyType::Dynamic) {
    btMatrix3x3 tensor = to_bt(inertia);
    btMatrix3x3 axes;
    axes.setIdentity();
    // Bullet stores inertia as three principal values. The iteration turns the tensor into a
    // diagonal one in place and leaves in axes the rotation from the principal axes to the body's.
    tensor.diagonalize(axes, 1e-7f, 32);
    // Rounding can leave a tiny negative value on the diagonal, which would give a negative
    // inverse inertia.
    principal = btVector3(std::max(tensor[0][0], 0.0f), std::max(tensor[1][1], 0.0f), std::max(tensor[2][2], 0.0f));
    // A negative determinant means a mirrored set of axes, which no quaternion can express.
    // Reversing the first axis makes it a rotation, and the principal values stay right because an
    // inertia does not depend on an axis's sign.
    if (axes.determinant() < 0.0f) axes = axes * btMatrix3x3(-1, 0, 0, 0, 1, 0, 0, 0, 1);
    btQuaternion axes_rotation;
    axes.getRotation(axes_rotation);
    com_frame = btTransform(axes_rotation.normalized(), to_bt(center));
  }
  // Static and kinematic bodies are given zero mass whatever their colliders weigh, while
  // body.mass keeps the computed figure for body(). The call changes the static flag by itself, so
  // apply_type_flags has to come after it.
  body.rigid->setMassProps(body.type == RigidBodyType::Dynamic ? body.mass : 0.0f, principal);
  // A dynamic body without mass stays dynamic: it keeps its velocity and nothing pushes it.
  apply_type_flags(body);
  // With an unchanged frame the children are already placed correctly, because callers add and
  // move them using the current com_frame. Skipping the rewrite also keeps the joints'
  // constraints, with their accumulated impulses.
  const bool frame_changed = !transforms_equal(com_frame, body.com_frame);
  body.com_frame = com_frame;
  if (frame_changed) {
    for (NativeHandle handle : body.colliders) {
      const ColliderRecord* collider = this->collider(handle);
      if (collider == nullptr) continue;
      const int index = child_index(*body.compound, collider->child_shape());
      if (index >= 0)
        body.compound->updateChildTransform(
            index, com_frame.inverse() * to_bt(collider->desc.position_wrt_parent) * collider->shape_engine().offset,
            false);
    }
    // The children were updated with the bounds left alone, so that the compound's box is computed
    // once at the end instead of once per child.
    body.compound->recalculateLocalAabb();
    // A constraint captures its attachment frames relative to com_frame when it is built, so with
    // the old one the joint would pull at displaced anchors.
    for (NativeHandle joint : body.joints)
      if (JointRecord* record = this->joint(joint)) rebuild_constraint(*record);
  }
  // The body's origin must stay where it was while the centre of mass moves, so the engine's
  // transform is derived again from the recorded pose.
  place(body);
  // The world-space inertia depends on the orientation just set and on the principal values given
  // above.
  body.rigid->updateInertiaTensor();
}

// The full refresh after a change of the children, in an order that matters: mass first, since it
// may move the body and its children, then the sizes and bounds that depend on them. Pair groups
// come last because their search reads the bounds just stored. The collider list and the compound
// must already agree when it is called.
void NativeWorld::Engine::refresh_body(BodyRecord& body) {
  refresh_mass_properties(body);
  apply_ccd(body);
  update_bounds(body);
  forget_contacts(body);
  refresh_pair_groups(body);
}

// ---- Step passes ------------------------------------------------------------------------------------

bool StepWorld::bounds_current(const btCollisionObject& object) const {
  // A kinematic body is active in every step, so every step's pass touches its bounds and it never
  // joins the broadphase's set of resting proxies. Bounds it got since the last pass, from the
  // transform and shape it has now, would only be stored again and its proxy relinked within the
  // same stage: they are left as they are.
  if (!object.isKinematicObject() || object.getActivationState() != DISABLE_DEACTIVATION) return false;
  const auto* proxy = static_cast<const btDbvtProxy*>(object.getBroadphaseHandle());
  // A proxy not stamped with the current stage has not been touched since the last pass. It has to
  // go through the normal update, or the broadphase would move it to its resting set.
  if (proxy == nullptr || proxy->stage != broadphase_.m_stageCurrent) return false;
  btVector3 low, high;
  object.getCollisionShape()->getAabb(object.getWorldTransform(), low, high);
  // Bullet widens the stored box by this margin on each side, so the fresh box has to be widened
  // too before the two can match. A kinematic body's box is not stretched along its motion, so
  // nothing else has to be added.
  const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
  low -= threshold;
  high += threshold;
  // A box with a number missing never compares equal and goes the engine's way.
  return low == proxy->m_aabbMin && high == proxy->m_aabbMax && same_bits(low, proxy->m_aabbMin) &&
         same_bits(high, proxy->m_aabbMax);
}

// Sleeping and static bodies are passed over because forced updates are off; whatever changes one
// of them outside a step must call update_bounds.
void StepWorld::updateAabbs() {
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* object = m_collisionObjects[i];
    if ((m_forceUpdateAllAabbs || object->isActive()) && !bounds_current(*object)) updateSingleAabb(object);
  }
}

void StepWorld::saveKinematicState(btScalar dt) {
  // The adapter changes a body's type only out of the world, so its kinematic bodies are all among
  // the non-static ones (the engine's pass walks every object, a map's fixed colliders too). Each
  // body's velocities are its own, in whatever order they are found.
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody& body = *m_nonStaticRigidBodies[i];
    if (body.getActivationState() == ISLAND_SLEEPING || !body.isKinematicObject()) continue;
    BodyRecord* record = body_of_object(&body);
    const btTransform& now = body.getWorldTransform();
    // Placed where it is and not moved since, at a finite position: the move is exactly zero and
    // the turn is found from the basis alone, so the same basis and step give what they gave (a
    // step of zero changes nothing and goes the engine's way).
    const bool unmoved = record != nullptr && dt != 0.0f && body.getMotionState() == nullptr &&
                         same_bits(body.getInterpolationWorldTransform(), now) && finite(now.getOrigin());
    // A body that moved, has no record or fails another condition gets its velocities from
    // Bullet's own calculation, and the remembered result is left untouched.
    if (!unmoved) {
      body.saveKinematicState(dt);
      continue;
    }
    BodyRecord::UnmovedStep& last = record->unmoved_step;
    // Both inputs of the calculation must match bit for bit; a different step length gives
    // different velocities from the same basis.
    if (last.valid && same_bits(last.dt, dt) && same_bits(last.basis, now.getBasis())) {
      // All four velocities are restored because Bullet's pass would write the ordinary and the
      // interpolation ones. The interpolation transform needs no write, since it already equals
      // the current one.
      body.setLinearVelocity(last.lin_vel);
      body.setAngularVelocity(last.ang_vel);
      body.setInterpolationLinearVelocity(last.lin_vel);
      body.setInterpolationAngularVelocity(last.ang_vel);
      continue;
    }
    body.saveKinematicState(dt);
    // Remembers what Bullet computed for this basis and step, so later steps at rest can repeat it
    // without the work.
    last = BodyRecord::UnmovedStep{now.getBasis(), dt, body.getLinearVelocity(), body.getAngularVelocity(), true};
  }
}

// ---- World ------------------------------------------------------------------------------------------

NativeWorld::NativeWorld() : engine_(std::make_unique<Engine>()) {}
// Defined here, where Engine is a complete type, as the unique_ptr's deleter requires.
NativeWorld::~NativeWorld() = default;

// Runs in three stages: solver settings and per-body inputs go from the records to Bullet, the
// world advances, and poses and velocities come back. Between steps the records are what callers
// read and change, so a setter such as set_gravity_scale takes effect here.
void NativeWorld::step(const glm::vec3& gravity, const IntegrationParameters& parameters) {
  Engine& e = *engine_;
  // A missing step length is treated as zero, which gives a held step.
  const f32 dt = parameters.dt.value_or(0.0f);

  btContactSolverInfo& info = e.world.getSolverInfo();
  // Bullet has a single iteration count, so the separate budgets are folded into one: 4 solver
  // iterations with 1 internal pass and 2 stabilization passes make 4 × 1 + 2 = 6. The clamp below
  // keeps at least one and fits the result in an int.
  const usize iterations = parameters.num_solver_iterations * std::max<usize>(parameters.num_internal_pgs_iterations, 1) +
                           parameters.num_internal_stabilization_iterations;
  info.m_numIterations = static_cast<int>(std::clamp<usize>(iterations, 1, 1000));
  info.m_warmstartingFactor = std::clamp(parameters.warmstart_coefficient, 0.0f, 1.0f);
  // The tolerances are given for a world of unit scale, so they are multiplied by the length unit
  // before Bullet compares them with distances.
  info.m_linearSlop = std::max(parameters.allowed_linear_error * parameters.length_unit, 0.0f);
  info.m_maxErrorReduction = std::max(parameters.normalized_max_corrective_velocity * parameters.length_unit, 0.0f);
  info.m_minimumSolverBatchSize = static_cast<int>(std::min<u32>(parameters.min_island_size, 1u << 20));

  // Before the step: the engine's damping is clamped to [0, 1] per second, so damping is applied
  // here as v / (1 + dt × damping); gravity, the accumulated forces and the kinematic targets.
  for (u32 i = 0; i < e.bodies.capacity(); ++i) {
    auto* slot = e.bodies.at_index(i);
    // The pool is walked by slot up to its capacity, and free slots come back as null.
    if (slot == nullptr) continue;
    BodyRecord& body = **slot;
    btRigidBody& rigid = *body.rigid;
    if (body.type == RigidBodyType::Dynamic) {
      // Renewed in each step, so a changed scale or world gravity needs no other notice. Bullet
      // multiplies it by the mass, so a dynamic body without mass gets none.
      rigid.setGravity(to_bt(gravity * body.gravity_scale));
      // A sleeping body is neither damped nor pushed; its accumulated force stays in the record
      // until it is awake.
      if (!rigid.isActive()) continue;
      // Dividing cannot reverse the motion, however large the damping: a speed of 10 with a step
      // of 0.1 and a damping of 10 becomes 10 / 2 = 5, where subtracting 10 × 0.1 × 10 would stop
      // it dead.
      if (body.lin_damping > 0.0f) rigid.setLinearVelocity(rigid.getLinearVelocity() / (1.0f + dt * body.lin_damping));
      if (body.ang_damping > 0.0f)
        rigid.setAngularVelocity(rigid.getAngularVelocity() / (1.0f + dt * body.ang_damping));
      // The record's force is not cleared after use: it acts again in each step until reset_forces
      // is called, while Bullet's own accumulator covers only the step that follows.
      if (!is_zero(body.force)) rigid.applyCentralForce(to_bt(body.force));
      if (!is_zero(body.torque)) rigid.applyTorque(to_bt(body.torque));
    } else if (is_kinematic(body.type)) {
      // A velocity-driven body's target is computed afresh here, which replaces any target set
      // through the set_next_kinematic functions.
      if (body.type == RigidBodyType::KinematicVelocityBased)
        body.next_position = integrate(body.position, body.lin_vel, body.ang_vel, dt);
      // The engine derives the kinematic velocity from the previous pose to this one; a pose it
      // was given last (a body placed and not driven since) is where it has the body already.
      if (!same_pose(body.next_position, body.placed_pose)) {
        // The record holds the pose of the body's origin, so com_frame is appended to get the
        // transform Bullet works with.
        rigid.setWorldTransform(to_bt(body.next_position) * body.com_frame);
        body.placed_pose = body.next_position;
      }
      // With no time passing, a move cannot have a velocity. Aligning the interpolation pose keeps
      // the next real step from reading this move as motion.
      if (dt == 0.0f) rigid.setInterpolationWorldTransform(rigid.getWorldTransform());
    }
  }

  if (dt > 0.0f) {
    // With zero sub-steps allowed, Bullet advances once by exactly dt instead of accumulating time
    // towards a fixed step.
    e.world.stepSimulation(dt, 0, dt);
  } else {
    // A held step moves nothing but still refreshes bounds and contacts.
    e.world.performDiscreteCollisionDetection();
  }

  for (u32 i = 0; i < e.bodies.capacity(); ++i) {
    auto* slot = e.bodies.at_index(i);
    if (slot == nullptr) continue;
    BodyRecord& body = **slot;
    if (body.type == RigidBodyType::Dynamic) {
      // Undoes com_frame to turn the pose of the centre of mass back into that of the body's
      // origin.
      body.position = to_isometry(body.rigid->getWorldTransform() * body.com_frame.inverse());
      // The rotation has gone through matrices and products, so it is normalized before rounding
      // can build up from step to step.
      body.position.rotation = glm::normalize(body.position.rotation);
      body.next_position = body.position;
    } else if (is_kinematic(body.type)) {
      // A kinematic body arrives exactly at its target, so the target is copied instead of being
      // read back through Bullet's transform.
      body.position = body.next_position;
      // A position-driven body has no velocity of its own, so the one Bullet derived from the move
      // is recorded. A velocity-driven body keeps what the caller set, and a held step keeps the
      // last known values.
      if (body.type == RigidBodyType::KinematicPositionBased && dt > 0.0f) {
        body.lin_vel = to_glm(body.rigid->getLinearVelocity());
        body.ang_vel = to_glm(body.rigid->getAngularVelocity());
      }
    }
  }
}

// ---- Bodies -----------------------------------------------------------------------------------------

NativeHandle NativeWorld::insert_body(const BodyDesc& desc) {
  Engine& e = *engine_;
  // The record lives on the heap because Bullet keeps pointers to it and to its body and shape;
  // those have to stay valid when the unique_ptr is moved into the pool.
  auto record = std::make_unique<BodyRecord>();
  BodyRecord& body = *record;
  body.user_data = desc.user_data;
  body.type = desc.body_type;
  body.position = desc.position;
  body.position.rotation = glm::normalize(body.position.rotation);
  body.next_position = body.position;
  body.lin_damping = desc.lin_damping;
  body.ang_damping = desc.ang_damping;
  body.gravity_scale = desc.gravity_scale;
  body.can_sleep = desc.can_sleep;
  body.ccd_enabled = desc.ccd_enabled;
  body.dominance = desc.dominance;
  body.locked_axes = desc.locked_axes;
  body.additional_mass = desc.additional_mass;
  body.compound = std::make_unique<btCompoundShape>(true, 0);
  // Created with zero mass and no motion state; refresh_mass_properties sets the real mass below.
  // saveKinematicState skips its calculation only for bodies without a motion state.
  btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, body.compound.get(), btVector3(0, 0, 0));
  info.m_linearSleepingThreshold = kLinearSleepThreshold;
  info.m_angularSleepingThreshold = kAngularSleepThreshold;
  body.rigid = std::make_unique<btRigidBody>(info);
  body.rigid->setUserPointer(&body);
  // Without this flag, adding the body to the world would give it the world's zero gravity in
  // place of its own.
  body.rigid->setFlags(body.rigid->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  body.rigid->setDamping(0.0f, 0.0f);
  apply_locked_axes(body);
  // Needs the type, pose and additional mass stored above. There are no colliders yet, so only the
  // additional mass counts, and the call also puts the engine's body at its starting pose.
  e.refresh_mass_properties(body);
  apply_ccd(body);
  // Velocities live in the engine's body for a dynamic body and in the record for a
  // velocity-driven one. For the other types the description's velocities are ignored.
  if (body.type == RigidBodyType::Dynamic) {
    body.rigid->setLinearVelocity(to_bt(desc.lin_vel));
    body.rigid->setAngularVelocity(to_bt(desc.ang_vel));
  } else if (body.type == RigidBodyType::KinematicVelocityBased) {
    body.lin_vel = desc.lin_vel;
    body.ang_vel = desc.ang_vel;
  }
  const NativeHandle handle = e.bodies.insert(std::move(record));
  body.self = handle;
  // Added last because Bullet picks the collision group and its list of non-static bodies from the
  // flags as they are now; later flag changes do not revise that choice.
  e.world.addRigidBody(body.rigid.get());
  return handle;
}

void NativeWorld::remove_body(NativeHandle handle) {
  Engine& e = *engine_;
  BodyRecord* body = e.body(handle);
  if (body == nullptr) return;
  // Iterates over a copy, since remove_joint erases from the body's own list. Joints go first so
  // that no constraint is left referring to the body.
  for (NativeHandle joint : std::vector<NativeHandle>(body->joints)) remove_joint(joint);
  // Out of the world first: its pairs go at once, not once per collider taken off.
  e.world.removeRigidBody(body->rigid.get());
  // Also over a copy. The body's record has to outlive this loop, because remove_collider looks up
  // the parent to take the child shape off its compound.
  for (NativeHandle collider : std::vector<NativeHandle>(body->colliders)) remove_collider(collider);
  e.bodies.remove(handle);
}

bool NativeWorld::contains_body(NativeHandle body) const { return engine_->body(body) != nullptr; }
usize NativeWorld::body_count() const { return engine_->bodies.size(); }

// The pose of the body's origin, not of its centre of mass, as left by the last step or placement.
std::optional<Isometry> NativeWorld::body_position(NativeHandle handle) const {
  const BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return std::nullopt;
  return body->position;
}

std::optional<BodyState> NativeWorld::body(NativeHandle handle) const {
  const BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return std::nullopt;
  BodyState state;
  state.body_type = body->type;
  state.position = body->position;
  state.next_position = body->next_position;
  // Bullet holds a dynamic body's current velocities, the record those of a kinematic one. A
  // static body keeps the state's defaults.
  if (body->type == RigidBodyType::Dynamic) {
    state.lin_vel = to_glm(body->rigid->getLinearVelocity());
    state.ang_vel = to_glm(body->rigid->getAngularVelocity());
    state.sleeping = !body->rigid->isActive();
  } else if (is_kinematic(body->type)) {
    state.lin_vel = body->lin_vel;
    state.ang_vel = body->ang_vel;
  }
  state.lin_damping = body->lin_damping;
  state.ang_damping = body->ang_damping;
  state.gravity_scale = body->gravity_scale;
  state.can_sleep = body->can_sleep;
  state.ccd_enabled = body->ccd_enabled;
  state.dominance = body->dominance;
  state.locked_axes = body->locked_axes;
  state.additional_mass = body->additional_mass;
  state.mass = body->mass;
  // The frame's origin is the centre of mass in body coordinates; the recorded pose carries it
  // into the world.
  state.center_of_mass = body->position.transform_point(to_glm(body->com_frame.getOrigin()));
  state.force = body->force;
  state.torque = body->torque;
  state.user_data = body->user_data;
  return state;
}

// Velocities are carried over between moving types and cleared when the body becomes static.
// Asking for the type it already has succeeds without touching anything.
bool NativeWorld::set_body_type(NativeHandle handle, RigidBodyType type) {
  Engine& e = *engine_;
  BodyRecord* body = e.body(handle);
  if (body == nullptr) return false;
  if (body->type == type) return true;
  // Taken out and put back because Bullet chooses the collision group and the non-static list when
  // a body is added. saveKinematicState relies on this to find the kinematic bodies in that list.
  e.world.removeRigidBody(body->rigid.get());
  // Read before the type changes, since the old type says whether the engine or the record holds
  // the velocity.
  const glm::vec3 lin_vel = body->type == RigidBodyType::Dynamic ? to_glm(body->rigid->getLinearVelocity()) : body->lin_vel;
  const glm::vec3 ang_vel = body->type == RigidBodyType::Dynamic ? to_glm(body->rigid->getAngularVelocity()) : body->ang_vel;
  body->type = type;
  body->next_position = body->position;
  if (type == RigidBodyType::Static) {
    body->rigid->setLinearVelocity(btVector3(0, 0, 0));
    body->rigid->setAngularVelocity(btVector3(0, 0, 0));
    body->lin_vel = body->ang_vel = glm::vec3(0.0f);
  } else if (type == RigidBodyType::Dynamic) {
    body->rigid->setLinearVelocity(to_bt(lin_vel));
    body->rigid->setAngularVelocity(to_bt(ang_vel));
  } else {
    body->lin_vel = lin_vel;
    body->ang_vel = ang_vel;
  }
  // Must follow the new type and come before the body is added: it gives the body real or zero
  // mass, sets the matching flags and moves com_frame, which only a dynamic body uses.
  e.refresh_mass_properties(*body);
  body->rigid->setInterpolationWorldTransform(body->rigid->getWorldTransform());
  e.world.addRigidBody(body->rigid.get());
  if (type != RigidBodyType::Static) body->rigid->activate(true);
  return true;
}

// Returns true only when the velocity was changed. An equal value returns false without waking the
// body, so repeating a call each frame does not keep it awake. Static and position-driven bodies
// refuse, the latter because their velocity follows from their target.
bool NativeWorld::set_lin_vel(NativeHandle handle, const glm::vec3& velocity) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  if (body->type == RigidBodyType::Dynamic) {
    if (to_glm(body->rigid->getLinearVelocity()) == velocity) return false;
    body->rigid->setLinearVelocity(to_bt(velocity));
  } else if (body->type == RigidBodyType::KinematicVelocityBased) {
    if (body->lin_vel == velocity) return false;
    body->lin_vel = velocity;
  } else {
    return false;
  }
  // Bullet does not wake a body because its velocity was set, and a sleeping one would not move.
  body->rigid->activate(true);
  return true;
}

// Follows the same rules as set_lin_vel, including the false result for an unchanged value.
bool NativeWorld::set_ang_vel(NativeHandle handle, const glm::vec3& velocity) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  if (body->type == RigidBodyType::Dynamic) {
    if (to_glm(body->rigid->getAngularVelocity()) == velocity) return false;
    body->rigid->setAngularVelocity(to_bt(velocity));
  } else if (body->type == RigidBodyType::KinematicVelocityBased) {
    if (body->ang_vel == velocity) return false;
    body->ang_vel = velocity;
  } else {
    return false;
  }
  body->rigid->activate(true);
  return true;
}

// Replaces the earlier additional mass instead of adding to it, and the totals are computed again
// from the colliders, so repeated calls do not pile up.
bool NativeWorld::set_additional_mass(NativeHandle handle, const AdditionalMass& mass) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  body->additional_mass = mass;
  engine_->refresh_mass_properties(*body);
  return true;
}

// Stored only: step() applies it, and Bullet's own damping stays at zero so that the motion is not
// damped twice.
bool NativeWorld::set_lin_damping(NativeHandle handle, f32 damping) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  body->lin_damping = damping;
  return true;
}

bool NativeWorld::set_ang_damping(NativeHandle handle, f32 damping) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  body->ang_damping = damping;
  return true;
}

bool NativeWorld::set_ccd_enabled(NativeHandle handle, bool enabled) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  body->ccd_enabled = enabled;
  apply_ccd(*body);
  return true;
}

bool NativeWorld::set_can_sleep(NativeHandle handle, bool can_sleep) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  body->can_sleep = can_sleep;
  body->rigid->setSleepingThresholds(kLinearSleepThreshold, kAngularSleepThreshold);
  // Moves the body in or out of the state with deactivation disabled. A body that was asleep has
  // to be woken as well, since being allowed or forbidden to sleep does not rouse it by itself.
  apply_type_flags(*body);
  if (body->type != RigidBodyType::Static) body->rigid->activate(true);
  return true;
}

bool NativeWorld::set_locked_axes(NativeHandle handle, const LockedAxes& axes) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  // Unchanged axes count as success, unlike the velocity setters, where an unchanged value returns
  // false.
  if (body->locked_axes == axes) return true;
  body->locked_axes = axes;
  apply_locked_axes(*body);
  body->rigid->updateInertiaTensor();
  return true;
}

bool NativeWorld::set_dominance(NativeHandle handle, i8 dominance) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  body->dominance = dominance;
  return true;
}

bool NativeWorld::set_gravity_scale(NativeHandle handle, f32 scale) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  body->gravity_scale = scale;
  return true;
}

bool NativeWorld::wake_up(NativeHandle handle) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  if (body->type != RigidBodyType::Static) body->rigid->activate(true);
  return true;
}

// The only call that clears the accumulated force and torque; until then each step applies them to
// an awake dynamic body.
bool NativeWorld::reset_forces(NativeHandle handle) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  body->force = body->torque = glm::vec3(0.0f);
  return true;
}

// True means that the body exists, not that the force was used: for static and kinematic bodies it
// is dropped. Forces add up in the record and do not wake the body.
bool NativeWorld::add_force(NativeHandle handle, const glm::vec3& force) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  if (body->type == RigidBodyType::Dynamic && !is_zero(force)) body->force += force;
  return true;
}

bool NativeWorld::add_torque(NativeHandle handle, const glm::vec3& torque) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  if (body->type == RigidBodyType::Dynamic && !is_zero(torque)) body->torque += torque;
  return true;
}

bool NativeWorld::add_force_at_point(NativeHandle handle, const glm::vec3& force, const glm::vec3& point) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  if (body->type == RigidBodyType::Dynamic && !is_zero(force)) {
    body->force += force;
    // The torque is the lever arm from the centre of mass crossed with the force: a force of (0,
    // 3, 0) acting 2 units along x gives (0, 0, 6). The arm is measured now and not again in later
    // steps, although the force persists.
    body->torque += glm::cross(point - to_glm(body->rigid->getCenterOfMassPosition()), force);
  }
  return true;
}

// Changes the velocity at once, by the impulse over the mass, whereas add_force waits for the next
// step. Nothing accumulates, so reset_forces does not undo it.
bool NativeWorld::apply_impulse(NativeHandle handle, const glm::vec3& impulse) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  if (body->type == RigidBodyType::Dynamic && !is_zero(impulse)) body->rigid->applyCentralImpulse(to_bt(impulse));
  return true;
}

bool NativeWorld::apply_torque_impulse(NativeHandle handle, const glm::vec3& impulse) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  if (body->type == RigidBodyType::Dynamic && !is_zero(impulse)) body->rigid->applyTorqueImpulse(to_bt(impulse));
  return true;
}

bool NativeWorld::apply_impulse_at_point(NativeHandle handle, const glm::vec3& impulse, const glm::vec3& point) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  // Bullet expects the point relative to the centre of mass, while callers pass it in world
  // coordinates.
  if (body->type == RigidBodyType::Dynamic && !is_zero(impulse))
    body->rigid->applyImpulse(to_bt(impulse), to_bt(point) - body->rigid->getCenterOfMassPosition());
  return true;
}

// Replaces only the translation of the pending target, so a rotation set earlier for the same step
// is kept. The body moves in the next step, and its velocity is derived from that move.
bool NativeWorld::set_next_kinematic_translation(NativeHandle handle, const glm::vec3& translation) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr || !is_kinematic(body->type)) return false;
  body->next_position.translation = translation;
  if (!(body->next_position == body->position)) body->rigid->activate(true);
  return true;
}

bool NativeWorld::set_next_kinematic_rotation(NativeHandle handle, const glm::quat& rotation) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr || !is_kinematic(body->type)) return false;
  // Normalized here because the target goes on to become the body's recorded pose without further
  // correction.
  body->next_position.rotation = glm::normalize(rotation);
  if (!(body->next_position == body->position)) body->rigid->activate(true);
  return true;
}

bool NativeWorld::set_next_kinematic_position(NativeHandle handle, const Isometry& position) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr || !is_kinematic(body->type)) return false;
  body->next_position = Isometry{position.translation, glm::normalize(position.rotation)};
  if (!(body->next_position == body->position)) body->rigid->activate(true);
  return true;
}

// A jump, in contrast to the kinematic targets: no velocity comes from it, and a pending target is
// overwritten. Returns false when the body is already there and has no other target.
bool NativeWorld::set_position(NativeHandle handle, const Isometry& position) {
  BodyRecord* body = engine_->body(handle);
  if (body == nullptr) return false;
  const Isometry pose{position.translation, glm::normalize(position.rotation)};
  if (body->position == pose && body->next_position == pose) return false;
  body->position = body->next_position = pose;
  place(*body);
  // A resting body's bounds are not refreshed by the step, so without this it would keep colliding
  // at its old place.
  engine_->update_bounds(*body);
  return true;
}

// ---- Colliders --------------------------------------------------------------------------------------

namespace native_world_cpp {

// Gives the collider a shape object of its own: the shared one unless another collider took it.
btCollisionShape* take_shape(ColliderRecord& collider) {
  // A Bullet shape has one user pointer, and here it names the collider, so two colliders cannot
  // use the same object. If colliders A and B are given one shared shape, A takes the object
  // itself and B gets an instance built from the same description.
  const NativeShape::Engine& shared = collider.desc.shape->engine();
  collider.own_instance.reset();
  if (shared.owner != nullptr && shared.owner != &collider)
    collider.own_instance = NativeShape::Engine::build(collider.desc.shape->description());
  const NativeShape::Engine& engine = collider.shape_engine();
  engine.owner = &collider;
  engine.shape->setUserPointer(&collider);
  return engine.shape.get();
}

// Has to run while the description still refers to the shape being given up, because that is where
// the object is found. The links are cleared before a private instance is destroyed, and a shared
// object becomes free for the next collider.
void release_shape(ColliderRecord& collider) {
  const NativeShape::Engine& engine = collider.shape_engine();
  engine.shape->setUserPointer(nullptr);
  engine.owner = nullptr;
  collider.own_instance.reset();
}

}  // namespace native_world_cpp

NativeHandle NativeWorld::insert_collider(const ColliderDesc& desc, NativeHandle parent) {
  Engine& e = *engine_;
  BodyRecord* body = e.body(parent);
  if (body == nullptr || !desc.shape) return NativeHandle::invalid();
  auto record = std::make_unique<ColliderRecord>();
  ColliderRecord& collider = *record;
  collider.desc = desc;
  collider.parent = parent;
  btCollisionShape* shape = take_shape(collider);
  const NativeHandle handle = e.colliders.insert(std::move(record));
  // Stored before the next detection, because on_contact_added writes this slot index into the
  // contact points.
  collider.self = handle;
  // Listed before refresh_body, which sums mass and groups over this list; a collider missing from
  // it would be left out of both.
  body->colliders.push_back(handle);
  // Placed using the current com_frame. The new mass may move that frame, and refresh_body then
  // repositions this child together with the others.
  body->compound->addChildShape(
      body->com_frame.inverse() * to_bt(desc.position_wrt_parent) * collider.shape_engine().offset, shape);
  e.refresh_body(*body);
  if (body->type == RigidBodyType::Dynamic) body->rigid->activate(true);
  return handle;
}

void NativeWorld::remove_collider(NativeHandle handle) {
  Engine& e = *engine_;
  ColliderRecord* collider = e.collider(handle);
  if (collider == nullptr) return;
  if (BodyRecord* body = e.body(collider->parent)) {
    // The child leaves the compound and the list before the refresh, so that mass, bounds and
    // groups no longer count it. Its shape is released afterwards, since the lookup of the child
    // still needs it.
    body->compound->removeChildShape(collider->child_shape());
    remove_from(body->colliders, handle);
    release_shape(*collider);
    e.refresh_body(*body);
    if (body->type == RigidBodyType::Dynamic) body->rigid->activate(true);
  } else {
    release_shape(*collider);
  }
  // Last, because destroying the record also lets go of the shape that the compound was using
  // until a moment ago.
  e.colliders.remove(handle);
}

bool NativeWorld::contains_collider(NativeHandle collider) const { return engine_->collider(collider) != nullptr; }
usize NativeWorld::collider_count() const { return engine_->colliders.size(); }

std::optional<ColliderDesc> NativeWorld::collider(NativeHandle handle) const {
  const ColliderRecord* collider = engine_->collider(handle);
  if (collider == nullptr) return std::nullopt;
  return collider->desc;
}

NativeHandle NativeWorld::collider_parent(NativeHandle handle) const {
  const ColliderRecord* collider = engine_->collider(handle);
  return collider == nullptr ? NativeHandle::invalid() : collider->parent;
}

bool NativeWorld::set_collider_shape(NativeHandle handle, SharedShape shape) {
  Engine& e = *engine_;
  ColliderRecord* collider = e.collider(handle);
  if (collider == nullptr || !shape) return false;
  BodyRecord* body = e.body(collider->parent);
  if (body == nullptr) return false;
  // The old shape is taken off and released before the description is overwritten, since both
  // steps find it through the description. Friction, groups and the other settings stay as they
  // are.
  body->compound->removeChildShape(collider->child_shape());
  release_shape(*collider);
  collider->desc.shape = std::move(shape);
  btCollisionShape* child = take_shape(*collider);
  body->compound->addChildShape(
      body->com_frame.inverse() * to_bt(collider->desc.position_wrt_parent) * collider->shape_engine().offset, child);
  e.refresh_body(*body);
  if (body->type == RigidBodyType::Dynamic) body->rigid->activate(true);
  return true;
}

bool NativeWorld::set_collider_position(NativeHandle handle, const Isometry& position_wrt_parent) {
  Engine& e = *engine_;
  ColliderRecord* collider = e.collider(handle);
  if (collider == nullptr) return false;
  BodyRecord* body = e.body(collider->parent);
  collider->desc.position_wrt_parent = position_wrt_parent;
  // Without a parent there is no compound to update, but the new position has been stored.
  if (body == nullptr) return true;
  const int index = child_index(*body->compound, collider->child_shape());
  if (index >= 0)
    body->compound->updateChildTransform(
        index, body->com_frame.inverse() * to_bt(position_wrt_parent) * collider->shape_engine().offset, true);
  // Moving a collider also shifts the body's centre of mass and bounds. If com_frame changes as a
  // result, the child transform just written is computed again.
  e.refresh_body(*body);
  return true;
}

namespace native_world_cpp {

// Changes a collider setting that new contact points read: cached contacts are dropped so that
// the next step builds them with it.
template <class F>
bool change_collider(NativeWorld::Engine& e, NativeHandle handle, F&& change, bool mass_too = false) {
  ColliderRecord* collider = e.collider(handle);
  if (collider == nullptr) return false;
  change(collider->desc);
  if (BodyRecord* body = e.body(collider->parent)) {
    // Density is the one setting here that alters the mass; the others leave the shape, bounds and
    // centre alone and can skip that work.
    if (mass_too) e.refresh_mass_properties(*body);
    e.forget_contacts(*body);
    // Cheap for friction and restitution, since the unions do not change and it returns early; a
    // change of groups or of the sensor flag can alter them.
    e.refresh_pair_groups(*body);
  }
  return true;
}

}  // namespace native_world_cpp

bool NativeWorld::set_density(NativeHandle handle, f32 density) {
  // The flag asks for the mass to be computed again, which may also shift the centre of mass.
  return change_collider(*engine_, handle, [&](ColliderDesc& d) { d.density = density; }, true);
}
bool NativeWorld::set_friction(NativeHandle handle, f32 friction) {
  return change_collider(*engine_, handle, [&](ColliderDesc& d) { d.friction = friction; });
}
bool NativeWorld::set_restitution(NativeHandle handle, f32 restitution) {
  return change_collider(*engine_, handle, [&](ColliderDesc& d) { d.restitution = restitution; });
}
bool NativeWorld::set_collision_groups(NativeHandle handle, InteractionGroups groups) {
  return change_collider(*engine_, handle, [&](ColliderDesc& d) { d.collision_groups = groups; });
}
bool NativeWorld::set_solver_groups(NativeHandle handle, InteractionGroups groups) {
  return change_collider(*engine_, handle, [&](ColliderDesc& d) { d.solver_groups = groups; });
}
bool NativeWorld::set_sensor(NativeHandle handle, bool is_sensor) {
  // A new sensor drops out of the body's group unions and is refused by may_touch from then on.
  // Its density still counts towards the body's mass.
  return change_collider(*engine_, handle, [&](ColliderDesc& d) { d.is_sensor = is_sensor; });
}
bool NativeWorld::set_friction_combine_rule(NativeHandle handle, CoefficientCombineRule rule) {
  return change_collider(*engine_, handle, [&](ColliderDesc& d) { d.friction_combine_rule = rule; });
}
bool NativeWorld::set_restitution_combine_rule(NativeHandle handle, CoefficientCombineRule rule) {
  return change_collider(*engine_, handle, [&](ColliderDesc& d) { d.restitution_combine_rule = rule; });
}

// ---- Joints -----------------------------------------------------------------------------------------

void NativeWorld::Engine::rebuild_constraint(JointRecord& joint) {
  // The world has to let go of the constraint before it is destroyed. Any impulse it had
  // accumulated is lost, so the solver starts afresh on this joint.
  if (joint.constraint) {
    world.removeConstraint(joint.constraint.get());
    joint.constraint.reset();
  }
  BodyRecord* a = body(joint.body1);
  BodyRecord* b = body(joint.body2);
  // The record stays without a constraint while either body is missing; pointing the joint at an
  // existing body builds one.
  if (a == nullptr || b == nullptr) return;
  const JointDescription& d = joint.description;
  auto constraint = std::make_unique<btGeneric6DofSpring2Constraint>(
      *a->rigid, *b->rigid, a->com_frame.inverse() * to_bt(d.local_frame1),
      b->com_frame.inverse() * to_bt(d.local_frame2), RO_XYZ);
  constexpr f32 kUnbounded = 1e30f;
  constexpr f32 kLockedAxisErp = 0.8f;
  // The engine measures an angle of the first body's frame against the second's, the opposite of
  // the second body's turn in the first's frame that limits and targets are given in; and its
  // motors drive the opposite of their target velocity, on every axis.
  for (int axis = 0; axis < 6; ++axis) {
    // Relies on JointAxis listing the three linear axes first and the three angular ones after
    // them, in the engine's order.
    const JointAxis which = static_cast<JointAxis>(axis);
    const bool angular = axis >= 3;
    if (d.is_locked(which)) {
      // Equal lower and upper limits allow no travel, which is how Bullet expresses a locked axis.
      constraint->setLimit(axis, 0.0f, 0.0f);
      // The engine's default stop correction lets a locked axis sag under load.
      constraint->setParam(BT_CONSTRAINT_STOP_ERP, kLockedAxisErp, axis);
    } else if (d.is_limited(which) && (d.limit(which).min > -kUnbounded || d.limit(which).max < kUnbounded)) {
      const JointLimit& limit = d.limit(which);
      if (angular) {
        // The sign is opposite, so each limit is negated and the two trade places: a range from
        // -0.5 to 1 becomes -1 to 0.5. Without the exchange the lower limit would exceed the upper
        // one and the axis would be free.
        constraint->setLimit(axis, -limit.max, -limit.min);
      } else {
        constraint->setLimit(axis, limit.min, limit.max);
      }
    } else {
      // A lower limit above the upper one leaves the axis free.
      constraint->setLimit(axis, 1.0f, -1.0f);
    }
    if (!d.is_motorised(which)) continue;
    const JointMotor& motor = d.motor(which);
    // A motor without force delivers nothing.
    if (!(motor.max_force > 0.0f)) continue;
    if (motor.stiffness != 0.0f) {
      // A spring towards the target position, damped.
      constraint->enableSpring(axis, true);
      constraint->setStiffness(axis, motor.stiffness);
      constraint->setDamping(axis, motor.damping);
      constraint->setEquilibriumPoint(axis, angular ? -motor.target_pos : motor.target_pos);
    } else if (motor.damping != 0.0f) {
      // Without stiffness the motor only drives the velocity.
      constraint->enableMotor(axis, true);
      constraint->setTargetVelocity(axis, -motor.target_vel);
      // Caps an unlimited force at a large finite number, which the solver can multiply by the
      // step.
      constraint->setMaxMotorForce(axis, std::min(motor.max_force, kUnbounded));
    }
  }
  // The second argument disables collisions between the two linked bodies, hence the negation.
  // Bullet takes it only here, so set_joint_contacts_enabled has to rebuild the constraint.
  world.addConstraint(constraint.get(), !d.contacts_enabled);
  joint.constraint = std::move(constraint);
}

// Undoes everything insert_joint set up except the record itself, which the caller removes
// afterwards.
void NativeWorld::Engine::detach_joint(NativeHandle handle, JointRecord& joint) {
  if (joint.constraint) {
    world.removeConstraint(joint.constraint.get());
    joint.constraint.reset();
  }
  if (BodyRecord* a = body(joint.body1)) remove_from(a->joints, handle);
  if (BodyRecord* b = body(joint.body2)) remove_from(b->joints, handle);
  const auto owner = joint_of_owner.find(joint.owner);
  // The entry is erased only while it still names this joint. A later joint with the same owner
  // replaces it, and removing the older one must not hide the newer.
  if (owner != joint_of_owner.end() && owner->second == handle) joint_of_owner.erase(owner);
}

NativeHandle NativeWorld::insert_joint(const JointDescription& description, NativeHandle body1, NativeHandle body2,
                                       Handle<Node> owner) {
  Engine& e = *engine_;
  BodyRecord* a = e.body(body1);
  BodyRecord* b = e.body(body2);
  // A joint needs two different existing bodies; a body tied to itself is refused.
  if (a == nullptr || b == nullptr || body1 == body2) return NativeHandle::invalid();
  auto record = std::make_unique<JointRecord>();
  record->description = description;
  record->body1 = body1;
  record->body2 = body2;
  record->owner = owner;
  JointRecord& joint = *record;
  const NativeHandle handle = e.joints.insert(std::move(record));
  // The reference taken above stays valid because moving the unique_ptr into the pool does not
  // move the record.
  e.rebuild_constraint(joint);
  a->joints.push_back(handle);
  b->joints.push_back(handle);
  // An owner maps to one joint, so inserting a second for the same owner makes that the one
  // joint_of_owner finds.
  e.joint_of_owner[owner] = handle;
  return handle;
}

void NativeWorld::remove_joint(NativeHandle handle) {
  Engine& e = *engine_;
  JointRecord* joint = e.joint(handle);
  if (joint == nullptr) return;
  e.detach_joint(handle, *joint);
  e.joints.remove(handle);
}

bool NativeWorld::contains_joint(NativeHandle joint) const {
  // The cast is there because the lookup has no const form; nothing is changed through it.
  return const_cast<Engine&>(*engine_).joint(joint) != nullptr;
}
usize NativeWorld::joint_count() const { return engine_->joints.size(); }

std::optional<JointState> NativeWorld::joint(NativeHandle handle) const {
  const JointRecord* joint = const_cast<Engine&>(*engine_).joint(handle);
  if (joint == nullptr) return std::nullopt;
  return JointState{joint->description, joint->body1, joint->body2, joint->owner};
}

NativeHandle NativeWorld::joint_of_owner(Handle<Node> owner) const {
  const auto found = engine_->joint_of_owner.find(owner);
  return found == engine_->joint_of_owner.end() ? NativeHandle::invalid() : found->second;
}

namespace native_world_cpp {

// Moves one end of a joint to another body and keeps both bodies' joint lists in step with it,
// since refresh_mass_properties uses those lists to find the joints to rebuild. Refuses a missing
// body and the one at the other end; naming the current body succeeds without a rebuild.
bool repoint(NativeWorld::Engine& e, NativeHandle handle, NativeHandle body, bool first) {
  JointRecord* joint = e.joint(handle);
  BodyRecord* target = e.body(body);
  if (joint == nullptr || target == nullptr) return false;
  NativeHandle& side = first ? joint->body1 : joint->body2;
  const NativeHandle other = first ? joint->body2 : joint->body1;
  if (body == other) return false;
  if (side == body) return true;
  if (BodyRecord* old = e.body(side)) remove_from(old->joints, handle);
  // A reference into the record, so the new body is in place when rebuild_constraint reads it.
  side = body;
  target->joints.push_back(handle);
  e.rebuild_constraint(*joint);
  return true;
}

}  // namespace native_world_cpp

bool NativeWorld::set_joint_body1(NativeHandle joint, NativeHandle body) { return repoint(*engine_, joint, body, true); }
bool NativeWorld::set_joint_body2(NativeHandle joint, NativeHandle body) { return repoint(*engine_, joint, body, false); }

bool NativeWorld::set_joint_description(NativeHandle handle, const JointDescription& description) {
  JointRecord* joint = engine_->joint(handle);
  if (joint == nullptr) return false;
  joint->description = description;
  engine_->rebuild_constraint(*joint);
  return true;
}

bool NativeWorld::set_joint_motor(NativeHandle handle, JointAxis axis, const JointMotor& motor) {
  JointRecord* joint = engine_->joint(handle);
  if (joint == nullptr) return false;
  joint->description.set_motor(axis, motor);
  // The whole constraint is built again, because signs, limits, springs and motors are all derived
  // from the description in one place.
  engine_->rebuild_constraint(*joint);
  return true;
}

bool NativeWorld::set_joint_contacts_enabled(NativeHandle handle, bool enabled) {
  JointRecord* joint = engine_->joint(handle);
  if (joint == nullptr) return false;
  if (joint->description.contacts_enabled == enabled) return true;
  joint->description.contacts_enabled = enabled;
  engine_->rebuild_constraint(*joint);
  return true;
}

// ---- Contacts ---------------------------------------------------------------------------------------

void NativeWorld::for_each_contact_pair(FunctionRef<void(const ContactPair&)> visit) const {
  // Turns Bullet's manifolds, which belong to pairs of bodies, into one report per pair of
  // colliders. They are gathered first, because one collider pair can have several manifolds that
  // need not be neighbours in the dispatcher's list.
  Engine& e = const_cast<Engine&>(*engine_);
  struct Gathered {
    Handle<Node> collider1;
    Handle<Node> collider2;
    std::vector<NativeContactManifold> manifolds;
    bool active = false;
  };
  // Keyed by the two slot indices, so pairs are visited in slot order whatever order the
  // dispatcher holds them in.
  std::map<std::pair<u32, u32>, Gathered> pairs;
  const int count = e.dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* manifold = e.dispatcher.getManifoldByIndexInternal(i);
    // Bullet keeps a manifold for bodies that are merely close, and it can be empty; without a
    // point there are no tags to read.
    if (manifold->getNumContacts() == 0) continue;
    const BodyRecord* body0 = body_of_object(manifold->getBody0());
    const BodyRecord* body1 = body_of_object(manifold->getBody1());
    if (body0 == nullptr || body1 == nullptr) continue;
    // The colliders are identified from the first point's tags, which stand for the whole
    // manifold.
    const btManifoldPoint& first = manifold->getContactPoint(0);
    auto* slot0 = e.colliders.at_index(static_cast<u32>(first.m_partId0));
    auto* slot1 = e.colliders.at_index(static_cast<u32>(first.m_partId1));
    if (first.m_partId0 < 0 || first.m_partId1 < 0 || slot0 == nullptr || slot1 == nullptr) continue;
    const ColliderRecord& c0 = **slot0;
    const ColliderRecord& c1 = **slot1;
    // A tag is a bare slot index, and the slot may have passed to another collider since the point
    // was made. A parent that does not match the manifold's body shows this, and the manifold is
    // skipped.
    if (!(c0.parent == body0->self) || !(c1.parent == body1->self)) continue;
    Gathered& gathered = pairs[{c0.self.index, c1.self.index}];
    gathered.collider1 = c0.desc.user_data.node();
    gathered.collider2 = c1.desc.user_data.node();
    // Points in each collider's own frame; the normal from the first collider towards the second.
    const btTransform to_local0 =
        (body0->com_frame.inverse() * to_bt(c0.desc.position_wrt_parent)).inverse();
    const btTransform to_local1 =
        (body1->com_frame.inverse() * to_bt(c1.desc.position_wrt_parent)).inverse();
    NativeContactManifold native;
    native.body1 = body0->self.to_bits();
    native.body2 = body1->self.to_bits();
    // Bullet's normal points from the second body towards the first, so it is negated to run the
    // other way.
    const btVector3 normal = -first.m_normalWorldOnB;
    native.normal = to_glm(normal);
    // Inverting to_local0 gives the collider's frame within the engine's body; combined with the
    // body's world transform, its basis is the collider's rotation in the world. The transpose of
    // a rotation is its inverse, so it brings the normal into the collider's frame.
    const btMatrix3x3 world0 = (body0->rigid->getWorldTransform() * to_local0.inverse()).getBasis();
    const btMatrix3x3 world1 = (body1->rigid->getWorldTransform() * to_local1.inverse()).getBasis();
    native.local_n1 = to_glm(world0.transpose() * normal);
    native.local_n2 = to_glm(world1.transpose() * -normal);
    for (int p = 0; p < manifold->getNumContacts(); ++p) {
      const btManifoldPoint& point = manifold->getContactPoint(p);
      ContactData data;
      // Bullet stores the point in the frame of the body, which sits at the centre of mass, so it
      // is carried over to the collider's frame here.
      data.local_p1 = to_glm(to_local0 * point.m_localPointA);
      data.local_p2 = to_glm(to_local1 * point.m_localPointB);
      data.dist = point.getDistance();
      data.impulse = point.getAppliedImpulse();
      data.tangent_impulse = glm::vec2(point.m_appliedImpulseLateral1, point.m_appliedImpulseLateral2);
      // Bullet also keeps points for shapes that are near but apart, with a positive distance. One
      // point at zero or below is enough to make the pair active: -0.01 counts, 0.01 does not.
      if (data.dist <= 0.0f) gathered.active = true;
      native.points.push_back(data);
    }
    gathered.manifolds.push_back(std::move(native));
  }
  for (auto& [key, gathered] : pairs) {
    ContactPair pair;
    pair.collider1 = gathered.collider1;
    pair.collider2 = gathered.collider2;
    pair.has_any_active_contact = gathered.active;
    // The manifolds carry bodies as handle bits; these are resolved to scene nodes here, and a
    // handle that no longer finds a body gives no node.
    pair.manifolds = ContactPair::from_native(gathered.manifolds, [&](u64 bits) -> std::optional<Handle<Node>> {
      const BodyRecord* body = e.body(NativeHandle::from_bits(bits));
      if (body == nullptr) return std::nullopt;
      return body->user_data.node();
    });
    visit(pair);
  }
}

}  // namespace torvu::physics
