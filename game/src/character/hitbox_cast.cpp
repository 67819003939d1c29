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

struct Sphere {
  glm::vec3 centre{0.0f};
  f32 radius = 0.0f;
};

// Triangles in buffer order, 32 at a time, with the vertices they use and, per bone influencing
// them, the bind-space sphere around those vertices. When every vertex of a chunk has
// influences summing to 1 (none dropped), its skinned positions lie in the convex hull of the
// bone-moved spheres, so a ray that misses a sphere around all of them misses the chunk.
struct Chunk {
  u32 first_triangle = 0;
  u32 triangle_count = 0;
  std::vector<u32> vertices;
  std::vector<std::pair<u32, Sphere>> bone_spheres;  // bone index (mesh: 0), sphere
  bool cullable = true;
};

struct SurfaceCache {
  torvu::UntypedResource keep_alive;  // the identity below cannot be reused while cached
  const void* identity = nullptr;
  torvu::u64 vertex_modifications = 0;
  torvu::u64 triangle_modifications = 0;
  usize vertex_count = 0;
  usize triangle_count = 0;
  usize bone_count = 0;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec4> weights;
  std::vector<std::array<u8, 4>> indices;
  std::vector<Chunk> chunks;
};

}  // namespace hitbox_cast_detail

struct hitbox_cast_detail::SurfaceCaches {
  std::vector<SurfaceCache> entries;
};

