#include "torvu-impl/scene/raw_mesh_builder.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <type_traits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "torvu-core/pool_jobs.hpp"
#include "torvu-impl/scene/surface_data.hpp"

namespace torvu {

namespace raw_mesh_builder_cpp {

constexpr u32 kEmpty = 0;

using raw_mesh_builder_detail::hash_bytes;

// `Words` 4-byte words equal, four at a time with no branch: most probes of a mesh hit, and a
// chain of scalar compares costs more than the hash. Bytes alone decide: a vertex holding NaN,
// the one whose bytes may match without being equal, is never put in a table.
// Inlined: as a call it cost a tenth of a large mesh's weld.
template <usize Words>
[[gnu::always_inline]] inline bool same_words(const void* a, const void* b) {
#if defined(__SSE2__)
  if constexpr (Words >= 4) {
    const auto* x = static_cast<const u8*>(a);
    const auto* y = static_cast<const u8*>(b);
    const auto group = [&](usize word) {
      return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x + 4 * word)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 4 * word)));
    };
    __m128i all = group(0);
    usize i = 4;
    for (; i + 4 <= Words; i += 4) all = _mm_and_si128(all, group(i));
    // The tail overlaps the last full group.
    if (i < Words) all = _mm_and_si128(all, group(Words - 4));
    return _mm_movemask_epi8(all) == 0xFFFF;
  }
#endif
  return std::memcmp(a, b, 4 * Words) == 0;
}

template <class V>
[[gnu::always_inline]] inline bool same_vertex(const V& a, const V& b) {
  static_assert(sizeof(V) % 4 == 0);
  return same_words<sizeof(V) / 4>(&a, &b);
}

// The record's floats: all of it but an animated vertex's bone indices.
template <class V>
constexpr usize kFloats = std::is_same_v<V, AnimatedVertex> ? 16 : sizeof(V) / 4;

// A vertex with a NaN equals no vertex, itself included: it is new at every corner.
template <class V>
[[gnu::always_inline]] inline bool holds_nan(const V& vertex) {
  constexpr usize kCount = kFloats<V>;
  const auto* floats = reinterpret_cast<const f32*>(&vertex);
#if defined(__SSE2__)
  if constexpr (kCount >= 4) {
    const auto group = [&](usize at) {
      const __m128 x = _mm_loadu_ps(floats + at);
      return _mm_cmpunord_ps(x, x);
    };
    __m128 any = group(0);
    usize i = 4;
    for (; i + 4 <= kCount; i += 4) any = _mm_or_ps(any, group(i));
    if (i < kCount) any = _mm_or_ps(any, group(kCount - 4));
    return _mm_movemask_ps(any) != 0;
  }
#endif
  bool nan = false;
  for (usize i = 0; i < kCount; ++i) nan |= floats[i] != floats[i];
  return nan;
}

