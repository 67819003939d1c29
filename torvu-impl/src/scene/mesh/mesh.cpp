#include "torvu-impl/scene/mesh/mesh.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <fmt/format.h>

#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/lightmap.hpp"
#include "torvu-impl/scene/mesh/batch.hpp"
#include "torvu-impl/scene/render_data.hpp"
#include "torvu-impl/scene/scene_drawing.hpp"
#include "torvu-impl/scene/sort_key.hpp"
#include "torvu-impl/scene/surface_primitives.hpp"
#include "torvu-material/built_in_shader.hpp"
#include "torvu-material/material.hpp"
#include "torvu-texture/built_in_texture.hpp"

namespace torvu {

namespace mesh_cpp {

const SurfaceData* loaded_surface(const ResourceState& state) {
  const ResourceState::Ok* ok = state.as_ok();
  if (ok == nullptr || ok->data.get().reflect().type_id() != TypeId::of<SurfaceData>()) return nullptr;
  return &static_cast<const SurfaceData&>(ok->data.get());
}

// Each bone's matrix as the skinning shaders take it: its global transform after its inverse
// bind pose (the identity for a bone gone from the graph).
std::vector<glm::mat4> bone_matrices(const Surface& surface, const Graph& graph) {
  std::vector<glm::mat4> out;
  out.reserve(surface.bones.get().size());
  for (const Handle<Node>& bone : surface.bones.get()) {
    auto node = graph.pool().try_borrow(bone);
    out.push_back(node ? (*node)->base().global_transform() * (*node)->base().inv_bind_pose_transform()
                       : glm::mat4(1.0f));
  }
  return out;
}

// Small surfaces go into the frame's shared buffer in world space, a skinned one posed by its
// bones; false leaves the surface to be drawn as an instance.
bool batch_dynamically(const Mesh& mesh, const Surface& surface, RenderCollectContext& context, u64 sort_index) {
  const bool skinned = !surface.bones.get().empty();
  if (skinned && context.graph == nullptr) return false;
  auto guard = surface.data.get().untyped.lock();
  const SurfaceData* loaded = loaded_surface(guard->state);
  if (loaded == nullptr) return false;
  const SurfaceData& data = *loaded;
  if (data.vertex_buffer.vertex_count >= (skinned ? kDynamicBatchMaxSkinnedVertices : kDynamicBatchMaxVertices))
    return false;
  std::vector<glm::mat4> bones;
  if (skinned) {
    bones = bone_matrices(surface, *context.graph);
    if (!skinnable(data, bones.size())) return false;
  }
  std::vector<VertexAttributeDescriptor> layout;
  for (const VertexAttribute& a : data.vertex_buffer.dense_layout) {
    layout.push_back({a.usage, a.data_type, a.size, a.divisor, a.shader_location, a.normalized});
  }
  const glm::mat4 world = mesh.base.global_transform();
  context.storage->push_triangles(*context.dynamic_surface_cache, layout, surface.material.get(),
                                  mesh.render_path.get(), sort_index, mesh.base.self_handle(), [&](VertexBuffer& vertices, TriangleBuffer& triangles) {
                                    if (!(skinned ? append_skinned(data, bones, vertices, triangles)
                                                  : append_transformed(data, world, vertices, triangles))) {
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
  // Every position of every loaded surface (with static batching: of the batches).
  auto each_position = [&](const auto& visit) {
    auto of_surface = [&](const SurfaceResource& resource) {
      auto guard = resource.untyped.lock();
      const SurfaceData* data = mesh_cpp::loaded_surface(guard->state);
      if (data == nullptr) return;
      const VertexBuffer& vertices = data->vertex_buffer;
      for (const VertexAttribute& a : vertices.dense_layout) {
        if (a.usage != VertexAttributeUsage::Position || a.byte_size() != 12) continue;
        for (u32 i = 0; i < vertices.vertex_count; ++i) {
          glm::vec3 p;
          std::memcpy(&p.x, vertices.data.data() + usize(i) * vertices.vertex_size + a.offset, 12);
          visit(p);
        }
        break;
      }
    };
    if (batching_mode.get() == BatchingMode::Static) {
      auto container = batch_container.lock();
      for (const auto& [key, batch] : container->batches) of_surface(batch.data);
    } else {
      for (const Surface& surface : surfaces.get()) of_surface(surface.data.get());
    }
  };
  each_position([&](glm::vec3 p) { box.add_point(p); });
  // The ball about the box's centre that holds every position: a turned mesh keeps it, while the
  // box turned with it grows by up to the square root of 3.
  f32 radius_squared = 0.0f;
  const glm::vec3 centre = box.center();
  each_position([&](glm::vec3 p) { radius_squared = std::max(radius_squared, glm::dot(p - centre, p - centre)); });
  local_bounding_box_ = box;
  local_bounding_radius_ = std::sqrt(radius_squared);
  local_bounding_box_dirty_ = false;
  return local_bounding_box_;
}

std::optional<Mesh::Ball> Mesh::world_ball() const {
  const AxisAlignedBoundingBox box = local_bounding_box();
  // Skinned and morphing surfaces move their vertices away from the positions the ball holds.
  if (!bone_positions_.empty() || !blend_shapes.get().empty() || batching_mode.get() == BatchingMode::Static ||
      box.min.x > box.max.x)
    return std::nullopt;
  for (const Surface& surface : surfaces.get())
    if (!surface.bones.get().empty()) return std::nullopt;
  const glm::mat4& m = base.global_transform();
  const glm::vec3 centre(m * glm::vec4(box.center(), 1.0f));
  const f32 scale = std::max({glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])), glm::length(glm::vec3(m[2]))});
  const f32 radius = local_bounding_radius_ * scale;
  if (!std::isfinite(radius) || !std::isfinite(centre.x + centre.y + centre.z)) return std::nullopt;
  return Ball{centre, radius};
}

bool Mesh::ball_meets(const Frustum& frustum) const {
  // Unturned, the world box is as tight as the local one: the ball would rarely tell more.
  const glm::mat4& m = base.global_transform();
  if (m[0][1] == 0.0f && m[0][2] == 0.0f && m[1][0] == 0.0f && m[1][2] == 0.0f && m[2][0] == 0.0f && m[2][1] == 0.0f)
    return true;
  const std::optional<Ball> ball = world_ball();
  if (!ball) return true;
  for (const Plane& plane : frustum.planes())
    if (plane.signed_distance(ball->centre) < -ball->radius) return false;
  return true;
}

AxisAlignedBoundingBox Mesh::culling_box() const {
  AxisAlignedBoundingBox box = world_bounding_box();
  if (const std::optional<Ball> ball = world_ball()) {
    box.min = glm::max(box.min, ball->centre - glm::vec3(ball->radius));
    box.max = glm::min(box.max, ball->centre + glm::vec3(ball->radius));
  }
  return box;
}

AxisAlignedBoundingBox Mesh::world_bounding_box() const {
  AxisAlignedBoundingBox box;
  if (batching_mode.get() == BatchingMode::Static && !batch_container.is_empty()) {
    box = local_bounding_box();
  } else {
    box = transform_bounding_box(local_bounding_box(), base.global_transform());
  }
  for (const glm::vec3& p : bone_positions_) box.add_point(p);
  return box;
}

void Mesh::on_global_transform_changed(const glm::mat4&, NativeSyncContext& context) {
  bone_positions_.clear();
  for (const Surface& surface : surfaces.get()) {
    for (const Handle<Node>& bone : surface.bones.get()) {
      if (auto node = context.nodes.try_borrow(bone)) bone_positions_.push_back((*node)->base().global_position());
    }
  }
}

BatchingMode Mesh::set_batching_mode(BatchingMode mode) {
  if (mode != BatchingMode::Static) batch_container.clear();
  local_bounding_box_dirty_ = true;
  return batching_mode.replace_and_mark(mode);
}

std::optional<AnyRef> Mesh::query_component_ref(TypeId type) const {
  if (type == TypeId::of<MeshShapeSource>()) return AnyRef{static_cast<const MeshShapeSource*>(this), type};
  return NodeOf<Mesh>::query_component_ref(type);
}

RenderCollectFlow Mesh::collect_static_batch(RenderCollectContext& context, u64 sort_index) {
  auto container = batch_container.lock();
  if (container->batches.empty() && context.graph != nullptr) {
    const Graph& graph = *context.graph;
    if (!graph.pool().try_borrow(base.self_handle())) panic("Handle must be valid!");
    RenderCollectContext inner = context;
    inner.storage = &*container;
    inner.frustum.reset();
    std::vector<Handle<Node>> stack{base.self_handle()};
    while (!stack.empty()) {
      const Handle<Node> handle = stack.back();
      stack.pop_back();
      const Node& node = graph.node(handle);
      for (const Handle<Node>& child : node.children()) stack.push_back(child);
      if (handle != base.self_handle()) (void)const_cast<NodeTrait&>(node.object()).collect_render_data(inner);
    }
    local_bounding_box_dirty_ = true;
  }
  for (const auto& [key, batch] : container->batches) {
    SurfaceInstanceData instance;
    instance.node_handle = base.self_handle();
    context.storage->push(batch.data, batch.material, render_path.get(), sort_index, std::move(instance));
  }
  return RenderCollectFlow::Break;
}

RenderCollectFlow Mesh::collect_render_data(RenderCollectContext& context) {
  if (context.storage == nullptr) return RenderCollectFlow::Continue;
  // Before any culling: a shadow pass meets every node of the scene, once per cascade and face.
  if (is_shadow_pass(context.render_pass_name) && !base.cast_shadows()) return RenderCollectFlow::Continue;
  const bool static_root = batching_mode.get() == BatchingMode::Static;
  // A static root knows its box only once its batches are built, so until then it is not culled.
  const bool cull = !static_root || !batch_container.is_empty();
  if (!should_be_rendered(cull ? context.frustum : std::nullopt, context.render_mask)) return RenderCollectFlow::Continue;
  if (cull && base.frustum_culling()) {
    if (context.frustum && !ball_meets(*context.frustum)) return RenderCollectFlow::Continue;
    if (context.shadow_receivers && !context.shadow_receivers->reached_from(culling_box()))
      return RenderCollectFlow::Continue;
  }
  const u64 sort_index =
      context.observer != nullptr ? render_sort_key(context.observer->view_matrix, base.global_position()) : 0;
  if (static_root) return collect_static_batch(context, sort_index);

  const bool dynamic = batching_mode.get() == BatchingMode::Dynamic && blend_shapes.get().empty() &&
                       context.dynamic_surface_cache != nullptr;
  for (const Surface& surface : surfaces.get()) {
    std::optional<TextureResource> blend_shape_texture;
    {
      auto guard = surface.data.get().untyped.lock();
      const SurfaceData* data = mesh_cpp::loaded_surface(guard->state);
      if (data == nullptr) continue;
      if (data->blend_shapes_container) blend_shape_texture = data->blend_shapes_container->blend_shape_storage;
    }
    const bool skinned = !surface.bones.get().empty();
    if (dynamic && mesh_cpp::batch_dynamically(*this, surface, context, sort_index)) continue;
    MaterialResource material = surface.material.get();
    if (blend_shape_texture) {
      const LightmapMaterials& materials = material_lightmap_materials();
      material = materials.deep_copy(material);
      materials.bind_texture(material, ImmutableString(blend_shapes_property_name), blend_shape_texture);
    }
    SurfaceInstanceData instance;
    instance.world_transform = skinned ? glm::mat4(1.0f) : base.global_transform();
    instance.node_handle = base.self_handle();
    for (const BlendShape& shape : blend_shapes.get()) instance.blend_shapes_weights.push_back(shape.weight / 100.0f);
    if (context.graph != nullptr && skinned) instance.bone_matrices = mesh_cpp::bone_matrices(surface, *context.graph);
    context.storage->push(surface.data.get(), material, render_path.get(), sort_index, std::move(instance));
  }
  return RenderCollectFlow::Continue;
}

void Mesh::debug_draw(SceneDrawingContext& context) {
  const glm::mat4& m = base.global_transform();
  auto point = [&](glm::vec3 p) {
    const glm::vec4 h = m * glm::vec4(p, 1.0f);
    return h.w != 0.0f ? glm::vec3(h) / h.w : glm::vec3(h);
  };
  auto direction = [&](glm::vec3 d) {
    const f32 w = m[0][3] * d.x + m[1][3] * d.y + m[2][3] * d.z;
    return glm::normalize(glm::mat3(m) * (w != 0.0f ? d / w : d));
  };
  constexpr f32 kLength = 0.025f;
  for (const Surface& surface : surfaces.get()) {
    auto guard = surface.data.get().untyped.lock();
    const SurfaceData* data = mesh_cpp::loaded_surface(guard->state);
    // Geometry still loading, or without the attributes, has nothing to show.
    if (data == nullptr) continue;
    const VertexBuffer& vertices = data->vertex_buffer;
    for (u32 i = 0; i < vertices.vertex_count; ++i) {
      const auto position = vertices.read_vec3(i, VertexAttributeUsage::Position);
      const auto normal = vertices.read_vec3(i, VertexAttributeUsage::Normal);
      const auto tangent = vertices.read_vec4(i, VertexAttributeUsage::Tangent);
      if (!position || !normal || !tangent) break;
      const glm::vec3 from = point(*position);
      const glm::vec3 t = direction(glm::vec3(*tangent)) * kLength;
      const glm::vec3 n = direction(*normal) * kLength;
      const glm::vec3 b = glm::normalize(tangent->w * glm::cross(n, t));
      context.add_line({from, from + t, Color{255, 0, 0, 255}});
      context.add_line({from, from + n, Color{0, 0, 255, 255}});
      context.add_line({from, from + b * kLength, Color{0, 255, 0, 255}});
    }
  }
}

MaterialResource placeholder_material() {
  Material material = Material::from_shader(standard_shader().resource);
  material.bind("diffuseTexture", MaterialTextureBinding{placeholder_texture().resource});
  return UntypedResource::new_embedded(std::make_unique<Material>(std::move(material)));
}

GraphNodeConstructor<Node, Graph> Mesh::constructor() {
  auto entry = GraphNodeConstructor<Node, Graph>::of<Mesh>().with_group("Mesh").with_variant(
      "Empty", [](Graph&) { return VariantResult<Node>::owned(MeshBuilder(BaseBuilder()).build_node()); });
  // In the order of the built-in surfaces: cube, quad, cylinder, sphere, cone.
  struct Shape {
    const char* name;
    usize built_in;
  };
  for (const Shape& shape : {Shape{"Cube", 0}, Shape{"Cone", 4}, Shape{"Cylinder", 2}, Shape{"Sphere", 3},
                             Shape{"Quad", 1}}) {
    (void)std::move(entry).with_variant(shape.name, [shape](Graph&) {
      const SurfaceResource data = built_in_surfaces()[shape.built_in]->resource;
      return VariantResult<Node>::owned(MeshBuilder(BaseBuilder().with_name(shape.name))
                                            .with_surfaces({Surface(data, placeholder_material())})
                                            .build_node());
    });
  }
  return entry;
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
