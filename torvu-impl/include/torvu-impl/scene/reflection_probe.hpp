#pragma once

// A point from which the renderer captures the scene around it into a cube target, for the
// reflections and ambient light of nearby objects. The probe draws nothing itself.
#include <glm/vec3.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/reflect/glm.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-impl/scene/scene.hpp"
#include "torvu-resource/resource.hpp"

namespace torvu {

class Graph;
class Texture;

// How often a probe is captured; the order is the saved id.
enum class UpdateMode : u32 { Once = 0, EachFrame = 1 };
TORVU_REFLECT_ENUM(UpdateMode, "torvu_impl::scene::probe::UpdateMode", "torvu-impl", "Once", "EachFrame")

// Both saved as a region holding "Id"; unknown ids fail the read.
template <>
struct VisitTraits<UpdateMode> {
  static VisitResult visit(std::string_view name, UpdateMode& value, Visitor& visitor);
};
template <>
struct VisitTraits<EnvironmentLightingSource> {
  static VisitResult visit(std::string_view name, EnvironmentLightingSource& value, Visitor& visitor);
};

class ReflectionProbe final : public NodeOf<ReflectionProbe> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("7e0c138f-e371-4045-bd2c-ff5b165c7ee6");

  Base base;
  // Capture point in the probe's local space, added to its global position unrotated and unscaled.
  InheritableVariable<glm::vec3> rendering_position{glm::vec3(0.0f)};
  // Edge in pixels of each cube face.
  InheritableVariable<usize> resolution{512};
  InheritableVariable<f32> z_near{0.001f};
  InheritableVariable<f32> z_far{128.0f};
  InheritableVariable<UpdateMode> update_mode{UpdateMode::Once};
  InheritableVariable<Color> ambient_lighting_color{Color{120, 120, 120, 255}};
  InheritableVariable<EnvironmentLightingSource> environment_lighting_source{EnvironmentLightingSource::SkyBox};
  // A capture has been asked for (used by `Once`).
  bool need_update = true;
  // The renderer has captured the current state; it sets this before each capture.
  bool updated = false;
  // Shared by clones.
  Resource<Texture> render_target;

  // Planes 0.001 and 128, a 512 cube target.
  ReflectionProbe();

  // Replaces the target by a new cube of that edge and asks for a capture; gives the previous edge.
  usize set_resolution(usize resolution);

  void update(NodeUpdateContext& context) override;

  // Group "Light": the default creator makes the default probe, the variant "Reflection Probe"
  // one built by the builder (planes 0.1 and 32).
  static GraphNodeConstructor<Node, Graph> constructor();
  // "Base", "RenderingPosition", "Resolution", "ZNear", "ZFar", "UpdateMode",
  // "AmbientLightingColor", "EnvironmentLightingSource", "RenderTarget"; a read probe captures again.
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(
      ReflectionProbe, "torvu_impl::scene::probe::ReflectionProbe", "torvu-impl",
      reflect_doc(" See module docs."), reflect_derived<Node>(), TORVU_FIELD(base).display_name("Base"),
      TORVU_FIELD(rendering_position)
          .display_name("Rendering Position")
          .doc(" Defines rendering position in local coordinate space of the probe. The scene will be "
               "captured from the point ignoring the orientation of the probe."),
      TORVU_FIELD(resolution)
          .display_name("Resolution")
          .min(16.0)
          .max(2048.0)
          .setter<&ReflectionProbe::set_resolution>(),
      TORVU_FIELD(z_near).display_name("Z Near").min(0.0), TORVU_FIELD(z_far).display_name("Z Far").min(0.0),
      TORVU_FIELD(update_mode).display_name("Update Mode"),
      TORVU_FIELD(ambient_lighting_color).display_name("Ambient Lighting Color"),
      TORVU_FIELD(environment_lighting_source).display_name("Environment Lighting Source"))
};

// Defaults as the probe's except the planes, 0.1 and 32.
class ReflectionProbeBuilder {
 public:
  explicit ReflectionProbeBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}
  ReflectionProbeBuilder&& with_rendering_position(glm::vec3 p) && {
    rendering_position_ = p;
    return std::move(*this);
  }
  ReflectionProbeBuilder&& with_resolution(usize r) && {
    resolution_ = r;
    return std::move(*this);
  }
  ReflectionProbeBuilder&& with_z_near(f32 z) && {
    z_near_ = z;
    return std::move(*this);
  }
  ReflectionProbeBuilder&& with_z_far(f32 z) && {
    z_far_ = z;
    return std::move(*this);
  }
  ReflectionProbeBuilder&& with_update_mode(UpdateMode m) && {
    update_mode_ = m;
    return std::move(*this);
  }
  ReflectionProbeBuilder&& with_ambient_lighting_color(Color c) && {
    ambient_lighting_color_ = c;
    return std::move(*this);
  }
  ReflectionProbeBuilder&& with_environment_lighting_source(EnvironmentLightingSource s) && {
    environment_lighting_source_ = s;
    return std::move(*this);
  }
  Node build_node() &&;
  Handle<Node> build(Graph& graph) &&;

 private:
  BaseBuilder base_builder_;
  glm::vec3 rendering_position_{0.0f};
  usize resolution_ = 512;
  f32 z_near_ = 0.1f;
  f32 z_far_ = 32.0f;
  UpdateMode update_mode_ = UpdateMode::Once;
  Color ambient_lighting_color_{120, 120, 120, 255};
  EnvironmentLightingSource environment_lighting_source_ = EnvironmentLightingSource::SkyBox;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(ReflectionProbe)

}  // namespace torvu
