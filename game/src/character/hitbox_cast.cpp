#include "game/character/hitbox_cast.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include "torvu-impl/scene/graph.hpp"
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
bool read_components(const torvu::VertexBuffer& buffer,
                     const std::optional<torvu::VertexAttribute>& attribute, torvu::u32 index,
                     std::array<f32, N>& out) {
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

// The Möller–Trumbore test written out in glm's order of operations (cross products, dot
// products summed x + y, then + z), so that the cast loop and `ray_triangle` agree to the bit.
[[gnu::always_inline]] inline bool ray_triangle_at(glm::vec3 o, glm::vec3 d, glm::vec3 a, glm::vec3 b,
                                                   glm::vec3 c, f32& t) {
  const f32 e1x = b.x - a.x, e1y = b.y - a.y, e1z = b.z - a.z;
  const f32 e2x = c.x - a.x, e2y = c.y - a.y, e2z = c.z - a.z;
  const f32 px = d.y * e2z - e2y * d.z, py = d.z * e2x - e2z * d.x, pz = d.x * e2y - e2x * d.y;
  const f32 det = e1x * px + e1y * py + e1z * pz;
  if (!(std::fabs(det) >= 1e-7f)) return false;
  const f32 inv = 1.0f / det;
  const f32 sx = o.x - a.x, sy = o.y - a.y, sz = o.z - a.z;
  const f32 u = (sx * px + sy * py + sz * pz) * inv;
  if (!(u >= 0.0f && u <= 1.0f)) return false;
  const f32 qx = sy * e1z - e1y * sz, qy = sz * e1x - e1z * sx, qz = sx * e1y - e1x * sy;
  const f32 v = (d.x * qx + d.y * qy + d.z * qz) * inv;
  if (!(v >= 0.0f && u + v <= 1.0f)) return false;
  t = (e2x * qx + e2y * qy + e2z * qz) * inv;
  return true;
}

// An affine `m` applied to (p, 1), summed as glm's matrix-vector product does; w is exactly 1
// there, so no division.
[[gnu::always_inline]] inline glm::vec3 affine_point(const glm::mat4& m, glm::vec3 p) {
  return {(m[0][0] * p.x + m[1][0] * p.y) + (m[2][0] * p.z + m[3][0]),
          (m[0][1] * p.x + m[1][1] * p.y) + (m[2][1] * p.z + m[3][1]),
          (m[0][2] * p.x + m[1][2] * p.y) + (m[2][2] * p.z + m[3][2])};
}

bool affine(const glm::mat4& m) {
  return m[0][3] == 0.0f && m[1][3] == 0.0f && m[2][3] == 0.0f && m[3][3] == 1.0f;
}

struct Box {
  glm::vec3 lo{std::numeric_limits<f32>::max()};
  glm::vec3 hi{-std::numeric_limits<f32>::max()};
  void add(glm::vec3 p) {
    lo = glm::min(lo, p);
    hi = glm::max(hi, p);
  }
};

// One influence of a vertex that takes part in its skinning (weight above 0, bone in range).
struct Influence {
  u32 bone;
  f32 weight;
};

// Per bone of a set, the bind-space box around the vertices that bone moves. When every
// vertex's weights sum to 1, its skinned position is a convex combination of points inside the
// bone-moved boxes, so a ray that misses the world box around all of them misses the vertices
// and the triangles between them; with one bone, the ray taken into that bone's space must meet
// its own box.
struct Bounds {
  u32 first_box = 0, box_count = 0;
  bool cullable = true;
};

// Triangles that share one set of influencing bones, at most kChunkTriangles of them in buffer
// order, with the vertices they use.
struct Chunk {
  Bounds bounds;
  u32 first_triangle = 0, triangle_count = 0;
  u32 first_vertex = 0, vertex_count = 0;
  // Every position finite: the short skinning sum gives the same floats as the general one.
  bool finite = true;
};

// All chunks of one bone set, bounded together so that a ray far from them skips them all.
struct Group {
  Bounds bounds;
  u32 first_chunk = 0, chunk_count = 0;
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
  // Per vertex, its first entry in `influences` (one past the last is the next vertex's).
  std::vector<u32> first_influence;
  std::vector<Influence> influences;
  // The triangles with every index in range, regrouped chunk by chunk.
  std::vector<std::array<u32, 3>> triangles;
  std::vector<u32> chunk_vertices;
  std::vector<std::pair<u32, Box>> boxes;  // bone index (mesh: 0), bind-space box
  std::vector<Chunk> chunks;
  std::vector<Group> groups;
  // The largest coordinate of a finite bind position.
  f32 extent = 0.0f;
};

// What a cast knows of one bone, made when first needed and kept for the surfaces after it
// that share the body's bone list: its skinning matrix's sizes and, apart, the ray in its space.
struct BoneRay {
  u32 stamp = 0;
  u32 ray_stamp = 0;
  bool affine = false;
  bool usable = false;
  // The largest coordinate of the translation, and the largest row sum of the linear part: a
  // bind position within e moves to coordinates within translation + norm · e.
  f32 translation = 0.0f, norm = 0.0f;
  glm::vec3 origin{0.0f}, direction{0.0f};
  // How far one world-space metre can reach along each bone-space axis.
  glm::vec3 reach{0.0f};
};

}  // namespace hitbox_cast_detail

