/*
 * Finds the triangle of a sphere that a direction points at and blends the spectra stored at its
 * corners. A binary tree is built from the face set: each split is a plane through the origin and
 * one face edge, and each leaf holds one face or none. A lookup walks down by the sign of a dot
 * product; the ray is then intersected with that face, and the hit point gives the corner weights.
 * Nodes sit in one flat vector and refer to each other by index, so insertion order matters.
 */
#include "torvu-sound/face_bsp.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace torvu::sound {

namespace face_bsp_cpp {

constexpr f32 kPlaneEpsilon = 4.7683716e-7f;  // 2^-21
constexpr f32 kWeightEpsilon = 1.1920929e-7f;
// Planes through the origin halve a sphere, so a sound tree is shallow; a deeper one comes from
// a damaged face set and would only exhaust the stack.
constexpr usize kMaxDepth = 256;

using Edge = std::pair<usize, usize>;

std::string faces_debug(std::span<const Face> faces) {
  std::string out = "[";
  for (usize i = 0; i < faces.size(); ++i) {
    if (i > 0) out += ", ";
    out += fmt::format("Face {{ a: {}, b: {}, c: {} }}", faces[i].a, faces[i].b, faces[i].c);
  }
  return out + "]";
}

std::string nodes_debug(std::span<const FaceBspNode> nodes) {
  std::string out = "[";
  for (usize i = 0; i < nodes.size(); ++i) {
    if (i > 0) out += ", ";
    out += nodes[i].debug();
  }
  return out + "]";
}

struct Builder {
  std::span<const glm::vec3> positions;
  std::vector<FaceBspNode> nodes;

  // Tries the edges in order until one plane divides the faces, then recurses into both sides. It
  // fails when no edge divides them or the depth limit is reached.
  std::expected<void, std::string> build(const std::vector<Edge>& edges, const std::vector<Face>& faces, usize depth) {
    for (const Edge& edge : edges) {
      const glm::vec3 normal = glm::cross(positions[edge.first], positions[edge.second]);
      std::vector<Face> left;
      std::vector<Face> right;
      for (const Face& face : faces) {
        const f32 da = glm::dot(normal, positions[face.a]);
        const f32 db = glm::dot(normal, positions[face.b]);
        const f32 dc = glm::dot(normal, positions[face.c]);
        // A face crossing the plane goes to both sides, so a ray on either side can still reach
        // it. A face with all three corners within the epsilon goes to neither.
        if (da > kPlaneEpsilon || db > kPlaneEpsilon || dc > kPlaneEpsilon) left.push_back(face);
        if (da < -kPlaneEpsilon || db < -kPlaneEpsilon || dc < -kPlaneEpsilon) right.push_back(face);
      }
      // Each side must hold some but not all of the faces, so every child is smaller than its
      // parent and the recursion ends. A zero normal, from edge ends in line with the origin,
      // leaves both sides empty and is passed over here.
      if (left.empty() || right.empty() || left.size() == faces.size() || right.size() == faces.size()) continue;
      if (depth >= kMaxDepth) break;
      const usize at = nodes.size();
      // The left child is written right after its parent, so its index is known now. The right
      // index stays 0 until the whole left subtree is in place.
      nodes.push_back(FaceBspNode{FaceBspNode::Split{normal, static_cast<u32>(at + 1), 0}});
      if (auto ok = build_child(left, depth + 1); !ok) return ok;
      // Accessed by index again because the recursion may have reallocated nodes. With the split
      // at 0 and a left subtree of 3 nodes, the right child starts at 4.
      std::get<FaceBspNode::Split>(nodes[at].value).right_idx = static_cast<u32>(nodes.size());
      return build_child(right, depth + 1);
    }
    return std::unexpected(
        fmt::format("No more remaining edges,\nnodes: {},\nfaces: {}", nodes_debug(nodes), faces_debug(faces)));
  }

  std::expected<void, std::string> build_child(const std::vector<Face>& faces, usize depth) {
    if (faces.size() == 1) {
      nodes.push_back(FaceBspNode{FaceBspNode::Leaf{faces[0]}});
      return {};
    }
    if (faces.empty()) {
      nodes.push_back(FaceBspNode{FaceBspNode::Leaf{std::nullopt}});
      return {};
    }
    const std::vector<Edge> edges = FaceBsp::edges_for_faces(faces);
    if (edges.empty()) {
      return std::unexpected(
          fmt::format("No more remaining edges,\nnodes: {},\nfaces: {}", nodes_debug(nodes), faces_debug(faces)));
    }
    return build(edges, faces, depth);
  }
};

}  // namespace face_bsp_cpp

std::string FaceBspNode::debug() const {
  if (const auto* split = std::get_if<Split>(&value)) {
    return fmt::format("Split {{ normal: Vec3 {{ x: {}, y: {}, z: {} }}, left_idx: {}, right_idx: {} }}", split->normal.x,
                       split->normal.y, split->normal.z, split->left_idx, split->right_idx);
  }
  const auto& leaf = std::get<Leaf>(value);
  if (!leaf.face) return "Leaf { face: None }";
  return fmt::format("Leaf {{ face: Some(Face {{ a: {}, b: {}, c: {} }}) }}", leaf.face->a, leaf.face->b, leaf.face->c);
}

