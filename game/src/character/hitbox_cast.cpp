#include "game/character/hitbox_cast.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <glm/geometric.hpp>

#include "torvu-impl/graph.hpp"
#include "torvu-impl/scene/mesh/mesh.hpp"

namespace varlen::game::hitbox_cast {

namespace hitbox_cast_detail {

// A root t > 0 of |d|²t² + 2(d·oc)t + (oc·oc − r²) = 0.
bool meets_sphere_ahead(glm::vec3 origin, glm::vec3 direction, glm::vec3 centre, f32 radius) {
  const glm::vec3 oc = origin - centre;
  const f32 a = glm::dot(direction, direction);
  const f32 b = glm::dot(direction, oc);
  const f32 c = glm::dot(oc, oc) - radius * radius;
  const f32 disc = b * b - a * c;
  if (!(disc >= 0.0f) || !(a > 0.0f)) return false;
  const f32 root = std::sqrt(disc);
  return (-b - root) / a > 0.0f || (-b + root) / a > 0.0f;
}

// Reads `N` components of an attribute of vertex `index` as f32 (integers widened); false when
// the buffer has no such attribute or it does not fit.
template <usize N>
bool read_components(const torvu::VertexBuffer& buffer, const std::optional<torvu::VertexAttribute>& attribute,
                     torvu::u32 index, std::array<f32, N>& out) {
  if (!attribute) return false;
  const usize size = torvu::vertex_data_type_size(attribute->data_type);
  const usize start = usize(index) * buffer.vertex_size + attribute->offset;
  if (attribute->size < N || start + N * size > buffer.data.size()) return false;
  const torvu::u8* at = buffer.data.data() + start;
  switch (attribute->data_type) {
    case torvu::VertexAttributeDataType::F32:
      std::memcpy(out.data(), at, N * 4);
      return true;
    case torvu::VertexAttributeDataType::U8:
      for (usize i = 0; i < N; ++i) out[i] = static_cast<f32>(at[i]);
      return true;
    case torvu::VertexAttributeDataType::U32:
      for (usize i = 0; i < N; ++i) {
        torvu::u32 v;
        std::memcpy(&v, at + 4 * i, 4);
        out[i] = static_cast<f32>(v);
      }
      return true;
    case torvu::VertexAttributeDataType::U16:
      for (usize i = 0; i < N; ++i) {
        torvu::u16 v;
        std::memcpy(&v, at + 2 * i, 2);
        out[i] = static_cast<f32>(v);
      }
      return true;
  }
  return false;
}

// Two unit axes across the ray: a triangle whose corners all lie on one side of a plane through
// the ray along either axis cannot be crossed, and most of a body's triangles are ruled out so
// before the exact test. The margin keeps triangles the ray grazes for the exact test.
struct RayFrame {
  glm::vec3 u, v;
  glm::vec3 origin;
  static constexpr f32 kMargin = 1e-4f;

