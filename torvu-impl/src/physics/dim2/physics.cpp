// The 2D world on Box2D. Box2D addresses its objects by pointer and stops the program on input
// it cannot handle, so this file keeps generational stores of its own in front of it and hands
// it only checked values. What Box2D lacks is built here: translation locks, additional mass,
// per-collider combine rules, 32-bit collision and solver groups, position-based kinematic
// bodies, force-based joint motors and forces that last until they are reset.
#include "torvu-impl/physics/dim2/physics.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "torvu-core/panic.hpp"

namespace torvu::dim2::physics {

namespace dim2_physics_cpp {

// ---- Checked values --------------------------------------------------------------------------------

f32 finite_or(f32 value, f32 fallback) { return std::isfinite(value) ? value : fallback; }
// Each component falls back by itself: (NaN, 3) with fallback (0, 0) gives (0, 3).
glm::vec2 finite_or(glm::vec2 value, glm::vec2 fallback) {
  return glm::vec2(finite_or(value.x, fallback.x), finite_or(value.y, fallback.y));
}
// Negative and non-finite values become zero.
f32 non_negative(f32 value) { return std::isfinite(value) && value > 0.0f ? value : 0.0f; }

b2Vec2 to_b2(glm::vec2 v) { return b2Vec2(v.x, v.y); }
glm::vec2 from_b2(const b2Vec2& v) { return glm::vec2(v.x, v.y); }

// A broken coordinate or angle becomes zero while the intact parts of the pose are kept.
Pose2 checked(const Pose2& pose) { return Pose2{finite_or(pose.translation, glm::vec2(0.0f)), finite_or(pose.angle, 0.0f)}; }

// Counter-clockwise rotation in radians: a quarter turn takes (1, 0) to (0, 1).
glm::vec2 rotate(f32 angle, glm::vec2 v) {
  const f32 c = std::cos(angle);
  const f32 s = std::sin(angle);
  return glm::vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}
// Rotates first and then translates. With translation (5, 0) and a quarter turn, the point (1, 0)
// lands on (5, 1).
glm::vec2 apply(const Pose2& pose, glm::vec2 point) { return pose.translation + rotate(pose.angle, point); }

// The same angle in [-pi, pi].
f32 wrap_angle(f32 angle) { return std::remainder(angle, 2.0f * std::numbers::pi_v<f32>); }

// Both kinematic kinds map to the one kind Box2D knows. What tells them apart afterwards is the
// type in the body's record, which the step reads to decide whether to steer the body to its next
// pose.
b2BodyType to_b2(NativeBodyType type) {
  switch (type) {
    case NativeBodyType::Dynamic:
      return b2_dynamicBody;
    case NativeBodyType::Static:
      return b2_staticBody;
    case NativeBodyType::KinematicPositionBased:
    case NativeBodyType::KinematicVelocityBased:
      return b2_kinematicBody;
  }
  return b2_dynamicBody;
}

// Box2D objects carry our handle of them in their user data.
uintptr_t pack(NativeHandle handle) { return static_cast<uintptr_t>(handle.to_bits()); }
NativeHandle unpack(uintptr_t bits) { return NativeHandle::from_bits(static_cast<u64>(bits)); }
// A packed handle needs all 64 bits. With a narrower pointer the cast would cut bits off, and
// fixtures would resolve to the wrong record or to none.
static_assert(sizeof(uintptr_t) >= sizeof(u64));

// Box2D solves joints with iterations; this many is far beyond any useful setting and keeps a
// count read from a file from stalling a step.
constexpr usize kMaxIterations = 256;

// A motor speed no joint reaches: the motor then always pushes with its whole allowed force,
// which is how a force computed here is handed to Box2D's velocity motor.
constexpr f32 kSaturatingSpeed = 1.0e9f;

// ---- Generational stores ------------------------------------------------------------------------------

template <class R>
class Slots {
 public:
  // Reuses the most recently freed slot, or appends one. The generation goes up on every insert,
  // so the first record of a slot has generation 1. After slot 3 is emptied and filled again its
  // handle is {3, 2}, and an old {3, 1} no longer resolves. Appending can move all records, which
  // ends the life of pointers obtained from get().
  NativeHandle insert(R record) {
    u32 index;
    if (!free_.empty()) {
      index = free_.back();
      free_.pop_back();
    } else {
      if (slots_.size() >= 0xFFFF'FFFEu) panic("too many native physics objects");
      index = static_cast<u32>(slots_.size());
      slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    ++slot.generation;
    slot.record.emplace(std::move(record));
    ++count_;
    return NativeHandle{index, slot.generation};
  }
  // Gives null for an index out of range, an outdated generation or an empty slot, so callers test
  // the pointer instead of the handle. The pointer is for short use: an insert into the same store
  // may move the record.
  R* get(NativeHandle handle) {
    if (handle.index >= slots_.size()) return nullptr;
    Slot& slot = slots_[handle.index];
    if (slot.generation != handle.generation || !slot.record) return nullptr;
    return &*slot.record;
  }
  const R* get(NativeHandle handle) const { return const_cast<Slots*>(this)->get(handle); }
  // Moves the record out before the slot is emptied, so the caller can still finish work with it,
  // as forget_joint does. The generation stays in the slot for the next insert to raise.
  std::optional<R> remove(NativeHandle handle) {
    R* record = get(handle);
    if (record == nullptr) return std::nullopt;
    std::optional<R> taken(std::move(*record));
    Slot& slot = slots_[handle.index];
    slot.record.reset();
    --count_;
    // A slot whose generation would reach the invalid value is retired.
    if (slot.generation < 0xFFFF'FFFEu) free_.push_back(handle.index);
    return taken;
  }
  usize size() const { return count_; }
  // Visits the filled slots in index order, passing each handle and a reference to its record. The
  // callback must not insert into the same store, since growth would move the record it holds.
  template <class F>
  void for_each(F&& f) {
    for (u32 index = 0; index < slots_.size(); ++index)
      if (slots_[index].record) f(NativeHandle{index, slots_[index].generation}, *slots_[index].record);
  }

 private:
  // The generation outlives the record: it remains while the slot is empty, which is what makes
  // old handles fail after reuse.
  struct Slot {
    u32 generation = 0;
    std::optional<R> record;
  };
  std::vector<Slot> slots_;
  std::vector<u32> free_;
  usize count_ = 0;
};

// What the world remembers about a body next to the Box2D object. The b2Body belongs to the
// b2World, so dropping a record does not destroy it; remove_body does both.
struct BodyRecord {
  b2Body* body = nullptr;
  NativeBodyDesc desc;  // the settings Box2D does not keep, and the owner
  // The target of a position-based kinematic body. It persists between steps, so a body that has
  // arrived is given zero velocity until a new target is set.
  Pose2 next_pose;
  // Force and torque last until reset_forces. Box2D clears its own sums after each step, so the
  // step hands these over again every time.
  glm::vec2 force{0.0f};
  f32 torque = 0.0f;
  // Handles of the colliders on this body, kept in step by insert_collider and remove_collider.
  // remove_body uses them to drop the collider records along with the body.
  std::vector<NativeHandle> colliders;
};

// A collider is one record but may be several fixtures: a capsule can need three and a mesh one
// for each solid triangle. All carry the same collider handle, so any of them leads back here.
struct ColliderRecord {
  NativeColliderDesc desc;
  NativeHandle body;
  std::vector<b2Fixture*> fixtures;
};

struct JointRecord {
  // Null when recreate_joint found no two distinct bodies to connect. Code that uses it has to
  // test it first.
  b2Joint* joint = nullptr;
  NativeJointDesc desc;
  NativeHandle body1;
  NativeHandle body2;
  Handle<Node> node;
};

}  // namespace dim2_physics_cpp

using namespace dim2_physics_cpp;

// ---- The world's state ---------------------------------------------------------------------------------

struct NativeWorld::Impl final : b2ContactFilter, b2ContactListener {
  // Owns the bodies, fixtures and joints that the records point to. It is declared before the
  // stores, so it is destroyed after them; the records do not touch Box2D when they go.
  b2World world{b2Vec2(0.0f, -9.81f)};
  Slots<BodyRecord> bodies;
  Slots<ColliderRecord> colliders;
  Slots<JointRecord> joints;
  // Finds the newest joint of a node. Older joints of the same node stay in the store but are not
  // reachable through this map.
  std::unordered_map<Handle<Node>, NativeHandle> joint_by_node;

  // The b2World keeps pointers to this object as its filter and listener, so an Impl must stay at
  // one address. Holding it through a unique_ptr gives it that.
  Impl() {
    world.SetContactFilter(this);
    world.SetContactListener(this);
    // Without clearing, the lasting forces that each step applies afresh would pile up in Box2D
    // and grow from step to step.
    world.SetAutoClearForces(true);
  }

  const ColliderRecord* collider_of(b2Fixture* fixture) const {
    return colliders.get(unpack(fixture->GetUserData().pointer));
  }

  // Called by Box2D during a step: reads only.
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override {
    const ColliderRecord* ca = collider_of(a);
    const ColliderRecord* cb = collider_of(b);
    // Replaces Box2D's own filter completely. A fixture whose handle does not resolve collides
    // with nothing.
    if (ca == nullptr || cb == nullptr) return false;
    return ca->desc.collision_groups.test(cb->desc.collision_groups);
  }
  // Box2D calls this for a touching, non-sensor contact before solving it. Groups, coefficients
  // and combine rules are read from the records on each call, so their setters need not touch
  // contacts that already exist.
  void PreSolve(b2Contact* contact, const b2Manifold*) override {
    const ColliderRecord* ca = collider_of(contact->GetFixtureA());
    const ColliderRecord* cb = collider_of(contact->GetFixtureB());
    if (ca == nullptr || cb == nullptr) return;
    const NativeColliderDesc& a = ca->desc;
    const NativeColliderDesc& b = cb->desc;
    if (!a.solver_groups.test(b.solver_groups)) {
      // Disabling holds for the current step only, because Box2D enables a contact again when it
      // next updates it. The pair still counts as touching, which is how solver groups differ from
      // collision groups.
      contact->SetEnabled(false);
      return;
    }
    contact->SetFriction(combine_coefficients(a.friction, a.friction_combine_rule, b.friction, b.friction_combine_rule));
    contact->SetRestitution(
        combine_coefficients(a.restitution, a.restitution_combine_rule, b.restitution, b.restitution_combine_rule));
  }

  // ---- Mass -----------------------------------------------------------------------------------------

  // The colliders' mass plus the additional mass, at the colliders' centre; without collider
  // mass the body has no inertia and does not turn.
  void refresh_mass(BodyRecord& record) {
    b2Body* body = record.body;
    // Starts from Box2D's own result, which also discards additional mass set earlier. Calling
    // this repeatedly therefore does not add the extra mass twice. Bodies that are not dynamic, or
    // have no extra mass, keep this result.
    body->ResetMassData();
    const f32 additional = record.desc.additional_mass;
    if (body->GetType() != b2_dynamicBody || !(additional > 0.0f)) return;
    f32 mass = 0.0f;
    b2Vec2 weighted(0.0f, 0.0f);
    f32 inertia_at_origin = 0.0f;
    for (b2Fixture* f = body->GetFixtureList(); f != nullptr; f = f->GetNext()) {
      // Fixtures without density carry no mass and have no say in the centre.
      if (f->GetDensity() == 0.0f) continue;
      b2MassData part;
      f->GetMassData(&part);
      mass += part.mass;
      weighted += part.mass * part.center;
      // Box2D gives each part's inertia about the body origin, not about the part's centre, so the
      // parts can simply be summed.
      inertia_at_origin += part.I;
    }
    b2MassData data;
    data.center.SetZero();
    data.I = 0.0f;
    data.mass = mass + additional;
    if (mass > 0.0f) {
      data.center = (1.0f / mass) * weighted;
      // Parallel axis theorem: moves the inertia from the body origin to the common centre, where
      // it can be scaled.
      const f32 at_center = inertia_at_origin - mass * b2Dot(data.center, data.center);
      if (at_center > 0.0f) {
        // The turning resistance grows with the mass, as if the colliders were denser, and is then
        // moved back to the origin, as SetMassData expects. With collider mass 2, additional mass
        // 2, centre (1, 0) and inertia 3 at the origin, the inertia at the centre is 1. It doubles
        // to 2, and 4 is added for the origin, giving 6.
        data.I = at_center * (data.mass / mass) + data.mass * b2Dot(data.center, data.center);
        // Box2D takes the centre back out and needs something left.
        if (!(data.I - data.mass * b2Dot(data.center, data.center) > 0.0f)) data.I = 0.0f;
      }
    }
    // If the sums overflowed, the body keeps the mass Box2D computed from its fixtures, without
    // the additional part.
    if (!std::isfinite(data.mass) || !std::isfinite(data.I) || !data.center.IsValid()) return;
    body->SetMassData(&data);
  }

  // ---- Fixtures ----------------------------------------------------------------------------------------

  b2Fixture* add_fixture(b2Body* body, const b2Shape& shape, const NativeColliderDesc& desc, f32 density,
                         NativeHandle collider) {
    // Box2D clones the shape in CreateFixture, so callers may pass shapes that live on their
    // stack.
    b2FixtureDef def;
    def.shape = &shape;
    def.density = density;
    def.friction = desc.friction;
    def.restitution = desc.restitution;
    def.isSensor = desc.is_sensor;
    // Lets the filter and listener callbacks get from a fixture to its collider record.
    def.userData.pointer = pack(collider);
    return body->CreateFixture(&def);
  }

  // The shape placed by the collider's pose, as fixtures of the body.
  void build_fixtures(ColliderRecord& record, NativeHandle handle) {
    // Appends to the record's fixture list, so the list must be empty on entry; rebuild_fixtures
    // sees to that. Without a body or a shape nothing is made.
    BodyRecord* body_record = bodies.get(record.body);
    if (body_record == nullptr || !record.desc.shape) return;
    b2Body* body = body_record->body;
    const NativeColliderDesc& desc = record.desc;
    const Pose2& pose = desc.local_pose;
    const f32 density = desc.density;
    auto add = [&](const b2Shape& shape, f32 d) { record.fixtures.push_back(add_fixture(body, shape, desc, d, handle)); };
    auto add_circle = [&](glm::vec2 center, f32 radius, f32 d) {
      b2CircleShape circle;
      // A circle has no orientation of its own, so only its centre goes through the pose.
      circle.m_p = to_b2(apply(pose, center));
      circle.m_radius = radius;
      add(circle, d);
    };
    auto add_triangle = [&](glm::vec2 a, glm::vec2 b, glm::vec2 c) {
      const std::array<b2Vec2, 3> points{to_b2(apply(pose, a)), to_b2(apply(pose, b)), to_b2(apply(pose, c))};
      // Re-checked after placing: rounding must not turn a thin triangle into a sliver.
      if (!is_solid_triangle(from_b2(points[0]), from_b2(points[1]), from_b2(points[2]))) return;
      b2PolygonShape polygon;
      polygon.Set(points.data(), 3);
      add(polygon, density);
    };
    // Edges have no area and add no mass, whatever density they are given. A body with nothing but
    // edges gets its mass from the additional mass.
    auto add_edge = [&](glm::vec2 a, glm::vec2 b) {
      b2EdgeShape edge;
      edge.SetTwoSided(to_b2(apply(pose, a)), to_b2(apply(pose, b)));
      add(edge, density);
    };
    std::visit(
        [&]<class G>(const G& g) {
          if constexpr (std::is_same_v<G, NativeShape::Ball>) {
            add_circle(glm::vec2(0.0f), g.radius, density);
          } else if constexpr (std::is_same_v<G, NativeShape::Cuboid>) {
            b2PolygonShape box;
            box.SetAsBox(g.half_extents.x, g.half_extents.y, to_b2(pose.translation), pose.angle);
            add(box, density);
          } else if constexpr (std::is_same_v<G, NativeShape::Capsule>) {
            const glm::vec2 axis = g.end - g.begin;
            const f32 length = std::hypot(axis.x, axis.y);
            // A capsule takes one of three forms. Radius zero gives a plain edge, a core too short
            // for a box gives one disc at its middle, and the rest become a box with two discs.
            if (g.radius == 0.0f) {
              add_edge(g.begin, g.end);
            } else if (length < kMinShapeLength) {
              add_circle((g.begin + g.end) * 0.5f, g.radius, density);
            } else {
              // A box along the segment and a disc at each end; the discs overlap the box by half
              // their area, so each carries half the density and the mass comes out right.
              b2PolygonShape box;
              // The box is as long as the core and as thick as the diameter. With length 2, radius
              // 1 and density 1 the box weighs 4 and each half-density disc about 1.57, together
              // about 7.14, the area of the capsule.
              box.SetAsBox(length * 0.5f, g.radius, to_b2(apply(pose, (g.begin + g.end) * 0.5f)),
                           pose.angle + std::atan2(axis.y, axis.x));
              add(box, density);
              add_circle(g.begin, g.radius, density * 0.5f);
              add_circle(g.end, g.radius, density * 0.5f);
            }
          } else if constexpr (std::is_same_v<G, NativeShape::Segment>) {
            add_edge(g.begin, g.end);
          } else if constexpr (std::is_same_v<G, NativeShape::Triangle>) {
            add_triangle(g.a, g.b, g.c);
          } else if constexpr (std::is_same_v<G, NativeShape::TriMesh>) {
            for (const std::array<u32, 3>& t : g.triangles) {
              const glm::vec2 a = g.vertices[t[0]];
              const glm::vec2 b = g.vertices[t[1]];
              const glm::vec2 c = g.vertices[t[2]];
              // Mesh creation lets flat triangles through as long as one is solid. They are
              // skipped here, because Box2D cannot build a polygon from them.
              if (is_solid_triangle(a, b, c)) add_triangle(a, b, c);
            }
          }
        },
        desc.shape->geometry());
  }

  // Must run while the body still exists in Box2D. If the body record is gone, the pointers are
  // just forgotten, since Box2D destroys fixtures together with their body.
  void destroy_fixtures(ColliderRecord& record) {
    BodyRecord* body_record = bodies.get(record.body);
    if (body_record != nullptr)
      for (b2Fixture* fixture : record.fixtures) body_record->body->DestroyFixture(fixture);
    record.fixtures.clear();
  }

  void rebuild_fixtures(ColliderRecord& record, NativeHandle handle) {
    destroy_fixtures(record);
    build_fixtures(record, handle);
    // Making and destroying fixtures lets Box2D recompute the mass from the fixtures alone, so the
    // additional mass has to be put back afterwards.
    if (BodyRecord* body = bodies.get(record.body)) refresh_mass(*body);
  }

  // ---- Joints ------------------------------------------------------------------------------------------

  b2Joint* create_joint(const NativeJointDesc& desc, b2Body* a, b2Body* b, NativeHandle handle) {
    // The frames are local to their bodies, so their translations serve directly as local anchors.
    const b2Vec2 anchor_a = to_b2(desc.frame1.translation);
    const b2Vec2 anchor_b = to_b2(desc.frame2.translation);
    // Body 2's angle minus body 1's when the two frames coincide.
    const f32 reference = desc.frame1.angle - desc.frame2.angle;
    // Box2D requires the lower limit not to exceed the upper one. Limits given as 0.5 and -0.5 are
    // used as -0.5 to 0.5. One real bound is enough to turn limits on; the other then stays at its
    // unlimited value.
    const f32 low = std::min(desc.limit_min, desc.limit_max);
    const f32 high = std::max(desc.limit_min, desc.limit_max);
    const bool limited = low > -kUnlimited || high < kUnlimited;
    // Fills what the three joint kinds have in common. The motor is left out, since drive_motor
    // sets it before each step.
    auto fill = [&](b2JointDef& def) {
      def.bodyA = a;
      def.bodyB = b;
      def.collideConnected = desc.contacts_enabled;
      def.userData.pointer = pack(handle);
    };
    switch (desc.kind) {
      case NativeJointKind::Ball: {
        b2RevoluteJointDef def;
        fill(def);
        def.localAnchorA = anchor_a;
        def.localAnchorB = anchor_b;
        def.referenceAngle = reference;
        def.enableLimit = limited;
        def.lowerAngle = low;
        def.upperAngle = high;
        return world.CreateJoint(&def);
      }
      case NativeJointKind::Fixed: {
        b2WeldJointDef def;
        fill(def);
        def.localAnchorA = anchor_a;
        def.localAnchorB = anchor_b;
        def.referenceAngle = reference;
        return world.CreateJoint(&def);
      }
      case NativeJointKind::Prismatic: {
        b2PrismaticJointDef def;
        fill(def);
        def.localAnchorA = anchor_a;
        def.localAnchorB = anchor_b;
        // The sliding axis is the x axis of the first frame, in body 1's coordinates. A first
        // frame turned by a quarter slides along (0, 1).
        def.localAxisA = to_b2(rotate(desc.frame1.angle, glm::vec2(1.0f, 0.0f)));
        def.referenceAngle = reference;
        def.enableLimit = limited;
        def.lowerTranslation = low;
        def.upperTranslation = high;
        return world.CreateJoint(&def);
      }
    }
    return nullptr;
  }

  // Makes the Box2D joint again from the record (after its bodies, description or contacts
  // flag changed).
  void recreate_joint(JointRecord& record, NativeHandle handle) {
    BodyRecord* a = bodies.get(record.body1);
    BodyRecord* b = bodies.get(record.body2);
    // The old joint goes first, even if no new one can follow. The record and its handle survive,
    // so callers holding the handle notice no change. Impulses Box2D had gathered for the old
    // joint are lost.
    if (record.joint != nullptr) world.DestroyJoint(record.joint);
    record.joint = nullptr;
    if (a != nullptr && b != nullptr && a->body != b->body) record.joint = create_joint(record.desc, a->body, b->body, handle);
  }

  void forget_joint(NativeHandle handle) {
    std::optional<JointRecord> record = joints.remove(handle);
    if (!record) return;
    if (record->joint != nullptr) world.DestroyJoint(record->joint);
    const auto found = joint_by_node.find(record->node);
    // The node may have been given a newer joint since; its entry then names another handle and
    // must stay.
    if (found != joint_by_node.end() && found->second == handle) joint_by_node.erase(found);
  }

  // The motor's force from the joint's state before the step, handed to Box2D's velocity motor
  // as a limit it always reaches.
  static void drive_motor(const JointRecord& record) {
    // Weld joints have no motor, and a record without a Box2D joint has nothing to drive.
    if (record.joint == nullptr || record.desc.kind == NativeJointKind::Fixed) return;
    const std::optional<NativeJointMotor>& motor = record.desc.motor;
    f32 position = 0.0f;
    f32 speed = 0.0f;
    if (record.desc.kind == NativeJointKind::Ball) {
      auto* joint = static_cast<b2RevoluteJoint*>(record.joint);
      position = joint->GetJointAngle();
      speed = joint->GetJointSpeed();
    } else {
      auto* joint = static_cast<b2PrismaticJoint*>(record.joint);
      position = joint->GetJointTranslation();
      speed = joint->GetJointSpeed();
    }
    f32 force = 0.0f;
    if (motor) {
      const f32 limit = non_negative(motor->max_force);
      // A spring and damper towards the target. With stiffness 10, target 1, position 0.5, damping
      // 2, target speed 0 and speed 1 the force is 5 - 2 = 3. A maximum of 2 cuts it to 2. For a
      // ball joint these are angles and a torque.
      force = motor->stiffness * (motor->target_pos - position) + motor->damping * (motor->target_vel - speed);
      force = std::isfinite(force) ? std::clamp(force, -limit, limit) : 0.0f;
    }
    const bool on = force != 0.0f;
    // The sign of the force picks the direction of the unreachable speed, while its size becomes
    // the motor's limit. A force of -3 gives a negative speed with a limit of 3. With no motor, or
    // a force of zero, the Box2D motor is switched off.
    const f32 target = force > 0.0f ? kSaturatingSpeed : -kSaturatingSpeed;
    if (record.desc.kind == NativeJointKind::Ball) {
      auto* joint = static_cast<b2RevoluteJoint*>(record.joint);
      joint->EnableMotor(on);
      joint->SetMotorSpeed(on ? target : 0.0f);
      joint->SetMaxMotorTorque(std::abs(force));
    } else {
      auto* joint = static_cast<b2PrismaticJoint*>(record.joint);
      joint->EnableMotor(on);
      joint->SetMotorSpeed(on ? target : 0.0f);
      joint->SetMaxMotorForce(std::abs(force));
    }
  }
};

// ---- Construction and the step -------------------------------------------------------------------------

NativeWorld::NativeWorld() : impl_(std::make_unique<Impl>()) {}
NativeWorld::~NativeWorld() = default;

// Advances the world by one step in three parts: hand the records' targets, forces and motors to
// Box2D, let it step, then correct the bodies whose final place is prescribed. A missing, negative
// or non-finite time step counts as zero, which moves no dynamic body.
void NativeWorld::step(const glm::vec2& gravity, const IntegrationParameters& parameters) {
  Impl& s = *impl_;
  f32 dt = parameters.dt.value_or(0.0f);
  if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
  s.world.SetGravity(to_b2(finite_or(gravity, glm::vec2(0.0f))));
  // Box2D can only switch warm starting on or off, so any coefficient above zero means on.
  // Continuous collision is treated the same way through its substep count.
  s.world.SetWarmStarting(parameters.warmstart_coefficient > 0.0f);
  s.world.SetContinuousPhysics(parameters.max_ccd_substeps > 0);
  const usize solver = std::clamp<usize>(parameters.num_solver_iterations, 1, kMaxIterations);
  const usize inner = std::clamp<usize>(parameters.num_internal_pgs_iterations, 1, kMaxIterations);
  // The two counts multiply into one: 4 and 2 give 8 velocity iterations, while 16 and 32 give 512
  // and are cut to 256. Both factors are limited beforehand, so the product cannot overflow.
  const auto velocity_iterations = static_cast<int32>(std::min(solver * inner, kMaxIterations));
  const auto position_iterations =
      static_cast<int32>(std::clamp<usize>(parameters.num_internal_stabilization_iterations, 1, kMaxIterations));

  // Before: kinematic bodies head for their next pose, forces and motors are handed over, and
  // the centres of translation-locked bodies are noted.
  struct Held {
    b2Body* body;
    b2Vec2 center;
  };
  std::vector<Held> held;
  s.bodies.for_each([&](NativeHandle, BodyRecord& r) {
    b2Body* body = r.body;
    if (r.desc.type == NativeBodyType::KinematicPositionBased) {
      const glm::vec2 position = from_b2(body->GetPosition());
      const f32 angle = body->GetAngle();
      if (dt > 0.0f) {
        // Moving by velocity instead of teleporting lets the solver push and carry the bodies it
        // touches. A distance of 1 over a step of 0.1 gives a speed of 10.
        body->SetLinearVelocity(to_b2((r.next_pose.translation - position) / dt));
        // Takes the short way round. Going from -3 to 3 radians differs by 6, which wraps to about
        // -0.28, so the body turns back slightly instead of nearly a full circle.
        body->SetAngularVelocity(wrap_angle(r.next_pose.angle - angle) / dt);
      } else if (r.next_pose != Pose2{position, angle}) {
        body->SetTransform(to_b2(r.next_pose.translation), r.next_pose.angle);
      }
    } else if (r.desc.type == NativeBodyType::Dynamic) {
      // Passing false keeps a sleeping body asleep, and Box2D then ignores the force. The record
      // keeps it, so it acts once something wakes the body.
      if (r.force != glm::vec2(0.0f)) body->ApplyForceToCenter(to_b2(r.force), false);
      if (r.torque != 0.0f) body->ApplyTorque(r.torque, false);
      // The centre of mass is noted and not the origin, because a body that may still turn does so
      // about its centre and its origin swings around it.
      if (r.desc.translation_locked && body->IsAwake()) held.push_back({body, body->GetWorldCenter()});
    }
  });
  // Runs before Step because the motor force depends on the joint's position and speed at this
  // moment.
  s.joints.for_each([&](NativeHandle, JointRecord& r) { Impl::drive_motor(r); });

  s.world.Step(dt, velocity_iterations, position_iterations);

  // After: kinematic bodies land exactly on their next pose; locked bodies go back to where
  // their centre was.
  if (dt > 0.0f) {
    s.bodies.for_each([&](NativeHandle, BodyRecord& r) {
      if (r.desc.type != NativeBodyType::KinematicPositionBased) return;
      const Pose2 reached{from_b2(r.body->GetPosition()), r.body->GetAngle()};
      // Removes the rounding left by the velocity path, so the error does not build up. It also
      // restores the exact target angle, which the wrapped turn may have reached with a difference
      // of full circles.
      if (reached != r.next_pose) r.body->SetTransform(to_b2(r.next_pose.translation), r.next_pose.angle);
    });
  }
  for (const Held& h : held) {
    const f32 angle = h.body->GetAngle();
    // Finds the origin that puts the centre back while keeping the new angle. With centre (5, 0),
    // local centre (1, 0) and a quarter turn, the rotated offset is (0, 1) and the origin becomes
    // (5, -1).
    const b2Vec2 origin = h.center - b2Mul(b2Rot(angle), h.body->GetLocalCenter());
    h.body->SetTransform(origin, angle);
    // Clears the velocity gained in the step; otherwise gravity would build up speed in a body
    // that never moves.
    h.body->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
  }
}

// ---- Bodies -----------------------------------------------------------------------------------------------

NativeHandle NativeWorld::insert_body(const NativeBodyDesc& desc) {
  Impl& s = *impl_;
  BodyRecord record;
  // The description is copied whole and its numbers are then replaced by checked ones. Broken
  // values become zero, except the gravity scale, which falls back to 1.
  record.desc = desc;
  record.desc.pose = checked(desc.pose);
  record.desc.lin_vel = finite_or(desc.lin_vel, glm::vec2(0.0f));
  record.desc.ang_vel = finite_or(desc.ang_vel, 0.0f);
  record.desc.lin_damping = non_negative(desc.lin_damping);
  record.desc.ang_damping = non_negative(desc.ang_damping);
  record.desc.gravity_scale = finite_or(desc.gravity_scale, 1.0f);
  record.desc.additional_mass = non_negative(desc.additional_mass);
  // A position-based body starts at its target, so it stays put until a next pose is set.
  record.next_pose = record.desc.pose;

  b2BodyDef def;
  def.type = to_b2(record.desc.type);
  def.position = to_b2(record.desc.pose.translation);
  def.angle = record.desc.pose.angle;
  def.linearVelocity = to_b2(record.desc.lin_vel);
  def.angularVelocity = record.desc.ang_vel;
  def.linearDamping = record.desc.lin_damping;
  def.angularDamping = record.desc.ang_damping;
  def.gravityScale = record.desc.gravity_scale;
  def.allowSleep = record.desc.can_sleep;
  def.bullet = record.desc.ccd_enabled;
  def.fixedRotation = record.desc.rotation_locked;
  record.body = s.world.CreateBody(&def);
  const NativeHandle handle = s.bodies.insert(std::move(record));
  BodyRecord& stored = *s.bodies.get(handle);
  // The handle exists only after the record is stored, so the body gets it here and not through
  // its definition.
  stored.body->GetUserData().pointer = pack(handle);
  s.refresh_mass(stored);
  return handle;
}

bool NativeWorld::contains_body(NativeHandle body) const { return impl_->bodies.get(body) != nullptr; }

// Starts from the stored description and overwrites the fields Box2D keeps. The copies of
// velocity, damping and the like in the record go stale, because their setters write to Box2D
// directly.
std::optional<NativeBodyState> NativeWorld::body(NativeHandle handle) const {
  const BodyRecord* r = impl_->bodies.get(handle);
  if (r == nullptr) return std::nullopt;
  const b2Body* body = r->body;
  NativeBodyState state;
  state.desc = r->desc;
  state.desc.pose = Pose2{from_b2(body->GetPosition()), body->GetAngle()};
  state.desc.lin_vel = from_b2(body->GetLinearVelocity());
  state.desc.ang_vel = body->GetAngularVelocity();
  state.desc.lin_damping = body->GetLinearDamping();
  state.desc.ang_damping = body->GetAngularDamping();
  state.desc.gravity_scale = body->GetGravityScale();
  state.desc.can_sleep = body->IsSleepingAllowed();
  state.desc.ccd_enabled = body->IsBullet();
  state.desc.rotation_locked = body->IsFixedRotation();
  const bool kinematic = r->desc.type == NativeBodyType::KinematicPositionBased ||
                         r->desc.type == NativeBodyType::KinematicVelocityBased;
  // Only kinematic bodies have a next pose of their own. For the others the stored one may be old,
  // so the current pose is reported.
  state.next_pose = kinematic ? r->next_pose : state.desc.pose;
  state.sleeping = !body->IsAwake();
  state.mass = body->GetMass();
  state.world_center = from_b2(body->GetWorldCenter());
  state.force = r->force;
  state.torque = r->torque;
  return state;
}

void NativeWorld::remove_body(NativeHandle handle) {
  Impl& s = *impl_;
  BodyRecord* record = s.bodies.get(handle);
  if (record == nullptr) return;
  // Box2D would destroy attached joints and fixtures with the body behind our back: their
  // records, and the joint-node pairs, go first.
  std::vector<NativeHandle> doomed_joints;
  s.joints.for_each([&](NativeHandle joint, JointRecord& j) {
    if (j.body1 == handle || j.body2 == handle) doomed_joints.push_back(joint);
  });
  for (const NativeHandle joint : doomed_joints) s.forget_joint(joint);
  // Removes just the records, since DestroyBody below takes the fixtures. Going through
  // remove_collider would erase from the very list this loop walks.
  for (const NativeHandle collider : record->colliders) s.colliders.remove(collider);
  s.world.DestroyBody(record->body);
  // Comes last: the handle must resolve, and the record pointer must stay valid, until the body is
  // destroyed.
  s.bodies.remove(handle);
}

usize NativeWorld::body_count() const { return impl_->bodies.size(); }

void NativeWorld::set_body_type(NativeHandle handle, NativeBodyType type) {
  BodyRecord* r = impl_->bodies.get(handle);
  if (r == nullptr) return;
  const bool was_position_based = r->desc.type == NativeBodyType::KinematicPositionBased;
  r->desc.type = type;
  r->body->SetType(to_b2(type));
  // A body that was of another kind may hold an old target. Starting from the present pose keeps
  // it from rushing there on the next step.
  if (type == NativeBodyType::KinematicPositionBased && !was_position_based)
    r->next_pose = Pose2{from_b2(r->body->GetPosition()), r->body->GetAngle()};
  // Changing the type makes Box2D recompute the mass, which drops the additional mass. A body made
  // dynamic again gets it back here.
  impl_->refresh_mass(*r);
}

void NativeWorld::set_lin_vel(NativeHandle handle, glm::vec2 velocity) {
  if (BodyRecord* r = impl_->bodies.get(handle)) r->body->SetLinearVelocity(to_b2(finite_or(velocity, glm::vec2(0.0f))));
}

void NativeWorld::set_ang_vel(NativeHandle handle, f32 velocity) {
  if (BodyRecord* r = impl_->bodies.get(handle)) r->body->SetAngularVelocity(finite_or(velocity, 0.0f));
}

void NativeWorld::set_lin_damping(NativeHandle handle, f32 damping) {
  if (BodyRecord* r = impl_->bodies.get(handle)) r->body->SetLinearDamping(non_negative(damping));
}

void NativeWorld::set_ang_damping(NativeHandle handle, f32 damping) {
  if (BodyRecord* r = impl_->bodies.get(handle)) r->body->SetAngularDamping(non_negative(damping));
}

void NativeWorld::set_gravity_scale(NativeHandle handle, f32 scale) {
  if (BodyRecord* r = impl_->bodies.get(handle)) r->body->SetGravityScale(finite_or(scale, 1.0f));
}

void NativeWorld::set_can_sleep(NativeHandle handle, bool can_sleep) {
  BodyRecord* r = impl_->bodies.get(handle);
  if (r == nullptr) return;
  r->body->SetSleepingAllowed(can_sleep);
  // Woken in both cases, so a body that may now sleep has to come to rest again first.
  r->body->SetAwake(true);
}

void NativeWorld::set_ccd_enabled(NativeHandle handle, bool enabled) {
  if (BodyRecord* r = impl_->bodies.get(handle)) r->body->SetBullet(enabled);
}

// Stored and reported back by body(); nothing is passed to Box2D.
void NativeWorld::set_dominance(NativeHandle handle, i8 dominance) {
  if (BodyRecord* r = impl_->bodies.get(handle)) r->desc.dominance = dominance;
}

void NativeWorld::set_locked_axes(NativeHandle handle, bool translation_locked, bool rotation_locked) {
  BodyRecord* r = impl_->bodies.get(handle);
  if (r == nullptr) return;
  r->desc.translation_locked = translation_locked;
  r->desc.rotation_locked = rotation_locked;
  // Setting the flag also stops the rotation and recomputes the mass, so it is done only on a real
  // change. The translation lock has no Box2D counterpart and is applied by the step.
  if (r->body->IsFixedRotation() != rotation_locked) r->body->SetFixedRotation(rotation_locked);
  impl_->refresh_mass(*r);
}

void NativeWorld::set_additional_mass(NativeHandle handle, f32 mass) {
  BodyRecord* r = impl_->bodies.get(handle);
  if (r == nullptr) return;
  r->desc.additional_mass = non_negative(mass);
  impl_->refresh_mass(*r);
}

void NativeWorld::set_pose(NativeHandle handle, const Pose2& pose) {
  BodyRecord* r = impl_->bodies.get(handle);
  if (r == nullptr) return;
  const Pose2 p = checked(pose);
  r->body->SetTransform(to_b2(p.translation), p.angle);
  // Moves the target as well; a position-based body would otherwise head back to its old target on
  // the next step.
  r->next_pose = p;
}

void NativeWorld::set_next_pose(NativeHandle handle, const Pose2& pose) {
  if (BodyRecord* r = impl_->bodies.get(handle)) r->next_pose = checked(pose);
}

void NativeWorld::wake_up(NativeHandle handle) {
  if (BodyRecord* r = impl_->bodies.get(handle)) r->body->SetAwake(true);
}

void NativeWorld::sleep(NativeHandle handle) {
  if (BodyRecord* r = impl_->bodies.get(handle)) r->body->SetAwake(false);
}

// Adds to the sum that every later step applies until reset_forces. Calls on bodies that are not
// dynamic are ignored, and a sleeping body is not woken.
void NativeWorld::add_force(NativeHandle handle, glm::vec2 force) {
  BodyRecord* r = impl_->bodies.get(handle);
  if (r == nullptr || r->desc.type != NativeBodyType::Dynamic) return;
  r->force += finite_or(force, glm::vec2(0.0f));
}

void NativeWorld::add_torque(NativeHandle handle, f32 torque) {
  BodyRecord* r = impl_->bodies.get(handle);
  if (r == nullptr || r->desc.type != NativeBodyType::Dynamic) return;
  r->torque += finite_or(torque, 0.0f);
}

void NativeWorld::add_force_at_point(NativeHandle handle, glm::vec2 force, glm::vec2 point) {
  BodyRecord* r = impl_->bodies.get(handle);
  if (r == nullptr || r->desc.type != NativeBodyType::Dynamic) return;
  const glm::vec2 f = finite_or(force, glm::vec2(0.0f));
  // The lever arm runs from the centre of mass as it is now. The resulting torque is stored as a
  // number and is not updated when the body moves.
  const glm::vec2 arm = finite_or(point, glm::vec2(0.0f)) - from_b2(r->body->GetWorldCenter());
  r->force += f;
  // An arm of (2, 0) and a force of (0, 3) add a torque of 6, counter-clockwise.
  r->torque += arm.x * f.y - arm.y * f.x;
}

void NativeWorld::reset_forces(NativeHandle handle) {
  BodyRecord* r = impl_->bodies.get(handle);
  if (r == nullptr) return;
  r->force = glm::vec2(0.0f);
  r->torque = 0.0f;
}

void NativeWorld::apply_impulse(NativeHandle handle, glm::vec2 impulse) {
  BodyRecord* r = impl_->bodies.get(handle);
  if (r == nullptr || r->desc.type != NativeBodyType::Dynamic) return;
  // Impulses change the velocity at once and are not remembered. Box2D drops them for a sleeping
  // body because waking is off, so callers wake the body first if it should react.
  r->body->ApplyLinearImpulseToCenter(to_b2(finite_or(impulse, glm::vec2(0.0f))), false);
}

void NativeWorld::apply_torque_impulse(NativeHandle handle, f32 impulse) {
  BodyRecord* r = impl_->bodies.get(handle);
  if (r == nullptr || r->desc.type != NativeBodyType::Dynamic) return;
  r->body->ApplyAngularImpulse(finite_or(impulse, 0.0f), false);
}

void NativeWorld::apply_impulse_at_point(NativeHandle handle, glm::vec2 impulse, glm::vec2 point) {
  BodyRecord* r = impl_->bodies.get(handle);
  if (r == nullptr || r->desc.type != NativeBodyType::Dynamic) return;
  // The point is in world coordinates. Box2D derives the turning part from its distance to the
  // centre of mass.
  r->body->ApplyLinearImpulse(to_b2(finite_or(impulse, glm::vec2(0.0f))), to_b2(finite_or(point, glm::vec2(0.0f))),
                              false);
}

// ---- Colliders ------------------------------------------------------------------------------------------

namespace dim2_physics_cpp {
NativeColliderDesc checked(NativeColliderDesc desc) {
  desc.local_pose = checked(desc.local_pose);
  // Zero is a valid density and is kept; a negative or non-finite one becomes 1, so the collider
  // still has weight.
  desc.density = std::isfinite(desc.density) && desc.density >= 0.0f ? desc.density : 1.0f;
  desc.friction = non_negative(desc.friction);
  desc.restitution = non_negative(desc.restitution);
  return desc;
}
}  // namespace dim2_physics_cpp

NativeHandle NativeWorld::insert_collider(const NativeColliderDesc& desc, NativeHandle body) {
  Impl& s = *impl_;
  if (s.bodies.get(body) == nullptr || !desc.shape) return NativeHandle::invalid();
  ColliderRecord record;
  record.desc = dim2_physics_cpp::checked(desc);
  record.body = body;
  // The record is stored before its fixtures are made, because each fixture carries the handle
  // that storing returns.
  const NativeHandle handle = s.colliders.insert(std::move(record));
  ColliderRecord& stored = *s.colliders.get(handle);
  s.bodies.get(body)->colliders.push_back(handle);
  s.rebuild_fixtures(stored, handle);
  return handle;
}

bool NativeWorld::contains_collider(NativeHandle collider) const { return impl_->colliders.get(collider) != nullptr; }

std::optional<NativeColliderState> NativeWorld::collider(NativeHandle handle) const {
  const ColliderRecord* r = impl_->colliders.get(handle);
  if (r == nullptr) return std::nullopt;
  return NativeColliderState{r->desc, r->body};
}

void NativeWorld::remove_collider(NativeHandle handle) {
  Impl& s = *impl_;
  ColliderRecord* r = s.colliders.get(handle);
  if (r == nullptr) return;
  s.destroy_fixtures(*r);
  if (BodyRecord* body = s.bodies.get(r->body)) {
    // Takes the handle off the body's list so that remove_body does not meet it later. The mass is
    // refreshed since the lost fixtures took their share with them.
    std::erase(body->colliders, handle);
    s.refresh_mass(*body);
  }
  // The record goes last, as the pointer used above refers into its slot.
  s.colliders.remove(handle);
}

usize NativeWorld::collider_count() const { return impl_->colliders.size(); }

// A null shape leaves the collider as it is. A new shape can need another number and kind of
// fixtures, so all are rebuilt.
void NativeWorld::set_collider_shape(NativeHandle handle, SharedNativeShape shape) {
  ColliderRecord* r = impl_->colliders.get(handle);
  if (r == nullptr || !shape) return;
  r->desc.shape = std::move(shape);
  impl_->rebuild_fixtures(*r, handle);
}

void NativeWorld::set_collider_local_pose(NativeHandle handle, const Pose2& pose) {
  ColliderRecord* r = impl_->colliders.get(handle);
  if (r == nullptr) return;
  r->desc.local_pose = checked(pose);
  impl_->rebuild_fixtures(*r, handle);
}

void NativeWorld::set_collider_density(NativeHandle handle, f32 density) {
  ColliderRecord* r = impl_->colliders.get(handle);
  if (r == nullptr) return;
  // Checks the value through a copy of the description, so the density rule stays in one function.
  NativeColliderDesc desc = r->desc;
  desc.density = density;
  r->desc.density = dim2_physics_cpp::checked(desc).density;
  // The capsule's discs carry half the density; rebuilding keeps that rule in one place.
  impl_->rebuild_fixtures(*r, handle);
}

void NativeWorld::set_collider_friction(NativeHandle handle, f32 friction) {
  ColliderRecord* r = impl_->colliders.get(handle);
  if (r == nullptr) return;
  r->desc.friction = non_negative(friction);
  // Keeps the fixtures in line with the record. Contacts get their friction from the record in
  // PreSolve, through the combine rules.
  for (b2Fixture* f : r->fixtures) f->SetFriction(r->desc.friction);
}

void NativeWorld::set_collider_restitution(NativeHandle handle, f32 restitution) {
  ColliderRecord* r = impl_->colliders.get(handle);
  if (r == nullptr) return;
  r->desc.restitution = non_negative(restitution);
  for (b2Fixture* f : r->fixtures) f->SetRestitution(r->desc.restitution);
}

void NativeWorld::set_collider_sensor(NativeHandle handle, bool is_sensor) {
  ColliderRecord* r = impl_->colliders.get(handle);
  if (r == nullptr || r->desc.is_sensor == is_sensor) return;
  r->desc.is_sensor = is_sensor;
  for (b2Fixture* f : r->fixtures) f->SetSensor(is_sensor);
}

void NativeWorld::set_collider_groups(NativeHandle handle, InteractionGroups groups) {
  ColliderRecord* r = impl_->colliders.get(handle);
  if (r == nullptr || r->desc.collision_groups == groups) return;
  r->desc.collision_groups = groups;
  // Box2D asks the filter again only for pairs whose filtering was flagged.
  for (b2Fixture* f : r->fixtures) f->Refilter();
}

void NativeWorld::set_collider_solver_groups(NativeHandle handle, InteractionGroups groups) {
  // No flagging is needed here, unlike for collision groups: PreSolve reads the solver groups
  // whenever a touching contact is updated.
  if (ColliderRecord* r = impl_->colliders.get(handle)) r->desc.solver_groups = groups;
}

void NativeWorld::set_collider_combine_rules(NativeHandle handle, CoefficientCombineRule friction,
                                             CoefficientCombineRule restitution) {
  ColliderRecord* r = impl_->colliders.get(handle);
  if (r == nullptr) return;
  r->desc.friction_combine_rule = friction;
  r->desc.restitution_combine_rule = restitution;
}

// ---- Joints -------------------------------------------------------------------------------------------

namespace dim2_physics_cpp {
// Cleans the frames and limits. The motor is left alone, because drive_motor checks its force when
// it computes it.
NativeJointDesc checked(NativeJointDesc desc) {
  desc.frame1 = checked(desc.frame1);
  desc.frame2 = checked(desc.frame2);
  // A limit that is not a number is no limit.
  desc.limit_min = finite_or(desc.limit_min, -kUnlimited);
  desc.limit_max = finite_or(desc.limit_max, kUnlimited);
  return desc;
}
}  // namespace dim2_physics_cpp

NativeHandle NativeWorld::insert_joint(const NativeJointDesc& desc, NativeHandle body1, NativeHandle body2,
                                       Handle<Node> node) {
  Impl& s = *impl_;
  BodyRecord* a = s.bodies.get(body1);
  BodyRecord* b = s.bodies.get(body2);
  // A joint needs two different bodies. Handles are unique per body, so comparing the record
  // pointers finds the same body given twice.
  if (a == nullptr || b == nullptr || a == b) return NativeHandle::invalid();
  JointRecord record;
  record.desc = dim2_physics_cpp::checked(desc);
  record.body1 = body1;
  record.body2 = body2;
  record.node = node;
  const NativeHandle handle = s.joints.insert(std::move(record));
  JointRecord& stored = *s.joints.get(handle);
  // Made after the record is stored, as the Box2D joint carries the handle in its user data.
  stored.joint = s.create_joint(stored.desc, a->body, b->body, handle);
  // A node that already had a joint keeps only its newest in the map.
  s.joint_by_node[node] = handle;
  return handle;
}

bool NativeWorld::contains_joint(NativeHandle joint) const { return impl_->joints.get(joint) != nullptr; }

std::optional<NativeJointState> NativeWorld::joint(NativeHandle handle) const {
  const JointRecord* r = impl_->joints.get(handle);
  if (r == nullptr) return std::nullopt;
  return NativeJointState{r->desc, r->body1, r->body2, r->node};
}

void NativeWorld::remove_joint(NativeHandle joint) { impl_->forget_joint(joint); }

usize NativeWorld::joint_count() const { return impl_->joints.size(); }

std::optional<Handle<Node>> NativeWorld::node_of_joint(NativeHandle joint) const {
  const JointRecord* r = impl_->joints.get(joint);
  if (r == nullptr) return std::nullopt;
  return r->node;
}

std::optional<NativeHandle> NativeWorld::joint_of_node(Handle<Node> node) const {
  const auto found = impl_->joint_by_node.find(node);
  if (found == impl_->joint_by_node.end()) return std::nullopt;
  return found->second;
}

bool NativeWorld::set_joint_bodies(NativeHandle handle, NativeHandle body1, NativeHandle body2) {
  Impl& s = *impl_;
  JointRecord* r = s.joints.get(handle);
  BodyRecord* a = s.bodies.get(body1);
  BodyRecord* b = s.bodies.get(body2);
  if (r == nullptr || a == nullptr || b == nullptr || a == b) return false;
  // Nothing changed and the joint exists, so it is kept along with its gathered impulses. A record
  // without a Box2D joint goes on to try again.
  if (r->body1 == body1 && r->body2 == body2 && r->joint != nullptr) return true;
  r->body1 = body1;
  r->body2 = body2;
  s.recreate_joint(*r, handle);
  return true;
}

void NativeWorld::set_joint_desc(NativeHandle handle, const NativeJointDesc& desc) {
  JointRecord* r = impl_->joints.get(handle);
  if (r == nullptr) return;
  // Replaces the whole description, including the motor, so a caller changing one setting must
  // pass the others too.
  r->desc = dim2_physics_cpp::checked(desc);
  impl_->recreate_joint(*r, handle);
}

void NativeWorld::set_joint_motor(NativeHandle handle, const NativeJointMotor& motor) {
  Impl& s = *impl_;
  JointRecord* r = s.joints.get(handle);
  if (r == nullptr) return;
  // The next step reads the new motor from the record, so the joint need not be made again. Both
  // bodies are woken, because a sleeping pair would not respond to it.
  r->desc.motor = motor;
  for (const NativeHandle body : {r->body1, r->body2}) {
    BodyRecord* b = s.bodies.get(body);
    if (b == nullptr) break;
    b->body->SetAwake(true);
  }
}

void NativeWorld::set_joint_contacts_enabled(NativeHandle handle, bool enabled) {
  JointRecord* r = impl_->joints.get(handle);
  if (r == nullptr || r->desc.contacts_enabled == enabled) return;
  r->desc.contacts_enabled = enabled;
  // Box2D fixes this when the joint is made.
  impl_->recreate_joint(*r, handle);
}

// Counts fixture pairs and not collider pairs, so a capsule or a mesh can add several for one
// neighbour. Box2D also lists pairs whose bounding boxes merely overlap, hence the touching test.
usize NativeWorld::touching_contact_count() const {
  usize count = 0;
  for (const b2Contact* c = impl_->world.GetContactList(); c != nullptr; c = c->GetNext())
    if (c->IsTouching()) ++count;
  return count;
}

}  // namespace torvu::dim2::physics

namespace torvu {

// The 2D world makes its native adapter with the first native object, unless another engine
// was installed.
template <>
dim2::physics::NativeWorld* BasicPhysicsWorld<glm::vec2>::native() {
  // Returns the existing adapter, or null when an engine of another kind is installed; callers
  // must expect null.
  if (native_ != nullptr || engine_ != nullptr) return native_;
  auto made = std::make_unique<dim2::physics::NativeWorld>();
  // The plain pointer is taken before ownership moves to engine_, after which made is empty. It
  // stays valid as long as engine_ holds this adapter.
  native_ = made.get();
  engine_ = std::move(made);
  return native_;
}

}  // namespace torvu
