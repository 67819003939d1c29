/*
 * Checks the saved form of lists, arrays, optionals and maps, and what a container holds after a
 * read fails. Round-trip tests save with one Visitor, compare its text and read it back through
 * another; the rest parse hand-written text with missing, extra or contradictory entries. Lists
 * and arrays store Length, maps Count and optionals IsSome, and the reader goes by that number,
 * looking up ItemN by name, not by what the region happens to hold. A list or map that fails part
 * way keeps the items read so far, while an optional keeps its old value.
 */
#include "torvu-core/visitor/visit_containers.hpp"

#include <gtest/gtest.h>

#include "torvu-core/visitor/visitor_node.hpp"
#include "visitor/visitor_test_support.hpp"

namespace torvu {
namespace visit_containers_test {

using visitor_support::error_text;
using visitor_support::read_text;
using visitor_support::reread;

// A record that opens a region of its own, so a list of it nests regions where a list of numbers
// has fields.
struct Point {
  u32 x = 0;
  u32 y = 0;
  friend bool operator==(const Point&, const Point&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) {
    // The region has to stay in scope while X and Y are visited: it keeps the visitor inside the
    // entered node, and its end takes the visitor back to the parent.
    auto region = visitor.enter_region(name);
    if (!region) return std::unexpected(std::move(region).error());
    TORVU_VISIT_TRY(torvu::visit("X", x, visitor));
    return torvu::visit("Y", y, visitor);
  }
};

TEST(VisitListTest, PlainElementsAreFieldsAndRecordsAreRegions) {
  Visitor writer;
  std::vector<u32> numbers = {7, 8, 9};
  std::vector<Point> points = {{1, 2}, {3, 4}};
  // char32_t elements are stored as u32: U'a' becomes 97.
  std::vector<char32_t> chars = {U'a', U'b'};
  ASSERT_TRUE(torvu::visit("Numbers", numbers, writer));
  ASSERT_TRUE(torvu::visit("Points", points, writer));
  ASSERT_TRUE(torvu::visit("Chars", chars, writer));
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n"
            "\tNumbers[Length<u32:3>Item0<u32:7>Item1<u32:8>Item2<u32:9>]{}\n"
            "\tPoints[Length<u32:2>]\n\t{\n\t\tItem0[X<u32:1>Y<u32:2>]{}\n\t\tItem1[X<u32:3>Y<u32:4>]{}\n\t}\n"
            "\tChars[Length<u32:2>Item0<u32:97>Item1<u32:98>]{}\n"
            "}\n");

