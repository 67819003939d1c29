#include "torvu-impl/scene/mesh/mesh.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <glm/gtc/constants.hpp>

#include "torvu-core/engine_hash.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/lightmap.hpp"
#include "torvu-impl/scene/mesh/batch.hpp"
#include "torvu-impl/scene/mesh/cluster_occlusion.hpp"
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
// `data` is the surface's loaded data, held locked by the caller.
bool batch_dynamically(const Mesh& mesh, const Surface& surface, const SurfaceData& data,
                       RenderCollectContext& context, u64 sort_index) {
  const bool skinned = !surface.bones.get().empty();
  if (skinned && context.graph == nullptr) return false;
  if (data.vertex_buffer.vertex_count >= (skinned ? kDynamicBatchMaxSkinnedVertices : kDynamicBatchMaxVertices))
    return false;
  std::vector<glm::mat4> bones;
  if (skinned) {
    bones = bone_matrices(surface, *context.graph);
    if (!skinnable(data, bones.size())) return false;
  }
  // Every batched surface of every frame comes here: a layout (one attribute a usage, as a
  // rule) is described on the stack.
  std::array<VertexAttributeDescriptor, kVertexAttributeUsageCount> descriptors{};
  std::vector<VertexAttributeDescriptor> spilled;
  const auto& dense = data.vertex_buffer.dense_layout;
  if (dense.size() > descriptors.size()) spilled.resize(dense.size());
  VertexAttributeDescriptor* const described = spilled.empty() ? descriptors.data() : spilled.data();
  for (usize i = 0; i < dense.size(); ++i) {
    const VertexAttribute& a = dense[i];
    described[i] = {a.usage, a.data_type, a.size, a.divisor, a.shader_location, a.normalized};
  }
  const std::span<const VertexAttributeDescriptor> layout(described, dense.size());
  const glm::mat4& world = mesh.base.global_transform();
  // What the copy depends on besides the surface: its edits and the matrices that move it. A
  // mesh standing still is not copied again.
  EngineHasher signature;
  signature.write_word(data.vertex_buffer.modifications_counter).write_word(data.geometry_buffer.modifications_counter);
  const auto write_matrix = [&](const glm::mat4& m) {
    signature.write_bytes(std::span<const u8>(reinterpret_cast<const u8*>(&m[0][0]), sizeof(glm::mat4)));
  };
  if (skinned) {
    signature.write_word(bones.size());
    for (const glm::mat4& bone : bones) write_matrix(bone);
  } else {
    write_matrix(world);
  }
  context.storage->push_moved(*context.dynamic_surface_cache, layout, surface.material.get(), mesh.render_path.get(),
                              sort_index, mesh.base.self_handle(), {surface.data.get(), signature.finish()}, data,
                              bones, world);
  return true;
}

// An opaque ball seen from an eye outside it: whether it hides every point of another ball. A
// point outside the occluder at distance l from its centre is seen from the eye at distance e only
// within the two horizon angles acos(r / l) + acos(r / e) of the eye's direction (an orthographic
// view's eye is infinitely far: a right angle); a ball of radius s spreads its points
// asin(s / |p|) around its centre's direction.
struct Occluder {
  glm::vec3 centre;
  f32 radius;
  glm::vec3 to_eye;  // unit
  f32 eye_horizon;   // acos(radius / eye distance)

