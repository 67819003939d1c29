#pragma once

// The collision geometry of a 2D collider, in the collider's own XY plane, and its conversion
// into a native shape. Five primitives go to the engine as they are; a tile-map shape is built
// from one collider layer of a tile map's tiles; triangle-mesh and height-field shapes are kept,
// saved and validated but never become physics shapes.
#include <string_view>
#include <variant>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "torvu-core/immutable_string.hpp"
#include "torvu-core/pool/handle.hpp"
#include "torvu-core/pool/handle_reflect.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/record.hpp"
#include "torvu-core/reflect/scalars.hpp"
#include "torvu-core/reflect/text.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/reflect/visit_fields.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/physics/dim2/native_shape.hpp"
#include "torvu-impl/scene/node_container.hpp"

namespace torvu {
class Node;
}

namespace torvu::dim2 {

// The scene node a shape takes its geometry from.
struct GeometrySource {
  Handle<Node> handle;

  friend bool operator==(const GeometrySource&, const GeometrySource&) = default;

  // A region holding the handle as "0".
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return torvu::visit("0", handle, visitor);
  }

  TORVU_REFLECT(GeometrySource, "torvu_impl::scene::dim2::collider::GeometrySource", "torvu-impl",
                reflect_doc(" Geometry source for colliders with complex geometry.\n\n Currently there is only "
                            "one source - scene node."),
                TORVU_FIELD_NAMED("0", handle))
};

struct BallShape {
  f32 radius = 0.5f;

  friend bool operator==(const BallShape&, const BallShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }

  TORVU_REFLECT(BallShape, "torvu_impl::scene::dim2::collider::BallShape", "torvu-impl",
                reflect_doc(" Ball is an idea sphere shape defined by a single parameters - its radius."),
                TORVU_FIELD(radius).min(0.001).step(0.05).doc(" Radius of the sphere.").saved_as("Radius"))
};

struct CuboidShape {
  glm::vec2 half_extents{0.5f, 0.5f};

  friend bool operator==(const CuboidShape&, const CuboidShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }

  TORVU_REFLECT(CuboidShape, "torvu_impl::scene::dim2::collider::CuboidShape", "torvu-impl",
                reflect_doc(" Cuboid shape (rectangle)."),
                TORVU_FIELD(half_extents)
                    .min(0.001)
                    .step(0.05)
                    .doc(" Half extents of the box. X - half width, Y - half height. Actual _size_ will be 2 times "
                         "bigger.")
                    .saved_as("HalfExtents"))
};

struct CapsuleShape {
  glm::vec2 begin{0.0f, 0.0f};
  glm::vec2 end{0.0f, 1.0f};
  f32 radius = 0.5f;

  friend bool operator==(const CapsuleShape&, const CapsuleShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }

  TORVU_REFLECT(CapsuleShape, "torvu_impl::scene::dim2::collider::CapsuleShape", "torvu-impl",
                reflect_doc(" Arbitrary capsule shape defined by 2 points (which forms axis) and a radius."),
                TORVU_FIELD(begin).doc(" Begin point of the capsule.").saved_as("Begin"),
                TORVU_FIELD(end).doc(" End point of the capsule.").saved_as("End"),
                TORVU_FIELD(radius).min(0.001).step(0.05).doc(" Radius of the capsule.").saved_as("Radius"))
};

struct SegmentShape {
  glm::vec2 begin{0.0f, 0.0f};
  glm::vec2 end{0.0f, 1.0f};

  friend bool operator==(const SegmentShape&, const SegmentShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }

  TORVU_REFLECT(SegmentShape, "torvu_impl::scene::dim2::collider::SegmentShape", "torvu-impl",
                reflect_doc(" Arbitrary segment shape defined by two points."),
                TORVU_FIELD(begin).doc(" Begin point of the capsule.").saved_as("Begin"),
                TORVU_FIELD(end).doc(" End point of the capsule.").saved_as("End"))
};

struct TriangleShape {
  glm::vec2 a{0.0f, 0.0f};
  glm::vec2 b{1.0f, 0.0f};
  glm::vec2 c{0.0f, 1.0f};

  friend bool operator==(const TriangleShape&, const TriangleShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }

  TORVU_REFLECT(TriangleShape, "torvu_impl::scene::dim2::collider::TriangleShape", "torvu-impl",
                reflect_doc(" Arbitrary triangle shape."),
                TORVU_FIELD(a).doc(" First point of the triangle shape.").saved_as("A"),
                TORVU_FIELD(b).doc(" Second point of the triangle shape.").saved_as("B"),
                TORVU_FIELD(c).doc(" Third point of the triangle shape.").saved_as("C"))
};

struct TrimeshShape {
  std::vector<GeometrySource> sources;

  friend bool operator==(const TrimeshShape&, const TrimeshShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }

  TORVU_REFLECT(TrimeshShape, "torvu_impl::scene::dim2::collider::TrimeshShape", "torvu-impl",
                reflect_doc(" Arbitrary triangle mesh shape."),
                TORVU_FIELD(sources).doc(" Geometry sources for the shape.").saved_as("Sources"))
};

