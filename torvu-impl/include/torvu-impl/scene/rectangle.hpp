#pragma once

// The simplest node of 2D scenes: a textured, tinted unit quad in the node's xy-plane, drawn in
// the forward pass; rectangles of one material and sort key share one batch.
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

// 24 bytes: world position, texture coordinate, colour.
struct RectangleVertex {
  glm::vec3 position{0.0f};
  glm::vec2 tex_coord{0.0f};
  std::array<u8, 4> color{};

  static std::span<const VertexAttributeDescriptor> layout();
};
static_assert(sizeof(RectangleVertex) == 24);

class Rectangle final : public NodeOf<Rectangle> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("bb57b5e0-367a-4490-bf30-7f547407d5b5");

  Base base;
  InheritableVariable<Color> color{Color{255, 255, 255, 255}};
  // The part of the texture shown; (0, 0) is its top-left corner.
  InheritableVariable<Rect<f32>> uv_rect{Rect<f32>(0.0f, 0.0f, 1.0f, 1.0f)};
  // A texture goes to the default material's "diffuseTexture".
  InheritableVariable<UntypedResource> material;
  InheritableVariable<bool> flip_x{false};
  InheritableVariable<bool> flip_y{false};

  // A material of its own from the built-in 2D shader.
  Rectangle();

  void set_uv_rect(Rect<f32> r) { uv_rect.replace_and_mark(r); }
  void set_flip_x(bool f) { flip_x.replace_and_mark(f); }
  void set_flip_y(bool f) { flip_y.replace_and_mark(f); }

  // One quad, never in shadow passes.
  RenderCollectFlow collect_render_data(RenderCollectContext& context) override;

  // No group, the variant "Rectangle (2D Sprite)".
  static GraphNodeConstructor<Node, Graph> constructor();
  // "Base", "Color", "UvRect", "Material", "FlipX", "FlipY".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Rectangle, "torvu_impl::scene::dim2::rectangle::Rectangle", "torvu-impl",
                reflect_doc(" See module docs."), reflect_derived<Node>(),
                TORVU_FIELD(base).display_name("Base"), TORVU_FIELD(color).display_name("Color").setter(),
                TORVU_FIELD(uv_rect).display_name("Uv Rect").setter(),
                TORVU_FIELD(material).display_name("Material"),
                TORVU_FIELD(flip_x).display_name("Flip X").setter(),
                TORVU_FIELD(flip_y).display_name("Flip Y").setter())
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Rectangle)

}  // namespace torvu
