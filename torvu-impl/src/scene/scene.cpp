/*
 * Builds, updates, copies, resolves, serializes and reflects a scene, leaving most of the node
 * work to its graph. Updating runs the graph and then copies its statistics into the scene.
 * Visiting stores four members and does not resolve, so a scene that was read needs a separate
 * resolve call, which prepares the sky box before the graph. Reflection lists the same four
 * members through one shared descriptor table, and its boxed clone goes through the same
 * one-to-one copy that callers can use directly.
 */
#include "torvu-impl/scene/scene.hpp"

#include <fmt/format.h>

#include <array>

#include "torvu-core/log.hpp"
#include "torvu-core/reflect/debug_text.hpp"
#include "torvu-core/reflect/record_setter.hpp"
#include "torvu-core/reflect/vector.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-impl/scene/pivot.hpp"

namespace torvu {

namespace scene_cpp {

// Usable in constant expressions, so the table below is built at compile time. Descriptor members
// not set here keep their defaults.
constexpr FieldDescriptor describe(std::string_view name, std::string_view display_name, std::string_view doc) {
  FieldDescriptor d;
  d.name = name;
  d.display_name = display_name;
  d.doc = doc;
  return d;
}

// The order is a contract: fields_ref and fields_mut pick descriptors by position, so index 2 must
// stay the sky box in all three places. Moving an entry here alone would attach its name and doc
// to another member.
constexpr std::array<FieldDescriptor, 4> kSceneFields{{
    describe("graph", "Graph",
             " Graph is main container for all scene nodes. It calculates global transforms for nodes, updates "
             "them and performs all other important work. See `graph` module docs for more info."),
    describe("rendering_options", "Rendering Options",
             " Rendering options of a scene. See [`SceneRenderingOptions`] docs for more info."),
    describe("sky_box", "Sky Box", ""),
    describe("enabled", "Enabled",
             " Whether the scene will be updated and rendered or not. Default is true. This flag allowing you "
             "to build a scene manager for your game, for example, you can have a scene for menu and one per "
             "level and switch between them by disabling one and enabling another."),
}};

std::string vec3_text(const glm::vec3& v, bool alternate) { return ReflectRef::of(v).debug(alternate); }

}  // namespace scene_cpp

// ---- Rendering options ----------------------------------------------------------------------

SceneRenderingOptions::SceneRenderingOptions(const SceneRenderingOptions& other)
    : clear_color(other.clear_color),
      polygon_rasterization_mode(other.polygon_rasterization_mode),
      ambient_lighting_color(other.ambient_lighting_color),
      environment_lighting_source(other.environment_lighting_source),
      environment_lighting_brightness(other.environment_lighting_brightness) {}

// Follows the copy constructor, which leaves out render_target: the assigned options do not take
// over the other's target.
SceneRenderingOptions& SceneRenderingOptions::operator=(const SceneRenderingOptions& other) {
  // The temporary is an rvalue, so this picks move assignment and does not call this operator
  // again.
  if (this != &other) *this = SceneRenderingOptions(other);
  return *this;
}

// Stops at the first failing field and returns its error; fields visited before it keep what they
// were given. The render target is visited here although copying leaves it out.
VisitResult SceneRenderingOptions::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(visit_optional_texture("RenderTarget", render_target, visitor));
  TORVU_VISIT_TRY(torvu::visit("ClearColor", clear_color, visitor));
  TORVU_VISIT_TRY(visit_enum_id("PolygonRasterizationMode", polygon_rasterization_mode, 3,
                                           "PolygonFillMode", visitor));
  TORVU_VISIT_TRY(torvu::visit("AmbientLightingColor", ambient_lighting_color, visitor));
  TORVU_VISIT_TRY(visit_enum_id("EnvironmentLightingSource", environment_lighting_source, 2,
                                           "EnvironmentLightingSource", visitor));
  return torvu::visit("EnvironmentLightingBrightness", environment_lighting_brightness, visitor);
}

std::string PerformanceStatistics::debug(bool alternate) const {
  const std::array<debug_text::Field, 1> fields{{{"graph", graph.debug(alternate)}}};
  return debug_text::struct_text("PerformanceStatistics", fields, alternate);
}

