#include "torvu-impl/physics/cast.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "physics/physics_test_support.hpp"
#include "torvu-impl/physics/cast_culling.hpp"

namespace torvu::cast_test {
namespace {

using namespace physics_testing;
using physics::NativeShape;
using physics::SharedShape;

// ---- A small course of static geometry -------------------------------------------------------------
//
// Everything stands on one floor whose top is y = 0; each obstacle has a lane of its own along Z so
// that a case meets only what it is about. The same course is built from primitive colliders
// (cuboids, the ramp as a convex hull) and from triangle meshes.

struct Piece {
  std::string name;
  glm::vec3 low;
  glm::vec3 high;
  bool ramp = false;  // rising along +X from low.y to high.y
};

const std::vector<Piece>& course() {
  static const std::vector<Piece> pieces = {
      {"Floor", {-20, -1, -20}, {20, 0, 20}},   {"Wall", {4, 0, -2}, {5, 3, 2}},
      {"Step", {4, 0, 6}, {5, 0.3f, 10}},       {"CornerA", {4, 0, -10}, {5, 3, -6}},
      {"CornerB", {-2, 0, -10}, {5, 3, -9}},    {"Pillar", {4, 0, 12}, {5, 3, 13}},
      {"Ramp", {4, 0, -16}, {8, 2, -12}, true},
  };
  return pieces;
}

enum class Build { Primitives, Trimeshes };

constexpr f32 kPlayerHalfHeight = 0.9f;
constexpr f32 kPlayerRadius = 0.35f;
constexpr f32 kBallRadius = 0.5f;
// The player's own body stands in its lane, hovering just above the floor.
constexpr glm::vec3 kPlayerAt{0.0f, kPlayerHalfHeight + 0.05f, -3.0f};

struct Course {
  PhysicsScene s;
  std::map<std::string, Handle<Node>> colliders;
  Handle<Node> map_body;
  Handle<Node> player_body;

  explicit Course(Build build) {
    s.graph.physics.gravity.replace_and_mark(glm::vec3(0.0f));
    map_body = s.body("Map", glm::vec3(0.0f), RigidBodyType::Static);
    for (const Piece& piece : course()) {
      const Surface surface =
          piece.ramp ? ramp_surface(piece.low, piece.high) : box_surface(piece.low, piece.high);
      if (build == Build::Trimeshes) {
        const Handle<Node> mesh = s.mesh(piece.name + "Mesh", {surface});
        colliders[piece.name] =
            s.collider(map_body, ColliderShape::trimesh({GeometrySource{mesh}}), glm::vec3(0.0f), piece.name);
      } else if (piece.ramp) {
        const Handle<Node> mesh = s.mesh(piece.name + "Mesh", {surface});
        colliders[piece.name] =
            s.collider(map_body, ColliderShape::polyhedron(mesh), glm::vec3(0.0f), piece.name);
      } else {
        colliders[piece.name] = s.collider(map_body, ColliderShape::cuboid(0.5f * (piece.high - piece.low)),
                                           0.5f * (piece.low + piece.high), piece.name);
      }
    }
    player_body = RigidBodyBuilder(named_at("Player", kPlayerAt))
                      .with_body_type(RigidBodyType::KinematicPositionBased)
                      .build(s.graph);
    colliders["PlayerCollider"] =
        s.collider(player_body, ColliderShape::cylinder(kPlayerHalfHeight, kPlayerRadius), glm::vec3(0.0f),
                   "PlayerCollider");
    s.step();
    for (const auto& [name, handle] : colliders) EXPECT_TRUE(s.coll(handle).native().is_valid()) << name;
  }

