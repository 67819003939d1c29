#pragma once

// A scene: the unit the engine updates and renders. One graph of nodes with the scene-wide
// settings the renderer needs, an on/off switch, debug lines, timings and the run-time data of
// image-based lighting.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "torvu-core/color.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-graphics/draw_parameters.hpp"  // PolygonFillMode
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene_drawing.hpp"
#include "torvu-impl/scene/sky_box.hpp"

namespace torvu {

enum class EnvironmentLightingSource : u32 { SkyBox = 0, AmbientColor = 1 };

struct SceneRenderingOptions {
  // The texture the scene is drawn into; none draws it on the screen.
  std::optional<UntypedResource> render_target;
  // None uses the clear colour of the back buffer.
  std::optional<Color> clear_color;
  PolygonFillMode polygon_rasterization_mode = PolygonFillMode::Fill;
  // Used only when the environment lighting comes from the ambient colour.
  Color ambient_lighting_color{100, 100, 100, 255};
  EnvironmentLightingSource environment_lighting_source = EnvironmentLightingSource::SkyBox;
  f32 environment_lighting_brightness = 1.0f;

  SceneRenderingOptions() = default;
  SceneRenderingOptions(SceneRenderingOptions&&) noexcept = default;
  SceneRenderingOptions& operator=(SceneRenderingOptions&&) noexcept = default;
  // Copies have no render target: two scenes drawing into one texture is never what is meant.
  SceneRenderingOptions(const SceneRenderingOptions& other);
  SceneRenderingOptions& operator=(const SceneRenderingOptions& other);

  friend bool operator==(const SceneRenderingOptions&, const SceneRenderingOptions&) = default;

  VisitResult visit(std::string_view name, Visitor& visitor);

  TORVU_REFLECT(
      SceneRenderingOptions, "torvu_impl::scene::SceneRenderingOptions", "torvu-impl",
      reflect_doc(" Rendering options of a scene. It allows you to specify a render target to render the scene to, "
                  "change its clear color, etc."),
      TORVU_FIELD(render_target)
          .doc(" A texture to draw the scene to. If empty, then the scene will be drawn on screen directly. It "
               "is useful to \"embed\" some scene into other by drawing a quad with this texture. This can be "
               "used to make in-game video conference - you can make separate scene with your characters and "
               "draw scene into texture, then in the main scene you can attach this texture to some quad which "
               "will be used as a monitor."),
      TORVU_FIELD(clear_color)
          .doc(" Default color of the render target. Default is [`None`], which forces the renderer to use clear "
               "color of the back buffer. Could be set to transparent to make background transparent."),
      TORVU_FIELD(polygon_rasterization_mode)
          .doc(" Defines how polygons of the scene will be rasterized. By default it set to "
               "[`PolygonFillMode::Fill`], [`PolygonFillMode::Line`] could be used to render the scene in "
               "wireframe mode."),
      TORVU_FIELD(ambient_lighting_color)
          .doc(" Color of the ambient lighting. This color is only used if `environment_lighting_source` is set "
               "to [`EnvironmentLightingSource::AmbientColor`]."),
      TORVU_FIELD(environment_lighting_source)
          .doc(" A switch, that allows selecting the source of environment lighting. By default, it is set to "
               "[`EnvironmentLightingSource::SkyBox`]."),
      TORVU_FIELD(environment_lighting_brightness)
          .doc(" Environment lighting brightness. Default is 1.0. Environment lighting will be multiplied by "
               "this coefficient."))
};

struct PerformanceStatistics {
  GraphPerformanceStatistics graph;

  std::string debug(bool alternate = false) const;
};

// The box of an image-based-lighting probe and the point it was captured from.
struct HdriProbeGeometry {
  glm::vec3 min{0.0f};
  glm::vec3 max{0.0f};
  glm::vec3 capture_position{0.0f};

  friend bool operator==(const HdriProbeGeometry&, const HdriProbeGeometry&) = default;
  std::string debug(bool alternate = false) const;
};

class Scene {
 public:
  // An empty scene ready for nodes: its graph has a root pivot "SceneRoot" at 0:1.
  static Scene make_new();
  // The same values with a graph that has no node and no root: what a saved scene is read into.
  Scene();
  Scene(Scene&&) noexcept = default;
  Scene& operator=(Scene&&) noexcept = default;
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Graph graph;
  InheritableVariable<SceneRenderingOptions> rendering_options{SceneRenderingOptions{}};
  SceneDrawingContext drawing_context;
  PerformanceStatistics performance_statistics;
  InheritableVariable<std::optional<SkyBox>> sky_box{std::optional<SkyBox>(built_in_skybox())};
  // Image-based lighting at run time: the probe cube maps, their boxes, the (at most two)
  // probes in use and the blend between them. Filled by the client, read by the renderer.
  std::vector<UntypedResource> hdri_probes;
  std::vector<std::optional<HdriProbeGeometry>> hdri_probe_geometries;
  std::array<std::optional<usize>, 2> active_hdri_probes;
  f32 hdri_probe_blend = 0.0f;
  // A disabled scene is neither updated nor rendered.
  InheritableVariable<bool> enabled{true};

  // The graph's update, then its timings copied into `performance_statistics`.
  void update(glm::vec2 frame_size, f32 dt, GraphUpdateSwitches switches);

  // A deep copy in which every node reachable from the root keeps its handle, with the map of
  // the copy (each handle to itself).
  std::pair<Scene, NodeHandleMap<Node>> clone_one_to_one() const;

  // Stores and marks the sky box; gives the previous one.
  std::optional<SkyBox> set_sky_box(std::optional<SkyBox> new_sky_box) {
    return sky_box.replace_and_mark(std::move(new_sky_box));
  }

  // Rebuilds the sky box's cube map and resolves the graph (prefab inheritance and integrity).
  void resolve();

  // Region "Scene" with "Graph", "Enabled", "RenderingOptions" and "SkyBox". Reading requires a
  // scene without nodes and checks the tree it reads.
  VisitResult visit(Visitor& visitor);

  std::string debug(bool alternate = false) const;
};

template <>
struct Reflector<EnvironmentLightingSource> : OpaqueReflector {
  static constexpr std::string_view type_name_text = "torvu_impl::scene::EnvironmentLightingSource";
  static constexpr std::string_view assembly_name_text = "torvu-impl";
  static constexpr std::string_view doc_text =
      " A set of options, that allows selecting the source of environment lighting for a scene. By default, it "
      "is set to [`EnvironmentLightingSource::SkyBox`].";
  static void fmt(const EnvironmentLightingSource& value, std::string& out, bool) {
    out += value == EnvironmentLightingSource::SkyBox ? "SkyBox" : "AmbientColor";
  }
};

template <>
struct Reflector<Scene> : ReflectorDefaults {
  static constexpr std::string_view type_name_text = "torvu_impl::scene::Scene";
  static constexpr std::string_view assembly_name_text = "torvu-impl";
  static constexpr std::string_view doc_text = " See module docs.";
  static void fields_ref(const Scene& scene, FieldsRefCallback f);
  static void fields_mut(Scene& scene, FieldsMutCallback f);
  // "sky_box" goes through the scene's setter: a value of another type changes and marks nothing.
  static void set_field(Scene& scene, std::string_view name, ReflectBox value,
                        FunctionRef<void(SetFieldResult)> f);
  static std::optional<ReflectBox> try_clone_box(const Scene& scene);
  static void fmt(const Scene& scene, std::string& out, bool alternate) { out += scene.debug(alternate); }
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Scene)
TORVU_REFLECT_TABLE_ELSEWHERE(SceneRenderingOptions)

}  // namespace torvu
