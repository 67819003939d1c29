/*
 * Merges many surfaces into one vertex and triangle buffer per pair of vertex layout and material,
 * so that they can be handled as a single batch. A source's vertices are copied as raw bytes and
 * then moved in place, either by one world matrix or by a blend of bone matrices, while its
 * triangle indices are shifted past the vertices already there. The batches sit in a map behind a
 * mutex, and each surface has a lock of its own, held while its buffers are read or filled. The
 * append functions check everything before the first write, so a refused source leaves the buffers
 * untouched.
 */
#include "torvu-impl/scene/mesh/batch.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

#include "torvu-core/engine_hash.hpp"
#include "torvu-core/panic.hpp"
#include "torvu-core/sync.hpp"
#include "torvu-impl/scene/render_data.hpp"

namespace torvu {

namespace batch_cpp {

// The identity pointer is hashed, not the material's contents: two equal materials that are
// separate resources get separate keys. An address differs between runs, so a key is not fit for
// storing.
u64 key_of(u64 layout_hash, const UntypedResource& material) {
  // The layout hash goes on with the hash of the material's identity.
  const u64 identity = EngineHasher().write_word(reinterpret_cast<u64>(material.identity())).finish();
  return EngineHasher(layout_hash).write_word(identity).finish();
}

u64 descriptor_hash(std::span<const VertexAttributeDescriptor> layout) {
  // Both the count and the sequence of descriptors enter the hash, so the same attributes in
  // another order give another key.
  WordHasher h;
  h.write_word(layout.size());
  for (const VertexAttributeDescriptor& d : layout) {
    for (const u64 w : {u64(d.usage), u64(d.data_type), u64(d.size), u64(d.divisor), u64(d.shader_location),
                        u64(d.normalized)})
      h.write_word(w);
  }
  return h.finish();
}

const SurfaceData* loaded_surface(const ResourceState& state) {
  const ResourceState::Ok* ok = state.as_ok();
  // The type check is what makes the static_cast below valid; a resource that is not loaded, or
  // holds another type, gives null. The pointer refers into the state, so use it only while the
  // resource's lock is held.
  if (ok == nullptr || ok->data.get().reflect().type_id() != TypeId::of<SurfaceData>()) return nullptr;
  return &static_cast<const SurfaceData&>(ok->data.get());
}

SurfaceData* loaded_surface_mut(ResourceState& state) {
  ResourceState::Ok* ok = state.as_ok();
  if (ok == nullptr || ok->data.get().reflect().type_id() != TypeId::of<SurfaceData>()) return nullptr;
  return &static_cast<SurfaceData&>(ok->data.get());
}

// The matrix * vector products below are glm's, summed in glm's order, in plain floats: a
// frame moves every vertex of the dynamic batches, and glm's operators are not always inlined.
void transform_three(u8* at, const glm::mat4& m) {
  f32 n[3];
  std::memcpy(n, at, 12);
  // This is the fourth row of the product with w = 0, so translation plays no part. An affine
  // matrix gives d = 0 and skips the division. Otherwise dividing before the product equals
  // dividing after it, as the product is linear: d = 2 turns (2, 0, 0) into (1, 0, 0) first.
  const f32 d = m[0][3] * n[0] + m[1][3] * n[1] + m[2][3] * n[2];
  if (d != 0.0f)
    for (f32& c : n) c /= d;
  const f32 moved[3] = {m[0][0] * n[0] + m[1][0] * n[1] + m[2][0] * n[2],
                        m[0][1] * n[0] + m[1][1] * n[1] + m[2][1] * n[2],
                        m[0][2] * n[0] + m[1][2] * n[1] + m[2][2] * n[2]};
  // Only 12 bytes go back, so the fourth component of a 16-byte tangent keeps its value.
  std::memcpy(at, moved, 12);
}

}  // namespace batch_cpp

struct BatchContainerWrapper::State {
  // std::timed_mutex is not recursive: a thread that holds a Guard must drop it before it calls
  // clear or is_empty on the same wrapper or copies it.
  mutable std::timed_mutex mutex;
  BatchContainer container;
};

BatchContainerWrapper::BatchContainerWrapper() : state_(std::make_unique<State>()) {}
BatchContainerWrapper::~BatchContainerWrapper() = default;

BatchContainerWrapper::BatchContainerWrapper(const BatchContainerWrapper& other) : state_(std::make_unique<State>()) {
  // Only the source needs locking, as no other thread can know the object being built.
  auto lock = safe_lock(other.state_->mutex);
  state_->container.batches = other.state_->container.batches;
}

BatchContainerWrapper& BatchContainerWrapper::operator=(const BatchContainerWrapper& other) {
  if (this == &other) return *this;
  // The copy is taken under the other wrapper's lock and stored under this one's, never with both
  // held, so a = b and b = a on two threads cannot deadlock.
  std::map<u64, Batch> copy;
  {
    auto lock = safe_lock(other.state_->mutex);
    copy = other.state_->container.batches;
  }
  auto lock = safe_lock(state_->mutex);
  state_->container.batches = std::move(copy);
  return *this;
}

// A moved-from wrapper stays usable: it gets a fresh empty state.
BatchContainerWrapper::BatchContainerWrapper(BatchContainerWrapper&& other) noexcept
    : state_(std::exchange(other.state_, std::make_unique<State>())) {}

// No lock is taken, and the old state is destroyed together with its mutex. No Guard of this
// wrapper may be alive, and no other thread may be using either wrapper.
BatchContainerWrapper& BatchContainerWrapper::operator=(BatchContainerWrapper&& other) noexcept {
  if (this != &other) state_ = std::exchange(other.state_, std::make_unique<State>());
  return *this;
}

BatchContainerWrapper::Guard BatchContainerWrapper::lock() const {
  // The lock moves into the Guard, so the container stays locked for as long as the Guard lives.
  return Guard(safe_lock(state_->mutex), state_->container);
}

void BatchContainerWrapper::clear() const {
  // Declared before the lock and therefore destroyed after it: the batches are released once the
  // mutex is free again, and other threads wait only for the swap.
  std::map<u64, Batch> dropped;
  auto lock = safe_lock(state_->mutex);
  dropped.swap(state_->container.batches);
}

bool BatchContainerWrapper::is_empty() const {
  auto lock = safe_lock(state_->mutex);
  return state_->container.batches.empty();
}

namespace batch_cpp {

// Where a vertex of a layout keeps what a transform moves; `none` where it keeps no such
// attribute of the size that is moved.
struct MovedAttributes {
  // Zero is a valid offset, so the largest usize marks absence.
  static constexpr usize none = ~usize(0);
  usize position = none, normal = none, tangent = none;
};

MovedAttributes moved_attributes(
    const std::array<std::optional<VertexAttribute>, kVertexAttributeUsageCount>& sparse_layout, usize vertex_size) {
  auto slot = [&](VertexAttributeUsage usage, usize bytes) {
    const auto& a = sparse_layout[static_cast<usize>(usage)];
    // The bounds test lets the movers copy bytes without checks of their own. With a 32-byte
    // vertex, a 12-byte normal at offset 24 would end at 36 and counts as absent.
    if (!a || a->byte_size() != bytes || usize(a->offset) + bytes > vertex_size) return MovedAttributes::none;
    return usize(a->offset);
  };
  return {slot(VertexAttributeUsage::Position, 12), slot(VertexAttributeUsage::Normal, 12),
          slot(VertexAttributeUsage::Tangent, 16)};
}

void move_vertex(u8* vertex, const MovedAttributes& at, const glm::mat4& world) {
  if (at.position != MovedAttributes::none) {
    u8* p = vertex + at.position;
    f32 v[3];
    std::memcpy(v, p, 12);
    // world * (v, 1) as glm sums it: (c0 x + c1 y) + (c2 z + c3).
    f32 h[4];
    for (int r = 0; r < 4; ++r) h[r] = (world[0][r] * v[0] + world[1][r] * v[1]) + (world[2][r] * v[2] + world[3][r]);
    // Dividing by 1 changes nothing: the affine matrices of nearly every mesh skip it.
    if (h[3] != 0.0f && h[3] != 1.0f)
      for (int r = 0; r < 3; ++r) h[r] /= h[3];
    std::memcpy(p, h, 12);
  }
  if (at.normal != MovedAttributes::none) transform_three(vertex + at.normal, world);
  if (at.tangent != MovedAttributes::none) transform_three(vertex + at.tangent, world);
}

}  // namespace batch_cpp

void transform_vertex(std::span<u8> vertex,
                      const std::array<std::optional<VertexAttribute>, kVertexAttributeUsageCount>& sparse_layout,
                      const glm::mat4& world) {
  // The offsets are looked up again on each call; loops over a whole buffer go through
  // move_copied, which does it once.
  batch_cpp::move_vertex(vertex.data(), batch_cpp::moved_attributes(sparse_layout, vertex.size()), world);
}

namespace batch_cpp {

// Moves each vertex of `from` copied at `at` in place with `move(vertex bytes, attributes)`, the
// attributes found once for the source.
template <class Move>
void move_copied(const VertexBuffer& from, u8* at, Move&& move) {
  const usize size = from.vertex_size;
  const MovedAttributes moved = moved_attributes(from.sparse_layout, size);
  for (u32 v = 0; v < from.vertex_count; ++v, at += size) move(at, moved);
}

// Copies `source` whole to the end of the buffers and moves each copied vertex in place with
// `move(vertex bytes, index)`, the attributes found once for the source; false, with nothing
// appended, as append_transformed says.
template <class Move>
bool append_moved(const SurfaceData& source, VertexBuffer& vertices, TriangleBuffer& triangles, Move&& move) {
  const VertexBuffer& from = source.vertex_buffer;
  // The bytes are copied without conversion, so stride and attribute order must match exactly.
  if (from.vertex_size != vertices.vertex_size || from.dense_layout != vertices.dense_layout) return false;
  const u32 start = vertices.vertex_count;
  if (u64(start) + from.vertex_count > std::numeric_limits<u32>::max()) return false;
  // Every index must still fit 32 bits after the shift: with start at 4294967290, index 5 passes
  // and index 6 is refused.
  for (const TriangleDefinition& t : source.geometry_buffer.triangles) {
    for (const u32 i : t.indices)
      if (u64(i) + start > std::numeric_limits<u32>::max()) return false;
  }
  const usize size = from.vertex_size;
  const usize bytes = usize(from.vertex_count) * size;
  // The vertex count is not taken on trust: the data must really hold that many vertices before it
  // is read.
  if (from.data.size() < bytes) return false;
  // Grown geometrically: an exact reserve per source copies the whole batch again for every
  // mesh a static root merges.
  const usize first = vertices.data.size();
  // With 4000 bytes used of 4096 and 200 to add, the reserve is max(4200, 8192) = 8192.
  if (first + bytes > vertices.data.capacity()) vertices.data.reserve(std::max(first + bytes, 2 * vertices.data.capacity()));
  vertices.data.extend_from_slice(std::span<const u8>(from.data.data(), bytes));
  // The address is taken only now, since growing may have moved the storage; `first` is an index
  // and stays valid.
  move_copied(from, vertices.data.data() + first, move);
  vertices.vertex_count += from.vertex_count;
  ++vertices.modifications_counter;
  // `start` is the vertex count from before this append, so index 0 of the source lands on its
  // first copied vertex.
  triangles.push_triangles_with_offset(start, source.geometry_buffer.triangles);
  ++triangles.modifications_counter;
  return true;
}

}  // namespace batch_cpp

bool append_transformed(const SurfaceData& source, const glm::mat4& world, VertexBuffer& vertices,
                        TriangleBuffer& triangles) {
  return batch_cpp::append_moved(source, vertices, triangles, [&](u8* at, const batch_cpp::MovedAttributes& moved) {
    batch_cpp::move_vertex(at, moved, world);
  });
}

// Skin reads offsets and bones unchecked, so this must hold for a source before one is built from
// it. It asks for four float weights and four byte indices inside the vertex, and enough data for
// all vertices.
bool skinnable(const SurfaceData& source, usize bone_count) {
  const VertexBuffer& from = source.vertex_buffer;
  const auto& weights = from.sparse_layout[static_cast<usize>(VertexAttributeUsage::BoneWeight)];
  const auto& indices = from.sparse_layout[static_cast<usize>(VertexAttributeUsage::BoneIndices)];
  if (!weights || weights->data_type != VertexAttributeDataType::F32 || weights->size != 4 || !indices ||
      indices->data_type != VertexAttributeDataType::U8 || indices->size != 4 ||
      usize(weights->offset) + 16 > from.vertex_size || usize(indices->offset) + 4 > from.vertex_size ||
      from.data.size() < usize(from.vertex_count) * from.vertex_size)
    return false;
  for (u32 v = 0; v < from.vertex_count; ++v) {
    const u8* index = from.data.data() + usize(v) * from.vertex_size + indices->offset;
    // Indices with zero weight count too: an unused slot holding 255 refuses the source when there
    // are 60 bones.
    for (int k = 0; k < 4; ++k)
      if (index[k] >= bone_count) return false;
  }
  return true;
}

namespace batch_cpp {

// Poses one copied vertex of a skinnable source by its bones.
struct Skin {
  // Not owned: the matrices must outlive the Skin.
  std::span<const glm::mat4> bones;
  // This and `indices` are byte offsets within a vertex, not the values.
  u8 weights;
  u8 indices;