  static std::optional<Occluder> seen_from(const SurfaceBall& ball, const glm::mat4& world, f32 scale,
                                           const ObserverView& view, const std::optional<Frustum>& frustum) {
    const glm::vec3 centre(world * glm::vec4(ball.centre, 1.0f));
    const f32 radius = ball.radius * scale;
    if (!(radius > 0.0f) || !std::isfinite(radius) || !std::isfinite(centre.x + centre.y + centre.z))
      return std::nullopt;
    // A ball the near plane cuts within the view is open towards the eye.
    if (view.projection_matrix[3][3] != 0.0f) {
      if (frustum && frustum->planes()[Frustum::NEAR].signed_distance(centre) < radius) return std::nullopt;
      // The view's +Z in the world: towards its eye.
      const glm::vec3 back(view.view_matrix[0][2], view.view_matrix[1][2], view.view_matrix[2][2]);
      const f32 length = glm::length(back);
      if (!(length > 0.0f) || !std::isfinite(length)) return std::nullopt;
      return Occluder{centre, radius, back / length, glm::half_pi<f32>()};
    }
    const glm::vec3 to_eye = view.translation - centre;
    const f32 distance = glm::length(to_eye);
    if (!std::isfinite(distance) || distance <= radius) return std::nullopt;
    // In a perspective view the near plane cuts only within its corners' reach of the eye.
    if (frustum) {
      f32 near_reach = 0.0f;
      for (usize i = 4; i < 8; ++i)
        near_reach = std::max(near_reach, glm::distance(frustum->corners()[i], view.translation));
      if (!(distance - radius > near_reach)) return std::nullopt;
    }
    return Occluder{centre, radius, to_eye / distance, std::acos(radius / distance)};
  }
  bool hides(glm::vec3 centre_of, f32 radius_of) const {
    const glm::vec3 p = centre_of - centre;
    const f32 l = glm::length(p);
    if (l + radius_of <= radius) return true;
    if (!(radius_of < l)) return false;
    const f32 spread = std::asin(radius_of / l) + std::acos(radius / (l + radius_of)) + eye_horizon;
    return spread < glm::pi<f32>() && glm::dot(p / l, to_eye) < std::cos(spread);
  }
};

// The triangles of the clusters the view meets (its frustum, its reach from the observer, the
// receivers its shadow falls on, not hidden by the occluder) as runs: the full range when every
// cluster is met, none when no cluster is.
std::optional<ElementRange> cluster_ranges(const SurfaceData& data, const glm::mat4& world,
                                           const RenderCollectContext& context, Handle<Node> node,
                                           const void* surface) {
  const std::span<const SurfaceCluster> clusters = data.clusters;
  const usize triangle_count = data.geometry_buffer.triangles.size();
  const f32 scale =
      std::max({glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])), glm::length(glm::vec3(world[2]))});
  std::optional<Occluder> occluder;
  if (data.cluster_occluder && context.observer != nullptr)
    occluder = Occluder::seen_from(*data.cluster_occluder, world, scale, *context.observer, context.frustum);
  // Every cluster the view meets, for the view to cull those its nearer clusters hide.
  ClusterOcclusion::Candidate candidate;
  std::vector<TriangleRun> runs;
  for (const SurfaceCluster& cluster : clusters) {
    const glm::vec3 centre(world * glm::vec4(cluster.ball.centre, 1.0f));
    const f32 radius = cluster.ball.radius * scale;
    bool meets = std::isfinite(radius) && std::isfinite(centre.x + centre.y + centre.z);
    if (meets && occluder) meets = !occluder->hides(centre, radius);
    if (meets && context.frustum) {
      for (const Plane& plane : context.frustum->planes())
        if (plane.signed_distance(centre) < -radius) meets = false;
    }
    if (meets && context.reach && context.observer != nullptr)
      meets = glm::distance(centre, context.observer->translation) - radius <= *context.reach;
    if (meets && context.shadow_receivers)
      meets = context.shadow_receivers->reached_from({centre - glm::vec3(radius), centre + glm::vec3(radius)});
    if (!meets) continue;
    const usize begin = std::min<usize>(cluster.first_triangle, triangle_count);
    runs.push_back({begin, std::min<usize>(begin + cluster.triangle_count, triangle_count)});
    if (context.cluster_occlusion != nullptr)
      candidate.clusters.push_back(
          {cluster.first_triangle, cluster.triangle_count, centre, radius, cluster.solid_radius * scale});
  }
  if (context.cluster_occlusion != nullptr && !candidate.clusters.empty()) {
    candidate.node = node;
    candidate.surface = surface;
    candidate.cluster_count = clusters.size();
    candidate.triangle_count = triangle_count;
    context.cluster_occlusion->add_candidate(std::move(candidate));
    if (occluder) context.cluster_occlusion->add_solid(occluder->centre, occluder->radius);
  }
  const usize met = runs.size();
  return cluster_draw_range(std::move(runs), met, clusters.size());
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

