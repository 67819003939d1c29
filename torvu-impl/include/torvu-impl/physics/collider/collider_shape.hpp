/*
 * Each shape is a plain value record with usable defaults, and its reflection table does double
 * duty: `visit_fields` walks the table to save and load the record, while the same entries carry
 * limits, steps and docs. `ColliderShape` wraps every record in a case struct and holds one of
 * them in a variant. Static functions build a shape, `as` reads it back by case, and the variant's
 * index is the number that identifies the case in saved data. Geometry taken from scene nodes is
 * kept as handles, so nothing here looks a node up or builds a physics shape.
 */
#pragma once

// The collision geometry of a 3D collider: seven primitive shapes given by numbers, and three
// whose geometry other scene nodes supply (meshes, a terrain).
#include <string>
#include <variant>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/reflect/visit_fields.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visitor.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

// The node that supplies a shape's geometry.
struct GeometrySource {
  // A pool handle rather than a pointer: the record does not own the node, and whoever builds the
  // geometry has to resolve the handle first.
  Handle<Node> handle;

  // Compares handles, not geometry, so two sources naming the same mesh node stay equal however
  // that mesh is edited.
  friend bool operator==(const GeometrySource&, const GeometrySource&) = default;
  // A region with the handle under "0".
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }

  // The field is named "0" directly and has no `saved_as`, so that name is also the key `visit`
  // uses.
  TORVU_REFLECT(GeometrySource, "torvu_impl::scene::collider::GeometrySource", "torvu-impl",
                reflect_doc(" Geometry source for colliders with complex geometry.\n\n Currently there is only one "
                            "variant - a handle to a scene node."),
                TORVU_FIELD_NAMED("0", handle))
};

// The radius is half the width: `ball(2.0f)` is 4 units across. The minimum of 0.001 sits in the
// reflection table only, and the `ball` function stores whatever number it is given.
struct BallShape {
  f32 radius = 0.5f;
  friend bool operator==(const BallShape&, const BallShape&) = default;
  // The keys come from the `saved_as` names in the table below, so changing one changes the saved
  // format even if the C++ field keeps its name. The other records work the same way.
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }
  TORVU_REFLECT(BallShape, "torvu_impl::scene::collider::BallShape", "torvu-impl",
                reflect_doc(" Ball is an idea sphere shape defined by a single parameters - its radius."),
                TORVU_FIELD(radius).saved_as("Radius").min(0.001).step(0.05).doc(" Radius of the sphere."))
};

// The defaults give a cylinder 1 unit high and 1 unit across.
struct CylinderShape {
  // Keep `half_height` ahead of `radius`: `ColliderShape::cylinder` fills the record by position,
  // and as both are f32, swapping them would still compile.
  f32 half_height = 0.5f;
  f32 radius = 0.5f;
  friend bool operator==(const CylinderShape&, const CylinderShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }
  TORVU_REFLECT(CylinderShape, "torvu_impl::scene::collider::CylinderShape", "torvu-impl",
                reflect_doc(" Cylinder shape aligned in Y axis."),
                TORVU_FIELD(half_height).saved_as("HalfHeight")
                    .min(0.001)
                    .step(0.05)
                    .doc(" Half height of the cylinder, actual height will be 2 times bigger."),
                TORVU_FIELD(radius).saved_as("Radius").min(0.001).step(0.05).doc(" Radius of the cylinder."))
};

// Filled by position like the cylinder, with the half height first. By default the cone is 1 unit
// high on a base 1 unit across.
struct ConeShape {
  f32 half_height = 0.5f;
  f32 radius = 0.5f;
  friend bool operator==(const ConeShape&, const ConeShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }
  TORVU_REFLECT(ConeShape, "torvu_impl::scene::collider::ConeShape", "torvu-impl",
                reflect_doc(" Cone shape aligned in Y axis."),
                TORVU_FIELD(half_height).saved_as("HalfHeight")
                    .min(0.001)
                    .step(0.05)
                    .doc(" Half height of the cone, actual height will be 2 times bigger."),
                TORVU_FIELD(radius).saved_as("Radius").min(0.001).step(0.05).doc(" Radius of the cone base."))
};

// The single 0.5f fills all three components, which makes the default a 1 × 1 × 1 box. Half
// extents of (1, 2, 3) make a box of 2 × 4 × 6.
struct CuboidShape {
  glm::vec3 half_extents{0.5f};
  friend bool operator==(const CuboidShape&, const CuboidShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }
  TORVU_REFLECT(CuboidShape, "torvu_impl::scene::collider::CuboidShape", "torvu-impl",
                reflect_doc(" Cuboid shape (box)."),
                TORVU_FIELD(half_extents).saved_as("HalfExtents")
                    .min(0.001)
                    .step(0.05)
                    .doc(" Half extents of the box. X - half width, Y - half height, Z - half depth. Actual _size_ "
                         "will be 2 times bigger."))
};

