/*
 * Turns a circle and a cone into green line segments appended to the context's lines. Both shapes
 * are laid out around the local origin, and their points go through place before being stored, so
 * the list holds world-space ends and keeps whatever was in it before.
 */
#include "torvu-impl/scene/scene_drawing.hpp"

#include <cmath>

#include <glm/vec4.hpp>

namespace torvu {

namespace scene_drawing_cpp {

constexpr Color kGreen = Color::from_rgba(0, 255, 0, 255);
constexpr int kCircleSegments = 30;
constexpr f32 kCircleStep = 0.20943952f;  // 2 pi / 30
constexpr int kConeSegments = 16;
constexpr f32 kConeStep = 0.3926991f;  // pi / 8

// The local point in world space, as a homogeneous point; a zero w leaves it undivided.
glm::vec3 place(const glm::mat4& transform, const glm::vec3& point) {
  const glm::vec4 p = transform * glm::vec4(point, 1.0f);
  if (p.w != 0.0f) return glm::vec3(p) / p.w;
  return glm::vec3(p);
}

}  // namespace scene_drawing_cpp

void SceneDrawingContext::draw_circle(const glm::mat4& transform, f32 radius) {
  using namespace scene_drawing_cpp;
  const auto point = [&](int i) {
    const f32 angle = static_cast<f32>(i) * kCircleStep;
    return place(transform, glm::vec3(radius * std::cos(angle), radius * std::sin(angle), 0.0f));
  };
  // The last segment ends at point(30), a full turn of about 2 pi, so the outline closes up to
  // rounding.
  for (int i = 0; i < kCircleSegments; ++i) lines.push_back(Line{point(i), point(i + 1), kGreen});
}

void SceneDrawingContext::draw_cone(const glm::mat4& transform, f32 radius, f32 height, bool cap) {
  using namespace scene_drawing_cpp;
  // The cone is centred on the origin with its axis along Y: a height of 2 puts the apex at y = 1
  // and the base at y = -1.
  const f32 half = height * 0.5f;
  const glm::vec3 apex = place(transform, glm::vec3(0.0f, half, 0.0f));
  const glm::vec3 base_center = place(transform, glm::vec3(0.0f, -half, 0.0f));
  const auto base_point = [&](int i) {
    const f32 angle = static_cast<f32>(i) * kConeStep;
    return place(transform, glm::vec3(radius * std::cos(angle), -half, radius * std::sin(angle)));
  };
  for (int i = 0; i < kConeSegments; ++i) {
    const glm::vec3 a = base_point(i);
    const glm::vec3 b = base_point(i + 1);
    // A segment adds 3 lines without the cap, 48 for the cone, and 6 with it, 96 in all. The rim
    // edge is drawn in either case.
    if (cap) {
      lines.push_back(Line{base_center, a, kGreen});
      lines.push_back(Line{a, b, kGreen});
      lines.push_back(Line{b, base_center, kGreen});
    }
    lines.push_back(Line{apex, b, kGreen});
    lines.push_back(Line{b, a, kGreen});
    lines.push_back(Line{a, apex, kGreen});
  }
}

}  // namespace torvu
