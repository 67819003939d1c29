/*
 * Turns a camera's settings and global transform into view and projection matrices, and handles
 * how cameras are saved, built and drawn for debugging. An update picks the frame size, from the
 * render target if it holds a loaded rectangle texture and otherwise from the caller, then
 * rebuilds both matrices and remembers the size used. The projection variant passes the work to
 * its perspective or orthographic case, and both rely on shared helpers that keep degenerate sizes
 * and planes from causing a division by zero. The builder is consumed as it makes a camera, a node
 * or a node inside a graph.
 */
#include "torvu-impl/scene/camera.hpp"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_inverse.hpp>

#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visit_variant.hpp"
#include "torvu-impl/scene/graph.hpp"
#include "torvu-impl/scene/scene_drawing.hpp"
#include "torvu-texture/texture.hpp"

namespace torvu {

namespace camera_cpp {

// Serves both as the smallest allowed size or aspect and as the margin between equal clip planes.
constexpr f32 kEpsilon10 = 1.1920929e-6f;

// Sorted and kept apart; far stays usable where adding the fixed margin is lost in rounding.
std::pair<f32, f32> near_far(f32 z_near, f32 z_far) {
  // A NaN far plane is replaced by the near one, and the steps below then push the two apart.
  f32 near_plane = std::isnan(z_far) ? z_near : std::min(z_near, z_far);
  f32 far_plane = std::isnan(z_far) ? z_near : std::max(z_near, z_far);
  if (far_plane - near_plane < kEpsilon10) far_plane += kEpsilon10;
  // The needed gap grows with the size of the planes. With both at 1000, adding 1.19e-6 is lost
  // because neighbouring floats there lie about 6.1e-5 apart; needed is about 4.8e-4, so far
  // becomes roughly 1000.00095. With both at 1 the fixed margin is enough and this step changes
  // nothing.
  const f32 needed = 1.1920929e-7f * 4.0f * std::max(std::abs(near_plane), std::abs(far_plane));
  if (far_plane - near_plane <= needed) far_plane = near_plane + std::max(needed * 2.0f, kEpsilon10);
  return {near_plane, far_plane};
}

f32 aspect_of(glm::vec2 frame_size) {
  // A 0 by 0 frame gives NaN, which std::max would return as it is because comparisons with NaN
  // are false, hence the separate test.
  const f32 aspect = frame_size.x / frame_size.y;
  return std::isnan(aspect) ? kEpsilon10 : std::max(aspect, kEpsilon10);
}

// Keeps the sign, so a negative size still mirrors the image, while a value too near zero can be
// divided by. Zero itself becomes the positive epsilon.
f32 away_from_zero(f32 v) {
  if (v >= 0.0f && v < kEpsilon10) return kEpsilon10;
  if (v < 0.0f && v > -kEpsilon10) return -kEpsilon10;
  return v;
}

f32 clamp01(f32 v) { return std::isnan(v) ? v : std::clamp(v, 0.0f, 1.0f); }

}  // namespace camera_cpp

// Maps view space, looking down negative z, to clip depth -1 at the near plane and 1 at the far
// plane. glm indexes by column first, so m[2][3] puts -z into w for the perspective divide. With n
// = 1 and f = 3, m[2][2] is -2 and m[3][2] is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3
// = 1.
glm::mat4 PerspectiveProjection::matrix(glm::vec2 frame_size) const {
  const auto [n, f] = camera_cpp::near_far(z_near, z_far);
  const f32 aspect = camera_cpp::aspect_of(frame_size);
  const f32 t = 1.0f / std::tan(fov / 2.0f);
  glm::mat4 m(0.0f);
  m[0][0] = t / aspect;
  m[1][1] = t;
  m[2][2] = (f + n) / (n - f);
  m[3][2] = 2.0f * f * n / (n - f);
  m[2][3] = -1.0f;
  return m;
}

glm::mat4 OrthographicProjection::matrix(glm::vec2 frame_size) const {
  const f32 aspect = camera_cpp::aspect_of(frame_size);
  // vertical_size is half the visible height: size 5 with aspect 2 shows y from -5 to 5 and x from
  // -10 to 10. Both extents are kept off zero because the matrix divides by them.
  const f32 h = camera_cpp::away_from_zero(vertical_size);
  const f32 w = camera_cpp::away_from_zero(aspect * h);
  const auto [n, f] = camera_cpp::near_far(z_near, z_far);
  glm::mat4 m(0.0f);
  m[0][0] = 1.0f / w;
  m[1][1] = 1.0f / h;
  m[2][2] = -2.0f / (f - n);
  m[3][2] = -(f + n) / (f - n);
  m[3][3] = 1.0f;
  return m;
}

VisitResult PerspectiveProjection::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("Fov", fov, visitor));
  TORVU_VISIT_TRY(torvu::visit("ZNear", z_near, visitor));
  return torvu::visit("ZFar", z_far, visitor);
}