  Skin(const SurfaceData& source, std::span<const glm::mat4> bones_)
      : bones(bones_),
        weights(source.vertex_buffer.sparse_layout[static_cast<usize>(VertexAttributeUsage::BoneWeight)]->offset),
        indices(source.vertex_buffer.sparse_layout[static_cast<usize>(VertexAttributeUsage::BoneIndices)]->offset) {}

  void operator()(u8* at, const MovedAttributes& moved) const {
    f32 w[4];
    std::memcpy(w, at + weights, 16);
    const u8* index = at + indices;
    // Linear blending, as the shaders blend, of the bones' upper three rows (a bone's matrix is
    // affine; its last row blends to the sum of the weights, which the position is divided by).
    f32 m[12] = {};
    // m holds four columns of three rows, column after column, so m[9] to m[11] are the blended
    // translation.
    f32 sum = 0.0f;
    for (int k = 0; k < 4; ++k) {
      if (w[k] == 0.0f) continue;
      const glm::mat4& b = bones[index[k]];
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r) m[c * 3 + r] += b[c][r] * w[k];
      sum += w[k];
    }
    // Directions leave out the translation and are not divided by the weights' sum, so their
    // length may change.
    const auto turn = [&](usize offset) {
      f32 v[3];
      std::memcpy(v, at + offset, 12);
      const f32 out[3] = {m[0] * v[0] + m[3] * v[1] + m[6] * v[2], m[1] * v[0] + m[4] * v[1] + m[7] * v[2],
                          m[2] * v[0] + m[5] * v[1] + m[8] * v[2]};
      std::memcpy(at + offset, out, 12);
    };
    if (moved.position != batch_cpp::MovedAttributes::none) {
      f32 p[3];
      std::memcpy(p, at + moved.position, 12);
      // One bone of weight 0.5 that shifts x by 4 takes x = 1 to (0.5 + 2) * 2 = 5, as full weight
      // would. If all weights are zero, m is zero too and the position becomes the origin.
      const f32 scale = sum != 0.0f ? 1.0f / sum : 1.0f;
      const f32 out[3] = {(m[0] * p[0] + m[3] * p[1] + m[6] * p[2] + m[9]) * scale,
                          (m[1] * p[0] + m[4] * p[1] + m[7] * p[2] + m[10]) * scale,
                          (m[2] * p[0] + m[5] * p[1] + m[8] * p[2] + m[11]) * scale};
      std::memcpy(at + moved.position, out, 12);
    }
    if (moved.normal != MovedAttributes::none) turn(moved.normal);
    if (moved.tangent != MovedAttributes::none) turn(moved.tangent);
  }
};

}  // namespace batch_cpp

