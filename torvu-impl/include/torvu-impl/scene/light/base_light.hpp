#pragma once

// The part every light node starts with: its `Base`, colour, intensity and scattering.
#include <glm/vec3.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-impl/scene/base.hpp"
#include "torvu-impl/scene/node.hpp"

namespace torvu {

class BaseLight {
 public:
  Base base;
  InheritableVariable<Color> color{Color{255, 255, 255, 255}};
  // Scattering factor per colour channel of the volumetric light.
  InheritableVariable<glm::vec3> scatter{glm::vec3(0.03f)};
  InheritableVariable<bool> scatter_enabled{true};
  InheritableVariable<f32> intensity{1.0f};

  BaseLight() = default;
  explicit BaseLight(Base b) : base(std::move(b)) {}

  // Region `name` with "Base", "Color", "ScatterFactor", "ScatterEnabled", "Intensity".
  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      BaseLight, "torvu_impl::scene::light::BaseLight", "torvu-impl",
      reflect_doc(" Light scene node. It contains common properties of light such as color, scattering "
                  "factor (per color channel) and other useful properties. Exact behavior defined by "
                  "specific light kind."),
      TORVU_FIELD(base).display_name("Base"), TORVU_FIELD(color).display_name("Color").setter(),
      TORVU_FIELD(scatter).display_name("Scatter").setter(),
      TORVU_FIELD(scatter_enabled).display_name("Scatter Enabled").setter(),
      TORVU_FIELD(intensity).display_name("Intensity").min(0.0).step(0.1).setter())
};

class BaseLightBuilder {
 public:
  explicit BaseLightBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}
  BaseLightBuilder&& with_color(Color c) && {
    color_ = c;
    return std::move(*this);
  }
  BaseLightBuilder&& with_scatter_factor(glm::vec3 f) && {
    scatter_ = f;
    return std::move(*this);
  }
  BaseLightBuilder&& with_scatter_enabled(bool e) && {
    scatter_enabled_ = e;
    return std::move(*this);
  }
  BaseLightBuilder&& with_intensity(f32 i) && {
    intensity_ = i;
    return std::move(*this);
  }
  BaseLight build() &&;

 private:
  BaseBuilder base_builder_;
  Color color_{255, 255, 255, 255};
  glm::vec3 scatter_{0.03f};
  bool scatter_enabled_ = true;
  f32 intensity_ = 1.0f;
};

// What `NodeOf` gives other node types, for lights whose `Base` sits inside their `base_light`:
// copies, reflection, the type UUID, and component answers for the light and its `BaseLight`.
template <class Derived>
class LightNodeOf : public ReflectedAs<Derived, NodeTrait> {
 public:
  const Base& base() const override { return self().base_light.base; }
  Base& base_mut() override { return self_mut().base_light.base; }
  std::unique_ptr<NodeTrait> clone_object() const override { return std::make_unique<Derived>(self()); }
  std::optional<AnyRef> query_component_ref(TypeId type) const override {
    if (type == TypeId::of<Derived>()) return AnyRef{&self(), type};
    if (type == TypeId::of<BaseLight>()) return AnyRef{&self().base_light, type};
    return std::nullopt;
  }
  std::optional<AnyMut> query_component_mut(TypeId type) override {
    if (type == TypeId::of<Derived>()) return AnyMut{&self_mut(), type};
    if (type == TypeId::of<BaseLight>()) return AnyMut{&self_mut().base_light, type};
    return std::nullopt;
  }
  Uuid id() const override { return Derived::kTypeUuid; }

 private:
  const Derived& self() const { return static_cast<const Derived&>(*this); }
  Derived& self_mut() { return static_cast<Derived&>(*this); }
};

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(BaseLight)

}  // namespace torvu
