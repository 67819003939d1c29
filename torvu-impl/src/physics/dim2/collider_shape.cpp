/*
 * Builds, saves and loads the 2D collider shapes and converts them for the physics engine. Simple
 * shapes are converted from their own numbers alone, while a tile map shape borrows another node
 * and moves its tile geometry into the collider's frame. A null result means that no native shape
 * could be made, which callers must handle.
 */
#include "torvu-impl/physics/dim2/collider_shape.hpp"

#include <fmt/format.h>

#include <glm/gtc/matrix_transform.hpp>

#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-impl/scene/tilemap/tile_map.hpp"

namespace torvu::dim2 {

// An index above 7 gives nullopt, so an unknown id can be told from a real shape.
std::optional<ColliderShape> ColliderShape::default_of(u32 index) {
  switch (index) {
    case 0:
      return ColliderShape(Ball{});
    case 1:
      return ColliderShape(Cuboid{});
    case 2:
      return ColliderShape(Capsule{});
    case 3:
      return ColliderShape(Segment{});
    case 4:
      return ColliderShape(Triangle{});
    case 5:
      return ColliderShape(Trimesh{});
    case 6:
      return ColliderShape(Heightfield{});
    case 7:
      return ColliderShape(TileMap{});
    default:
      return std::nullopt;
  }
}

VisitResult ColliderShape::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The id has to come first: the line below visits whichever alternative value holds by then.
  TORVU_VISIT_TRY(visit_variant_id(value, "ColliderShape", visitor));
  return std::visit([&](auto& c) { return torvu::visit("0", c.value, visitor); }, value);
}

namespace physics {

namespace dim2_collider_shape_cpp {

SharedNativeShape tile_map_shape(const TileMapShape& shape, const glm::mat4& inverse_transform,
                                 const NodePool& nodes) {
  const auto node = nodes.try_borrow(shape.tile_map.handle);
  if (!node) return nullptr;
  // A node answers component queries for its own type only.
  const TileMapCollisionSource* source =
      ComponentProvider<Node>::query_component_ref<tilemap::TileMap>(**node);
  if (source == nullptr) return nullptr;
  // Tile-grid x grows the other way than the tile map's own x.
  const glm::vec2 scale = source->collider_tile_scale();
  // With a scale of (2, 1), grid point (3, 1) lands at (-6, 1) in the tile map's own space.
  const glm::mat4 grid_to_map = glm::scale(glm::mat4(1.0f), glm::vec3(-scale.x, scale.y, 1.0f));
  // Applied from right to left: grid to tile map, tile map to world, world to collider. Swapping
  // the factors would put the triangles in the wrong place.
  const glm::mat4 grid_to_shape = inverse_transform * (**node).base().global_transform() * grid_to_map;
  std::vector<glm::vec2> vertices;
  std::vector<std::array<u32, 3>> triangles;
  // On false the shape is given up, so half-filled lists never become a mesh.
  if (!source->append_layer_triangles(shape.layer_name.as_str(), grid_to_shape, vertices, triangles))
    return nullptr;
  return share(NativeShape::trimesh(std::move(vertices), std::move(triangles)));
}

}  // namespace dim2_collider_shape_cpp

SharedNativeShape collider_shape_into_native_shape(const ColliderShape& shape,
                                                   const glm::mat4& inverse_transform,
                                                   const NodePool& nodes) {
  // An alternative without its own branch falls to the last else and yields null, not a compile
  // error.
  return std::visit(
      [&]<class Case>(const Case& c) -> SharedNativeShape {
        const auto& r = c.value;
        if constexpr (std::is_same_v<Case, ColliderShape::Ball>) {
          return share(NativeShape::ball(r.radius));
        } else if constexpr (std::is_same_v<Case, ColliderShape::Cuboid>) {
          return share(NativeShape::cuboid(r.half_extents));
        } else if constexpr (std::is_same_v<Case, ColliderShape::Capsule>) {
          return share(NativeShape::capsule(r.begin, r.end, r.radius));
        } else if constexpr (std::is_same_v<Case, ColliderShape::Segment>) {
          return share(NativeShape::segment(r.begin, r.end));
        } else if constexpr (std::is_same_v<Case, ColliderShape::Triangle>) {
          return share(NativeShape::triangle(r.a, r.b, r.c));
        } else if constexpr (std::is_same_v<Case, ColliderShape::TileMap>) {
          return dim2_collider_shape_cpp::tile_map_shape(r, inverse_transform, nodes);
        } else {
          // Triangle meshes and height fields take no part in 2D physics.
          return nullptr;
        }
      },
      shape.value);
}

}  // namespace physics

}  // namespace torvu::dim2
