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
  // Set when a file held a chunk key that is not a multiple of 16: such a map is walked chunk by
  // chunk, since looking chunks up by key would miss it. Code that writes `content` directly
  // keeps keys aligned or sets this.
  bool unaligned_keys = false;

  // Visits the non-empty slots of the chunks that meet `bounds` (all chunks without bounds);
  // chunks in the map's order, slots x first, then y.
  class Iter {
   public:
    Iter(const Content& content, std::optional<TileRect> bounds, bool bounded, bool keys_aligned = false)
        : content_(&content), it_(content.begin()), end_(content.end()), bounds_(bounds) {
      if (bounded && !bounds_) it_ = end_;
      if (bounds_ && keys_aligned) {
        // A small rectangle over a large map looks its chunks up by key instead of walking all.
        const i64 first_x = floor16(bounds_->position.x), first_y = floor16(bounds_->position.y);
        const i64 columns = (bounds_->position.x + bounds_->w - 1 - first_x) / kChunkSize + 1;
        const i64 rows = (bounds_->position.y + bounds_->h - 1 - first_y) / kChunkSize + 1;
        if (bounds_->w > 0 && bounds_->h > 0 && columns * rows < static_cast<i64>(content.size())) {
          by_key_ = true;
          key_ = {first_x, first_y};
          first_x_ = first_x;
          last_ = {first_x + (columns - 1) * kChunkSize, first_y + (rows - 1) * kChunkSize};
          chunk_ = nullptr;
          find_keyed_chunk(false);
          return;
        }
      }
      skip_chunks();
      if (it_ != end_) set_chunk(it_->first, it_->second);
    }
    std::optional<TileMapDataEntry> next() {
      while (chunk_ != nullptr) {
        while (slot_ < 256) {
          const usize s = slot_++;
          const TileDefinitionHandle& h = chunk_->slots[s];
          if (h.is_empty()) continue;
          return TileMapDataEntry{
              {key_position_.x + static_cast<i32>(s % 16), key_position_.y + static_cast<i32>(s / 16)}, h};
        }
        advance();
      }
      return std::nullopt;
    }
    // The next chunk whose tiles `next` would give, with its key; a walk takes chunks or tiles,
    // not both.
    const Chunk* next_chunk(glm::ivec2& key) {
      const Chunk* chunk = chunk_;
      if (chunk == nullptr) return nullptr;
      key = key_position_;
      advance();
      return chunk;
    }

   private:
    static i64 floor16(i64 v) {
      return v >= 0 ? v / kChunkSize * kChunkSize : -((-v + 15) / kChunkSize) * kChunkSize;
    }
    void set_chunk(glm::ivec2 key, const Chunk& chunk) {
      key_position_ = key;
      chunk_ = &chunk;
      slot_ = 0;
    }
    void advance() {
      chunk_ = nullptr;
      if (by_key_) return find_keyed_chunk(true);
      ++it_;
      skip_chunks();
      if (it_ != end_) set_chunk(it_->first, it_->second);
    }
    // The next stored chunk at a key of the rectangle, rows of keys in turn.
    void find_keyed_chunk(bool step_first) {
      bool step = step_first;
      while (true) {
        if (step) {
          key_.x += kChunkSize;
          if (key_.x > last_.x) {
            key_.x = first_x_;
            key_.y += kChunkSize;
          }
        }
        step = true;
        if (key_.y > last_.y) return;
        if (key_.x > std::numeric_limits<i32>::max() || key_.y > std::numeric_limits<i32>::max()) continue;
        const glm::ivec2 key(static_cast<i32>(key_.x), static_cast<i32>(key_.y));
        const auto found = content_->find(key);
        if (found != content_->end()) return set_chunk(key, found->second);
      }
    }
    void skip_chunks() {
      if (!bounds_) return;
      while (it_ != end_ && !bounds_->meets_chunk(it_->first)) ++it_;
    }
    const Content* content_;
    Content::const_iterator it_;
    Content::const_iterator end_;
    std::optional<TileRect> bounds_;
    bool by_key_ = false;
    glm::i64vec2 key_{0, 0};
    glm::i64vec2 last_{0, 0};
    i64 first_x_ = 0;
    glm::ivec2 key_position_{0, 0};
    const Chunk* chunk_ = nullptr;
    usize slot_ = 0;
  };

  Iter iter() const { return Iter(content, std::nullopt, false); }
  // Nothing without a rectangle; tiles of a chunk that meets it are given also where they lie
  // outside it.
  Iter bounded_iter(std::optional<TileRect> bounds) const {
    return Iter(content, bounds, true, !unaligned_keys);
  }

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

namespace torvu {

// Built once, in the library (scene/node_tables.cpp).
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::TileMapData)
TORVU_REFLECT_TABLE_ELSEWHERE(tilemap::Chunk)

}  // namespace torvu