struct hitbox_cast_detail::SurfaceCaches {
  std::vector<SurfaceCache> entries;
  std::vector<BoneRay> bone_rays;
  u32 ray_stamp = 0;
  // The bone list the bone states above belong to, within the current cast.
  std::vector<torvu::Handle<torvu::Node>> bone_list;
  u32 cast_id = 0, bone_list_cast = 0;
};

namespace hitbox_cast_detail {

constexpr u32 kChunkTriangles = 16;
constexpr f32 kWeightSumTolerance = 1e-5f;

void build_cache(SurfaceCache& cache, const torvu::SurfaceData& data, usize bone_count) {
  const torvu::VertexBuffer& vertices = data.vertex_buffer;
  const auto& position_attribute = vertices.attribute(torvu::VertexAttributeUsage::Position);
  const auto& weight_attribute = vertices.attribute(torvu::VertexAttributeUsage::BoneWeight);
  const auto& index_attribute = vertices.attribute(torvu::VertexAttributeUsage::BoneIndices);
  const usize n = vertices.vertex_count;
  cache.positions.resize(n);
  cache.weights.resize(n);
  cache.indices.resize(n);
  cache.first_influence.assign(n + 1, 0);
  cache.influences.clear();
  for (torvu::u32 v = 0; v < n; ++v) {
    std::array<f32, 3> p{0.0f, 0.0f, 0.0f};
    read_components(vertices, position_attribute, v, p);
    std::array<f32, 4> w{1.0f, 0.0f, 0.0f, 0.0f};
    read_components(vertices, weight_attribute, v, w);
    std::array<f32, 4> i{0.0f, 0.0f, 0.0f, 0.0f};
    read_components(vertices, index_attribute, v, i);
    cache.positions[v] = glm::vec3(p[0], p[1], p[2]);
    cache.weights[v] = glm::vec4(w[0], w[1], w[2], w[3]);
    cache.indices[v] = {static_cast<u8>(i[0]), static_cast<u8>(i[1]), static_cast<u8>(i[2]),
                        static_cast<u8>(i[3])};
    cache.first_influence[v] = static_cast<u32>(cache.influences.size());
    if (bone_count == 0) {
      cache.influences.push_back({0, 1.0f});
    } else {
      for (int k = 0; k < 4; ++k) {
        const f32 weight = cache.weights[v][k];
        if (weight > 0.0f && cache.indices[v][k] < bone_count)
          cache.influences.push_back({cache.indices[v][k], weight});
      }
    }
  }
  cache.first_influence[n] = static_cast<u32>(cache.influences.size());

  // Triangles by the set of bones that move their corners, in order of first appearance.
  const auto& triangles = data.geometry_buffer.triangles;
  std::map<std::vector<u32>, usize> group_of_set;
  std::vector<std::vector<u32>> groups;
  std::vector<u32> set;
  for (u32 t = 0; t < triangles.size(); ++t) {
    const torvu::TriangleDefinition& triangle = triangles[t];
    if (triangle[0] >= n || triangle[1] >= n || triangle[2] >= n) continue;
    set.clear();
    for (int k = 0; k < 3; ++k)
      for (u32 i = cache.first_influence[triangle[k]]; i < cache.first_influence[triangle[k] + 1]; ++i)
        set.push_back(cache.influences[i].bone);
    std::sort(set.begin(), set.end());
    set.erase(std::unique(set.begin(), set.end()), set.end());
    const auto [it, added] = group_of_set.try_emplace(set, groups.size());
    if (added) groups.emplace_back();
    groups[it->second].push_back(t);
  }

  cache.triangles.clear();
  cache.chunk_vertices.clear();
  cache.boxes.clear();
  cache.chunks.clear();
  cache.groups.clear();
  cache.extent = 0.0f;
  for (const glm::vec3& p : cache.positions)
    if (std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))
      cache.extent = std::max({cache.extent, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  std::vector<u32> seen(n, std::numeric_limits<u32>::max());
  for (const std::vector<u32>& group : groups) {
    Group entry;
    entry.first_chunk = static_cast<u32>(cache.chunks.size());
    for (usize first = 0; first < group.size(); first += kChunkTriangles) {
      const u32 chunk_index = static_cast<u32>(cache.chunks.size());
      Chunk chunk;
      chunk.first_triangle = static_cast<u32>(cache.triangles.size());
      chunk.first_vertex = static_cast<u32>(cache.chunk_vertices.size());
      chunk.bounds.first_box = static_cast<u32>(cache.boxes.size());
      const usize end = std::min(group.size(), first + kChunkTriangles);
      for (usize g = first; g < end; ++g) {
        const torvu::TriangleDefinition& triangle = triangles[group[g]];
        cache.triangles.push_back({triangle[0], triangle[1], triangle[2]});
        for (int k = 0; k < 3; ++k) {
          const u32 v = triangle[k];
          if (seen[v] == chunk_index) continue;
          seen[v] = chunk_index;
          cache.chunk_vertices.push_back(v);
        }
      }
      chunk.triangle_count = static_cast<u32>(cache.triangles.size()) - chunk.first_triangle;
      chunk.vertex_count = static_cast<u32>(cache.chunk_vertices.size()) - chunk.first_vertex;
      for (u32 i = chunk.first_vertex; i < chunk.first_vertex + chunk.vertex_count; ++i) {
        const u32 v = cache.chunk_vertices[i];
        const glm::vec3 p = cache.positions[v];
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) chunk.finite = false;
        f32 sum = 0.0f;
        for (u32 j = cache.first_influence[v]; j < cache.first_influence[v + 1]; ++j) {
          const Influence& influence = cache.influences[j];
          sum += influence.weight;
          auto box = std::find_if(cache.boxes.begin() + chunk.bounds.first_box, cache.boxes.end(),
                                  [&](const auto& entry) { return entry.first == influence.bone; });
          if (box == cache.boxes.end()) {
            cache.boxes.emplace_back(influence.bone, Box{});
            box = cache.boxes.end() - 1;
          }
          box->second.add(p);
        }
        if (!(std::fabs(sum - 1.0f) <= kWeightSumTolerance)) chunk.bounds.cullable = false;
      }
      chunk.bounds.box_count = static_cast<u32>(cache.boxes.size()) - chunk.bounds.first_box;
      if (!chunk.finite || chunk.bounds.box_count == 0) chunk.bounds.cullable = false;
      if (!chunk.bounds.cullable) entry.bounds.cullable = false;
      cache.chunks.push_back(chunk);
    }
    entry.chunk_count = static_cast<u32>(cache.chunks.size()) - entry.first_chunk;
    cache.groups.push_back(entry);
  }
  // The groups' boxes after the chunks', so that building the chunks' ranges stays simple.
  for (Group& group : cache.groups) {
    const Chunk& first = cache.chunks[group.first_chunk];
    group.bounds.first_box = static_cast<u32>(cache.boxes.size());
    // Every chunk of a group has the same bones; gather their boxes bone by bone.
    for (u32 i = first.bounds.first_box; i < first.bounds.first_box + first.bounds.box_count; ++i) {
      Box box;
      for (u32 c = group.first_chunk; c < group.first_chunk + group.chunk_count; ++c) {
        const Bounds& bounds = cache.chunks[c].bounds;
        for (u32 j = bounds.first_box; j < bounds.first_box + bounds.box_count; ++j)
          if (cache.boxes[j].first == cache.boxes[i].first) {
            box.add(cache.boxes[j].second.lo);
            box.add(cache.boxes[j].second.hi);
          }
      }
      cache.boxes.emplace_back(cache.boxes[i].first, box);
    }
    group.bounds.box_count = static_cast<u32>(cache.boxes.size()) - group.bounds.first_box;
  }
}

const SurfaceCache& surface_cache(SurfaceCaches& caches, const torvu::Surface& surface,
                                  const torvu::SurfaceData& data, usize bone_count) {
  const void* identity = surface.data.get().untyped.identity();
  const auto current = [&](const SurfaceCache& cache) {
    return cache.vertex_modifications == data.vertex_buffer.modifications_counter &&
           cache.triangle_modifications == data.geometry_buffer.modifications_counter &&
           cache.vertex_count == data.vertex_buffer.vertex_count &&
           cache.triangle_count == data.geometry_buffer.triangles.size();
  };
  const auto rebuild = [&](SurfaceCache& cache) -> const SurfaceCache& {
    build_cache(cache, data, bone_count);
    cache.vertex_modifications = data.vertex_buffer.modifications_counter;
    cache.triangle_modifications = data.geometry_buffer.modifications_counter;
    cache.vertex_count = data.vertex_buffer.vertex_count;
    cache.triangle_count = data.geometry_buffer.triangles.size();
    return cache;
  };
  for (SurfaceCache& cache : caches.entries) {
    if (cache.identity != identity || cache.bone_count != bone_count) continue;
    return current(cache) ? cache : rebuild(cache);
  }
  // Data held by nothing but this list was a body's that is gone (a respawn makes new ones):
  // dropped before another is kept, so a long match does not pile them up.
  std::erase_if(caches.entries, [](const SurfaceCache& cache) { return cache.keep_alive.use_count() == 1; });
  SurfaceCache& cache = caches.entries.emplace_back();
  cache.keep_alive = surface.data.get().untyped;
  cache.identity = identity;
  cache.bone_count = bone_count;
  return rebuild(cache);
}

[[gnu::always_inline]] inline f32 max_abs(glm::vec3 v) {
  const f32 x = std::fabs(v.x), y = std::fabs(v.y), z = std::fabs(v.z);
  return x > y ? (x > z ? x : z) : (y > z ? y : z);
}

// Whether the ray between parameters 0 and `max_distance` may pass through the box. Rounding
// only widens the interval, and a NaN slab never narrows it: the test errs towards yes.
[[gnu::always_inline]] inline bool segment_may_meet_box(glm::vec3 origin, glm::vec3 direction,
                                                        f32 max_distance, glm::vec3 lo, glm::vec3 hi) {
  f32 near = 0.0f, far = max_distance;
  for (int i = 0; i < 3; ++i) {
    if (direction[i] == 0.0f) {
      if (origin[i] < lo[i] || origin[i] > hi[i]) return false;
      continue;
    }
    const f32 inv = 1.0f / direction[i];
    f32 a = (lo[i] - origin[i]) * inv, b = (hi[i] - origin[i]) * inv;
    if (a > b) std::swap(a, b);
    if (a > near) near = a;
    if (b < far) far = b;
    if (near > far) return false;
  }
  return true;
}

struct Cast {
  glm::vec3 origin, direction;
  f32 max_distance;
  f32 origin_size;  // the largest coordinate of the origin, for rounding room
};

// The sizes of `m` when it is affine and finite.
void measure_bone(BoneRay& bone, const glm::mat4& m) {
  bone.affine = affine(m);
  if (!bone.affine) return;
  bone.translation = max_abs(glm::vec3(m[3]));
  bone.norm = 0.0f;
  for (int r = 0; r < 3; ++r)
    bone.norm = std::max(bone.norm, std::fabs(m[0][r]) + std::fabs(m[1][r]) + std::fabs(m[2][r]));
  if (!std::isfinite(bone.translation + bone.norm)) bone.affine = false;  // nothing to bound with
}

// The ray in the space of an affine `m` when it is well invertible, with the reach of a
// world-space metre along each of that space's axes (the rows' lengths of the inverse).
void invert_ray(BoneRay& bone, const glm::mat4& m, const Cast& cast) {
  bone.usable = false;
  // The inverse from the cofactors (the rows of the inverse are the columns' cross products).
  const glm::vec3 c0(m[0]), c1(m[1]), c2(m[2]);
  const glm::vec3 r0 = glm::cross(c1, c2), r1 = glm::cross(c2, c0), r2 = glm::cross(c0, c1);
  const f32 det = glm::dot(c0, r0);
  if (!(std::fabs(det) > 1e-12f)) return;
  const f32 inv_det = 1.0f / det;
  const glm::vec3 offset = cast.origin - glm::vec3(m[3]);
  bone.origin = glm::vec3(glm::dot(r0, offset), glm::dot(r1, offset), glm::dot(r2, offset)) * inv_det;
  bone.direction =
      glm::vec3(glm::dot(r0, cast.direction), glm::dot(r1, cast.direction), glm::dot(r2, cast.direction)) *
      inv_det;
  const f32 scale = std::fabs(inv_det);
  bone.reach = glm::vec3(glm::length(r0), glm::length(r1), glm::length(r2)) * scale;
  // A badly conditioned inverse loses too much to rounding for so tight a test.
  const f32 most = std::max({bone.reach.x, bone.reach.y, bone.reach.z});
  const f32 least = std::min({bone.reach.x, bone.reach.y, bone.reach.z});
  bone.usable = std::isfinite(max_abs(bone.origin)) && std::isfinite(max_abs(bone.direction)) &&
                std::isfinite(most) && least > 0.0f && most <= 16.0f * least;
}

// One surface's cast: its bones' matrices and rays are made when a bound or a chunk first needs
// them, most bones of a body being far from the ray.
struct SurfacePass {
  const torvu::Graph& graph;
  std::span<const torvu::Handle<torvu::Node>> bones;  // empty: the mesh's own matrix
  const glm::mat4& mesh_matrix;
  std::vector<glm::mat4>& matrices;
  SurfaceCaches& state;
  const SurfaceCache& cache;
  const Cast& cast;

