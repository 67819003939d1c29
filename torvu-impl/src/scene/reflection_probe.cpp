/*
 * Keeps a reflection probe's settings together with the cube render target they size, and tracks
 * when its contents are out of date. Changing the resolution or loading the probe builds a new
 * target and raises need_update. The next update turns that request into a cleared updated flag.
 * The builder follows the same rule that target and resolution must match, creating both from one
 * number.
 */
#include "torvu-impl/scene/reflection_probe.hpp"

#include <fmt/format.h>

#include "torvu-core/variable/inheritable_visit.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-texture/texture_resource.hpp"

namespace torvu {

namespace reflection_probe_cpp {

// Texture sizes are 32-bit: a larger resolution is cut to its low bits, as the target's size is.
Resource<Texture> cube_target_of(usize resolution) {
  // A resolution of 4294967808, which is 2^32 + 512, gives a target of size 512.
  return texture_resource::new_cube_render_target(static_cast<u32>(resolution));
}

}  // namespace reflection_probe_cpp

VisitResult VisitTraits<UpdateMode>::visit(std::string_view name, UpdateMode& value, Visitor& visitor) {
  return visit_enum_id(name, value, 2, "UpdateMode", visitor);
}

VisitResult VisitTraits<EnvironmentLightingSource>::visit(std::string_view name, EnvironmentLightingSource& value,
                                                          Visitor& visitor) {
  return visit_enum_id(name, value, 2, "EnvironmentLightingSource", visitor);
}

// The target is sized by a literal and not from the resolution field, so a new default for that
// field has to be repeated here.
ReflectionProbe::ReflectionProbe() : render_target(reflection_probe_cpp::cube_target_of(512)) {}

// Returns the resolution held before the call. The target is replaced even when r equals the old
// value, so the earlier contents are gone and both flags are reset to ask for a fresh render.
usize ReflectionProbe::set_resolution(usize r) {
  const usize previous = resolution.replace_and_mark(r);
  render_target = reflection_probe_cpp::cube_target_of(r);
  need_update = true;
  updated = false;
  return previous;
}

void ReflectionProbe::update(NodeUpdateContext& context) {
  (void)context;
  // In EachFrame mode need_update is left alone. A request made during that time is still pending
  // after a switch to another mode, and clears updated once more there.
  if (update_mode.get() == UpdateMode::EachFrame) {
    updated = false;
  } else if (need_update) {
    // The request is used up here, so later updates leave updated as it is until something raises
    // need_update again.
    updated = false;
    need_update = false;
  }
}

GraphNodeConstructor<Node, Graph> ReflectionProbe::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<ReflectionProbe>().with_group("Light").with_variant(
      "Reflection Probe", [](Graph&) {
        return VariantResult<Node>::owned(
            ReflectionProbeBuilder(BaseBuilder().with_name("Reflection Probe")).build_node());
      });
}

VisitResult ReflectionProbe::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("RenderingPosition", rendering_position, visitor));
  TORVU_VISIT_TRY(torvu::visit("Resolution", resolution, visitor));
  TORVU_VISIT_TRY(torvu::visit("ZNear", z_near, visitor));
  TORVU_VISIT_TRY(torvu::visit("ZFar", z_far, visitor));
  TORVU_VISIT_TRY(torvu::visit("UpdateMode", update_mode, visitor));
  TORVU_VISIT_TRY(torvu::visit("AmbientLightingColor", ambient_lighting_color, visitor));
  TORVU_VISIT_TRY(torvu::visit("EnvironmentLightingSource", environment_lighting_source, visitor));
  // The target is rebuilt from the resolution below, so a broken saved one does not matter.
  (void)torvu::visit("RenderTarget", render_target, visitor);
  // This has to come after the resolution has been read, or the target would get the old size.
  // Writing skips it, so saving a probe does not discard its rendered contents or its flags.
  if (visitor.is_reading()) {
    render_target = reflection_probe_cpp::cube_target_of(resolution.get());
    need_update = true;
    updated = false;
  }
  return {};
}

Node ReflectionProbeBuilder::build_node() && {
  ReflectionProbe probe;
  probe.base = std::move(base_builder_).build_base();
  probe.rendering_position = InheritableVariable<glm::vec3>(rendering_position_);
  probe.resolution = InheritableVariable<usize>(resolution_);
  probe.z_near = InheritableVariable<f32>(z_near_);
  probe.z_far = InheritableVariable<f32>(z_far_);
  probe.update_mode = InheritableVariable<UpdateMode>(update_mode_);
  probe.ambient_lighting_color = InheritableVariable<Color>(ambient_lighting_color_);
  probe.environment_lighting_source = InheritableVariable<EnvironmentLightingSource>(environment_lighting_source_);
  // Assigning the resolution field does not touch the target, and the default constructor made one
  // of size 512. With a builder resolution of 256, leaving this out would pair a 256 setting with
  // a 512 target.
  probe.render_target = reflection_probe_cpp::cube_target_of(resolution_);
  return Node(std::move(probe));
}

Handle<Node> ReflectionProbeBuilder::build(Graph& graph) && { return graph.add_node(std::move(*this).build_node()); }

}  // namespace torvu
