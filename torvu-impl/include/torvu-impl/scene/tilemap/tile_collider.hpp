#pragma once

// What shape a tile has in one collider layer, and the custom triangle-mesh shape resource. The
// 2D physics builds a tile map's one triangle mesh by appending every tile's shape.
#include <array>
#include <expected>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-math/triangle_definition.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu::tilemap {

// Custom tile colliders can be written as text: groups of two numbers joined by a comma are
// vertex positions, groups of three are the vertex indices of a triangle, and every other
// character is ignored. "0,0 1,1 1,0 0,1,2" and "(0,0) (1,1) (1,0) [0,1,2]" are the same shape.
class CustomTileCollider final : public ResourceDataOf<CustomTileCollider> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("118da556-a444-4bd9-bd88-12d78d26107f");

  // Tile units: the tile covers (0, 0) to (1, 1).
  std::vector<glm::vec2> vertices;
  // Every index names a vertex (checked where the shape is built).
  std::vector<TriangleDefinition> triangles;

  CustomTileCollider() = default;
  CustomTileCollider(std::vector<glm::vec2> v, std::vector<TriangleDefinition> t)
      : vertices(std::move(v)), triangles(std::move(t)) {}

  friend bool operator==(const CustomTileCollider& a, const CustomTileCollider& b) {
    return a.vertices == b.vertices && a.triangles == b.triangles;
  }

  // "(0, 0) (1, 0) (0, 1) [0, 1, 2]"; empty for an empty collider.
  std::string to_string() const;
  // The text notation above. Refuses, naming the position of the group, a group of one number or
  // of more than three, and a triangle index that is not a u32.
  static std::expected<CustomTileCollider, std::string> parse(std::string_view text);
  // Whether every triangle names existing vertices and every vertex is finite.
  bool is_well_formed() const;

  std::expected<void, io::FileError> save(const std::filesystem::path& path) override;
  bool can_be_saved() const override { return true; }

  TORVU_REFLECT(
      CustomTileCollider, "torvu_impl::scene::tilemap::tile_collider::CustomTileCollider", "torvu-impl",
      reflect_doc(" Triangles that make up the collider of a tile. A custom tile collider can be converted "
                  "to and from text: two numbers joined by a comma are a vertex position, three numbers "
                  "joined by commas are the indices of a triangle's vertices (read as integers), and every "
                  "other character is ignored. For example \"0,0 1,1 1,0 0,1,2\" is valid, and so is "
                  "\"(0,0) (1,1) (1,0) [0,1,2]\"."),
      TORVU_FIELD(vertices)
          .doc(" The vertices of the triangles, with the boundaries of the tile being between (0,0) and "
               "(1,1).")
          .saved_as("Vertices"),
      TORVU_FIELD(triangles).doc(" The indices of the vertices of each triangle").saved_as("Triangles"))
};

using CustomTileColliderResource = Resource<CustomTileCollider>;

class TileCollider {
 public:
  struct None {
    friend bool operator==(const None&, const None&) = default;
    TORVU_REFLECT_CASE(None, "None")
  };
  struct Rectangle {
    friend bool operator==(const Rectangle&, const Rectangle&) = default;
    TORVU_REFLECT_CASE(Rectangle, "Rectangle")
  };
  struct Custom {
    CustomTileColliderResource value;
    friend bool operator==(const Custom&, const Custom&) = default;
    TORVU_REFLECT_CASE(Custom, "Custom", TORVU_FIELD_NAMED("0", value))
  };
  struct Mesh {
    friend bool operator==(const Mesh&, const Mesh&) = default;
    TORVU_REFLECT_CASE(Mesh, "Mesh")
  };
  // The case index is the saved "Id".
  using Value = std::variant<None, Rectangle, Custom, Mesh>;

  Value value;

  TileCollider() = default;
  template <class Case>
  requires std::is_constructible_v<Value, Case> TileCollider(Case c)
      : value(std::move(c)) {}  // NOLINT(google-explicit-constructor)
  static TileCollider custom(CustomTileColliderResource resource) { return Custom{std::move(resource)}; }

  friend bool operator==(const TileCollider&, const TileCollider&) = default;

  // Appends the tile's triangles (indices counted from the list's length) and then its
  // vertices, each the tile-grid point mapped by `transform` (divided by w unless w is 0).
  // `position` is the tile's grid position with z = 0. A custom collider that is not loaded, or
  // whose triangles name missing vertices or whose vertices are not finite, adds nothing (the
  // latter warned once per resource); so does a shape that would take the mesh past u32 indices.
  void build_collider_shape(const glm::mat4& transform, const glm::vec3& position,
                            std::vector<glm::vec2>& vertices,
                            std::vector<std::array<u32, 3>>& triangles) const;

  // "None", "Rectangle", "Mesh", "Custom(<text form>)" or "Custom(unloaded)".
  std::string debug(bool alternate = false) const;
  // Region `name` holding "Id" and, for Custom, the resource under "0".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT_VARIANT(TileCollider, "torvu_impl::scene::tilemap::tile_collider::TileCollider", "torvu-impl",
                        value, reflect_doc(" Supported collider types for tiles."))
};

}  // namespace torvu::tilemap

namespace torvu {
// Prints its own text: a custom collider shows its shape.
template <>
struct Reflector<tilemap::TileCollider> : RecordReflector<tilemap::TileCollider> {
  static void fmt(const tilemap::TileCollider& self, std::string& out, bool alternate) {
    out += self.debug(alternate);
  }
};
}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::CustomTileCollider)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileCollider)
TORVU_REFLECT_TABLE_ELSEWHERE(Resource<tilemap::CustomTileCollider>)

}  // namespace torvu
