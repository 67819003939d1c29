#pragma once

// The camera: the node through which a scene is seen. The graph update recomputes its view and
// projection matrices every step; the renderer makes one observer of every enabled camera.
#include <optional>
#include <variant>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

#include "torvu-core/reflect/optional.hpp"
#include "torvu-core/variable/inheritable_variable.hpp"
#include "torvu-graph/constructor.hpp"
#include "torvu-impl/scene/node.hpp"
#include "torvu-math/rect.hpp"
#include "torvu-resource/untyped_resource.hpp"

namespace torvu {

class Graph;

struct PerspectiveProjection {
  f32 fov = 1.3089969f;  // vertical, radians (75 degrees)
  f32 z_near = 0.025f;
  f32 z_far = 2048.0f;

  // The right-handed perspective matrix for a frame of `frame_size` pixels.
  glm::mat4 matrix(glm::vec2 frame_size) const;

  friend bool operator==(const PerspectiveProjection&, const PerspectiveProjection&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);
  TORVU_REFLECT(PerspectiveProjection, "torvu_impl::scene::camera::PerspectiveProjection", "torvu-impl",
                TORVU_FIELD(fov).display_name("Fov").min(0.0).max(6.28).step(0.1),
                TORVU_FIELD(z_near).display_name("Z Near").min(0.0).step(0.1),
                TORVU_FIELD(z_far).display_name("Z Far").min(0.0).step(0.1))
};

struct OrthographicProjection {
  f32 z_near = 0.0f;
  f32 z_far = 2048.0f;
  f32 vertical_size = 5.0f;  // half the height of the view box

  // The box [-w, w] x [-h, h] x [near, far], h = vertical_size, w = aspect x h, both kept away
  // from zero.
  glm::mat4 matrix(glm::vec2 frame_size) const;

  friend bool operator==(const OrthographicProjection&, const OrthographicProjection&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);
  TORVU_REFLECT(OrthographicProjection, "torvu_impl::scene::camera::OrthographicProjection", "torvu-impl",
                TORVU_FIELD(z_near).display_name("Z Near").min(0.0).step(0.1),
                TORVU_FIELD(z_far).display_name("Z Far").min(0.0).step(0.1),
                TORVU_FIELD(vertical_size).display_name("Vertical Size").step(0.1))
};

namespace projection_case {
struct Perspective {
  PerspectiveProjection value;
  friend bool operator==(const Perspective&, const Perspective&) = default;
  TORVU_REFLECT_CASE(Perspective, "Perspective", TORVU_FIELD_NAMED("0", value))
};
struct Orthographic {
  OrthographicProjection value;
  friend bool operator==(const Orthographic&, const Orthographic&) = default;
  TORVU_REFLECT_CASE(Orthographic, "Orthographic", TORVU_FIELD_NAMED("0", value))
};
}  // namespace projection_case

// Saved as "Id" (0 perspective, 1 orthographic) and the settings under "0".
struct Projection {
  std::variant<projection_case::Perspective, projection_case::Orthographic> value;

  static Projection perspective(PerspectiveProjection p) { return {projection_case::Perspective{p}}; }
  static Projection orthographic(OrthographicProjection p) { return {projection_case::Orthographic{p}}; }
  const PerspectiveProjection* as_perspective() const;
  const OrthographicProjection* as_orthographic() const;
  f32 z_near() const;
  f32 z_far() const;
  glm::mat4 matrix(glm::vec2 frame_size) const;

  friend bool operator==(const Projection&, const Projection&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);
  TORVU_REFLECT_VARIANT(Projection, "torvu_impl::scene::camera::Projection", "torvu-impl", value)
};

namespace exposure_case {
struct Auto {
  f32 min_luminance = 0.0f;
  f32 max_luminance = 0.0f;
  friend bool operator==(const Auto&, const Auto&) = default;
  TORVU_REFLECT_CASE(Auto, "Auto", TORVU_FIELD(min_luminance).display_name("Min Luminance").min(0.0).step(0.1),
                     TORVU_FIELD(max_luminance).display_name("Max Luminance").min(0.0).step(0.1))
};
struct Manual {
  f32 value = 0.0f;
  friend bool operator==(const Manual&, const Manual&) = default;
  TORVU_REFLECT_CASE(Manual, "Manual", TORVU_FIELD_NAMED("0", value))
};
}  // namespace exposure_case

// Saved as "Id" (0 auto, 1 manual) followed in the same region by the case's values.
struct Exposure {
  std::variant<exposure_case::Auto, exposure_case::Manual> value{exposure_case::Manual{1.0f}};

  static Exposure manual(f32 v) { return {exposure_case::Manual{v}}; }
  static Exposure automatic(f32 min_luminance, f32 max_luminance) {
    return {exposure_case::Auto{min_luminance, max_luminance}};
  }

  friend bool operator==(const Exposure&, const Exposure&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);
  TORVU_REFLECT_VARIANT(Exposure, "torvu_impl::scene::camera::Exposure", "torvu-impl", value)
};

// The colour-grading look-up pair: only the authored image is saved; `lut` is what the renderer
// samples and is empty after loading.
struct ColorGradingLut {
  std::optional<UntypedResource> unwrapped_lut;
  std::optional<UntypedResource> lut;

  friend bool operator==(const ColorGradingLut&, const ColorGradingLut&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor);
  TORVU_REFLECT(ColorGradingLut, "torvu_impl::scene::camera::ColorGradingLut", "torvu-impl",
                TORVU_FIELD(unwrapped_lut))
};

class Camera final : public NodeOf<Camera> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("198d3aca-433c-4ce1-bb25-3190699b757f");

