/*
 * Draws a scene node as one textured quad of two triangles, rebuilt from the node's current values
 * on each collection that passes the visibility and shadow checks. The four vertices share one
 * world position; size, rotation and corner offset travel beside it in `Custom0`, so spreading the
 * quad out is left to the shader. The same fields are stored through a visitor, and a builder
 * gathers them as plain values and wraps them in inheritable variables when it is consumed.
 */
#include "torvu-impl/scene/sprite.hpp"

#include <cstring>

#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/sort_key.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"

namespace torvu {

namespace sprite_cpp {

// The entries follow the field order of `SpriteVertex`, because its raw bytes are pushed as they
// are: offsets 0, 12, 20 and 36, 40 bytes in all. The last flag marks the colour as normalised, so
// a byte of 255 reaches the shader as 1.0.
constexpr VertexAttributeDescriptor kSpriteLayout[] = {
    {VertexAttributeUsage::Position, VertexAttributeDataType::F32, 3, 0, 0, false},
    {VertexAttributeUsage::TexCoord0, VertexAttributeDataType::F32, 2, 0, 1, false},
    {VertexAttributeUsage::Custom0, VertexAttributeDataType::F32, 4, 0, 2, false},
    {VertexAttributeUsage::Color, VertexAttributeDataType::U8, 4, 0, 3, true},
};

// Each call embeds a new material, so editing one sprite's default material does not change
// another's.
UntypedResource new_sprite_material() {
  return UntypedResource::new_embedded(std::make_unique<Material>(Material::from_shader(standard_sprite_shader().resource)));
}

}  // namespace sprite_cpp

std::span<const VertexAttributeDescriptor> SpriteVertex::layout() { return sprite_cpp::kSpriteLayout; }

Sprite::Sprite() : material(sprite_cpp::new_sprite_material()) {}

AxisAlignedBoundingBox Sprite::local_bounding_box() const {
  // `size` is used as a half extent: 0.5 gives a box from -0.5 to 0.5 on each axis.
  const f32 s = size.get();
  return AxisAlignedBoundingBox{glm::vec3(-s), glm::vec3(s)};
}

AxisAlignedBoundingBox Sprite::world_bounding_box() const {
  return transform_bounding_box(unit_bounding_box(), base.global_transform());
}

RenderCollectFlow Sprite::collect_render_data(RenderCollectContext& context) {
  if (context.storage == nullptr || context.dynamic_surface_cache == nullptr) return RenderCollectFlow::Continue;
  if (!should_be_rendered(context.frustum, context.render_mask)) return RenderCollectFlow::Continue;
  // Sprites cast no shadows; their own cast-shadows flag has no say outside shadow passes.
  if (is_shadow_pass(context.render_pass_name)) return RenderCollectFlow::Continue;

  const Rect<f32>& uv = uv_rect.get();
  // `ua` is the right edge and `ub` the left: x 0.25 with w 0.5 gives 0.75 and 0.25. A flip swaps
  // the pair, which mirrors the texture while the corners and the winding stay as they are.
  f32 ua = uv.x() + uv.w(), ub = uv.x();
  f32 va = uv.y(), vb = uv.y() + uv.h();
  if (flip_x.get()) std::swap(ua, ub);
  if (flip_y.get()) std::swap(va, vb);

  const glm::vec3 position = base.global_position();
  const Color c = color.get();
  const std::array<u8, 4> rgba{c.r, c.g, c.b, c.a};
  const glm::vec2 corners[4] = {{0.5f, 0.5f}, {-0.5f, 0.5f}, {-0.5f, -0.5f}, {0.5f, -0.5f}};
  const glm::vec2 uvs[4] = {{ua, va}, {ub, va}, {ub, vb}, {ua, vb}};
  std::array<SpriteVertex, 4> quad;
  for (usize i = 0; i < 4; ++i) {
    quad[i] = SpriteVertex{position, uvs[i], glm::vec4(size.get(), rotation.get(), corners[i].x, corners[i].y), rgba};
  }
  // Without an observer the key is worked out against an identity view matrix.
  const u64 key = context.observer != nullptr ? render_sort_key(context.observer->view_matrix, position)
                                              : render_sort_key(glm::mat4(1.0f), position);
  context.storage->push_triangles(
      *context.dynamic_surface_cache, SpriteVertex::layout(), material.get(), RenderPath::Forward, key,
      base.self_handle(), [&](VertexBuffer& vertices, TriangleBuffer& triangles) {
        // Taken before the pushes, because they raise `vertex_count`. The indices below are
        // relative to it: with 8 vertices already in the buffer, the triangles become 8, 9, 10 and
        // 8, 10, 11.
        const u32 first = vertices.vertex_count;
        for (const SpriteVertex& v : quad) {
          auto pushed = vertices.push_vertex_bytes(
              std::span<const u8>(reinterpret_cast<const u8*>(&v), sizeof(SpriteVertex)));
          if (!pushed) panic(pushed.error().debug());
        }
        ++vertices.modifications_counter;
        {
          const TriangleDefinition pair[] = {{{0, 1, 2}}, {{0, 2, 3}}};
          triangles.push_triangles_with_offset(first, pair);
        }
        ++triangles.modifications_counter;
      });
  return RenderCollectFlow::Continue;
}

GraphNodeConstructor<Node, Graph> Sprite::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<Sprite>().with_variant("Sprite (3D)", [](Graph&) {
    return VariantResult<Node>::owned(SpriteBuilder(BaseBuilder().with_name("Sprite")).build_node());
  });
}

VisitResult Sprite::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The same calls serve reading and writing, and the first one that fails ends the visit with the
  // later fields untouched. Each string names its field in the stored data, so changing one breaks
  // the match with data already saved.
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("UvRect", uv_rect, visitor));
  TORVU_VISIT_TRY(torvu::visit("Material", material, visitor));
  TORVU_VISIT_TRY(torvu::visit("Color", color, visitor));
  TORVU_VISIT_TRY(torvu::visit("Size", size, visitor));
  TORVU_VISIT_TRY(torvu::visit("Rotation", rotation, visitor));
  TORVU_VISIT_TRY(torvu::visit("FlipX", flip_x, visitor));
  return torvu::visit("FlipY", flip_y, visitor);
}

SpriteBuilder::SpriteBuilder(BaseBuilder base_builder)
    : base_builder_(std::move(base_builder)), material_(sprite_cpp::new_sprite_material()) {}

Sprite SpriteBuilder::build_sprite() && {
  // The constructor has already made a default material, which the builder's own replaces below.
  // The base builder and the material are moved out, so a builder yields one sprite.
  Sprite sprite;
  sprite.base = std::move(base_builder_).build_base();
  sprite.uv_rect = InheritableVariable<Rect<f32>>(uv_rect_);
  sprite.material = InheritableVariable<UntypedResource>(std::move(material_));
  sprite.color = InheritableVariable<Color>(color_);
  sprite.size = InheritableVariable<f32>(size_);
  sprite.rotation = InheritableVariable<f32>(rotation_);
  sprite.flip_x = InheritableVariable<bool>(flip_x_);
  sprite.flip_y = InheritableVariable<bool>(flip_y_);
  return sprite;
}

Node SpriteBuilder::build_node() && { return Node(std::move(*this).build_sprite()); }

Handle<Node> SpriteBuilder::build(Graph& graph) && { return graph.add_node(std::move(*this).build_node()); }

}  // namespace torvu
