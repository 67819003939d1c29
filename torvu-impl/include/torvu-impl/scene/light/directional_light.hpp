#pragma once

// Light from one direction (the node's -Y axis) everywhere, shadowed through three cascades.
#include <array>
#include <variant>

#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/light/base_light.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

class Graph;

namespace frustum_split_case {
struct Absolute {
  std::array<f32, 3> far_planes{};
  friend bool operator==(const Absolute&, const Absolute&) = default;
  TORVU_REFLECT_CASE(Absolute, "Absolute", TORVU_FIELD(far_planes).display_name("Far Planes"))
};
struct Relative {
  std::array<f32, 3> fractions{};
  friend bool operator==(const Relative&, const Relative&) = default;
  TORVU_REFLECT_CASE(Relative, "Relative", TORVU_FIELD(fractions).display_name("Fractions"))
};
}  // namespace frustum_split_case

// How the observer's view volume is cut into the three cascades: far planes in world units, or
// fractions of the observer's depth range.
struct FrustumSplitOptions {
  std::variant<frustum_split_case::Absolute, frustum_split_case::Relative> value{
      frustum_split_case::Absolute{{5.0f, 25.0f, 64.0f}}};

  static FrustumSplitOptions absolute(std::array<f32, 3> far_planes) {
    return {frustum_split_case::Absolute{far_planes}};
  }
  static FrustumSplitOptions relative(std::array<f32, 3> fractions) {
    return {frustum_split_case::Relative{fractions}};
  }

  friend bool operator==(const FrustumSplitOptions&, const FrustumSplitOptions&) = default;
  // Region with "Id" (0 absolute, 1 relative) and "FarPlanes" or "Fractions".
  VisitResult visit(std::string_view name, Visitor& visitor);
  TORVU_REFLECT_VARIANT(FrustumSplitOptions, "torvu_impl::scene::light::directional::FrustumSplitOptions",
                        "torvu-impl", value,
                        reflect_doc(" Frustum split options defines how to split camera's frustum to generate "
                                    "cascades."))
};

struct CsmOptions {
  FrustumSplitOptions split_options;
  f32 shadow_bias = 0.00025f;

  friend bool operator==(const CsmOptions&, const CsmOptions&) = default;
  // Region with "SplitOptions" and "ShadowBias".
  VisitResult visit(std::string_view name, Visitor& visitor);
  TORVU_REFLECT(CsmOptions, "torvu_impl::scene::light::directional::CsmOptions", "torvu-impl",
                reflect_doc(" Cascade Shadow Mapping (CSM) options."),
                TORVU_FIELD(split_options).display_name("Split Options").doc(" See [`FrustumSplitOptions`]."),
                TORVU_FIELD(shadow_bias).display_name("Shadow Bias").min(0.0).step(0.000025))
};

class DirectionalLight final : public LightNodeOf<DirectionalLight> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("8b8248e1-1cdf-42a3-9abe-0691de82c519");

  BaseLight base_light;
  InheritableVariable<CsmOptions> csm_options;

  DirectionalLight() = default;
  explicit DirectionalLight(BaseLight b) : base_light(std::move(b)) {}


  // The empty box: its world box is unbounded, so the light is never culled.
  AxisAlignedBoundingBox local_bounding_box() const override { return AxisAlignedBoundingBox::empty(); }
  AxisAlignedBoundingBox world_bounding_box() const override;
  void debug_draw(SceneDrawingContext& context) override;

  // Group "Light", variant "Directional Light".
  static GraphNodeConstructor<Node, Graph> constructor();
  // "BaseLight", "CsmOptions".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(DirectionalLight, "torvu_impl::scene::light::directional::DirectionalLight", "torvu-impl",
                reflect_doc(" See module docs."), reflect_derived<Node>(),
                TORVU_FIELD(base_light).display_name("Base Light"),
                TORVU_FIELD(csm_options).display_name("Csm Options").doc(" See [`CsmOptions`]."))
};

class DirectionalLightBuilder {
 public:
  explicit DirectionalLightBuilder(BaseLightBuilder base_light) : base_light_(std::move(base_light)) {}
  DirectionalLightBuilder&& with_csm_options(CsmOptions o) && {
    csm_options_ = o;
    return std::move(*this);
  }
  Node build_node() &&;
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseLightBuilder base_light_;
  CsmOptions csm_options_;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(DirectionalLight)
TORVU_REFLECT_TABLE_ELSEWHERE(CsmOptions)
TORVU_REFLECT_TABLE_ELSEWHERE(FrustumSplitOptions)

}  // namespace torvu
