/*
 * Draws a flat unit square, placed by its node's transform, as two textured triangles. When render
 * data is collected, the four corners are computed on the CPU in world space and a callback
 * appends them to the vertex and triangle buffers the storage hands it. The square therefore needs
 * no mesh of its own, and a change to its colour, flips or transform shows at the next collection.
 */
#include "torvu-impl/scene/rectangle.hpp"

#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/sort_key.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"

namespace torvu {

namespace rectangle_cpp {

// Position, texture coordinates and colour, in the order the quad's initialisers fill a vertex. A
// change to the vertex record has to be made here too, or the attributes are read from the wrong
// bytes.
constexpr VertexAttributeDescriptor kRectangleLayout[] = {
    {VertexAttributeUsage::Position, VertexAttributeDataType::F32, 3, 0, 0, false},
    {VertexAttributeUsage::TexCoord0, VertexAttributeDataType::F32, 2, 0, 1, false},
    {VertexAttributeUsage::Color, VertexAttributeDataType::U8, 4, 0, 2, true},
};

// Takes a corner of the local z = 0 plane through the matrix and divides by w, so (2, 4, 6, 2)
// becomes (1, 2, 3). With w at zero the division is skipped, which keeps infinities and NaN out of
// the vertex buffer.
glm::vec3 corner_of(const glm::mat4& m, f32 x, f32 y) {
  const glm::vec4 h = m * glm::vec4(x, y, 0.0f, 1.0f);
  return h.w != 0.0f ? glm::vec3(h) / h.w : glm::vec3(h);
}

}  // namespace rectangle_cpp

std::span<const VertexAttributeDescriptor> RectangleVertex::layout() { return rectangle_cpp::kRectangleLayout; }

// Each rectangle starts with an embedded material of its own, built from the standard 2D shader.
Rectangle::Rectangle()
    : material(UntypedResource::new_embedded(std::make_unique<Material>(Material::from_shader(standard_2d_shader().resource)))) {}

RenderCollectFlow Rectangle::collect_render_data(RenderCollectContext& context) {
  if (context.storage == nullptr || context.dynamic_surface_cache == nullptr) return RenderCollectFlow::Continue;
  if (!should_be_rendered(context.frustum, context.render_mask)) return RenderCollectFlow::Continue;
  if (is_shadow_pass(context.render_pass_name)) return RenderCollectFlow::Continue;
  const Rect<f32>& uv = uv_rect.get();
  // A rectangle with x 0.25 and width 0.5 gives s0 = 0.25 and s1 = 0.75. Flipping swaps the two
  // ends, so the image is mirrored inside the same part of the texture while the corners and their
  // winding stay as they were.
  f32 s0 = uv.x(), s1 = uv.x() + uv.w(), t0 = uv.y(), t1 = uv.y() + uv.h();
  if (flip_x.get()) std::swap(s0, s1);
  if (flip_y.get()) std::swap(t0, t1);
  const glm::mat4& m = base.global_transform();
  const Color c = color.get();
  const std::array<u8, 4> rgba{c.r, c.g, c.b, c.a};
  using rectangle_cpp::corner_of;
  const std::array<RectangleVertex, 4> quad{{{corner_of(m, 0.5f, 0.5f), {s0, t0}, rgba},
                                             {corner_of(m, -0.5f, 0.5f), {s1, t0}, rgba},
                                             {corner_of(m, -0.5f, -0.5f), {s1, t1}, rgba},
                                             {corner_of(m, 0.5f, -0.5f), {s0, t1}, rgba}}};
  // Without an observer the identity matrix stands in, so the sort key then comes from the world
  // position alone.
  const glm::mat4 view = context.observer != nullptr ? context.observer->view_matrix : glm::mat4(1.0f);
  context.storage->push_triangles(
      *context.dynamic_surface_cache, RectangleVertex::layout(), material.get(), RenderPath::Forward,
      render_sort_key(view, base.global_position()), base.self_handle(),
      [&](VertexBuffer& vertices, TriangleBuffer& triangles) {
        // The buffer may already hold other geometry, so the count is taken before the pushes. If
        // it is 8, the four corners land at 8 to 11 and the triangles become 8, 9, 10 and 8, 10,
        // 11.
        const u32 first = vertices.vertex_count;
        for (const RectangleVertex& v : quad) {
          if (auto pushed = vertices.push_vertex(v); !pushed) panic(pushed.error().debug());
        }
        ++vertices.modifications_counter;
        const TriangleDefinition pair[] = {{{0, 1, 2}}, {{0, 2, 3}}};
        triangles.push_triangles_with_offset(first, pair);
        ++triangles.modifications_counter;
      });
  return RenderCollectFlow::Continue;
}

GraphNodeConstructor<Node, Graph> Rectangle::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<Rectangle>().with_variant("Rectangle (2D Sprite)", [](Graph&) {
    Rectangle rectangle;
    rectangle.base = BaseBuilder().with_name("Sprite (2D)").build_base();
    return VariantResult<Node>::owned(Node(std::move(rectangle)));
  });
}

VisitResult Rectangle::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("Color", color, visitor));
  TORVU_VISIT_TRY(torvu::visit("UvRect", uv_rect, visitor));
  TORVU_VISIT_TRY(torvu::visit("Material", material, visitor));
  TORVU_VISIT_TRY(torvu::visit("FlipX", flip_x, visitor));
  return torvu::visit("FlipY", flip_y, visitor);
}

}  // namespace torvu
