#pragma once

// A textured, coloured square that always faces the camera. Each frame it appends one quad to
// the dynamic batch of its material; the sprite shader turns the corners towards the camera.
#include <array>
#include <span>

#include "torvu-core/color.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/surface_data.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

class Graph;

// 40 bytes: the node's world position, the corner's texture coordinates, (size, rotation,
// corner offset x, corner offset y) and the colour.
struct SpriteVertex {
  glm::vec3 position{0.0f};
  glm::vec2 tex_coord{0.0f};
  glm::vec4 params{0.0f};
  std::array<u8, 4> color{};

  static std::span<const VertexAttributeDescriptor> layout();
};
static_assert(sizeof(SpriteVertex) == 40);

class Sprite final : public NodeOf<Sprite> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("60fd7e34-46c1-4ae9-8803-1f5f4c341518");

  Base base;
  InheritableVariable<Rect<f32>> uv_rect{Rect<f32>(0.0f, 0.0f, 1.0f, 1.0f)};
  InheritableVariable<UntypedResource> material;
  InheritableVariable<Color> color{Color{255, 255, 255, 255}};
  // Side of the square in world units.
  InheritableVariable<f32> size{0.2f};
  // Turn of the square in the camera plane, radians.
  InheritableVariable<f32> rotation{0.0f};
  InheritableVariable<bool> flip_x{false};
  InheritableVariable<bool> flip_y{false};

  // The builder's defaults, with a material of its own.
  Sprite();

  // ±size on every axis; culling uses the node's default world box, which ignores the size.
  AxisAlignedBoundingBox local_bounding_box() const override;
  AxisAlignedBoundingBox world_bounding_box() const override;
  // One quad in the forward pass; nothing in shadow passes.
  RenderCollectFlow collect_render_data(RenderCollectContext& context) override;

  // No group, the variant "Sprite (3D)".
  static GraphNodeConstructor<Node, Graph> constructor();
  // "Base", "UvRect", "Material", "Color", "Size", "Rotation", "FlipX", "FlipY".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Sprite, "torvu_impl::scene::sprite::Sprite", "torvu-impl", reflect_doc(" See module docs."),
                reflect_derived<Node>(), TORVU_FIELD(base).display_name("Base"),
                TORVU_FIELD(uv_rect).display_name("Uv Rect").setter(),
                TORVU_FIELD(material).display_name("Material"),
                TORVU_FIELD(color).display_name("Color").setter(),
                TORVU_FIELD(size).display_name("Size").min(0.0).step(0.1).setter(),
                TORVU_FIELD(rotation).display_name("Rotation").setter(),
                TORVU_FIELD(flip_x).display_name("Flip X").setter(),
                TORVU_FIELD(flip_y).display_name("Flip Y").setter())
};

class SpriteBuilder {
 public:
  // Makes the builder's own material of the sprite shader.
  explicit SpriteBuilder(BaseBuilder base_builder);
  SpriteBuilder&& with_uv_rect(Rect<f32> r) && {
    uv_rect_ = r;
    return std::move(*this);
  }
  SpriteBuilder&& with_material(UntypedResource m) && {
    material_ = std::move(m);
    return std::move(*this);
  }
  SpriteBuilder&& with_color(Color c) && {
    color_ = c;
    return std::move(*this);
  }
  SpriteBuilder&& with_size(f32 s) && {
    size_ = s;
    return std::move(*this);
  }
  SpriteBuilder&& with_rotation(f32 r) && {
    rotation_ = r;
    return std::move(*this);
  }
  SpriteBuilder&& with_flip_x(bool f) && {
    flip_x_ = f;
    return std::move(*this);
  }
  SpriteBuilder&& with_flip_y(bool f) && {
    flip_y_ = f;
    return std::move(*this);
  }
  Sprite build_sprite() &&;
  Node build_node() &&;
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
  Rect<f32> uv_rect_{0.0f, 0.0f, 1.0f, 1.0f};
  UntypedResource material_;
  Color color_{255, 255, 255, 255};
  f32 size_ = 0.2f;
  f32 rotation_ = 0.0f;
  bool flip_x_ = false;
  bool flip_y_ = false;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Sprite)

}  // namespace torvu
