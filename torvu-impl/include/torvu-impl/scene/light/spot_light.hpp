#pragma once

// A cone of light along the node's -Y axis with a soft edge, optionally projecting a cookie.
#include <optional>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/light/base_light.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

class Graph;

class SpotLight final : public LightNodeOf<SpotLight> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("9856a3c1-ced7-47ec-b682-4dc4dea89d8f");

  BaseLight base_light;
  // Full angle of the fully lit inner cone, radians.
  InheritableVariable<f32> hotspot_cone_angle{0.7853982f};
  // Widening of the cone over which the light fades out, radians.
  InheritableVariable<f32> falloff_angle_delta{0.034906585f};
  InheritableVariable<f32> shadow_bias{0.00005f};
  InheritableVariable<f32> distance{10.0f};
  InheritableVariable<std::optional<UntypedResource>> cookie_texture;

  SpotLight() = default;
  explicit SpotLight(BaseLight b) : base_light(std::move(b)) {}


  f32 full_cone_angle() const { return hotspot_cone_angle.get() + falloff_angle_delta.get(); }
  // Both stored as their absolute values; each gives the previous value.
  f32 set_hotspot_cone_angle(f32 angle);
  f32 set_distance(f32 d);

  AxisAlignedBoundingBox local_bounding_box() const override;
  AxisAlignedBoundingBox world_bounding_box() const override;
  void debug_draw(SceneDrawingContext& context) override;

  // Group "Light", variant "Spot Light".
  static GraphNodeConstructor<Node, Graph> constructor();
  // "BaseLight", "HotspotConeAngle", "FalloffAngleDelta", "ShadowBias", "Distance", "CookieTexture".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(
      SpotLight, "torvu_impl::scene::light::spot::SpotLight", "torvu-impl", reflect_doc(" See module docs."),
      reflect_derived<Node>(), TORVU_FIELD(base_light).display_name("Base Light"),
      TORVU_FIELD(hotspot_cone_angle)
          .display_name("Hotspot Cone Angle")
          .min(0.0)
          .max(3.14159)
          .step(0.1)
          .setter<&SpotLight::set_hotspot_cone_angle>(),
      TORVU_FIELD(falloff_angle_delta).display_name("Falloff Angle Delta").min(0.0).step(0.1).setter(),
      TORVU_FIELD(shadow_bias).display_name("Shadow Bias").min(0.0).step(0.001).setter(),
      TORVU_FIELD(distance).display_name("Distance").min(0.0).step(0.1).setter<&SpotLight::set_distance>(),
      TORVU_FIELD(cookie_texture).display_name("Cookie Texture").setter())
};

class SpotLightBuilder {
 public:
  explicit SpotLightBuilder(BaseLightBuilder base_light) : base_light_(std::move(base_light)) {}
  SpotLightBuilder&& with_hotspot_cone_angle(f32 a) && {
    hotspot_ = a;
    return std::move(*this);
  }
  SpotLightBuilder&& with_falloff_angle_delta(f32 a) && {
    falloff_ = a;
    return std::move(*this);
  }
  SpotLightBuilder&& with_shadow_bias(f32 b) && {
    shadow_bias_ = b;
    return std::move(*this);
  }
  SpotLightBuilder&& with_distance(f32 d) && {
    distance_ = d;
    return std::move(*this);
  }
  SpotLightBuilder&& with_cookie_texture(std::optional<UntypedResource> t) && {
    cookie_ = std::move(t);
    return std::move(*this);
  }
  Node build_node() &&;
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseLightBuilder base_light_;
  f32 hotspot_ = 0.7853982f;
  f32 falloff_ = 0.034906585f;
  f32 shadow_bias_ = 0.00005f;
  f32 distance_ = 10.0f;
  std::optional<UntypedResource> cookie_;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(SpotLight)

}  // namespace torvu