  RayFrame(glm::vec3 origin, glm::vec3 direction) : origin(origin) {
    const glm::vec3 d = glm::normalize(direction);
    const glm::vec3 helper = std::fabs(d.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
    u = glm::normalize(glm::cross(d, helper));
    v = glm::cross(d, u);
  }
  glm::vec2 project(glm::vec3 p) const { return glm::vec2(glm::dot(p - origin, u), glm::dot(p - origin, v)); }
  static bool apart(glm::vec2 a, glm::vec2 b, glm::vec2 c) {
    return (a.x > kMargin && b.x > kMargin && c.x > kMargin) || (a.x < -kMargin && b.x < -kMargin && c.x < -kMargin) ||
           (a.y > kMargin && b.y > kMargin && c.y > kMargin) || (a.y < -kMargin && b.y < -kMargin && c.y < -kMargin);
  }
};

void test_surface(const torvu::Graph& graph, const torvu::Mesh& mesh, const torvu::Surface& surface,
                  glm::vec3 origin, glm::vec3 direction, f32 max_distance, Scratch& scratch,
                  std::optional<BodyHit>& best) {
  if (!surface.data.is_ok()) return;
  const auto data = surface.data.data_ref();
  const torvu::VertexBuffer& vertices = data->vertex_buffer;
  const std::vector<torvu::Handle<torvu::Node>>& bones = surface.bones.get();
  scratch.bone_matrices.clear();
  for (const auto bone : bones) {
    auto node = graph.try_get_node(bone);
    scratch.bone_matrices.push_back(node ? (**node)->base().global_transform() *
                                               (**node)->base().inv_bind_pose_transform()
                                         : glm::mat4(1.0f));
  }
  const glm::mat4& mesh_matrix = mesh.base.global_transform();
  const auto& position_attribute = vertices.attribute(torvu::VertexAttributeUsage::Position);
  const auto& weight_attribute = vertices.attribute(torvu::VertexAttributeUsage::BoneWeight);
  const auto& index_attribute = vertices.attribute(torvu::VertexAttributeUsage::BoneIndices);
  const RayFrame frame(origin, direction);
  scratch.positions.clear();
  scratch.projected.clear();
  scratch.positions.reserve(vertices.vertex_count);
  for (torvu::u32 v = 0; v < vertices.vertex_count; ++v) {
    std::array<f32, 3> p{0.0f, 0.0f, 0.0f};
    read_components(vertices, position_attribute, v, p);
    const glm::vec3 position(p[0], p[1], p[2]);
    glm::vec3 placed;
    if (scratch.bone_matrices.empty()) {
      placed = transform_point(mesh_matrix, position);
    } else {
      std::array<f32, 4> w{1.0f, 0.0f, 0.0f, 0.0f};
      read_components(vertices, weight_attribute, v, w);
      std::array<f32, 4> i{0.0f, 0.0f, 0.0f, 0.0f};
      read_components(vertices, index_attribute, v, i);
      const std::array<u8, 4> indices{static_cast<u8>(i[0]), static_cast<u8>(i[1]), static_cast<u8>(i[2]),
                                      static_cast<u8>(i[3])};
      placed = skin_position(position, glm::vec4(w[0], w[1], w[2], w[3]), indices, scratch.bone_matrices);
    }
    scratch.positions.push_back(placed);
    scratch.projected.push_back(frame.project(placed));
  }
  const usize count = scratch.positions.size();
  for (const torvu::TriangleDefinition& triangle : data->geometry_buffer.triangles) {
    if (triangle[0] >= count || triangle[1] >= count || triangle[2] >= count) continue;
    if (RayFrame::apart(scratch.projected[triangle[0]], scratch.projected[triangle[1]],
                        scratch.projected[triangle[2]]))
      continue;
    const auto t = ray_triangle(origin, direction, scratch.positions[triangle[0]], scratch.positions[triangle[1]],
                                scratch.positions[triangle[2]]);
    if (!t || !(*t > kMinHitDistance && *t < max_distance)) continue;
    if (best && !(*t < best->distance)) continue;
    best = BodyHit{*t, origin + *t * direction, std::nullopt};
  }
}

}  // namespace hitbox_cast_detail

using namespace hitbox_cast_detail;

bool broad_phase_passes(glm::vec3 origin, glm::vec3 direction, glm::vec3 root_position) {
  const glm::vec3 a = root_position + glm::vec3(0.0f, kBroadBottom, 0.0f);
  const glm::vec3 b = root_position + glm::vec3(0.0f, kBroadTop, 0.0f);
  const f32 r = kBroadRadius;
  const glm::vec3 ba = b - a;
  const glm::vec3 oa = origin - a;
  const f32 baba = glm::dot(ba, ba);
  const f32 bard = glm::dot(ba, direction);
  const f32 baoa = glm::dot(ba, oa);
  const f32 rdoa = glm::dot(direction, oa);
  const f32 oaoa = glm::dot(oa, oa);
  const f32 k2 = baba - bard * bard;
  const f32 k1 = baba * rdoa - baoa * bard;
  const f32 k0 = baba * oaoa - baoa * baoa - r * r * baba;
  // A ray that starts inside the capsule (a point-blank shot) meets the body from within; the
  // side and end-sphere tests below would miss it between the two spheres.
  const f32 along = std::clamp(baoa / baba, 0.0f, 1.0f);
  const glm::vec3 off_axis = oa - along * ba;
  if (glm::dot(off_axis, off_axis) <= r * r) return true;
  const f32 h = k1 * k1 - k2 * k0;
  if (std::fabs(k2) > 1e-8f && h >= 0.0f) {
    const f32 t = (-k1 - std::sqrt(h)) / k2;
    const f32 y = baoa + t * bard;
    if (t > 0.0f && y >= 0.0f && y <= baba) return true;
  }
  return meets_sphere_ahead(origin, direction, a, r) || meets_sphere_ahead(origin, direction, b, r);
}

std::optional<f32> ray_triangle(glm::vec3 origin, glm::vec3 direction, glm::vec3 a, glm::vec3 b, glm::vec3 c) {
  const glm::vec3 e1 = b - a;
  const glm::vec3 e2 = c - a;
  const glm::vec3 p = glm::cross(direction, e2);
  const f32 det = glm::dot(e1, p);
  if (!(std::fabs(det) >= 1e-7f)) return std::nullopt;
  const f32 inv = 1.0f / det;
  const glm::vec3 s = origin - a;
  const f32 u = glm::dot(s, p) * inv;
  if (!(u >= 0.0f && u <= 1.0f)) return std::nullopt;
  const glm::vec3 q = glm::cross(s, e1);
  const f32 v = glm::dot(direction, q) * inv;
  if (!(v >= 0.0f && u + v <= 1.0f)) return std::nullopt;
  return glm::dot(e2, q) * inv;
}

glm::vec3 transform_point(const glm::mat4& m, glm::vec3 p) {
  const glm::vec4 h = m * glm::vec4(p, 1.0f);
  return h.w != 0.0f ? glm::vec3(h) / h.w : glm::vec3(h);
}

glm::vec3 skin_position(glm::vec3 position, glm::vec4 weights, std::array<u8, 4> indices,
                        std::span<const glm::mat4> bones) {
  glm::vec3 out(0.0f);
  for (int k = 0; k < 4; ++k) {
    if (!(weights[k] > 0.0f) || indices[k] >= bones.size()) continue;
    out += weights[k] * transform_point(bones[indices[k]], position);
  }
  return out;
}

std::optional<BodyHit> raycast_body(const torvu::Graph& graph, torvu::Handle<torvu::Node> root, glm::vec3 origin,
                                    glm::vec3 direction, f32 max_distance,
                                    std::span<const torvu::Handle<torvu::Node>> primitive_bones, Scratch& scratch) {
  auto root_node = graph.try_get_node(root);
  if (!root_node) return std::nullopt;
  const glm::vec3 root_position((**root_node)->base().global_transform()[3]);
  if (!broad_phase_passes(origin, direction, root_position)) return std::nullopt;

  std::optional<BodyHit> best;
  scratch.stack.assign(1, root);
  while (!scratch.stack.empty()) {
    const auto handle = scratch.stack.back();
    scratch.stack.pop_back();
    auto node = graph.try_get_node(handle);
    if (!node) continue;
    for (const auto child : (**node)->base().children()) scratch.stack.push_back(child);
    if (const torvu::Mesh* mesh = graph.try_get_as<torvu::Mesh>(handle)) {
      for (const torvu::Surface& surface : mesh->surfaces.get())
        test_surface(graph, *mesh, surface, origin, direction, max_distance, scratch, best);
    }
  }
  if (!best) return std::nullopt;
  f32 nearest = std::numeric_limits<f32>::infinity();
  for (usize i = 0; i < primitive_bones.size(); ++i) {
    auto bone = graph.try_get_node(primitive_bones[i]);
    if (!bone) continue;
    const glm::vec3 at((**bone)->base().global_transform()[3]);
    const glm::vec3 offset = best->point - at;
    const f32 d2 = glm::dot(offset, offset);
    if (!best->primitive || d2 < nearest) {
      nearest = d2;
      best->primitive = i;
    }
  }
  return best;
}

}  // namespace varlen::game::hitbox_cast
