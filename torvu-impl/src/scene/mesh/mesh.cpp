#include "torvu-impl/scene/mesh/mesh.hpp"

#include <fmt/format.h>

#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-impl/graph.hpp"
#include "torvu-impl/renderer/bundle.hpp"
#include "torvu-impl/renderer/renderer.hpp"
#include "torvu-impl/scene/mesh/batch.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/visit_variant.hpp"

namespace torvu {

namespace mesh_cpp {

// Small unskinned surfaces go into the frame's shared buffer in world space; false leaves the
// surface to be drawn as an instance.
bool batch_dynamically(const Mesh& mesh, const Surface& surface, RenderCollectContext& context) {
  auto guard = surface.data.untyped.lock();
  const ResourceState::Ok* ok = guard->state.as_ok();
  if (ok == nullptr || ok->data.get().reflect().type_id() != TypeId::of<SurfaceData>()) return false;
  const auto& data = static_cast<const SurfaceData&>(ok->data.get());
  if (data.vertex_buffer.vertex_count >= kDynamicBatchMaxVertices) return false;
  std::vector<VertexAttributeDescriptor> layout;
  for (const VertexAttribute& a : data.vertex_buffer.dense_layout) {
    layout.push_back({a.usage, a.data_type, a.size, a.divisor, a.shader_location, a.normalized});
  }
  const glm::mat4 world = mesh.base.global_transform();
  context.storage->push_triangles(*context.dynamic_surface_cache, layout, surface.material.get(),
                                  mesh.render_path.get(), resource_identity_hash(surface.data.untyped),
                                  mesh.base.self_handle(), [&](VertexBuffer& vertices, TriangleBuffer& triangles) {
                                    if (!append_transformed(data, world, vertices, triangles)) {
                                      panic("Vertex size must match!");
                                    }
                                  });
  return true;
}

}  // namespace mesh_cpp

VisitResult VisitTraits<RenderPath>::visit(std::string_view name, RenderPath& value, Visitor& visitor) {
  return visit_enum_id(name, value, 2, "RenderPath", visitor);
}

VisitResult VisitTraits<BatchingMode>::visit(std::string_view name, BatchingMode& value, Visitor& visitor) {
  return visit_enum_id(name, value, 3, "BatchingMode", visitor);
}

AxisAlignedBoundingBox Mesh::local_bounding_box() const {
  if (!local_bounding_box_dirty_) return local_bounding_box_;
  AxisAlignedBoundingBox box;
  bool any = false;
  for (const Surface& surface : surfaces.get()) {
    auto guard = surface.data.untyped.lock();
    const ResourceState::Ok* loaded = guard->state.as_ok();
    if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<SurfaceData>()) continue;
    const VertexBuffer& vertices = static_cast<const SurfaceData&>(loaded->data.get()).vertex_buffer;
    for (u32 i = 0; i < vertices.vertex_count; ++i) {
      const auto position = vertices.read_vec3(i, VertexAttributeUsage::Position);
      if (!position) break;
      box.add_point(*position);
      any = true;
    }
  }
  local_bounding_box_ = any ? box : unit_bounding_box();
  local_bounding_box_dirty_ = false;
  return local_bounding_box_;
}

std::optional<AnyRef> Mesh::query_component_ref(TypeId type) const {
  if (type == TypeId::of<MeshShapeSource>()) return AnyRef{static_cast<const MeshShapeSource*>(this), type};
  return NodeOf<Mesh>::query_component_ref(type);
}

RenderCollectFlow Mesh::collect_render_data(RenderCollectContext& context) {
  if (context.storage == nullptr) return RenderCollectFlow::Continue;
  if (!should_be_rendered(context.frustum, context.render_mask)) return RenderCollectFlow::Continue;
  if (is_shadow_pass(context.render_pass_name) && !base.cast_shadows()) return RenderCollectFlow::Continue;
  std::vector<f32> weights;
  for (const BlendShape& shape : blend_shapes.get()) weights.push_back(shape.weight / 100.0f);
  const bool dynamic = batching_mode.get() == BatchingMode::Dynamic && blend_shapes.get().empty() &&
                       context.dynamic_surface_cache != nullptr;
  for (const Surface& surface : surfaces.get()) {
    if (dynamic && surface.bones.get().empty() && mesh_cpp::batch_dynamically(*this, surface, context)) continue;
    SurfaceInstanceData instance;
    instance.world_transform = base.global_transform();
    instance.node_handle = base.self_handle();
    instance.blend_shapes_weights = weights;
    if (context.graph != nullptr) {
      for (const Handle<Node>& bone : surface.bones.get()) {
        auto node = context.graph->pool().try_borrow(bone);
        instance.bone_matrices.push_back(node ? (*node)->base().global_transform() * (*node)->base().inv_bind_pose_transform()
                                              : glm::mat4(1.0f));
      }
    }
    context.storage->push(surface.data, surface.material.get(), render_path.get(),
                          resource_identity_hash(surface.data.untyped), std::move(instance));
  }
  return RenderCollectFlow::Continue;
}

AxisAlignedBoundingBox Mesh::world_bounding_box() const {
  return transform_bounding_box(local_bounding_box(), base.global_transform());
}

GraphNodeConstructor<Node, Graph> Mesh::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<Mesh>()
      .with_group("Mesh")
      .with_variant("Empty",
                    [](Graph&) { return VariantResult<Node>::owned(MeshBuilder(BaseBuilder().with_name("Mesh")).build_node()); })
      .with_variant("Cube", [](Graph&) {
        return VariantResult<Node>::owned(
            MeshBuilder(BaseBuilder().with_name("Cube")).with_surfaces({Surface::make_default()}).build_node());
      });
}

VisitResult Mesh::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Common", visitor));
  TORVU_VISIT_TRY(torvu::visit("Surfaces", surfaces, visitor));
  TORVU_VISIT_TRY(torvu::visit("RenderPath", render_path, visitor));
  (void)torvu::visit("BatchingMode", batching_mode, visitor);
  (void)torvu::visit("BlendShapesPropertyName", blend_shapes_property_name, visitor);
  (void)torvu::visit("BlendShapes", blend_shapes, visitor);
  if (visitor.is_reading()) local_bounding_box_dirty_ = true;
  return {};
}

Node MeshBuilder::build_node() && {
  Mesh mesh(std::move(base_builder_).build_base());
  mesh.surfaces = InheritableVariable<std::vector<Surface>>(std::move(surfaces_));
  mesh.blend_shapes = InheritableVariable<std::vector<BlendShape>>(std::move(blend_shapes_));
  mesh.render_path = InheritableVariable<RenderPath>(render_path_);
  mesh.batching_mode = InheritableVariable<BatchingMode>(batching_mode_);
  return Node(std::move(mesh));
}

Handle<Node> MeshBuilder::build(Graph& graph) && { return graph.add_node(std::move(*this).build_node()); }

}  // namespace torvu
