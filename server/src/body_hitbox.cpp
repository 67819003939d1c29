#include "server/body_hitbox.hpp"

#include <cmath>

#include <glm/geometric.hpp>

namespace varlen::server {

using game::protocol::Hitbox;

f32 hitbox_multiplier(Hitbox hitbox) {
  switch (hitbox) {
    case Hitbox::Head:
      return 4.0f;
    case Hitbox::Stomach:
      return 1.25f;
    case Hitbox::LeftLeg:
    case Hitbox::RightLeg:
    case Hitbox::UpperLeg:
      return 0.75f;
    case Hitbox::LowerLeg:
      return 0.4f;
    default:
      return 1.0f;
  }
}

namespace body_hitbox_detail {

// Entry distance of the ray into the capsule from a to b (radius r), if any.
std::optional<f32> body_hitbox_capsule(glm::vec3 o, glm::vec3 d, glm::vec3 a, glm::vec3 b, f32 r) {
  // Sampled closest approach is enough at body scale: test the segment as a chain of spheres.
  std::optional<f32> best;
  constexpr int kSteps = 4;
  for (int i = 0; i <= kSteps; ++i) {
    const glm::vec3 c = a + (b - a) * (static_cast<f32>(i) / kSteps);
    const glm::vec3 oc = o - c;
    const f32 bq = glm::dot(d, oc);
    const f32 cq = glm::dot(oc, oc) - r * r;
    const f32 disc = bq * bq - cq;
    if (disc < 0.0f) continue;
    const f32 t = -bq - std::sqrt(disc);
    const f32 hit = t >= 0.0f ? t : (cq <= 0.0f ? 0.0f : -1.0f);
    if (hit >= 0.0f && (!best || hit < *best)) best = hit;
  }
  return best;
}

}  // namespace body_hitbox_detail

using namespace body_hitbox_detail;

std::optional<BodyHit> raycast_body_standin(const PoseSample& body, glm::vec3 origin, glm::vec3 direction,
                                            f32 max_distance) {
  const f32 height = 1.8f - 0.6f * body.crouch;
  const f32 s = height / 1.8f;
  const glm::vec3 feet = body.position;
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  struct Zone {
    Hitbox hitbox;
    f32 from, to, radius;
  };
  static constexpr Zone kZones[] = {
      {Hitbox::Head, 1.62f, 1.62f, 0.15f},    {Hitbox::Chest, 1.2f, 1.38f, 0.18f},
      {Hitbox::Stomach, 0.95f, 1.15f, 0.2f},  {Hitbox::UpperLeg, 0.5f, 0.9f, 0.16f},
      {Hitbox::LowerLeg, 0.08f, 0.45f, 0.12f},
  };
  std::optional<BodyHit> best;
  for (const Zone& z : kZones) {
    auto t = body_hitbox_capsule(origin, direction, feet + up * (z.from * s), feet + up * (z.to * s), z.radius);
    if (t && *t <= max_distance && (!best || *t < best->distance)) best = BodyHit{*t, z.hitbox};
  }
  return best;
}

}  // namespace varlen::server
