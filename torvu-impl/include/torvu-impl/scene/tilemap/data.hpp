#pragma once

// The tiles of a tile map: an unbounded, sparse grid of tile handles kept in 16 by 16 chunks.
// A chunk's key is the grid position of its slot 0; keys are multiples of 16, so chunks never
// overlap.
#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <unordered_map>

#include <glm/vec2.hpp>

#include "torvu-core/reflect/array.hpp"
#include "torvu-impl/scene/tilemap/tile_source.hpp"
#include "torvu-resource/resource.hpp"
#include "torvu-resource/resource_data.hpp"

namespace torvu::tilemap {

inline constexpr i32 kChunkSize = 16;
// The largest chunk key that leaves room for the chunk's extent.
inline constexpr i32 kMaxChunkKey = 2147483632;

// Slot x + 16 y holds the tile at in-chunk position (x, y).
struct Chunk {
  std::array<TileDefinitionHandle, 256> slots;

  Chunk() { slots.fill(TileDefinitionHandle::empty()); }

  const TileDefinitionHandle& at(i32 x, i32 y) const { return slots[static_cast<usize>(x + kChunkSize * y)]; }
  TileDefinitionHandle& at(i32 x, i32 y) { return slots[static_cast<usize>(x + kChunkSize * y)]; }
  bool is_empty() const;

  friend bool operator==(const Chunk&, const Chunk&) = default;

  // One binary blob field "Value": 256 records of four little-endian i16. Reading counts the
  // blob's length / 8 and refuses any count but 256 ("Wrong number of handles in a chunk").
  VisitResult visit_value(Visitor& visitor);
  // The same blob inside region `name`.
  VisitResult visit(std::string_view name, Visitor& visitor) {
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    return visit_value(visitor);
  }

  TORVU_REFLECT(Chunk, "torvu_impl::scene::tilemap::data::Chunk", "torvu-impl", TORVU_FIELD_NAMED("0", slots))
};

// A rectangle of grid positions; its size is kept wide so that a rectangle spanning the whole
// i32 range has an extent.
struct TileRect {
  glm::ivec2 position{0, 0};
  i64 w = 0;
  i64 h = 0;

  bool contains(glm::ivec2 p) const {
    return p.x >= position.x && p.y >= position.y && static_cast<i64>(p.x) < position.x + w &&
           static_cast<i64>(p.y) < position.y + h;
  }
  // Whether the 16 by 16 square of the chunk at `key` meets the rectangle.
  bool meets_chunk(glm::ivec2 key) const {
    return key.x<position.x + w&& static_cast<i64>(key.x) + kChunkSize> position.x &&
           key.y<position.y + h&& static_cast<i64>(key.y) + kChunkSize> position.y;
  }
  // The smallest rectangle holding every point.
  template <class Points>
  static TileRect bounding(const Points& points) {
    i32 min_x = std::numeric_limits<i32>::max(), min_y = min_x;
    i32 max_x = std::numeric_limits<i32>::min(), max_y = max_x;
    for (const glm::ivec2 p : points) {
      min_x = std::min(min_x, p.x);
      min_y = std::min(min_y, p.y);
      max_x = std::max(max_x, p.x);
      max_y = std::max(max_y, p.y);
    }
    return {{min_x, min_y}, static_cast<i64>(max_x) - min_x + 1, static_cast<i64>(max_y) - min_y + 1};
  }
  friend bool operator==(const TileRect&, const TileRect&) = default;
};

struct TileMapDataEntry {
  glm::ivec2 position;
  TileDefinitionHandle handle;
};

class TileMapData final : public ResourceDataOf<TileMapData> {
 public:
  static constexpr Uuid kTypeUuid = uuid_literal("a8e4b6b4-c1bd-4ed9-a753-0d5a3dfe1729");
  using Content = std::unordered_map<glm::ivec2, Chunk, GridHash>;

  Content content;

  // Visits the non-empty slots of the chunks that meet `bounds` (all chunks without bounds);
  // chunks in the map's order, slots x first, then y.
  class Iter {
   public:
    Iter(const Content& content, std::optional<TileRect> bounds, bool bounded)
        : it_(content.begin()), end_(content.end()), bounds_(bounds), bounded_(bounded) {
      if (bounded_ && !bounds_) it_ = end_;
      skip_chunks();
    }
    std::optional<TileMapDataEntry> next() {
      while (it_ != end_) {
        while (slot_ < 256) {
          const usize s = slot_++;
          const TileDefinitionHandle& h = it_->second.slots[s];
          if (h.is_empty()) continue;
          const glm::ivec2 local(static_cast<i32>(s % 16), static_cast<i32>(s / 16));
          return TileMapDataEntry{it_->first + local, h};
        }
        ++it_;
        slot_ = 0;
        skip_chunks();
      }
      return std::nullopt;
    }

   private:
    void skip_chunks() {
      if (!bounds_) return;
      while (it_ != end_ && !bounds_->meets_chunk(it_->first)) ++it_;
    }
    Content::const_iterator it_;
    Content::const_iterator end_;
    std::optional<TileRect> bounds_;
    bool bounded_;
    usize slot_ = 0;
  };

  Iter iter() const { return Iter(content, std::nullopt, false); }
  // Nothing without a rectangle; tiles of a chunk that meets it are given also where they lie
  // outside it.
  Iter bounded_iter(std::optional<TileRect> bounds) const { return Iter(content, bounds, true); }

  // The key of the chunk holding a grid position.
  static glm::ivec2 chunk_key(glm::ivec2 position);
  // The tile at a grid position; the empty handle where there is none.
  TileDefinitionHandle get(glm::ivec2 position) const;
  // Sets the tile at a grid position; the empty handle erases it (its chunk stays until saved).
  void set(glm::ivec2 position, TileDefinitionHandle handle);

  // Writing first drops the chunks without tiles. Reading drops, with a warning, chunks whose
  // key leaves no room for their extent.
  VisitResult visit(std::string_view name, Visitor& visitor) override;
  std::expected<void, io::FileError> save(const std::filesystem::path& path) override;
  bool can_be_saved() const override { return true; }

  TORVU_REFLECT(TileMapData, "torvu_impl::scene::tilemap::data::TileMapData", "torvu-impl",
                reflect_doc(" Asset containing the tile handles of a tile map."), TORVU_FIELD(content))
};

using TileMapDataResource = Resource<TileMapData>;

}  // namespace torvu::tilemap
