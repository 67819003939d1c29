#include "torvu-math/triangulator.hpp"

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>

#include <cmath>
#include <limits>
#include <numbers>

namespace torvu {
namespace {

constexpr f32 triangulator_epsilon = std::numeric_limits<f32>::epsilon();

void triangulate_quad(std::span<const glm::vec3> v, std::vector<std::array<usize, 3>>& triangles) {
  usize chosen = 0;
  for (usize a = 0; a < 4; ++a) {
    const glm::vec3 p = v[a];
    const glm::vec3 e1 = v[(a + 3) % 4] - p;
    const glm::vec3 diagonal = v[(a + 2) % 4] - p;
    const glm::vec3 e2 = v[(a + 1) % 4] - p;
    const f32 e1_len = glm::length(e1);
    if (e1_len <= triangulator_epsilon) continue;
    const f32 diagonal_len = glm::length(diagonal);
    if (diagonal_len <= triangulator_epsilon) continue;
    const f32 e2_len = glm::length(e2);
    if (e2_len <= triangulator_epsilon) continue;
    const glm::vec3 d = diagonal / diagonal_len;
    // Not clamped: a dot product that rounds past ±1 gives NaN and fails the test below.
    const f32 alpha = std::acos(glm::dot(e1 / e1_len, d));
    const f32 beta = std::acos(glm::dot(e2 / e2_len, d));
    // The diagonal leaves the corner outside its angle: this is the reflex corner.
    if (alpha + beta > std::numbers::pi_v<f32>) {
      chosen = a;
      break;
    }
  }
  const usize a = chosen;
  triangles.push_back({a, (a + 1) % 4, (a + 2) % 4});
  triangles.push_back({a, (a + 2) % 4, (a + 3) % 4});
}

struct RingVertex {
  glm::vec2 point;
  usize prev;
  usize next;
};

// Points on the edges p–c and p–q count as inside, points on the edge c–q do not; a degenerate
// triangle holds nothing.
bool triangulator_point_in_triangle(glm::vec2 w, glm::vec2 p, glm::vec2 c, glm::vec2 q) {
  const glm::vec2 e0 = c - p;
  const glm::vec2 e1 = q - p;
  const glm::vec2 f = w - p;
  const f32 d00 = glm::dot(e0, e0);
  const f32 d01 = glm::dot(e0, e1);
  const f32 d11 = glm::dot(e1, e1);
  const f32 d20 = glm::dot(f, e0);
  const f32 d21 = glm::dot(f, e1);
  const f32 denominator = d00 * d11 - d01 * d01;
  if (denominator == 0.0f) return false;
  const f32 u = (d11 * d20 - d01 * d21) / denominator;
  const f32 v = (d00 * d21 - d01 * d20) / denominator;
  return u >= 0.0f && v >= 0.0f && u + v < 1.0f;
}

void triangulate_by_ears(std::span<const glm::vec3> v, std::vector<std::array<usize, 3>>& triangles) {
  const usize n = v.size();
  glm::vec3 normal(0.0f);
  for (usize i = 0; i < n; ++i) {
    const glm::vec3& a = v[i];
    const glm::vec3& b = v[(i + 1) % n];
    normal.x += (a.y - b.y) * (a.z + b.z);
    normal.y += (a.z - b.z) * (a.x + b.x);
    normal.z += (a.x - b.x) * (a.y + b.y);
  }
  const f32 normal_len = glm::length(normal);
  // Also rejects a NaN or infinite normal: no ear test could succeed on such points.
  if (!(normal_len > triangulator_epsilon) || !std::isfinite(normal_len)) return;
  normal /= normal_len;

  // Drop the normal's dominant axis.
  const f32 ax = std::fabs(normal.x);
  const f32 ay = std::fabs(normal.y);
  const f32 az = std::fabs(normal.z);
  int keep0 = 1;
  int keep1 = 2;
  if (az > ax && az > ay) {
    keep0 = 0;
    keep1 = 1;
  } else if (ay > ax) {
    keep0 = 0;
    keep1 = 2;
  }

  std::vector<RingVertex> ring(n);
  for (usize i = 0; i < n; ++i) {
    ring[i] = RingVertex{glm::vec2(v[i][keep0], v[i][keep1]), (i + n - 1) % n, (i + 1) % n};
  }
  usize head = 0;
  usize current = 0;
  usize remaining = n;
  // Candidates rejected since the last ear; a full lap of them means no ear is left.
  usize rejected = 0;
  while (remaining > 3) {
    const usize p = ring[current].prev;
    const usize q = ring[current].next;
    // An ear must turn the polygon's way: a reflex corner with an empty triangle would cut a
    // triangle outside the polygon. Straight corners (zero turn) are ears.
    bool ear = glm::dot(glm::cross(v[current] - v[p], v[q] - v[current]), normal) >= 0.0f;
    if (ear) {
      usize w = head;
      do {
        if (w != p && w != current && w != q &&
            triangulator_point_in_triangle(ring[w].point, ring[p].point, ring[current].point,
                                           ring[q].point)) {
          ear = false;
          break;
        }
        w = ring[w].next;
      } while (w != head);
    }
    if (!ear && ++rejected <= remaining) {
      current = q;
      continue;
    }
    triangles.push_back({p, current, q});
    ring[p].next = q;
    ring[q].prev = p;
    if (current == head) head = q;
    --remaining;
    rejected = 0;
    current = p;
  }
  const usize second = ring[head].next;
  triangles.push_back({head, second, ring[second].next});
}

}  // namespace

void triangulate(std::span<const glm::vec3> vertices, std::vector<std::array<usize, 3>>& triangles) {
  triangles.clear();
  switch (vertices.size()) {
    case 3:
      triangles.push_back({0, 1, 2});
      return;
    case 4:
      triangulate_quad(vertices, triangles);
      return;
    default:
      triangulate_by_ears(vertices, triangles);
      return;
  }
}

}  // namespace torvu