// The radius reaches past both end points, so the default, with its axis from y = 0 to y = 1 and
// radius 0.5, spans y = -0.5 to y = 1.5 and is 2 units high.
struct CapsuleShape {
  glm::vec3 begin{0.0f};
  glm::vec3 end{0.0f, 1.0f, 0.0f};
  f32 radius = 0.5f;
  friend bool operator==(const CapsuleShape&, const CapsuleShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }
  TORVU_REFLECT(CapsuleShape, "torvu_impl::scene::collider::CapsuleShape", "torvu-impl",
                reflect_doc(" Arbitrary capsule shape defined by 2 points (which forms axis) and a radius."),
                TORVU_FIELD(begin).saved_as("Begin").doc(" Begin point of the capsule."),
                TORVU_FIELD(end).saved_as("End").doc(" End point of the capsule."),
                TORVU_FIELD(radius).saved_as("Radius").min(0.001).step(0.05).doc(" Radius of the capsule."))
};

// The capsule's axis without a radius; the default runs 1 unit up the Y axis from the origin.
struct SegmentShape {
  glm::vec3 begin{0.0f};
  glm::vec3 end{0.0f, 1.0f, 0.0f};
  friend bool operator==(const SegmentShape&, const SegmentShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }
  TORVU_REFLECT(SegmentShape, "torvu_impl::scene::collider::SegmentShape", "torvu-impl",
                reflect_doc(" Arbitrary segment shape defined by two points."),
                TORVU_FIELD(begin).saved_as("Begin").doc(" Begin point of the capsule."),
                TORVU_FIELD(end).saved_as("End").doc(" End point of the capsule."))
};

// The default lies flat in the XZ plane with two legs of length 1. Its order a, b, c gives the
// normal (b - a) × (c - a) = (0, -1, 0), so swapping two points turns the normal over.
struct TriangleShape {
  glm::vec3 a{0.0f};
  glm::vec3 b{1.0f, 0.0f, 0.0f};
  glm::vec3 c{0.0f, 0.0f, 1.0f};
  friend bool operator==(const TriangleShape&, const TriangleShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }
  TORVU_REFLECT(TriangleShape, "torvu_impl::scene::collider::TriangleShape", "torvu-impl",
                reflect_doc(" Arbitrary triangle shape."), TORVU_FIELD(a).saved_as("A").doc(" First point of the triangle shape."),
                TORVU_FIELD(b).saved_as("B").doc(" Second point of the triangle shape."),
                TORVU_FIELD(c).saved_as("C").doc(" Third point of the triangle shape."))
};

// One collider can draw on several nodes. The list is empty by default, and nothing in the record
// rejects an empty list or duplicates.
struct TrimeshShape {
  // Mesh nodes.
  std::vector<GeometrySource> sources;
  // Compares the lists element by element, so the same sources in another order count as a
  // different shape.
  friend bool operator==(const TrimeshShape&, const TrimeshShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }
  TORVU_REFLECT(TrimeshShape, "torvu_impl::scene::collider::TrimeshShape", "torvu-impl",
                reflect_doc(" Arbitrary triangle mesh shape."),
                TORVU_FIELD(sources).saved_as("Sources").doc(" Geometry sources for the shape."))
};

struct HeightfieldShape {
  // A terrain node.
  GeometrySource geometry_source;
  friend bool operator==(const HeightfieldShape&, const HeightfieldShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }
  TORVU_REFLECT(HeightfieldShape, "torvu_impl::scene::collider::HeightfieldShape", "torvu-impl",
                reflect_doc(" Arbitrary height field shape."),
                TORVU_FIELD(geometry_source).saved_as("GeometrySource").doc(" A handle to terrain scene node."))
};

// Holds the same data as `HeightfieldShape`; only the type, and so the case in `ColliderShape`,
// tells how the node is to be read.
struct ConvexPolyhedronShape {
  // A mesh node.
  GeometrySource geometry_source;
  friend bool operator==(const ConvexPolyhedronShape&, const ConvexPolyhedronShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }
  TORVU_REFLECT(ConvexPolyhedronShape, "torvu_impl::scene::collider::ConvexPolyhedronShape", "torvu-impl",
                reflect_doc(" Arbitrary convex polyhedron shape."),
                TORVU_FIELD(geometry_source).saved_as("GeometrySource").doc(" A handle to a mesh node."))
};