bool Mesh::turned() const {
  const glm::mat4& m = base.global_transform();
  return !(m[0][1] == 0.0f && m[0][2] == 0.0f && m[1][0] == 0.0f && m[1][2] == 0.0f && m[2][0] == 0.0f &&
           m[2][1] == 0.0f);
}

bool Mesh::ball_meets(const Frustum& frustum, const Ball& ball) {
  for (const Plane& plane : frustum.planes())
    if (plane.signed_distance(ball.centre) < -ball.radius) return false;
  return true;
}

AxisAlignedBoundingBox Mesh::culling_box(AxisAlignedBoundingBox box, const std::optional<Ball>& ball) {
  if (ball) {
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
  // The surfaces of a skinned body mostly share one skin: a list of bones just gathered adds the
  // same points to the box again.
  const std::vector<Handle<Node>>* gathered = nullptr;
  for (const Surface& surface : surfaces.get()) {
    const std::vector<Handle<Node>>& bones = surface.bones.get();
    if (bones.empty() || (gathered != nullptr && *gathered == bones)) continue;
    for (const Handle<Node>& bone : bones) {
      if (auto node = context.nodes.try_borrow(bone)) bone_positions_.push_back((*node)->base().global_position());
    }
    gathered = &bones;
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
  if (!shown_in(context.render_mask)) return RenderCollectFlow::Continue;
  if (cull && base.frustum_culling() && (context.frustum || context.shadow_receivers)) {
    // The world box and ball are worked out once for all the tests.
    const AxisAlignedBoundingBox world_box = world_bounding_box();
    if (context.frustum && !context.frustum->is_intersects_aabb(world_box)) return RenderCollectFlow::Continue;
    const bool turns = turned();
    const std::optional<Ball> ball = turns || context.shadow_receivers ? world_ball() : std::nullopt;
    if (context.frustum && turns && ball && !ball_meets(*context.frustum, *ball)) return RenderCollectFlow::Continue;
    if (context.shadow_receivers) {
      const AxisAlignedBoundingBox box = culling_box(world_box, ball);
      if (!context.shadow_receivers->reached_from(box) || context.shadow_receivers->too_small_to_cast(box))
        return RenderCollectFlow::Continue;
    }
  }
  const u64 sort_index =
      context.observer != nullptr ? render_sort_key(context.observer->view_matrix, base.global_position()) : 0;
  if (static_root) return collect_static_batch(context, sort_index);

  const bool dynamic = batching_mode.get() == BatchingMode::Dynamic && blend_shapes.get().empty() &&
                       context.dynamic_surface_cache != nullptr &&
                       !(batch_in_views_only && is_shadow_pass(context.render_pass_name));
  for (const Surface& surface : surfaces.get()) {
    std::optional<TextureResource> blend_shape_texture;
    const bool skinned = !surface.bones.get().empty();
    std::optional<ElementRange> range = ElementRange::full();
    {
      auto guard = surface.data.get().untyped.lock();
      const SurfaceData* data = mesh_cpp::loaded_surface(guard->state);
      if (data == nullptr) continue;
      if (data->blend_shapes_container) blend_shape_texture = data->blend_shapes_container->blend_shape_storage;
      // Moving vertices leave the clusters' balls.
      if (!data->clusters.empty() && cull && base.frustum_culling() && !skinned && blend_shapes.get().empty())
        range = mesh_cpp::cluster_ranges(*data, base.global_transform(), context, base.self_handle(),
                                         surface.data.get().untyped.identity());
      if (!range) continue;
      // Batched under the same lock: a crowd's every surface comes here in every collection.
      if (dynamic && mesh_cpp::batch_dynamically(*this, surface, *data, context, sort_index)) continue;
    }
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
    instance.element_range = std::move(*range);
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
