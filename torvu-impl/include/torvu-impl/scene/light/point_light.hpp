#pragma once

// Light from a point in every direction, within a radius.
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/light/base_light.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

class Graph;

class PointLight final : public LightNodeOf<PointLight> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("c81dcc31-7cb9-465f-abd9-b385ac6f4d37");

  BaseLight base_light;
  InheritableVariable<f32> shadow_bias{0.025f};
  InheritableVariable<f32> radius{10.0f};

  PointLight() = default;
  explicit PointLight(BaseLight b) : base_light(std::move(b)) {}

  // Stored as its absolute value; gives the previous radius.
  f32 set_radius(f32 r);

  // ±radius around the origin; the world box ignores the node's scale.
  AxisAlignedBoundingBox local_bounding_box() const override;
  AxisAlignedBoundingBox world_bounding_box() const override;
  void debug_draw(SceneDrawingContext& context) override;

  // Group "Light", variant "Point Light".
  static GraphNodeConstructor<Node, Graph> constructor();
  // "BaseLight", "ShadowBias", "Radius".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(
      PointLight, "torvu_impl::scene::light::point::PointLight", "torvu-impl",
      reflect_doc(" See module docs."), reflect_derived<Node>(),
      TORVU_FIELD(base_light).display_name("Base Light"),
      TORVU_FIELD(shadow_bias).display_name("Shadow Bias").min(0.0).step(0.001).setter(),
      TORVU_FIELD(radius).display_name("Radius").min(0.0).step(0.1).setter<&PointLight::set_radius>())
};

class PointLightBuilder {
 public:
  explicit PointLightBuilder(BaseLightBuilder base_light) : base_light_(std::move(base_light)) {}
  PointLightBuilder&& with_shadow_bias(f32 b) && {
    shadow_bias_ = b;
    return std::move(*this);
  }
  PointLightBuilder&& with_radius(f32 r) && {
    radius_ = r;
    return std::move(*this);
  }
  Node build_node() &&;
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseLightBuilder base_light_;
  f32 shadow_bias_ = 0.025f;
  f32 radius_ = 10.0f;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(PointLight)

}  // namespace torvu
