#pragma once

// Collects the corners of triangles one vertex at a time and stores each distinct vertex once:
// a corner equal to one already seen (field by field, as numbers) reuses its index. Built for
// the static and animated vertices of surfaces and for the bare positions the physics welds.
#include <bit>
#include <cstring>
#include <span>
#include <vector>

#include "torvu-core/types.hpp"
#include "torvu-math/triangle_definition.hpp"

namespace torvu {

class TaskPool;
struct StaticVertex;
struct AnimatedVertex;

// A position alone: 12 bytes.
struct RawVertex {
  f32 x = 0.0f;
  f32 y = 0.0f;
  f32 z = 0.0f;
  friend bool operator==(const RawVertex&, const RawVertex&) = default;
};
static_assert(sizeof(RawVertex) == 12);

namespace raw_mesh_builder_detail {

// Inline: a walk that hashes its corners before inserting them calls this once a corner.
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
    h = (std::rotl(h, 5) ^ word) * 0x517CC1B727220A95ull;
  }
  if (i + 4 <= sizeof(V)) {
    u32 word;
    std::memcpy(&word, bytes + i, 4);
    h = (std::rotl(h, 5) ^ u64(word)) * 0x517CC1B727220A95ull;
  }
  return h;
}

}  // namespace raw_mesh_builder_detail

template <class V>
struct RawMesh {
  std::vector<V> vertices;  // in index order
  std::vector<TriangleDefinition> triangles;
};

// A list of corners welded: what inserting them one by one into a `RawMeshBuilder` gives.
template <class V>
struct WeldedCorners {
  std::vector<V> vertices;   // in index order, each where it first occurs among the corners
  std::vector<u32> indices;  // one a corner
};

// Instantiated for `StaticVertex`, `AnimatedVertex` and `RawVertex`. Two vertices are one when
// their bytes are equal and none of their floats is NaN: the sign of a zero keeps vertices apart,
// one holding NaN is new every time, and equal vertices always hash alike, so the result never
// depends on the table's size or on how the corners were shared out.
template <class V>
class RawMeshBuilder {
 public:
  // Sized for the expected counts: filling up to them allocates nothing.
  RawMeshBuilder(usize vertex_capacity, usize index_capacity);

  // Appends a corner; true when its vertex was new.
  bool insert(const V& vertex);
  // The same, for a caller that has worked out `hash(vertex)` already to `prefetch` it.
  bool insert(const V& vertex, u64 vertex_hash);
  // Starts loading the table slot a vertex of this hash probes first: a caller that prefetches a
  // run of corners before inserting them waits for one cache miss instead of one a corner.
  void prefetch(u64 vertex_hash) const { __builtin_prefetch(table_.data() + slot_of(vertex_hash)); }
  // Appends the corners as `insert` would one by one, in order; `added[i]` (as long as `run`)
  // tells whether corner i's vertex was new. Their hashes are taken and their slots loaded
  // together first, so a run waits for about one cache miss.
  void insert_run(std::span<const V> run, std::span<bool> added);
  // The same, handing out `hashes[i]` = `hash(run[i])` as it takes them.
  void insert_run(std::span<const V> run, std::span<bool> added, std::span<u64> hashes);
  // The same with `hashes[i]` = `hash(run[i])` worked out already: a merge of welds that kept the
  // hashes of their vertices need not hash them again.
  void insert_run(std::span<const V> run, std::span<const u64> hashes, std::span<bool> added);
  // The indices the last `count` corners were given.
  std::span<const u32> last_indices(usize count) const { return std::span<const u32>(indices_).last(count); }

  usize vertex_count() const { return vertices_.size(); }
  // The index the last corner was given.
  u32 last_index() const { return indices_.back(); }

  // Over the record's bytes: each 8-byte word w folds in as h = (rotl(h, 5) ^ w) * 0x517CC1B727220A95,
  // a last 4-byte word the same way with its upper half zero.
  static u64 hash(const V& vertex) { return raw_mesh_builder_detail::hash_bytes(vertex); }

  // The vertices in index order and the triangles of consecutive index triples; a trailing one
  // or two indices are dropped.
  RawMesh<V> build() &&;
  // The vertices and the index of every corner.
  WeldedCorners<V> take() &&;

 private:
  void resize_table(usize slots);
  // The body of `insert`, defined and used in the source alone.
  [[gnu::always_inline]] inline bool insert_hashed(const V& vertex, u64 vertex_hash);
  usize slot_of(u64 hash) const { return static_cast<usize>(hash >> shift_); }

  std::vector<V> vertices_;
  // Open addressing, a power of two long and at most three quarters full. A slot is 0 when
  // empty, else (vertex index + 1) << tag_bits_ | the low tag_bits_ of the vertex's hash: four
  // bytes a slot keep the table of a large mesh in cache, and most probes never touch a vertex.
  std::vector<u32> table_;
  u32 shift_ = 64;
  u32 tag_bits_ = 0;
  u32 tag_mask_ = 0;
  std::vector<u32> indices_;
};

// Consecutive index triples as triangles, a trailing one or two dropped.
std::vector<TriangleDefinition> triangles_of(std::span<const u32> indices);

// Welds `corners` to the same vertices and indices as one `RawMeshBuilder` taking them in order
// (`vertex_capacity` sizes its table), with `pool`'s threads sharing the work of a long list:
// the corners are sharded by hash, each shard finds the first occurrences of its vertices alone,
// and the first occurrences are numbered in corner order. Completes without a pool or when
// called from the only thread of its pool.
template <class V>
WeldedCorners<V> weld_corners(std::span<const V> corners, usize vertex_capacity, TaskPool* pool);
// From this many corners up `weld_corners` shares the work out; below, it is one builder's.
inline constexpr usize kSharedWeldCorners = usize(1) << 17;

extern template class RawMeshBuilder<StaticVertex>;
extern template class RawMeshBuilder<AnimatedVertex>;
extern template class RawMeshBuilder<RawVertex>;
extern template WeldedCorners<StaticVertex> weld_corners(std::span<const StaticVertex>, usize, TaskPool*);
extern template WeldedCorners<AnimatedVertex> weld_corners(std::span<const AnimatedVertex>, usize, TaskPool*);
extern template WeldedCorners<RawVertex> weld_corners(std::span<const RawVertex>, usize, TaskPool*);

}  // namespace torvu
