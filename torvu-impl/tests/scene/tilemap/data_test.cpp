/*
 * Exercises tile map storage, which keeps tiles in chunks of 16 by 16 under the grid position of
 * their lowest corner. Tiles are set, saved through a visitor, read back and walked, either over
 * the whole map or within a rectangle. Some trees are written by hand, because a map filled
 * through `set` cannot produce bad keys or blobs of the wrong length. Emptied chunks stay in
 * memory until a save removes them, and iteration has to step over them until then.
 */
#include "torvu-impl/scene/tilemap/data.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "scene/scene_test_support.hpp"
#include "torvu-core/visitor/visit_blob.hpp"
#include "torvu-test/scratch_folder.hpp"
#include "torvu-test/visit_support.hpp"

namespace torvu::tilemap::data_test {
namespace {

using test_util::reread;

const TileDefinitionHandle kA{0, 0, 1, -1};
// Negative page and tile coordinates make sure that signs survive packing.
const TileDefinitionHandle kB{-1, -1, 0, 0};

std::vector<TileMapDataEntry> drain(TileMapData::Iter it) {
  std::vector<TileMapDataEntry> out;
  while (auto e = it.next()) out.push_back(*e);
  return out;
}

// A set drops the order of the walk, so tests that use it do not depend on the order in which
// chunks are visited.
std::set<std::pair<i32, i32>> positions(TileMapData::Iter it) {
  std::set<std::pair<i32, i32>> out;
  for (const TileMapDataEntry& e : drain(std::move(it))) out.insert({e.position.x, e.position.y});
  return out;
}

// A tree "TileMapData" with one chunk whose blob holds `bytes`, at `key`.
Visitor chunk_tree(glm::ivec2 key, std::vector<u8> bytes) {
  // Key and bytes go in unchecked, which lets a caller store an unaligned key or a blob of the
  // wrong length. The inner scope closes both regions before the tree is reread.
  Visitor writer;
  {
    auto root = writer.enter_region("TileMapData");
    u32 count = 1;
    EXPECT_TRUE(torvu::visit("Count", count, writer));
    auto item = writer.enter_region("Item0");
    EXPECT_TRUE(torvu::visit("Key", key, writer));
    BinaryBlob<u8> blob(bytes);
    EXPECT_TRUE(blob.visit("Value", writer));
  }
  return reread(writer);
}

TEST(TileMapData, SavesWithoutEmptyChunksAndReadsBack) {
  TileMapData data;
  // The three positions fall into three chunks: (0, 0), (-32, 16) and (96, 96).
  data.set({3, 4}, kA);
  data.set({-20, 17}, kB);
  data.set({100, 100}, kA);
  data.set({100, 100}, TileDefinitionHandle::empty());  // leaves an empty chunk behind
  ASSERT_EQ(data.content.size(), 3u);
  Visitor writer;
  ASSERT_TRUE(data.visit("TileMapData", writer));
  EXPECT_EQ(data.content.size(), 2u) << "saving prunes empty chunks in memory too";
  Visitor reader = reread(writer);
  TileMapData back;
  // A tile set beforehand shows that reading replaces the content and does not merge into it.
  back.set({9, 9}, kB);  // replaced by what is read
  ASSERT_TRUE(back.visit("TileMapData", reader));
  EXPECT_EQ(back.content, data.content);
  EXPECT_EQ(back.get({3, 4}), kA);
  EXPECT_EQ(back.get({-20, 17}), kB);
  EXPECT_TRUE(back.get({9, 9}).is_empty());
  // Keys round down, also below zero: -20 goes to -32, where rounding towards zero would give -16.
  EXPECT_EQ(TileMapData::chunk_key({-20, 17}), glm::ivec2(-32, 16));

  // Nothing but an empty chunk saves as Count 0.
  TileMapData hollow;
  // Puts an empty chunk in directly, without a tile ever having been set.
  hollow.content[{0, 0}] = Chunk();
  Visitor empty_writer;
  ASSERT_TRUE(hollow.visit("TileMapData", empty_writer));
  EXPECT_TRUE(hollow.content.empty());
  const VisitorNode* region = test_util::find_node(empty_writer, {"TileMapData"});
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(test_util::field_layout(*region), "Count:U32");
  EXPECT_TRUE(region->children.empty());
}

TEST(TileMapData, ChunkBlobsCountWholeRecords) {
  Chunk chunk;
  chunk.at(1, 0) = kA;
  std::vector<u8> bytes;
  {
    Visitor writer;
    auto item = writer.enter_region("C");
    ASSERT_TRUE(chunk.visit_value(writer));
    // The chunk is stored as one byte field and not as a node with children, so its raw layout can
    // be checked here.
    const Field* field = writer.current_node().find_field("Value");
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->kind.get_if<std::vector<u8>>(), nullptr);
    bytes = *field->kind.get_if<std::vector<u8>>();
  }
  // 16 * 16 slots of 8 bytes each make 2048.
  ASSERT_EQ(bytes.size(), 2048u);
  // Slot 1 holds page (0, 0), tile (1, -1), little-endian.
  EXPECT_EQ(std::vector<u8>(bytes.begin() + 8, bytes.begin() + 16),
            (std::vector<u8>{0, 0, 0, 0, 1, 0, 0xFF, 0xFF}));
  // Slot 0 is empty, and its first number is the least 16-bit value, -32768, stored low byte
  // first.
  EXPECT_EQ(std::vector<u8>(bytes.begin(), bytes.begin() + 2), (std::vector<u8>{0x00, 0x80}));