struct HeightfieldShape {
  GeometrySource geometry_source;

  friend bool operator==(const HeightfieldShape&, const HeightfieldShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }

  TORVU_REFLECT(HeightfieldShape, "torvu_impl::scene::dim2::collider::HeightfieldShape", "torvu-impl",
                reflect_doc(" Arbitrary height field shape."),
                TORVU_FIELD(geometry_source).doc(" A handle to terrain scene node.").saved_as("GeometrySource"))
};

struct TileMapShape {
  // A tile-map node.
  GeometrySource tile_map;
  // A collider layer of the tile map's tile set.
  ImmutableString layer_name;

  friend bool operator==(const TileMapShape&, const TileMapShape&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }

  TORVU_REFLECT(TileMapShape, "torvu_impl::scene::dim2::collider::TileMapShape", "torvu-impl",
                reflect_doc(" Arbitrary tile map shape."),
                TORVU_FIELD(tile_map).doc(" A handle to tile map scene node.").saved_as("TileMap"),
                TORVU_FIELD(layer_name)
                    .doc(" Name of a collider layer in the tile map's tile set.")
                    .saved_as("LayerName"))
};

class ColliderShape {
 public:
#define TORVU_DIM2_SHAPE_CASE(Case, Record)                              \
  struct Case {                                                          \
    Record value;                                                        \
    friend bool operator==(const Case&, const Case&) = default;          \
    TORVU_REFLECT_CASE(Case, #Case, TORVU_FIELD_NAMED("0", value))       \
  }
  TORVU_DIM2_SHAPE_CASE(Ball, BallShape);
  TORVU_DIM2_SHAPE_CASE(Cuboid, CuboidShape);
  TORVU_DIM2_SHAPE_CASE(Capsule, CapsuleShape);
  TORVU_DIM2_SHAPE_CASE(Segment, SegmentShape);
  TORVU_DIM2_SHAPE_CASE(Triangle, TriangleShape);
  TORVU_DIM2_SHAPE_CASE(Trimesh, TrimeshShape);
  TORVU_DIM2_SHAPE_CASE(Heightfield, HeightfieldShape);
  TORVU_DIM2_SHAPE_CASE(TileMap, TileMapShape);
#undef TORVU_DIM2_SHAPE_CASE

  // The case index is the saved "Id".
  using Value = std::variant<Ball, Cuboid, Capsule, Segment, Triangle, Trimesh, Heightfield, TileMap>;
  static constexpr u32 kCaseCount = std::variant_size_v<Value>;

  Value value;

  // A ball of radius 0.5.
  ColliderShape() = default;
  template <class Case>
    requires std::is_constructible_v<Value, Case>
  ColliderShape(Case c) : value(std::move(c)) {}  // NOLINT(google-explicit-constructor)

  static ColliderShape ball(f32 radius) { return Ball{BallShape{radius}}; }
  static ColliderShape cuboid(glm::vec2 half_extents) { return Cuboid{CuboidShape{half_extents}}; }
  static ColliderShape capsule(glm::vec2 begin, glm::vec2 end, f32 radius) {
    return Capsule{CapsuleShape{begin, end, radius}};
  }
  static ColliderShape segment(glm::vec2 begin, glm::vec2 end) { return Segment{SegmentShape{begin, end}}; }
  static ColliderShape triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c) { return Triangle{TriangleShape{a, b, c}}; }
  static ColliderShape trimesh(std::vector<GeometrySource> sources) { return Trimesh{TrimeshShape{std::move(sources)}}; }
  static ColliderShape heightfield(Handle<Node> source) { return Heightfield{HeightfieldShape{{source}}}; }
  static ColliderShape tile_map(Handle<Node> tile_map, ImmutableString layer_name) {
    return TileMap{TileMapShape{{tile_map}, std::move(layer_name)}};
  }

  u32 index() const { return static_cast<u32>(value.index()); }
  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }
  // The default record of the case with that index; none past the last case.
  static std::optional<ColliderShape> default_of(u32 index);

  friend bool operator==(const ColliderShape&, const ColliderShape&) = default;

  // A region with u32 "Id" and the record under "0". Reading starts from the default record of
  // the saved case; an unknown id fails with "Unknown ID for type `ColliderShape`: `{}`".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(ColliderShape, "torvu_impl::scene::dim2::collider::ColliderShape", "torvu-impl", value,
                        reflect_doc(" Possible collider shapes."))
};

namespace physics {

// The native shape of `shape` in the collider's space, or null. `inverse_transform` is the
// inverse of the collider's isometric global transform; `nodes` holds the geometry sources.
// Triangle-mesh and height-field shapes, primitives the engine refuses (negative sizes,
// slivers) and tile maps that cannot be read yet give null.
SharedNativeShape collider_shape_into_native_shape(const ColliderShape& shape, const glm::mat4& inverse_transform,
                                                    const NodePool& nodes);

}  // namespace physics

}  // namespace torvu::dim2
