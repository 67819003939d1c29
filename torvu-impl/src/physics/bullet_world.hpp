#pragma once

// The engine's side of the 3D adapter: Bullet objects behind the native world and its shapes.
// Only the adapter's own sources include this.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "torvu-impl/physics/native_world.hpp"
#include "torvu-impl/physics/ray_mesh.hpp"
#include "torvu-impl/physics/ray_tree.hpp"

namespace torvu::physics {

// ---- Conversions -----------------------------------------------------------------------------------

inline btVector3 to_bt(const glm::vec3& v) { return btVector3(v.x, v.y, v.z); }
inline glm::vec3 to_glm(const btVector3& v) { return glm::vec3(v.x(), v.y(), v.z()); }
inline btQuaternion to_bt(const glm::quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline glm::quat to_glm(const btQuaternion& q) { return glm::quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform to_bt(const Isometry& iso) { return btTransform(to_bt(iso.rotation), to_bt(iso.translation)); }
inline Isometry to_isometry(const btTransform& t) { return Isometry{to_glm(t.getOrigin()), to_glm(t.getRotation())}; }

// ---- Shapes ------------------------------------------------------------------------------------------

struct NativeShape::Engine {
  // What colliders and queries use, placed by `offset` inside the collider's frame (the axis of a
  // capsule, the vertical centre of a height field).
  std::unique_ptr<btCollisionShape> shape;
  btTransform offset = btTransform::getIdentity();
  // Data the shape refers to.
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::vector<f32> heights_row_major;
  std::vector<int> mesh_indices;
  std::vector<std::unique_ptr<btCollisionShape>> pieces;
  // The triangles of a mesh, in the shape's frame, for ray casts (the engine's own mesh ray test
  // walks its tree through callbacks and does not stop early).
  std::unique_ptr<RayMesh> ray_mesh;
  bool convex = false;
  // The shape's bounding sphere in its own frame, for the casts of a convex shape.
  btVector3 sphere_centre{0, 0, 0};
  f32 sphere_radius = 0.0f;
  // A cylinder along its frame's Y axis with no offset (the player's body and probes): a cast of it
  // unturned is placed without the general sums.
  bool upright_cylinder = false;
  // Its half extents with the margin, and the margin, as its boxes and sweeps sum them: found once,
  // since nothing changes a shape once built.
  btVector3 upright_extent{0, 0, 0};
  f32 upright_margin = 0.0f;
  // Taken by the collider it was made for; another collider builds its own instance.
  mutable const void* owner = nullptr;
  // Unique for the process's life: what queries keep of the shape's triangles is known by it,
  // never mistaken for a later shape built where this one was.
  const u64 serial = next_serial();

  static u64 next_serial() {
    static std::atomic<u64> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
  }

  static std::unique_ptr<Engine> build(const ShapeDescription& description);
};

// Volume, centre and unit-density inertia about that centre (in the shape's own frame, without
// the offset), for the mass properties of bodies.
struct ShapeMass {
  f32 volume = 0.0f;
  glm::vec3 center{0.0f};
  glm::mat3 inertia{0.0f};  // per unit of density
};
ShapeMass shape_mass(const ShapeDescription& description);

// ---- Records -----------------------------------------------------------------------------------------

template <class T>
class SlotMap {
 public:
  NativeHandle insert(T value) {
    u32 index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
      ++slots_[index].generation;
    } else {
      index = static_cast<u32>(slots_.size());
      slots_.emplace_back();
    }
    slots_[index].value = std::move(value);
    ++size_;
    return NativeHandle{index, slots_[index].generation};
  }
  T* get(NativeHandle handle) {
    if (handle.index >= slots_.size()) return nullptr;
    Slot& slot = slots_[handle.index];
    return slot.generation == handle.generation && slot.value ? &*slot.value : nullptr;
  }
  const T* get(NativeHandle handle) const { return const_cast<SlotMap*>(this)->get(handle); }
  // The value at an index, whatever its generation.
  T* at_index(u32 index) { return index < slots_.size() && slots_[index].value ? &*slots_[index].value : nullptr; }
  NativeHandle handle_at(u32 index) const { return NativeHandle{index, slots_[index].generation}; }
  std::optional<T> remove(NativeHandle handle) {
    T* value = get(handle);
    if (value == nullptr) return std::nullopt;
    std::optional<T> taken = std::move(slots_[handle.index].value);
    slots_[handle.index].value.reset();
    free_.push_back(handle.index);
    --size_;
    return taken;
  }
  usize size() const { return size_; }
  u32 capacity() const { return static_cast<u32>(slots_.size()); }

 private:
  struct Slot {
    u32 generation = 0;
    std::optional<T> value;
  };
  std::vector<Slot> slots_;
  std::vector<u32> free_;
  usize size_ = 0;
};

struct ColliderRecord {
  ColliderDesc desc;
  NativeHandle self;
  NativeHandle parent;
  // When the shared shape was already taken by another collider.
  std::unique_ptr<NativeShape::Engine> own_instance;

  const NativeShape::Engine& shape_engine() const { return own_instance ? *own_instance : desc.shape->engine(); }
  btCollisionShape* child_shape() const { return shape_engine().shape.get(); }
};

struct BodyRecord {
  NativeHandle self;
  NativeUserData user_data;
  RigidBodyType type = RigidBodyType::Dynamic;
  // Where the body's own frame (the node's) is, and where a kinematic body goes next.
  Isometry position;
  Isometry next_position;
  f32 lin_damping = 0.0f;
  f32 ang_damping = 0.0f;
  f32 gravity_scale = 1.0f;
  bool can_sleep = true;
  bool ccd_enabled = false;
  i8 dominance = 0;
  LockedAxes locked_axes;
  AdditionalMass additional_mass;
  // Velocities of a kinematic body (the engine derives its own from the poses it is given).
  glm::vec3 lin_vel{0.0f};
  glm::vec3 ang_vel{0.0f};
  glm::vec3 force{0.0f};
  glm::vec3 torque{0.0f};
  f32 mass = 0.0f;
  // The engine places bodies by their centre of mass and principal axes: this frame, in the
  // body's own frame.
  btTransform com_frame = btTransform::getIdentity();
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btRigidBody> rigid;
  std::vector<NativeHandle> colliders;
  std::vector<NativeHandle> joints;
  // The union of the solid colliders' groups: two bodies whose unions cannot pass the group test
  // can have no touching pair of colliders, so the broadphase never pairs them.
  InteractionGroups collision_union = InteractionGroups::none();
  InteractionGroups solver_union = InteractionGroups::none();
  // The bounds of the compound's children in its frame, for ray casts: made by the first ray after
  // the children changed (under the world's ray-tree lock, since rays only read the world).
  mutable RayTree ray_tree;
  // What rays need of each child, by child index.
  struct RayChild {
    const ColliderRecord* collider = nullptr;
    const RayMesh* mesh = nullptr;
    // Placed in the compound without a turn: a mesh then takes the body's ray moved by `offset`.
    bool unturned = false;
    glm::vec3 offset{0.0f};
  };
  mutable std::vector<RayChild> ray_children;
  mutable std::atomic<bool> ray_tree_ready{false};

  // The pose the engine's transform was last built from (with `com_frame`).
  Isometry placed_pose;
  // What the engine made of the last step of this kinematic body from where it had been placed,
  // unmoved since: for a finite position the velocities depend on the basis and the step alone.
  struct UnmovedStep {
    btMatrix3x3 basis;
    btScalar dt = 0.0f;
    btVector3 lin_vel;
    btVector3 ang_vel;
    bool valid = false;
  };
  UnmovedStep unmoved_step;

  btTransform engine_transform() const { return to_bt(position) * com_frame; }
};

struct JointRecord {
  JointDescription description;
  NativeHandle body1;
  NativeHandle body2;
  Handle<Node> owner;
  std::unique_ptr<btGeneric6DofSpring2Constraint> constraint;
};

inline const ColliderRecord* collider_of_shape(const btCollisionShape* shape) {
  return shape == nullptr ? nullptr : static_cast<const ColliderRecord*>(shape->getUserPointer());
}
inline BodyRecord* body_of_object(const btCollisionObject* object) {
  return object == nullptr ? nullptr : static_cast<BodyRecord*>(object->getUserPointer());
}

// Keeps out of the broadphase the body pairs that no collider pair of theirs may touch (a
// cloud of glass shards that ignore each other would otherwise pair every shard with every one).
struct BodyPairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

// The engine's world with two passes of its step fitted to the bodies the adapter makes: both
// leave every result as the engine's own passes do.
class StepWorld final : public btDiscreteDynamicsWorld {
 public:
  StepWorld(btDispatcher* dispatcher, btDbvtBroadphase* broadphase, btConstraintSolver* solver,
            btCollisionConfiguration* configuration)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), broadphase_(*broadphase) {}

  void updateAabbs() override;

 protected:
  void saveKinematicState(btScalar dt) override;

 private:
  bool bounds_current(const btCollisionObject& object) const;

  const btDbvtBroadphase& broadphase_;
};

struct NativeWorld::Engine {
  Engine();
  ~Engine();

