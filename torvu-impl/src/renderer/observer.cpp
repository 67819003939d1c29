/*
 * Turns a camera or a reflection probe into Observer values that hold the matrices, viewport,
 * frustum and settings of a view. A camera gives one observer, and its pixel viewport is worked
 * out first because the projection takes its aspect from it. A probe gives six, one for each cube
 * face, which share an eye point and a projection and differ in the direction they look.
 */
#include "torvu-impl/renderer/observer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/gtc/matrix_transform.hpp>

#include "torvu-impl/scene/reflection_probe.hpp"

namespace torvu {

namespace observer_cpp {
// Casting a float outside the range of i32 is undefined, so NaN and both ends are settled before
// the cast. The upper limit rounds to 2147483648 as a float, which is why the test is >= and not
// >.
i32 saturate_i32(f32 v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<f32>(std::numeric_limits<i32>::max())) return std::numeric_limits<i32>::max();
  if (v <= static_cast<f32>(std::numeric_limits<i32>::min())) return std::numeric_limits<i32>::min();
  return static_cast<i32>(v);
}
}  // namespace observer_cpp

// Clamps while the value is still a usize; narrowing first could wrap a huge resolution to a small
// one.
u32 clamped_probe_resolution(usize resolution) {
  return static_cast<u32>(std::clamp(resolution, kMinProbeResolution, kMaxProbeResolution));
}

Observer Observer::from_camera(const Camera& camera, Handle<Node> handle, glm::vec2 scene_frame_size) {
  using observer_cpp::saturate_i32;
  const glm::vec2 size = camera.frame_size(scene_frame_size);
  const Rect<f32>& v = camera.viewport.get();
  Observer o;
  o.handle = handle;
  o.render_target = camera.render_target;
  o.environment = camera.environment.get();
  o.render_mask = camera.base.render_mask();
  o.projection = camera.projection.get();
  // The camera's viewport is a fraction of the frame: (0.5, 0, 0.5, 1) on 1920 by 1080 becomes x
  // 960, y 0, 960 wide, 1080 high. Width and height stay at least 1, so the aspect below never
  // divides by zero.
  o.viewport = Rect<i32>(saturate_i32(v.x() * size.x), saturate_i32(v.y() * size.y),
                         std::max(saturate_i32(v.w() * size.x), 1), std::max(saturate_i32(v.h() * size.y), 1));
  o.position.translation = camera.base.global_position();
  o.position.view_matrix = camera.view_matrix();
  // The aspect of the camera's own rectangle, not of the whole frame.
  o.position.projection_matrix =
      camera.projection.get().matrix(glm::vec2(static_cast<f32>(o.viewport.w()), static_cast<f32>(o.viewport.h())));
  o.position.view_projection_matrix = o.position.projection_matrix * camera.view_matrix();
  o.position.z_near = camera.projection.get().z_near();
  o.position.z_far = camera.projection.get().z_far();
  o.frustum = frustum_or_default(o.position.view_projection_matrix);
  o.exposure = camera.exposure.get();
  o.color_grading_enabled = camera.color_grading_enabled.get();
  o.hdr_adaptation_speed = camera.hdr_adaptation_speed.get();
  return o;
}

std::array<Observer, 6> Observer::from_reflection_probe(const ReflectionProbe& probe, Handle<Node> handle) {
  struct FaceView {
    CubeMapFace face;
    glm::vec3 look;
    glm::vec3 up;
  };
  // The cube-map face table of the GPU: a face's rows run down its up vector.
  static constexpr std::array<FaceView, 6> kFaces{{
      {CubeMapFace::PositiveX, {1, 0, 0}, {0, -1, 0}},
      {CubeMapFace::NegativeX, {-1, 0, 0}, {0, -1, 0}},
      {CubeMapFace::PositiveY, {0, 1, 0}, {0, 0, 1}},
      {CubeMapFace::NegativeY, {0, -1, 0}, {0, 0, -1}},
      {CubeMapFace::PositiveZ, {0, 0, 1}, {0, -1, 0}},
      {CubeMapFace::NegativeZ, {0, 0, -1}, {0, -1, 0}},
  }};
  const i32 r = static_cast<i32>(clamped_probe_resolution(probe.resolution.get()));
  // The offset is added in world axes; the probe's rotation does not turn it.
  const glm::vec3 eye = probe.base.global_position() + probe.rendering_position.get();
  // The angle is 90 degrees in radians; with a square target, six such views meet edge to edge and
  // cover the whole sphere.
  const Projection projection =
      Projection::perspective(PerspectiveProjection{1.5707964f, probe.z_near.get(), probe.z_far.get()});
  const glm::mat4 projection_matrix = projection.matrix(glm::vec2(static_cast<f32>(r)));
  std::array<Observer, 6> observers;
  for (usize i = 0; i < kFaces.size(); ++i) {
    Observer& o = observers[i];
    o.handle = handle;
    o.probe_face = ProbeFace{probe.environment_lighting_source.get(), kFaces[i].face,
                             probe.ambient_lighting_color.get()};
    // Fields not assigned in this loop, such as exposure and environment, keep the defaults of
    // Observer.
    o.render_target = probe.render_target.untyped;
    o.render_mask = probe.base.render_mask();
    o.projection = projection;
    o.position.translation = eye;
    o.position.view_matrix = glm::lookAtRH(eye, eye + kFaces[i].look, kFaces[i].up);
    o.position.projection_matrix = projection_matrix;
    o.position.view_projection_matrix = projection_matrix * o.position.view_matrix;
    o.position.z_near = probe.z_near.get();
    o.position.z_far = probe.z_far.get();
    o.viewport = Rect<i32>(0, 0, r, r);
    o.frustum = frustum_or_default(o.position.view_projection_matrix);
  }
  return observers;
}

}  // namespace torvu