  struct Case {
    usize length;
    bool loads;
  };
  // Whole records are counted by division: 2049 / 8 is 256 with a byte left over, which is
  // ignored, while 2047 / 8 is 255 and one record short.
  for (const Case c : {Case{2048, true}, Case{2049, true}, Case{2047, false}, Case{0, false}}) {
    std::vector<u8> stored = bytes;
    stored.resize(c.length, 0x7F);
    Visitor reader = chunk_tree({16, 0}, stored);
    TileMapData data;
    const VisitResult read = data.visit("TileMapData", reader);
    EXPECT_EQ(read.has_value(), c.loads) << c.length;
    if (c.loads) {
      // The chunk sits at (16, 0), so slot 1 is grid position (17, 0).
      EXPECT_EQ(data.get({17, 0}), kA) << c.length;
    } else {
      EXPECT_EQ(read.error().to_string(), "user defined error: Wrong number of handles in a chunk");
    }
  }
}

TEST(TileMapData, IterationGoesAlongRowsAndSkipsEmptyChunks) {
  TileMapData data;
  // x runs faster than y, so the end of row 0 must come before the start of row 1.
  data.set({15, 0}, kA);
  data.set({0, 1}, kB);
  const std::vector<TileMapDataEntry> order = drain(data.iter());
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].position, glm::ivec2(15, 0));
  EXPECT_EQ(order[1].position, glm::ivec2(0, 1));

  // Empty chunks between full ones do not end the walk.
  TileMapData many;
  for (i32 k = 0; k < 8; ++k) many.set({k * 16, 0}, kA);
  // Clearing every second chunk leaves gaps, the first chunk included. An iterator that stopped at
  // an empty chunk would return nothing here.
  for (i32 k = 0; k < 8; k += 2) many.set({k * 16, 0}, TileDefinitionHandle::empty());
  many.set({48, 5}, kB);
  EXPECT_EQ(positions(many.iter()),
            (std::set<std::pair<i32, i32>>{{16, 0}, {48, 0}, {48, 5}, {80, 0}, {112, 0}}));
}