VisitResult OrthographicProjection::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(torvu::visit("ZNear", z_near, visitor));
  TORVU_VISIT_TRY(torvu::visit("ZFar", z_far, visitor));
  return torvu::visit("VerticalSize", vertical_size, visitor);
}

const PerspectiveProjection* Projection::as_perspective() const {
  const auto* c = std::get_if<projection_case::Perspective>(&value);
  return c ? &c->value : nullptr;
}
const OrthographicProjection* Projection::as_orthographic() const {
  const auto* c = std::get_if<projection_case::Orthographic>(&value);
  return c ? &c->value : nullptr;
}
f32 Projection::z_near() const {
  return std::visit([](const auto& c) { return c.value.z_near; }, value);
}
f32 Projection::z_far() const {
  return std::visit([](const auto& c) { return c.value.z_far; }, value);
}
glm::mat4 Projection::matrix(glm::vec2 frame_size) const {
  return std::visit([&](const auto& c) { return c.value.matrix(frame_size); }, value);
}

VisitResult Projection::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // The case id goes ahead of the payload, because the visit below works on whichever case the
  // variant holds by then.
  TORVU_VISIT_TRY(visit_variant_id(value, "Projection", visitor));
  return std::visit([&](auto& c) { return c.value.visit("0", visitor); }, value);
}

VisitResult Exposure::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(visit_variant_id(value, "Exposure", visitor));
  // The automatic case saves two named limits, the manual one a single value under "0". A further
  // case would need its own branch here, as std::get throws when the variant holds something else.
  if (auto* a = std::get_if<exposure_case::Auto>(&value)) {
    TORVU_VISIT_TRY(torvu::visit("MinLuminance", a->min_luminance, visitor));
    return torvu::visit("MaxLuminance", a->max_luminance, visitor);
  }
  return torvu::visit("0", std::get<exposure_case::Manual>(value).value, visitor);
}

VisitResult ColorGradingLut::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  // Only the unwrapped texture is saved. The lut made from an earlier one would no longer match
  // after loading, so it is dropped, and nothing here builds a new one.
  if (visitor.is_reading()) lut.reset();
  return torvu::visit("UnwrappedLut", unwrapped_lut, visitor);
}

glm::vec2 Camera::frame_size(glm::vec2 fallback) const {
  if (!render_target) return fallback;
  // The guard has to live until the width and height have been read. The type id check is what
  // makes the static_cast below valid, since the resource's data can be of another type.
  auto guard = render_target->lock();
  const ResourceState::Ok* loaded = guard->state.as_ok();
  if (loaded == nullptr || loaded->data.get().reflect().type_id() != TypeId::of<Texture>()) return fallback;
  const auto& texture = static_cast<const Texture&>(loaded->data.get());
  const auto* rect = std::get_if<TextureKind::Rectangle>(&texture.kind.value);
  if (rect == nullptr) return fallback;
  return {static_cast<f32>(rect->width), static_cast<f32>(rect->height)};
}

void Camera::calculate_matrices(glm::vec2 size) {
  const glm::mat4& g = base.global_transform();
  const glm::vec3 p(g[3]);
  // The third column of the global transform is the look direction and the second is up.
  // Normalising removes scale, but the two must be neither zero nor parallel, or the side vector
  // has no direction.
  const glm::vec3 f = glm::normalize(glm::vec3(g[2]));
  const glm::vec3 s = glm::normalize(glm::cross(f, glm::vec3(g[1])));
  const glm::vec3 v = glm::cross(s, f);
  glm::mat4 view(1.0f);
  view[0][0] = s.x;
  view[1][0] = s.y;
  view[2][0] = s.z;
  view[0][1] = v.x;
  view[1][1] = v.y;
  view[2][1] = v.z;
  // The look axis is negated because the projections expect the view to run down negative z. For
  // an identity transform, f is (0, 0, 1) and s is (-1, 0, 0), so a point at (0, 0, 5) lands at
  // view z = -5.
  view[0][2] = -f.x;
  view[1][2] = -f.y;
  view[2][2] = -f.z;
  view[3][0] = -glm::dot(s, p);
  view[3][1] = -glm::dot(v, p);
  view[3][2] = glm::dot(f, p);
  view_matrix_ = view;
  projection_matrix_ = projection.get().matrix(size);
  matrices_frame_size_ = size;
}

