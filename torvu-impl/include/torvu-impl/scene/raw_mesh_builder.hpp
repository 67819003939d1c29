#pragma once

// Collects the corners of triangles one vertex at a time and stores each distinct vertex once:
// a corner equal to one already seen (field by field, as numbers) reuses its index.
#include <bit>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "torvu-core/types.hpp"
#include "torvu-math/triangle_definition.hpp"

namespace torvu {

template <class V>
struct RawMesh {
  std::vector<V> vertices;  // in index order
  std::vector<TriangleDefinition> triangles;
};

// `V` is a plain record of 32-bit fields with an `operator==` that compares them as numbers.
template <class V>
class RawMeshBuilder {
 public:
  RawMeshBuilder(usize vertex_capacity, usize index_capacity) {
    indices_by_hash_.reserve(vertex_capacity);
    vertices_.reserve(vertex_capacity);
    indices_.reserve(index_capacity);
  }

  // Appends a corner; true when its vertex was new.
  bool insert(const V& vertex) {
    const u64 hash = hash_bytes(vertex);
    auto [first, last] = indices_by_hash_.equal_range(hash);
    for (auto at = first; at != last; ++at) {
      if (vertices_[at->second] == vertex) {
        indices_.push_back(at->second);
        return false;
      }
    }
    const u32 index = static_cast<u32>(vertices_.size());
    vertices_.push_back(vertex);
    indices_by_hash_.emplace(hash, index);
    indices_.push_back(index);
    return true;
  }

  usize vertex_count() const { return vertices_.size(); }
  // The index the last corner was given.
  u32 last_index() const { return indices_.back(); }

  // The vertices in index order and the triangles of consecutive index triples; a trailing one
  // or two indices are dropped.
  RawMesh<V> build() && {
    RawMesh<V> mesh;
    mesh.vertices = std::move(vertices_);
    mesh.triangles.reserve(indices_.size() / 3);
    for (usize i = 0; i + 3 <= indices_.size(); i += 3) {
      mesh.triangles.push_back(TriangleDefinition{{indices_[i], indices_[i + 1], indices_[i + 2]}});
    }
    return mesh;
  }

 private:
  // Over the record's bytes: each 8-byte word w folds in as h = (rotl(h, 5) ^ w) * K, a last
  // 4-byte word the same way.
  static u64 hash_bytes(const V& vertex) {
    static_assert(sizeof(V) % 4 == 0);
    const auto* bytes = reinterpret_cast<const u8*>(&vertex);
    u64 h = 0;
    usize i = 0;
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

  std::unordered_multimap<u64, u32> indices_by_hash_;
  std::vector<V> vertices_;
  std::vector<u32> indices_;
};

}  // namespace torvu
