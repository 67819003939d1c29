#include "torvu-impl/scene/raw_mesh_builder.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "torvu-impl/scene/surface_data.hpp"

namespace torvu {

namespace raw_mesh_builder_cpp {

constexpr u32 kEmpty = ~u32(0);
constexpr u64 kSeed = 0x517CC1B727220A95ull;

template <class V>
u64 hash_bytes(const V& vertex) {
  static_assert(sizeof(V) % 4 == 0);
  const auto* bytes = reinterpret_cast<const u8*>(&vertex);
  u64 h = 0;
  usize i = 0;
  // Unrolled: the words load ahead and only the multiply chain is left in the way.
#pragma GCC unroll 16
  for (; i + 8 <= sizeof(V); i += 8) {
    u64 word;
    std::memcpy(&word, bytes + i, 8);
    h = (std::rotl(h, 5) ^ word) * kSeed;
  }
  if (i + 4 <= sizeof(V)) {
    u32 word;
    std::memcpy(&word, bytes + i, 4);
    h = (std::rotl(h, 5) ^ u64(word)) * kSeed;
  }
  return h;
}

// `Floats` floats compared as numbers (NaN never matches, -0 matches +0), four at a time with no
// branch: most probes of a mesh hit, and a chain of scalar compares costs more than the hash.
template <usize Floats>
bool same_floats(const f32* a, const f32* b) {
#if defined(__SSE2__)
  static_assert(Floats >= 4);
  __m128 all = _mm_cmpeq_ps(_mm_loadu_ps(a), _mm_loadu_ps(b));
  usize i = 4;
  for (; i + 4 <= Floats; i += 4) all = _mm_and_ps(all, _mm_cmpeq_ps(_mm_loadu_ps(a + i), _mm_loadu_ps(b + i)));
  if (i < Floats) {
    // The tail overlaps the last full group.
    all = _mm_and_ps(all, _mm_cmpeq_ps(_mm_loadu_ps(a + Floats - 4), _mm_loadu_ps(b + Floats - 4)));
  }
  return _mm_movemask_ps(all) == 0xF;
#else
  bool same = true;
  for (usize i = 0; i < Floats; ++i) same &= a[i] == b[i];
  return same;
#endif
}

template <class V>
bool same_vertex(const V& a, const V& b) {
  if constexpr (std::is_same_v<V, StaticVertex>) {
    static_assert(offsetof(StaticVertex, second_tex_coord) == 48);
    return same_floats<14>(&a.position.x, &b.position.x);
  } else if constexpr (std::is_same_v<V, AnimatedVertex>) {
    static_assert(offsetof(AnimatedVertex, bone_indices) == 64);
    return same_floats<16>(&a.position.x, &b.position.x) && a.bone_indices == b.bone_indices;
  } else {
    return a == b;
  }
}

}  // namespace raw_mesh_builder_cpp

template <class V>
u64 RawMeshBuilder<V>::hash(const V& vertex) {
  return raw_mesh_builder_cpp::hash_bytes(vertex);
}

template <class V>
RawMeshBuilder<V>::RawMeshBuilder(usize vertex_capacity, usize index_capacity) {
  vertices_.reserve(vertex_capacity);
  indices_.reserve(index_capacity);
  resize_table(std::bit_ceil(std::max<usize>(vertex_capacity * 2, 16)));
}

template <class V>
void RawMeshBuilder<V>::resize_table(usize slots) {
  table_.assign(slots, Slot{raw_mesh_builder_cpp::kEmpty, 0});
  // The multiply leaves its best bits at the top: the slot is the hash's highest bits.
  shift_ = static_cast<u32>(64 - std::countr_zero(slots));
  const usize mask = slots - 1;
  // Hashing again is cheaper than keeping every hash: growth is rare once pre-sized.
  for (u32 v = 0; v < vertices_.size(); ++v) {
    const u64 hash = raw_mesh_builder_cpp::hash_bytes(vertices_[v]);
    usize at = slot_of(hash);
    while (table_[at].index != raw_mesh_builder_cpp::kEmpty) at = (at + 1) & mask;
    table_[at] = Slot{v, static_cast<u32>(hash)};
  }
}

template <class V>
bool RawMeshBuilder<V>::insert(const V& vertex) {
  const u64 hash = raw_mesh_builder_cpp::hash_bytes(vertex);
  const u32 tag = static_cast<u32>(hash);
  const usize mask = table_.size() - 1;
  usize at = slot_of(hash);
  for (;; at = (at + 1) & mask) {
    const Slot slot = table_[at];
    if (slot.index == raw_mesh_builder_cpp::kEmpty) break;
    if (slot.tag == tag && raw_mesh_builder_cpp::same_vertex(vertices_[slot.index], vertex)) {
      indices_.push_back(slot.index);
      return false;
    }
  }
  const u32 index = static_cast<u32>(vertices_.size());
  vertices_.push_back(vertex);
  indices_.push_back(index);
  if (vertices_.size() * 2 > table_.size()) {
    resize_table(table_.size() * 2);
  } else {
    table_[at] = Slot{index, tag};
  }
  return true;
}

template <class V>
RawMesh<V> RawMeshBuilder<V>::build() && {
  RawMesh<V> mesh;
  mesh.vertices = std::move(vertices_);
  mesh.triangles.reserve(indices_.size() / 3);
  for (usize i = 0; i + 3 <= indices_.size(); i += 3) {
    mesh.triangles.push_back(TriangleDefinition{{indices_[i], indices_[i + 1], indices_[i + 2]}});
  }
  return mesh;
}

template class RawMeshBuilder<StaticVertex>;
template class RawMeshBuilder<AnimatedVertex>;
template class RawMeshBuilder<RawVertex>;

}  // namespace torvu
