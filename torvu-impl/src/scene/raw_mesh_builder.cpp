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

constexpr u32 kEmpty = 0;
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

// At most three quarters of the slots in use: probes stay short and a slot is four bytes.
usize slots_for(usize vertices) {
  usize slots = 16;
  while (slots / 4 * 3 < vertices) slots *= 2;
  return slots;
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
  resize_table(raw_mesh_builder_cpp::slots_for(vertex_capacity));
}

template <class V>
void RawMeshBuilder<V>::resize_table(usize slots) {
  table_.assign(slots, raw_mesh_builder_cpp::kEmpty);
  // The multiply leaves its best bits at the top: the slot is the hash's highest bits.
  shift_ = static_cast<u32>(64 - std::countr_zero(slots));
  // Index + 1 stays below the slot count, so it needs bit_width(slots) bits; the rest hold a tag.
  tag_bits_ = 32 - std::min<u32>(32, static_cast<u32>(std::bit_width(slots)));
  tag_mask_ = (u32(1) << tag_bits_) - 1;
  const usize mask = slots - 1;
  // Hashing again is cheaper than keeping every hash: growth is rare once pre-sized.
  for (u32 v = 0; v < vertices_.size(); ++v) {
    const u64 hash = raw_mesh_builder_cpp::hash_bytes(vertices_[v]);
    usize at = slot_of(hash);
    while (table_[at] != raw_mesh_builder_cpp::kEmpty) at = (at + 1) & mask;
    table_[at] = ((v + 1) << tag_bits_) | (static_cast<u32>(hash) & tag_mask_);
  }
}

template <class V>
bool RawMeshBuilder<V>::insert(const V& vertex) {
  return insert(vertex, raw_mesh_builder_cpp::hash_bytes(vertex));
}

template <class V>
bool RawMeshBuilder<V>::insert(const V& vertex, u64 hash) {
  return insert_hashed(vertex, hash);
}

// Inlined into each insert, so that a run's loop holds the probe itself.
template <class V>
[[gnu::always_inline]] inline bool RawMeshBuilder<V>::insert_hashed(const V& vertex, u64 hash) {
  const u32 tag = static_cast<u32>(hash) & tag_mask_;
  const usize mask = table_.size() - 1;
  usize at = slot_of(hash);
  for (;; at = (at + 1) & mask) {
    const u32 slot = table_[at];
    if (slot == raw_mesh_builder_cpp::kEmpty) break;
    if ((slot & tag_mask_) != tag) continue;
    const u32 found = (slot >> tag_bits_) - 1;
    if (raw_mesh_builder_cpp::same_vertex(vertices_[found], vertex)) {
      indices_.push_back(found);
      return false;
    }
  }
  const u32 index = static_cast<u32>(vertices_.size());
  vertices_.push_back(vertex);
  indices_.push_back(index);
  if (vertices_.size() > table_.size() / 4 * 3) {
    resize_table(table_.size() * 2);
  } else {
    table_[at] = ((index + 1) << tag_bits_) | tag;
  }
  return true;
}

template <class V>
void RawMeshBuilder<V>::insert_run(std::span<const V> run, std::span<bool> added) {
  // Slices small enough to keep their hashes in registers and their slots in flight.
  constexpr usize kSlice = 32;
  u64 hashes[kSlice];
  for (usize from = 0; from < run.size(); from += kSlice) {
    const usize count = std::min(kSlice, run.size() - from);
    for (usize i = 0; i < count; ++i) {
      hashes[i] = raw_mesh_builder_cpp::hash_bytes(run[from + i]);
      prefetch(hashes[i]);
    }
    for (usize i = 0; i < count; ++i) added[from + i] = insert_hashed(run[from + i], hashes[i]);
  }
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