// At most three quarters of the slots in use: probes stay short and a slot is four bytes.
usize slots_for(usize vertices) {
  usize slots = 16;
  while (slots / 4 * 3 < vertices) slots *= 2;
  return slots;
}

}  // namespace raw_mesh_builder_cpp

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
    if (raw_mesh_builder_cpp::holds_nan(vertices_[v])) continue;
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
  } else if (!raw_mesh_builder_cpp::holds_nan(vertex)) {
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
void RawMeshBuilder<V>::insert_run(std::span<const V> run, std::span<bool> added, std::span<u64> hashes) {
  constexpr usize kSlice = 32;
  for (usize from = 0; from < run.size(); from += kSlice) {
    const usize count = std::min(kSlice, run.size() - from);
    for (usize i = from; i < from + count; ++i) {
      hashes[i] = raw_mesh_builder_cpp::hash_bytes(run[i]);
      prefetch(hashes[i]);
    }
    for (usize i = from; i < from + count; ++i) added[i] = insert_hashed(run[i], hashes[i]);
  }
}

template <class V>
void RawMeshBuilder<V>::insert_run(std::span<const V> run, std::span<const u64> hashes, std::span<bool> added) {
  constexpr usize kSlice = 32;
  for (usize from = 0; from < run.size(); from += kSlice) {
    const usize count = std::min(kSlice, run.size() - from);
    for (usize i = from; i < from + count; ++i) prefetch(hashes[i]);
    for (usize i = from; i < from + count; ++i) added[i] = insert_hashed(run[i], hashes[i]);
  }
}

std::vector<TriangleDefinition> triangles_of(std::span<const u32> indices) {
  std::vector<TriangleDefinition> triangles;
  triangles.reserve(indices.size() / 3);
  for (usize i = 0; i + 3 <= indices.size(); i += 3) {
    triangles.push_back(TriangleDefinition{{indices[i], indices[i + 1], indices[i + 2]}});
  }
  return triangles;
}

template <class V>
RawMesh<V> RawMeshBuilder<V>::build() && {
  RawMesh<V> mesh;
  mesh.triangles = triangles_of(indices_);
  mesh.vertices = std::move(vertices_);
  return mesh;
}

template <class V>
WeldedCorners<V> RawMeshBuilder<V>::take() && {
  return WeldedCorners<V>{std::move(vertices_), std::move(indices_)};
}

namespace raw_mesh_builder_cpp {

// Below `kSharedWeldCorners` sharing the work out costs more than it saves: the serial builder
// keeps its table in cache, where the shards' passes go over the corners four times.
// Corners a job hashes or numbers.
constexpr usize kWeldRange = usize(1) << 14;
// Hash bits that pick a shard: above the few low bits a shard's check keeps and below the
// high ones its table slots come from.
constexpr u32 kShardShift = 24;
constexpr usize kShards = 64;

usize shard_of(u64 hash) { return static_cast<usize>(hash >> kShardShift) & (kShards - 1); }

template <class V>
WeldedCorners<V> weld_alone(std::span<const V> corners, usize vertex_capacity) {
  RawMeshBuilder<V> builder(vertex_capacity, corners.size());
  constexpr usize kRun = 256;
  bool added[kRun];
  for (usize from = 0; from < corners.size(); from += kRun) {
    const usize count = std::min(kRun, corners.size() - from);
    builder.insert_run(corners.subspan(from, count), std::span<bool>(added, count));
  }
  return std::move(builder).take();
}

// Each corner of one shard, in corner order, against the first occurrences of the shard met
// before it: `first[c]` becomes that occurrence's corner, or c for a new vertex.
template <class V>
void find_first_occurrences(std::span<const V> corners, std::span<const u32> shard_corners,
                            std::span<const u64> shard_hashes, std::span<u32> first) {
  // A slot is 0 when empty, else the hash's low half over the corner + 1.
  const usize slots = slots_for(shard_corners.size());
  std::vector<u64> table(slots, 0);
  const u32 shift = static_cast<u32>(64 - std::countr_zero(slots));
  const usize mask = slots - 1;
  for (usize k = 0; k < shard_corners.size(); ++k) {
    const u32 corner = shard_corners[k];
    const u64 hash = shard_hashes[k];
    const u64 check = hash << 32;
    for (usize at = static_cast<usize>(hash >> shift);; at = (at + 1) & mask) {
      const u64 slot = table[at];
      if (slot == 0) {
        if (!holds_nan(corners[corner])) table[at] = check | (u64(corner) + 1);
        first[corner] = corner;
        break;
      }
      if ((slot & ~u64(0xFFFFFFFF)) != check) continue;
      const u32 found = static_cast<u32>(slot) - 1;
      if (same_vertex(corners[found], corners[corner])) {
        first[corner] = found;
        break;
      }
    }
  }
}

}  // namespace raw_mesh_builder_cpp

template <class V>
WeldedCorners<V> weld_corners(std::span<const V> corners, usize vertex_capacity, TaskPool* pool) {
  using namespace raw_mesh_builder_cpp;
  const usize n = corners.size();
  if (pool == nullptr || n < kSharedWeldCorners || n >= usize(0xFFFFFFFF)) {
    return weld_alone(corners, vertex_capacity);
  }
  const usize ranges = (n + kWeldRange - 1) / kWeldRange;
  const auto range_of = [&](usize r) { return std::pair(r * kWeldRange, std::min(n, (r + 1) * kWeldRange)); };
  std::vector<u64> hashes(n);
  // Corners a range gives each shard, then where in the shard lists the range's first one goes.
  std::vector<u32> placed(ranges * kShards, 0);
  run_pool_jobs(pool, ranges, [&](usize r) {
    const auto [from, to] = range_of(r);
    u32* counts = placed.data() + r * kShards;
    for (usize c = from; c < to; ++c) {
      hashes[c] = hash_bytes(corners[c]);
      ++counts[shard_of(hashes[c])];
    }
  });
  std::array<usize, kShards + 1> shard_start{};
  {
    usize at = 0;
    for (usize s = 0; s < kShards; ++s) {
      shard_start[s] = at;
      for (usize r = 0; r < ranges; ++r) {
        const u32 count = placed[r * kShards + s];
        placed[r * kShards + s] = static_cast<u32>(at);
        at += count;
      }
    }
    shard_start[kShards] = at;
  }
  // The corners of each shard in corner order, with their hashes.
  std::vector<u32> shard_corners(n);
  std::vector<u64> shard_hashes(n);
  run_pool_jobs(pool, ranges, [&](usize r) {
    const auto [from, to] = range_of(r);
    u32* next = placed.data() + r * kShards;
    for (usize c = from; c < to; ++c) {
      const u32 at = next[shard_of(hashes[c])]++;
      shard_corners[at] = static_cast<u32>(c);
      shard_hashes[at] = hashes[c];
    }
  });
  std::vector<u32> first(n);
  run_pool_jobs(pool, kShards, [&](usize s) {
    const usize from = shard_start[s], count = shard_start[s + 1] - from;
    find_first_occurrences<V>(corners, std::span<const u32>(shard_corners).subspan(from, count),
                              std::span<const u64>(shard_hashes).subspan(from, count), first);
  });
  // Numbered in corner order: each range's new vertices follow those of the ranges before it.
  std::vector<u32> range_base(ranges + 1, 0);
  run_pool_jobs(pool, ranges, [&](usize r) {
    const auto [from, to] = range_of(r);
    u32 count = 0;
    for (usize c = from; c < to; ++c) count += first[c] == c;
    range_base[r + 1] = count;
  });
  for (usize r = 0; r < ranges; ++r) range_base[r + 1] += range_base[r];
  WeldedCorners<V> welded;
  welded.vertices.resize(range_base[ranges]);
  welded.indices.resize(n);
  run_pool_jobs(pool, ranges, [&](usize r) {
    const auto [from, to] = range_of(r);
    u32 next = range_base[r];
    for (usize c = from; c < to; ++c) {
      if (first[c] != c) continue;
      welded.vertices[next] = corners[c];
      welded.indices[c] = next++;
    }
  });
  // A repeat takes its first occurrence's index, numbered above whichever range holds it.
  run_pool_jobs(pool, ranges, [&](usize r) {
    const auto [from, to] = range_of(r);
    for (usize c = from; c < to; ++c) {
      if (first[c] != c) welded.indices[c] = welded.indices[first[c]];
    }
  });
  return welded;
}

template class RawMeshBuilder<StaticVertex>;
template class RawMeshBuilder<AnimatedVertex>;
template class RawMeshBuilder<RawVertex>;
template WeldedCorners<StaticVertex> weld_corners(std::span<const StaticVertex>, usize, TaskPool*);
template WeldedCorners<AnimatedVertex> weld_corners(std::span<const AnimatedVertex>, usize, TaskPool*);
template WeldedCorners<RawVertex> weld_corners(std::span<const RawVertex>, usize, TaskPool*);

}  // namespace torvu