  Base base;
  InheritableVariable<Projection> projection{Projection::perspective({})};
  // Fractions of the frame; clamped to 0..1 when set by name.
  InheritableVariable<Rect<f32>> viewport{Rect<f32>(0.0f, 0.0f, 1.0f, 1.0f)};
  InheritableVariable<bool> enabled{true};
  InheritableVariable<std::optional<UntypedResource>> environment;
  InheritableVariable<Exposure> exposure{Exposure::manual(1.0f)};
  InheritableVariable<std::optional<ColorGradingLut>> color_grading_lut;
  InheritableVariable<bool> color_grading_enabled{false};
  InheritableVariable<f32> hdr_adaptation_speed{0.5f};
  // Renders into this texture instead of the frame; never saved.
  std::optional<UntypedResource> render_target;

  Camera() = default;
  explicit Camera(Base b) : base(std::move(b)) {}

  const glm::mat4& view_matrix() const { return view_matrix_; }
  const glm::mat4& projection_matrix() const { return projection_matrix_; }
  glm::mat4 view_projection_matrix() const { return projection_matrix_ * view_matrix_; }

  // The frame the camera renders into: its loaded rectangle render target, else `fallback`.
  glm::vec2 frame_size(glm::vec2 fallback) const;
  // Recomputes both matrices from the global transform, the projection and the frame size.
  void calculate_matrices(glm::vec2 frame_size);
  // The frame size the matrices were last computed for; zero before.
  glm::vec2 matrices_frame_size() const { return matrices_frame_size_; }
  // Each component clamped to 0..1; gives the previous viewport.
  Rect<f32> set_viewport(Rect<f32> viewport);

  void update(NodeUpdateContext& context) override;
  void debug_draw(SceneDrawingContext& context) override;

  // Registry entry: no group, variant "Camera".
  static GraphNodeConstructor<Node, Graph> constructor();

  // "Base", "Projection", "Viewport", "Enabled", "Environment", "Exposure", "ColorGradingLut",
  // "ColorGradingEnabled", "HdrAdaptationSpeed".
  VisitResult visit(std::string_view name, Visitor& visitor) override;

  TORVU_REFLECT(Camera, "torvu_impl::scene::camera::Camera", "torvu-impl", reflect_derived<Node>(),
                TORVU_FIELD(base).display_name("Base"),
                TORVU_FIELD(projection).display_name("Projection").setter(),
                TORVU_FIELD(viewport).display_name("Viewport").setter<&Camera::set_viewport>(),
                TORVU_FIELD(enabled).display_name("Enabled").setter(),
                TORVU_FIELD(environment).display_name("Environment").setter(),
                TORVU_FIELD(exposure).display_name("Exposure").setter(),
                TORVU_FIELD(color_grading_lut).display_name("Color Grading Lut").setter(),
                TORVU_FIELD(color_grading_enabled).display_name("Color Grading Enabled").setter(),
                TORVU_FIELD(hdr_adaptation_speed).display_name("Hdr Adaptation Speed").setter(),
                TORVU_FIELD(render_target).display_name("Render Target").setter())

 private:
  glm::mat4 view_matrix_{1.0f};
  glm::mat4 projection_matrix_{1.0f};
  glm::vec2 matrices_frame_size_{0.0f};
};

class CameraBuilder {
 public:
  explicit CameraBuilder(BaseBuilder base_builder) : base_builder_(std::move(base_builder)) {}

  CameraBuilder&& with_projection(Projection p) && { return set(projection_, std::move(p)); }
  CameraBuilder&& with_viewport(Rect<f32> v) && { return set(viewport_, v); }
  CameraBuilder&& with_environment(std::optional<UntypedResource> e) && { return set(environment_, std::move(e)); }
  CameraBuilder&& with_render_target(std::optional<UntypedResource> t) && { return set(render_target_, std::move(t)); }
  CameraBuilder&& with_exposure(Exposure e) && { return set(exposure_, e); }
  CameraBuilder&& with_hdr_adaptation_speed(f32 s) && { return set(hdr_adaptation_speed_, s); }
  CameraBuilder&& enabled(bool e) && { return set(enabled_, e); }
  CameraBuilder&& with_color_grading_lut(std::optional<ColorGradingLut> lut) && {
    return set(color_grading_lut_, std::move(lut));
  }
  CameraBuilder&& with_color_grading_enabled(bool e) && { return set(color_grading_enabled_, e); }

  Camera build_camera() &&;
  Node build_node() &&;
  Handle<Node> build(Graph& graph) &&;

 private:
  template <class T, class U>
  CameraBuilder&& set(T& field, U&& value) {
    field = std::forward<U>(value);
    return std::move(*this);
  }
  BaseBuilder base_builder_;
  Projection projection_ = Projection::perspective({});
  Rect<f32> viewport_{0.0f, 0.0f, 1.0f, 1.0f};
  std::optional<UntypedResource> environment_;
  std::optional<UntypedResource> render_target_;
  Exposure exposure_ = Exposure::manual(1.0f);
  f32 hdr_adaptation_speed_ = 0.5f;
  bool enabled_ = true;
  std::optional<ColorGradingLut> color_grading_lut_;
  bool color_grading_enabled_ = false;
};

}  // namespace torvu

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(Camera)
TORVU_REFLECT_TABLE_ELSEWHERE(Projection)
TORVU_REFLECT_TABLE_ELSEWHERE(PerspectiveProjection)
TORVU_REFLECT_TABLE_ELSEWHERE(OrthographicProjection)
TORVU_REFLECT_TABLE_ELSEWHERE(Exposure)
TORVU_REFLECT_TABLE_ELSEWHERE(ColorGradingLut)

}  // namespace torvu