  BodyPairFilter pair_filter;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  StepWorld world;

  SlotMap<std::unique_ptr<BodyRecord>> bodies;
  SlotMap<std::unique_ptr<ColliderRecord>> colliders;
  SlotMap<std::unique_ptr<JointRecord>> joints;
  std::unordered_map<Handle<Node>, NativeHandle> joint_of_owner;
  mutable std::mutex ray_tree_mutex;

  BodyRecord* body(NativeHandle handle) {
    auto* found = bodies.get(handle);
    return found ? found->get() : nullptr;
  }
  const BodyRecord* body(NativeHandle handle) const {
    auto* found = bodies.get(handle);
    return found ? found->get() : nullptr;
  }
  ColliderRecord* collider(NativeHandle handle) {
    auto* found = colliders.get(handle);
    return found ? found->get() : nullptr;
  }
  const ColliderRecord* collider(NativeHandle handle) const {
    auto* found = colliders.get(handle);
    return found ? found->get() : nullptr;
  }
  JointRecord* joint(NativeHandle handle) {
    auto* found = joints.get(handle);
    return found ? found->get() : nullptr;
  }

  // The world transform of a collider's shape (its offset included).
  btTransform collider_transform(const BodyRecord& body, const ColliderRecord& collider) const;
  // After a collider was added, removed or changed: mass properties, child placements, bounds and
  // cached contact pairs.
  void refresh_body(BodyRecord& body);
  void refresh_mass_properties(BodyRecord& body);
  void forget_contacts(BodyRecord& body);
  void update_bounds(BodyRecord& body);
  // Recomputes the body's group unions; when they changed, its broadphase pairs are made again
  // under the new ones.
  void refresh_pair_groups(BodyRecord& body);
  void rebuild_constraint(JointRecord& joint);
  void detach_joint(NativeHandle joint_handle, JointRecord& joint);
};

}  // namespace torvu::physics