  Visitor reader = reread(writer);
  // The targets start with other lengths: five numbers must shrink to three and one point must
  // grow to two.
  std::vector<u32> read_numbers = {1, 1, 1, 1, 1};
  std::vector<Point> read_points = {{5, 5}};
  std::vector<char32_t> read_chars;
  ASSERT_TRUE(torvu::visit("Numbers", read_numbers, reader));
  ASSERT_TRUE(torvu::visit("Points", read_points, reader));
  ASSERT_TRUE(torvu::visit("Chars", read_chars, reader));
  EXPECT_EQ(read_numbers, numbers);
  EXPECT_EQ(read_points, points);
  EXPECT_EQ(read_chars, chars);
}

TEST(VisitListTest, ItemNamesHaveNoLeadingZeros) {
  Visitor writer;
  // Eleven elements are the fewest that give a two-digit index, Item10.
  std::vector<u8> bytes(11, 1);
  ASSERT_TRUE(torvu::visit("L", bytes, writer));
  // While writing, entering a region creates it, so a name already used under the same node fails.
  // The list is reached through the root's children instead.
  auto region = writer.enter_region("L");
  ASSERT_FALSE(region);  // exists already
  const VisitorNode& list = writer.node(writer.current_node().children[0]);
  // Length is field 0, so element i is field i + 1, and 11 elements make 12 fields.
  ASSERT_EQ(list.fields.size(), 12u);
  EXPECT_EQ(list.fields[10].name, "Item9");
  EXPECT_EQ(list.fields[11].name, "Item10");
}

TEST(VisitListTest, FailedReadsKeepWhatTheyMust) {
  Visitor reader = read_text(
      "QXTN:0;\n__ROOT__[]{Short[Length<u32:3>Item0<u32:1>Item1<u32:2>]{}NoLength[]{}"
      "Empty[Length<u32:0>]{}Extra[Length<u32:1>Item0<u32:4>Item1<u32:5>]{}"
      "Huge[Length<u32:4294967295>Item0<u32:1>]{}}");
  std::vector<u32> list = {9, 9, 9, 9, 9};
  EXPECT_EQ(error_text(torvu::visit("Short", list, reader)), "field does not exist: __ROOT__ > Short > Item2");
  // Length asks for three items and the third is missing: the five old elements are gone and the
  // two read ones remain.
  EXPECT_EQ(list, (std::vector<u32>{1, 2}));

  // Both reads below fail before a length is known, so the old content must survive them.
  list = {9};
  EXPECT_EQ(error_text(torvu::visit("Missing", list, reader)), "region does not exist: __ROOT__ > Missing");
  EXPECT_EQ(error_text(torvu::visit("NoLength", list, reader)), "field does not exist: __ROOT__ > NoLength > Length");
  EXPECT_EQ(list, (std::vector<u32>{9}));

  ASSERT_TRUE(torvu::visit("Empty", list, reader));
  EXPECT_TRUE(list.empty());
  // Length is 1, so Item1 is ignored although it is stored.
  ASSERT_TRUE(torvu::visit("Extra", list, reader));
  EXPECT_EQ(list, (std::vector<u32>{4}));
  // A crafted count costs one failed lookup, not a reservation.
  EXPECT_FALSE(torvu::visit("Huge", list, reader));
  // Item0 was read before the lookup of Item1 failed, so its 1 has replaced the 4 left by Extra.
  EXPECT_EQ(list, (std::vector<u32>{1}));
  // Failed reads must leave the regions they entered too, or the next lookup would start in the
  // wrong node.
  EXPECT_EQ(reader.current_node_handle(), reader.root_node_handle());
}

// A vector of f32 would store its elements as fields of the list's own node. An array instead
// gives each element an ItemN region with the value in an ItemData field, so the two forms are not
// interchangeable for plain elements.
TEST(VisitArrayTest, ElementsAreWrappedInItemRegions) {
  Visitor writer;
  std::array<f32, 3> array = {0.5f, 1.5f, 2.5f};
  ASSERT_TRUE(torvu::visit("A", array, writer));
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tA[Length<u32:3>]\n\t{\n\t\tItem0[ItemData<f32:0.5>]{}\n"
            "\t\tItem1[ItemData<f32:1.5>]{}\n\t\tItem2[ItemData<f32:2.5>]{}\n\t}\n}\n");
  Visitor reader = reread(writer);
  std::array<f32, 3> read{};
  ASSERT_TRUE(torvu::visit("A", read, reader));
  EXPECT_EQ(read, array);
  // A C array reads the same stored form as std::array.
  f32 c_array[3] = {};
  ASSERT_TRUE(torvu::visit("A", c_array, reader));
  EXPECT_EQ(c_array[2], 2.5f);
}

TEST(VisitArrayTest, StoredCountDecidesHowManyElementsAreRead) {
  Visitor reader = read_text(
      "QXTN:0;\n__ROOT__[]{Two[Length<u32:2>]{Item0[ItemData<u32:1>]{}Item1[ItemData<u32:2>]{}}"
      "Four[Length<u32:4>]{}Hollow[Length<u32:1>]{Item0[]{}}}");
  std::array<u32, 3> array = {7, 7, 7};
  ASSERT_TRUE(torvu::visit("Two", array, reader));
  // Two elements are stored for an array of three, so the last one keeps its 7.
  EXPECT_EQ(array, (std::array<u32, 3>{1, 2, 7}));
  // The count is compared with the array's size before an element is read, which is why the array
  // is unchanged below. The message gives the stored count, 4, and then the array's size, 3.
  EXPECT_EQ(error_text(torvu::visit("Four", array, reader)),
            "user defined error: Not enough space in static array, got 4, needed 3!");
  EXPECT_EQ(array, (std::array<u32, 3>{1, 2, 7}));
  EXPECT_EQ(error_text(torvu::visit("Hollow", array, reader)),
            "field does not exist: __ROOT__ > Hollow > Item0 > ItemData");
}

TEST(VisitOptionalTest, SavedFormAndReads) {
  Visitor writer;
  std::optional<u32> limit = 7;
  std::optional<usize> size = 3;
  std::optional<Point> none;
  ASSERT_TRUE(torvu::visit("Limit", limit, writer));
  ASSERT_TRUE(torvu::visit("Size", size, writer));
  ASSERT_TRUE(torvu::visit("None", none, writer));
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tLimit[IsSome<u8:1>Data<u32:7>]{}\n\tSize[IsSome<u8:1>Data<u64:3>]{}\n"
            "\tNone[IsSome<u8:0>]{}\n}\n");

  Visitor reader = reread(writer);
  std::optional<u32> read_limit;
  // Starts with a value, so the stored IsSome of 0 has to clear it.
  std::optional<Point> read_none = Point{1, 1};
  ASSERT_TRUE(torvu::visit("Limit", read_limit, reader));
  ASSERT_TRUE(torvu::visit("None", read_none, reader));
  EXPECT_EQ(read_limit, 7u);
  EXPECT_EQ(read_none, std::nullopt);
}

