/*
 * Keeps tile handles in chunks of 16 by 16 grid cells and moves them to and from a visitor. A grid
 * position is floored to its chunk's key and the remainder picks the slot, so reads and writes of
 * a tile share one rounding rule. On a visit, the map handles the count and the keys, and each
 * chunk packs its own slots into one byte blob.
 */
#include "torvu-impl/scene/tilemap/data.hpp"

#include <fmt/format.h>

#include "torvu-core/log.hpp"
#include "torvu-core/visitor/visit_blob.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-resource/object_tree_loader.hpp"

namespace torvu::tilemap {

namespace data_cpp {

// Low byte first, whatever the machine's byte order: -2 has the bits 0xFFFE and is stored as FE
// FF.
void put_i16(std::vector<u8>& out, i16 value) {
  const auto bits = static_cast<u16>(value);
  out.push_back(static_cast<u8>(bits & 0xFF));
  out.push_back(static_cast<u8>(bits >> 8));
}

// Goes through u16 so that the sign comes back: FE FF gives 0xFFFE, then -2.
i16 get_i16(const u8* p) { return static_cast<i16>(static_cast<u16>(p[0] | (p[1] << 8))); }

// Rounds down, where plain division would round toward zero: -1 gives -1, -16 gives -1 and -17
// gives -2. The i64 step is there because the smallest i32 has no positive counterpart.
i32 floor_div16(i32 v) { return v >= 0 ? v / 16 : -((-(static_cast<i64>(v)) + 15) / 16); }

}  // namespace data_cpp

bool Chunk::is_empty() const {
  return std::all_of(slots.begin(), slots.end(), [](const TileDefinitionHandle& h) { return h.is_empty(); });
}

VisitResult Chunk::visit_value(Visitor& visitor) {
  std::vector<u8> bytes;
  if (!visitor.is_reading()) {
    bytes.reserve(slots.size() * 8);
    for (const TileDefinitionHandle& h : slots) {
      data_cpp::put_i16(bytes, h.page.x);
      data_cpp::put_i16(bytes, h.page.y);
      data_cpp::put_i16(bytes, h.tile.x);
      data_cpp::put_i16(bytes, h.tile.y);
    }
  }
  // The raw bytes: a trailing partial record is ignored, not refused.
  BinaryBlob<u8> blob(bytes);
  TORVU_VISIT_TRY(blob.visit("Value", visitor));
  if (!visitor.is_reading()) return {};
  // Eight bytes make one handle. The slots are filled after this test, so a wrong count leaves
  // them as they were.
  if (bytes.size() / 8 != slots.size())
    return std::unexpected(VisitError::user("Wrong number of handles in a chunk"));
  for (usize i = 0; i < slots.size(); ++i) {
    const u8* p = bytes.data() + i * 8;
    slots[i] = {data_cpp::get_i16(p), data_cpp::get_i16(p + 2), data_cpp::get_i16(p + 4),
                data_cpp::get_i16(p + 6)};
  }
  return {};
}

// Position -1 has the key -16, which makes its place in the chunk -1 - (-16) = 15. Local
// coordinates therefore run from 0 to 15 on both sides of zero.
glm::ivec2 TileMapData::chunk_key(glm::ivec2 position) {
  return {static_cast<i32>(static_cast<i64>(data_cpp::floor_div16(position.x)) * 16),
          static_cast<i32>(static_cast<i64>(data_cpp::floor_div16(position.y)) * 16)};
}

TileDefinitionHandle TileMapData::get(glm::ivec2 position) const {
  const glm::ivec2 key = chunk_key(position);
  const auto it = content.find(key);
  if (it == content.end()) return TileDefinitionHandle::empty();
  return it->second.at(position.x - key.x, position.y - key.y);
}

void TileMapData::set(glm::ivec2 position, TileDefinitionHandle handle) {
  const glm::ivec2 key = chunk_key(position);
  auto it = content.find(key);
  if (it == content.end()) {
    // Clearing a tile where no chunk exists must not create one.
    if (handle.is_empty()) return;
    it = content.emplace(key, Chunk()).first;
  }
  it->second.at(position.x - key.x, position.y - key.y) = handle;
}

VisitResult TileMapData::visit(std::string_view name, Visitor& visitor) {
  // Writing changes the map itself: chunks whose tiles were all cleared are removed first, so they
  // reach neither the count nor the output.
  if (!visitor.is_reading())
    std::erase_if(content, [](const auto& entry) { return entry.second.is_empty(); });
  auto region = visitor.enter_region(name);
  if (!region) return std::unexpected(std::move(region).error());
  TORVU_VISIT_TRY(visitor_detail::check_count(content.size(), name, visitor));
  u32 count = static_cast<u32>(content.size());
  TORVU_VISIT_TRY(torvu::visit("Count", count, visitor));
  if (visitor.is_reading()) {
    // Cleared once the count has been read. An error further down leaves the chunks read up to
    // then.
    content.clear();
    unaligned_keys = false;
    for (u32 i = 0; i < count; ++i) {
      auto item = visitor.enter_region(visitor_detail::item_name(i));
      if (!item) return std::unexpected(std::move(item).error());
      glm::ivec2 key{0, 0};
      TORVU_VISIT_TRY(torvu::visit("Key", key, visitor));
      Chunk chunk;
      // Read before the key is judged, so a malformed chunk fails the load even if its key would
      // have it dropped.
      TORVU_VISIT_TRY(chunk.visit_value(visitor));
      if (key.x > kMaxChunkKey || key.y > kMaxChunkKey) {
        // Its tiles would stand past the largest grid position.
        Log::warn(fmt::format("Tile map chunk at ({}, {}) lies past the largest grid position and is dropped",
                              key.x, key.y));
        continue;
      }
      // Lookups by position compute multiples of 16, so a chunk at a key such as 5 is kept but get
      // and set do not find it; the flag records that such keys exist.
      if (key.x % kChunkSize != 0 || key.y % kChunkSize != 0) unaligned_keys = true;
      // With a repeated key the later chunk wins.
      content.insert_or_assign(key, std::move(chunk));
    }
    return {};
  }
  usize i = 0;
  // Sorted, so that equal maps are written in the same order however the container holds them.
  for (glm::ivec2 key : sorted_keys(content)) {
    auto item = visitor.enter_region(visitor_detail::item_name(i++));
    if (!item) return std::unexpected(std::move(item).error());
    TORVU_VISIT_TRY(torvu::visit("Key", key, visitor));
    TORVU_VISIT_TRY(content.at(key).visit_value(visitor));
  }
  return {};
}

std::expected<void, io::FileError> TileMapData::save(const std::filesystem::path& path) {
  return save_object_tree(*this, "TileMapData", path);
}

}  // namespace torvu::tilemap
