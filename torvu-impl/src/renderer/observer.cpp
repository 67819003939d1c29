#include "torvu-impl/renderer/observer.hpp"

#include <cmath>
#include <limits>

namespace torvu {

namespace observer_cpp {
i32 saturate_i32(f32 v) {
  if (std::isnan(v)) return 0;
  if (v >= static_cast<f32>(std::numeric_limits<i32>::max())) return std::numeric_limits<i32>::max();
  if (v <= static_cast<f32>(std::numeric_limits<i32>::min())) return std::numeric_limits<i32>::min();
  return static_cast<i32>(v);
}
}  // namespace observer_cpp

Frustum frustum_or_default(const glm::mat4& view_projection) {
  if (auto f = Frustum::from_view_projection_matrix(view_projection)) return *f;
  return Frustum();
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

}  // namespace torvu
