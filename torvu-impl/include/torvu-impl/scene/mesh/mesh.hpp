#pragma once

// The mesh node: an ordered list of surfaces (geometry with a material, and bones for skinned
// meshes) and the weights of its blend shapes. Its local box is the box of its vertices,
// computed when first asked for after the surfaces changed.
#include <string>
#include <vector>

#include "torvu-graph/constructor.hpp"
#include "torvu-impl/node.hpp"
#include "torvu-impl/scene/collider/shape_sources.hpp"
#include "torvu-impl/surface.hpp"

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

  Mesh() = default;
  explicit Mesh(Base b) : base(std::move(b)) {}

  // Changing the surfaces through here marks the cached local box for recomputation.
  std::vector<Surface>& surfaces_mut() {
    local_bounding_box_dirty_ = true;
    return surfaces.get_mut();
  }
  void set_surfaces(std::vector<Surface> list) {
    local_bounding_box_dirty_ = true;
    surfaces.replace_and_mark(std::move(list));
  }
  void invalidate_local_bounding_box() const { local_bounding_box_dirty_ = true; }
  bool is_local_bounding_box_dirty() const { return local_bounding_box_dirty_; }

  // The box of every position of every loaded surface; the unit box when there is none.
  AxisAlignedBoundingBox local_bounding_box() const override;
  AxisAlignedBoundingBox world_bounding_box() const override;

  std::span<const Surface> shape_surfaces() const override { return surfaces.get(); }
  std::optional<AnyRef> query_component_ref(TypeId type) const override;
  // One instance per surface: its world transform, bone matrices and blend-shape weights; the
  // sort index orders by the surface's identity so that bundles of one surface stand together.
  RenderCollectFlow collect_render_data(RenderCollectContext& context) override;

  // The registry entry: a default mesh, group "Mesh", and the variants "Empty" (no surface) and
  // "Cube" (one default surface).
  static GraphNodeConstructor<Node, Graph> constructor();

  // "Common" (the base), "Surfaces", "RenderPath", then the optional "BatchingMode",
  // "BlendShapesPropertyName" and "BlendShapes", whose errors leave the field as it was.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Mesh, "torvu_impl::scene::mesh::Mesh", "torvu-impl",
                reflect_doc(" A node that draws one or more surfaces, each a piece of geometry with a material."),
                reflect_derived<Node>(), TORVU_FIELD(base), TORVU_FIELD(surfaces), TORVU_FIELD(render_path),
                TORVU_FIELD(batching_mode), TORVU_FIELD(blend_shapes_property_name), TORVU_FIELD(blend_shapes))

 private:
  mutable AxisAlignedBoundingBox local_bounding_box_;
  mutable bool local_bounding_box_dirty_ = true;
};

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