// The rectangle selects chunks, not tiles: asking for the single cell (16, 0) also returns (20,
// 7), which shares its chunk. Callers that need exact bounds have to filter the result. No
// rectangle means no tiles.
TEST(TileMapData, BoundedIterationTakesTheChunksThatMeetTheRectangle) {
  TileMapData data;
  data.set({0, 0}, kA);
  data.set({16, 0}, kB);
  data.set({20, 7}, kB);
  struct Case {
    std::optional<TileRect> rect;
    std::set<std::pair<i32, i32>> expected;
  };
  const Case cases[] = {
      {TileRect{{16, 0}, 1, 1}, {{16, 0}, {20, 7}}},
      {TileRect{{15, 0}, 2, 1}, {{0, 0}, {16, 0}, {20, 7}}},
      {TileRect{{-5, -5}, 3, 3}, {}},
      {std::nullopt, {}},
      // A rectangle over the whole grid, whose extent does not fit into i32.
      {TileRect{
           {std::numeric_limits<i32>::min(), std::numeric_limits<i32>::min()}, i64{1} << 32, i64{1} << 32},
       {{0, 0}, {16, 0}, {20, 7}}},
  };
  for (const Case& c : cases) EXPECT_EQ(positions(data.bounded_iter(c.rect)), c.expected);

  // A large map is looked up by key; a file's unaligned key is still found.
  TileMapData large;
  // With 64 chunks in the map, the rectangle covers x from 17 to 36 and so touches the chunks at
  // 16 and 32.
  for (i32 k = 0; k < 64; ++k) large.set({k * 16, 0}, kA);
  EXPECT_EQ(positions(large.bounded_iter(TileRect{{17, 0}, 20, 1})),
            (std::set<std::pair<i32, i32>>{{16, 0}, {32, 0}}));
  // A handle of zeros is a real tile, since empty has its own value, so this blob fills all 256
  // slots.
  Visitor odd = chunk_tree({5, 0}, std::vector<u8>(2048, 0));
  TileMapData unaligned = large;
  ASSERT_TRUE(unaligned.visit("TileMapData", odd));
  // Reading replaced the 64 chunks, so empty ones are added to make the map large again.
  for (i32 k = 0; k < 64; ++k) unaligned.content.emplace(glm::ivec2(1000 + k * 16, 0), Chunk());
  EXPECT_TRUE(unaligned.unaligned_keys);
  // The chunk at 5 covers x from 5 to 20 and meets the rectangle at 6. Rounding 6 down gives key
  // 0, which is not in the map, so lookup by aligned key alone would miss it.
  EXPECT_EQ(positions(unaligned.bounded_iter(TileRect{{6, 0}, 1, 1})).size(), 256u)
      << "every slot of the zero blob";
}

TEST(TileMapData, ChunksPastTheLargestKeyAreDroppedWithAWarning) {
  TileMapData data;
  data.set({2147483647, 2147483647}, kA);
  // This is the last chunk that fits: 2147483632 + 15 is exactly the largest i32.
  ASSERT_EQ(data.content.begin()->first, glm::ivec2(2147483632, 2147483632));
  Visitor writer;
  ASSERT_TRUE(data.visit("TileMapData", writer));
  Visitor reader = reread(writer);
  TileMapData back;
  ASSERT_TRUE(back.visit("TileMapData", reader));
  EXPECT_EQ(drain(back.iter()).back().position, glm::ivec2(2147483647, 2147483647));

  Chunk full;
  full.slots.fill(kA);
  Visitor far_writer;
  {
    auto root = far_writer.enter_region("TileMapData");
    u32 count = 1;
    ASSERT_TRUE(torvu::visit("Count", count, far_writer));
    auto item = far_writer.enter_region("Item0");
    // Counting 15 further from this key gives 2147483655, which no i32 holds, so the tiles at the
    // far side would have no valid position. The chunk is dropped whole, the load still succeeds
    // and the warning names the key.
    glm::ivec2 key(2147483640, 0);
    ASSERT_TRUE(torvu::visit("Key", key, far_writer));
    ASSERT_TRUE(full.visit_value(far_writer));
  }
  Visitor far_reader = reread(far_writer);
  TileMapData far;
  const auto logged =
      scene_testing::logged_during([&] { ASSERT_TRUE(far.visit("TileMapData", far_reader)); });
  EXPECT_TRUE(far.content.empty());
  EXPECT_EQ(scene_testing::texts_at(logged, LogLevel::Warning),
            std::vector<std::string>{
                "Tile map chunk at (2147483640, 0) lies past the largest grid position and is dropped"});
}

TEST(TileMapData, SavesToATextFile) {
  const torvu::test::ScratchFolder folder("tile-map-data");
  const std::filesystem::path& dir = folder.path();
  TileMapData data;
  data.set({1, 2}, kA);
  ASSERT_TRUE(data.save(dir / "map.tile_data"));
  std::ifstream in(dir / "map.tile_data", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(text.size(), 4u);
  // The saved text opens with a fixed mark of four characters.
  EXPECT_EQ(text.substr(0, 4), "QXTN");
  Visitor reader = test_util::read_text(text);
  TileMapData back;
  ASSERT_TRUE(back.visit("TileMapData", reader));
  EXPECT_EQ(back.get({1, 2}), kA);
  // Saving does not create missing folders; it reports failure instead.
  EXPECT_FALSE(data.save(dir / "missing" / "deeper" / "map.tile_data"));
  EXPECT_EQ(ReflectRef::of(data).type_name(), "torvu_impl::scene::tilemap::data::TileMapData");
}

}  // namespace
}  // namespace torvu::tilemap::data_test
