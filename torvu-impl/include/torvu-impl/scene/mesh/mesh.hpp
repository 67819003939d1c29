#pragma once

// The mesh node: an ordered list of surfaces (geometry with a material, and bones for skinned
// meshes) and the weights of its blend shapes. Its local box is the box of its vertices,
// computed when first asked for after the surfaces changed.
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/shape_sources.hpp"
#include "torvu-impl/scene/surface.hpp"

namespace torvu {

class Graph;

// How the renderer draws a mesh.
enum class RenderPath : u32 { Deferred = 0, Forward = 1 };
TORVU_REFLECT_ENUM(RenderPath, "torvu_impl::scene::mesh::RenderPath", "torvu-impl", "Deferred", "Forward")

// Whether surfaces with equal materials are merged before drawing.
enum class BatchingMode : u32 { None = 0, Static = 1, Dynamic = 2 };
TORVU_REFLECT_ENUM(BatchingMode, "torvu_impl::scene::mesh::BatchingMode", "torvu-impl", "None", "Static", "Dynamic")

// Saved as a region holding "Id"; unknown ids fail the read.
template <>
struct VisitTraits<RenderPath> {
  static VisitResult visit(std::string_view name, RenderPath& value, Visitor& visitor);
};
template <>
struct VisitTraits<BatchingMode> {
  static VisitResult visit(std::string_view name, BatchingMode& value, Visitor& visitor);
};

inline constexpr std::string_view kDefaultBlendShapesPropertyName = "blendShapesStorage";

class BatchContainer;

// The merged geometry of a static batch behind its own lock (taken with the 10-second deadline,
// "lock timeout"). A copy locks the source and shares its batches' geometry and materials.
class BatchContainerWrapper {
 public:
  class Guard {
   public:
    Guard(std::unique_lock<std::timed_mutex> lock, BatchContainer& container)
        : lock_(std::move(lock)), container_(&container) {}
    BatchContainer& operator*() const { return *container_; }
    BatchContainer* operator->() const { return container_; }

   private:
    std::unique_lock<std::timed_mutex> lock_;
    BatchContainer* container_;
  };

  BatchContainerWrapper();
  ~BatchContainerWrapper();
  BatchContainerWrapper(const BatchContainerWrapper& other);
  BatchContainerWrapper& operator=(const BatchContainerWrapper& other);
  BatchContainerWrapper(BatchContainerWrapper&& other) noexcept;
  BatchContainerWrapper& operator=(BatchContainerWrapper&& other) noexcept;

  Guard lock() const;
  // Drops every batch (and with them this holder of their geometry and materials).
  void clear() const;
  bool is_empty() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Also a `MeshShapeSource`: trimesh and convex colliders read its surfaces.
class Mesh final : public NodeOf<Mesh>, public MeshShapeSource {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("caaf9d7b-bd74-48ce-b7cc-57e9dc65c2e6");

  Base base;
  InheritableVariable<std::vector<Surface>> surfaces;
  InheritableVariable<RenderPath> render_path{RenderPath::Deferred};
  InheritableVariable<BatchingMode> batching_mode{BatchingMode::None};
  // The material property that receives a surface's blend-shape texture.
  std::string blend_shapes_property_name{kDefaultBlendShapesPropertyName};
  // Weight i (a percentage) scales blend shape i of every surface; reached by the path
  // "blend_shapes[i].weight".
  InheritableVariable<std::vector<BlendShape>> blend_shapes;
  // Filled by the first static batch; neither saved nor reflected.
  BatchContainerWrapper batch_container;
  // With dynamic batching: merged in the views' passes only, an instance of its own in the
  // shadow maps, where the pose of a caster standing still lets a drawn map be kept (merged, it
  // would be drawn again with the whole batch every frame). Neither saved nor reflected.
  bool batch_in_views_only = false;

  Mesh() = default;
  explicit Mesh(Base b) : base(std::move(b)) {}

  // Changing the surfaces through here marks the cached local box for recomputation.
  std::vector<Surface>& surfaces_mut() {
    local_bounding_box_dirty_ = true;
    return surfaces.get_mut();
  }
  std::vector<Surface> set_surfaces(std::vector<Surface> list) {
    local_bounding_box_dirty_ = true;
    return surfaces.replace_and_mark(std::move(list));
  }
  // Leaving static batching drops the batches, so switching back rebuilds them.
  BatchingMode set_batching_mode(BatchingMode mode);
  void invalidate_local_bounding_box() const { local_bounding_box_dirty_ = true; }
  bool is_local_bounding_box_dirty() const { return local_bounding_box_dirty_; }

  // The box of every position of every loaded surface (with static batching: of the batches);
  // the empty box when there is none.
  AxisAlignedBoundingBox local_bounding_box() const override;
  // The radius of the ball about the local box's centre that holds every one of those positions.
  f32 local_bounding_radius() const {
    (void)local_bounding_box();
    return local_bounding_radius_;
  }
  // The local box moved by the global transform, enlarged by the bones' positions at the last
  // transform change; a built static batch is already in world space.
  AxisAlignedBoundingBox world_bounding_box() const override;
  void on_global_transform_changed(const glm::mat4& new_global_transform, NativeSyncContext& context) override;

