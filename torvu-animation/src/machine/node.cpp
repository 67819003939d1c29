/*
 * Turns a 2D sampling point into three weighted point indices for a blend space, and logs a
 * warning about pose graphs that loop or nest too deep. The weights come from a triangle that
 * holds the point, or else from the nearest edge the point projects onto. Slots that are not
 * needed carry weight 0, so a result has three entries in each case.
 */
#include "torvu-animation/machine/node.hpp"

#include <limits>

namespace torvu::machine::node_detail {

void warn_broken_graph() {
  // Once per run of repeats: a broken graph is met on every evaluation.
  static const usize kId = 0x706f73656e6f6465;  // "posenode"
  Log::writeln_once(kId, LogLevel::Warning,
                    fmt::format("Animation: a pose node graph loops or nests deeper than {} nodes; the node met "
                                "again adds nothing to the pose",
                                kMaxPoseNodeDepth));
}

// Two points whose segment does not catch p fall through to the triangles. The result is empty
// when there are no points, or when no triangle holds p and p projects inside no edge.
std::optional<std::array<WeightedPoint, 3>> blend_space_weights(std::span<const glm::vec2> points,
                                                                std::span<const TriangleDefinition> triangles,
                                                                glm::vec2 p) {
  const usize n = points.size();
  if (n == 0) return std::nullopt;
  if (n == 1) return std::array<WeightedPoint, 3>{{{0, 1.0f}, {0, 0.0f}, {0, 0.0f}}};
  if (n == 2) {
    const glm::vec2 a = points[0];
    const glm::vec2 b = points[1];
    // Coincident points give 0/0, a NaN that fails both tests below.
    const f32 t = glm::dot(p - a, b - a) / glm::dot(b - a, b - a);
    if (t >= 0.0f && t <= 1.0f) return std::array<WeightedPoint, 3>{{{0, 1.0f - t}, {1, t}, {0, 0.0f}}};
  }
  const auto valid = [&](const TriangleDefinition& tri) { return tri[0] < n && tri[1] < n && tri[2] < n; };
  for (const TriangleDefinition& tri : triangles) {
    if (!valid(tri)) continue;
    const glm::vec2 a = points[tri[0]];
    const glm::vec2 e1 = points[tri[1]] - a;
    const glm::vec2 e2 = points[tri[2]] - a;
    const glm::vec2 w = p - a;
    const f32 d00 = glm::dot(e1, e1);
    const f32 d01 = glm::dot(e1, e2);
    const f32 d11 = glm::dot(e2, e2);
    const f32 d20 = glm::dot(e1, w);
    const f32 d21 = glm::dot(e2, w);
    const f32 den = d00 * d11 - d01 * d01;
    const f32 v = (d11 * d20 - d01 * d21) / den;
    // The negated test also rejects the NaN a flat triangle can give. For corners (0,0), (1,0),
    // (0,1) and p = (0.25, 0.25), v and wc are 0.25 and u is 0.5.
    if (!(v >= 0.0f)) continue;
    const f32 wc = (d00 * d21 - d01 * d20) / den;
    const f32 u = 1.0f - v - wc;
    if (!(u >= 0.0f)) continue;
    // This asks for wc above 0, so a point on the edge between the first two corners is left to
    // the edge search.
    if (!(u + v < 1.0f)) continue;
    return std::array<WeightedPoint, 3>{{{tri[0], u}, {tri[1], v}, {tri[2], wc}}};
  }
  f32 best = std::numeric_limits<f32>::max();
  std::optional<std::array<WeightedPoint, 3>> choice;
  for (const TriangleDefinition& tri : triangles) {
    if (!valid(tri)) continue;
    const u32 edges[3][2] = {{tri[0], tri[1]}, {tri[1], tri[2]}, {tri[2], tri[0]}};
    for (const auto& edge : edges) {
      const glm::vec2 a = points[edge[0]];
      const glm::vec2 ab = points[edge[1]] - a;
      const f32 t = glm::dot(p - a, ab) / glm::dot(ab, ab);
      if (!(t >= 0.0f && t <= 1.0f)) continue;
      const f32 d = glm::length(p - (a + ab * t));
      if (d < best) {
        best = d;
        choice = std::array<WeightedPoint, 3>{{{edge[0], 1.0f - t}, {edge[1], t}, {edge[1], 0.0f}}};
      }
    }
  }
  return choice;
}

}  // namespace torvu::machine::node_detail