TEST(VisitOptionalTest, AnyNonZeroFlagIsPresentAndAFailedReadKeepsTheOldValue) {
  Visitor reader = read_text(
      "QXTN:0;\n__ROOT__[]{Two[IsSome<u8:2>Data<u32:5>]{}Ignored[IsSome<u8:0>Data<u32:5>]{}"
      "Hollow[IsSome<u8:1>]{}}");
  std::optional<u32> value;
  ASSERT_TRUE(torvu::visit("Two", value, reader));
  EXPECT_EQ(value, 5u);
  // IsSome decides alone: with 0 the stored Data is not used and the 5 from the read before is
  // cleared.
  ASSERT_TRUE(torvu::visit("Ignored", value, reader));
  EXPECT_EQ(value, std::nullopt);
  value = 9;
  EXPECT_EQ(error_text(torvu::visit("Hollow", value, reader)), "field does not exist: __ROOT__ > Hollow > Data");
  // The flag promised a value but Data is missing, so the old 9 may be replaced only once the new
  // value has been read.
  EXPECT_EQ(value, 9u);
}

TEST(VisitMapTest, EntriesAreKeyValueRegions) {
  Visitor writer;
  std::map<std::string, f32> probes = {{"a", 1.5f}, {"b", 2.0f}};
  // The order of an unordered_map is unspecified, so a single entry keeps the expected text fixed;
  // the std::map above is saved in key order.
  std::unordered_map<u32, std::vector<u8>> lists = {{5, {1, 2}}};
  std::map<u32, f32> empty;
  ASSERT_TRUE(torvu::visit("ProbeSentAt", probes, writer));
  ASSERT_TRUE(torvu::visit("Lists", lists, writer));
  ASSERT_TRUE(torvu::visit("Empty", empty, writer));
  EXPECT_EQ(writer.save_ascii_to_string(),
            "QXTN:0;\n__ROOT__[]\n{\n\tProbeSentAt[Count<u32:2>]\n\t{\n"
            "\t\tItem0[Key<str:\"a\">Value<f32:1.5>]{}\n\t\tItem1[Key<str:\"b\">Value<f32:2>]{}\n\t}\n"
            "\tLists[Count<u32:1>]\n\t{\n\t\tItem0[Key<u32:5>]\n\t\t{\n"
            "\t\t\tValue[Length<u32:2>Item0<u8:1>Item1<u8:2>]{}\n\t\t}\n\t}\n"
            "\tEmpty[Count<u32:0>]{}\n}\n");

  Visitor reader = reread(writer);
  // Entries from before the read, here and in read_empty, must not survive it: the stored map
  // replaces the old one and is not merged into it.
  std::map<std::string, f32> read_probes = {{"old", 0.0f}};
  std::unordered_map<u32, std::vector<u8>> read_lists;
  std::map<u32, f32> read_empty = {{1, 1.0f}};
  ASSERT_TRUE(torvu::visit("ProbeSentAt", read_probes, reader));
  ASSERT_TRUE(torvu::visit("Lists", read_lists, reader));
  ASSERT_TRUE(torvu::visit("Empty", read_empty, reader));
  EXPECT_EQ(read_probes, probes);
  EXPECT_EQ(read_lists, lists);
  EXPECT_TRUE(read_empty.empty());
}

TEST(VisitMapTest, LaterEqualKeysWinAndMissingItemsFail) {
  Visitor reader = read_text(
      "QXTN:0;\n__ROOT__[]{Dup[Count<u32:2>]{Item0[Key<u32:1>Value<f32:1>]{}Item1[Key<u32:1>Value<f32:2>]{}}"
      "Short[Count<u32:3>]{Item0[Key<u32:1>Value<f32:1>]{}Item1[Key<u32:2>Value<f32:2>]{}}}");
  std::map<u32, f32> map;
  ASSERT_TRUE(torvu::visit("Dup", map, reader));
  // Count is 2 but both items have key 1, so one entry is left, with the second value.
  EXPECT_EQ(map, (std::map<u32, f32>{{1, 2.0f}}));
  EXPECT_EQ(error_text(torvu::visit("Short", map, reader)), "region does not exist: __ROOT__ > Short > Item2");
  // Item0 and Item1 were read before Item2 was found missing, and key 1 went from the 2.0 left by
  // Dup to 1.0.
  EXPECT_EQ(map, (std::map<u32, f32>{{1, 1.0f}, {2, 2.0f}}));
}

}  // namespace visit_containers_test
}  // namespace torvu