std::vector<std::pair<usize, usize>> FaceBsp::edges_for_faces(std::span<const Face> faces) {
  std::vector<std::pair<usize, usize>> edges;
  edges.reserve(faces.size() * 3);
  for (const Face& f : faces) {
    // The smaller index goes first, so an edge shared by two faces, seen as (5, 2) and (2, 5),
    // becomes one entry after sort and unique.
    edges.emplace_back(std::min(f.a, f.b), std::max(f.a, f.b));
    edges.emplace_back(std::min(f.a, f.c), std::max(f.a, f.c));
    edges.emplace_back(std::min(f.b, f.c), std::max(f.b, f.c));
  }
  std::sort(edges.begin(), edges.end());
  edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
  if (!edges.empty()) {
    const u32 count = static_cast<u32>(edges.size());
    // The edge moved to the front is the first one build tries. The formula is fixed, so the same
    // faces give the same tree; for 3 edges the sum is 1018897798 and j is 1.
    const u32 j = (count * 1664525u + 1013904223u) % count;
    std::swap(edges[0], edges[j]);
  }
  return edges;
}

// Face indices are used on positions unchecked, so each must be below positions.size(). The root
// goes to build, not build_child, so an empty or single-face set gives an error instead of a leaf.
std::expected<FaceBsp, std::string> FaceBsp::create(std::span<const Face> faces, std::span<const glm::vec3> positions) {
  face_bsp_cpp::Builder builder{positions, {}};
  const std::vector<Face> all(faces.begin(), faces.end());
  if (auto built = builder.build(edges_for_faces(all), all, 0); !built) return std::unexpected(std::move(built.error()));
  FaceBsp bsp;
  bsp.nodes = std::move(builder.nodes);
  return bsp;
}

// Returns a pointer into nodes, valid while that vector is unchanged, or nullptr for an empty tree
// or an empty leaf. A ray exactly on a plane goes right.
const Face* FaceBsp::find(glm::vec3 ray) const {
  usize at = 0;
  // Each step moves to a later node, so the walk ends within the node count.
  for (usize steps = 0; at < nodes.size() && steps <= nodes.size(); ++steps) {
    if (const auto* split = std::get_if<FaceBspNode::Split>(&nodes[at].value)) {
      at = glm::dot(split->normal, ray) > 0.0f ? split->left_idx : split->right_idx;
      continue;
    }
    const auto& leaf = std::get<FaceBspNode::Leaf>(nodes[at].value);
    return leaf.face ? &*leaf.face : nullptr;
  }
  return nullptr;
}

// Every false return comes before the first resize, so a miss leaves left and right as they were;
// HrtfProcessor::process depends on that.
bool HrtfSphere::sample_bilinear(std::vector<Complex>& left, std::vector<Complex>& right, glm::vec3 direction) const {
  using face_bsp_cpp::kWeightEpsilon;
  const glm::vec3 r = direction * 10.0f;
  const Face* face = face_bsp.find(r);
  if (face == nullptr) return false;
  const HrtfPoint& pa = points[face->a];
  const HrtfPoint& pb = points[face->b];
  const HrtfPoint& pc = points[face->c];
  const glm::vec3 a = pa.pos;
  const glm::vec3 b = pb.pos;
  const glm::vec3 c = pc.pos;
  const glm::vec3 m = glm::normalize(glm::cross(b - a, c - a));
  // The sign of m cancels out, so the winding of the face does not matter. A t from 0 to 1 means
  // the hit lies between the origin and r.
  const f32 t = glm::dot(m, a) / glm::dot(m, r);
  // Written as a negation so that NaN, for example from a degenerate face, is rejected too.
  if (!(t >= 0.0f && t <= 1.0f)) return false;
  const glm::vec3 p = r * t;
  const glm::vec3 e0 = b - a;
  const glm::vec3 e1 = c - a;
  const glm::vec3 e2 = p - a;
  const f32 d00 = glm::dot(e0, e0);
  const f32 d01 = glm::dot(e0, e1);
  const f32 d11 = glm::dot(e1, e1);
  const f32 d20 = glm::dot(e2, e0);
  const f32 d21 = glm::dot(e2, e1);
  const f32 den = d00 * d11 - d01 * d01;
  // Barycentric weights of b and c. With e0 and e1 orthonormal and e2 = 0.25 e0 + 0.5 e1, v is
  // 0.25, w is 0.5 and u is 0.25.
  const f32 v = (d11 * d20 - d01 * d21) / den;
  const f32 w = (d00 * d21 - d01 * d20) / den;
  const f32 u = 1.0f - v - w;
  // The last test is the lower bound on w, since u + v equals 1 - w. The tolerance keeps a hit on
  // an edge from being lost to rounding.
  if (!(u >= -kWeightEpsilon && v >= -kWeightEpsilon && u + v <= 1.0000001f)) return false;
  left.resize(pa.left_hrtf.size());
  right.resize(pa.left_hrtf.size());
  const usize nl = std::min({left.size(), pa.left_hrtf.size(), pb.left_hrtf.size(), pc.left_hrtf.size()});
  for (usize i = 0; i < nl; ++i) left[i] = pa.left_hrtf[i] * u + pb.left_hrtf[i] * v + pc.left_hrtf[i] * w;
  const usize nr = std::min({right.size(), pa.right_hrtf.size(), pb.right_hrtf.size(), pc.right_hrtf.size()});
  for (usize i = 0; i < nr; ++i) right[i] = pa.right_hrtf[i] * u + pb.right_hrtf[i] * v + pc.right_hrtf[i] * w;
  return true;
}

}  // namespace torvu::sound