  std::string name_of(Handle<Node> handle) const { return std::string(s.graph[handle].name()); }
};

// The moving shapes: the player's cylinder, a ball, and a capsule standing on its pose's origin.
enum class Mover { Cylinder, Ball, Capsule };
constexpr f32 kCapsuleLength = 1.2f;
constexpr f32 kCapsuleRadius = 0.3f;

SharedShape shape_of(Mover mover) {
  switch (mover) {
    case Mover::Cylinder:
      return *NativeShape::cylinder(kPlayerHalfHeight, kPlayerRadius);
    case Mover::Ball:
      return *NativeShape::ball(kBallRadius);
    case Mover::Capsule:
      return *NativeShape::capsule({0, 0, 0}, {0, kCapsuleLength, 0}, kCapsuleRadius);
  }
  return nullptr;
}

Isometry at(glm::vec3 position) { return Isometry{position, glm::quat(1.0f, 0.0f, 0.0f, 0.0f)}; }

// How far the shape reaches from its pose's origin along the unit direction `d`.
f32 reach(Mover mover, glm::vec3 d) {
  switch (mover) {
    case Mover::Cylinder:
      return kPlayerHalfHeight * std::abs(d.y) + kPlayerRadius * glm::length(glm::vec2(d.x, d.z));
    case Mover::Ball:
      return kBallRadius;
    case Mover::Capsule:
      return std::max(0.0f, kCapsuleLength * d.y) + kCapsuleRadius;
  }
  return 0.0f;
}

std::string build_name(const testing::TestParamInfo<Build>& info) {
  return info.param == Build::Primitives ? "Primitives" : "Trimeshes";
}

class CastOnCourse : public testing::TestWithParam<Build> {};

// ---- Shape casts --------------------------------------------------------------------------------------

enum class Exclude { Nothing, PlayerBody, PlayerCollider, UnrelatedNode };

struct ShapeCase {
  const char* what;
  Mover mover;
  glm::vec3 start;
  glm::vec3 velocity;
  f32 max_toi;
  bool stop_at_penetration;
  Exclude exclude;
  // Empty: no hit. Several names separated by '|': any of them.
  std::string hit;
  f32 toi = 0.0f;
  f32 toi_tolerance = 2e-3f;
  CastStatus status = CastStatus::Converged;
  // Zero: not checked.
  glm::vec3 normal{0.0f};
  // For hits that start in penetration: how deep, along the normal.
  f32 depth = 0.0f;
};

const f32 kHover = kPlayerHalfHeight + 0.05f;
const f32 kSunk = kPlayerHalfHeight - 0.1f;
const glm::vec3 kRampNormal = glm::normalize(glm::vec3(-0.5f, 1.0f, 0.0f));
constexpr Mover kCylinder = Mover::Cylinder;
constexpr Mover kBall = Mover::Ball;
constexpr Mover kCapsule = Mover::Capsule;
constexpr CastStatus kTouching = CastStatus::Converged;
constexpr CastStatus kOverlapping = CastStatus::PenetratingOrWithinTargetDist;
constexpr Exclude kNothing = Exclude::Nothing;

// clang-format off
const std::vector<ShapeCase>& shape_cases() {
  static const std::vector<ShapeCase> cases = {
      {"falling onto the floor", kCylinder, {0, 2, 3}, {0, -1, 0}, 5, true, kNothing, "Floor", 1.1f},
      {"ball falling onto the floor", kBall, {0, 3, 3}, {0, -2, 0}, 5, true, kNothing, "Floor", 1.25f},
      {"capsule falling onto the floor", kCapsule, {0, 3, 3}, {0, -1, 0}, 5, true, kNothing, "Floor", 2.7f, 2e-3f,
       kTouching, {0, 1, 0}},
      {"walking into a wall", kCylinder, {0, kHover, 0}, {2, 0, 0}, 5, true, kNothing, "Wall", 1.825f, 2e-3f,
       kTouching, {-1, 0, 0}},
      {"capsule walking into a wall", kCapsule, {0, 0.35f, 0}, {1, 0, 0}, 5, true, kNothing, "Wall", 3.7f, 2e-3f,
       kTouching, {-1, 0, 0}},
      {"a wall out of reach", kCylinder, {0, kHover, 0}, {2, 0, 0}, 1.5f, true, kNothing, ""},
      {"walking away from a wall", kCylinder, {3, kHover, 0}, {-1, 0, 0}, 10, true, kNothing, ""},
      {"walking into a step", kCylinder, {0, kHover, 8}, {1, 0, 0}, 10, true, kNothing, "Step", 3.65f, 2e-3f,
       kTouching, {-1, 0, 0}},
      {"passing over a step", kCylinder, {0, kPlayerHalfHeight + 0.35f, 8}, {1, 0, 0}, 10, true, kNothing, ""},
      {"landing on a step", kCylinder, {4.5f, 2, 8}, {0, -1, 0}, 5, true, kNothing, "Step", 0.8f, 2e-3f,
       kTouching, {0, 1, 0}},
      {"into a corner, the nearer wall first", kCylinder, {1, kHover, -7}, {1, 0, -1}, 5, true, kNothing,
       "CornerB", 1.65f, 2e-3f, kTouching, {0, 0, 1}},
      {"into a corner, both walls at once", kCylinder, {1.65f, kHover, -6.65f}, {1, 0, -1}, 5, true, kNothing,
       "CornerA|CornerB", 2.0f},
      // The round side meets the pillar's vertical edge.
      {"grazing an outside corner", kCylinder, {0, kHover, 11.8f}, {1, 0, 0}, 10, true, kNothing, "Pillar",
       4.0f - std::sqrt(0.35f * 0.35f - 0.2f * 0.2f), 0.03f, kTouching,
       glm::normalize(glm::vec3(-0.2872f, 0.0f, -0.2f))},
      {"ball rolling onto a ramp", kBall, {0, kBallRadius + 0.01f, -14}, {1, 0, 0}, 10, true, kNothing, "Ramp",
       3.902f, 3e-3f, kTouching, kRampNormal},
      {"sunk into the floor, moving in", kCylinder, {0, kSunk, 3}, {0, -1, 0}, 5, false, kNothing, "Floor", 0.0f,
       0.0f, kOverlapping, {0, 1, 0}, 0.1f},
      {"sunk into the floor, moving out", kCylinder, {0, kSunk, 3}, {0, 1, 0}, 5, false, kNothing, ""},
      {"sunk into the floor, moving along it", kCylinder, {0, kSunk, 3}, {1, 0, 0}, 2, false, kNothing, ""},
      {"sunk into the floor, moving out, stopping at penetration", kCylinder, {0, kSunk, 3}, {0, 1, 0}, 5, true,
       kNothing, "Floor", 0.0f, 0.0f, kOverlapping, {0, 1, 0}, 0.1f},
      {"ball deep inside a wall", kBall, {4.4f, 1.5f, 0}, {1, 0, 0}, 5, true, kNothing, "Wall", 0.0f, 0.0f,
       kOverlapping},
      // The player's own body stands where these casts start.
      {"the mover not excluded", kCylinder, kPlayerAt, {0, -1, 0}, 5, true, kNothing, "PlayerCollider", 0.0f, 0.0f,
       kOverlapping},
      {"the mover's body excluded", kCylinder, kPlayerAt, {0, -1, 0}, 5, true, Exclude::PlayerBody, "Floor", 0.05f,
       2e-3f, kTouching, {0, 1, 0}},
      {"the mover's collider excluded", kCylinder, kPlayerAt, {0, -1, 0}, 5, true, Exclude::PlayerCollider, "Floor",
       0.05f, 2e-3f, kTouching, {0, 1, 0}},
      {"excluding a node that is neither", kCylinder, kPlayerAt, {0, -1, 0}, 5, true, Exclude::UnrelatedNode,
       "PlayerCollider", 0.0f, 0.0f, kOverlapping},
  };
  return cases;
}
// clang-format on

bool names_one_of(const std::string& list, const std::string& name) {
  usize start = 0;
  while (start <= list.size()) {
    const usize end = std::min(list.find('|', start), list.size());
    if (list.substr(start, end - start) == name) return true;
    start = end + 1;
  }
  return false;
}

void expect_near(glm::vec3 actual, glm::vec3 expected, f32 tolerance, const std::string& what) {
  EXPECT_LE(glm::length(actual - expected), tolerance)
      << what << ": (" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of (" << expected.x
      << ", " << expected.y << ", " << expected.z << ")";
}

TEST_P(CastOnCourse, ShapeCastCases) {
  Course c(GetParam());
  const std::map<Mover, SharedShape> shapes = {
      {kCylinder, shape_of(kCylinder)}, {kBall, shape_of(kBall)}, {kCapsule, shape_of(kCapsule)}};
  const Handle<Node> unrelated = c.s.graph.add_node(Node(Pivot()));
  u32 unmeasured_starts = 0;
  for (const ShapeCase& k : shape_cases()) {
    SCOPED_TRACE(k.what);
    ShapeCastFilter filter;
    switch (k.exclude) {
      case Exclude::Nothing:
        break;
      case Exclude::PlayerBody:
        filter.exclude = c.player_body;
        break;
      case Exclude::PlayerCollider:
        filter.exclude = c.colliders.at("PlayerCollider");
        break;
      case Exclude::UnrelatedNode:
        filter.exclude = unrelated;
        break;
    }
    const std::optional<ShapeCastResult> hit = c.s.graph.physics.cast_shape(
        c.s.graph, *shapes.at(k.mover), at(k.start), k.velocity, k.max_toi, k.stop_at_penetration, filter);
    if (k.hit.empty()) {
      EXPECT_FALSE(hit) << "hit " << c.name_of(hit->collider) << " at " << hit->toi;
      continue;
    }
    ASSERT_TRUE(hit);
    EXPECT_TRUE(names_one_of(k.hit, c.name_of(hit->collider))) << c.name_of(hit->collider);
    EXPECT_NEAR(hit->toi, k.toi, k.toi_tolerance);
    if (k.toi_tolerance < 0.01f) {
      EXPECT_LE(hit->toi, k.toi + 1e-4f) << "a cast never passes the first contact";
    }
    EXPECT_EQ(hit->status, k.status);
    EXPECT_NEAR(glm::length(hit->normal_on_collider), 1.0f, 1e-4f);
    EXPECT_NEAR(glm::length(hit->normal_on_shape), 1.0f, 1e-4f);
    const glm::vec3 n = hit->normal_on_collider;
    if (k.normal != glm::vec3(0.0f)) {
      expect_near(n, k.normal, k.toi_tolerance > 0.01f ? 0.1f : 2e-3f, "normal on the collider");
      expect_near(hit->normal_on_shape, -k.normal, k.toi_tolerance > 0.01f ? 0.1f : 2e-3f,
                  "normal on the shape");
    }
    // The witness on the shape is the shape's farthest point against the normal, where the shape
    // is at the time of impact.
    const glm::vec3 centre = k.start + k.velocity * hit->toi;
    const f32 tolerance = std::max(k.toi_tolerance, 2e-3f) * std::max(1.0f, glm::length(k.velocity)) + 2e-3f;
    if (k.status == CastStatus::Converged) {
      expect_near(hit->point_on_shape, hit->point_on_collider, 2e-3f, "touching points");
      EXPECT_NEAR(glm::dot(hit->point_on_shape - centre, -n), reach(k.mover, -n), tolerance);
    }
    if (k.depth > 0.0f) {
      EXPECT_NEAR(glm::dot(hit->point_on_collider - hit->point_on_shape, n), k.depth, 2e-3f);
      EXPECT_NEAR(glm::dot(hit->point_on_shape - centre, -n), reach(k.mover, -n), 2e-3f);
    }
    // Without the depth: the same hit, a start inside reported with no normal at the shape.
    if (!k.stop_at_penetration) continue;
    ShapeCastFilter unmeasured = filter;
    unmeasured.penetration_depth = false;
    const std::optional<ShapeCastResult> quick = c.s.graph.physics.cast_shape(
        c.s.graph, *shapes.at(k.mover), at(k.start), k.velocity, k.max_toi, true, unmeasured);
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick->collider, hit->collider);
    EXPECT_EQ(quick->status, hit->status);
    if (hit->status != CastStatus::PenetratingOrWithinTargetDist) {
      EXPECT_EQ(quick->toi, hit->toi);
      EXPECT_EQ(quick->normal_on_collider, hit->normal_on_collider);
      EXPECT_EQ(quick->point_on_shape, hit->point_on_shape);
      continue;
    }
    // Unmeasured where the cores overlap; where only the rounding margins do, measured as before.
    EXPECT_EQ(quick->toi, 0.0f);
    unmeasured_starts += quick->normal_on_collider == glm::vec3(0.0f);
    if (quick->normal_on_collider == glm::vec3(0.0f)) {
      EXPECT_EQ(quick->normal_on_shape, glm::vec3(0.0f));
      expect_near(quick->point_on_shape, k.start, 1e-5f, "the shape's position");
    } else {
      EXPECT_EQ(quick->normal_on_collider, hit->normal_on_collider);
      EXPECT_EQ(quick->point_on_shape, hit->point_on_shape);
    }
  }
  EXPECT_GT(unmeasured_starts, 0u);
}

// The closed form off for one test: the reference paths are compared to the bit.
struct ClosedFormOff {
  ClosedFormOff() { physics::set_closed_form_cylinder_sweeps(false); }
  ~ClosedFormOff() { physics::set_closed_form_cylinder_sweeps(true); }
  ClosedFormOff(const ClosedFormOff&) = delete;
  ClosedFormOff& operator=(const ClosedFormOff&) = delete;
};

// One static mesh, `<name>Mesh` under a collider `name`, in a weightless scene.
void add_static_mesh(PhysicsScene& s, const std::string& name, const std::vector<glm::vec3>& corners,
                     const std::vector<std::array<u32, 3>>& triangles) {
  s.graph.physics.gravity.replace_and_mark(glm::vec3(0.0f));
  const Handle<Node> map = s.body("Map", glm::vec3(0.0f), RigidBodyType::Static);
  const Handle<Node> mesh = s.mesh(name + "Mesh", {surface_of(corners, triangles)});
  s.collider(map, ColliderShape::trimesh({GeometrySource{mesh}}), glm::vec3(0.0f), name);
  s.step();
}

// One sweep cast twice: with the closed forms, then by the distance steps alone.
struct ClosedAndStepped {
  std::optional<ShapeCastResult> closed, stepped;
};
ClosedAndStepped cast_both_ways(const PhysicsScene& s, const physics::NativeShape& shape, const Isometry& pose,
                                glm::vec3 velocity, f32 max_toi, const ShapeCastFilter& filter = {}) {
  ClosedAndStepped both;
  both.closed = s.graph.physics.cast_shape(s.graph, shape, pose, velocity, max_toi, true, filter);
  const ClosedFormOff stepped_only;
  both.stepped = s.graph.physics.cast_shape(s.graph, shape, pose, velocity, max_toi, true, filter);
  return both;
}

// Casts that leave out the triangles they cannot touch find what measuring every triangle finds,
// to the bit: upright and turned cylinders (a tall body and a flat disc), a ball and a capsule,
// across the course in every direction, with and without stopping at penetration.
TEST(ShapeCast, LeavingOutUntouchableTrianglesChangesNothing) {
  const ClosedFormOff stepped_only;
  Course c(Build::Trimeshes);
  const glm::quat upright(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::quat turned = glm::angleAxis(0.6f, glm::normalize(glm::vec3(1.0f, 0.0f, 0.4f)));
  struct Moving {
    SharedShape shape;
    glm::quat rotation;
  };
  const Moving movers[] = {{shape_of(kCylinder), upright},
                          {shape_of(kCylinder), turned},
                          {*NativeShape::cylinder(0.001f, 0.28f), upright},
                          {shape_of(kBall), upright},
                          {shape_of(kCapsule), turned}};
  std::vector<glm::vec3> velocities;
  for (int i = 0; i < 16; ++i) {
    const f32 angle = 0.3927f * static_cast<f32>(i);
    velocities.push_back({std::cos(angle), 0.0f, std::sin(angle)});
  }
  velocities.insert(velocities.end(), {{0, -1, 0}, {0, 1.5f, 0}, {1, -0.5f, 0.3f}});
  ShapeCastFilter filter;
  filter.exclude = c.player_body;
  u32 hits = 0, differing = 0, k = 0;
  for (f32 x = -1.0f; x <= 8.0f; x += 1.0f)
    for (f32 z = -17.0f; z <= 14.0f; z += 1.5f)
      for (const f32 y : {0.4f, 1.0f})
        for (const Moving& mover : movers)
          for (const glm::vec3& velocity : velocities) {
            const Isometry pose{{x, y, z}, mover.rotation};
            const bool stop = ++k % 2 == 0;
            physics::set_shape_cast_culling(false);
            const auto reference = c.s.graph.physics.cast_shape(c.s.graph, *mover.shape, pose, velocity, 2.5f,
                                                                stop, filter);
            physics::set_shape_cast_culling(true);
            const auto quick = c.s.graph.physics.cast_shape(c.s.graph, *mover.shape, pose, velocity, 2.5f, stop,
                                                            filter);
            hits += reference.has_value();
            const bool same =
                quick.has_value() == reference.has_value() &&
                (!quick || (quick->collider == reference->collider && quick->toi == reference->toi &&
                            quick->status == reference->status &&
                            quick->point_on_shape == reference->point_on_shape &&
                            quick->point_on_collider == reference->point_on_collider &&
                            quick->normal_on_shape == reference->normal_on_shape &&
                            quick->normal_on_collider == reference->normal_on_collider));
            if (!same && ++differing <= 3)
              ADD_FAILURE() << "from (" << x << ", " << y << ", " << z << ") along (" << velocity.x << ", "
                            << velocity.y << ", " << velocity.z << "): "
                            << (quick ? std::to_string(quick->toi) : "no hit") << " instead of "
                            << (reference ? std::to_string(reference->toi) : "no hit");
          }
  EXPECT_EQ(differing, 0u);
  EXPECT_GT(hits, 5000u);
}

// ---- Closed-form sweeps of an upright cylinder --------------------------------------------------------

// The player's body: radius 0.4, half-height 0.825 and the 0.04 margin, so straight-sided within
// 0.785 of its centre.
constexpr f32 kBodyRadius = 0.4f;
constexpr f32 kBodyHalfHeight = 0.825f;
constexpr f32 kBodyStraight = 0.785f;

struct TriangleCase {
  const char* what;
  // Relative to the cylinder's centre at the start, which stands at kTriangleCentre.
  std::array<glm::vec3, 3> corners;
  glm::vec3 velocity;
  f32 max_toi = 2.5f;
  f32 yaw = 0.0f;  // the cylinder turned about its axis
  // Negative: no hit. Otherwise the exact first contact, where it is known (NaN where not).
  f32 toi = -1.0f;
};

constexpr glm::vec3 kTriangleCentre{3.0f, 1.0f, -2.0f};
constexpr f32 kUnknown = std::numeric_limits<f32>::quiet_NaN();

// clang-format off
const std::vector<TriangleCase>& triangle_cases() {
  static const std::vector<TriangleCase> cases = {
      {"a wall ahead, face on", {{{1.5f, -2, -2}, {1.5f, 3, -2}, {1.5f, -2, 3}}}, {1, 0, 0}, 2.5f, 0, 1.1f},
      {"the same wall, twice as fast", {{{1.5f, -2, -2}, {1.5f, 3, -2}, {1.5f, -2, 3}}}, {2, 0, 0}, 2.5f, 0, 0.55f},
      {"a wall ahead, turned cylinder", {{{1.5f, -2, -2}, {1.5f, 3, -2}, {1.5f, -2, 3}}}, {1, 0, 0}, 2.5f, 0.7f,
       1.1f},
      {"a wall at an angle", {{{1.5f, -2, -1}, {1.5f, 3, -1}, {2.5f, -2, 1}}}, {1, 0, 0.2f}, 2.5f, 0, kUnknown},
      {"a long wall met at a slant", {{{1.5f, -2, -40}, {1.5f, -2, 40}, {1.5f, 40, 0}}}, {0.3f, 0, 0.95f}, 5.0f, 0,
       1.1f / 0.3f},
      {"a vertical edge ahead and to the side", {{{1.5f, -2, 0.25f}, {1.5f, 3, 0.25f}, {1.5f, -2, 3}}}, {1, 0, 0},
       2.5f, 0, 1.5f - std::sqrt(0.16f - 0.0625f)},
      {"the edge of a shelf at the waist", {{{1.5f, 0.3f, -2}, {3, 0.3f, -2}, {1.5f, 0.3f, 2}}}, {1, 0, 0}, 2.5f,
       0, 1.1f},
      {"a corner of a shelf pointing in", {{{1.5f, 0.2f, 0.1f}, {3, 0.2f, -1}, {3, 0.2f, 1}}}, {1, 0, 0}, 2.5f, 0,
       1.5f - std::sqrt(0.16f - 0.01f)},
      {"a corner passed on the side", {{{1.5f, -2, 0.399f}, {1.5f, 3, 0.399f}, {1.5f, -2, 3}}}, {1, 0, 0}, 2.5f,
       0, 1.5f - std::sqrt(0.16f - 0.399f * 0.399f)},
      {"a wall alongside, just out of reach", {{{-2, -2, 0.4003f}, {3, -2, 0.4003f}, {-2, 3, 0.4003f}}},
       {1, 0, 0}, 2.5f, 0, -1.0f},
      {"a wall alongside, touched within the steps' tolerance", {{{-2, -2, 0.40005f}, {3, -2, 0.40005f},
       {-2, 3, 0.40005f}}}, {1, 0, 0}, 2.5f, 0, -1.0f},
      {"a shelf's edge in the rounded band", {{{1.5f, -0.81f, -2}, {3, -0.81f, -2}, {1.5f, -0.81f, 2}}},
       {1, 0, 0}, 2.5f, 0, 1.5f - (0.36f + std::sqrt(0.0016f - 0.025f * 0.025f))},
      {"a slope rising ahead", {{{1, -1, -2}, {3, 0.2f, -2}, {1, -1, 2}}}, {1, 0, 0}, 2.5f, 0, kUnknown},
      {"a wall leaning over, its top off to the side", {{{1.5f, -2, -2}, {0.9f, 2, -2}, {1.5f, -2, 2}}}, {1, 0, 0},
       2.5f, 0, kUnknown},
      {"a wall leaning over ahead", {{{1.5f, -2, -3}, {1.5f, -2, 3}, {0.9f, 2, 0}}}, {1, 0, 0}, 2.5f, 0, kUnknown},
      {"a triangle reaching nearer in the band", {{{1.2f, -0.82f, 0}, {3, -0.82f, 0}, {3, 0.5f, 0}}}, {1, 0, 0},
       2.5f, 0, kUnknown},
      {"a ceiling just above the top", {{{-2, 0.82505f, -2}, {3, 0.82505f, -2}, {-2, 0.82505f, 3}}}, {1, 0, 0},
       2.5f, 0, -1.0f},
      {"a ceiling the top reaches into", {{{-2, 0.8249f, -2}, {3, 0.8249f, -2}, {-2, 0.8249f, 3}}}, {1, 0, 0},
       2.5f, 0, 0.0f},
      {"a wall overlapped at the start", {{{0.3f, -2, -2}, {0.3f, 3, -2}, {0.3f, -2, 3}}}, {1, 0, 0}, 2.5f, 0, 0.0f},
      {"a wall beyond the limit", {{{1.5f, -2, -2}, {1.5f, 3, -2}, {1.5f, -2, 3}}}, {1, 0, 0}, 1.0f, 0, -1.0f},
      {"a wall the limit just reaches", {{{1.5f, -2, -2}, {1.5f, 3, -2}, {1.5f, -2, 3}}}, {1, 0, 0}, 1.1001f, 0,
       1.1f},
      {"a wall behind", {{{-1.5f, -2, -2}, {-1.5f, 3, -2}, {-1.5f, -2, 3}}}, {1, 0, 0}, 2.5f, 0, -1.0f},
      {"moving down a little on the way", {{{1.5f, -2, -2}, {1.5f, 3, -2}, {1.5f, -2, 3}}}, {1, -0.1f, 0}, 2.5f,
       0, 1.1f},
  };
  return cases;
}
// clang-format on

// Each triangle alone, swept with the closed form and with the distance steps: the same hit, the
// closed form on the exact contact where the steps stop within their tolerance short of it.
TEST(ShapeCast, ClosedFormCylinderSweepsMeetWhatTheStepsMeet) {
  const SharedShape body = *NativeShape::cylinder(kBodyHalfHeight, kBodyRadius);
  for (const TriangleCase& k : triangle_cases()) {
    SCOPED_TRACE(k.what);
    std::vector<glm::vec3> corners;
    for (const glm::vec3& corner : k.corners) corners.push_back(kTriangleCentre + corner);
    PhysicsScene s;
    add_static_mesh(s, "Triangle", corners, {{0, 1, 2}});
    const Isometry pose{kTriangleCentre, glm::angleAxis(k.yaw, glm::vec3(0, 1, 0))};
    const auto [closed, stepped] = cast_both_ways(s, *body, pose, k.velocity, k.max_toi);
    ASSERT_EQ(closed.has_value(), stepped.has_value());
    ASSERT_EQ(closed.has_value(), k.toi >= 0.0f || std::isnan(k.toi));
    if (!closed) continue;
    EXPECT_EQ(closed->status, stepped->status);
    const glm::vec3 n = closed->normal_on_collider;
    const f32 closing = std::max(-glm::dot(k.velocity, n), 0.05f);
    // The steps stop within their tolerance short of the contact, or past it by what their
    // distance query misses on long triangles.
    const f32 later = (stepped->toi - closed->toi) * closing;
    EXPECT_GE(later, -3e-4f);
    EXPECT_LE(later, 3e-3f);
    EXPECT_GT(glm::dot(n, stepped->normal_on_collider), std::cos(glm::radians(3.0f)));
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
    EXPECT_EQ(closed->normal_on_shape, -n);
    if (!std::isnan(k.toi)) {
      EXPECT_NEAR(closed->toi, k.toi, k.toi == 0.0f ? 0.0f : 2e-3f);
    }
    // Where the contact is on the straight side, exactly on it: at the radius from the axis, on
    // the triangle, the normal across the axis.
    const glm::vec3 centre = kTriangleCentre + k.velocity * closed->toi;
    const glm::vec3 p = closed->point_on_collider;
    const glm::vec3 face = glm::normalize(glm::cross(k.corners[1] - k.corners[0], k.corners[2] - k.corners[0]));
    EXPECT_NEAR(glm::dot(p - kTriangleCentre - k.corners[0], face), 0.0f, 2e-4f);
    if (closed->toi > 0.0f && k.velocity.y == 0.0f && std::abs(p.y - centre.y) <= kBodyStraight + 1e-5f) {
      EXPECT_NEAR(glm::length(glm::vec2(p.x - centre.x, p.z - centre.z)), kBodyRadius, 2e-4f);
      EXPECT_NEAR(n.y, 0.0f, 1e-6f);
      if (!std::isnan(k.toi)) {
        EXPECT_NEAR(closed->toi, k.toi, 1e-5f);
      }
    }
  }
}

// Capsules standing around the cylinder, beside it, under and over its rims, turned about their
// axis or leaning, some reaching into it: swept across them with the closed form and with the
// distance steps, the same hits, the closed form on the exact contact; at rest and starting
// inside, the same overlaps, depths and ways out.
TEST(ShapeCast, ClosedFormCylinderSweepsMeetCapsulesAsTheStepsDo) {
  const SharedShape body = *NativeShape::cylinder(0.825f, 0.4f);
  const glm::vec3 centre{0.0f, 0.975f, 0.0f};
  struct Standing {
    f32 bottom;  // of the capsule's axis, from the cylinder's centre
    f32 length;
    glm::quat turn;
  };
  const glm::quat upright(1.0f, 0.0f, 0.0f, 0.0f);
  const Standing standing[] = {
      {-0.6f, 1.2f, upright},                                                   // beside the whole side
      {-1.6f, 0.5f, upright},                                                   // its top end under the bottom rim
      {0.86f, 0.5f, upright},                                                   // its bottom end over the top rim
      {-2.5f, 1.0f, upright},                                                   // out of reach below
      {-0.2f, 0.0f, upright},                                                   // a ball
      {-0.6f, 1.2f, glm::angleAxis(0.7f, glm::vec3(0.0f, 1.0f, 0.0f))},        // turned about its axis
      {-0.6f, 1.2f, glm::angleAxis(0.3f, glm::normalize(glm::vec3(1.0f, 0.0f, 0.2f)))},  // leaning
  };
  u32 hits = 0, rim_hits = 0, inside = 0;
  for (const Standing& k : standing) {
    for (const glm::vec2 offset : {glm::vec2(1.5f, 0.2f), glm::vec2(-0.9f, 1.1f), glm::vec2(0.3f, -2.0f),
                                   glm::vec2(0.71f, 0.0f), glm::vec2(0.5f, 0.2f), glm::vec2(0.2f, 0.1f)}) {
      PhysicsScene s;
      s.graph.physics.gravity.replace_and_mark(glm::vec3(0.0f));
      const glm::vec3 foot = centre + glm::vec3(offset.x, k.bottom, offset.y);
      const Handle<Node> holder = RigidBodyBuilder(named_at("Holder", foot, k.turn))
                                      .with_body_type(RigidBodyType::KinematicPositionBased)
                                      .build(s.graph);
      s.collider(holder, ColliderShape::capsule(glm::vec3(0.0f), glm::vec3(0.0f, k.length, 0.0f), 0.3f));
      s.step();
      SCOPED_TRACE(::testing::Message() << "capsule from " << k.bottom << " long " << k.length << " at ("
                                        << offset.x << ", " << offset.y << ")");
      // Sixteen ways across, at rest, and stopping at a start inside it or sliding out of it.
      for (u32 i = 0; i < 18; ++i) {
        const f32 angle = 0.3927f * static_cast<f32>(i) + 0.1f;
        const glm::vec3 d = i == 16 ? glm::vec3(0.0f) : 2.0f * glm::vec3(std::cos(angle), 0.0f, std::sin(angle));
        const bool stop = i != 17;
        const glm::vec3 out = i == 17 ? glm::vec3(-offset.x, 0.0f, -offset.y) : d;
        const auto closed = s.graph.physics.cast_shape(s.graph, *body, at(centre), out, 1.5f, stop, {});
        const auto stepped = [&] {
          const ClosedFormOff stepped_only;
          return s.graph.physics.cast_shape(s.graph, *body, at(centre), out, 1.5f, stop, {});
        }();
        SCOPED_TRACE(i);
        ASSERT_EQ(closed.has_value(), stepped.has_value());
        if (!closed) continue;
        ++hits;
        EXPECT_EQ(closed->status, stepped->status);
        const glm::vec3 n = closed->normal_on_collider;
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
        EXPECT_GT(glm::dot(n, stepped->normal_on_collider), std::cos(glm::radians(3.0f)));
        const f32 closing = std::max(-glm::dot(out, n), 0.05f);
        const f32 later = (stepped->toi - closed->toi) * closing;
        EXPECT_GE(later, -3e-4f);
        EXPECT_LE(later, 1e-3f);
        // The points may lie anywhere along a line of contact: where they stand along the normal.
        EXPECT_NEAR(glm::dot(closed->point_on_collider - stepped->point_on_collider, n), 0.0f, 2e-3f);
        EXPECT_NEAR(glm::dot(closed->point_on_shape - stepped->point_on_shape, n), 0.0f, 2e-3f);
        rim_hits += std::abs(n.y) > 0.1f;
        inside += closed->status == CastStatus::PenetratingOrWithinTargetDist;
      }
    }
  }
  // The table reaches the side, the rims and starts inside.
  EXPECT_GT(hits, 40u);
  EXPECT_GT(rim_hits, 4u);
  EXPECT_GT(inside, 10u);
}

using Rng = std::mt19937;
f32 draw_in(Rng& rng, f32 low, f32 high) { return std::uniform_real_distribution<f32>(low, high)(rng); }

// Drawn triangles ahead of an upright cylinder moving along its axis, up and down: level floors
// and ceilings wholly under its end or crossing it at an edge, slopes, and triangles of any slant
// in a box around its path (steep ones, corners under the rounded rim, some reached from the start
// or behind it, some beyond the limit). Swept with the closed form and with the distance steps:
// the same hits, contact times apart by no more than the steps' tolerance, level ones exact.
TEST(ShapeCast, ClosedFormAxialCylinderSweepsMeetWhatTheStepsMeet) {
  struct Mover {
    const char* what;
    f32 half_height, radius;
  };
  const Mover movers[] = {{"a flat probe", 0.001f, 0.28f}, {"a tall body", 0.7125f, 0.4f}};
  // Each draws the corners of a triangle for a cylinder about the origin moving down, its whole
  // half-height `h` and radius `r`; `exact` is the contact's distance where it is known.
  struct Row {
    const char* what;
    std::array<glm::vec3, 3> (*draw)(Rng& rng, f32 h, f32 r, f32& exact);
  };
  const Row rows[] = {
      {"a level floor under the whole end",
       [](Rng& rng, f32 h, f32, f32& exact) {
         exact = draw_in(rng, 0.01f, 1.5f);
         const f32 y = -h - exact, a = draw_in(rng, 0.0f, 6.28f);
         return std::array<glm::vec3, 3>{glm::vec3{5 * std::cos(a), y, 5 * std::sin(a)},
                                         glm::vec3{5 * std::cos(a + 2.1f), y, 5 * std::sin(a + 2.1f)},
                                         glm::vec3{5 * std::cos(a + 4.2f), y, 5 * std::sin(a + 4.2f)}};
       }},
      {"a level floor whose edge crosses the end",
       [](Rng& rng, f32 h, f32 r, f32& exact) {
         const f32 y = -h - draw_in(rng, 0.01f, 1.5f), a = draw_in(rng, 0.0f, 6.28f);
         const f32 off = draw_in(rng, -r - 0.01f, r + 0.01f);
         const glm::vec3 across{std::cos(a), 0, std::sin(a)}, along{-std::sin(a), 0, std::cos(a)};
         // Short of the core's rim, the edge leaves part of the flat end over the floor.
         exact = off > 0.05f - r ? -h - y : kUnknown;
         return std::array<glm::vec3, 3>{glm::vec3{0, y, 0} + off * across - 4.0f * along,
                                         glm::vec3{0, y, 0} + off * across + 4.0f * along,
                                         glm::vec3{0, y, 0} + (off - 5.0f) * across};
       }},
      {"a slope under the end",
       [](Rng& rng, f32 h, f32, f32& exact) {
         exact = kUnknown;
         const f32 y = -h - draw_in(rng, 0.05f, 1.5f), tilt = draw_in(rng, 0.0f, 0.9f), a = draw_in(rng, 0.0f, 6.28f);
         const glm::vec3 up{std::sin(tilt) * std::cos(a), std::cos(tilt), std::sin(tilt) * std::sin(a)};
         const glm::vec3 u = glm::normalize(glm::cross(up, glm::vec3(0.3f, 0.1f, 0.9f))), v = glm::cross(up, u);
         const glm::vec3 at{0, y, 0};
         return std::array<glm::vec3, 3>{at + 4.0f * u, at - 2.0f * u + 3.5f * v, at - 2.0f * u - 3.5f * v};
       }},
      {"a triangle of any slant around the path",
       [](Rng& rng, f32 h, f32 r, f32& exact) {
         exact = kUnknown;
         std::array<glm::vec3, 3> corners;
         const glm::vec3 centre{draw_in(rng, -r - 0.3f, r + 0.3f), -h - draw_in(rng, -0.3f, 1.2f),
                                draw_in(rng, -r - 0.3f, r + 0.3f)};
         for (glm::vec3& c : corners)
           c = centre + glm::vec3{draw_in(rng, -0.6f, 0.6f), draw_in(rng, -0.4f, 0.4f), draw_in(rng, -0.6f, 0.6f)};
         return corners;
       }},
  };
  const glm::vec3 centre{1.0f, 2.0f, -3.0f};
  Rng rng(77);
  for (const Mover& mover : movers) {
    const SharedShape shape = *NativeShape::cylinder(mover.half_height, mover.radius);
    for (const Row& row : rows) {
      u32 hits = 0, differing = 0;
      for (int k = 0; k < 60; ++k) {
        SCOPED_TRACE(testing::Message() << mover.what << ", " << row.what << ", case " << k);
        f32 exact = kUnknown;
        std::array<glm::vec3, 3> corners = row.draw(rng, mover.half_height, mover.radius, exact);
        const bool up = k % 2 == 1;
        const f32 speed = k % 3 == 0 ? 3.0f : 1.0f;
        const f32 max_toi = draw_in(rng, 0.2f, 1.6f);
        std::vector<glm::vec3> placed;
        for (glm::vec3 c : corners) placed.push_back(centre + glm::vec3{c.x, up ? -c.y : c.y, c.z});
        PhysicsScene s;
        add_static_mesh(s, "Triangle", placed, {{0, 1, 2}});
        const glm::vec3 velocity{0.0f, up ? speed : -speed, 0.0f};
        const Isometry pose{centre, glm::quat(1, 0, 0, 0)};
        const auto [closed, stepped] = cast_both_ways(s, *shape, pose, velocity, max_toi);
        ASSERT_EQ(closed.has_value(), stepped.has_value());
        if (!closed) continue;
        ++hits;
        // The closed form may find the contact where the distance query gives up on the way.
        if (stepped->status != CastStatus::Failed) {
          EXPECT_EQ(closed->status, stepped->status);
        }
        if (closed->status != CastStatus::Converged) {
          EXPECT_EQ(closed->toi, stepped->toi);
          continue;
        }
        const glm::vec3 n = closed->normal_on_collider;
        EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
        // The steps stop within their tolerance short of the contact, the closed form within half
        // of it; or past it by what their distance query misses on long triangles and thin shapes.
        const f32 closing = std::max(-glm::dot(velocity, n), 0.05f);
        const f32 later = (stepped->toi - closed->toi) * closing;
        EXPECT_GE(later, -1.5e-4f);
        EXPECT_LE(later, 1.5e-3f);
        if (closed->toi == stepped->toi) continue;
        ++differing;
        EXPECT_LT(glm::dot(n, velocity), 0.0f);
        EXPECT_GT(glm::dot(n, stepped->normal_on_collider), std::cos(glm::radians(30.0f)));
        if (!std::isnan(exact) && exact / speed <= max_toi) {
          EXPECT_NEAR(closed->toi * speed, exact, 2e-6f * std::max(1.0f, exact));
          EXPECT_NEAR(n.y, up ? -1.0f : 1.0f, 1e-6f);
        }
      }
      // Most rows meet their triangle, and the closed form, not the steps, decides some of them.
      SCOPED_TRACE(testing::Message() << mover.what << ", " << row.what);
      EXPECT_GT(hits, 10u);
      EXPECT_GT(differing, 0u);
    }
  }
}

// Drawn triangles of any slant around the path of a body moving across its axis or on a slant,
// ramps rising under its rounded bottom among them: swept with the closed forms and with the
// distance steps, the same hits and contact times apart by no more than the steps' tolerance.
TEST(ShapeCast, ClosedFormCylinderSweepsMeetDrawnTrianglesAsTheStepsDo) {
  const SharedShape body = *NativeShape::cylinder(kBodyHalfHeight, kBodyRadius);
  const glm::vec3 velocities[] = {{1, 0, 0}, {0.6f, 0, -0.8f}, {0.7f, -0.5f, 0.2f}, {-0.3f, 0.8f, 0.5f}};
  const glm::vec3 centre{2.0f, 1.0f, 1.0f};
  Rng rng(12);
  u32 hits = 0, differing = 0;
  for (int k = 0; k < 400; ++k) {
    SCOPED_TRACE(testing::Message() << "case " << k);
    const glm::vec3 velocity = velocities[k % 4] * (k % 3 == 0 ? 3.0f : 1.0f);
    const glm::vec3 ahead = glm::normalize(velocity);
    std::vector<glm::vec3> corners;
    if (k % 2 == 0) {
      // A ramp ahead, its surface under the bottom rim.
      const f32 tilt = draw_in(rng, 0.1f, 0.8f), yaw = draw_in(rng, 0.0f, 6.28f);
      const glm::vec3 up{std::sin(tilt) * std::cos(yaw), std::cos(tilt), std::sin(tilt) * std::sin(yaw)};
      const glm::vec3 u = glm::normalize(glm::cross(up, glm::vec3(0.3f, 0.1f, 0.9f))), v = glm::cross(up, u);
      const glm::vec3 at = centre + ahead * draw_in(rng, 0.3f, 1.5f) +
                           glm::vec3(0, -kBodyHalfHeight + draw_in(rng, -0.1f, 0.2f), 0);
      corners = {at + 2.0f * u, at - 1.0f * u + 1.7f * v, at - 1.0f * u - 1.7f * v};
    } else {
      const glm::vec3 at = centre + ahead * draw_in(rng, 0.0f, 2.0f) +
                           glm::vec3{draw_in(rng, -0.6f, 0.6f), draw_in(rng, -1.0f, 1.0f), draw_in(rng, -0.6f, 0.6f)};
      for (int i = 0; i < 3; ++i)
        corners.push_back(at + glm::vec3{draw_in(rng, -0.7f, 0.7f), draw_in(rng, -0.7f, 0.7f),
                                         draw_in(rng, -0.7f, 0.7f)});
    }
    PhysicsScene s;
    add_static_mesh(s, "Triangle", corners, {{0, 1, 2}});
    const Isometry pose{centre, glm::angleAxis(0.3f * static_cast<f32>(k), glm::vec3(0, 1, 0))};
    const auto [closed, stepped] = cast_both_ways(s, *body, pose, velocity, 1.0f);
    ASSERT_EQ(closed.has_value(), stepped.has_value());
    if (!closed) continue;
    ++hits;
    if (stepped->status != CastStatus::Failed) {
      EXPECT_EQ(closed->status, stepped->status);
    }
    if (closed->toi == stepped->toi) continue;
    ++differing;
    const glm::vec3 n = closed->normal_on_collider;
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
    EXPECT_LT(glm::dot(n, velocity), 0.0f);
    const f32 closing = std::max(-glm::dot(velocity, n), 0.05f);
    const f32 later = (stepped->toi - closed->toi) * closing;
    EXPECT_GE(later, -1.5e-4f);
    EXPECT_LE(later, 1.5e-3f);
    EXPECT_GT(glm::dot(n, stepped->normal_on_collider), std::cos(glm::radians(30.0f)));
  }
  EXPECT_GT(hits, 100u);
  EXPECT_GT(differing, 20u);
}

// Boxes of two triangles a face, their near side and their top within the body's height, met
// face on or at a slant from drawn places: where the body's side meets the near face along a line
// across the shared edges, several triangles touch at the same moment (apart by rounding), and the
// sweep reports that moment exactly, as it does for a wall of one triangle.
TEST(ShapeCast, ClosedFormCylinderSweepsMeetABoxOfSeveralTrianglesOnItsExactContact) {
  const SharedShape body = *NativeShape::cylinder(kBodyHalfHeight, kBodyRadius);
  const glm::vec2 directions[] = {{1, 0}, {0.92388f, 0.38268f}, {0.70711f, -0.70711f}, {0.8f, 0.6f}};
  Rng rng(5);
  for (int k = 0; k < 160; ++k) {
    SCOPED_TRACE(testing::Message() << "case " << k);
    const glm::vec2 d = directions[k % 4];
    const glm::vec3 velocity = glm::vec3(d.x, 0.0f, d.y) * (k % 3 == 0 ? 2.5f : 1.0f);
    const glm::vec3 centre{draw_in(rng, -5.0f, 5.0f), draw_in(rng, 0.0f, 2.0f), draw_in(rng, -5.0f, 5.0f)};
    const f32 near = draw_in(rng, 0.6f, 2.0f), top = draw_in(rng, -0.7f, 0.7f);
    const f32 left = -draw_in(rng, 1.5f, 8.0f), right = draw_in(rng, 1.5f, 8.0f);
    std::vector<glm::vec3> corners;
    for (const glm::vec3 c : {glm::vec3(near, -2.0f, left), glm::vec3(near, top, left), glm::vec3(near, top, right),
                              glm::vec3(near, -2.0f, right), glm::vec3(near + 1.0f, top, left),
                              glm::vec3(near + 1.0f, top, right)})
      corners.push_back(centre + c);
    // The near face and the top, each split on one of its diagonals.
    std::vector<std::array<u32, 3>> triangles =
        k % 2 == 0 ? std::vector<std::array<u32, 3>>{{0, 1, 2}, {0, 2, 3}, {1, 4, 5}, {1, 5, 2}}
                   : std::vector<std::array<u32, 3>>{{0, 1, 3}, {1, 2, 3}, {1, 4, 2}, {4, 5, 2}};
    PhysicsScene s;
    add_static_mesh(s, "Box", corners, triangles);
    const Isometry pose{centre, glm::quat(1, 0, 0, 0)};
    const auto [closed, stepped] = cast_both_ways(s, *body, pose, velocity, 2.5f);
    ASSERT_TRUE(closed.has_value());
    ASSERT_TRUE(stepped.has_value());
    EXPECT_EQ(closed->status, CastStatus::Converged);
    EXPECT_EQ(stepped->status, CastStatus::Converged);
    EXPECT_NEAR(closed->toi, (near - kBodyRadius) / velocity.x, 2e-5f);
    EXPECT_NEAR(closed->normal_on_collider.x, -1.0f, 1e-5f);
    EXPECT_NEAR(closed->point_on_collider.x, centre.x + near, 1e-5f);
    // The steps stop within their tolerance short of it, or past it by what their distance query
    // misses on long triangles.
    const f32 later = (stepped->toi - closed->toi) * velocity.x;
    EXPECT_GE(later, -3e-4f);
    EXPECT_LE(later, 3e-3f);
  }
}

// Drawn groups of two to four triangles around the path of a body moving across its axis: walls
// of two triangles, corners and loose triangles in any order along the path, swept with the closed
// form and with the distance steps: the same hits, contact times apart by no more than the steps'
// tolerance, the point on one of the triangles.
TEST(ShapeCast, ClosedFormCylinderSweepsAmongSeveralTrianglesMeetWhatTheStepsMeet) {
  const SharedShape body = *NativeShape::cylinder(kBodyHalfHeight, kBodyRadius);
  const glm::vec3 velocities[] = {{1, 0, 0}, {0.6f, 0, -0.8f}, {-0.3f, 0, 0.95f}, {2.0f, 0, 1.0f}};
  const glm::vec3 centre{2.0f, 1.0f, 1.0f};
  Rng rng(77);
  u32 hits = 0;
  for (int k = 0; k < 300; ++k) {
    SCOPED_TRACE(testing::Message() << "case " << k);
    const glm::vec3 velocity = velocities[k % 4];
    const glm::vec3 ahead = glm::normalize(velocity);
    const glm::vec3 side = glm::cross(ahead, glm::vec3(0, 1, 0));
    std::vector<glm::vec3> corners;
    std::vector<std::array<u32, 3>> triangles;
    const auto quad = [&](glm::vec3 at, glm::vec3 along, f32 width) {
      const u32 first = static_cast<u32>(corners.size());
      const f32 low = draw_in(rng, -1.5f, -0.6f), high = draw_in(rng, -0.2f, 1.5f);
      corners.push_back(at - along * width + glm::vec3(0, low, 0));
      corners.push_back(at + along * width + glm::vec3(0, low, 0));
      corners.push_back(at + along * width + glm::vec3(0, high, 0));
      corners.push_back(at - along * width + glm::vec3(0, high, 0));
      if (k % 2 == 0) {
        triangles.push_back({first, first + 1, first + 2});
        triangles.push_back({first, first + 2, first + 3});
      } else {
        triangles.push_back({first + 1, first + 2, first + 3});
        triangles.push_back({first, first + 1, first + 3});
      }
    };
    const glm::vec3 wall_at = centre + ahead * draw_in(rng, 0.5f, 2.2f) + side * draw_in(rng, -0.5f, 0.5f);
    const f32 turn = draw_in(rng, -0.6f, 0.6f);
    const glm::vec3 along = std::cos(turn) * side + std::sin(turn) * ahead;
    switch (k % 3) {
      case 0:  // a wall of two triangles
        quad(wall_at, along, draw_in(rng, 0.3f, 2.0f));
        break;
      case 1: {  // a corner: two walls meeting ahead
        const f32 width = draw_in(rng, 0.4f, 1.2f);
        const glm::vec3 other = std::cos(turn + 1.3f) * side + std::sin(turn + 1.3f) * ahead;
        quad(wall_at + along * width, along, width);
        quad(wall_at + other * width, other, width);
        break;
      }
      default:  // loose triangles, some farther along the path than others
        for (int t = 0; t < 2 + k % 3; ++t) {
          const glm::vec3 at = centre + ahead * draw_in(rng, 0.3f, 2.5f) +
                               glm::vec3{draw_in(rng, -0.6f, 0.6f), draw_in(rng, -1.0f, 1.0f), draw_in(rng, -0.6f, 0.6f)};
          const u32 first = static_cast<u32>(corners.size());
          for (int i = 0; i < 3; ++i)
            corners.push_back(at + glm::vec3{draw_in(rng, -0.7f, 0.7f), draw_in(rng, -0.7f, 0.7f),
                                             draw_in(rng, -0.7f, 0.7f)});
          triangles.push_back({first, first + 1, first + 2});
        }
    }
    PhysicsScene s;
    add_static_mesh(s, "Triangles", corners, triangles);
    const Isometry pose{centre, glm::angleAxis(0.3f * static_cast<f32>(k), glm::vec3(0, 1, 0))};
    const auto [closed, stepped] = cast_both_ways(s, *body, pose, velocity, 1.5f);
    ASSERT_EQ(closed.has_value(), stepped.has_value());
    if (!closed) continue;
    ++hits;
    if (stepped->status != CastStatus::Failed) {
      EXPECT_EQ(closed->status, stepped->status);
    }
    const glm::vec3 n = closed->normal_on_collider;
    if (closed->toi > 0.0f) {
      EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
      EXPECT_LT(glm::dot(n, velocity), 0.0f);
    }
    const f32 closing = std::max(-glm::dot(velocity, n), 0.05f);
    const f32 later = (stepped->toi - closed->toi) * closing;
    EXPECT_GE(later, -1.5e-4f);
    EXPECT_LE(later, 1.5e-3f);
    f32 off = std::numeric_limits<f32>::infinity();
    for (const auto& t : triangles) {
      const glm::vec3 face = glm::normalize(glm::cross(corners[t[1]] - corners[t[0]], corners[t[2]] - corners[t[0]]));
      off = std::min(off, std::abs(glm::dot(closed->point_on_collider - corners[t[0]], face)));
    }
    EXPECT_LT(off, 2e-4f);
  }
  EXPECT_GT(hits, 150u);
}

// Shelves and step edges in the heights of the body's rounded rims, jutting out a little before a
// wall it meets or standing back behind it, drawn in any order with the wall: swept with the closed
// form and with the distance steps, the same hits and contact times apart by no more than the
// steps' tolerance, whether a rim meets its shelf before the wall or only after it.
TEST(ShapeCast, ClosedFormCylinderSweepsMeetRimShelvesBeforeAWallAsTheStepsDo) {
  const SharedShape body = *NativeShape::cylinder(kBodyHalfHeight, kBodyRadius);
  const glm::vec2 directions[] = {{1, 0}, {0.92388f, 0.38268f}, {0.70711f, -0.70711f}, {-0.6f, 0.8f}};
  Rng rng(21);
  u32 shelf_first = 0, wall_first = 0;
  for (int k = 0; k < 300; ++k) {
    SCOPED_TRACE(testing::Message() << "case " << k);
    const glm::vec2 d = directions[k % 4];
    const glm::vec3 ahead{d.x, 0.0f, d.y};
    const glm::vec3 side = glm::cross(ahead, glm::vec3(0, 1, 0));
    const glm::vec3 velocity = ahead * (k % 3 == 0 ? 2.0f : 1.0f);
    const glm::vec3 centre{draw_in(rng, -3.0f, 3.0f), draw_in(rng, 0.5f, 1.5f), draw_in(rng, -3.0f, 3.0f)};
    const f32 wall = draw_in(rng, 0.8f, 1.8f);
    std::vector<glm::vec3> corners;
    std::vector<std::array<u32, 3>> triangles;
    const auto add_wall = [&] {
      const u32 first = static_cast<u32>(corners.size());
      for (const glm::vec2 p : {glm::vec2(-3, -2), glm::vec2(3, -2), glm::vec2(3, 2), glm::vec2(-3, 2)})
        corners.push_back(centre + ahead * wall + side * p.x + glm::vec3(0, p.y, 0));
      triangles.push_back({first, first + 1, first + 2});
      triangles.push_back({first, first + 2, first + 3});
    };
    const auto add_shelf = [&] {
      // Its edge toward the body just before or behind the wall, at a height in a rim's band,
      // level or tilted a little.
      const f32 height = (k % 2 == 0 ? 1.0f : -1.0f) * draw_in(rng, kBodyStraight - 0.005f, kBodyHalfHeight + 0.003f);
      const f32 edge = wall - draw_in(rng, -0.02f, 0.05f), across = draw_in(rng, -0.6f, 0.6f);
      const f32 tilt = draw_in(rng, -0.02f, 0.02f), width = draw_in(rng, 0.1f, 0.6f);
      const u32 first = static_cast<u32>(corners.size());
      corners.push_back(centre + ahead * edge + side * (across - width) + glm::vec3(0, height, 0));
      corners.push_back(centre + ahead * edge + side * (across + width) + glm::vec3(0, height + tilt, 0));
      corners.push_back(centre + ahead * (wall + 0.5f) + side * across + glm::vec3(0, height - tilt, 0));
      triangles.push_back({first, first + 1, first + 2});
    };
    const int shelves = 1 + k % 2;
    if (k % 4 < 2) add_wall();
    for (int i = 0; i < shelves; ++i) add_shelf();
    if (k % 4 >= 2) add_wall();
    PhysicsScene s;
    add_static_mesh(s, "Shelves", corners, triangles);
    const Isometry pose{centre, glm::quat(1, 0, 0, 0)};
    const f32 speed = glm::length(velocity);
    const auto [closed, stepped] = cast_both_ways(s, *body, pose, velocity, 2.5f / speed);
    ASSERT_TRUE(closed.has_value());
    ASSERT_TRUE(stepped.has_value());
    const glm::vec3 n = closed->normal_on_collider;
    const f32 closing = std::max(-glm::dot(velocity, n), 0.05f);
    const f32 later = (stepped->toi - closed->toi) * closing;
    EXPECT_GE(later, -1.5e-4f);
    EXPECT_LE(later, 1.5e-3f);
    const bool at_wall = std::abs(closed->toi * speed - (wall - kBodyRadius)) < 1e-4f;
    (at_wall ? wall_first : shelf_first) += 1;
  }
  // Both ways round are drawn.
  EXPECT_GT(shelf_first, 20u);
  EXPECT_GT(wall_first, 20u);
}

// Upright cylinders of a player's body, a crouched one and the wide column of the collision pass,
// at rest or moving any way, among drawn triangles some of which reach into them: a start inside
// reported without its depth is the steps' own answer to the bit, and at rest every answer is.
TEST(ShapeCast, ClosedFormCylinderStartsInsideAreWhatTheStepsReport) {
  const std::pair<f32, f32> cylinders[] = {{0.7125f, 0.4f}, {0.35f, 0.4f}, {0.76f, 2.35f}};
  const glm::vec3 velocities[] = {{0, 0, 0}, {1, 0, 0.5f}, {0, -1, 0}, {0, 2, 0}, {0.3f, -1, 0.2f}};
  const glm::vec3 centre{-2.0f, 1.5f, 4.0f};
  ShapeCastFilter unmeasured;
  unmeasured.penetration_depth = false;
  Rng rng(5);
  u32 inside = 0, outside = 0;
  for (int k = 0; k < 300; ++k) {
    SCOPED_TRACE(testing::Message() << "case " << k);
    const auto [half_height, radius] = cylinders[k % 3];
    const glm::vec3 velocity = velocities[(k / 3) % 5];
    const glm::vec3 at{draw_in(rng, -radius - 0.5f, radius + 0.5f), draw_in(rng, -half_height - 0.5f, half_height + 0.5f),
                       draw_in(rng, -radius - 0.5f, radius + 0.5f)};
    std::vector<glm::vec3> corners;
    for (int i = 0; i < 3; ++i)
      corners.push_back(centre + at +
                        glm::vec3{draw_in(rng, -0.8f, 0.8f), draw_in(rng, -0.8f, 0.8f), draw_in(rng, -0.8f, 0.8f)});
    PhysicsScene s;
    add_static_mesh(s, "Triangle", corners, {{0, 1, 2}});
    const SharedShape shape = *NativeShape::cylinder(half_height, radius);
    const Isometry pose{centre, glm::angleAxis(0.4f * static_cast<f32>(k), glm::vec3(0, 1, 0))};
    const auto [closed, stepped] = cast_both_ways(s, *shape, pose, velocity, 1.0f, unmeasured);
    const bool at_start = stepped && stepped->status == CastStatus::PenetratingOrWithinTargetDist;
    inside += at_start && stepped->normal_on_collider == glm::vec3(0.0f);
    outside += !at_start;
    if (!at_start && velocity != glm::vec3(0.0f)) continue;
    ASSERT_EQ(closed.has_value(), stepped.has_value());
    if (!closed) continue;
    EXPECT_EQ(closed->collider, stepped->collider);
    EXPECT_EQ(closed->status, stepped->status);
    EXPECT_EQ(closed->toi, stepped->toi);
    EXPECT_EQ(closed->point_on_shape, stepped->point_on_shape);
    EXPECT_EQ(closed->point_on_collider, stepped->point_on_collider);
    EXPECT_EQ(closed->normal_on_shape, stepped->normal_on_shape);
    EXPECT_EQ(closed->normal_on_collider, stepped->normal_on_collider);
  }
  EXPECT_GT(inside, 50u);
  EXPECT_GT(outside, 50u);
}

// Casts through a prepared region find, to the bit, what the same casts find on their own: each
// moving shape in every direction from points around the course (two players' capsules standing in
// it), at rest, stopping at a start inside or sliding out, with the depth measured or not; casts
// that leave the region are cast on their own.
TEST_P(CastOnCourse, CastsThroughARegionFindWhatTheirOwnFind) {
  Course c(GetParam());
  for (const glm::vec3 at : {glm::vec3(3.4f, 0.0f, 0.3f), glm::vec3(3.2f, 0.0f, 7.0f)}) {
    const Handle<Node> other = c.s.body("Other", at, RigidBodyType::KinematicPositionBased);
    c.s.collider(other, ColliderShape::capsule(glm::vec3(0.0f), glm::vec3(0.0f, 1.3f, 0.0f), 0.3f));
  }
  c.s.step();
  const std::map<Mover, SharedShape> shapes = {
      {Mover::Cylinder, shape_of(Mover::Cylinder)}, {Mover::Ball, shape_of(Mover::Ball)}, {Mover::Capsule, shape_of(Mover::Capsule)}};
  ShapeCastRegion region;
  u32 hits = 0, own = 0;
  for (const glm::vec3 centre : {glm::vec3(3.0f, 0.96f, 0.0f), glm::vec3(3.5f, 0.96f, 8.0f), glm::vec3(2.0f, 0.96f, -9.5f),
                                 glm::vec3(5.0f, 1.5f, -14.0f), glm::vec3(-8.0f, 3.0f, 0.0f)}) {
    for (const bool depth : {true, false}) {
      ShapeCastFilter filter;
      filter.exclude = c.player_body;
      filter.penetration_depth = depth;
      const glm::vec3 reach(2.5f, 1.6f, 2.5f);
      c.s.graph.physics.prepare_shape_casts(c.s.graph, centre - reach, centre + reach, filter, region);
      for (const auto& [mover, shape] : shapes) {
        for (u32 i = 0; i < 19; ++i) {
          const f32 angle = 0.3927f * static_cast<f32>(i);
          glm::vec3 v = i == 16 ? glm::vec3(0.0f) : glm::vec3(std::cos(angle), i % 3 == 0 ? -0.3f : 0.0f, std::sin(angle));
          // A long cast leaves the region.
          const f32 max_toi = i == 17 ? 6.0f : 1.0f;
          if (i == 18) v = glm::vec3(0.0f, -1.0f, 0.0f);
          for (const bool stop : {true, false}) {
            const Isometry pose = at(centre - 0.3f * v);
            const auto through = c.s.graph.physics.cast_shape(region, *shape, pose, v, max_toi, stop);
            const auto alone = c.s.graph.physics.cast_shape(c.s.graph, *shape, pose, v, max_toi, stop, filter);
            ASSERT_EQ(through, alone) << "from (" << centre.x << ", " << centre.y << ", " << centre.z << ") case "
                                      << i << (stop ? " stopping" : " sliding") << (depth ? "" : " unmeasured");
            hits += alone.has_value();
            own += alone && c.name_of(alone->collider) == "Collider";
          }
        }
      }
    }
  }
  // The table meets the course and the capsules.
  EXPECT_GT(hits, 100u);
  EXPECT_GT(own, 10u);

  // A short ray inside the region that hits something it passes holds a candidate in its box:
  // where the region holds none, the ray meets nothing.
  ShapeCastFilter filter;
  filter.exclude = c.player_body;
  const glm::vec3 centre(3.0f, 1.0f, 0.0f), reach(2.5f, 1.6f, 2.5f);
  c.s.graph.physics.prepare_shape_casts(c.s.graph, centre - reach, centre + reach, filter, region);
  std::mt19937 random(7);
  std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
  std::vector<Intersection> found;
  u32 met = 0, clear = 0;
  for (int i = 0; i < 3000; ++i) {
    const glm::vec3 from = centre + glm::vec3(2.0f * unit(random), 1.2f * unit(random), 2.0f * unit(random));
    const glm::vec3 d = glm::normalize(glm::vec3(unit(random), 0.3f * unit(random), unit(random)));
    const glm::vec3 to = from + 0.5f * d;
    RayCastOptions ray;
    ray.ray_origin = from;
    ray.ray_direction = d;
    ray.max_len = 0.5f;
    c.s.graph.physics.cast_ray(ray, found);
    const bool hit = std::ranges::any_of(found, [&](const Intersection& h) {
      return h.collider != c.colliders.at("PlayerCollider");
    });
    const bool meets = region.meets(glm::min(from, to) - glm::vec3(1e-3f), glm::max(from, to) + glm::vec3(1e-3f));
    if (hit) {
      ASSERT_TRUE(meets) << "a ray from (" << from.x << ", " << from.y << ", " << from.z << ")";
    }
    met += hit;
    clear += !meets;
  }
  EXPECT_GT(met, 100u);
  EXPECT_GT(clear, 100u);
  // Beyond the region it cannot tell.
  EXPECT_TRUE(region.meets(glm::vec3(20.0f), glm::vec3(21.0f)));
}

// A region's overlap test at the wall's faces, the map's meshes lying in the world's frame: a box
// that touches a face's triangles meets them, one a millimetre off or wholly inside the wall (where
// no triangle is) meets none. The touching bounds add and halve without rounding, so the test
// holds to the bit.
TEST(ShapeCast, RegionOverlapTestIsExactAtAMeshsFaces) {
  Course c(Build::Trimeshes);
  ShapeCastFilter filter;
  filter.exclude = c.player_body;
  ShapeCastRegion region;
  const glm::vec3 centre(3.0f, 1.5f, 0.0f), reach(2.5f, 1.6f, 2.5f);
  c.s.graph.physics.prepare_shape_casts(c.s.graph, centre - reach, centre + reach, filter, region);
  struct Case {
    const char* name;
    glm::vec3 low, high;
    bool meets;
  };
  const Case cases[] = {
      {"touching the near face", {3.5f, 1.0f, -1.0f}, {4.0f, 2.0f, 1.0f}, true},
      {"a millimetre short of it", {3.5f, 1.0f, -1.0f}, {3.999f, 2.0f, 1.0f}, false},
      {"resting on the top", {4.25f, 3.0f, -1.0f}, {4.75f, 3.0625f, 1.0f}, true},
      {"a millimetre above it", {4.25f, 3.001f, -1.0f}, {4.75f, 3.0625f, 1.0f}, false},
      {"inside, clear of every face", {4.25f, 1.0f, -1.0f}, {4.75f, 2.0f, 1.0f}, false},
      {"across the far face", {4.75f, 1.0f, -1.0f}, {5.25f, 2.0f, 1.0f}, true},
  };
  for (const Case& k : cases) EXPECT_EQ(region.meets(k.low, k.high), k.meets) << k.name;
}

// The same result to the bit, zeros' signs included.
bool same_bits(const std::optional<ShapeCastResult>& a, const std::optional<ShapeCastResult>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  const auto bits = [](const ShapeCastResult& r) {
    std::array<u32, 13> out{std::bit_cast<u32>(r.toi)};
    const glm::vec3 parts[] = {r.point_on_shape, r.point_on_collider, r.normal_on_shape,
                               r.normal_on_collider};
    for (usize i = 0; i < 4; ++i)
      for (glm::length_t j = 0; j < 3; ++j)
        out[1 + 3 * i + static_cast<usize>(j)] = std::bit_cast<u32>(parts[i][j]);
    return out;
  };
  return a->collider == b->collider && a->status == b->status && bits(*a) == bits(*b);
}

// Upright cylinders swept across and along their axes among the course's meshes, through a region
// and on their own, folded bit by bit into one number: the closed form's sums may be reordered for
// speed only where every result keeps every bit (the number is what the sums gave when they were
// first written down). The table starts clear, near, touching and inside the walls, step and ramp.
TEST(ShapeCast, ClosedFormCylinderSweepsKeepEveryBit) {
  Course c(Build::Trimeshes);
  const SharedShape shapes[] = {shape_of(Mover::Cylinder), *NativeShape::cylinder(0.6f, 0.4f),
                                *NativeShape::cylinder(0.001f, 0.28f)};
  std::mt19937 random(2603);
  std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
  u32 fold = 2166136261u, hits = 0, starts_inside = 0;
  const auto take = [&](const void* data, usize size) {
    for (usize i = 0; i < size; ++i) fold = (fold ^ static_cast<const u8*>(data)[i]) * 16777619u;
  };
  const auto take_result = [&](const std::optional<ShapeCastResult>& r) {
    const u8 has = r.has_value();
    take(&has, 1);
    if (!r) return;
    ++hits;
    starts_inside += r->status == CastStatus::PenetratingOrWithinTargetDist;
    const std::string name = c.name_of(r->collider);
    take(name.data(), name.size());
    take(&r->toi, sizeof r->toi);
    take(&r->point_on_shape, sizeof r->point_on_shape);
    take(&r->point_on_collider, sizeof r->point_on_collider);
    take(&r->normal_on_shape, sizeof r->normal_on_shape);
    take(&r->normal_on_collider, sizeof r->normal_on_collider);
    take(&r->status, sizeof r->status);
  };
  ShapeCastRegion region;
  const glm::vec3 centres[] = {{3.3f, 1.0f, 0.5f},   {3.5f, 0.5f, 8.0f},   {3.2f, 1.1f, -8.0f},
                               {5.5f, 1.5f, -14.0f}, {3.4f, 1.2f, 12.5f},  {4.6f, 3.4f, 0.0f}};
  for (const glm::vec3 centre : centres) {
    ShapeCastFilter filter;
    filter.exclude = c.player_body;
    filter.penetration_depth = centre.x < 3.4f;
    const glm::vec3 reach(2.6f, 2.2f, 2.6f);
    c.s.graph.physics.prepare_shape_casts(c.s.graph, centre - reach, centre + reach, filter, region);
    for (int i = 0; i < 300; ++i) {
      const SharedShape& shape = shapes[static_cast<usize>(i) % 3];
      const glm::vec3 from = centre + glm::vec3(1.2f * unit(random), 0.5f * unit(random), 1.2f * unit(random));
      glm::vec3 d;
      if (i % 3 == 2) {
        d = glm::vec3(0.0f, unit(random) < 0.0f ? -1.0f : 1.0f, 0.0f);
      } else {
        const f32 angle = i % 2 == 0 ? 0.3927f * static_cast<f32>(i % 16) : 3.2f * unit(random);
        d = glm::vec3(std::cos(angle), 0.0f, std::sin(angle));
      }
      const f32 max_toi = i % 5 == 0 ? 0.4f : 2.5f;
      const bool stop = i % 7 != 3;
      const auto through = c.s.graph.physics.cast_shape(region, *shape, at(from), d, max_toi, stop);
      const auto alone = c.s.graph.physics.cast_shape(c.s.graph, *shape, at(from), d, max_toi, stop, filter);
      ASSERT_TRUE(same_bits(through, alone)) << "sweep " << i << " near (" << centre.x << ", " << centre.z << ")";
      take_result(through);
    }
  }
  EXPECT_GT(hits, 400u);
  EXPECT_GT(starts_inside, 40u);
  EXPECT_EQ(fold, 1621549981u) << "the results' bits moved";
}

// Upright cylinders swept across their axes, with the part of each triangle in reach held to the
// disc's strip before it is measured and without: the same results to the bit, through a region and
// on their own. Thin, wide and flat cylinders, short and long sweeps, starts grazing the walls'
// faces, edges and corners and others far from the course (where the corners' distances make the
// most rounding) at heights that cut the triangles anywhere.
TEST(ShapeCast, ReachStripTestKeepsEveryBit) {
  Course c(Build::Trimeshes);
  const SharedShape shapes[] = {shape_of(Mover::Cylinder), *NativeShape::cylinder(0.6f, 0.4f),
                                *NativeShape::cylinder(0.001f, 0.28f), *NativeShape::cylinder(0.3f, 0.06f),
                                *NativeShape::cylinder(1.5f, 1.2f)};
  struct StripTest {
    explicit StripTest(bool on) { physics::set_reach_strip_test(on); }
    ~StripTest() { physics::set_reach_strip_test(true); }
    StripTest(const StripTest&) = delete;
    StripTest& operator=(const StripTest&) = delete;
  };
  std::mt19937 random(5150);
  std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
  ShapeCastRegion region;
  u32 hits = 0, misses = 0;
  const glm::vec3 centres[] = {{3.3f, 1.0f, 0.5f},  {3.5f, 0.5f, 8.0f},   {3.2f, 1.1f, -8.0f}, {5.5f, 1.5f, -14.0f},
                               {3.4f, 1.2f, 12.5f}, {4.6f, 3.4f, 0.0f},   {1.0f, 0.3f, -9.0f}, {-60.0f, 1.0f, 40.0f},
                               {90.0f, 2.0f, -75.0f}};
  for (const glm::vec3 centre : centres) {
    const bool far = std::fabs(centre.x) > 50.0f;
    ShapeCastFilter filter;
    filter.exclude = c.player_body;
    filter.penetration_depth = centre.z > 0.0f;
    const glm::vec3 reach(3.0f, 2.6f, 3.0f);
    c.s.graph.physics.prepare_shape_casts(c.s.graph, centre - reach, centre + reach, filter, region);
    for (int i = 0; i < 400; ++i) {
      const SharedShape& shape = shapes[static_cast<usize>(i) % std::size(shapes)];
      const glm::vec3 from = centre + glm::vec3(1.4f * unit(random), 0.8f * unit(random), 1.4f * unit(random));
      const f32 angle = i % 2 == 0 ? 0.3927f * static_cast<f32>(i % 16) : 3.2f * unit(random);
      const f32 speed = i % 9 == 0 ? 0.05f : i % 9 == 1 ? 7.0f : 1.0f;
      const glm::vec3 v = speed * glm::vec3(std::cos(angle), 0.0f, std::sin(angle));
      // Far from the course, the sweeps run far enough to reach it.
      const f32 max_toi = far ? 140.0f : i % 5 == 0 ? 0.4f : 2.5f / speed;
      const bool stop = i % 7 != 3;
      std::optional<ShapeCastResult> through[2], alone[2];
      for (const bool on : {true, false}) {
        const StripTest test(on);
        through[on] = c.s.graph.physics.cast_shape(region, *shape, at(from), v, max_toi, stop);
        alone[on] = c.s.graph.physics.cast_shape(c.s.graph, *shape, at(from), v, max_toi, stop, filter);
      }
      ASSERT_TRUE(same_bits(through[true], through[false])) << "sweep " << i << " near (" << centre.x << ", " << centre.z << ")";
      ASSERT_TRUE(same_bits(alone[true], alone[false])) << "sweep " << i << " near (" << centre.x << ", " << centre.z << ")";
      hits += alone[false].has_value();
      misses += !alone[false].has_value();
    }
  }
  EXPECT_GT(hits, 800u);
  EXPECT_GT(misses, 400u);
}

// The map's wall moved within its fixed body between two preparations, then its body moved: each
// region casts against the wall where it then stands, to the bit what a cast of its own finds.
TEST(ShapeCast, RegionsFollowAFixedMeshAsItAndItsBodyMove) {
  Course c(Build::Trimeshes);
  const SharedShape body = shape_of(Mover::Cylinder);
  ShapeCastFilter filter;
  filter.exclude = c.player_body;
  ShapeCastRegion region;
  const glm::vec3 centre(2.0f, 1.0f, 0.0f), reach(3.0f, 1.6f, 3.0f);
  const auto toward_wall = [&] {
    c.s.graph.physics.prepare_shape_casts(c.s.graph, centre - reach, centre + reach, filter, region);
    const auto through = c.s.graph.physics.cast_shape(region, *body, at(centre), {1, 0, 0}, 2.5f, true);
    const auto alone = c.s.graph.physics.cast_shape(c.s.graph, *body, at(centre), {1, 0, 0}, 2.5f, true, filter);
    EXPECT_TRUE(same_bits(through, alone));
    return through;
  };
  const auto first = toward_wall();
  ASSERT_TRUE(first);
  EXPECT_EQ(c.name_of(first->collider), "Wall");
  EXPECT_NEAR(first->toi, 4.0f - centre.x - kPlayerRadius, 1e-3f);
  c.s.graph[c.colliders.at("Wall")].base_mut().local_transform_mut().set_position({-0.5f, 0.0f, 0.0f});
  c.s.step();
  const auto nearer = toward_wall();
  ASSERT_TRUE(nearer);
  EXPECT_NEAR(nearer->toi, first->toi - 0.5f, 1e-3f);
  c.s.graph[c.map_body].base_mut().local_transform_mut().set_position({0.25f, 0.0f, 0.0f});
  c.s.step();
  const auto farther = toward_wall();
  ASSERT_TRUE(farther);
  EXPECT_NEAR(farther->toi, first->toi - 0.25f, 1e-3f);
}

// A body of one collider is searched without walking its children's tree: casts at a standing
// capsule find, to the bit, what they find when the same body also holds a far ball (and so a
// tree to walk), on their own and through a region, from around the capsule's bounds.
TEST(ShapeCast, OneColliderBodiesMeetCastsAsBodiesOfMany) {
  PhysicsScene alone, among;
  const glm::vec3 place(1.5f, 0.0f, -2.0f);
  Handle<Node> capsules[2];
  for (PhysicsScene* s : {&alone, &among}) {
    const Handle<Node> body = s->body("Holder", place, RigidBodyType::KinematicPositionBased);
    capsules[s == &among] =
        s->collider(body, ColliderShape::capsule(glm::vec3(0.0f), glm::vec3(0.0f, 1.3f, 0.0f), 0.3f));
    if (s == &among) s->collider(body, ColliderShape::ball(0.5f), glm::vec3(40.0f, 0.0f, 0.0f), "Far");
    s->step();
  }
  const SharedShape shapes[] = {shape_of(Mover::Cylinder), shape_of(Mover::Ball), shape_of(Mover::Capsule)};
  std::mt19937 random(90210);
  std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
  ShapeCastRegion regions[2];
  u32 hits = 0, misses = 0;
  for (int i = 0; i < 600; ++i) {
    const glm::vec3 from = place + glm::vec3(1.6f * unit(random), 0.65f + 1.4f * unit(random), 1.6f * unit(random));
    // Every other cast aims at the capsule, roughly.
    const glm::vec3 aim = i % 2 == 0 ? place + glm::vec3(0.0f, 0.65f, 0.0f) - from : glm::vec3(0.0f);
    const glm::vec3 d = glm::normalize(aim + glm::vec3(unit(random), 0.4f * unit(random), unit(random)));
    const f32 max_toi = i % 9 == 0 ? 0.0f : 0.8f;
    const bool stop = i % 3 != 0;
    const SharedShape& shape = shapes[static_cast<usize>(i) % 3];
    std::optional<ShapeCastResult> found[2][2];
    for (const int k : {0, 1}) {
      PhysicsScene& s = k == 0 ? alone : among;
      const glm::vec3 reach(1.2f);
      s.graph.physics.prepare_shape_casts(s.graph, from - reach, from + reach, ShapeCastFilter{}, regions[k]);
      found[k][0] = s.graph.physics.cast_shape(s.graph, *shape, at(from), d, max_toi, stop, ShapeCastFilter{});
      found[k][1] = s.graph.physics.cast_shape(regions[k], *shape, at(from), d, max_toi, stop);
    }
    for (const int way : {0, 1}) {
      std::optional<ShapeCastResult> other = found[1][way];
      if (other) {
        ASSERT_EQ(other->collider, capsules[1]) << "case " << i;
        other->collider = capsules[0];
      }
      ASSERT_TRUE(same_bits(found[0][way], other)) << "case " << i << (way == 0 ? " on its own" : " through a region");
    }
    hits += found[0][0].has_value();
    misses += !found[0][0].has_value();
  }
  EXPECT_GT(hits, 100u);
  EXPECT_GT(misses, 100u);
}

// A region prepared again and again a few centimetres on, as a walking player's is each tick,
// there and back across the course (the meshes' triangles then come from a gathering made for
// an earlier, overlapping region): its casts still find, to the bit, what their own find, and
// its overlap test still holds everything a short ray meets.
TEST_P(CastOnCourse, RegionsMovedInSmallStepsFindWhatTheirOwnFind) {
  Course c(GetParam());
  const SharedShape body = shape_of(Mover::Cylinder);
  ShapeCastFilter filter;
  filter.exclude = c.player_body;
  filter.penetration_depth = false;
  ShapeCastRegion region;
  std::mt19937 random(11);
  std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
  std::vector<Intersection> found;
  u32 hits = 0, met = 0;
  const glm::vec3 reach(2.5f, 1.6f, 2.5f);
  for (int step = 0; step < 240; ++step) {
    // Out along a line through walls, steps and the corner, then back along it.
    const f32 along = static_cast<f32>(step < 120 ? step : 240 - step) * 0.11f;
    const glm::vec3 centre(1.0f + 0.3f * along, 0.96f, -9.0f + along + 0.02f * static_cast<f32>(step % 7));
    c.s.graph.physics.prepare_shape_casts(c.s.graph, centre - reach, centre + reach, filter, region);
    for (u32 i = 0; i < 16; ++i) {
      const f32 angle = 0.3927f * static_cast<f32>(i);
      const glm::vec3 v(std::cos(angle), 0.0f, std::sin(angle));
      const Isometry pose = at(centre - 0.6f * v);
      const auto through = c.s.graph.physics.cast_shape(region, *body, pose, v, 2.5f, true);
      const auto alone = c.s.graph.physics.cast_shape(c.s.graph, *body, pose, v, 2.5f, true, filter);
      ASSERT_TRUE(same_bits(through, alone)) << "step " << step << " direction " << i;
      hits += alone.has_value();
    }
    for (int i = 0; i < 20; ++i) {
      const glm::vec3 from = centre + glm::vec3(2.0f * unit(random), 1.2f * unit(random), 2.0f * unit(random));
      const glm::vec3 d = glm::normalize(glm::vec3(unit(random), 0.3f * unit(random), unit(random)));
      const glm::vec3 to = from + 0.5f * d;
      RayCastOptions ray;
      ray.ray_origin = from;
      ray.ray_direction = d;
      ray.max_len = 0.5f;
      c.s.graph.physics.cast_ray(ray, found);
      if (std::ranges::none_of(found, [&](const Intersection& h) { return h.collider != c.colliders.at("PlayerCollider"); }))
        continue;
      ++met;
      ASSERT_TRUE(region.meets(glm::min(from, to) - glm::vec3(1e-3f), glm::max(from, to) + glm::vec3(1e-3f)))
          << "step " << step << ", a ray from (" << from.x << ", " << from.y << ", " << from.z << ")";
    }
  }
  EXPECT_GT(hits, 1000u);
  EXPECT_GT(met, 300u);
}

// An upright cylinder cast without a turn is placed without the general sums: it finds what the
// same cylinder finds when its pose is the negated identity (the same turn, placed the general
// way), on its own and through a region, moving every way, from translations with zeros of either
// sign, among the course and two standing capsules.
TEST_P(CastOnCourse, UnturnedCylinderCastsFindWhatTheGeneralPlacingFinds) {
  Course c(GetParam());
  for (const glm::vec3 at : {glm::vec3(3.4f, 0.0f, 0.3f), glm::vec3(-0.0f, 0.0f, 7.0f)}) {
    const Handle<Node> other = c.s.body("Other", at, RigidBodyType::KinematicPositionBased);
    c.s.collider(other, ColliderShape::capsule(glm::vec3(0.0f), glm::vec3(0.0f, 1.3f, 0.0f), 0.3f));
  }
  c.s.step();
  const SharedShape shapes[] = {shape_of(kCylinder), *NativeShape::cylinder(0.001f, 0.28f),
                                *NativeShape::cylinder(1.2f, 2.6f)};
  const glm::quat unturned(1.0f, 0.0f, 0.0f, 0.0f), negated(-1.0f, 0.0f, 0.0f, 0.0f);
  std::vector<glm::vec3> velocities = {
      glm::vec3(0.0f), {0, -1, 0}, {0, 1.5f, 0}, {1, -0.5f, 0.3f}, {-0.0f, -1, 0}};
  for (int i = 0; i < 8; ++i) {
    const f32 angle = 0.7854f * static_cast<f32>(i);
    velocities.push_back({std::cos(angle), 0.0f, std::sin(angle)});
  }
  ShapeCastFilter filter;
  filter.exclude = c.player_body;
  ShapeCastRegion region;
  u32 hits = 0, k = 0;
  for (const f32 x : {-0.0f, 0.0f, 1.0f, 3.0f, 3.5f})
    for (const f32 z : {-0.0f, 0.0f, -7.5f, 0.3f, 7.0f, 12.5f})
      for (const f32 y : {0.4f, 0.96f, 2.5f}) {
        const glm::vec3 centre(x, y, z), reach(2.5f, 2.0f, 2.5f);
        filter.penetration_depth = ++k % 2 == 0;
        c.s.graph.physics.prepare_shape_casts(c.s.graph, centre - reach, centre + reach, filter, region);
        for (const SharedShape& shape : shapes)
          for (const glm::vec3& v : velocities)
            for (const bool stop : {true, false}) {
              const f32 max_toi = v == glm::vec3(0.0f) ? 0.0f : 1.0f;
              const Isometry plain{centre, unturned}, general{centre, negated};
              const auto quick =
                  c.s.graph.physics.cast_shape(c.s.graph, *shape, plain, v, max_toi, stop, filter);
              const auto reference =
                  c.s.graph.physics.cast_shape(c.s.graph, *shape, general, v, max_toi, stop, filter);
              ASSERT_TRUE(same_bits(quick, reference))
                  << "from (" << x << ", " << y << ", " << z << ") along (" << v.x << ", " << v.y << ", "
                  << v.z << ")";
              ASSERT_TRUE(same_bits(c.s.graph.physics.cast_shape(region, *shape, plain, v, max_toi, stop),
                                    c.s.graph.physics.cast_shape(region, *shape, general, v, max_toi, stop)))
                  << "through the region, from (" << x << ", " << y << ", " << z << ") along (" << v.x << ", "
                  << v.y << ", " << v.z << ")";
              hits += reference.has_value();
            }
      }
  EXPECT_GT(hits, 1000u);
}

// Upright cylinders cast through a region share their set-up: each mesh's turn and the shape's
// extent found once. With and without that sharing, a table of sweeps across, along and at a
// slant to their axes, from clear, touching and inside, finds the same to the bit among the
// course, two standing capsules and meshes on bodies turned about two axes and about the vertical
// alone (in whose frames the cylinder no longer stands straight).
TEST(ShapeCast, UprightCylinderCastsSharingTheirSetUpKeepEveryBit) {
  Course c(Build::Trimeshes);
  for (const glm::vec3 at : {glm::vec3(3.4f, 0.0f, 0.3f), glm::vec3(-0.0f, 0.0f, 7.0f)}) {
    const Handle<Node> other = c.s.body("Other", at, RigidBodyType::KinematicPositionBased);
    c.s.collider(other, ColliderShape::capsule(glm::vec3(0.0f), glm::vec3(0.0f, 1.3f, 0.0f), 0.3f));
  }
  const glm::quat tilted = glm::angleAxis(0.5f, glm::vec3(0.0f, 1.0f, 0.0f)) * glm::angleAxis(0.2f, glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::quat turned = glm::angleAxis(-0.7f, glm::vec3(0.0f, 1.0f, 0.0f));
  for (const auto& [name, at, turn] : {std::tuple{"Tilted", glm::vec3(-6.0f, 0.0f, 0.0f), tilted},
                                       std::tuple{"Turned", glm::vec3(-6.0f, 0.0f, 9.0f), turned}}) {
    const Handle<Node> body = RigidBodyBuilder(named_at(name, at, turn)).with_body_type(RigidBodyType::Static).build(c.s.graph);
    const Handle<Node> mesh = c.s.mesh(std::string(name) + "Mesh", {box_surface({-1.0f, 0.0f, -1.5f}, {1.0f, 1.2f, 1.5f}),
                                                                     box_surface({1.5f, 0.0f, -0.5f}, {2.0f, 3.0f, 0.5f})});
    c.s.collider(body, ColliderShape::trimesh({GeometrySource{mesh}}), glm::vec3(0.0f), name);
  }
  c.s.step();
  const SharedShape shapes[] = {shape_of(Mover::Cylinder), *NativeShape::cylinder(0.6f, 0.4f),
                                *NativeShape::cylinder(0.001f, 0.28f)};
  struct Sharing {
    explicit Sharing(bool on) { physics::set_shared_upright_sweeps(on); }
    ~Sharing() { physics::set_shared_upright_sweeps(true); }
    Sharing(const Sharing&) = delete;
    Sharing& operator=(const Sharing&) = delete;
  };
  std::mt19937 random(4417);
  std::uniform_real_distribution<f32> unit(-1.0f, 1.0f);
  ShapeCastRegion region;
  u32 hits = 0, starts_inside = 0, turned_hits = 0;
  const glm::vec3 centres[] = {{3.3f, 1.0f, 0.5f}, {3.2f, 1.1f, -8.0f}, {5.5f, 1.5f, -14.0f}, {0.0f, 0.9f, 7.0f},
                               {-6.0f, 1.0f, 0.0f}, {-5.0f, 1.4f, 9.0f}};
  for (const glm::vec3 centre : centres) {
    for (const bool depth : {true, false}) {
      ShapeCastFilter filter;
      filter.exclude = c.player_body;
      filter.penetration_depth = depth;
      const glm::vec3 reach(2.6f, 2.2f, 2.6f);
      c.s.graph.physics.prepare_shape_casts(c.s.graph, centre - reach, centre + reach, filter, region);
      for (int i = 0; i < 240; ++i) {
        const SharedShape& shape = shapes[static_cast<usize>(i) % 3];
        const glm::vec3 from = centre + glm::vec3(1.2f * unit(random), 0.5f * unit(random), 1.2f * unit(random));
        glm::vec3 d;
        switch (i % 4) {
          case 0: d = glm::vec3(0.0f, unit(random) < 0.0f ? -1.0f : 1.0f, 0.0f); break;
          case 1: d = glm::normalize(glm::vec3(unit(random), 0.5f * unit(random), unit(random))); break;
          default: {
            const f32 angle = i % 8 == 2 ? 0.3927f * static_cast<f32>(i % 16) : 3.2f * unit(random);
            d = glm::vec3(std::cos(angle), 0.0f, std::sin(angle));
          }
        }
        // A long sweep leaves the region; a still one only asks about the start.
        const f32 max_toi = i % 11 == 0 ? 6.0f : i % 13 == 0 ? 0.0f : 2.5f;
        const bool stop = i % 7 != 3;
        std::optional<ShapeCastResult> shared, general;
        {
          const Sharing on(true);
          shared = c.s.graph.physics.cast_shape(region, *shape, at(from), d, max_toi, stop);
        }
        {
          const Sharing off(false);
          general = c.s.graph.physics.cast_shape(region, *shape, at(from), d, max_toi, stop);
        }
        ASSERT_TRUE(same_bits(shared, general)) << "sweep " << i << " near (" << centre.x << ", " << centre.z << ")";
        hits += general.has_value();
        starts_inside += general && general->status == CastStatus::PenetratingOrWithinTargetDist;
        turned_hits += general && (c.name_of(general->collider) == "Tilted" || c.name_of(general->collider) == "Turned");
      }
    }
  }
  EXPECT_GT(hits, 600u);
  EXPECT_GT(starts_inside, 40u);
  EXPECT_GT(turned_hits, 50u);
}

// ---- Rays -------------------------------------------------------------------------------------------

struct RayCase {
  const char* what;
  glm::vec3 origin;
  glm::vec3 direction;
  f32 max_len;
  // The hits in order of distance: names and distances. Empty: none.
  std::vector<std::pair<std::string, f32>> hits;
  // The normal of the first hit; not checked when zero.
  glm::vec3 normal{0.0f};
};

constexpr f32 kEndless = std::numeric_limits<f32>::max();

const std::vector<RayCase>& ray_cases() {
  static const std::vector<RayCase> cases = {
      {"down onto the floor", {0, 5, 3}, {0, -1, 0}, kEndless, {{"Floor", 5.0f}}, {0, 1, 0}},
      {"a longer direction is the same ray", {0, 5, 3}, {0, -2, 0}, kEndless, {{"Floor", 5.0f}}, {0, 1, 0}},
      {"up into nothing", {0, 5, 3}, {0, 1, 0}, kEndless, {}},
      {"too short to reach", {0, 5, 3}, {0, -1, 0}, 4.9f, {}},
      {"just long enough", {0, 5, 3}, {0, -1, 0}, 5.01f, {{"Floor", 5.0f}}, {0, 1, 0}},
      {"into a wall", {0, 1, 0}, {1, 0, 0}, kEndless, {{"Wall", 4.0f}}, {-1, 0, 0}},
      {"a wall behind the origin", {3, 1, 0}, {-1, 0, 0}, kEndless, {}},
      {"onto the ramp, and the floor under it",
       {6, 5, -14},
       {0, -1, 0},
       kEndless,
       {{"Ramp", 4.0f}, {"Floor", 5.0f}},
       kRampNormal},
      {"starting just above the floor", {0, 2e-4f, 3}, {0, -1, 0}, kEndless, {{"Floor", 2e-4f}}, {0, 1, 0}},
      {"a direction too short to point anywhere", {0, 1, 0}, {1e-8f, 0, 0}, kEndless, {}},
      {"through a row of obstacles",
       {4.5f, 1, 15},
       {0, 0, -1},
       kEndless,
       {{"Pillar", 2.0f}, {"Wall", 13.0f}, {"CornerA", 21.0f}, {"CornerB", 24.0f}},
       {0, 0, 1}},
  };
  return cases;
}

TEST_P(CastOnCourse, RayCases) {
  Course c(GetParam());
  std::vector<Intersection> hits;
  for (const RayCase& k : ray_cases()) {
    for (bool sorted : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (sorted ? ", sorted" : ""));
      RayCastOptions options;
      options.ray_origin = k.origin;
      options.ray_direction = k.direction;
      options.max_len = k.max_len;
      options.sort_results = sorted;
      c.s.graph.physics.cast_ray(options, hits);
      if (!sorted)
        std::sort(hits.begin(), hits.end(),
                  [](const Intersection& a, const Intersection& b) { return a.toi < b.toi; });
      ASSERT_EQ(hits.size(), k.hits.size());
      for (usize i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(c.name_of(hits[i].collider), k.hits[i].first);
        EXPECT_NEAR(hits[i].toi, k.hits[i].second, 1e-3f);
        expect_near(hits[i].position, k.origin + glm::normalize(k.direction) * hits[i].toi, 1e-4f,
                    "position");
        if (GetParam() == Build::Trimeshes) {
          EXPECT_EQ(hits[i].feature.kind, FeatureKind::Face);
        } else {
          EXPECT_EQ(hits[i].feature.kind, FeatureKind::Unknown);
        }
      }
      if (!hits.empty() && k.normal != glm::vec3(0.0f))
        expect_near(hits[0].normal, k.normal, 1e-3f, "normal");
    }
  }
}

// Convex colliders are solid: a ray from inside hits at its origin, with no normal. A triangle
// mesh is only its surface: the ray leaves through the far side.
TEST_P(CastOnCourse, RaysFromInsideACollider) {
  Course c(GetParam());
  std::vector<Intersection> hits;
  RayCastOptions options;
  options.ray_origin = {4.25f, 1, 0};
  options.ray_direction = {1, 0, 0};
  c.s.graph.physics.cast_ray(options, hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(c.name_of(hits[0].collider), "Wall");
  if (GetParam() == Build::Primitives) {
    EXPECT_EQ(hits[0].toi, 0.0f);
    EXPECT_EQ(hits[0].normal, glm::vec3(0.0f));
    EXPECT_EQ(hits[0].position, options.ray_origin);
  } else {
    EXPECT_NEAR(hits[0].toi, 0.75f, 1e-3f);
  }
  // Without a direction only what contains the origin is found.
  options.ray_direction = glm::vec3(1e-8f, 0.0f, 0.0f);
  c.s.graph.physics.cast_ray(options, hits);
  ASSERT_EQ(hits.size(), GetParam() == Build::Primitives ? 1u : 0u);
  if (!hits.empty()) {
    EXPECT_EQ(hits[0].toi, 0.0f);
  }
}

// ---- Filters ----------------------------------------------------------------------------------------

// One box of each kind in a row along +X: a sensor on a static body, then a dynamic, a kinematic
// and a static solid, and two identical boxes on one body at the end.
struct Row {
  PhysicsScene s;
  std::map<std::string, Handle<Node>> colliders;
  std::map<std::string, Handle<Node>> bodies;

  Row() {
    s.graph.physics.gravity.replace_and_mark(glm::vec3(0.0f));
    add("Sensor", 2, RigidBodyType::Static, true);
    add("Dynamic", 4, RigidBodyType::Dynamic);
    add("Kinematic", 6, RigidBodyType::KinematicPositionBased);
    add("Fixed", 8, RigidBodyType::Static);
    const Handle<Node> twins = s.body("Twins", {10, 0, 0}, RigidBodyType::Static);
    for (const char* name : {"Twin1", "Twin2"})
      colliders[name] = s.collider(twins, ColliderShape::cuboid(glm::vec3(0.5f)), glm::vec3(0.0f), name);
    s.step();
  }

  void add(const std::string& name, f32 x, RigidBodyType type, bool sensor = false) {
    bodies[name] = RigidBodyBuilder(named_at(name + "Body", {x, 0, 0}))
                       .with_body_type(type)
                       .with_gravity_scale(0.0f)
                       .build(s.graph);
    colliders[name] = s.collider(
        bodies[name], ColliderBuilder(named_at(name, glm::vec3(0.0f)))
                          .with_shape(ColliderShape::cuboid(glm::vec3(0.5f)))
                          .with_sensor(sensor)
                          .with_collision_groups(sensor ? InteractionGroups{BitMask{2}, BitMask::all()}
                                                        : InteractionGroups::all()));
  }

  std::string name_of(Handle<Node> handle) const { return std::string(s.graph[handle].name()); }
};

TEST(ShapeCastFilter, FlagsGroupsPredicateAndExclusion) {
  Row row;
  const SharedShape ball = *NativeShape::ball(0.25f);
  using namespace query_filter_flags;
  std::vector<std::string> asked;
  const auto not_sensor_or_dynamic = [&](Handle<Node> handle, const Collider& collider) {
    EXPECT_EQ(&collider, row.s.graph.try_get_as<Collider>(handle));
    const std::string name = row.name_of(handle);
    asked.push_back(name);
    return name != "Sensor" && name != "Dynamic";
  };
  const auto filter = [](u32 flags, std::optional<InteractionGroups> groups = std::nullopt,
                         std::optional<Handle<Node>> exclude = std::nullopt) {
    ShapeCastFilter f;
    f.flags = flags;
    f.groups = groups;
    f.exclude = exclude;
    return f;
  };
  struct Case {
    const char* what;
    ShapeCastFilter filter;
    std::string hit;  // empty: none
  };
  std::vector<Case> cases = {
      {"nothing filtered: the sensor comes first", {}, "Sensor"},
      {"no sensors", filter(kExcludeSensors), "Dynamic"},
      {"no sensors or dynamic bodies", filter(kExcludeSensors | kExcludeDynamic), "Kinematic"},
      {"only static solids", filter(kExcludeSensors | kExcludeDynamic | kExcludeKinematic), "Fixed"},
      {"no static bodies, which the sensor is on", filter(kExcludeFixed), "Dynamic"},
      {"only sensors", filter(kExcludeSolids), "Sensor"},
      {"only sensors, but not on static bodies", filter(kExcludeSolids | kExcludeFixed), ""},
      {"groups the sensor is not in", filter(0, InteractionGroups{BitMask::all(), BitMask{1}}), "Dynamic"},
      {"groups absent: not tested", filter(0), "Sensor"},
      {"excluding a body", filter(kExcludeSensors, std::nullopt, row.bodies.at("Dynamic")), "Kinematic"},
      {"excluding a collider", filter(kExcludeSensors, std::nullopt, row.colliders.at("Dynamic")),
       "Kinematic"},
      {"excluding a removed node", filter(kExcludeSensors, std::nullopt, Handle<Node>(900, 3)), "Dynamic"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const auto hit = row.s.graph.physics.cast_shape(row.s.graph, *ball, at(glm::vec3(0.0f)), {1, 0, 0}, 20,
                                                    true, k.filter);
    ASSERT_EQ(hit.has_value(), !k.hit.empty());
    if (hit) {
      EXPECT_EQ(row.name_of(hit->collider), k.hit);
    }
  }

  ShapeCastFilter with_predicate;
  with_predicate.predicate.emplace(not_sensor_or_dynamic);
  const auto hit = row.s.graph.physics.cast_shape(row.s.graph, *ball, at(glm::vec3(0.0f)), {1, 0, 0}, 20,
                                                  true, with_predicate);
  ASSERT_TRUE(hit);
  EXPECT_EQ(row.name_of(hit->collider), "Kinematic");
  EXPECT_NEAR(hit->toi, 5.25f, 2e-3f);
  // Asked about the nearer colliders, each once.
  std::sort(asked.begin(), asked.end());
  EXPECT_TRUE(std::adjacent_find(asked.begin(), asked.end()) == asked.end());
  for (const char* name : {"Sensor", "Dynamic", "Kinematic"})
    EXPECT_TRUE(std::binary_search(asked.begin(), asked.end(), name)) << name;
}

TEST(RayCast, GroupsSensorsOrderAndTiming) {
  Row row;
  PhysicsWorld& world = row.s.graph.physics;
  std::vector<Intersection> hits(3);  // stale entries are dropped
  RayCastOptions options;
  options.ray_origin = {0, 0, 0};
  options.ray_direction = {1, 0, 0};
  const auto names = [&] {
    std::vector<std::string> out;
    for (const Intersection& hit : hits) out.push_back(row.name_of(hit.collider));
    return out;
  };

  // Sensors are hit like anything else, and nothing but collision groups filters.
  world.cast_ray(options, hits);
  std::vector<std::string> unsorted = names();
  std::vector<std::string> all = unsorted;
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (std::vector<std::string>{"Dynamic", "Fixed", "Kinematic", "Sensor", "Twin1", "Twin2"}));

  options.sort_results = true;
  world.cast_ray(options, hits);
  ASSERT_EQ(hits.size(), 6u);
  const std::vector<std::string> sorted = names();
  EXPECT_EQ(std::vector<std::string>(sorted.begin(), sorted.begin() + 4),
            (std::vector<std::string>{"Sensor", "Dynamic", "Kinematic", "Fixed"}));
  // The twins are at the same distance and keep the order they were found in.
  EXPECT_EQ(hits[4].toi, hits[5].toi);
  const auto first_twin = std::find_if(unsorted.begin(), unsorted.end(),
                                       [](const std::string& n) { return n.starts_with("Twin"); });
  EXPECT_EQ(sorted[4], *first_twin);
  for (usize i = 0; i < 4; ++i) EXPECT_NEAR(hits[i].toi, 1.5f + 2.0f * static_cast<f32>(i), 1e-3f);

  // A filter the sensor's memberships do not meet.
  options.groups = InteractionGroups{BitMask::all(), BitMask{1}};
  world.cast_ray(options, hits);
  EXPECT_EQ(hits.size(), 5u);
  for (const Intersection& hit : hits) EXPECT_NE(row.name_of(hit.collider), "Sensor");
  // Memberships that no collider's filter lets in.
  options.groups = InteractionGroups{BitMask::none(), BitMask::all()};
  world.cast_ray(options, hits);
  EXPECT_TRUE(hits.empty());

  // Casts add up their time until the next step clears it.
  const auto before = world.performance_statistics.total_ray_cast_time;
  world.cast_ray(options, hits);
  EXPECT_GT(world.performance_statistics.total_ray_cast_time, before);
  row.s.step();
  EXPECT_EQ(world.performance_statistics.total_ray_cast_time.count(), 0);
}

TEST(Casts, InputsThatAreNotFiniteMeetNothing) {
  Row row;
  PhysicsWorld& world = row.s.graph.physics;
  constexpr f32 kNan = std::numeric_limits<f32>::quiet_NaN();
  constexpr f32 kInf = std::numeric_limits<f32>::infinity();
  std::vector<Intersection> hits;
  const auto ray = [&](glm::vec3 origin, glm::vec3 direction, f32 max_len) {
    RayCastOptions options;
    options.ray_origin = origin;
    options.ray_direction = direction;
    options.max_len = max_len;
    world.cast_ray(options, hits);
    return hits.size();
  };
  EXPECT_GT(ray({0, 0, 0}, {1, 0, 0}, kEndless), 0u);
  EXPECT_EQ(ray({kNan, 0, 0}, {1, 0, 0}, kEndless), 0u);
  EXPECT_EQ(ray({0, 0, 0}, {kInf, 0, 0}, kEndless), 0u);
  EXPECT_EQ(ray({0, 0, 0}, {1, 0, 0}, kNan), 0u);
  const SharedShape ball = *NativeShape::ball(0.25f);
  const auto cast = [&](Isometry pose, glm::vec3 velocity, f32 max_toi) {
    return world.cast_shape(row.s.graph, *ball, pose, velocity, max_toi, true, {}).has_value();
  };
  EXPECT_TRUE(cast(at({0, 0, 0}), {1, 0, 0}, 20));
  EXPECT_FALSE(cast(at({0, kNan, 0}), {1, 0, 0}, 20));
  EXPECT_FALSE(cast(at({0, 0, 0}), {kInf, 0, 0}, 20));
  EXPECT_FALSE(cast(at({0, 0, 0}), {1, 0, 0}, kNan));
  EXPECT_FALSE(cast(at({0, 0, 0}), {1, 0, 0}, -1));
  EXPECT_FALSE(cast(Isometry{{0, 0, 0}, glm::quat(kNan, 0, 0, 0)}, {1, 0, 0}, 20));
}

// Bodies away from the origin and turned, a collider placed on its body, and a terrain whose
// heights span 0 to 2: casts meet them where the scene shows them.
TEST(Casts, CollidersWhereTheirBodiesAndTerrainsPutThem) {
  PhysicsScene s;
  s.graph.physics.gravity.replace_and_mark(glm::vec3(0.0f));
  const glm::quat quarter_turn = glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0));  // local +Z to world +X
  const Handle<Node> turned = RigidBodyBuilder(named_at("Turned", {10, 0, 0}, quarter_turn))
                                  .with_body_type(RigidBodyType::Static)
                                  .build(s.graph);
  s.collider(turned, ColliderShape::cuboid({1, 1, 0.5f}), {0, 0, 2}, "Box");
  const Handle<Node> mesh_body = RigidBodyBuilder(named_at("MeshBody", {0, 0, 10}, quarter_turn))
                                     .with_body_type(RigidBodyType::Static)
                                     .build(s.graph);
  const Handle<Node> mesh = s.mesh("Crate", {box_surface({-1, -1, 9}, {1, 1, 11})});
  s.collider(mesh_body, ColliderShape::trimesh({GeometrySource{mesh}}), glm::vec3(0.0f), "Crate");
  TestTerrain terrain;
  std::vector<f32> heights(25, 0.0f);
  for (u32 row = 0; row < 5; ++row) heights[row * 5 + 3] = 2.0f;  // the field's last column, x = 8
  terrain.chunks.push_back(TestTerrain::Chunk{{0, 0}, heights, std::nullopt});
  const Handle<Node> ground = s.graph.add_node(Node(std::move(terrain)));
  const Handle<Node> field_body = s.body("Field", {0, 0, -20}, RigidBodyType::Static);
  s.collider(field_body, ColliderShape::heightfield(ground), glm::vec3(0.0f), "Terrain");
  s.step();

  std::vector<Intersection> hits;
  const auto first_hit = [&](glm::vec3 origin, glm::vec3 direction) -> std::pair<std::string, f32> {
    RayCastOptions options;
    options.ray_origin = origin;
    options.ray_direction = direction;
    options.sort_results = true;
    s.graph.physics.cast_ray(options, hits);
    if (hits.empty()) return {"", 0.0f};
    return {std::string(s.graph[hits[0].collider].name()), hits[0].toi};
  };
  const auto near = [](std::pair<std::string, f32> hit, const char* name, f32 toi) {
    return hit.first == name && std::abs(hit.second - toi) < 2e-3f;
  };
  // The box's centre is 2 m along the body's local Z, which the turn points along world X.
  EXPECT_TRUE(near(first_hit({20, 0, 0}, {-1, 0, 0}), "Box", 7.5f));
  EXPECT_TRUE(near(first_hit({12, 5, 0.9f}, {0, -1, 0}), "Box", 4.0f));
  EXPECT_EQ(first_hit({12, 5, 1.1f}, {0, -1, 0}).first, "");
  // The crate's triangles stay where the mesh is, whatever the body's turn.
  EXPECT_TRUE(near(first_hit({0, 0, 20}, {0, 0, -1}), "Crate", 9.0f));
  // The terrain: flat at 0 up to its middle, then rising to 2 at x = 8.
  EXPECT_TRUE(near(first_hit({-4, 5, -20}, {0, -1, 0}), "Terrain", 5.0f));
  EXPECT_TRUE(near(first_hit({4, 5, -20}, {0, -1, 0}), "Terrain", 4.0f));
  const SharedShape ball = *NativeShape::ball(0.5f);
  const auto landed = s.graph.physics.cast_shape(s.graph, *ball, at({-4, 5, -20}), {0, -1, 0}, 10, true, {});
  ASSERT_TRUE(landed);
  EXPECT_NEAR(landed->toi, 4.5f, 2e-3f);
  expect_near(landed->point_on_collider, {-4, 0, -20}, 2e-3f, "point on the terrain");
}

// Maps reach hundreds of metres from the origin: casts there are as exact as near it.
TEST(Casts, FarFromTheOrigin) {
  PhysicsScene s;
  const glm::vec3 far{700, 40, -900};
  const Handle<Node> map = s.body("Map", glm::vec3(0.0f), RigidBodyType::Static);
  const Handle<Node> mesh =
      s.mesh("Block", {box_surface(far + glm::vec3(-5, -1, -5), far + glm::vec3(5, 0, 5)),
                       box_surface(far + glm::vec3(3, 0, -1), far + glm::vec3(4, 3, 1))});
  s.collider(map, ColliderShape::trimesh({GeometrySource{mesh}}), glm::vec3(0.0f), "Block");
  s.collider(map, ColliderShape::cuboid({1, 1, 1}), far + glm::vec3(-3, 1, 0), "Box");
  s.step();
  const SharedShape player = shape_of(kCylinder);
  for (const auto& [start, velocity, toi] : std::vector<std::tuple<glm::vec3, glm::vec3, f32>>{
           {far + glm::vec3(0, 2, 0), {0, -1, 0}, 1.1f},                       // onto the block's top
           {far + glm::vec3(0, kHover, 0), {1, 0, 0}, 3.0f - kPlayerRadius},   // into the mesh wall
           {far + glm::vec3(0, kHover, 0), {-1, 0, 0}, 2.0f - kPlayerRadius},  // into the box
       }) {
    const auto hit = s.graph.physics.cast_shape(s.graph, *player, at(start), velocity, 10, true, {});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->status, CastStatus::Converged);
    EXPECT_NEAR(hit->toi, toi, 2e-3f);
    EXPECT_LE(hit->toi, toi + 1e-4f);
  }
  std::vector<Intersection> hits;
  RayCastOptions ray;
  ray.ray_origin = far + glm::vec3(0, 1, 0);
  ray.ray_direction = {1, 0, 0};
  s.graph.physics.cast_ray(ray, hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].toi, 3.0f, 1e-3f);
  ray.ray_direction = {-1, 0, 0};
  s.graph.physics.cast_ray(ray, hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_NEAR(hits[0].toi, 2.0f, 1e-3f);
}

// ---- Many mesh colliders on one body ------------------------------------------------------------------

// A map as the loader makes it: one static body, turned and moved, holding a floor and a grid of
// boxes, each box its own triangle mesh; colliders are tagged with their box's number.
struct BoxMap {
  Graph graph;
  physics::NativeWorld& world = *graph.physics.native();
  Isometry body_pose{{30, 0, -10}, glm::angleAxis(1.5707964f, glm::vec3(0, 1, 0))};
  NativeHandle body;
  // In the body's frame: the box and where its collider sits on the body.
  struct Box {
    glm::vec3 low;
    glm::vec3 high;
    glm::vec3 offset{0.0f};
    NativeHandle collider;
  };
  std::map<u32, Box> boxes;

