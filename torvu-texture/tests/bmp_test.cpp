#include "torvu-texture/bmp.hpp"

#include <gtest/gtest.h>

namespace torvu::bmp_test {
namespace {

TEST(Bmp, WritesAVersionFourHeaderWithMasksAndBottomUpRows) {
  std::vector<u8> out{0xAA};  // appended after what is there
  ASSERT_TRUE(encode_bmp_rgba8(1, 2, std::vector<u8>{1, 2, 3, 4, 5, 6, 7, 8}, out));
  ASSERT_EQ(out.size(), 1 + kBmpHeaderSize + 8);
  EXPECT_EQ(out[1], 'B');
  EXPECT_EQ(out[2], 'M');
  EXPECT_EQ(out[1 + 2], kBmpHeaderSize + 8);  // file size, little-endian
  EXPECT_EQ(out[1 + 10], kBmpHeaderSize);     // pixel offset
  // The bottom row first, each pixel as B, G, R, A.
  EXPECT_EQ(std::vector<u8>(out.end() - 8, out.end()), (std::vector<u8>{7, 6, 5, 8, 3, 2, 1, 4}));

  struct Case {
    u32 width, height;
    usize bytes;
  };
  for (const Case& c : {Case{0, 1, 0}, Case{1, 0, 0}, Case{2, 2, 15}, Case{0x10000, 0x10000, 16}}) {
    std::vector<u8> failed{1};
    EXPECT_FALSE(encode_bmp_rgba8(c.width, c.height, std::vector<u8>(c.bytes), failed)) << c.width;
    EXPECT_EQ(failed, std::vector<u8>{1});
  }
}

}  // namespace
}  // namespace torvu::bmp_test