namespace hitbox_cast_detail {

constexpr u32 kChunkTriangles = 32;
constexpr f32 kWeightSumTolerance = 1e-5f;

Sphere bounding_sphere(const std::vector<glm::vec3>& points) {
  glm::vec3 lo(std::numeric_limits<f32>::max()), hi(-std::numeric_limits<f32>::max());
  for (const glm::vec3& p : points) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
  Sphere s{(lo + hi) * 0.5f, 0.0f};
  for (const glm::vec3& p : points) s.radius = std::max(s.radius, glm::length(p - s.centre));
  return s;
}

void build_cache(SurfaceCache& cache, const torvu::SurfaceData& data, usize bone_count) {
  const torvu::VertexBuffer& vertices = data.vertex_buffer;
  const auto& position_attribute = vertices.attribute(torvu::VertexAttributeUsage::Position);
  const auto& weight_attribute = vertices.attribute(torvu::VertexAttributeUsage::BoneWeight);
  const auto& index_attribute = vertices.attribute(torvu::VertexAttributeUsage::BoneIndices);
  const usize n = vertices.vertex_count;
  cache.positions.resize(n);
  cache.weights.resize(n);
  cache.indices.resize(n);
  for (torvu::u32 v = 0; v < n; ++v) {
    std::array<f32, 3> p{0.0f, 0.0f, 0.0f};
    read_components(vertices, position_attribute, v, p);
    std::array<f32, 4> w{1.0f, 0.0f, 0.0f, 0.0f};
    read_components(vertices, weight_attribute, v, w);
    std::array<f32, 4> i{0.0f, 0.0f, 0.0f, 0.0f};
    read_components(vertices, index_attribute, v, i);
    cache.positions[v] = glm::vec3(p[0], p[1], p[2]);
    cache.weights[v] = glm::vec4(w[0], w[1], w[2], w[3]);
    cache.indices[v] = {static_cast<u8>(i[0]), static_cast<u8>(i[1]), static_cast<u8>(i[2]), static_cast<u8>(i[3])};
  }
  const auto& triangles = data.geometry_buffer.triangles;
  cache.chunks.clear();
  std::vector<u32> seen(n, std::numeric_limits<u32>::max());
  for (u32 first = 0; first < triangles.size(); first += kChunkTriangles) {
    Chunk chunk;
    chunk.first_triangle = first;
    chunk.triangle_count = std::min<u32>(kChunkTriangles, static_cast<u32>(triangles.size() - first));
    const u32 chunk_index = static_cast<u32>(cache.chunks.size());
    for (u32 t = first; t < first + chunk.triangle_count; ++t)
      for (int k = 0; k < 3; ++k) {
        const u32 v = triangles[t][k];
        if (v >= n || seen[v] == chunk_index) continue;
        seen[v] = chunk_index;
        chunk.vertices.push_back(v);
      }
    // Bind positions per influencing bone.
    std::vector<std::pair<u32, std::vector<glm::vec3>>> per_bone;
    const auto points_of = [&](u32 bone) -> std::vector<glm::vec3>& {
      for (auto& [b, points] : per_bone)
        if (b == bone) return points;
      return per_bone.emplace_back(bone, std::vector<glm::vec3>()).second;
    };
    for (const u32 v : chunk.vertices) {
      if (bone_count == 0) {
        points_of(0).push_back(cache.positions[v]);
        continue;
      }
      f32 sum = 0.0f;
      for (int k = 0; k < 4; ++k) {
        const f32 w = cache.weights[v][k];
        if (!(w > 0.0f) || cache.indices[v][k] >= bone_count) continue;
        sum += w;
        points_of(cache.indices[v][k]).push_back(cache.positions[v]);
      }
      if (!(std::fabs(sum - 1.0f) <= kWeightSumTolerance)) chunk.cullable = false;
    }
    for (auto& [bone, points] : per_bone) chunk.bone_spheres.emplace_back(bone, bounding_sphere(points));
    cache.chunks.push_back(std::move(chunk));
  }
}

const SurfaceCache& surface_cache(Scratch& scratch, const torvu::Surface& surface, const torvu::SurfaceData& data,
                                  usize bone_count) {
  if (!scratch.caches) scratch.caches = std::make_shared<SurfaceCaches>();
  const void* identity = surface.data.untyped.identity();
  for (SurfaceCache& cache : scratch.caches->entries) {
    if (cache.identity != identity || cache.bone_count != bone_count) continue;
    if (cache.vertex_modifications == data.vertex_buffer.modifications_counter &&
        cache.triangle_modifications == data.geometry_buffer.modifications_counter &&
        cache.vertex_count == data.vertex_buffer.vertex_count &&
        cache.triangle_count == data.geometry_buffer.triangles.size())
      return cache;
    build_cache(cache, data, bone_count);
    cache.vertex_modifications = data.vertex_buffer.modifications_counter;
    cache.triangle_modifications = data.geometry_buffer.modifications_counter;
    cache.vertex_count = data.vertex_buffer.vertex_count;
    cache.triangle_count = data.geometry_buffer.triangles.size();
    return cache;
  }
  SurfaceCache& cache = scratch.caches->entries.emplace_back();
  cache.keep_alive = surface.data.untyped;
  cache.identity = identity;
  cache.bone_count = bone_count;
  cache.vertex_modifications = data.vertex_buffer.modifications_counter;
  cache.triangle_modifications = data.geometry_buffer.modifications_counter;
  cache.vertex_count = data.vertex_buffer.vertex_count;
  cache.triangle_count = data.geometry_buffer.triangles.size();
  build_cache(cache, data, bone_count);
  return cache;
}

bool affine(const glm::mat4& m) { return m[0][3] == 0.0f && m[1][3] == 0.0f && m[2][3] == 0.0f && m[3][3] == 1.0f; }

f32 max_axis_scale(const glm::mat4& m) {
  return std::sqrt(std::max({glm::dot(glm::vec3(m[0]), glm::vec3(m[0])), glm::dot(glm::vec3(m[1]), glm::vec3(m[1])),
                             glm::dot(glm::vec3(m[2]), glm::vec3(m[2]))}));
}

// Whether the ray between parameters 0 and `max_distance` comes within the sphere.
bool segment_meets_sphere(glm::vec3 origin, glm::vec3 direction, f32 max_distance, glm::vec3 centre, f32 radius) {
  const f32 dd = glm::dot(direction, direction);
  f32 t = dd > 0.0f ? glm::dot(centre - origin, direction) / dd : 0.0f;
  t = std::clamp(t, 0.0f, max_distance);
  const glm::vec3 offset = origin + t * direction - centre;
  return !(glm::dot(offset, offset) > radius * radius);
}

bool chunk_may_be_hit(const Chunk& chunk, std::span<const glm::mat4> matrices, glm::vec3 origin, glm::vec3 direction,
                      f32 max_distance) {
  if (!chunk.cullable || chunk.bone_spheres.empty()) return true;
  // Spheres moved by their bones, then one sphere around them all.
  glm::vec3 centres[64];
  f32 radii[64];
  const usize count = chunk.bone_spheres.size();
  if (count > 64) return true;
  glm::vec3 mean(0.0f);
  for (usize i = 0; i < count; ++i) {
    const auto& [bone, sphere] = chunk.bone_spheres[i];
    const glm::mat4& m = matrices[bone];
    if (!affine(m)) return true;
    centres[i] = glm::vec3(m * glm::vec4(sphere.centre, 1.0f));
    // A little room for rounding in the skinning sums.
    radii[i] = sphere.radius * max_axis_scale(m) + 1e-3f + 1e-5f * glm::length(centres[i]);
    mean += centres[i];
  }
  mean /= static_cast<f32>(count);
  f32 radius = 0.0f;
  for (usize i = 0; i < count; ++i) radius = std::max(radius, glm::length(centres[i] - mean) + radii[i]);
  if (!std::isfinite(radius)) return true;
  return segment_meets_sphere(origin, direction, max_distance, mean, radius);
}

void test_surface(const torvu::Graph& graph, const torvu::Mesh& mesh, const torvu::Surface& surface,
                  glm::vec3 origin, glm::vec3 direction, f32 max_distance, Scratch& scratch,
                  std::optional<BodyHit>& best) {
  if (!surface.data.is_ok()) return;
  const auto data = surface.data.data_ref();
  const std::vector<torvu::Handle<torvu::Node>>& bones = surface.bones.get();
  scratch.bone_matrices.clear();
  for (const auto bone : bones) {
    auto node = graph.try_get_node(bone);
    scratch.bone_matrices.push_back(node ? (**node)->base().global_transform() *
                                               (**node)->base().inv_bind_pose_transform()
                                         : glm::mat4(1.0f));
  }
  const bool skinned = !scratch.bone_matrices.empty();
  const glm::mat4& mesh_matrix = mesh.base.global_transform();
  const SurfaceCache& cache = surface_cache(scratch, surface, *data, scratch.bone_matrices.size());
  const std::span<const glm::mat4> matrices =
      skinned ? std::span<const glm::mat4>(scratch.bone_matrices) : std::span<const glm::mat4>(&mesh_matrix, 1);

  const usize count = cache.positions.size();
  scratch.positions.resize(count);
  if (scratch.stamps.size() < count) scratch.stamps.resize(count, 0);
  if (++scratch.stamp == 0) {
    std::fill(scratch.stamps.begin(), scratch.stamps.end(), 0);
    scratch.stamp = 1;
  }
  const auto& triangles = data->geometry_buffer.triangles;
  for (const Chunk& chunk : cache.chunks) {
    if (!chunk_may_be_hit(chunk, matrices, origin, direction, max_distance)) continue;
    for (const u32 v : chunk.vertices) {
      if (scratch.stamps[v] == scratch.stamp) continue;
      scratch.stamps[v] = scratch.stamp;
      scratch.positions[v] = skinned ? skin_position(cache.positions[v], cache.weights[v], cache.indices[v], matrices)
                                     : transform_point(mesh_matrix, cache.positions[v]);
    }
    for (u32 t = chunk.first_triangle; t < chunk.first_triangle + chunk.triangle_count; ++t) {
      const torvu::TriangleDefinition& triangle = triangles[t];
      if (triangle[0] >= count || triangle[1] >= count || triangle[2] >= count) continue;
      const auto hit = ray_triangle(origin, direction, scratch.positions[triangle[0]], scratch.positions[triangle[1]],
                                    scratch.positions[triangle[2]]);
      if (!hit || !(*hit > kMinHitDistance && *hit < max_distance)) continue;
      if (best && !(*hit < best->distance)) continue;
      best = BodyHit{*hit, origin + *hit * direction, std::nullopt};
    }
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