std::string HdriProbeGeometry::debug(bool alternate) const {
  using scene_cpp::vec3_text;
  const std::array<debug_text::Field, 3> fields{{
      {"min", vec3_text(min, alternate)},
      {"max", vec3_text(max, alternate)},
      {"capture_position", vec3_text(capture_position, alternate)},
  }};
  return debug_text::struct_text("HdriProbeGeometry", fields, alternate);
}

// ---- Scene ------------------------------------------------------------------------------------

Scene::Scene() = default;

// A default-constructed scene does not get this root; only this function adds the "SceneRoot"
// pivot.
Scene Scene::make_new() {
  Scene scene;
  scene.graph.set_root_node(Node(Pivot(BaseBuilder().with_name("SceneRoot").build_base())));
  return scene;
}

void Scene::update(glm::vec2 frame_size, f32 dt, GraphUpdateSwitches switches) {
  graph.update(frame_size, dt, std::move(switches));
  // Copied after the graph's update, so the scene reports the figures of the update that just ran.
  performance_statistics.graph = graph.performance_statistics;
}

// Copies the scene together with the map from the graph's clone, with which a caller can translate
// handles it holds into the original to handles in the copy.
std::pair<Scene, NodeHandleMap<Node>> Scene::clone_one_to_one() const {
  auto [graph_copy, map] = graph.clone_with_map();
  // Starts from defaults and is filled member by member, so a member not assigned below is not
  // cloned. That is the case for performance_statistics, and a newly added member needs its own
  // line here.
  Scene copy;
  copy.graph = std::move(graph_copy);
  // Copy assignment leaves out the render target, so the clone does not share the original's.
  copy.rendering_options = rendering_options;
  copy.drawing_context = drawing_context;
  copy.sky_box = sky_box;
  copy.hdri_probes = hdri_probes;
  copy.hdri_probe_geometries = hdri_probe_geometries;
  copy.active_hdri_probes = active_hdri_probes;
  copy.hdri_probe_blend = hdri_probe_blend;
  copy.enabled = enabled;
  return {std::move(copy), std::move(map)};
}

void Scene::resolve() {
  Log::info("Starting resolve...");
  // Taken for writing on purpose: a resolved scene's sky box is its own and needs a sync.
  std::optional<SkyBox>& sky = sky_box.get_mut();
  // A failed cubemap does not stop the resolve: the result goes to Log::verify and the graph is
  // resolved regardless.
  if (sky) Log::verify(sky->create_cubemap());
  graph.resolve();
  Log::info("Resolve succeeded!");
}

// The region name is fixed, unlike in the options' visit. Probes, their geometries and blend, the
// drawing context and the statistics are not visited, so reading leaves them as they were. An
// error returns at once, with the members after it unvisited.
VisitResult Scene::visit(Visitor& visitor) {
  auto region = visitor.enter_region("Scene");
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(graph.visit("Graph", visitor));
  TORVU_VISIT_TRY(torvu::visit("Enabled", enabled, visitor));
  TORVU_VISIT_TRY(torvu::visit("RenderingOptions", rendering_options, visitor));
  return torvu::visit("SkyBox", sky_box, visitor);
}

// Covers more than reflection lists: probes, drawing context and statistics are included too.
std::string Scene::debug(bool alternate) const {
  std::vector<std::string> probes;
  for (const UntypedResource& probe : hdri_probes) probes.push_back(probe.debug(alternate));
  std::vector<std::string> geometries;
  for (const auto& geometry : hdri_probe_geometries) {
    // An empty slot still adds an entry, so geometry texts stay at the same positions as their
    // slots.
    if (!geometry) {
      geometries.emplace_back("None");
      continue;
    }
    const std::array<std::string, 1> items{geometry->debug(alternate)};
    geometries.push_back(debug_text::tuple_text("Some", items, alternate));
  }
  std::vector<std::string> active;
  // A slot holding index 2 prints as Some(2), an empty one as None.
  for (const auto& index : active_hdri_probes) active.push_back(index ? fmt::format("Some({})", *index) : "None");
  const std::array<debug_text::Field, 10> fields{{
      {"graph", graph.debug(alternate)},
      {"rendering_options", ReflectRef::of(rendering_options).debug(alternate)},
      {"drawing_context", ReflectRef::of(drawing_context).debug(alternate)},
      {"performance_statistics", performance_statistics.debug(alternate)},
      {"sky_box", ReflectRef::of(sky_box).debug(alternate)},
      {"hdri_probes", debug_text::list_text(probes, alternate)},
      {"hdri_probe_geometries", debug_text::list_text(geometries, alternate)},
      {"active_hdri_probes", debug_text::tuple_text("", active, alternate)},
      {"hdri_probe_blend", debug_text::f32_text(hdri_probe_blend)},
      {"enabled", ReflectRef::of(enabled).debug(alternate)},
  }};
  return debug_text::struct_text("Scene", fields, alternate);
}