bool append_skinned(const SurfaceData& source, std::span<const glm::mat4> bones, VertexBuffer& vertices,
                    TriangleBuffer& triangles) {
  // This has to come first, because the Skin constructor dereferences both optional attributes.
  if (!skinnable(source, bones.size())) return false;
  return batch_cpp::append_moved(source, vertices, triangles, batch_cpp::Skin(source, bones));
}

// Overwrites a range already sized for this source and touches no indices. When bones are given,
// the source must have passed skinnable for their count.
void write_moved_vertices(const SurfaceData& source, std::span<const glm::mat4> bones, const glm::mat4& world,
                          std::span<u8> out) {
  const VertexBuffer& from = source.vertex_buffer;
  const usize bytes = usize(from.vertex_count) * from.vertex_size;
  if (out.size() != bytes || from.data.size() < bytes) panic("moved vertices written to a range of another size");
  // Everything is copied first, so attributes that are not moved arrive as they are and Skin finds
  // its weights and indices in the copy.
  std::memcpy(out.data(), from.data.data(), bytes);
  // With bones, `world` is not used: the bone matrices alone place the vertices.
  if (!bones.empty()) {
    batch_cpp::move_copied(from, out.data(), batch_cpp::Skin(source, bones));
  } else {
    batch_cpp::move_copied(from, out.data(), [&](u8* at, const batch_cpp::MovedAttributes& moved) {
      batch_cpp::move_vertex(at, moved, world);
    });
  }
}