  std::span<const Surface> shape_surfaces() const override { return surfaces.get(); }
  std::optional<AnyRef> query_component_ref(TypeId type) const override;
  // One instance per surface: its world transform (the identity for skinned surfaces), bone
  // matrices and blend-shape weights, sorted by the node's depth in the observer's view. A static
  // root draws its merged batches instead and answers Break; dynamic batching merges small
  // unskinned surfaces into the frame's shared buffers.
  RenderCollectFlow collect_render_data(RenderCollectContext& context) override;
  // Tangent (red), normal (blue) and bitangent (green) of every vertex, 0.025 long.
  void debug_draw(SceneDrawingContext& context) override;

  // The registry entry: a default mesh, group "Mesh", and the variants "Empty" (no surface),
  // "Cube", "Cone", "Cylinder", "Sphere" and "Quad" (one built-in surface with a placeholder
  // material).
  static GraphNodeConstructor<Node, Graph> constructor();

  // "Common" (the base), "Surfaces", "RenderPath", then the optional "BatchingMode",
  // "BlendShapesPropertyName" and "BlendShapes", whose errors leave the field as it was.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(
      Mesh, "torvu_impl::scene::mesh::Mesh", "torvu-impl",
      reflect_doc(" A node that draws one or more surfaces, each a piece of geometry with a material."),
      reflect_derived<Node>(), TORVU_FIELD(base), TORVU_FIELD(surfaces).setter<&Mesh::set_surfaces>(),
      TORVU_FIELD(render_path).setter(), TORVU_FIELD(batching_mode).setter<&Mesh::set_batching_mode>(),
      TORVU_FIELD(blend_shapes_property_name), TORVU_FIELD(blend_shapes))

 private:
  RenderCollectFlow collect_static_batch(RenderCollectContext& context, u64 sort_index);
  // The ball about the local box's centre that holds every vertex, in world space; none where
  // bones or blend shapes move the vertices, or for a static batch. A turned mesh keeps its
  // ball, while its world box grows by up to the square root of 3.
  struct Ball {
    glm::vec3 centre;
    f32 radius;
  };
  std::optional<Ball> world_ball() const;
  // Whether the world matrix turns the mesh: an unturned world box is as tight as the local
  // one, and the ball would rarely tell more.
  bool turned() const;
  // False when `ball` lies wholly outside the frustum.
  static bool ball_meets(const Frustum& frustum, const Ball& ball);
  // The world box cut down to the ball's box.
  static AxisAlignedBoundingBox culling_box(AxisAlignedBoundingBox world_box, const std::optional<Ball>& ball);

  mutable AxisAlignedBoundingBox local_bounding_box_;
  mutable bool local_bounding_box_dirty_ = true;
  mutable f32 local_bounding_radius_ = 0.0f;
  // Global positions of the bones that existed at the last transform change.
  std::vector<glm::vec3> bone_positions_;
};

// A new material of the standard shader whose "diffuseTexture" is the placeholder texture, in a
// new embedded resource (never shared).
MaterialResource placeholder_material();

// Builds a mesh: no surfaces, no blend shapes, deferred render path, no batching, blend shapes
// read by the shaders under "blendShapesStorage".
class MeshBuilder {
 public:
  explicit MeshBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}

  MeshBuilder& with_surfaces(std::vector<Surface> surfaces) & {
    surfaces_ = std::move(surfaces);
    return *this;
  }
  MeshBuilder&& with_surfaces(std::vector<Surface> surfaces) && { return std::move(with_surfaces(std::move(surfaces))); }
  MeshBuilder& with_blend_shapes(std::vector<BlendShape> shapes) & {
    blend_shapes_ = std::move(shapes);
    return *this;
  }
  MeshBuilder&& with_blend_shapes(std::vector<BlendShape> shapes) && {
    return std::move(with_blend_shapes(std::move(shapes)));
  }
  MeshBuilder& with_render_path(RenderPath path) & {
    render_path_ = path;
    return *this;
  }
  MeshBuilder&& with_render_path(RenderPath path) && { return std::move(with_render_path(path)); }
  MeshBuilder& with_batching_mode(BatchingMode mode) & {
    batching_mode_ = mode;
    return *this;
  }
  MeshBuilder&& with_batching_mode(BatchingMode mode) && { return std::move(with_batching_mode(mode)); }

  // The node, not added to any graph.
  Node build_node() &&;
  // Added to `graph` under its root.
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
  std::vector<Surface> surfaces_;
  std::vector<BlendShape> blend_shapes_;
  RenderPath render_path_ = RenderPath::Deferred;
  BatchingMode batching_mode_ = BatchingMode::None;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Mesh)

}  // namespace torvu
