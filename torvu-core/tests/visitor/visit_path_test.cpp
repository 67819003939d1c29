/*
 * Checks that a path is saved as a region with Length and Data, its backslashes turned into
 * forward slashes, and that bytes which are not valid UTF-8 are replaced when writing but refused
 * when reading.
 */
#include "torvu-core/visitor/visit_path.hpp"

#include <gtest/gtest.h>

#include "torvu-core/visitor/visitor_node.hpp"
#include "visitor/visitor_test_support.hpp"

namespace torvu {
namespace visit_path_test {

using visitor_support::error_text;
using visitor_support::read_text;
using visitor_support::reread;

TEST(VisitPathTest, SavedWithForwardSlashesAsLengthAndData) {
  Visitor writer;
  std::filesystem::path path = "a\\b\\c.txt";
  ASSERT_TRUE(torvu::visit("Path", path, writer));
  // Length counts bytes: a/b/c.txt has 9.
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tPath[Length<u32:9>Data<data:YS9iL2MudHh0>]{}\n}\n");
  Visitor reader = reread(writer);
  std::filesystem::path read;
  ASSERT_TRUE(torvu::visit("Path", read, reader));
  EXPECT_EQ(read, std::filesystem::path("a/b/c.txt"));
}

TEST(VisitPathTest, InvalidBytesAreReplacedOnWritingAndRefusedOnReading) {
  Visitor writer;
  std::filesystem::path path = "x\xff.png";
  ASSERT_TRUE(torvu::visit("P", path, writer));
  Visitor reader = reread(writer);
  std::filesystem::path read;
  ASSERT_TRUE(torvu::visit("P", read, reader));
  // A lone 0xFF is not valid UTF-8, so it was saved as U+FFFD, the three bytes EF BF BD.
  EXPECT_EQ(read.native(), "x\xEF\xBF\xBD.png");

  Visitor bad = read_text("QXTN:0;\n__ROOT__[]{P[Length<u32:1>Data<data:/w==>]{}}");
  // Must outlast both failing reads, so a path may be assigned only after its bytes have passed
  // the check.
  std::filesystem::path kept = "kept";
  EXPECT_EQ(error_text(torvu::visit("P", kept, bad)), "invalid name");
  EXPECT_EQ(kept, std::filesystem::path("kept"));
  EXPECT_EQ(error_text(torvu::visit("Q", kept, bad)), "region does not exist: __ROOT__ > Q");
  EXPECT_EQ(bad.current_node_handle(), bad.root_node_handle());
}

}  // namespace visit_path_test
}  // namespace torvu