// The unnamed parameters do not affect the key, so calls that differ only in them share a batch.
void BatchContainer::push_triangles(DynamicSurfaceCache& cache, std::span<const VertexAttributeDescriptor> layout,
                                    const MaterialResource& material, RenderPath, u64, Handle<Node>,
                                    const std::function<void(VertexBuffer&, TriangleBuffer&)>& fill) {
  const u64 key = batch_cpp::key_of(batch_cpp::descriptor_hash(layout), material);
  auto it = batches.find(key);
  if (it == batches.end()) it = batches.emplace(key, Batch{cache.get_or_create(key, layout), material}).first;
  // The surface stays locked while `fill` runs, so `fill` must not lock the same resource again.
  auto guard = it->second.data.untyped.lock();
  if (SurfaceData* data = batch_cpp::loaded_surface_mut(guard->state)) fill(data->vertex_buffer, data->geometry_buffer);
}

void BatchContainer::push(const SurfaceResource& data, const MaterialResource& material, RenderPath, u64,
                          SurfaceInstanceData instance) {
  auto source_guard = data.untyped.lock();
  const SurfaceData* source = batch_cpp::loaded_surface(source_guard->state);
  // Leaving before the lookup means a source that is not loaded creates no batch.
  if (source == nullptr) return;
  const VertexBuffer& layout = source->vertex_buffer;
  const u64 key = batch_cpp::key_of(VertexBuffer::compute_layout_hash(layout.dense_layout), material);
  auto it = batches.find(key);
  if (it == batches.end()) {
    // The new batch takes over the source's layout and stride, which append_moved compares before
    // it copies.
    VertexBuffer empty;
    empty.dense_layout = layout.dense_layout;
    empty.sparse_layout = layout.sparse_layout;
    empty.vertex_size = layout.vertex_size;
    empty.layout_hash = layout.layout_hash;
    // This counts bytes, the reserve below counts triangles: 4096 bytes hold 128 vertices of 32
    // bytes.
    empty.data.reserve(4096);
    TriangleBuffer triangles;
    triangles.triangles.reserve(4096);
    it = batches
             .emplace(key, Batch{SurfaceResource::new_embedded(SurfaceData(std::move(empty), std::move(triangles))),
                                 material})
             .first;
  }
  // The source's lock is still held here, as its buffers are read during the append; the batch's
  // surface must therefore be a different resource.
  auto batch_guard = it->second.data.untyped.lock();
  if (SurfaceData* batch = batch_cpp::loaded_surface_mut(batch_guard->state)) {
    (void)append_transformed(*source, instance.world_transform, batch->vertex_buffer, batch->geometry_buffer);
  }
}

}  // namespace torvu