  const glm::mat4& matrix(u32 bone) {
    bone_state(bone);
    return bones.empty() ? mesh_matrix : matrices[bone];
  }
  const BoneRay& bone_state(u32 bone) {
    BoneRay& state_of_bone = state.bone_rays[bone];
    if (state_of_bone.stamp == state.ray_stamp) return state_of_bone;
    if (!bones.empty()) {
      // An invalid bone handle moves its vertices by the identity.
      auto node = graph.try_get_node(bones[bone]);
      matrices[bone] = node ? (**node)->base().global_transform() * (**node)->base().inv_bind_pose_transform()
                            : glm::mat4(1.0f);
    }
    measure_bone(state_of_bone, bones.empty() ? mesh_matrix : matrices[bone]);
    state_of_bone.stamp = state.ray_stamp;
    return state_of_bone;
  }
  const BoneRay& bone_ray(u32 bone) {
    BoneRay& state_of_bone = state.bone_rays[bone];
    bone_state(bone);
    if (state_of_bone.affine && state_of_bone.ray_stamp != state.ray_stamp) {
      invert_ray(state_of_bone, bones.empty() ? mesh_matrix : matrices[bone], cast);
      state_of_bone.ray_stamp = state.ray_stamp;
    }
    return state_of_bone;
  }
  // Room for rounding in world space around what `bone` moves on this surface: a millimetre and
  // a few hundred float steps of the coordinates involved (skinning sums, the weights' sum, the
  // transforms).
  f32 room(const BoneRay& bone) const {
    return 1e-3f + 4e-5f * (cast.origin_size + bone.translation + bone.norm * cache.extent);
  }
  // Every matrix, for the general skinning sum.
  std::span<const glm::mat4> all_matrices() {
    for (u32 bone = 0; bone < bones.size(); ++bone) bone_state(bone);
    return bones.empty() ? std::span<const glm::mat4>(&mesh_matrix, 1) : std::span<const glm::mat4>(matrices);
  }
};

bool may_be_hit(SurfacePass& pass, const Bounds& bounds) {
  if (!bounds.cullable) return true;
  const SurfaceCache& cache = pass.cache;
  const Cast& cast = pass.cast;
  if (bounds.box_count == 1) {
    // One bone: its own box, in its own space, is much tighter than the world box of a turned
    // limb.
    const auto& [bone, box] = cache.boxes[bounds.first_box];
    const BoneRay& ray = pass.bone_ray(bone);
    if (!ray.affine) return true;
    if (ray.usable) {
      // Also the weights' sum, off 1 by up to its tolerance, scales the bind-space position.
      const glm::vec3 room = ray.reach * pass.room(ray) + 4e-5f * cache.extent;
      return segment_may_meet_box(ray.origin, ray.direction, cast.max_distance, box.lo - room, box.hi + room);
    }
  }
  // The world box around the bone-moved boxes.
  glm::vec3 lo(std::numeric_limits<f32>::infinity()), hi(-std::numeric_limits<f32>::infinity());
  f32 room = 0.0f;
  for (u32 i = bounds.first_box; i < bounds.first_box + bounds.box_count; ++i) {
    const auto& [bone, box] = cache.boxes[i];
    const BoneRay& ray = pass.bone_state(bone);
    if (!ray.affine) return true;
    room = std::max(room, pass.room(ray));
    const glm::mat4& m = pass.matrix(bone);
    const glm::vec3 centre = affine_point(m, (box.lo + box.hi) * 0.5f);
    const glm::vec3 half = (box.hi - box.lo) * 0.5f;
    glm::vec3 extent;
    for (int r = 0; r < 3; ++r)
      extent[r] = std::fabs(m[0][r]) * half.x + std::fabs(m[1][r]) * half.y + std::fabs(m[2][r]) * half.z;
    lo = glm::min(lo, centre - extent);
    hi = glm::max(hi, centre + extent);
  }
  return segment_may_meet_box(cast.origin, cast.direction, cast.max_distance, lo - room, hi + room);
}

// The skinned position of cache vertex `v`; with every matrix affine and the position finite,
// the same floats as `skin_position` in fewer steps.
[[gnu::always_inline]] inline glm::vec3 skin_fast(const SurfaceCache& cache, u32 v,
                                                  const glm::mat4* matrices) {
  const glm::vec3 p = cache.positions[v];
  f32 x = 0.0f, y = 0.0f, z = 0.0f;
  for (u32 i = cache.first_influence[v]; i < cache.first_influence[v + 1]; ++i) {
    const Influence& influence = cache.influences[i];
    const glm::vec3 moved = affine_point(matrices[influence.bone], p);
    x += influence.weight * moved.x;
    y += influence.weight * moved.y;
    z += influence.weight * moved.z;
  }
  return {x, y, z};
}

void test_surface(const torvu::Graph& graph, const torvu::Mesh& mesh, const torvu::Surface& surface,
                  const Cast& cast, Scratch& scratch, std::optional<BodyHit>& best) {
  if (!surface.data.get().is_ok()) return;
  const auto data = surface.data.get().data_ref();
  const std::vector<torvu::Handle<torvu::Node>>& bones = surface.bones.get();
  const bool skinned = !bones.empty();
  const glm::mat4& mesh_matrix = mesh.base.global_transform();
  if (!scratch.caches) scratch.caches = std::make_shared<SurfaceCaches>();
  SurfaceCaches& state = *scratch.caches;
  const SurfaceCache& cache = surface_cache(state, surface, *data, bones.size());
  scratch.bone_matrices.resize(bones.size());
  if (state.bone_rays.size() < std::max<usize>(bones.size(), 1))
    state.bone_rays.resize(std::max<usize>(bones.size(), 1));
  // Surfaces of one body skinned by the same bones share what the cast learnt of them.
  // (A mesh's own matrix is its own.)
  if (bones.empty() || state.bone_list_cast != state.cast_id || !std::ranges::equal(state.bone_list, bones)) {
    state.bone_list.assign(bones.begin(), bones.end());
    state.bone_list_cast = state.cast_id;
    if (++state.ray_stamp == 0) {
      for (BoneRay& ray : state.bone_rays) ray.stamp = ray.ray_stamp = 0;
      state.ray_stamp = 1;
    }
  }

  const usize count = cache.positions.size();
  if (scratch.positions.size() < count) scratch.positions.resize(count);
  if (scratch.stamps.size() < count) scratch.stamps.resize(count, 0);
  if (++scratch.stamp == 0) {
    std::fill(scratch.stamps.begin(), scratch.stamps.end(), 0);
    scratch.stamp = 1;
  }
  glm::vec3* const positions = scratch.positions.data();
  u32* const stamps = scratch.stamps.data();
  const u32 stamp = scratch.stamp;
  SurfacePass pass{graph, bones, mesh_matrix, scratch.bone_matrices, state, cache, cast};
  const glm::mat4* const matrices = scratch.bone_matrices.data();
  for (const Group& group : cache.groups) {
    if (!may_be_hit(pass, group.bounds)) continue;
    for (u32 c = group.first_chunk; c < group.first_chunk + group.chunk_count; ++c) {
      const Chunk& chunk = cache.chunks[c];
      if (group.chunk_count > 1 && !may_be_hit(pass, chunk.bounds)) continue;
      // The short sum needs this chunk's matrices made and affine.
      bool fast = chunk.finite;
      for (u32 i = chunk.bounds.first_box; fast && i < chunk.bounds.first_box + chunk.bounds.box_count; ++i)
        fast = pass.bone_state(cache.boxes[i].first).affine;
      for (u32 i = chunk.first_vertex; i < chunk.first_vertex + chunk.vertex_count; ++i) {
        const u32 v = cache.chunk_vertices[i];
        if (stamps[v] == stamp) continue;
        stamps[v] = stamp;
        if (!skinned)
          positions[v] = fast ? affine_point(mesh_matrix, cache.positions[v])
                              : transform_point(mesh_matrix, cache.positions[v]);
        else
          positions[v] = fast ? skin_fast(cache, v, matrices)
                              : skin_position(cache.positions[v], cache.weights[v], cache.indices[v],
                                              pass.all_matrices());
      }
      for (u32 i = chunk.first_triangle; i < chunk.first_triangle + chunk.triangle_count; ++i) {
        const std::array<u32, 3>& triangle = cache.triangles[i];
        f32 t;
        if (!ray_triangle_at(cast.origin, cast.direction, positions[triangle[0]], positions[triangle[1]],
                             positions[triangle[2]], t))
          continue;
        if (!(t > kMinHitDistance && t < cast.max_distance)) continue;
        if (best && !(t < best->distance)) continue;
        best = BodyHit{t, cast.origin + t * cast.direction, std::nullopt};
      }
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

std::optional<f32> ray_triangle(glm::vec3 origin, glm::vec3 direction, glm::vec3 a, glm::vec3 b,
                                glm::vec3 c) {
  f32 t;
  if (!ray_triangle_at(origin, direction, a, b, c, t)) return std::nullopt;
  return t;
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

usize kept_surfaces(const Scratch& scratch) { return scratch.caches ? scratch.caches->entries.size() : 0; }

std::optional<BodyHit> raycast_body(const torvu::Graph& graph, torvu::Handle<torvu::Node> root,
                                    glm::vec3 origin, glm::vec3 direction, f32 max_distance,
                                    std::span<const torvu::Handle<torvu::Node>> primitive_bones,
                                    Scratch& scratch) {
  auto root_node = graph.try_get_node(root);
  if (!root_node) return std::nullopt;
  const glm::vec3 root_position((**root_node)->base().global_transform()[3]);
  if (!broad_phase_passes(origin, direction, root_position)) return std::nullopt;

  const Cast cast{origin, direction, max_distance, max_abs(origin)};
  if (!scratch.caches) scratch.caches = std::make_shared<SurfaceCaches>();
  ++scratch.caches->cast_id;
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
        test_surface(graph, *mesh, surface, cast, scratch, best);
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