  BoxMap() {
    physics::BodyDesc desc;
    desc.body_type = RigidBodyType::Static;
    desc.position = body_pose;
    body = world.insert_body(desc);
    add(1, {-40, -1, -40}, {40, 0, 40});
    u32 tag = 2;
    for (int i = 0; i < 16; ++i)
      for (int j = 0; j < 16; ++j) {
        const glm::vec3 corner{-32.0f + 4.0f * static_cast<f32>(i), 0.0f, -32.0f + 4.0f * static_cast<f32>(j)};
        const f32 height = 0.5f + 0.25f * static_cast<f32>((i * 7 + j * 3) % 10);
        // Every other box sits on the body through its collider's place rather than its vertices.
        const glm::vec3 offset = (i + j) % 2 == 0 ? corner : glm::vec3(0.0f);
        add(tag++, corner + glm::vec3(1, 0, 1) - offset, corner + glm::vec3(3, height, 3) - offset, offset);
      }
    world.step(glm::vec3(0.0f), IntegrationParameters{});
  }

  void add(u32 tag, glm::vec3 low, glm::vec3 high, glm::vec3 offset = glm::vec3(0.0f)) {
    physics::TriMeshData mesh;
    for (int i = 0; i < 8; ++i)
      mesh.vertices.push_back({(i & 1) ? high.x : low.x, (i & 2) ? high.y : low.y, (i & 4) ? high.z : low.z});
    mesh.triangles = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                      {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
    physics::ColliderDesc collider;
    collider.shape = *NativeShape::trimesh(std::move(mesh));
    collider.position_wrt_parent.translation = offset;
    collider.user_data = NativeUserData::of_node(Handle<Node>(tag, 1));
    boxes[tag] = Box{low, high, offset, world.insert_collider(collider, body)};
  }

  // What the ray meets, worked out from the boxes in the body's frame: each box's surface where
  // the ray enters it, or leaves it from inside. None for a ray that grazes a box.
  std::optional<std::vector<std::pair<u32, f32>>> expected(glm::vec3 origin, glm::vec3 direction,
                                                           f32 max_len) const {
    const glm::vec3 local_origin = glm::inverse(body_pose.rotation) * (origin - body_pose.translation);
    const glm::vec3 local_direction = glm::inverse(body_pose.rotation) * direction;
    std::vector<std::pair<u32, f32>> hits;
    for (const auto& [tag, box] : boxes) {
      double t0 = -1e30, t1 = 1e30;
      for (int axis = 0; axis < 3; ++axis) {
        const double o = local_origin[axis];
        const double d = local_direction[axis];
        const double low = box.low[axis] + box.offset[axis];
        const double high = box.high[axis] + box.offset[axis];
        if (std::abs(d) < 1e-9) {
          if (o < low || o > high) t0 = 1e30;
          continue;
        }
        double a = (low - o) / d, b = (high - o) / d;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
      }
      if (t0 > t1 + 1e-3) continue;
      if (t1 - t0 < 1e-3) return std::nullopt;
      const double t = t0 > 0.0 ? t0 : t1;
      if (std::abs(t) < 1e-3 || std::abs(t - max_len) < 1e-3) return std::nullopt;
      if (t > 0.0 && t < max_len) hits.emplace_back(tag, static_cast<f32>(t));
    }
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (usize i = 1; i < hits.size(); ++i)
      if (hits[i].second - hits[i - 1].second < 1e-3f) return std::nullopt;
    return hits;
  }
};

// Every box along the ray is reported once, where the boxes show it, before and after colliders
// are moved, removed and added between casts.
TEST(RayCast, ManyMeshCollidersOnOneBodyAsTheyChange) {
  BoxMap map;
  std::mt19937 random(23);
  std::uniform_real_distribution<f32> across(-30.0f, 30.0f);
  std::uniform_real_distribution<f32> up(0.2f, 3.0f);
  std::uniform_real_distribution<f32> any(-1.0f, 1.0f);
  std::vector<Intersection> hits;
  const auto check_rays = [&](const char* when) {
    SCOPED_TRACE(when);
    usize checked = 0;
    for (int r = 0; r < 400; ++r) {
      const glm::vec3 origin =
          map.body_pose.transform_point(glm::vec3(across(random), up(random), across(random)));
      const glm::vec3 direction = glm::normalize(glm::vec3(any(random), 0.4f * any(random), any(random)));
      const f32 max_len = r % 2 == 0 ? 60.0f : 8.0f;
      const auto expected = map.expected(origin, direction, max_len);
      if (!expected) continue;
      ++checked;
      RayCastOptions options;
      options.ray_origin = origin;
      options.ray_direction = direction;
      options.max_len = max_len;
      options.sort_results = true;
      map.graph.physics.cast_ray(options, hits);
      ASSERT_EQ(hits.size(), expected->size()) << "ray " << r;
      for (usize i = 0; i < hits.size(); ++i) {
        EXPECT_EQ(hits[i].collider.index(), (*expected)[i].first) << "ray " << r;
        EXPECT_NEAR(hits[i].toi, (*expected)[i].second, 1e-3f) << "ray " << r;
        EXPECT_EQ(hits[i].feature.kind, FeatureKind::Face);
      }
    }
    EXPECT_GT(checked, 300u);
  };
  check_rays("as built");

  BoxMap::Box& moved = map.boxes.at(20);
  moved.offset += glm::vec3(0.5f, 0.0f, 0.5f);
  ASSERT_TRUE(map.world.set_collider_position(moved.collider, Isometry{moved.offset, glm::quat(1, 0, 0, 0)}));
  map.world.remove_collider(map.boxes.at(40).collider);
  map.boxes.erase(40);
  map.world.remove_collider(map.boxes.at(2).collider);
  map.boxes.erase(2);
  map.add(500, {-35, 0, -35}, {-33, 5, 35});
  check_rays("after changes");
}

INSTANTIATE_TEST_SUITE_P(Builds, CastOnCourse, testing::Values(Build::Primitives, Build::Trimeshes),
                         build_name);

}  // namespace
}  // namespace torvu::cast_test