// A value type holding exactly one kind of shape. To add a kind, append its case at the end of
// `Value`, so that the numbers already saved keep their meaning.
class ColliderShape {
 public:
// Wraps a record in its own case type, reflected under the case's name with the record as field
// "0". The semicolon is left to each use.
#define TORVU_COLLIDER_SHAPE_CASE(Case, Record)                \
  struct Case {                                                \
    Record value;                                              \
    friend bool operator==(const Case&, const Case&) = default; \
    TORVU_REFLECT_CASE(Case, #Case, TORVU_FIELD_NAMED("0", value)) \
  }
  TORVU_COLLIDER_SHAPE_CASE(Ball, BallShape);
  TORVU_COLLIDER_SHAPE_CASE(Cylinder, CylinderShape);
  TORVU_COLLIDER_SHAPE_CASE(Cone, ConeShape);
  TORVU_COLLIDER_SHAPE_CASE(Cuboid, CuboidShape);
  TORVU_COLLIDER_SHAPE_CASE(Capsule, CapsuleShape);
  TORVU_COLLIDER_SHAPE_CASE(Segment, SegmentShape);
  TORVU_COLLIDER_SHAPE_CASE(Triangle, TriangleShape);
  TORVU_COLLIDER_SHAPE_CASE(Trimesh, TrimeshShape);
  TORVU_COLLIDER_SHAPE_CASE(Heightfield, HeightfieldShape);
  // The one case whose name differs from its record's: `as` takes `Polyhedron`, while the data is
  // a `ConvexPolyhedronShape`.
  TORVU_COLLIDER_SHAPE_CASE(Polyhedron, ConvexPolyhedronShape);
#undef TORVU_COLLIDER_SHAPE_CASE

  // The order is the saved number.
  using Value = std::variant<Ball, Cylinder, Cone, Cuboid, Capsule, Segment, Triangle, Trimesh, Heightfield, Polyhedron>;
  // Follows the variant by itself; with ten cases the valid numbers are 0 to 9.
  static constexpr u32 kVariantCount = std::variant_size_v<Value>;

  // Default construction picks the first case, `Ball`, so the order of `Value` also decides the
  // default shape.
  Value value;

  // A ball of radius 0.5.
  ColliderShape() = default;
  // Implicit, so that the functions below can return a bare case such as `Ball{...}`. The
  // constraint drops this constructor for types the variant cannot hold.
  template <class Case>
    requires std::is_constructible_v<Value, Case>
  ColliderShape(Case c) : value(std::move(c)) {}  // NOLINT(google-explicit-constructor)

  // The outer braces fill the case and the inner ones its record, in field order.
  static ColliderShape ball(f32 radius) { return Ball{{radius}}; }
  static ColliderShape cylinder(f32 half_height, f32 radius) { return Cylinder{{half_height, radius}}; }
  static ColliderShape cone(f32 half_height, f32 radius) { return Cone{{half_height, radius}}; }
  static ColliderShape cuboid(const glm::vec3& half_extents) { return Cuboid{{half_extents}}; }
  static ColliderShape capsule(const glm::vec3& begin, const glm::vec3& end, f32 radius) {
    return Capsule{{begin, end, radius}};
  }
  static ColliderShape segment(const glm::vec3& begin, const glm::vec3& end) { return Segment{{begin, end}}; }
  static ColliderShape triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
    return Triangle{{a, b, c}};
  }
  // Taken by value and moved on, so a caller who passes a temporary or moves its list avoids a
  // copy.
  static ColliderShape trimesh(std::vector<GeometrySource> sources) { return Trimesh{{std::move(sources)}}; }
  // Any node handle is accepted; that it names a terrain is not checked here.
  static ColliderShape heightfield(Handle<Node> terrain) { return Heightfield{{GeometrySource{terrain}}}; }
  static ColliderShape polyhedron(Handle<Node> mesh) { return Polyhedron{{GeometrySource{mesh}}}; }

  // The position in `Value`: 0 for a ball, 3 for a cuboid, 9 for a polyhedron.
  u32 index() const { return static_cast<u32>(value.index()); }
  // Null when another case is held, so `as<Ball>()` on a cuboid gives null. The pointer leads into
  // this object and must not be used after the shape is replaced or destroyed.
  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }
  // The default record of the variant with that number; none past the last one.
  static std::optional<ColliderShape> default_of(u32 index);

  // The cases must match before the records are compared. Floats compare exactly, so a NaN radius
  // makes a shape unequal even to itself.
  friend bool operator==(const ColliderShape&, const ColliderShape&) = default;

  // A region with u32 "Id" and the record's fields in region "0". Reading first puts the saved
  // variant's default record in place; an id of 10 or more fails with
  // "Unknown ID for type `ColliderShape`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(ColliderShape, "torvu_impl::scene::collider::ColliderShape", "torvu-impl", value,
                        reflect_doc(" Possible collider shapes."))
};

}  // namespace torvu
