/*
 * Checks DataSource as a stream of bytes: data in memory reads and seeks like a file, while raw
 * samples refuse both. Reads and seeks share one position, so the steps of the first test build on
 * each other and cannot be reordered.
 */
#include "torvu-sound/data_source.hpp"

#include <gtest/gtest.h>

#include "torvu-test/expect_panic.hpp"

namespace torvu::sound {
namespace {

TEST(DataSourceTest, MemoryReadsAndSeeksLikeAFile) {
  DataSource source = DataSource::memory({0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  std::array<u8, 4> out{};
  EXPECT_EQ(*source.read(out), 4u);
  EXPECT_EQ(out, (std::array<u8, 4>{0, 1, 2, 3}));
  // Offsets from the end count from the length: 10 - 1 = 9 leaves one byte, so the next 4-byte
  // read returns 1.
  EXPECT_EQ(*source.seek(FileReader::SeekFrom::End, -1), 9u);
  EXPECT_EQ(*source.read(out), 1u);
  EXPECT_EQ(out[0], 9);
  EXPECT_EQ(*source.read(out), 0u) << "past the end";
  EXPECT_EQ(*source.seek(FileReader::SeekFrom::Start, 20), 20u) << "positions past the end are allowed";
  EXPECT_EQ(*source.read(out), 0u);
  EXPECT_EQ(*source.seek(FileReader::SeekFrom::Start, 0), 0u);
  EXPECT_FALSE(source.seek(FileReader::SeekFrom::Current, -1));
  EXPECT_EQ(*source.seek(FileReader::SeekFrom::Current, 0), 0u) << "a failed seek keeps the position";
  EXPECT_EQ(source.byte_len(), 10u);
  EXPECT_TRUE(source.can_seek());
}

TEST(DataSourceTest, RawSamplesAreNeverAByteStream) {
  DataSource source = DataSource::raw(44100, 1, {0.5f});
  // These two answer without a panic, so a caller can ask them before it tries to read or seek.
  EXPECT_FALSE(source.can_seek());
  EXPECT_FALSE(source.byte_len());
  std::array<u8, 1> out{};
  EXPECT_PANIC(source.read(out),
               "internal error: entered unreachable code: Raw data source does not supports Read trait!");
  EXPECT_PANIC(source.seek(FileReader::SeekFrom::Start, 0),
               "internal error: entered unreachable code: Raw data source does not supports Seek trait!");
}

}  // namespace
}  // namespace torvu::sound