// Each component is limited to the range 0 to 1 on its own: (-0.2, 0.5, 1.5, 1) becomes (0, 0.5,
// 1, 1). NaN passes through unchanged.
Rect<f32> Camera::set_viewport(Rect<f32> v) {
  return viewport.replace_and_mark(Rect<f32>(camera_cpp::clamp01(v.x()), camera_cpp::clamp01(v.y()),
                                             camera_cpp::clamp01(v.w()), camera_cpp::clamp01(v.h())));
}

void Camera::update(NodeUpdateContext& context) { calculate_matrices(frame_size(context.frame_size)); }

void Camera::debug_draw(SceneDrawingContext& context) {
  // The far corners come straight from unprojecting the clip-space corners, so they are already
  // in world space.
  const glm::mat4 inverse = glm::inverse(view_projection_matrix());
  auto unproject = [&](f32 x, f32 y, f32 z) {
    const glm::vec4 q = inverse * glm::vec4(x, y, z, 1.0f);
    return q.w != 0.0f ? glm::vec3(q) / q.w : glm::vec3(q);
  };
  // The apex is the mean of the eight frustum corners, not the camera's position.
  glm::vec3 apex(0.0f);
  for (f32 x : {-1.0f, 1.0f})
    for (f32 y : {-1.0f, 1.0f})
      for (f32 z : {-1.0f, 1.0f}) apex += unproject(x, y, z) / 8.0f;
  // The corners go round the far rectangle in order, so neighbours share an edge; another order
  // would draw diagonals. The index wraps, joining the last corner to the first.
  const std::array<glm::vec3, 4> far = {unproject(1, 1, 1), unproject(-1, 1, 1), unproject(-1, -1, 1),
                                        unproject(1, -1, 1)};
  const Color green{0, 255, 0, 255};
  for (usize i = 0; i < 4; ++i) {
    const glm::vec3& a = far[i];
    const glm::vec3& b = far[(i + 1) % 4];
    context.add_line({apex, a, green});
    context.add_line({a, b, green});
    context.add_line({b, apex, green});
  }
}

GraphNodeConstructor<Node, Graph> Camera::constructor() {
  return GraphNodeConstructor<Node, Graph>::of<Camera>().with_variant("Camera", [](Graph&) {
    return VariantResult<Node>::owned(CameraBuilder(BaseBuilder().with_name("Camera")).build_node());
  });
}

// The render target and the computed matrices are not saved. After loading, the matrices are out
// of date until calculate_matrices runs again.
VisitResult Camera::visit(std::string_view name, Visitor& visitor) {
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(base.visit("Base", visitor));
  TORVU_VISIT_TRY(torvu::visit("Projection", projection, visitor));
  TORVU_VISIT_TRY(torvu::visit("Viewport", viewport, visitor));
  TORVU_VISIT_TRY(torvu::visit("Enabled", enabled, visitor));
  TORVU_VISIT_TRY(torvu::visit("Environment", environment, visitor));
  TORVU_VISIT_TRY(torvu::visit("Exposure", exposure, visitor));
  TORVU_VISIT_TRY(torvu::visit("ColorGradingLut", color_grading_lut, visitor));
  TORVU_VISIT_TRY(torvu::visit("ColorGradingEnabled", color_grading_enabled, visitor));
  return torvu::visit("HdrAdaptationSpeed", hdr_adaptation_speed, visitor);
}

// Moves the builder's members out, so it can be called only on an expiring builder, which must not
// be reused afterwards.
Camera CameraBuilder::build_camera() && {
  Camera camera(std::move(base_builder_).build_base());
  camera.projection = InheritableVariable<Projection>(std::move(projection_));
  camera.viewport = InheritableVariable<Rect<f32>>(viewport_);
  camera.enabled = InheritableVariable<bool>(enabled_);
  camera.environment = InheritableVariable<std::optional<UntypedResource>>(std::move(environment_));
  camera.exposure = InheritableVariable<Exposure>(exposure_);
  camera.color_grading_lut = InheritableVariable<std::optional<ColorGradingLut>>(std::move(color_grading_lut_));
  camera.color_grading_enabled = InheritableVariable<bool>(color_grading_enabled_);
  camera.hdr_adaptation_speed = InheritableVariable<f32>(hdr_adaptation_speed_);
  camera.render_target = std::move(render_target_);
  return camera;
}

Node CameraBuilder::build_node() && { return Node(std::move(*this).build_camera()); }

Handle<Node> CameraBuilder::build(Graph& graph) && { return graph.add_node(std::move(*this).build_node()); }

}  // namespace torvu
