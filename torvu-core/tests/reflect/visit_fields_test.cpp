#include "torvu-core/reflect/visit_fields.hpp"

#include <gtest/gtest.h>

#include "fixtures.hpp"
#include "torvu-core/visitor/visit_containers.hpp"
#include "torvu-core/visitor/visitor_node.hpp"

namespace visit_fields_test {
using namespace torvu;

struct Swatch {
  u8 r = 0;
  u8 g = 0;
  std::vector<u32> marks;

  friend bool operator==(const Swatch&, const Swatch&) = default;
  VisitResult visit(std::string_view name, Visitor& visitor) { return visit_fields(name, *this, visitor); }

  TORVU_REFLECT(Swatch, "test::Swatch", "game", TORVU_FIELD(r).saved_as("R"), TORVU_FIELD(g).saved_as("G"),
                TORVU_FIELD(marks).saved_as("Marks"))
};

TEST(VisitFields, SavesEachFieldUnderItsSavedNameInsideTheOwnersRegion) {
  Swatch saved{1, 2, {3, 4}};
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Swatch", saved, writer));
  const VisitorNode& root = writer.current_node();
  ASSERT_EQ(root.children.size(), 1u);
  const VisitorNode& region = writer.node(root.children[0]);
  EXPECT_EQ(region.name, "Swatch");
  EXPECT_NE(region.find_field("R"), nullptr);
  EXPECT_NE(region.find_field("G"), nullptr);
  EXPECT_EQ(region.find_field("r"), nullptr);
  ASSERT_EQ(region.children.size(), 1u);
  EXPECT_EQ(writer.node(region.children[0]).name, "Marks");

  auto bytes = writer.save_binary_to_vec();
  ASSERT_TRUE(bytes);
  auto reader = Visitor::load_from_memory(*bytes);
  ASSERT_TRUE(reader);
  Swatch loaded;
  ASSERT_TRUE(torvu::visit("Swatch", loaded, *reader));
  EXPECT_EQ(loaded, saved);
}

TEST(VisitFields, FirstErrorEndsTheVisit) {
  Swatch saved{1, 2, {}};
  Visitor writer;
  ASSERT_TRUE(torvu::visit("Swatch", saved, writer));
  auto reader = Visitor::load_from_memory(*writer.save_binary_to_vec());
  ASSERT_TRUE(reader);
  Swatch loaded;
  auto missing = torvu::visit("Other", loaded, *reader);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "region does not exist: __ROOT__ > Other");
  // Writing the same region twice is refused by the visitor, not hidden.
  EXPECT_FALSE(torvu::visit("Swatch", saved, writer));
}

}  // namespace visit_fields_test