// ---- Reflection -------------------------------------------------------------------------------

void Reflector<Scene>::fields_ref(const Scene& scene, FieldsRefCallback f) {
  using scene_cpp::kSceneFields;
  // Lives on the stack, so the callback must not keep the span it receives. Each entry pairs a
  // member with the descriptor at the same index.
  const std::array<FieldRef, 4> fields{
      FieldRef{&kSceneFields[0], FieldValueRef(&scene.graph, &reflect_vtable<Graph>)},
      FieldRef{&kSceneFields[1], FieldValueRef(&scene.rendering_options, &reflect_vtable<decltype(scene.rendering_options)>)},
      FieldRef{&kSceneFields[2], FieldValueRef(&scene.sky_box, &reflect_vtable<decltype(scene.sky_box)>)},
      FieldRef{&kSceneFields[3], FieldValueRef(&scene.enabled, &reflect_vtable<decltype(scene.enabled)>)},
  };
  f(fields);
}

void Reflector<Scene>::fields_mut(Scene& scene, FieldsMutCallback f) {
  using scene_cpp::kSceneFields;
  // These point straight at the members: a write through the sky box entry does not pass through
  // set_sky_box, as set_field does.
  std::array<FieldMut, 4> fields{
      FieldMut{&kSceneFields[0], FieldValueMut(&scene.graph, &reflect_vtable<Graph>)},
      FieldMut{&kSceneFields[1], FieldValueMut(&scene.rendering_options, &reflect_vtable<decltype(scene.rendering_options)>)},
      FieldMut{&kSceneFields[2], FieldValueMut(&scene.sky_box, &reflect_vtable<decltype(scene.sky_box)>)},
      FieldMut{&kSceneFields[3], FieldValueMut(&scene.enabled, &reflect_vtable<decltype(scene.enabled)>)},
  };
  f(fields);
}

// Only "sky_box" has a setter to go through; other names, unknown ones included, are handled by
// the generic listing.
void Reflector<Scene>::set_field(Scene& scene, std::string_view name, ReflectBox value,
                                 FunctionRef<void(SetFieldResult)> f) {
  if (name != "sky_box")
    return reflect_detail::set_field_from_listing(&reflect_vtable<Scene>, &scene, name, std::move(value), f);
  using SkyBoxValue = std::optional<SkyBox>;
  // The expected value is a plain optional SkyBox, the type the setter takes, not the wrapper type
  // that the field listing exposes.
  SetResult stored =
      reflect_detail::run_setter<Scene, SkyBoxValue, &Scene::set_sky_box>(&scene, std::move(value));
  // On success the callback gets what the setter handed back, and the error call below is skipped.
  if (stored) return f(std::move(*stored));
  // A value of another type is reported with the expected type's name, along with what run_setter
  // returned as its error.
  f(std::unexpected(
      FieldSetError{FieldSetError::WrongValueType{type_name_v<SkyBoxValue>, std::move(stored.error())}}));
}

// Keeps only the scene of the pair; the handle map is dropped, so callers that need to translate
// handles should call clone_one_to_one themselves.
std::optional<ReflectBox> Reflector<Scene>::try_clone_box(const Scene& scene) {
  return ReflectBox(std::make_unique<Scene>(std::move(scene.clone_one_to_one().first)));
}

}  // namespace torvu
