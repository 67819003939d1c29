/*
 * Checks the two wrappers that save a vector of plain elements as raw bytes. BinaryBlob stores the
 * bytes alone, so a reader can only check that their count divides by the element size. PodVecView
 * stores a type number and an element size as well, and both are compared with the vector being
 * read into. Each wrapper refers to a vector the test owns, so results are looked for there, and a
 * refused read must leave that vector as it was.
 */
#include "torvu-core/visitor/visit_blob.hpp"

#include <gtest/gtest.h>

#include "torvu-core/visitor/visitor_node.hpp"
#include "visitor/visitor_test_support.hpp"

namespace torvu {
namespace visit_blob_test {

using visitor_support::error_text;
using visitor_support::read_text;
using visitor_support::reread;

// Four i16 members fill 8 bytes with no padding between them.
struct TileHandle {
  i16 page_x, page_y, tile_x, tile_y;
  friend bool operator==(const TileHandle&, const TileHandle&) = default;
};

TEST(BinaryBlobTest, ElementsAreSavedAsTheirBytes) {
  std::vector<TileHandle> tiles = {{1, -1, 2, 3}};
  Visitor writer;
  BinaryBlob blob(tiles);
  ASSERT_TRUE(torvu::visit("Value", blob, writer));
  const Field& field = writer.current_node().fields[0];
  // Each i16 is stored low byte first: 1 gives 1, 0 and -1 gives 0xFF, 0xFF.
  EXPECT_EQ(*field.kind.get_if<std::vector<u8>>(), (std::vector<u8>{1, 0, 0xFF, 0xFF, 2, 0, 3, 0}));

  Visitor reader = reread(writer);
  // The 8 stored bytes make one element, so these two must be replaced by one.
  std::vector<TileHandle> read = {{9, 9, 9, 9}, {9, 9, 9, 9}};
  BinaryBlob read_blob(read);
  ASSERT_TRUE(torvu::visit("Value", read_blob, reader));
  EXPECT_EQ(read, tiles);
}

TEST(BinaryBlobTest, EmptyAndPartialBlobs) {
  Visitor reader = read_text("QXTN:0;\n__ROOT__[Empty<data:>Odd<data:AQID>]{}");
  std::vector<TileHandle> tiles = {{1, 1, 1, 1}};
  BinaryBlob blob(tiles);
  ASSERT_TRUE(torvu::visit("Empty", blob, reader));
  EXPECT_TRUE(tiles.empty());
  // The blob still refers to this vector, so it can be refilled between reads.
  tiles = {{1, 1, 1, 1}};
  // 3 bytes do not divide by 8, so nothing is converted and the one old element stays.
  EXPECT_EQ(error_text(torvu::visit("Odd", blob, reader)),
            "user defined error: binary blob Odd holds 3 bytes, not a whole number of 8-byte elements");
  EXPECT_EQ(tiles.size(), 1u);
}

TEST(PodVecViewTest, TypedArraysRecordTheirElementType) {
  std::vector<u8> pixels = {1, 2, 3};
  Visitor writer;
  PodVecView view(pixels);
  ASSERT_TRUE(torvu::visit("Data", view, writer));
  // u8 has type number 0 and element size 1.
  EXPECT_EQ(*writer.current_node().fields[0].kind.get_if<PodArray>(), (PodArray{0, 1, {1, 2, 3}}));

  std::vector<u16> wide = {0x0102};
  PodVecView wide_view(wide);
  ASSERT_TRUE(torvu::visit("Wide", wide_view, writer));
  Visitor reader = reread(writer);
  std::vector<u8> read;
  PodVecView read_view(read);
  ASSERT_TRUE(torvu::visit("Data", read_view, reader));
  EXPECT_EQ(read, pixels);
  std::vector<u16> read_wide;
  PodVecView read_wide_view(read_wide);
  ASSERT_TRUE(torvu::visit("Wide", read_wide_view, reader));
  EXPECT_EQ(read_wide, wide);
}

TEST(PodVecViewTest, ArraysThatDoNotFitTheElementTypeAreRefused) {
  // The parts of a podarray are its type number, its element size and its data.
  Visitor reader = read_text(
      "QXTN:0;\n__ROOT__[I16<podarray:3; 2; AQI=>Bad<podarray:12; 1; AQI=>Size<podarray:2; 3; AQID>"
      "Part<podarray:2; 2; AQID>Empty<podarray:0; 1; >]{}");
  std::vector<u8> bytes = {5};
  PodVecView view(bytes);
  const auto i16_error = torvu::visit("I16", view, reader);
  ASSERT_FALSE(i16_error);
  EXPECT_EQ(i16_error.error().kind(), VisitError::Kind::TypeMismatch);
  EXPECT_EQ(i16_error.error().to_string(), "type mismatch. expected: u8, actual: i16");
  // Type number 12 stands for no element type, which the message reports as Invalid Type.
  EXPECT_EQ(error_text(torvu::visit("Bad", view, reader)), "type mismatch. expected: u8, actual: Invalid Type");
  EXPECT_EQ(bytes, (std::vector<u8>{5}));

  std::vector<u16> wide = {7};
  PodVecView wide_view(wide);
  // Type number 2 is u16, so the type check passes here and the stored size, 3 against 2, is what
  // fails.
  EXPECT_EQ(error_text(torvu::visit("Size", wide_view, reader)),
            "user defined error: pod array Size has 3-byte elements, u16 needs 2");
  EXPECT_EQ(error_text(torvu::visit("Part", wide_view, reader)),
            "user defined error: pod array Part holds 3 bytes, not a whole number of u16");
  EXPECT_EQ(wide, (std::vector<u16>{7}));
  // Zero bytes are a whole number of elements: the read succeeds and removes the old 5.
  ASSERT_TRUE(torvu::visit("Empty", view, reader));
  EXPECT_TRUE(bytes.empty());
}

}  // namespace visit_blob_test
}  // namespace torvu
