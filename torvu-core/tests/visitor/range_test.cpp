/*
 * Checks that a Range is saved as a region with a Start and an End field in the element's own
 * form, and that a read fills the two ends in that order, so a failure part way leaves the range
 * half updated.
 */
#include "torvu-core/visitor/range.hpp"

#include <gtest/gtest.h>

#include "visitor/visitor_test_support.hpp"

namespace torvu {
namespace visitor_range_test {

using visitor_support::error_text;
using visitor_support::read_text;

TEST(RangeTest, StartAndEndInTheirElementsForm) {
  Visitor writer;
  Range<usize> sizes{1, 5};
  Range<isize> offsets{-3, 3};
  Range<f32> span{2.0f, 0.5f};  // no order is imposed
  ASSERT_TRUE(torvu::visit("Sizes", sizes, writer));
  ASSERT_TRUE(torvu::visit("Offsets", offsets, writer));
  ASSERT_TRUE(torvu::visit("Span", span, writer));
  // usize and isize ends are stored with the u64 and i64 tags.
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tSizes[Start<u64:1>End<u64:5>]{}\n\tOffsets[Start<i64:-3>End<i64:3>]{}\n"
            "\tSpan[Start<f32:2>End<f32:0.5>]{}\n}\n");

  Visitor reader = read_text(writer.save_ascii_to_string());
  Range<f32> read;
  ASSERT_TRUE(torvu::visit("Span", read, reader));
  EXPECT_EQ(read, span);
}

TEST(RangeTest, AFailedEndKeepsTheStartAlreadyRead) {
  Visitor reader = read_text("QXTN:0;\n__ROOT__[]{R[Start<u32:4>]{}}");
  Range<u32> range{1, 2};
  EXPECT_EQ(error_text(torvu::visit("R", range, reader)), "field does not exist: __ROOT__ > R > End");
  // Start goes into the range as soon as it is read: {1, 2} is {4, 2} by the time the lookup of
  // End fails.
  EXPECT_EQ(range, (Range<u32>{4, 2}));
}

}  // namespace visitor_range_test
}  // namespace torvu
